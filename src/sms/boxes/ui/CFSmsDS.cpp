#include "sms/boxes/ui/CFSmsDS.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/ui/DLG_Find_DSSms.h"
#include "sms/boxes/ui/DLG_SmsDSSee.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <cstring>

using namespace sms::boxes;

CFSmsDS::CFSmsDS(QWidget* parent) : CPage(parent)
{
    setObjectName(QStringLiteral("CFSmsDS"));
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SubclassHeader();
    m_list->SetColumns(kColumns);
    m_list->SetGridLines(true);
    m_list->setGeometry(rect());
    m_wait = new DLG_GetUser(this);
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OnView();
    });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    if (g_pMainFrame) {
        QPointer<CFSmsDS> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ScheduledSms, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply);
        });
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ScheduledSmsFind,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnFindReply(block, body);
                                        });
    }
}

CFSmsDS::~CFSmsDS() = default;

void CFSmsDS::SetAccount(int32_t corpId, int32_t userId, bool hideNumbers)
{
    m_ownAccount = true;
    m_corpId = corpId;
    m_userId = userId;
    m_hideNumbers = hideNumbers;
}

int32_t CFSmsDS::CorpId() const
{
    return m_ownAccount || !g_pMainFrame ? m_corpId : g_pMainFrame->m_nCorpID;
}

int32_t CFSmsDS::UserId() const
{
    return m_ownAccount || !g_pMainFrame ? m_userId : g_pMainFrame->m_nUserID;
}

bool CFSmsDS::HideNumbers() const
{
    return m_ownAccount || !g_pMainFrame ? m_hideNumbers : g_pMainFrame->IsNumberHidden();
}

void CFSmsDS::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

bool CFSmsDS::ShowPage(bool reload)
{
    show();
    if (reload || !m_gotReply)
        RequestList();
    return true;
}

void CFSmsDS::EmptyList()
{
    m_list->hide();
    m_list->DeleteAllItems();
    m_list->show();
}

void CFSmsDS::Wait()
{
    m_waiting = true;
    // After Esc the flag stays set: a late reply still fills the list.
    if (m_wait->DoModal() == platform::IDOK)
        m_waiting = false;
}

void CFSmsDS::RequestList()
{
    EmptyList();
    Send(CMD_LIST_SCHEDULED_SMS, MakeScheduledListRequest(CorpId(), UserId()));
    Wait();
}

void CFSmsDS::AppendRows(QByteArrayView body)
{
    const auto reply = ReadScheduledListReply(body);
    if (!reply)
        return;
    if (m_waiting) {
        const bool hide = HideNumbers();
        for (const ScheduledSmsRecord& r : reply->rows) {
            const int row = m_list->GetItemCount();
            const QString number = QString::number(row + 1);
            const QString who = ScheduledNumberText(PRAVLEN_WIDE(r, ScheduledSmsRecord, Mobile),
                                                    PRAVLEN_WIDE(r, ScheduledSmsRecord, Name), hide);
            const QString submitted = FormatRawTime(PRAVLEN_SYSTEMTIME(r, ScheduledSmsRecord, SubmitTime));
            const QString scheduled = FormatRawTime(PRAVLEN_SYSTEMTIME(r, ScheduledSmsRecord, SendTime));
            const QString text = PRAVLEN_WIDE(r, ScheduledSmsRecord, Msg);
            m_list->InsertItemEx(row, number, {who, submitted, scheduled, text});
            int32_t id = 0;
            std::memcpy(&id, reinterpret_cast<const char*>(&r) + offsetof(ScheduledSmsRecord, ID), 4);
            m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(id)));
        }
    }
    m_wait->SetProgress(reply->total, reply->done);
}

void CFSmsDS::OnServerReply(const dispatch::Reply& reply)
{
    m_gotReply = true;
    if (reply.code == CMD_LIST_SCHEDULED_SMS) {
        AppendRows(reply.body);
    } else if (reply.code == CMD_DELETE_SCHEDULED_SMS) {
        const std::vector<ScheduledRef> refs = ReadScheduledRefs(reply.body);
        m_list->hide();
        for (size_t i = refs.size(); i-- > 0;) {
            const ScheduledRef& ref = refs[i];
            if (ref.row >= 0 && ref.id != 0 && ref.row < m_list->GetItemCount()
                && int32_t(uint32_t(m_list->GetItemData(ref.row))) == ref.id)
                m_list->DeleteItem(ref.row);
        }
        m_list->show();
    }
}

void CFSmsDS::OnFindReply(const dispatch::ReplyBlock&, QByteArrayView body)
{
    m_gotReply = true;
    AppendRows(body);
}

QMenu* CFSmsDS::BuildContextMenu()
{
    const bool selected = m_list->FindNextSelected(-1) >= 0;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(QStringLiteral(" 查 看 "), ID_VIEW, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    add(QStringLiteral(" 查找... "), ID_FIND, true);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFSmsDS::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW:
        OnView();
        break;
    case ID_DELETE:
        OnDelete();
        break;
    case ID_FIND:
        OnFind();
        break;
    case ID_REFRESH:
        RequestList();
        break;
    default:
        break;
    }
}

void CFSmsDS::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Space:
        OnView();
        break;
    case Qt::Key_Delete:
        OnDelete();
        break;
    case Qt::Key_R:
        RequestList();
        break;
    case Qt::Key_A:
        m_list->SelectAll();
        break;
    default:
        break;
    }
}

void CFSmsDS::OnView()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    DLG_SmsDSSee viewer(this, 0);
    viewer.SetTexts(m_list->GetItemText(row, 1), m_list->GetItemText(row, 2), m_list->GetItemText(row, 3),
                    m_list->GetItemText(row, 4));
    viewer.DoModal();
}

void CFSmsDS::OnDelete()
{
    if (platform::Prompts::MessageBox(this, QStringLiteral("确实要删除选中的记录吗？"), QStringLiteral("提问"),
                                      platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    const QList<int> rows = m_list->GetSelectedRows();
    if (rows.isEmpty())
        return;
    std::vector<ScheduledRef> refs;
    refs.reserve(size_t(rows.size()));
    for (int row : rows)
        refs.push_back({int32_t(uint32_t(m_list->GetItemData(row))), row});
    Send(CMD_DELETE_SCHEDULED_SMS, MakeScheduledDeleteRequest(CorpId(), UserId(), refs));
}

void CFSmsDS::OnFind()
{
    DLG_Find_DSSms dialog(this);
    if (dialog.DoModal() != 1)
        return;
    EmptyList();
    Send(CMD_FIND_SCHEDULED_SMS, MakeFindScheduledRequest(CorpId(), UserId(), dialog.Search()));
    Wait();
}

void CFSmsDS::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        return;
    default:
        CPage::keyPressEvent(e);
    }
}

void CFSmsDS::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}
