#include "faxmms/ui/MediaSendList.h"

#include "faxmms/mms/MmsStore.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "platform/ui/ModalRun.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/sendlist/ui/SendListSteps.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/RecipientDialogs.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

#include <utility>

using platform::Prompts;
using sendlistui::Warn;

namespace {

const QString kMediaErrorCaption = QStringLiteral("错误");
// Bulk adds read the blacklist once instead of asking per number.
constexpr int kPreloadAbove = 64;

}  // namespace

SendListDialog::RowCommands MediaSendList::RowIds(bool paste)
{
    return {ID_ADD, paste ? int(ID_PASTE) : 0, ID_MODIFY, ID_DELETE, ID_CLEAR, ID_IMPORT, ID_EXPORT, ID_REFRESH};
}

MediaSendList::Kind MediaSendList::KindOf(faxmms::MediaKind media, unsigned resendTimer)
{
    if (media == faxmms::MediaKind::Fax)
        return {media, u"传真", u"传真号码", 1, 2, resendTimer, "faxsendtemp", faxmms::WriteFaxItems,
                faxmms::WriteFaxStatuses, u"传真发送完成,成功提交%1份传真!用时%2秒。%3"};
    return {media, u"彩信", u"手机号码", 2, 3, resendTimer, "mmssendtemp", faxmms::WriteMmsItems,
            faxmms::WriteMmsStatuses, u"彩信发送完成,成功提交%1条!用时%2秒。%3"};
}

MediaSendList::MediaSendList(QWidget* owner, int idd, faxmms::MediaKind media, unsigned resendTimer)
    : SendListDialog(owner, idd,
                     QStringLiteral("%1发送列表(可直接从地址本拖入要发送的组或号码)")
                         .arg(media == faxmms::MediaKind::Fax ? QStringLiteral("传真") : QStringLiteral("彩信")),
                     true),
      m_kind(KindOf(media, resendTimer)),
      m_mirror(m_kind.mirrorTable),
      m_saved(m_kind.writeItems),
      m_statuses(m_kind.writeStatuses)
{
    m_statuses.SetKeptKind(media == faxmms::MediaKind::Fax ? faxmms::kFaxKeptKind : faxmms::kMmsKeptKind);
    // Another program holding the database does not hold the window's thread while the
    // mirror is written. A write that fails in the end is told (once until one succeeds), and
    // the mirror made again from the rows at its next change.
    // An import's block waits under the import's progress window, whose 取消 ends the wait.
    m_mirror.SetWriter([this](const std::function<bool()>& write) {
        CAdoConnection* db = m_mirror.Database();
        sendlistui::OuterWait import;
        if (m_importWait)
            import = {{m_importWait->progress}, m_importWait->stopped};
        if (sendlistui::WriteWithWindowLive(this, db, write, import)) {
            m_mirrorFailureTold = false;
            m_rowsNotMirrored = 0;
            return true;
        }
        if (m_importWait && m_importWait->stopped())
            return false;   // the user stopped the import: its rows not written go
        if (!std::exchange(m_mirrorFailureTold, true))
            Warn(this, sendlistui::kListNotSavedText.arg(db ? ado::ReasonOf(*db) : QStringLiteral("本地数据库未打开")));
        return false;
    });
}

QString MediaSendList::Text(const char16_t* pattern) const
{
    return QString::fromUtf16(pattern).arg(QString::fromUtf16(m_kind.kind));
}

int MediaSendList::CorpId() const
{
    const CMainFrame* frame = Frame();
    return frame ? frame->m_nCorpID : 0;
}

int MediaSendList::UserId() const
{
    const CMainFrame* frame = Frame();
    return frame ? frame->m_nUserID : 0;
}

void MediaSendList::ConnectRunButtons()
{
    ConnectSendButton(IDC_SEND, [this] { OnSendButton(); });
    ConnectCommand(IDC_RESEND, [this] { OnResendButton(); });
    ConnectCommand(IDC_SAVE, [this] { OnSaveButton(); });
    ConnectCommand(IDC_NEW, [this] { NewList(); });
}

