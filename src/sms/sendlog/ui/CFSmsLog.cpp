/*
 * Drives the send log page: it fills the list from the current database, refreshes delivery states
 * from the server and carries out the page's commands. A loaded row's item value packs its SendID
 * and SmsID, through which commands find the database row again; rows from a failed-message reply
 * carry 0 and are handled by their displayed text. The state refresh is a chain: LoadList asks
 * about the first window, and a status reply is applied and then triggers the question for the
 * next one. Attach connects the page to the frame's reply router. BackupLog moves chosen rows into
 * a separate file, which DeleteLogBackup can remove again.
 */
#include "sms/sendlog/ui/CFSmsLog.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/localdata/LocalFiles.h"
#include "foundation/localdata/SmsLogArchive.h"
#include "foundation/localdata/ui/DLG_BAK.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/DataFolder.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/FuncTree.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/SmsStatus.h"
#include "sms/inbox/InboxRecords.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/SearchDialogs.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/ui/DLG_Find_Fail.h"
#include "sms/sendlog/ui/SendLogArt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidgetItem>

#include <cstring>
#include <unordered_set>

using platform::Prompts;
using sendlog::LogRow;

namespace {

// This image and kSentText stand for the state of loaded rows when NoStatusRefresh() holds,
// whatever status the database has.
constexpr int kSentImage = 1;
const QString kSentText = QStringLiteral("发送成功");
// BackupLog names a tree node with this prefix plus the description, and DeleteLogBackup hands
// that node text to session::LogBackupPath, so the prefix cannot be changed here alone.
const QString kBackupNodePrefix = QStringLiteral("备份_");
const QString kFatalCaption = QStringLiteral("致命错误");

// One exporter is shared by all pages. Being a local static, it is built on first use and does not
// depend on the initialisation order of other source files. It stays empty until SetExporter is
// called, which OnExport checks.
CFSmsLog::Exporter& ExporterSlot()
{
    static CFSmsLog::Exporter exporter;
    return exporter;
}

// Characters 5 to 8 of a number as '*' when numbers are hidden.
QString MaskedNumber(QString number, bool hidden)
{
    if (hidden) {
        // "12345678901" becomes "1234****901"; a number of six characters loses its last two, and
        // one of four or fewer is unchanged.
        for (qsizetype i = 4; i < 8 && i < number.size(); ++i)
            number[i] = u'*';
    }
    return number;
}

// Joins number and name as "number-name". The mask covers the number alone; the name stays
// readable.
QString ReceiverText(const QString& number, const QString& name, bool hidden)
{
    QString text = MaskedNumber(number, hidden);
    if (!name.isEmpty())
        text += QLatin1Char('-') + name;
    return text;
}

// The memo of a text sent again: without the account's signature where the text begins with
// it, or ends with it and holds it nowhere before.
QString MemoOf(const QString& text, const QString& signature)
{
    if (signature.isEmpty())
        return text;
    // Just the first occurrence counts. With the signature "[A]", both "[A]hi" and "hi[A]" give
    // "hi", but "x[A]y[A]" stays whole because its first match is neither at the start nor at the
    // end.
    const qsizetype at = text.indexOf(signature);
    if (at == 0)
        return text.mid(signature.size());
    if (at >= 0 && at == text.size() - signature.size())
        return text.left(at);
    return text;
}

void Fatal(QWidget* parent, const QString& text)
{
    Prompts::MessageBox(parent, text, kFatalCaption, platform::MB_ICONWARNING);
}

}  // namespace

void CFSmsLog::SetExporter(Exporter exporter)
{
    ExporterSlot() = std::move(exporter);
}

CFSmsLog::CFSmsLog(QWidget* parent)
    : CSendLogPage(IDC_LIST, kColumns, 5, false, parent), m_rs(std::make_unique<CAdoRecordSet>())
{
    setObjectName(QStringLiteral("CFSmsLog"));
}

CFSmsLog::~CFSmsLog() = default;

void CFSmsLog::Attach(CMainFrame* frame)
{
    m_frame = frame;
    if (!frame)
        return;
    // The handlers are kept by the router and the tree, which may outlive the page, so they hold
    // QPointers that turn null when the object is destroyed. The tree command captures the frame
    // and not the page, as deleting a backup does not need this page object.
    QPointer<CFSmsLog> self(this);
    frame->Router().Register(dispatch::ReplyOwner::SmsLog, [self](const dispatch::Reply& reply) {
        if (self)
            self->OnServerReply(reply);
    });
    if (CFuncView* tree = frame->GetFuncView()) {
        QPointer<CMainFrame> owner(frame);
        tree->SetCommandHandler(6525, [owner] { sendlog::DeleteLogBackup(owner); });
    }
}

