/*
 * Shows a user's mail accounts and the notification conditions of the selected account in two
 * lists, and edits them through requests to the server. A command opens an editor or collects rows
 * and sends a request; the lists and the local database follow when the reply reaches
 * OnServerReply. Requests on existing rows carry the row's key beside the record's id, and a reply
 * touches a row only when both still match. m_busy keeps list rebuilds from turning into requests
 * of their own. Attach must have supplied the frame first, because without it Right is false and
 * the commands do nothing.
 */
#include "services/mail/ui/CFSmsEmail.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoRecordSet.h"
#include "services/mail/ui/MailEditors.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>

using mail::EmailAccountRecord;
using platform::Prompts;

namespace {

// Each column is a title and a width. Other code addresses the columns by position (1 name, 2
// server, 3 account, 4 interval), so a change of order here must be followed in InsertAccountRow,
// SetAccountTexts and ReadAccountRow.
const QString kAccountColumns = QStringLiteral("序号,50;  名 称,180;服务器地址,180; 帐 号,120;检测间隔,70;");
const QString kConditionColumns = QStringLiteral("序号,50;   邮件通知条件,250;");

// "%3d分钟" of an interval in seconds.
QString IntervalText(int32_t seconds)
{
    // Whole minutes padded to three places: 300 gives "  5分钟", and 90 gives "  1分钟" because the
    // division drops the rest. LeadingNumber reads this text back.
    return QStringLiteral("%1分钟").arg(seconds / 60, 3);
}

// The minutes of a list text: leading blanks skipped, the number ends at the first non-digit.
int LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    int value = 0;
    // The bound keeps a long run of digits from overflowing the int: a digit is taken only while
    // the value is below 100000, so the result is at most 999999.
    while (i < text.size() && text[i].isDigit() && value < 100000)
        value = value * 10 + text[i++].digitValue();
    return value;
}

// Every selected row of the list, in list order.
QList<int> SelectedRows(const CReportCtrl* list)
{
    QList<int> rows;
    for (int row = list->FindNextSelected(-1); row >= 0; row = list->FindNextSelected(row))
        rows.append(row);
    return rows;
}

// The id the first selected row carries, 0 for none.
int32_t SelectedId(const CReportCtrl* list)
{
    return int32_t(uint32_t(list->GetItemData(list->FindNextSelected(-1))));
}

// What a request's row field carries: the row's key, which the reply brings back.
int32_t RowField(const CReportCtrl* list, int row)
{
    return int32_t(list->GetRowKey(row));
}

// The row a reply's echoed row field names, when it still holds `id`; -1 otherwise.
int RowOfReply(const CReportCtrl* list, int32_t echoed, int32_t id)
{
    // The key finds the row wherever it stands now, and the id guards against a row that has come
    // to hold another record. Callers leave the list alone on -1.
    const int row = list->FindRowKey(CReportCtrl::RowKey(echoed));
    return row >= 0 && int32_t(uint32_t(list->GetItemData(row))) == id ? row : -1;
}

// Hides a list while a reply rebuilds or deletes its rows.
class HiddenWhile {
public:
    // The state is taken before the body hides the widget. isHidden tells the list's own flag and
    // not that of its page, so a list on a page closed by HidePage shows again together with the
    // page.
    explicit HiddenWhile(QWidget* w) : m_w(w), m_visible(!w->isHidden()) { m_w->setVisible(false); }
    ~HiddenWhile() { m_w->setVisible(m_visible); }
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;

private:
    QWidget* m_w;
    bool m_visible;
};

}  // namespace