// ---------------------------------------------------------------------------------------
// Rows.

faxmms::FaxSendTemp& MediaSendList::Mirror()
{
    // The database is known only after login: when it is (or changes), or when a batch of it
    // could not be committed, the mirror is made to hold the numbers of the rows and nothing
    // else.
    CAdoConnection* db = Database();
    if (db != m_mirror.Database() || (db && m_mirror.Stale())) {
        m_mirror.SetDatabase(db);
        if (db) {
            m_mirror.BeginBatch();
            m_mirror.Clear();
            for (int row = 0; row < RowCount(); ++row)
                m_mirror.Insert(m_list->GetItemText(row, m_kind.numberColumn));
            m_mirror.EndBatch();
        }
    }
    return m_mirror;
}

RecipientRecord MediaSendList::ReadRow(int row) const
{
    auto r = platform::ZeroRecord<RecipientRecord>();
    if (row < 0 || row >= RowCount())
        return r;
    const faxmms::FaxItemRow saved = SavedRow(row);
    shell::SetWide(r.Name, saved.name);
    shell::SetWide(r.NickName, saved.nickName);
    shell::SetWide(r.Mobile, saved.faxNum);
    shell::SetWide(r.Status, saved.status);
    shell::SetWide(r.GroupID, saved.groupId);
    shell::SetWide(r.BZ, saved.memo);
    r.ItemID = int32_t(uint32_t(m_list->GetItemData(row)));
    return r;
}

faxmms::FaxItemRow MediaSendList::SavedRow(int r) const
{
    faxmms::FaxItemRow row;
    row.name = m_list->GetItemText(r, 0);
    row.faxNum = m_list->GetItemText(r, m_kind.numberColumn);
    row.status = faxmms::StateCode(m_list->ItemTextView(r, m_kind.stateColumn));
    row.groupId = m_list->GetItemText(r, m_kind.stateColumn + 1);
    row.itemId = int32_t(uint32_t(m_list->GetItemData(r)));
    if (HasNickAndMemo()) {
        row.nickName = m_list->GetItemText(r, 1);
        row.memo = m_list->GetItemText(r, m_kind.stateColumn + 2);
    }
    return row;
}

void MediaSendList::SetStateText(int row, const QString& text)
{
    if (row >= 0 && row < RowCount())
        m_list->SetItemText(row, m_kind.stateColumn, text);
}

void MediaSendList::OnListCommand(int id)
{
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_PASTE: OnPasteNumbers(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: OnDeleteRows(false); break;
    case ID_CLEAR: OnDeleteRows(true); break;
    case ID_IMPORT: OnImport(); break;
    case ID_EXPORT: OnExport(); break;
    default: break;   // 1350 and anything else: nothing
    }
}

int MediaSendList::PlaceRow(int row, bool onTop, const QString& name, const QString& number)
{
    faxmms::FaxSendTemp& mirror = Mirror();
    if (row < 0) {
        if (!AskAddChecks(name, number) || !RoomForRow())
            return -1;
        row = m_list->InsertItem(onTop ? 0 : RowCount(), name);
        if (row < 0)
            return -1;
        if (m_importWait) {
            ++m_rowsNotMirrored;
            m_rowsOnTop = onTop;
        }
        mirror.Insert(number);
        CountNumber(number, 1);
    } else {
        if (row >= RowCount())
            return -1;
        m_list->SetItemText(row, 0, name);
        const QString old = m_list->GetItemText(row, m_kind.numberColumn);
        if (old != number) {
            mirror.Rename(old, number);
            CountNumber(old, -1);
            CountNumber(number, 1);
        }
    }
    return row;
}

void MediaSendList::EndRow(int row, const RecipientRecord& r)
{
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.ItemID)));
    m_changed = true;
}

void MediaSendList::AddMany(const RecipientRecord* entries, size_t count)
{
    m_list->setVisible(false);
    AddBatch(entries, count);
    m_list->setVisible(true);
    UpdateCountCaption();
}