// ---- Showing and loading

bool CFSmsLog::ShowPage(bool reload)
{
    // This must come before m_backupChanged is cleared below: OpenDatabase acts on that flag, and
    // clearing it first would leave the previous database in use.
    OpenDatabase();
    show();
    if (reload || !m_listLoaded || m_backupChanged) {
        m_backupChanged = false;
        LoadList();
    }
    return true;
}

void CFSmsLog::OpenDatabase()
{
    if (!m_backupChanged)
        return;
    // The record set may still be tied to the previous database, so it is closed before OpenBackup
    // makes the switch.
    m_rs->Close();
    OpenBackup();
}

// Adds a row at the end. The columns are 0 serial, 1 state, 2 sending number, 3 receiver, 4 text
// and 5 time, and other methods read and write cells by these indexes. `value` is the pair of ids
// packed by ItemValue, or 0 for a row that is not in the local log.
void CFSmsLog::AppendRow(int serial, const QString& state, int image, QStringView sendNum, const QString& receiver,
                         QStringView msg, const QString& time, quintptr value)
{
    const int at = m_list->GetItemCount();
    const QString number = QString::number(serial);
    m_list->InsertItemEx(at, number, {QStringView(state), sendNum, QStringView(receiver), msg, QStringView(time)});
    m_list->SetItemImage(at, image);
    m_list->SetItemData(at, value);
}

int CFSmsLog::LoadList()
{
    // BeginLoad and EndLoad bracket the load; the limit from the first goes into the query and
    // then, with the number of rows, back to the second.
    const int limit = BeginLoad();
    // Drops the reply columns that MatchReplies may have added. The index stays the same because
    // the columns behind a deleted one move up.
    while (m_list->GetColumnCount() > kBaseColumns)
        m_list->DeleteColumn(kBaseColumns);
    int rows = 0;
    if (CAdoConnection* db = Database()) {
        const bool allSent = NoStatusRefresh();
        const bool hidden = NumbersHidden();
        const sendlog::Query query =
            sendlog::ListQuery(m_todayOnly, platform::Clock::Now().date(), limit, m_search);
        // With allSent these two values serve for the whole load; otherwise GetSmsStatusText sets
        // them anew for each row.
        QString state = kSentText;
        int image = kSentImage;
        rows = sendlog::ForEachListRow(*db, query, [&](const sendlog::CAdoSmsLog& r, int serial) {
            if (!allSent)
                image = sms::GetSmsStatusText(r.m_Status, &state);
            AppendRow(serial, state, image, QStringView(r.m_SendNum),
                      ReceiverText(QString::fromUtf16(r.m_RecvNum), QString::fromUtf16(r.m_Recver), hidden),
                      QStringView(r.m_Msg), r.m_SubTime.ListText(), ItemValue(r.m_SendID, r.m_SmsID));
        });
    }
    // The refresh picks its rows from the list, so the list must be filled first.
    RefreshStatus(true);
    EndLoad(limit, rows);
    return 1;
}

// ---- Delivery states

void CFSmsLog::RefreshStatus(bool restart)
{
    if (NoStatusRefresh())
        return;
    // The window number is kept between replies. With 450 rows the windows start at 0, 200 and
    // 400, and the next one, at 600, finds nothing and ends the chain.
    m_window = restart ? 0 : m_window + 1;
    const QDateTime now = platform::Clock::Now();
    const std::vector<sendlog::StatusAsk> asks = sendlog::CollectStatusAsks(
        m_window, m_list->GetItemCount(), [&](int row) { return GetRowStatus(row, now); },
        [this](int row) { return SendIdOf(row); });
    // CollectStatusAsks scans from the window's start to the end of the list if need be, so an
    // empty result means no later window could find a row either.
    if (asks.empty())
        return;
    SendRequest(CMD_QUERY_SEND_STATUS, sendlog::MakeStatusQuery(m_frame ? m_frame->m_nCorpID : 0, asks));
}

int CFSmsLog::OnServerReply(const dispatch::Reply& reply)
{
    return OnServerReply(reply.code, reply.body);
}

// Returns 1 when the code belongs to this page, else 0. A damaged body still counts as handled,
// since the parsers then just give fewer items.
int CFSmsLog::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code == CMD_QUERY_SEND_STATUS) {
        OnStatusReply(body);
        return 1;
    }
    if (code == CMD_QUERY_FAILED_SMS) {
        OnFailedReply(body);
        return 1;
    }
    return 0;
}

