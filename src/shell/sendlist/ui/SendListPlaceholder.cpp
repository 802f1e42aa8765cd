/*
 * Answers the send list calls without sending or storing anything. The calls that act on the list
 * each append an entry to m_calls, while the plain queries RowCount and IsTaskMode leave no trace.
 * Rows come from AddRecipients and from drops, and NewList empties them. A drop arrives as a
 * window message, passing from event through OnMessage to OnUserDrop.
 */
#include "shell/sendlist/ui/SendListPlaceholder.h"

#include "foundation/ui/CUserDropTarget.h"
#include "platform/ControlId.h"
#include "shell/sendlist/UserDragMime.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

CSendListPlaceholder::CSendListPlaceholder(int kind, QWidget* owner) : QDialog(owner), m_kind(kind)
{
    setWindowTitle(sendlist::SendListCaption(kind));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(sendlist::SendListCaption(kind), this));
    // For a kind other than SMS or MMS this is 0: no box is made, m_taskMode stays null and
    // IsTaskMode answers false.
    const int box = kind == SMS ? kSmsTaskModeBox : kind == MMS ? kMmsTaskModeBox : 0;
    if (box) {
        m_taskMode = new QCheckBox(QStringLiteral("任务模式"), this);
        platform::SetControlId(m_taskMode, box);
        layout->addWidget(m_taskMode);
    }
    m_dropTarget = new CUserDropTarget(this);
    m_dropTarget->Register(this);
    hide();
}

CSendListPlaceholder::~CSendListPlaceholder() = default;

int CSendListPlaceholder::AddRecipients(int count, const RecipientRecord* entries)
{
    // Recorded before the arguments are checked, so a call that adds nothing shows up too.
    m_calls.append({QStringLiteral("AddRecipients"), count});
    if (count <= 0 || !entries)
        return 0;
    m_rows.insert(m_rows.end(), entries, entries + count);
    return count;
}

int CSendListPlaceholder::ResendList(int boxId)
{
    m_calls.append({QStringLiteral("ResendList"), boxId});
    return 1;
}

int CSendListPlaceholder::LoadList(int boxId)
{
    m_calls.append({QStringLiteral("LoadList"), boxId});
    return 1;
}

int CSendListPlaceholder::NewList()
{
    m_calls.append({QStringLiteral("NewList"), 0});
    m_rows.clear();
    return 1;
}

int CSendListPlaceholder::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

bool CSendListPlaceholder::IsTaskMode() const
{
    return m_taskMode && m_taskMode->isChecked();
}

int CSendListPlaceholder::QuerySaveList()
{
    // Nothing to save yet.
    m_calls.append({QStringLiteral("QuerySaveList"), 0});
    return 1;
}

bool CSendListPlaceholder::OnUserDrop(const QMimeData* data)
{
    const auto entries = ReadUserDragData(data);
    // -1 tells data that gave no entry list from a list that was empty (0); a drop of three
    // entries records 3.
    m_calls.append({QStringLiteral("Drop"), entries ? static_cast<int>(entries->size()) : -1});
    // Data without entries is ignored; the drop counts as handled.
    if (entries && !entries->empty())
        m_rows.insert(m_rows.end(), entries->begin(), entries->end());
    return true;
}

platform::LRESULT CSendListPlaceholder::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM)
{
    // The message carries the drop's data as a bare pointer in wParam, so the sender must keep it
    // alive until the message has been handled.
    if (message == WM_USER_DROP)
        return OnUserDrop(reinterpret_cast<const QMimeData*>(wParam)) ? 1 : 0;
    return 0;
}

bool CSendListPlaceholder::event(QEvent* e)
{
    // Platform messages are tried first; only events the dispatch does not take reach QDialog.
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return QDialog::event(e);
}