bool MediaSendList::AddBatch(const RecipientRecord* entries, size_t count, const std::function<bool()>& stopped)
{
    const bool bulk = m_preloadBulk && !m_blacklistPreloaded && count > size_t(kPreloadAbove);
    if (bulk)
        PreloadBlacklist();
    // Begun before the mirror meets a new database, so that making it again joins the batch.
    m_mirror.BeginBatch();
    for (size_t i = 0; i < count && !(stopped && stopped()); ++i)
        AddRecipient(entries[i], -1);
    const bool written = m_mirror.EndBatch();
    if (bulk)
        ReleaseBlacklist();
    return written;
}

void MediaSendList::ImportRecipients(const RecipientRecord* rows, size_t count, const ImportWait& wait)
{
    // A large import reads the blacklist once, for all its blocks.
    if (m_preloadBulk && !m_blacklistPreloaded && count > size_t(kPreloadAbove)) {
        PreloadBlacklist();
        m_importPreloaded = true;
    }
    m_importWait = &wait;
    m_rowsNotMirrored = 0;
    const bool written = AddBatch(rows, count, wait.stopped);
    m_importWait = nullptr;
    const int left = std::exchange(m_rowsNotMirrored, 0);
    if (written || left == 0 || !wait.stopped())
        return;
    // The import was stopped while the block waited for the store: the list keeps what its
    // mirror holds, the rows of the blocks before.
    const int first = m_rowsOnTop ? 0 : RowCount() - left;
    for (int row = first; row < first + left; ++row)
        CountNumber(m_list->GetItemText(row, m_kind.numberColumn), -1);
    m_list->DeleteItems(first, left);
}

bool MediaSendList::BeginAdd(int count, const RecipientRecord* entries, int& result)
{
    result = 1;
    if (count < 0 || (count > 0 && !entries))
        return false;
    result = 0;
    if (RefuseWhileSending())
        return false;
    AskBeforeBulkAdd(count);
    if (m_sent)
        NewList();
    return true;
}

std::optional<std::vector<RecipientRecord>> MediaSendList::TakeDrop(const QMimeData* data, int& result)
{
    result = 0;
    if (m_sent) {
        Prompts::MessageBox(this, QStringLiteral("对不起，已发的列表不能再添加发送号码!"), kMediaErrorCaption,
                            platform::MB_ICONWARNING);
        return std::nullopt;
    }
    if (RefuseWhileSending())
        return std::nullopt;
    result = 1;
    return ReadUserDragData(data);
}

QString MediaSendList::TypedNumbers()
{
    const QString text = m_numbersEdit->text();
    if (text.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请先输入要添加的%1!").arg(QString::fromUtf16(m_kind.numberWord)),
                            kMediaErrorCaption, platform::MB_ICONWARNING);
        m_numbersEdit->setFocus();
        return {};
    }
    if (RefuseWhileSending())
        return {};
    return text;
}

void MediaSendList::AfterTypedNumbers(bool added)
{
    m_numbersEdit->clear();
    m_numbersEdit->setFocus();
    if (added)
        UpdateCountCaption();
    else
        Prompts::MessageBox(this, QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！"), kMediaErrorCaption,
                            platform::MB_ICONWARNING);
}

bool MediaSendList::EditRecipient(RecipientRecord& r, int editorKind)
{
    DLG_Send_User editor(this);
    editor.SetListKind(editorKind);
    editor.SetRecipient(r);
    if (platform::RunModal(editor) != QDialog::Accepted)
        return false;
    editor.GetRecipient(r);
    return true;
}

int MediaSendList::RowToModify(RecipientRecord& r)
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0 || RefuseWhileSending())
        return -1;
    r = ReadRow(row);
    if (shell::GetWide(r.Status) == u"1") {
        Prompts::MessageBox(this, Text(u"因为此号码已成功发送%1，所以不能修改!"), kMediaErrorCaption,
                            platform::MB_ICONWARNING);
        return -1;
    }
    return row;
}