void CFSmsLog::OnStatusReply(QByteArrayView body)
{
    CAdoConnection* db = Database();
    const int count = m_list->GetItemCount();
    for (const sendlog::StatusNews& news : sendlog::ParseStatusReply(body)) {
        // -1 means no news, so the stored state and the shown one both stay.
        if (news.status == -1)
            continue;
        // SendID 0 marks refused submits, which the server knows nothing of.
        if (db && news.sendId > 0)
            sendlog::ApplyStatus(*db, news.sendId, news.status, news.sendTime, news.recvTime);
        // The list may have been reloaded since the question was sent. The row number is therefore
        // used just when it lies within the list and that row still has the same SendID; the
        // database update above goes by SendID and does not depend on it.
        if (news.row >= 0 && news.row < count && SendIdOf(news.row) == news.sendId) {
            QString text;
            const int image = sms::GetSmsStatusText(news.status, &text);
            m_list->SetItemText(news.row, 1, text);
            m_list->SetItemImage(news.row, image);
        }
    }
    // Asks for the next window even if this reply brought no news; the chain ends in RefreshStatus
    // when no askable row is left.
    RefreshStatus(false);
}

void CFSmsLog::QueryFailedSms()
{
    const uint32_t flags = Flags();
    // The query needs its own company flag, and it is also off for companies without a status
    // refresh.
    if (!(flags & CompanyFlags::COMPANY_FAILED_SMS_QUERY) || (flags & CompanyFlags::COMPANY_NO_STATUS_REFRESH))
        return;
    DLG_Find_Fail dialog(this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // The rows are removed before the request goes out, because OnFailedReply appends to whatever
    // the list holds.
    m_list->hide();
    m_list->DeleteAllItems();
    m_list->show();
    SendRequest(CMD_QUERY_FAILED_SMS,
                sendlog::MakeFailedQuery(m_frame ? m_frame->m_nCorpID : 0, dialog.Start(), dialog.End(),
                                         dialog.Number(), dialog.NoReport()));
}

void CFSmsLog::OnFailedReply(QByteArrayView body)
{
    const std::vector<sendlog::FailedSms> entries = sendlog::ParseFailedReply(body);
    // An empty reply leaves the list as it is.
    if (entries.empty())
        return;
    m_list->hide();
    for (const sendlog::FailedSms& f : entries) {
        QString text;
        const int image = sms::GetSmsStatusText(f.status, &text);
        // Serials continue upward from the row count, so the first failed message in an empty list
        // is 1, unlike loaded rows, which count down. The value 0 leaves the row without an SmsID,
        // and OnView and OnSendAgain then work from its cells.
        AppendRow(m_list->GetItemCount() + 1, text, image, f.sendNum, f.recvNum, f.msg,
                  sendlog::ListTimeText(f.sendTime), 0);
    }
    m_list->show();
}

// ---- Commands

QMenu* CFSmsLog::BuildContextMenu()
{
    const bool hidden = NumbersHidden();
    // While numbers are hidden, all three flags are false; the first one also needs a selection.
    return NewLogMenu(m_list->GetSelectedCount() > 0 && !hidden, !hidden, !hidden);
}

void CFSmsLog::OnCommand(unsigned id)
{
    switch (id) {
    case ID_VIEW: OnView(); break;
    case ID_SEND_AGAIN: OnSendAgain(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_EXPORT: OnExport(); break;
    case ID_REFRESH: LoadList(); break;
    case ID_REFRESH_STATUS: RefreshStatus(true); break;
    case ID_FIND: OnFind(); break;
    case ID_BACKUP: BackupLog(); break;
    case ID_FAILED_SMS: QueryFailedSms(); break;
    case ID_MATCH_REPLIES: MatchReplies(); break;
    case ID_SHOW_ALL: ShowAll(); break;
    default: break;
    }
}

void CFSmsLog::OnView()
{
    // With several rows selected, the first one is shown.
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    CAdoConnection* db = Database();
    const int32_t smsId = SmsIdOf(row);
    const bool hidden = NumbersHidden();
    auto record = platform::ZeroRecord<inbox::SmsViewRecord>();
    // A row with an SmsID is read again from the database, so the viewer gets the stored text and
    // both times. If that read gives nothing, the record stays zeroed; the cells are used just for
    // rows without an SmsID.
    if (const std::optional<LogRow> r = (smsId > 0 && db) ? sendlog::ReadBySmsId(*db, smsId) : std::nullopt) {
        QString state = kSentText;
        if (!NoStatusRefresh())
            sms::GetSmsStatusText(r->status, &state);
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Status, state);
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Sender, r->sendNum);
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Receiver, ReceiverText(r->recvNum, r->recver, hidden));
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Msg, r->msg);
        SYSTEMTIME t{};
        r->subTime.GetAsSystemTime(t);
        PRAVLEN_SET_SYSTEMTIME(record, inbox::SmsViewRecord, SendTime, t);
        // Cleared again so that the submit time cannot carry over into a missing receive time.
        t = SYSTEMTIME{};
        r->recvTime.GetAsSystemTime(t);
        PRAVLEN_SET_SYSTEMTIME(record, inbox::SmsViewRecord, RecvTime, t);
    } else if (smsId <= 0) {
        // A failed message from the server: what its row shows.
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Status, m_list->GetItemText(row, 1));
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Sender, m_list->GetItemText(row, 2));
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Receiver, MaskedNumber(m_list->GetItemText(row, 3), hidden));
        PRAVLEN_SET_WIDE(record, inbox::SmsViewRecord, Msg, m_list->GetItemText(row, 4));
        SYSTEMTIME t{};
        // The cell holds a time such as "2024.03.05 14:20"; its dots become dashes before it is
        // parsed.
        COleDateTime::Parse(m_list->GetItemText(row, 5).replace(QLatin1Char('.'), QLatin1Char('-'))).GetAsSystemTime(t);
        PRAVLEN_SET_SYSTEMTIME(record, inbox::SmsViewRecord, SendTime, t);
    }
    DLG_SmsLogSee viewer(this);
    viewer.SetRecord(record);
    viewer.DoModal();
}