CFSmsEmail::CFSmsEmail(QWidget* parent) : CPage(parent)
{
    setObjectName(QStringLiteral("CFSmsEmail"));
    platform::SetControlId(this, IDD);
    m_accountsGroup = new QGroupBox(QStringLiteral("邮件设置"), this);
    m_conditionsGroup = new QGroupBox(QStringLiteral("短信邮件通知条件"), this);
    platform::SetControlId(m_accountsGroup, IDC_ACCOUNTS_GROUP);
    platform::SetControlId(m_conditionsGroup, IDC_CONDITIONS_GROUP);
    m_accounts = new CReportCtrl(this);
    m_conditions = new CReportCtrl(this);
    platform::SetControlId(m_accounts, IDC_ACCOUNTS);
    platform::SetControlId(m_conditions, IDC_CONDITIONS);
    m_chargeNotice = new QLabel(QStringLiteral("<!!注意:每一条邮件通知短信按两条短信扣费!!>"), this);
    m_mobileNotice = new QLabel(this);
    m_mobileNotice->setText(QStringLiteral("<!!注意:你的手机号码是:%1，请核对，需要修改请联系管理员!!>").arg(QString()));
    platform::SetControlId(m_chargeNotice, IDC_CHARGE_NOTICE);
    platform::SetControlId(m_mobileNotice, IDC_MOBILE_NOTICE);
    for (QLabel* notice : {m_chargeNotice, m_mobileNotice}) {
        notice->setStyleSheet(QStringLiteral("color: #c00000;"));
        notice->setAlignment(Qt::AlignCenter);
    }

    // Both lists get the same wiring. The captured flag tells the shared handlers which list has
    // spoken, so each handler exists once and picks its list and command ids from it.
    for (auto [list, spec] : {std::pair{m_accounts, kAccountColumns}, std::pair{m_conditions, kConditionColumns}}) {
        list->SubclassHeader();
        list->SetColumns(spec);
        list->SetGridLines(true);
        list->SetCheckboxes(true);
        const bool accounts = list == m_accounts;
        connect(list, &CReportCtrl::CheckChanged, this, [this, accounts](int row, bool checked) {
            OnCheckToggled(accounts, row, checked);
        });
        connect(list, &CReportCtrl::ItemRightClicked, this, [this, accounts](int, int, const QPoint& at) {
            QMenu* menu = BuildContextMenu(accounts);
            // The page is the menu's parent, so without this attribute the menu of every right
            // click would stay alive until the page goes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        });
        connect(list, &CReportCtrl::ItemDoubleClicked, this, [this, accounts](int, int) {
            OnCommand(accounts ? ID_MODIFY_ACCOUNT : ID_MODIFY_CONDITION);
        });
        connect(list, &CReportCtrl::KeyPressed, this, [this, accounts](int key, Qt::KeyboardModifiers) {
            OnListKey(accounts, key);
        });
    }
    connect(m_accounts, &CReportCtrl::SelectionChanged, this, &CFSmsEmail::OnAccountSelection);
    // Set only when all widgets exist, because DoLayout uses every one of them. A layout asked for
    // earlier returns at once.
    m_initialised = true;
    DoLayout();
}

void CFSmsEmail::Attach(CMainFrame* frame)
{
    m_frame = frame;
    if (!frame)
        return;
    // The callbacks stay with the frame, which can outlive this page. The QPointer turns null when
    // the page is destroyed, so a late reply or reload call is dropped instead of reaching a dead
    // object.
    QPointer<CFSmsEmail> self(this);
    frame->Router().Register(dispatch::ReplyOwner::MailSms, [self](const dispatch::Reply& reply) {
        if (self)
            self->OnServerReply(reply);
    });
    frame->Services().reloadMailSms = [self] {
        if (self)
            self->RequestList();
    };
}

bool CFSmsEmail::Right() const
{
    // False without a frame as well, so code that has passed this check may use m_frame without
    // testing it.
    return m_frame && m_frame->CheckRight(UserRights::RIGHT_MAIL_SMS, false) != 0;
}

CAdoConnection* CFSmsEmail::Database() const
{
    return m_frame ? m_frame->GetDatabase() : nullptr;
}

void CFSmsEmail::Send(uint32_t code, const QByteArray& body)
{
    if (m_frame)
        m_frame->SendRequest(code, body);
}

bool CFSmsEmail::ShowPage(bool reload)
{
    show();
    // m_listLoaded is set only by a readable account reply, so a page whose first request brought
    // none asks again the next time it is shown.
    if (reload || !m_listLoaded)
        RequestList();
    return true;
}

bool CFSmsEmail::HidePage()
{
    hide();
    return true;
}

bool CFSmsEmail::RequestList()
{
    // The result is true here too, so callers cannot tell from it whether a request went out.
    if (!Right())
        return true;
    m_mobile = m_frame->m_strOwnMobile;
    // The number the frame holds comes first and the Users table is asked only when that is empty.
    // If the query fails or finds no row, the notice simply shows no number.
    if (m_mobile.isEmpty() && Database()) {
        CAdoRecordSet rs(Database());
        if (rs.OpenWith(QStringLiteral("select Mobile from Users where userid=?"), {CAdoVariant(m_frame->m_nUserID)}) &&
            !rs.IsEOF())
            rs.GetValueString(0, m_mobile);
    }
    m_mobileNotice->setText(QStringLiteral("<!!注意:你的手机号码是:%1，请核对，需要修改请联系管理员!!>").arg(m_mobile));
    // The notice is centred by its size hint, which has just changed with the text.
    DoLayout();
    // Only the accounts are asked for. Conditions follow from OnAccountSelection once one account
    // is selected.
    Send(CMD_LIST_MAIL_ACCOUNTS, mail::ListAccountsRequest(m_frame->m_nCorpID, m_frame->m_nUserID));
    return true;
}

// ---- replies ----------------------------------------------------------------------------

bool CFSmsEmail::OnServerReply(const dispatch::Reply& reply)
{
    // Replies with other codes are ignored, and the result is true for them as well.
    switch (reply.code) {
    case CMD_LIST_MAIL_ACCOUNTS: OnAccountsReply(reply.body); break;
    case CMD_ADD_MAIL_ACCOUNT: OnAccountAdded(reply.body); break;
    case CMD_MODIFY_MAIL_ACCOUNT: OnAccountModified(reply.body); break;
    case CMD_DELETE_MAIL_ACCOUNTS: OnDeleted(true, reply.body); break;
    case CMD_ADD_MAIL_RULE: OnConditionAdded(reply.body); break;
    case CMD_MODIFY_MAIL_RULE: OnConditionModified(reply.body); break;
    case CMD_DELETE_MAIL_RULES: OnDeleted(false, reply.body); break;
    case CMD_LIST_MAIL_RULES: OnConditionsReply(reply.body); break;
    default: break;
    }
    return true;
}

void CFSmsEmail::InsertAccountRow(int row, const EmailAccountRecord& record)
{
    m_accounts->InsertItemEx(row, QStringList{QString::number(row + 1), shell::GetWide(record.Name),
                                              shell::GetWide(record.IP), shell::GetWide(record.UserName),
                                              IntervalText(record.Interval)});
    // The id must be in place before the check mark is set, because SetRowCheck leads to
    // OnCheckToggled, which reads the id from the item data.
    m_accounts->SetItemData(row, record.EmailID);
    SetRowCheck(true, row, record.Status != 0);
}

void CFSmsEmail::SetAccountTexts(int row, const EmailAccountRecord& record)
{
    // Column 0, the running number, is left out because it belongs to the row and not to the
    // record.
    m_accounts->SetItemText(row, 1, shell::GetWide(record.Name));
    m_accounts->SetItemText(row, 2, shell::GetWide(record.IP));
    m_accounts->SetItemText(row, 3, shell::GetWide(record.UserName));
    m_accounts->SetItemText(row, 4, IntervalText(record.Interval));
}

void CFSmsEmail::InsertConditionRow(int row, const QString& name, int32_t status, int32_t filtId)
{
    m_conditions->InsertItemEx(row, QStringList{QString::number(row + 1), name});
    // As with accounts, the id goes in before the check mark.
    m_conditions->SetItemData(row, filtId);
    SetRowCheck(false, row, status != 0);
}

void CFSmsEmail::OnAccountsReply(QByteArrayView body)
{
    // A reply that cannot be read leaves both lists, the database and m_listLoaded as they were.
    const auto accounts = mail::ReadAccountList(body);
    if (!accounts)
        return;
    m_listLoaded = true;
    // Deleting and inserting rows changes selection and check marks. While this is set,
    // OnAccountSelection and OnCheckToggled return at once, so a server list is not sent back as
    // edits. The inner block ends first, so the lists are visible again before the flag is
    // cleared.
    m_busy = true;
    {
        HiddenWhile hideAccounts(m_accounts);
        HiddenWhile hideConditions(m_conditions);
        m_accounts->DeleteAllItems();
        // The conditions belonged to the selected account, and that selection goes with the rows.
        // With m_selectedAccount back at 0, picking the same account again counts as new and loads
        // its conditions.
        m_conditions->DeleteAllItems();
        m_selectedAccount = 0;
        mail::MirrorAccounts(Database(), *accounts);
        for (int i = 0; i < accounts->size(); ++i)
            InsertAccountRow(i, (*accounts)[i]);
    }
    m_busy = false;
}

void CFSmsEmail::OnAccountAdded(QByteArrayView body)
{
    const auto added = mail::ReadAccountAdded(body);
    // A result of 0 leaves list and database unchanged, and no welcome message is requested.
    if (!added || added->result == 0)
        return;
    InsertAccountRow(m_accounts->GetItemCount(), added->record);
    mail::AppendAccount(Database(), added->record);
    // The welcome SMS goes out once the platform has taken the account.
    if (m_frame)
        Send(CMD_MAIL_WELCOME, mail::WelcomeRequest(m_frame->m_nCorpID, m_frame->m_nUserID, m_mobile,
                                                    mail::WelcomeText(shell::GetWide(added->record.Name))));
    // The hint to set up conditions is shown only while the condition list is empty.
    if (m_conditions->GetItemCount() == 0)
        Prompts::MessageBox(this, QStringLiteral("添加邮件短信通知Email地址成功！\r\n如果你要启用通知，请在先设置好通知条件。"),
                            QStringLiteral("提示"), platform::MB_ICONINFORMATION);
}

void CFSmsEmail::OnAccountModified(QByteArrayView body)
{
    const auto changed = mail::ReadAccountModified(body);
    if (!changed || changed->result == 0)
        return;
    const int row = RowOfReply(m_accounts, changed->row, changed->record.EmailID);
    // Mode 0 is a full edit and mode 1 a change of status alone. OnCheckToggled sends mode 1 with
    // a record whose texts are blank, so copying them into the row would wipe it. The database
    // update below gets the mode and runs even when the row is gone.
    if (changed->mode == 0 && row >= 0) {
        SetRowCheck(true, row, changed->record.Status != 0);
        SetAccountTexts(row, changed->record);
    }
    mail::UpdateAccount(Database(), changed->mode, changed->record);
}

void CFSmsEmail::OnDeleted(bool accounts, QByteArrayView body)
{
    const auto entries = mail::ReadDeleted(body);
    if (!entries)
        return;
    CReportCtrl* list = accounts ? m_accounts : m_conditions;
    HiddenWhile hide(list);
    // Backwards: the rows of the entries not yet handled keep their numbers.
    for (qsizetype i = entries->size() - 1; i >= 0; --i) {
        const mail::RowId& entry = (*entries)[i];
        // An entry with id 0, or one whose row no longer matches, changes neither the list nor the
        // database.
        const int row = entry.id == 0 ? -1 : RowOfReply(list, entry.row, entry.id);
        if (row < 0)
            continue;
        list->DeleteItem(row);
        if (accounts)
            mail::DeleteAccount(Database(), entry.id);
        else
            mail::DeleteCondition(Database(), entry.id);
    }
    // Removed rows may have taken the selection with them, so the remembered account is worked out
    // again from what is left: the id when exactly one row is selected, otherwise 0.
    if (accounts)
        m_selectedAccount = m_accounts->GetSelectedCount() == 1 ? SelectedId(m_accounts) : 0;
}

void CFSmsEmail::OnConditionAdded(QByteArrayView body)
{
    const auto added = mail::ReadConditionAdded(body);
    if (!added || added->result == 0)
        return;
    // The new row goes to the end of the list, so the rows above keep their numbers.
    InsertConditionRow(m_conditions->GetItemCount(), added->name, added->status, added->filtId);
    mail::AppendCondition(Database(), *added);
}

void CFSmsEmail::OnConditionModified(QByteArrayView body)
{
    const auto changed = mail::ReadConditionModified(body);
    if (!changed || changed->result == 0)
        return;
    const int row = RowOfReply(m_conditions, changed->row, changed->filtId);
    // Only a full edit carries the name; the mode 1 request sent for a check mark holds an empty
    // one.
    if (changed->mode == 0 && row >= 0) {
        SetRowCheck(false, row, changed->status != 0);
        m_conditions->SetItemText(row, 1, changed->name);
    }
    mail::UpdateCondition(Database(), *changed);
}

void CFSmsEmail::OnConditionsReply(QByteArrayView body)
{
    const auto conditions = mail::ReadConditionList(body);
    if (!conditions)
        return;
    // Needed here for the check marks: each inserted condition with a status other than 0 would
    // otherwise be reported back as a toggle.
    m_busy = true;
    {
        HiddenWhile hide(m_conditions);
        m_conditions->DeleteAllItems();
        mail::MirrorConditions(Database(), *conditions);
        for (int j = 0; j < conditions->size(); ++j) {
            const auto& c = (*conditions)[j];
            InsertConditionRow(j, shell::GetWide(c.Name), c.Status, c.EmailFiltID);
        }
    }
    m_busy = false;
}

// ---- commands ---------------------------------------------------------------------------

int CFSmsEmail::RowStillShowing(const CReportCtrl* list, int32_t id)
{
    // The search goes by id because a row number noted before a modal editor may be stale
    // afterwards. The user is told here, so callers just return on a negative row. An id of 0
    // counts as gone.
    const int row = id == 0 ? -1 : list->FindItem(CReportCtrl::ItemValue(uint32_t(id)));
    if (row < 0)
        Prompts::MessageBox(this, kRecordGoneText, QStringLiteral("错误"), platform::MB_ICONWARNING);
    return row;
}

void CFSmsEmail::OnCommand(int id)
{
    // Menu, keys and double clicks all pass through this check, so the handlers below can rely on
    // m_frame being set.
    if (!Right())
        return;
    switch (id) {
    case ID_ADD_ACCOUNT: OnAddAccount(); break;
    case ID_MODIFY_ACCOUNT: OnModifyAccount(); break;
    case ID_DELETE_ACCOUNTS: OnDeleteRows(true); break;
    case ID_ADD_CONDITION: OnAddCondition(); break;
    case ID_MODIFY_CONDITION: OnModifyCondition(); break;
    case ID_DELETE_CONDITIONS: OnDeleteRows(false); break;
    case ID_REFRESH_ACCOUNTS:
    case ID_REFRESH_CONDITIONS: RequestList(); break;
    default: break;
    }
}

QMenu* CFSmsEmail::BuildContextMenu(bool accounts)
{
    auto* menu = new QMenu(this);
    // Without the right the menu comes back empty, not null, so the caller can set it up and pop
    // it up as usual.
    if (!Right())
        return menu;
    // The other commands are reached by adding to the first: 1 is modify, 2 delete, 3 refresh. The
    // ids of each list must therefore stay consecutive and in that order; OnListKey counts the
    // same way.
    const int base = accounts ? ID_ADD_ACCOUNT : ID_ADD_CONDITION;
    const bool selected = (accounts ? m_accounts : m_conditions)->GetSelectedCount() > 0;
    auto add = [&](const QString& text, int id, bool enabled) {
        QAction* action = menu->addAction(text, this, [this, id] { OnCommand(id); });
        action->setData(id);
        action->setEnabled(enabled);
    };
    add(accounts ? QStringLiteral(" 添加Email ") : QStringLiteral(" 添加通知条件 "), base, true);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), base + 1, selected);
    add(QStringLiteral(" 删 除 "), base + 2, selected);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), base + 3, true);
    return menu;
}