void MediaSendList::OnDeleteRows(bool all)
{
    if (RefuseWhileSending() || (all && ClearAll()))
        return;
    QList<int> rows;
    if (all) {
        for (int i = 0; i < RowCount(); ++i)
            rows << i;
    } else {
        rows = m_list->GetSelectedRows();
    }
    m_list->setVisible(false);
    Mirror().BeginBatch();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (faxmms::StateCode(m_list->ItemTextView(*it, m_kind.stateColumn)) == u"1")
            continue;
        const QString number = m_list->GetItemText(*it, m_kind.numberColumn);
        m_list->DeleteItem(*it);
        Mirror().Remove(number);
        CountNumber(number, -1);
    }
    Mirror().EndBatch();
    m_changed = true;
    m_list->setVisible(true);
    UpdateCountCaption();
}

void MediaSendList::ImportRows(int importKind)
{
    AskBeforeImport();
    const ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0),
                                      MakeImportField(QString::fromUtf16(m_kind.numberWord), 7)};
    m_list->setVisible(false);
    {
        DLG_User_InportP2 wizard(this);
        wizard.SetSink(this);
        wizard.SetFields(fields, 2, importKind);
        wizard.DoModal();
    }
    if (std::exchange(m_importPreloaded, false))
        ReleaseBlacklist();
    UpdateCountCaption();
    m_list->setVisible(true);
}

void MediaSendList::EmptyRows()
{
    ClearRows();
    Mirror().Clear();
    UpdateCountCaption();
}

// ---------------------------------------------------------------------------------------
// Saving.

faxmms::FaxDatabaseFile MediaSendList::WorkerFile() const
{
    return faxmms::DatabaseFileOf(Database(), m_hasPassword ? m_dbPassword : QString());
}

CAdoConnection* MediaSendList::BeginSave(QDateTime& schedule)
{
    if (!sendlistui::ReadSchedule(this, m_schedule, m_date, m_time, schedule))
        return nullptr;
    CAdoConnection* db = Database();
    if (!db) {
        Warn(this, sendlistui::kListNotSavedText.arg(QStringLiteral("本地数据库未打开")));
        return nullptr;
    }
    // An earlier save's rows are written before this one touches the box.
    FinishItemsSave();
    return db;
}

int MediaSendList::StoreBox(CAdoConnection* db, const QString& updateSql, const QString& insertSql,
                            const AdoParams& values, const QString& title, const QDateTime& schedule)
{
    // A box row deleted meanwhile is not written again; the rows still are.
    bool replace = false;
    if (!sendlistui::WriteWithWindowLive(
            this, db, [&] { return sendlistui::WriteBox(db, updateSql, insertSql, values, m_boxId, replace); })) {
        // A list the store does not take is not sent: its results would find no rows.
        Warn(this, sendlistui::kListNotSavedText.arg(ado::ReasonOf(*db)));
        return 0;
    }
    if (!replace)
        m_changed = true;   // a new box gets every row
    m_keptSchedule = platform::ToSystemTime(schedule);
    m_savedTitle = title;
    if (m_changed) {
        StartItemsSave(replace);
        m_changed = false;
    }
    return 1;
}

void MediaSendList::StartItemsSave(bool replace)
{
    std::vector<faxmms::FaxItemRow> rows;
    const int n = RowCount();
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        rows.push_back(SavedRow(r));
    QPointer<MediaSendList> self(this);
    m_saved.Save(Database(), WorkerFile(), m_boxId, std::move(rows), sendlistui::RowKeys(m_list), replace, this, [self] {
        if (self)
            self->OnRowsSaveEnded();
    });
}

void MediaSendList::StopStatusThread()
{
    m_runFlag = false;
    // The window goes: its last save is joined here, not waited for in a loop of its own.
    JoinRowsSave();
    TakePendingIds();
    m_statuses.Stop();
}

void MediaSendList::EndThreadsSoon()
{
    // A run stays held: should the close be given up, it goes on where it was. The rows being
    // saved are waited for through ThreadsEnded, never here.
    m_runFlag = false;
    m_statuses.EndSoon();
}