void CFSmsLog::OnSendAgain()
{
    CFuncView* tree = NewResendList();
    if (!tree)
        return;
    QString signature;
    m_frame->GetSignature(signature);
    CAdoConnection* db = Database();
    std::vector<RecipientRecord> recipients;
    for (int row : m_list->GetSelectedRows()) {
        QString name, number, text;
        const int32_t smsId = SmsIdOf(row);
        if (smsId > 0) {
            if (const std::optional<LogRow> r = db ? sendlog::ReadBySmsId(*db, smsId) : std::nullopt) {
                name = r->recver;
                number = r->recvNum;
                text = r->msg;
            }
        } else {
            // Undoes the "number-name" form: "555-Shop" gives the number "555" and the name
            // "Shop". value() returns an empty string for an absent part, so a bare number simply
            // has no name.
            const QStringList parts = m_list->GetItemText(row, 3).split(QLatin1Char('-'));
            number = parts.value(0);
            name = parts.value(1);
            text = m_list->GetItemText(row, 4);
        }
        recipients.push_back(MakeRecipient(name, {}, number, {}, MemoOf(text, signature)));
    }
    tree->AddToSmsList(int(recipients.size()), recipients.data());
}

void CFSmsLog::OnDelete()
{
    DeleteSelectedRows([](CAdoConnection& db, int32_t smsId) { return sendlog::DeleteRow(db, smsId); });
}

void CFSmsLog::OnExport()
{
    // Set at each export, because the page may have switched between the log and a backup since
    // the last one.
    m_rs->SetAdoConnection(Database());
    if (ExporterSlot())
        ExporterSlot()(this, m_rs.get(), m_list, NoStatusRefresh() ? 1 : 0);
}

void CFSmsLog::OnFind()
{
    DLG_Find_SmsLog dialog(this);
    dialog.SetOptions(!m_todayOnly, !NoStatusRefresh());
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    sendlog::LogSearch search;
    search.start = dialog.Start();
    search.end = dialog.End();
    search.state = dialog.State();
    search.sendNum = dialog.SendNum();
    search.recvNum = dialog.RecvNum();
    search.msg = dialog.Msg();
    // LoadList takes its condition from this member. It is reset right after the load, so a later
    // refresh shows the unfiltered list again.
    m_search = search;
    LoadList();
    m_search.reset();
}

