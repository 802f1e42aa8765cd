/*
 * Holds the mechanics shared by pages that show a server list in a report control. A derived page
 * requests its list and adds rows through AppendRow(), which ties each row to the server's id.
 * Requests can carry a row field that the reply echoes, and ReplyRow() uses it together with the
 * id to find the row again, since the list may have changed in between. Key presses, menu commands
 * and the list request go to virtual methods.
 */
#include "services/reminders/ui/ServiceListPage.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/ui/MenuCommand.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace reminders {

CServiceListPage::CServiceListPage(QWidget* parent, int listId, const QString& columns, const QList<QIcon>& images)
    : CPage(parent)
{
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->SubclassHeader();
    m_list->SetColumns(columns);
    m_list->SetGridLines(true);
    m_list->SetFullRowSelect(true);
    m_list->SetImageList(images);
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            // popup() returns at once while the menu is still open, so the menu deletes itself on
            // closing.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
}

bool CServiceListPage::ShowPage(bool reload)
{
    show();
    // Showing the page does not mark it as listed; MarkListed() does. Until then every showing
    // asks again, so an unanswered request is repeated the next time.
    if (reload || !m_listed)
        RequestList();
    return true;
}

bool CServiceListPage::HidePage()
{
    hide();
    return true;
}

void CServiceListPage::SetAccount(int32_t corpId, int32_t userId)
{
    m_ownAccount = true;
    m_corpId = corpId;
    m_userId = userId;
}

int32_t CServiceListPage::CorpId() const
{
    // An account given through SetAccount() wins over the main frame's. Without a main frame the
    // stored id is used, which is 0 by default.
    return m_ownAccount || !g_pMainFrame ? m_corpId : g_pMainFrame->m_nCorpID;
}

int32_t CServiceListPage::UserId() const
{
    return m_ownAccount || !g_pMainFrame ? m_userId : g_pMainFrame->m_nUserID;
}

void CServiceListPage::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

int32_t CServiceListPage::RowId(int row) const
{
    // Undoes the conversion in AppendRow(); going through uint32_t both ways brings a negative id
    // back unchanged.
    return int32_t(uint32_t(m_list->GetItemData(row)));
}

int32_t CServiceListPage::RowField(int row) const
{
    return int32_t(m_list->GetRowKey(row));
}

int CServiceListPage::ReplyRow(int32_t echoed, int32_t id) const
{
    const int row = m_list->FindRowKey(CReportCtrl::RowKey(echoed));
    // Finding the row is not enough: it must still carry the expected id, or the reply would be
    // applied to a different item.
    return row >= 0 && RowId(row) == id ? row : -1;
}

int CServiceListPage::AppendRow(int32_t id)
{
    const int count = m_list->GetItemCount();
    // Every column gets its (empty) cell at once: the rows are filled in any column order.
    QStringList texts(m_list->GetColumnCount());
    // The number shown counts from 1 while the row index counts from 0: with five rows present the
    // new one is number 6 at index 5.
    texts[0] = QString::number(count + 1);
    const int row = m_list->InsertItemEx(count, texts);
    m_list->SetItemImage(row, 0);
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(id)));
    return row;
}

std::vector<RowRef> CServiceListPage::SelectedRefs() const
{
    std::vector<RowRef> refs;
    for (int row : m_list->GetSelectedRows())
        refs.push_back({RowField(row), RowId(row)});
    return refs;
}

void CServiceListPage::ApplyDeleteReply(const std::vector<RowRef>& refs, const std::function<void(int32_t id)>& removed)
{
    // Hidden while rows are removed, so the list does not repaint after each deletion.
    m_list->setVisible(false);
    for (auto it = refs.crbegin(); it != refs.crend(); ++it) {
        // Id 0 is skipped because RowId() also gives 0 for no row. A pair whose row is gone or has
        // another id is passed over, and `removed` is not called for it.
        const int row = it->id == 0 ? -1 : ReplyRow(it->row, it->id);
        if (row < 0)
            continue;
        m_list->DeleteItem(row);
        if (removed)
            removed(it->id);
    }
    m_list->setVisible(true);
}

bool CServiceListPage::OtherRowHolds(int column, const QString& key, int32_t ownId) const
{
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        if (RowId(row) != ownId && m_list->ItemTextView(row, column) == key)
            return true;
    return false;
}

QMenu* CServiceListPage::MakeMenu(std::initializer_list<MenuEntry> entries)
{
    // The selection is read once, as the menu is built, and decides which commands are enabled.
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
    const auto command = [this](int id) { OnCommand(id); };
    for (const MenuEntry& e : entries) {
        if (e.text.isEmpty())
            menu->addSeparator();
        else
            platform::AddMenuCommand(menu, e.text, e.id, !e.needsSelection || selected, command);
    }
    return menu;
}

void CServiceListPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

QIcon ListIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before the rounded square is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(140));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawLine(QPointF(5, 6), QPointF(11, 6));
    p.drawLine(QPointF(5, 9), QPointF(11, 9));
    // Painting has to finish before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

}  // namespace reminders