size_t MediaSendList::FinishThreads(QString* why)
{
    FinishItemsSave();   // ended already: the join returns at once
    const size_t left = m_statuses.Finish();
    if (left > 0 && why)
        *why = m_statuses.KeepFailure();
    return left;
}

void MediaSendList::RestartThreads()
{
    m_runFlag = true;
    if (m_statuses.Pending() > 0)
        m_statuses.Open(WorkerFile());
}

// ---------------------------------------------------------------------------------------
// Loading and starting lists.

void MediaSendList::SetPickersToNow()
{
    sendlistui::SetPickersToNow(m_date, m_time);
}

void MediaSendList::ResetList()
{
    SettleItemsSave();
    SetEditing(true);
    m_schedule->setChecked(false);
    SetPickersToNow();
    m_list->setVisible(false);
    EmptyRows();
    m_list->setVisible(true);
    m_title->clear();
    OnScheduleClicked();
    m_changed = false;
    ResetOwnState();
    m_sent = false;
    m_boxId = 0;
    m_fileId = 0;
    ShowFileId();
    m_title->setFocus();
}

void MediaSendList::ShowLoadedState()
{
    SetEditing(!m_sent);
    if (m_sent) {
        platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
        platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
    }
}

void MediaSendList::LoadRows(CAdoConnection* db, const QString& sql, int boxId)
{
    const bool nickAndMemo = HasNickAndMemo();
    m_list->setVisible(false);
    EmptyRows();
    m_list->setVisible(true);
    CAdoRecordSet items(db);
    if (items.OpenWith(sql, {CAdoVariant(int32_t(boxId))})) {
        const long count = items.GetRecordCount();
        sendlistui::AskKeepDuplicateCheck(this, count, kAskDuplicatesAbove, m_duplicates);
        std::vector<RecipientRecord> entries;
        entries.reserve(size_t(std::max(0L, count)));
        QString name, nick, number, group, state, memo;
        for (; !items.IsEOF(); items.MoveNext()) {
            CAdoVariant itemId;
            int c = 0;
            items.GetValueString(c++, name);
            if (nickAndMemo)
                items.GetValueString(c++, nick);
            items.GetValueString(c++, number);
            items.GetValueString(c++, group);
            items.GetValueString(c++, state);
            if (nickAndMemo)
                items.GetValueString(c++, memo);
            items.GetCollect(c, itemId);
            RecipientRecord r = MakeRecipient(name, nick, number, group, memo);
            shell::SetWide(r.Status, state);
            r.ItemID = int32_t(itemId.Integer());
            entries.push_back(r);
        }
        // A list that puts new rows on top shows the last one read first.
        AddMany(entries.data(), entries.size());
    }
    UpdateCountCaption();
    m_boxId = boxId;
}

int MediaSendList::ResendList(int boxId)
{
    if (RefuseWhileSending() || !LoadList(boxId))
        return 0;
    SetEditing(true);
    OnResendLoaded();
    OnScheduleClicked();
    m_list->setVisible(false);
    for (int r = 0; r < RowCount(); ++r)
        m_list->SetItemText(r, m_kind.stateColumn, faxmms::kStateUnsent);
    m_list->setVisible(true);
    m_boxId = 0;
    m_sent = false;
    // The file id stays: the platform may still hold what was uploaded.
    m_changed = true;
    MarkUploadCurrent();
    activateWindow();
    return 1;
}

void MediaSendList::OnResendButton()
{
    if (m_boxId <= 0)
        return;
    const int answer = Prompts::MessageBox(
        this, Text(u"你选择的是\"重新发送\"，本任务中所有%1将会被再次重新发送！\r\n是否继续？"),
        QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES)
        ResendList(m_boxId);
}

void MediaSendList::OnSaveButton()
{
    if (SaveList(1))
        hide();
}

// ---------------------------------------------------------------------------------------
// The run.