void CFSmsLog::MatchReplies()
{
    const QList<int> rows = m_list->GetSelectedRows();
    if (rows.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请先选择需要匹配上行的记录，可多选."), QStringLiteral("信息"),
                            platform::MB_ICONINFORMATION);
        return;
    }
    // The proposed range starts at the earliest submit time among the chosen rows and lasts two
    // hours. Starting from now keeps a usable value when no row's time can be read.
    QDateTime earliest = platform::Clock::Now();
    for (int row : rows) {
        // The cell stops at the minute, so "2024.03.05 14:20" is completed to "2024-03-05
        // 14:20:00" for parsing.
        QString text = m_list->GetItemText(row, 5) + QStringLiteral(":00");
        text.replace(QLatin1Char('.'), QLatin1Char('-'));
        const COleDateTime t = COleDateTime::Parse(text);
        if (t.GetStatus() == COleDateTime::valid && t.ToQDateTime() < earliest)
            earliest = t.ToQDateTime();
    }
    DLG_SmsLog_MO dialog(this);
    dialog.SetRange(earliest, earliest.addSecs(2 * 3600));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // The two columns are added once and reused by a second match; LoadList takes them away again.
    if (m_list->GetColumnCount() <= 7) {
        m_list->InsertColumn(m_list->GetColumnCount(), QStringLiteral("回复时间"), CReportCtrl::LVCFMT_LEFT, 140);
        m_list->InsertColumn(m_list->GetColumnCount(), QStringLiteral("回复内容"), CReportCtrl::LVCFMT_LEFT, 300);
    }
    CAdoConnection* db = Database();
    int matched = 0;
    for (int row : rows) {
        QString time, reply;
        const int32_t smsId = SmsIdOf(row);
        // The number is taken from the database and not from the cell, which may be masked and may
        // have the name attached.
        const std::optional<LogRow> r = (db && smsId > 0) ? sendlog::ReadBySmsId(*db, smsId) : std::nullopt;
        if (r && !r->recvNum.isEmpty()) {
            if (const auto found = sendlog::FirstReply(*db, r->recvNum, dialog.Start(), dialog.End())) {
                reply = found->msg;
                time = found->time.ListText();
                ++matched;
            }
        }
        // Written for unmatched rows too, so that the result of an earlier match does not stay in
        // the row.
        m_list->SetItemText(row, kBaseColumns, time);
        m_list->SetItemText(row, kBaseColumns + 1, reply);
    }
    m_list->CopyToClipboard();
    Prompts::MessageBox(this, kMatchedText.arg(rows.size()).arg(matched), QStringLiteral("信息"),
                        platform::MB_ICONINFORMATION);
}

// ---- Backups