void CFSmsEmail::OnListKey(bool accounts, int key)
{
    const int base = accounts ? ID_ADD_ACCOUNT : ID_ADD_CONDITION;
    switch (key) {
    case Qt::Key_Insert: OnCommand(base); break;
    case Qt::Key_Space: OnCommand(base + 1); break;
    case Qt::Key_Delete: OnCommand(base + 2); break;
    case Qt::Key_R: OnCommand(base + 3); break;
    default: break;
    }
}

void CFSmsEmail::OnAddAccount()
{
    // Checked against the rows showing, before the editor opens, so nobody fills in a form that
    // would then be turned down.
    if (m_accounts->GetItemCount() >= mail::MAIL_ACCOUNT_LIMIT) {
        Prompts::MessageBox(this, QStringLiteral("每位用户最多只能设置10条短信邮差！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    auto preset = platform::ZeroRecord<EmailAccountRecord>();
    preset.Status = 1;
    // The editor works in minutes while the record sent holds seconds: an unchanged 5 goes out as
    // 300.
    preset.Interval = 5;
    DLG_SmsEmail_Add editor(this);
    editor.SetItem(m_mobile, preset);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    // The request starts from a zeroed record and not from the preset, so fields not filled below,
    // EmailID among them, go out as 0.
    auto record = platform::ZeroRecord<EmailAccountRecord>();
    record.CorpID = m_frame->m_nCorpID;
    record.UserID = m_frame->m_nUserID;
    shell::SetWide(record.Name, editor.Name());
    record.Interval = editor.Interval() * 60;
    shell::SetWide(record.IP, editor.Server());
    shell::SetWide(record.UserName, editor.Account());
    shell::SetWide(record.Passwd, editor.PasswordHex());
    record.Status = editor.Enabled() ? 1 : 0;
    Send(CMD_ADD_MAIL_ACCOUNT, mail::AddAccountRequest(record));
}

EmailAccountRecord CFSmsEmail::ReadAccountRow(int row)
{
    const auto emailId = int32_t(m_accounts->GetItemData(row));
    // The list does not show every field, so the record is read from the local database by id. If
    // it is not found there, the editor opens with blank texts but still with the right id and
    // interval.
    auto record = mail::ReadAccount(Database(), emailId).value_or(platform::ZeroRecord<EmailAccountRecord>());
    record.EmailID = emailId;
    // Replaces the stored interval by the minutes on display, the unit the editor takes: "  5分钟"
    // gives 5.
    record.Interval = LeadingNumber(m_accounts->GetItemText(row, 4));
    return record;
}

void CFSmsEmail::OnModifyAccount()
{
    const int chosen = m_accounts->FindNextSelected(-1);
    if (chosen < 0)
        return;
    EmailAccountRecord record = ReadAccountRow(chosen);
    DLG_SmsEmail_Add editor(this);
    editor.SetItem(m_mobile, record);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    // A reply may have moved or removed rows while the editor was open.
    const int row = RowStillShowing(m_accounts, record.EmailID);
    if (row < 0)
        return;
    // Fields not set from here on keep the values ReadAccountRow found. The interval turns from
    // minutes back into seconds, so 5 becomes 300.
    record.CorpID = m_frame->m_nCorpID;
    record.UserID = m_frame->m_nUserID;
    record.Status = editor.Enabled() ? 1 : 0;
    record.Interval = editor.Interval() * 60;
    shell::SetWide(record.Name, editor.Name());
    shell::SetWide(record.IP, editor.Server());
    shell::SetWide(record.UserName, editor.Account());
    shell::SetWide(record.Passwd, editor.PasswordHex());
    // Mode 0 marks a full edit. The key is read from the row as it stands after the editor closed,
    // not from the row first chosen.
    Send(CMD_MODIFY_MAIL_ACCOUNT, mail::ModifyAccountRequest(0, RowField(m_accounts, row), record));
}

void CFSmsEmail::OnDeleteRows(bool accounts)
{
    CReportCtrl* list = accounts ? m_accounts : m_conditions;
    QList<mail::RowId> entries;
    // Each entry pairs the row's key with its id, the two values OnDeleted compares. The rows stay
    // in the list until that reply arrives.
    for (int row : SelectedRows(list))
        entries.append({RowField(list, row), int32_t(list->GetItemData(row))});
    Send(accounts ? CMD_DELETE_MAIL_ACCOUNTS : CMD_DELETE_MAIL_RULES, mail::DeleteRequest(entries));
}

void CFSmsEmail::OnAddCondition()
{
    const int row = m_accounts->FindNextSelected(-1);
    if (row < 0) {
        Prompts::MessageBox(this, QStringLiteral("请先选中Email，再添加通知条件！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    // Taken before the editor opens, since the selection may be different by the time it closes.
    const auto emailId = int32_t(m_accounts->GetItemData(row));
    DLG_SmsEmailFilt_Add editor(this);
    editor.SetCondition(QString(), true);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    // The condition goes to the account chosen before the editor, wherever its row is now.
    if (RowStillShowing(m_accounts, emailId) < 0)
        return;
    Send(CMD_ADD_MAIL_RULE, mail::AddConditionRequest(emailId, m_frame->m_nCorpID,
                                                      m_frame->m_nUserID, editor.Condition(), editor.Enabled() ? 1 : 0));
}

void CFSmsEmail::OnModifyCondition()
{
    const int chosen = m_conditions->FindNextSelected(-1);
    if (chosen < 0)
        return;
    const auto filtId = int32_t(m_conditions->GetItemData(chosen));
    // Name and status come from the local database by id. A condition not found there opens the
    // editor with a default record instead of stopping the command.
    const auto stored = mail::ReadCondition(Database(), filtId).value_or(mail::ConditionChange{});
    DLG_SmsEmailFilt_Add editor(this);
    editor.SetCondition(stored.name, stored.status != 0);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    const int row = RowStillShowing(m_conditions, filtId);
    if (row < 0)
        return;
    Send(CMD_MODIFY_MAIL_RULE, mail::ModifyConditionRequest(0, RowField(m_conditions, row), filtId, m_frame->m_nCorpID, m_frame->m_nUserID,
                                                            editor.Condition(), editor.Enabled() ? 1 : 0));
}

// ---- list notifications -----------------------------------------------------------------

void CFSmsEmail::SetRowCheck(bool accounts, int row, bool checked)
{
    CReportCtrl* list = accounts ? m_accounts : m_conditions;
    // A row that already shows the wanted state is left alone, so nothing is reported for it.
    if (list->GetCheck(row) == checked)
        return;
    list->SetCheck(row, checked);
    OnCheckToggled(accounts, row, checked);
}

void CFSmsEmail::OnCheckToggled(bool accounts, int row, bool checked)
{
    CReportCtrl* list = accounts ? m_accounts : m_conditions;
    // Nothing is sent during a rebuild, while several rows are selected, or without the right. The
    // last test also guards the uses of m_frame below.
    if (m_busy || list->GetSelectedCount() > 1 || !Right())
        return;
    const auto id = int32_t(list->GetItemData(row));
    const int32_t status = checked ? 1 : 0;
    if (accounts) {
        // Only ids and status are filled in. Mode 1 in the request marks the blank texts and the
        // zero interval as not meant, and the reply handler leaves the row's texts alone for it.
        auto record = platform::ZeroRecord<EmailAccountRecord>();
        record.EmailID = id;
        record.CorpID = m_frame->m_nCorpID;
        record.UserID = m_frame->m_nUserID;
        record.Status = status;
        Send(CMD_MODIFY_MAIL_ACCOUNT, mail::ModifyAccountRequest(1, RowField(list, row), record));
    } else {
        Send(CMD_MODIFY_MAIL_RULE,
             mail::ModifyConditionRequest(1, RowField(list, row), id, m_frame->m_nCorpID, m_frame->m_nUserID, QString(), status));
    }
}

void CFSmsEmail::OnAccountSelection()
{
    if (m_busy)
        return;
    const int count = m_accounts->GetSelectedCount();
    // Leaves before m_selectedAccount is touched, so widening the selection and narrowing it to
    // the same account keeps the conditions showing without a new request.
    if (count > 1)
        return;
    // The account is remembered by its EmailID: after a sort another account may stand at the
    // row the last one stood at.
    const int32_t emailId = count == 1 ? SelectedId(m_accounts) : 0;
    // Selecting account 7, then nothing, then 7 again asks twice, because the empty selection
    // resets the remembered id to 0. A repeated notice for the same account asks once.
    const bool newlySelected = emailId != 0 && emailId != m_selectedAccount;
    m_selectedAccount = emailId;
    if (!newlySelected || !Right())
        return;
    Send(CMD_LIST_MAIL_RULES, mail::ListConditionsRequest(m_frame->m_nCorpID, m_frame->m_nUserID, emailId));
    // The old account's conditions must not stand under the new one while the reply is on its way.
    m_conditions->DeleteAllItems();
}

// ---- layout -----------------------------------------------------------------------------

void CFSmsEmail::DoLayout()
{
    if (!m_initialised)
        return;
    const int w = width();
    const int h = height();
    // Two halves with a band of 40 pixels between them for the notices. A height of 640 gives m =
    // 300: accounts group from 8 to 300, notices at 308 and 325, conditions group from 340 to 640.
    const int m = (h - 40) / 2;
    auto place = [](QWidget* widget, int left, int top, int right, int bottom) {
        // The lower bound of 0 keeps a very small page from asking for negative sizes.
        widget->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    };
    place(m_accountsGroup, 2, 8, w - 1, m);
    place(m_accounts, 10, 31, w - 9, m - 8);
    place(m_conditionsGroup, 2, m + 40, w - 1, h);
    place(m_conditions, 10, m + 63, w - 9, h - 8);
    for (auto [notice, top] : {std::pair{m_chargeNotice, m + 8}, std::pair{m_mobileNotice, m + 25}}) {
        const QSize size = notice->sizeHint();
        notice->setGeometry((w - size.width()) / 2, top, size.width(), size.height());
    }
}

void CFSmsEmail::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    DoLayout();
}

void CFSmsEmail::keyPressEvent(QKeyEvent* e)
{
    // A key the helper reports as swallowed ends here and does not reach the base class.
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}

namespace mail {

void RegisterMailPage()
{
    // The factory reads g_pMainFrame when the page is created, not when it is registered, so
    // registration may come before the frame exists. Attaching here means a page is wired for
    // replies before anyone shows it.
    CBaseView::RegisterPage(4, [](QWidget* parent) -> CPage* {
        auto* page = new CFSmsEmail(parent);
        page->Attach(g_pMainFrame);
        return page;
    });
}

}  // namespace mail