void MediaSendList::OnSendButton()
{
    if (m_sending) {
        StopSending();
        return;
    }
    if (m_sent || RefuseWhileHeld())
        return;
    if (m_title->text().isEmpty()) {
        Warn(this, Text(u"%1标题不能为空，请输入!"));
        m_title->setFocus();
        return;
    }
    if (!CheckBeforeSend() || !SaveList(1))
        return;
    // The run starts once the rows carry the ItemIDs they were saved under, and takes them by
    // those ItemIDs.
    FinishItemsSave();
    if (TakeSaveFailure())
        return;
    std::optional<std::vector<int32_t>> order = sendlistui::SendOrder(m_list);
    if (!order) {
        Warn(this, QStringLiteral("发送列表未能保存，不能发送，请稍后再试。"));
        return;
    }
    if (sendlistui::RefuseWhileResultsKept(this, Database(), m_statuses.KeptKind(), *order, [this] {
            const int box = std::exchange(m_boxId, 0);
            LoadList(box);
        }))
        return;
    m_sending = true;
    SetEditing(false);
    auto* send = platform::GetDlgItem<QPushButton>(this, IDC_SEND);
    sendlistui::ShowSendButton(send, true);
    send->setEnabled(true);
    m_sendOrder = std::move(*order);
    m_nextItem = 0;
    m_counters = {};
    m_givenUpAtStart = m_statuses.GivenUp();
    m_deferred.Clear();
    m_waitingForAnswers = false;
    sendlistui::AskKeepSendLog(this, RowCount(), kAskDuplicatesAbove, m_log);
    m_startTick = platform::Clock::GetTickCount();
    m_stage = STAGE_FILE_ID;
    m_awaiting = 0;
    ResetUpload();
    // The status worker's connection is opened now, not when the first results come: from the
    // first reply on, a result waits for no more than a commit.
    if (m_runFlag)
        m_statuses.Open(WorkerFile());
    m_timers->SetTimer(TIMER_START, kStartDelayMs);
}

void MediaSendList::StopSending()
{
    setWindowTitle(Text(u"%1发送列表"));
    sendlistui::ShowSendButton(platform::GetDlgItem<QPushButton>(this, IDC_SEND), false);
    m_sending = false;
    m_awaiting = 0;
    m_storeWait.Reset();
    m_timers->KillTimer(TIMER_START);
    m_timers->KillTimer(TIMER_TIMEOUT);
    SetEditing(!m_sent);
    platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
    platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
    ResetUpload();
}

bool MediaSendList::WaitForStore(bool all)
{
    const sendlistui::StoreWait::Decision d = m_storeWait.Check(m_statuses, all, m_timeoutMs, m_counters.submitted);
    switch (d.step) {
    case sendlistui::StoreWait::Step::Go:
        return false;
    case sendlistui::StoreWait::Step::Stop:
        StopSending();
        Warn(this, Text(u"%1") + d.stopText);
        MarkListPagesStale();
        return true;
    case sendlistui::StoreWait::Step::Wait:
        if (!d.titleTail.isEmpty())
            setWindowTitle(Text(u"%1发送列表   ") + d.titleTail);
        m_timers->SetTimer(TIMER_START, d.pollMs);
        return true;
    }
    return false;
}

void MediaSendList::Send(uint32_t code, QByteArray body)
{
    m_awaiting = code;
    CMainFrame* frame = Frame();
    if (frame)
        frame->SendRequest(code, std::move(body));
    m_timers->SetTimer(TIMER_TIMEOUT, m_timeoutMs);
}