void CFSmsLog::BackupLog()
{
    // The order of the steps matters: questions and checks come first, then the target file is
    // made and tested, then the rows move, and the list and the tree change last. A failure or
    // refusal on the way to the move returns with the log's rows still in place.
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db || !m_frame)
        return;
    // Rows without an SmsID are not in the local log and are left out, so the dialog may show a
    // lower count than was selected.
    std::vector<int32_t> ids;
    for (int row : rows) {
        if (const int32_t id = SmsIdOf(row); id > 0)
            ids.push_back(id);
    }
    DLG_BAK dialog(this);
    dialog.SetRecordCount(int(ids.size()));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QString description = dialog.Description();
    // The description becomes part of the file name, so it is checked before a path is built from
    // it.
    if (!sendlog::IsSafeDescription(description)) {
        Prompts::MessageBox(this, QStringLiteral("备份说明不能包含“/”、“\\”或“..”，请重新输入!"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    const localdata::AccountFiles files = m_frame->LocalFiles();
    const auto folder = localdata::LogBackupFolder(files.folder, files.corpId, files.userName);
    if (!folder) {
        Fatal(this, localdata::kLogBackupCopyFailedText);
        return;
    }
    platform::MakePrivateFolder(*folder);
    localdata::RemoveLogBackupLeftovers(*folder);
    const QString path = QDir(*folder).filePath(QStringLiteral("SmsLog_") + description + QStringLiteral(".bak"));
    // Noted before the template is copied, because afterwards the file exists in either case and
    // the failure path below must know whether it was there before.
    const bool exists = QFile::exists(path);
    if (exists) {
        // Replacing the backup now open on the page would overwrite the file its rows come from.
        // Comparing QFileInfo objects compares the files and not just the spelling of the paths.
        if (m_backup && QFileInfo(path) == QFileInfo(m_backupPath)) {
            Prompts::MessageBox(this, QStringLiteral("不能备份到正在查看的日志备份中，请换一个说明!"), QStringLiteral("错误"),
                                platform::MB_ICONWARNING);
            return;
        }
        // The second button, No, is the default, so pressing Enter does not replace the old
        // backup.
        if (Prompts::MessageBox(this,
                                QStringLiteral("日志备份“%1”已经存在，替换后其中原有的记录将被删除。\r\n是否替换？").arg(description),
                                QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
            != platform::IDYES)
            return;
    }
    if (!localdata::CopyTemplateTo(files.templatePath, path, true)) {
        Fatal(this, localdata::kLogBackupCopyFailedText);
        return;
    }
    const QString password = foundation::LocalDatabasePassword();
    {
        // This connection just prepares the copy: the upgrade brings its tables up to date, and
        // opening smslog proves that the table is there. It is closed before the move, which is
        // given the path and password instead.
        CAdoConnection copy;
        if (!copy.ConnectAccess(path, password)) {
            Fatal(this, localdata::kLogBackupOpenFailedText);
            return;
        }
        CAdoRecordSet rs(&copy);
        CMainFrame::UpgradeDatabase(&copy, &rs);
        rs.Close();
        if (!rs.Open(QStringLiteral("smslog"), adCmdTable, adOpenStatic, adLockOptimistic)) {
            Fatal(this, localdata::kLogBackupTableFailedText);
            return;
        }
        rs.Close();
        copy.Close();
    }
    // The chosen rows move in one transaction over both files: they are in the backup and
    // gone from the log, or still in the log.
    const localdata::LogMoveResult moved = localdata::MoveSmsLogRowsById(*db, path, password, ids);
    if (!moved.ok) {
        // Just a file created by this run is removed; one that existed before stays in place.
        if (!exists)
            QFile::remove(path);
        Prompts::MessageBox(this, QStringLiteral("备份发送日志失败，发送日志没有改动！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    // Rows without an SmsID are not in this set, so they stay in the list although they were
    // selected.
    const std::unordered_set<int32_t> gone(ids.begin(), ids.end());
    m_list->hide();
    // Goes from last to first because deleting a row moves the later ones up: with rows 2 and 5
    // chosen, removing 2 first would turn 5 into 4. This relies on GetSelectedRows giving
    // ascending indexes.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (gone.count(SmsIdOf(rows[i])))
            m_list->DeleteItem(rows[i]);
    }
    m_list->show();
    CFuncView* tree = m_frame->GetFuncView();
    const QString node = kBackupNodePrefix + description;
    if (tree) {
        // A replaced backup already has its node, and a second one with the same name must not
        // appear.
        bool listed = false;
        if (QTreeWidgetItem* backups = tree->NodeItem(session::Node::LogBackups)) {
            for (int i = 0; i < backups->childCount() && !listed; ++i)
                listed = backups->child(i)->text(0) == node;
        }
        if (!listed)
            tree->AddLogBackupNode(node);
    }
}

namespace sendlog {

// Asks first and then works on the node selected in the tree. A null frame, a missing tree or an
// answer other than Yes ends it with nothing changed.
void DeleteLogBackup(CMainFrame* frame)
{
    CFuncView* tree = frame ? frame->GetFuncView() : nullptr;
    if (!tree)
        return;
    if (Prompts::MessageBox(frame, QStringLiteral("确实要删除选中的日志备份吗？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    QTreeWidgetItem* node = tree->SelectedNode();
    // The node must be a direct child of the backups node, so neither that node itself nor another
    // page's node can be deleted here.
    if (!node || !node->parent() || node->parent() != tree->NodeItem(session::Node::LogBackups))
        return;
    // Worked out while the backup's node is still selected; the selection moves to today's log
    // below.
    const auto path = session::LogBackupPath(tree->BackupFolder(), node->text(0));
    if (!path)
        return;
    // Today's log first, so that the page lets go of the file.
    if (QTreeWidgetItem* today = tree->NodeItem(session::Node::SmsLogToday))
        tree->setCurrentItem(today);
    if (CBaseView* host = frame->GetBaseView())
        host->ShowPage(19);
    // The node goes after the file does, so a backup that could not be removed stays visible in
    // the tree. Deleting a QTreeWidgetItem also takes it out of its tree.
    if (QFile::remove(*path))
        delete node;
}

void RegisterSendLogPage()
{
    // One page object serves pages 19, 20 and 10.
    CBaseView::RegisterPage(19, [](QWidget* parent) -> CPage* {
        // The Qt parent owns the page. g_pMainFrame is read when the page is created and not at
        // registration, so the frame need not exist before then.
        auto* page = new CFSmsLog(parent);
        page->Attach(g_pMainFrame);
        return page;
    });
}

}  // namespace sendlog
