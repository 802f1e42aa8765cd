#include "services/reminders/ui/CFCalendar.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "services/reminders/ui/DLG_Calendar_Add.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

using namespace reminders;

CFCalendar::CFCalendar(QWidget* parent)
    : CServiceListPage(parent, IDC_LIST, kColumns, {ListIcon(QColor(0x30, 0x80, 0xE0)), ListIcon(QColor(0x90, 0x90, 0x90))})
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFCalendar"));
    m_priceNote = new QLabel(QStringLiteral("<!!注意:每一条日程通知短信按两条短信的价格扣费!!>"), this);
    m_priceNote->setAlignment(Qt::AlignCenter);
    m_priceNote->setTextFormat(Qt::PlainText);
    m_mobileNote = new QLabel(this);
    m_mobileNote->setAlignment(Qt::AlignCenter);
    m_mobileNote->setTextFormat(Qt::PlainText);
    platform::SetControlId(m_priceNote, IDC_PRICE_NOTE);
    platform::SetControlId(m_mobileNote, IDC_MOBILE_NOTE);
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    if (g_pMainFrame) {
        QPointer<CFCalendar> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::Calendar,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::CalendarDelete, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnDeleteReply(reply);
        });
        g_pMainFrame->Services().reloadReminders = [self] {
            if (self)
                self->RequestList();
        };
    }
}

bool CFCalendar::Allowed() const
{
    return g_pMainFrame && g_pMainFrame->CheckRight(UserRights::RIGHT_REMINDERS, false) != 0;
}

CAdoConnection* CFCalendar::Database() const
{
    if (m_db)
        return m_db;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

QString CFCalendar::UserMobile() const
{
    QString mobile = g_pMainFrame ? g_pMainFrame->m_strOwnMobile : QString();
    if (mobile.isEmpty() && Database()) {
        CAdoRecordSet rs(Database());
        if (rs.OpenWith(QStringLiteral("select Mobile from users where UserID=?"), {CAdoVariant(UserId())}) && !rs.IsEOF())
            rs.GetValueString(0, mobile);
    }
    return mobile;
}

void CFCalendar::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    Layout();
}

void CFCalendar::Layout()
{
    m_list->setGeometry(0, 0, width(), std::max(0, height() - 50));
    for (auto [label, top] : {std::pair{m_priceNote, height() - 40}, std::pair{m_mobileNote, height() - 20}}) {
        const int w = std::min(width(), label->sizeHint().width() + 20);
        label->setGeometry((width() - w) / 2, top, w, 18);
    }
}

void CFCalendar::RequestList()
{
    if (!Allowed())
        return;
    m_mobileNote->setText(QStringLiteral("<!!注意:你的手机号码是:%1，请核对，需要修改请联系管理员!!>").arg(UserMobile()));
    Layout();
    Send(CMD_LIST_REMINDERS, MakeListRemindersRequest(CorpId(), UserId()));
}

void CFCalendar::FillRow(int row, const CalendarItemRecord& r)
{
    const QString other = shell::GetWide(r.AddMobile);
    m_list->SetItemText(row, 1, r.Status == 1 ? kSwitchOnText : kSwitchOffText);
    m_list->SetItemText(row, 2, other.size() >= 10 ? other : UserMobile());
    m_list->SetItemText(row, 3, shell::GetWide(r.Msg));
    m_list->SetItemText(row, 4, RecurrenceText(r));
}

int CFCalendar::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    switch (uint32_t(block.Code)) {
    case CMD_LIST_REMINDERS: {
        MarkListed();
        m_list->setVisible(false);
        m_list->DeleteAllItems();
        const std::vector<CalendarItemRecord> records = ReadReminderList(body);
        RebuildCalendarTable(Database(), records);
        for (const CalendarItemRecord& r : records)
            FillRow(AppendRow(r.CalendarID), r);
        m_list->setVisible(true);
        return 1;
    }
    case CMD_ADD_REMINDER: {
        const auto reply = ReadAddReminderReply(body);
        if (reply && reply->result != 0) {
            FillRow(AppendRow(reply->record.CalendarID), reply->record);
            InsertCalendarRow(Database(), reply->record);
        }
        return 1;
    }
    case CMD_MODIFY_REMINDER: {
        const auto reply = ReadModifyReminderReply(body);
        if (!reply || reply->result == 0)
            return 1;
        // Only the row that still shows this reminder changes (the list may have been
        // rebuilt since the request left).
        if (const int row = ReplyRow(reply->row, reply->record.CalendarID); reply->mode == 0 && row >= 0)
            FillRow(row, reply->record);
        UpdateCalendarRow(Database(), reply->mode, reply->record);
        return 1;
    }
    default:
        return 0;
    }
}

int CFCalendar::OnDeleteReply(const dispatch::Reply& reply)
{
    if (reply.code != CMD_DELETE_REMINDERS)
        return 0;
    ApplyDeleteReply(ReadDeleteReply(reply.body), [this](int32_t id) { DeleteCalendarRow(Database(), id); });
    return 1;
}

bool CFCalendar::Edit(CalendarItemRecord& record)
{
    DLG_Calendar_Add editor(this);
    const bool option = g_pMainFrame && (g_pMainFrame->CompanyFlagsWord() & CompanyFlags::COMPANY_REMINDER_OPTION);
    editor.SetItem(UserMobile(), record, option);
    if (editor.DoModal() != QDialog::Accepted)
        return false;
    record = editor.GetItem();
    record.CorpID = CorpId();
    record.UserID = UserId();
    return true;
}

void CFCalendar::OnAdd()
{
    auto record = platform::ZeroRecord<CalendarItemRecord>();
    record.Type = DAILY;
    record.Status = 1;
    if (Edit(record))
        Send(CMD_ADD_REMINDER, MakeAddReminderRequest(record));
}

void CFCalendar::OnModify()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    CalendarItemRecord record = LoadCalendarRow(Database(), RowId(row)).value_or(platform::ZeroRecord<CalendarItemRecord>());
    const int32_t field = RowField(row);   // taken now: the row may move while the editor is open
    if (Edit(record))
        Send(CMD_MODIFY_REMINDER, MakeModifyReminderRequest(field, record));
}

void CFCalendar::OnDelete()
{
    Send(CMD_DELETE_REMINDERS, MakeDeleteRequest(SelectedRefs()));
}

void CFCalendar::OnCommand(int id)
{
    if (!Allowed())
        return;
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_REFRESH: RequestList(); break;
    default: break;
    }
}

void CFCalendar::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    // F3 shares its key code with the letter r, and refreshes here too.
    case Qt::Key_R:
    case Qt::Key_F3: OnCommand(ID_REFRESH); break;
    default: break;
    }
}

QMenu* CFCalendar::BuildContextMenu()
{
    if (!Allowed())
        return nullptr;
    return MakeMenu({{QStringLiteral(" 添加日程 "), ID_ADD},
                     {},
                     {QStringLiteral(" 修 改 "), ID_MODIFY, true},
                     {QStringLiteral(" 删 除 "), ID_DELETE, true},
                     {},
                     {QStringLiteral(" 刷 新 "), ID_REFRESH}});
}