int MediaSendList::RunStage()
{
    if (!m_sending)
        return 0;
    // The main window's close holds the run: no further request goes out, and the run goes on
    // from here when the close is given up.
    if (m_heldForClose) {
        setWindowTitle(Text(u"%1发送列表   ") + QStringLiteral("正在退出，发送已暂停... %1/%2").arg(m_nextItem).arg(m_sendOrder.size()));
        m_timers->SetTimer(TIMER_START, 200);
        return 1;
    }
    int inFlight = 0;
    switch (m_stage) {
    case STAGE_FILE_ID: inFlight = RequestFileId(); break;
    case STAGE_UPLOAD: inFlight = UploadNextChunk(); break;
    case STAGE_SUBMIT:
        // No further request while the status worker is behind or its store fails; the run
        // goes on once it caught up.
        if (WaitForStore(false))
            return 1;
        inFlight = SubmitNextBatch();
        break;
    case STAGE_STOP: break;
    default: Warn(this, Text(u"发送%1产生未知异常！")); break;
    }
    if (inFlight)
        return 1;
    if (!m_sending)
        return 0;
    if (m_waitingForAnswers) {
        m_waitingForAnswers = false;
        return 1;
    }
    if (m_sent) {
        // The list is stored as sent once every result is.
        if (WaitForStore(true))
            return 1;
        if (!m_sending)
            return 0;
        if (m_savePending) {
            m_savePending = false;
            SaveList(1);
        }
        StopSending();
        const int seconds = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
        // Results the store refused for a reason of their own are not counted as submitted.
        const int givenUp = int(m_statuses.GivenUp() - m_givenUpAtStart);
        Prompts::MessageBox(this,
                            QString::fromUtf16(m_kind.doneText)
                                .arg(std::max(0, m_counters.submitted - givenUp))
                                .arg(seconds)
                                .arg(faxmms::RunSummary(m_counters)),
                            QStringLiteral("信息"), platform::MB_ICONINFORMATION);
        if (givenUp > 0)
            Warn(this, sendlistui::kGivenUpText.arg(givenUp).arg(m_statuses.GivenUpReason()));
    } else {
        StopSending();
    }
    MarkListPagesStale();
    return 0;
}

size_t MediaSendList::NumbersUnanswered(bool withinTimeout) const
{
    return size_t(UnansweredItems(withinTimeout).size());
}

QSet<int32_t> MediaSendList::UnansweredItems(bool withinTimeout) const
{
    // A row sent again after a time-out is in more than one request: it is one number.
    QSet<int32_t> items;
    const uint32_t now = platform::Clock::GetTickCount();
    for (const Awaited& a : m_awaitedRequests) {
        if (!withinTimeout || now - a.sentTick < uint32_t(m_timeoutMs))
            items.unite(a.items);
    }
    return items;
}

std::vector<faxmms::MediaSubmitItem> MediaSendList::NextBatch(int size)
{
    const CMainFrame* frame = Frame();
    static const QSet<QString> kNone;
    const QSet<QString>& blocked = frame ? frame->m_blockedNumberSet : kNone;
    const QSet<int32_t> awaited = m_awaitedRequests.empty() ? QSet<int32_t>() : UnansweredItems(true);
    std::vector<faxmms::MediaSubmitItem> items =
        faxmms::BuildBatch(*this, m_sendOrder, &m_nextItem, size, blocked, m_counters, awaited, m_deferred.Items());
    // At the end of the list, the rows passed over whose answer came are done; those whose
    // request timed out unanswered are submitted now.
    if (m_nextItem >= m_sendOrder.size() && !m_deferred.IsEmpty()) {
        m_deferred.TakeUp(
            awaited, [&] { return int(items.size()) < size; },
            [&](int32_t itemId) {
                const int row = RowOf(itemId);
                if (row < 0)
                    return true;
                if (std::optional<faxmms::MediaSubmitItem> item = faxmms::TakeRow(*this, row, blocked, m_counters))
                    items.push_back(*item);
                return true;
            });
        if (items.empty() && !m_deferred.IsEmpty()) {
            setWindowTitle(Text(u"%1发送列表   ") + QStringLiteral("正在等待先前提交的回复... %1个号码").arg(m_deferred.Size()));
            m_waitingForAnswers = true;
            m_timers->SetTimer(TIMER_START, 500);
            return items;
        }
    }
    if (!items.empty()) {
        Awaited sent;
        sent.sentTick = platform::Clock::GetTickCount();
        for (const faxmms::MediaSubmitItem& item : items)
            sent.items.insert(item.ItemID);
        m_awaitedRequests.push_back(std::move(sent));
    }
    if (items.empty() && !m_sent) {
        m_sent = true;
        m_savePending = true;
    }
    return items;
}

void MediaSendList::SendBatch(QByteArray body, const std::vector<faxmms::MediaSubmitItem>& items, uint32_t code)
{
    body.reserve(body.size() + qsizetype(items.size() * sizeof(faxmms::MediaSubmitItem)));
    for (const faxmms::MediaSubmitItem& item : items)
        body += platform::RecordBytes(item);
    setWindowTitle(Text(u"%1发送列表   正在发送... ") + QStringLiteral("%1/%2").arg(m_nextItem).arg(m_sendOrder.size()));
    Send(code, std::move(body));
}

bool MediaSendList::TakeReply(uint32_t code)
{
    // Only the answer to the request in flight kills the time-out and moves the run on. A late
    // answer (after a stop or a time-out) to a submission still updates the rows and queues
    // its results.
    const bool current = m_sending && m_awaiting == code;
    if (current) {
        m_timers->KillTimer(TIMER_TIMEOUT);
        m_awaiting = 0;
    }
    return current;
}

void MediaSendList::StopRun(const QString& text)
{
    Warn(this, text);
    m_stage = STAGE_STOP;
    RunStage();
}

void MediaSendList::OnFileId(int32_t fileId, bool upload)
{
    if (fileId <= 0) {
        StopRun(Text(u"取%1文件ID失败，无法发送%1！"));
        return;
    }
    m_fileId = fileId;
    ShowFileId();
    m_stage = upload ? STAGE_UPLOAD : STAGE_SUBMIT;
    RunStage();
}

bool MediaSendList::OnSubmitItems(int32_t error, int32_t count, QByteArrayView items, const QString& serverText,
                                  int32_t fileId, const QString& title, int32_t mmSize, bool current)
{
    const faxmms::ReplyOutcome outcome =
        faxmms::HandleSubmitReply(m_kind.media, error, count, items, serverText, *this, m_counters);
    // The answered items await nothing more, in any request that carried them (a row sent
    // again after a time-out is in two).
    for (const faxmms::ResultStatus& answered : outcome.statuses) {
        bool awaited = false;
        for (Awaited& a : m_awaitedRequests)
            awaited = a.items.remove(answered.item.ItemID) || awaited;
        if (awaited && !current)
            m_deferred.Answered(answered.item.ItemID);
    }
    // The answer to the request in flight answers it whole, a refusal of all its items too.
    if (current && !m_awaitedRequests.empty())
        m_awaitedRequests.back().items.clear();
    std::erase_if(m_awaitedRequests, [](const Awaited& a) { return a.items.isEmpty(); });
    m_statuses.Queue(faxmms::StatusesOf(outcome, fileId, title, mmSize, m_log->isChecked()), m_runFlag, WorkerFile(),
                     Database());
    if (outcome.stop) {
        if (current)
            StopRun(outcome.message);
        else if (!m_sending)
            Warn(this, outcome.message);
        return false;
    }
    return current;
}

void MediaSendList::OnTimer(unsigned id)
{
    if (id == TIMER_START) {
        m_timers->KillTimer(id);
        RunStage();
    } else if (id == TIMER_TIMEOUT) {
        m_timers->KillTimer(id);
        if (!m_sending)
            return;
        StopSending();
        sendlistui::AfterTimeOut(this, Frame(), *m_timers, m_kind.resendTimer, kResendDelayMs,
                                 Text(u"%1发送列表   提交超时，准备重发！"), Text(u"提交%1超时，请检查网络连接!"));
    } else if (id == m_kind.resendTimer) {
        m_timers->KillTimer(id);
        // Held for a close: the run starts again once the close is given up.
        if (m_heldForClose && !m_sending)
            m_timers->SetTimer(id, kResendDelayMs);
        else if (!m_sending)
            OnSendButton();
    }
}
