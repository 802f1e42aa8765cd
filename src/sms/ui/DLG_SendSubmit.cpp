// The send list's boxes (saving, loading, resending and starting lists) and its submission:
// batches of request 2109 paced by the replies, the task request 2062, the replies and the
// results handed to the status thread.
#include "sms/ui/DLG_Send.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/PostCall.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/Page.h"
#include "shell/ui/CMainFrame.h"
#include "shell/sendlist/ui/SendListSteps.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

using platform::Prompts;

namespace {

// The idle title, put back by StopSend. The paused and store-wait titles append their progress to
// it.
const QString kTitle = QStringLiteral("短信发送列表");
const QString kUnsavedRows = QStringLiteral("发送列表未能保存，不能发送，请稍后再试。");
// The wait before a timed-out send starts again. StopSend does not kill this timer, so its handler
// starts a send just when none is running.
constexpr unsigned kResendTimer = 12;

// N is deduced from the array, so the length given to GetWide cannot differ from the field's real
// size.
template <size_t N>
QString Field(const char16_t (&field)[N])
{
    return shell::GetWide(field, N);
}

// Copies the four bytes because an offset such as 441 is not aligned for an int32_t. The frame
// must not be null, and `at` + 4 must lie within the login reply.
int32_t LoginInt(const CMainFrame* frame, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, frame->m_loginReply.data() + at, sizeof v);
    return v;
}

}  // namespace

// The save and status workers open the database for themselves, so they get a path and password
// instead of this window's connection. With no open database the result is empty.
sms::DatabaseFile DLG_Send::WorkerFile() const
{
    sms::DatabaseFile file;
    CAdoConnection* db = Database();
    if (!db || !db->IsOpen() || !db->Object())
        return file;
    file.path = db->Object()->Path();
    file.password = m_hasPassword ? GivenPassword() : foundation::LocalDatabasePassword();
    return file;
}

// An invalid time stands for "no schedule". Seconds are dropped, so a picker at 14:30:45 gives
// 14:30:00; at 14:30:20 a choice of 14:30 is therefore already in the past for SaveBoxChecked.
QDateTime DLG_Send::ScheduleTime() const
{
    if (!m_schedule->isChecked())
        return {};
    const QTime t = m_time->time();
    return QDateTime(m_date->date(), QTime(t.hour(), t.minute(), 0));
}

// Names pages by class name. Without a base view nothing happens, and a page that is still a
// placeholder is passed over.
void DLG_Send::ReloadPages(std::initializer_list<const char*> pages)
{
    CBaseView* host = m_frame ? m_frame->GetBaseView() : nullptr;
    if (!host)
        return;
    for (const char* name : pages) {
        CPage* page = host->PageOfClass(name);
        if (!page || qobject_cast<CPlaceholderPage*>(page))
            continue;
        // A hidden page just remembers that it is stale and reloads when next shown; a visible one
        // is shown again at once, or it would keep its old rows.
        page->ReloadWhenShown();
        if (page->isVisible())
            page->ShowPage(true);
    }
}

// ---------------------------------------------------------------------------------------
// Saving.

int DLG_Send::SaveBox(int force)
{
    // A plain save refuses a schedule in the past. The end of a send and the task reply call
    // SaveBoxChecked themselves to leave that check out.
    return SaveBoxChecked(force, true);
}

// Returns 0 when refused and 1 when there was nothing to save or the box record was written. A 1
// does not mean the rows are stored: they go to the items worker, and a caller that needs them,
// such as OnSendButton, must then call FinishItemsSave and look at TakeSaveFailure.
int DLG_Send::SaveBoxChecked(int force, bool checkSchedule, bool tellFailure)
{
    if (!force && !m_changed)
        return 1;
    const QString text = MessageText().left(1023);
    if (text.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("输入的短信内容不能为空!"), QStringLiteral("错误"));
        m_text->setFocus();
        return 0;
    }
    // The box gets the text as it stands; the copy to send loses its carriage returns.
    // OnSendButton takes the signature out of this copy later, so any save replaces what an
    // earlier send left here.
    m_textToSend = text;
    m_textToSend.remove(QLatin1Char('\r'));
    if (RowCount() == 0) {
        Prompts::MessageBox(this, QStringLiteral("列表里没输入要发送的目标号码!"), QStringLiteral("错误"));
        return 0;
    }
    const QDateTime schedule = ScheduleTime();
    // Dated mode is exempt because its date picker holds a marker, not a real day; each row's own
    // time is worked out in TakeRow.
    if (schedule.isValid() && !m_datedMode && checkSchedule && schedule < platform::Clock::Now()) {
        Prompts::MessageBox(this, QStringLiteral("定时时间不能小于当前时间，请调整!"), QStringLiteral("错误"));
        m_date->setFocus();
        return 0;
    }
    // Set once the checks have passed. TakeRow, PaceNext and SubmitTask read this member, not the
    // pickers, so a send keeps the schedule it was saved with.
    m_scheduleTime = schedule;
    // An earlier save's rows are written, and their ids on the rows, before this one touches
    // the box: the copy then holds what the rows became.
    FinishItemsSave();
    CAdoConnection* db = Database();
    // A list the store does not take is not sent: its results would find no rows.
    auto refused = [this, db, tellFailure] {
        // The reason is read when the refusal happens, so it belongs to the statement that just
        // failed. FinishSend passes `tellFailure` as false and reports the failure after its own
        // summary.
        const QString cause = db ? ado::ReasonOf(*db) : QStringLiteral("本地数据库未打开");
        if (tellFailure)
            Prompts::MessageBox(this, kNotSavedText.arg(cause), QStringLiteral("错误"), platform::MB_ICONWARNING);
        return 0;
    };
    if (!db)
        return refused();
    // A null Timer is how LoadList later recognises a box without a schedule.
    const CAdoVariant timer = schedule.isValid() ? CAdoVariant(COleDateTime::FromQDateTime(schedule)) : CAdoVariant(nullptr);
    // The order must match the placeholders of both statements below. Each adds one value at the
    // end: the update its BoxID, the insert its CreateTime.
    const AdoParams values = {CAdoVariant(QString::number(m_boxType)), CAdoVariant(text), timer,
                              CAdoVariant(int32_t(IsTaskMode())), CAdoVariant(int32_t(m_longSms->isChecked())),
                              CAdoVariant(int32_t(m_splitMarks->isChecked()))};
    bool replace = false;
    if (m_boxId > 0) {
        int32_t changed = 0;
        AdoParams p = values;
        p << CAdoVariant(int32_t(m_boxId));
        if (!sendlistui::WriteWithWindowLive(this, db, [&] {
                return db->Execute(QStringLiteral("update smsbox set BoxType=?, Msg=?, Timer=?, Task=?, LongSms=?, FD=? "
                                                  "where BoxID=?"),
                                   p, &changed) != nullptr;
            }))
            return refused();
        // The count of changed records tells whether the box still exists. When it does, the
        // writer is told that it is replacing the rows of an existing box; when it does not, the
        // insert below runs.
        replace = changed > 0;
        if (!replace)
            m_boxId = 0;   // the box is gone: the list becomes a new one
    }
    if (m_boxId == 0) {
        AdoParams p = values;
        p << CAdoVariant(COleDateTime::FromQDateTime(platform::Clock::Now()));
        if (!sendlistui::WriteWithWindowLive(this, db, [&] {
                return db->Execute(QStringLiteral("insert into smsbox (BoxType, Msg, Timer, Task, LongSms, FD, CreateTime) "
                                                  "values (?, ?, ?, ?, ?, ?, ?)"),
                                   p) != nullptr;
            }))
            return refused();
        CAdoRecordSet rs(db);
        if (!sendlistui::WriteWithWindowLive(this, db, [&] { return rs.Open(QStringLiteral("select max(BoxID) from smsbox")); })
            || rs.IsEOF())
            return refused();
        CAdoVariant id;
        rs.GetCollect(0, id);
        m_boxId = int(id.Integer());
        m_changed = true;   // a new box gets every row
    }
    // A forced save of an unchanged list updates the box record and leaves its rows alone. A
    // caller that altered the rows' states itself must set m_changed first, as the task reply
    // does. The flag is cleared when the rows are handed over, before the worker has stored them.
    if (m_changed) {
        StartItemsSave(replace);
        m_changed = false;
    }
    return 1;
}

// Copies the rows into plain records on the window's thread, so the worker needs nothing from the
// list control. The row keys are captured in the same step, which lets the returned ItemIDs find
// their rows even if the list is sorted meanwhile.
void DLG_Send::StartItemsSave(bool replace)
{
    std::vector<sms::BoxItemRow> rows;
    const int n = RowCount();
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        sms::BoxItemRow row;
        row.name = m_list->GetItemText(r, 0);
        row.nickName = m_list->GetItemText(r, 1);
        row.mobile = m_list->GetItemText(r, 2);
        row.status = sms::StatusCode(m_list->ItemTextView(r, 3));
        row.groupId = m_list->GetItemText(r, 4);
        row.memo = m_list->GetItemText(r, 5).left(1023);
        // The row's item data carries its ItemID in the low 32 bits.
        row.itemId = int32_t(uint32_t(m_list->GetItemData(r)));
        rows.push_back(std::move(row));
    }
    // Kept apart from m_boxType, which may change before the worker ends; AfterRowsSaved chooses
    // the page to reload by the type that was saved.
    m_savedBoxType = m_boxType;
    QPointer<DLG_Send> self(this);
    m_items.Start(WorkerFile(), m_boxId, std::move(rows), replace,
                  [this, self, keys = sendlistui::RowKeys(m_list)](std::optional<std::vector<int32_t>> ids,
                                                                    const QString& error) mutable {
                      // The result is in the slot before the call is posted, so OnRowsSaveEnded
                      // finds it there. The guarded pointer turns the posted call into nothing if
                      // the window is gone by then.
                      m_savedIds.Put({std::move(keys), std::move(ids), error});
                      platform::PostCall(self.data(), [self] {
                          if (self)
                              self->OnRowsSaveEnded();
                      });
                  });
}

void DLG_Send::AfterRowsSaved()
{
    // While the window is closing no page is reloaded.
    if (m_running) {
        if (m_savedBoxType == 1)
            ReloadPages({"CFSmsYF"});
        else
            ReloadPages({"CFSmsDF"});
    }
}

void DLG_Send::StopStatusThread()
{
    // Cleared before the joins: from here on AfterRowsSaved reloads no page and QueueResults does
    // not open the writer again.
    m_running = false;
    m_items.Join();
    m_results.Stop();
}

// The first step of a close, which waits for nothing. ThreadsEnded then tells when both workers
// are done, FinishThreads collects what is left, and RestartThreads undoes this step if the close
// is given up.
void DLG_Send::EndThreadsSoon()
{
    // A send stays held: should the close be given up, it goes on where it was. The rows
    // being saved are waited for through ThreadsEnded, never here.
    m_running = false;
    m_results.EndSoon();
}

size_t DLG_Send::FinishThreads(QString* why)
{
    FinishItemsSave();   // ended already: the join returns at once
    // The number of results that could not be stored. `why` is written just when some are left, so
    // the caller's string otherwise stays as it was.
    const size_t left = m_results.Finish();
    if (left > 0 && why)
        *why = m_results.KeepFailure();
    return left;
}

void DLG_Send::RestartThreads()
{
    m_running = true;
    // The writer is opened again when results are waiting. With none, the next send or
    // QueueResults opens it.
    if (m_results.Pending() > 0)
        m_results.Open(WorkerFile());
}

// ---------------------------------------------------------------------------------------
// Loading and starting lists.

void DLG_Send::EmptyList()
{
    // A save under way is settled while its rows still exist, before the list is cleared.
    SettleItemsSave();
    EnableEditing(true);
    m_schedule->setChecked(false);
    const QDateTime now = platform::Clock::Now();
    m_date->setDate(now.date());
    m_time->setTime(now.time());
    OnClear();
    m_text->clear();
    InsertDefaultText();
    OnScheduleClicked();
    RecountText();
    // Comes after the steps that edit the text, the pickers and the rows, so that none of them
    // leaves the fresh list marked as changed.
    m_changed = false;
    // With no box id, the next save inserts a new box instead of updating the one the old list
    // came from.
    m_boxId = 0;
    m_boxType = 0;
}

// Returns 0 when a send is running or the question about the unsaved list was not settled; the
// list is then left as it is.
int DLG_Send::NewList()
{
    if (RefuseWhileSending(platform::MB_OK))
        return 0;
    if (!QuerySaveList())
        return 0;
    SetDatedMode(0);
    EmptyList();
    UpdateCountCaption();
    m_taskMode->setChecked(false);
    m_taskMode->setEnabled(Right(UserRights::RIGHT_TASKS));
    ApplyTaskModeControls();
    m_text->setFocus();
    return 1;
}

// Gives AskSaveList its two steps: SaveBox(0), which counts an unchanged list as saved, and
// emptying the list together with its count caption.
int DLG_Send::QuerySaveList()
{
    return AskSaveList([this] { return SaveBox(0); }, [this] {
        EmptyList();
        UpdateCountCaption();
    });
}

// Opens the box record first, sets text, schedule and options from it, then adds the rows through
// AddRecipient. Returns 1 once loaded; when the box is not opened, the value OpenBoxToLoad left in
// `result` goes to the caller.
int DLG_Send::LoadList(int boxId)
{
    // Loaded from a page as one step: what the user does while it waits acts on no half-loaded list.
    const platform::InputStep step(this);
    int result = 0;
    const std::unique_ptr<CAdoRecordSet> found = OpenBoxToLoad(
        boxId, m_boxId, platform::MB_OK,
        QStringLiteral("select BoxType, Msg, Timer, Task, LongSms, FD from smsbox where BoxID=?"), result);
    if (!found)
        return result;
    CAdoRecordSet& box = *found;
    CAdoVariant type, msg, task, longSms, fd;
    COleDateTime timer;
    box.GetCollect(0, type);
    box.GetCollect(1, msg);
    const bool hasTimer = box.GetCollect(2, timer) && timer.GetStatus() == COleDateTime::valid;
    box.GetCollect(3, task);
    box.GetCollect(4, longSms);
    box.GetCollect(5, fd);
    box.Close();

    // Just the text "1" marks a sent box; a null or any other value loads as an unsent list.
    m_boxType = type.Text() == QLatin1String("1") ? 1 : 0;
    m_text->setPlainText(msg.Text());
    // Three cases follow: a time on the marker date means dated mode, another valid time is an
    // ordinary schedule, and no time unchecks the schedule and sets the pickers to now.
    const QDateTime when = hasTimer ? timer.ToQDateTime() : QDateTime();
    if (when.isValid() && when.date() == DatedMarker().date()) {
        // Saved in dated mode: it opens in dated mode again.
        SetDatedMode(1);
        // Just the time comes from the box here; the date stays with SetDatedMode.
        m_time->setTime(when.time());
    } else if (when.isValid()) {
        SetDatedMode(0);
        m_schedule->setChecked(true);
        m_date->setDate(when.date());
        m_time->setTime(when.time());
    } else {
        SetDatedMode(0);
        m_schedule->setChecked(false);
        const QDateTime now = platform::Clock::Now();
        m_date->setDate(now.date());
        m_time->setTime(now.time());
    }
    // The task option must be set before the rows are added, since AddRecipient applies the
    // task-mode cap while it adds them.
    m_taskMode->setChecked(task.Integer() != 0);
    m_longSms->setChecked(longSms.Integer() != 0);
    m_splitMarks->setChecked(fd.Integer() != 0);
    OnScheduleClicked();
    EnableEditing(m_boxType != 1);
    if (m_boxType == 1) {
        // A sent list opens with editing off, but starting a new list or sending this one again
        // must stay possible.
        platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
        platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
    }
    ApplyTaskModeControls();

    m_list->DeleteAllItems();
    // The number counts go with the rows. Left behind, they would make the numbers of the loaded
    // rows look like duplicates.
    m_numbers.clear();
    CAdoRecordSet items(Database());
    if (items.OpenWith(QStringLiteral("select GroupID, Name, NikeName, Mobile, BZ, Status, SendID, ItemID from smsitem "
                                      "where BoxID=? order by ItemID"),
                       {CAdoVariant(int32_t(boxId))})) {
        const long count = items.GetRecordCount();
        sendlistui::AskKeepDuplicateCheck(this, count, kAskDuplicatesAbove, m_duplicates);
        SetListShown(false);
        // With more than 64 rows the look-up data is read once before the loop and released after
        // it; a shorter list looks up row by row.
        const bool bulk = count > 64;
        if (bulk)
            PreloadLookups();
        while (!items.IsEOF()) {
            CAdoVariant v[8];
            for (int c = 0; c < 8; ++c)
                items.GetCollect(c, v[c]);
            // The query's column order differs from MakeRecipient's: column 0 is the group, which
            // goes in fourth, after name, nickname and number.
            RecipientRecord r = MakeRecipient(v[1].Text(), v[2].Text(), v[3].Text(), v[0].Text(), v[4].Text());
            shell::SetWide(r.Status, v[5].Text());
            r.SendID = int32_t(v[6].Integer());
            r.ItemID = int32_t(v[7].Integer());
            AddRecipient(r, -1);
            items.MoveNext();
        }
        if (bulk)
            m_lookup.Release();
        SetListShown(true);
    }
    RecountText();
    UpdateCountCaption();
    // Set after the rows are in, together with the cleared change flag: from now on the window
    // matches the stored box, and a save updates that box.
    m_boxId = boxId;
    m_changed = false;
    activateWindow();
    return 1;
}

// Loads a box, then cuts the list loose from it. The rows become unsent and the next save makes a
// new box, so the record of the earlier send stays as it was.
int DLG_Send::ResendList(int boxId)
{
    if (RefuseWhileSending(platform::MB_OK))
        return 0;
    if (!LoadList(boxId))
        return 0;
    EnableEditing(true);
    if (IsTaskMode())
        m_taskMode->setEnabled(false);
    OnScheduleClicked();
    RecountText();
    ApplyTaskModeControls();
    // SubmitNextBatch takes a row by its status, so rows that still showed their old success would
    // be passed over.
    for (int r = 0; r < RowCount(); ++r)
        m_list->SetItemText(r, 3, QStringLiteral("未发"));
    m_boxId = 0;
    m_boxType = 0;
    // The new list exists just in the window until it is saved, so QuerySaveList must have
    // something to ask about.
    m_changed = true;
    activateWindow();
    return 1;
}

// Brings the options in line with the task checkbox. Call it after EnableEditing, as the callers
// here do, because it reads m_editing and settles these controls last.
void DLG_Send::ApplyTaskModeControls()
{
    const bool task = IsTaskMode();
    if (task) {
        m_log->setChecked(false);
        m_splitMarks->setChecked(false);
    }
    m_log->setEnabled(!task && m_editing);
    m_splitMarks->setEnabled(!task && m_editing && LongSmsMode() != 1);
    // A task request carries one text for all its entries, so name and nickname placeholders could
    // not be filled in for each recipient.
    for (int id : {IDC_INSERT_NAME, IDC_INSERT_NICKNAME})
        platform::GetDlgItem<QWidget>(this, id)->setEnabled(!task && m_editing);
}

// ---------------------------------------------------------------------------------------
// Submission.

void DLG_Send::StopSend()
{
    setWindowTitle(kTitle);
    sendlistui::ShowSendButton(platform::GetDlgItem<QPushButton>(this, IDC_SEND), false);
    // The counters, the send order and m_boxType are left alone, so callers can still report
    // numbers after stopping.
    m_sending = false;
    // The batch in flight stays answerable: the server may have taken its messages, and
    // its answer, when it comes, is stored so that no later send submits them again.
    if (m_batch.submitId != 0) {
        m_unanswered.push_back(std::move(m_batch));
    }
    // Needed even after the move: a moved-from Batch keeps its submit id, and m_batch would still
    // seem to be in flight.
    m_batch = {};
    m_storeWait.Reset();
    m_timers->KillTimer(TIMER_TIMEOUT);
    m_timers->KillTimer(TIMER_START);
    m_timers->KillTimer(TIMER_PACE);
    m_timers->KillTimer(TIMER_CATCH_UP);
    // A list sent to its end stays closed to editing. That is why FinishSend and the task reply
    // set m_boxType before they call this.
    EnableEditing(m_boxType != 1);
    ApplyTaskModeControls();
    platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
    platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
}

// Announces a send whose row count reaches the threshold from the login reply, and may mark the
// send for review. It must run before OnSendButton takes the signature out of m_textToSend,
// because the text remembered here is compared in that same form next time.
void DLG_Send::SendLargeNotice()
{
    if (!m_frame)
        return;
    // A text equal to the last one announced is not announced again; its send goes out marked for
    // review.
    if (!m_lastReported.isEmpty() && m_textToSend == m_lastReported) {
        m_review = true;
        return;
    }
    const uint8_t* login = m_frame->m_loginReply.data();
    int threshold = LoginInt(m_frame, 441);
    if (threshold <= 0)
        return;
    const int hour = platform::Clock::Now().time().hour();
    // Outside the hours start to end, both included, the threshold is scaled in tenths. With start
    // 8, end 20, factor 5 and threshold 200, a send at 21:00 is announced from 100 rows on, one at
    // 20:59 from 200. A factor of 0 leaves the threshold unchanged.
    const int start = login[438], end = login[439], factor = login[440];
    if ((hour < start || hour > end) && factor > 0)
        threshold = factor * threshold / 10;
    if (RowCount() < threshold)
        return;
    m_lastReported = m_textToSend;
    auto notice = platform::ZeroRecord<sms::LargeSendNotice>();
    notice.CorpID = m_frame->m_nCorpID;
    notice.UserID = m_frame->m_nUserID;
    notice.RowCount = RowCount();
    if (m_frame->m_pCurrentAccount)
        shell::SetWide(notice.LoginName, shell::GetWide(m_frame->m_pCurrentAccount->UserName));
    QString text = MessageText();
    text.remove(QLatin1Char('\r'));
    text.remove(QChar(0x0001));
    QString signature;
    m_frame->GetSignature(signature);
    // The text is cut before the signature is joined on, so a long text does not push the
    // signature out.
    shell::SetWide(notice.Text, text.left(480) + signature);
    m_frame->SendRequest(CMD_ANNOUNCE_BULK_SEND, platform::RecordBytes(notice));
    if (login[437])
        m_review = true;
}

// Starts a send, or stops the running one. The order is check the text, save the box, wait for the
// rows' ItemIDs, fix the send order, reset the counters. A task then goes out as one request; any
// other list is sent in batches driven by the timers and replies.
void DLG_Send::OnSendButton()
{
    if (m_sending) {
        StopSend();
        return;
    }
    if (RefuseWhileHeld())
        return;
    if (!CheckTextBeforeSend())
        return;
    if (!SaveBox(1))
        return;
    // The send starts once the rows carry the keys they were saved under, and takes them by
    // those keys.
    FinishItemsSave();
    if (TakeSaveFailure())
        return;
    std::optional<std::vector<int32_t>> order;
    if (!IsTaskMode()) {
        // Batches find their rows by ItemID. If no order can be made from stored ids, the send is
        // refused, since answers could not be matched to rows.
        order = sendlistui::SendOrder(m_list);
        if (!order) {
            Prompts::MessageBox(this, kUnsavedRows, QStringLiteral("错误"), platform::MB_ICONWARNING);
            return;
        }
        if (sendlistui::RefuseWhileResultsKept(this, Database(), sms::kKeptKind, *order, [this] {
                // m_boxId is zeroed before the reload, so that OpenBoxToLoad is not told that the
                // wanted box is the one already open.
                const int box = std::exchange(m_boxId, 0);
                LoadList(box);
            }))
            return;
    }
    // The writer's count runs on across sends, so FinishSend subtracts this start value: 3 now and
    // 5 at the end means 2 results given up in this send.
    m_givenUpAtStart = m_results.GivenUp();
    m_sending = true;
    EnableEditing(false);
    auto* send = platform::GetDlgItem<QPushButton>(this, IDC_SEND);
    sendlistui::ShowSendButton(send, true);
    // Editing has just been switched off, but this button must stay usable, for it now stops the
    // send.
    send->setEnabled(true);
    m_sendOrder = order ? std::move(*order) : std::vector<int32_t>();
    m_nextItem = 0;
    m_submitted = 0;
    m_blacklisted = m_unsupported = m_empty = 0;
    m_deferred.Clear();
    m_reportPending = true;
    m_keywordHit = false;
    m_review = false;
    if (IsTaskMode()) {
        SubmitTask();
        return;
    }
    SendLargeNotice();
    sendlistui::AskKeepSendLog(this, RowCount(), kAskDuplicatesAbove, m_log);
    if (m_frame) {
        QString signature;
        m_frame->GetSignature(signature);
        // The batch header carries the signature in a field of its own; left in the text, it would
        // be sent twice.
        if (!signature.isEmpty())
            m_textToSend.remove(signature);
    }
    // With any placeholder in the text, each item carries its own text; otherwise one shared text
    // follows the header.
    m_individual = m_textToSend.contains(QStringLiteral("\"%Name%\"")) || m_textToSend.contains(QStringLiteral("\"%NickName%\""))
                   || m_textToSend.contains(QStringLiteral("\"%Memo%\""));
    // Checks the shared text once. TakeRow checks again after filling in placeholders, because a
    // name or memo can bring in a keyword. A send already marked for review skips both checks.
    if (!m_review && !CheckKeywords(m_textToSend, -1)) {
        StopSend();
        return;
    }
    m_logResults = m_log->isChecked();
    // The status thread's connection is opened now, not when the first results come: from
    // the first reply on, a result waits for no more than a commit.
    if (m_running)
        m_results.Open(WorkerFile());
    m_startTick = platform::Clock::GetTickCount();
    m_timers->SetTimer(TIMER_START, 200);
}

// Counts distinct ItemIDs, so a row that stands in a timed-out request and again in its repeat
// counts once.
size_t DLG_Send::NumbersUnanswered(bool withinTimeout) const
{
    // The unsigned difference stays right when the tick counter wraps: sent at 4294967000 and now
    // 704 gives 1000 ms.
    const uint32_t now = platform::Clock::GetTickCount();
    QSet<int32_t> items;
    auto count = [&](const Batch& b) {
        if (b.submitId == 0 || (withinTimeout && now - b.sentTick >= uint32_t(kTimeoutMs)))
            return;
        for (const Sent& item : b.sent) {
            if (!item.answered)
                items.insert(item.itemId);
        }
    };
    count(m_batch);
    for (const Batch& b : m_unanswered)
        count(b);
    return size_t(items.size());
}

// The answered batch has already been taken out of its place, so this reaches the other requests
// holding the same items. If item 7 timed out and was sent again, an answer to either request
// settles it in the other as well.
void DLG_Send::MarkAnswered(const std::vector<Sent>& answered)
{
    QSet<int32_t> ids;
    for (const Sent& item : answered)
        ids.insert(item.itemId);
    auto mark = [&](Batch& b) {
        for (Sent& item : b.sent) {
            if (ids.contains(item.itemId))
                item.answered = true;
        }
    };
    mark(m_batch);
    for (Batch& b : m_unanswered)
        mark(b);
}

// Looks just at the batches left behind; m_batch is empty when the next batch is put together. A
// request sent 59999 ms ago still holds its rows back, one sent 60000 ms ago no longer does.
QSet<int32_t> DLG_Send::AwaitedItems() const
{
    QSet<int32_t> awaited;
    const uint32_t now = platform::Clock::GetTickCount();
    for (const Batch& b : m_unanswered) {
        if (now - b.sentTick >= uint32_t(kTimeoutMs))
            continue;
        for (const Sent& item : b.sent)
            awaited.insert(item.itemId);
    }
    return awaited;
}

// Rows skipped here are marked and counted, so the final summary can name them. When a keyword
// stops the send, StopSend has already run and the caller must simply return.
bool DLG_Send::TakeRow(int row, std::vector<sms::SmsBatchSubmitItem>* items, std::vector<Sent>* sent, bool* stopped)
{
    const ConnectionSettings& settings = m_frame->Settings();
    const RecipientRecord r = GetRecipientAt(row);
    QString text = m_textToSend;
    if (m_individual) {
        // An empty field takes the default from the settings. The quotes belong to the
        // placeholder, so Dear "%Name%" with the name Li becomes Dear Li.
        auto value = [](const QString& field, const QString& fallback) { return field.isEmpty() ? fallback : field; };
        text.replace(QStringLiteral("\"%Name%\""), value(Field(r.Name), Field(settings.DefaultName)));
        text.replace(QStringLiteral("\"%NickName%\""), value(Field(r.NickName), Field(settings.DefaultNickName)));
        text.replace(QStringLiteral("\"%Memo%\""), value(Field(r.BZ), Field(settings.DefaultMemo)));
        if (!m_review && !CheckKeywords(text, -1)) {
            StopSend();
            *stopped = true;
            return false;
        }
    }
    const QString mobile = Field(r.Mobile);
    // A blocked number is dropped here, before the request is built, and its row shows the
    // failure.
    if (m_frame->m_blockedNumberSet.contains(mobile)) {
        m_list->SetItemText(row, 3, QStringLiteral("提交失败"));
        ++m_blacklisted;
        return false;
    }
    // The text can be empty though the window's was not: the signature has been removed, or a
    // placeholder had neither a value nor a default.
    if (text.isEmpty()) {
        m_list->SetItemText(row, 3, QStringLiteral("提交失败"));
        ++m_empty;
        return false;
    }
    auto item = platform::ZeroRecord<sms::SmsBatchSubmitItem>();
    // The row number is sent along, but the answer is matched by ItemID, since the list may be
    // sorted before it comes.
    item.Row = row;
    item.ItemID = r.ItemID;
    if (m_review || m_keywordHit) {
        item.Review = 1;
        // A keyword hit takes precedence: reason 1 is given even when the send was also marked for
        // review, which alone gives 2.
        item.ReviewReason = m_keywordHit ? 1 : 2;
    }
    // Dated mode takes the time from the row's memo. With SubmitSpeed 0 a schedule is spread by
    // one second per row: for 09:00:00, row 90 goes at 09:01:30. Without a schedule the time stays
    // invalid.
    QDateTime when = m_scheduleTime;
    if (m_datedMode && m_scheduleTime.isValid())
        when = sms::DatedSendTime(Field(r.BZ), m_scheduleTime, platform::Clock::Now().toUTC());
    else if (settings.SubmitSpeed == 0 && m_scheduleTime.isValid())
        when = m_scheduleTime.addSecs(row);
    item.SendTime = platform::ToSystemTime(when);
    shell::SetWide(item.Name, Field(r.Name).left(11));
    shell::SetWide(item.Mobile, mobile.left(11));
    // Two bytes for each UTF-16 unit plus the closing zero: 10 characters give 22. For a shared
    // text this stays 0 and the header holds the length.
    if (m_individual)
        item.TextBytes = int32_t((text.size() + 1) * 2);
    items->push_back(item);
    // Both vectors grow together. Index i must mean the same recipient in each, for the body
    // builder and the reply handler pair them by position. The number is kept here uncut for the
    // status record.
    sent->push_back({row, r.ItemID, Field(r.Name), mobile, text});
    return true;
}

// Sends at most one request and then returns; the reply, through PaceNext, or a timer calls it
// again. When no row is left to send it either waits for earlier answers or ends the send.
void DLG_Send::SubmitNextBatch()
{
    if (!m_sending || !m_frame)
        return;
    // The main window's close holds the send: no further request goes out, and the send
    // goes on from here when the close is given up.
    if (m_heldForClose) {
        setWindowTitle(kTitle + QStringLiteral("   正在退出，发送已暂停... %1/%2").arg(m_nextItem).arg(m_sendOrder.size()));
        // Looks again every 200 ms while the close is undecided, so the send resumes without the
        // user doing anything.
        m_timers->SetTimer(TIMER_CATCH_UP, 200);
        return;
    }
    const ConnectionSettings& settings = m_frame->Settings();
    const int batch = sms::BatchSize(settings.SubmitSpeed);
    auto head = platform::ZeroRecord<sms::SmsBatchSubmitHeader>();
    // 0 marks no batch; the id of a batch still answerable is not given again.
    auto answerable = [this](int32_t id) {
        return std::any_of(m_unanswered.begin(), m_unanswered.end(), [id](const Batch& b) { return b.submitId == id; });
    };
    do
        head.SubmitID = int32_t(m_random());
    while (head.SubmitID == 0 || answerable(head.SubmitID));
    head.CorpID = m_frame->m_nCorpID;
    head.UserID = m_frame->m_nUserID;
    head.LongSms = m_longSms->isChecked() ? 1 : 0;
    head.SplitMarks = m_splitMarks->isChecked() ? 1 : 0;
    head.MaxSmsLength = m_frame->GetMaxSmsLength();
    int signatureLength = 0;
    const int partLength = m_frame->GetLongSmsPartLength(signatureLength);
    head.LongPartLength = head.LongSms ? partLength : 0;
    QString signature;
    head.SignatureFront = m_frame->GetSignature(signature) == 1 ? 1 : 0;
    shell::SetWide(head.Signature, signature);
    // Counts the closing zero as well: a text of 70 characters gives 142 bytes. Zero tells that
    // the items bring their own texts.
    head.SharedTextBytes = m_individual ? 0 : int32_t((m_textToSend.size() + 1) * 2);
    const int rows = RowCount();
    head.RowCount = rows;
    const size_t total = m_sendOrder.size();

    // The status is read anew each time, so a row that a late answer has settled since the send
    // began is passed over. Codes 0 and 2 are the ones still to be sent.
    auto unsent = [this](int row) {
        const QString code = sms::StatusCode(m_list->ItemTextView(row, 3));
        return code == QLatin1String("0") || code == QLatin1String("2");
    };
    // A row whose earlier request may still be answered waits: the server may have its
    // message already.
    const QSet<int32_t> awaited = m_unanswered.empty() ? QSet<int32_t>() : AwaitedItems();
    std::vector<sms::SmsBatchSubmitItem> items;
    std::vector<Sent> sent;
    bool stopped = false;
    // The limit counts items taken, so skipped rows do not shrink the batch. m_nextItem moves on
    // for skipped rows too, and a row held back is kept in m_deferred because this loop does not
    // return to it.
    while (m_nextItem < total && int(items.size()) < batch) {
        const int32_t itemId = m_sendOrder[m_nextItem++];
        const int row = RowOf(itemId);
        if (row < 0 || !unsent(row))
            continue;
        if (!awaited.isEmpty() && awaited.contains(itemId)) {
            m_deferred.Defer(itemId);
            continue;
        }
        TakeRow(row, &items, &sent, &stopped);
        // TakeRow has already stopped the send. The items collected so far are dropped unsent, and
        // their rows keep their status for the next send.
        if (stopped)
            return;
    }
    // At the end of the list, the rows passed over whose answer came are done; those whose
    // request timed out unanswered are submitted now.
    if (m_nextItem >= total && !m_deferred.IsEmpty()) {
        // Takes the deferred rows that are no longer awaited, as long as the batch has room. The
        // row and its status are looked up again, since an answer may have settled it meanwhile. A
        // false result means a keyword stopped the send.
        const bool going = m_deferred.TakeUp(
            awaited, [&] { return int(items.size()) < batch; },
            [&](int32_t itemId) {
                const int row = RowOf(itemId);
                if (row >= 0 && unsent(row))
                    TakeRow(row, &items, &sent, &stopped);
                return !stopped;
            });
        if (!going)
            return;
    }
    if (!items.empty()) {
        head.Count = int32_t(items.size());
        // The body is the header, then the shared text if there is one, then the item records;
        // with individual texts, each record is followed at once by its own text.
        QByteArray body = platform::RecordBytes(head);
        if (!m_individual)
            body += sms::WideBytes(m_textToSend);
        for (size_t i = 0; i < items.size(); ++i) {
            body += platform::RecordBytes(items[i]);
            if (m_individual)
                body += sms::WideBytes(sent[i].text);
        }
        // Set before the request goes out, so that its answer finds the batch by submit id.
        m_batch = {head.SubmitID, platform::Clock::GetTickCount(), std::move(sent)};
        setWindowTitle(QStringLiteral("短信发送列表   正在发送... %1/%2").arg(m_nextItem).arg(total));
        m_frame->SendRequest(CMD_SUBMIT_SMS_BATCH, std::move(body));
        m_timers->SetTimer(TIMER_TIMEOUT, kTimeoutMs);
        return;
    }
    m_batch = {};
    if (!m_deferred.IsEmpty()) {
        // Only rows awaiting an earlier request's answer are left: look again soon.
        setWindowTitle(QStringLiteral("短信发送列表   正在等待先前提交的回复... %1个号码").arg(m_deferred.Size()));
        m_timers->SetTimer(TIMER_CATCH_UP, 500);
        return;
    }
    FinishSend();
}

void DLG_Send::FinishSend()
{
    // Nothing left: the list is sent once every result is stored.
    if (WaitForStore(true))
        return;
    // Set before the save and before StopSend: the save stores it as the box's type, and StopSend
    // then leaves editing off.
    m_boxType = 1;
    // A schedule that passed while sending does not keep the list from being stored as sent.
    const bool saved = SaveBoxChecked(1, false, false) != 0;   // told below
    // The send is ended before the message boxes open, so no timer of it fires while they wait for
    // the user.
    StopSend();
    const int seconds = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
    // Results the store refused for a reason of their own are not counted as submitted: their
    // rows stay unsent and the user is told.
    const int givenUp = int(m_results.GivenUp() - m_givenUpAtStart);
    Prompts::MessageBox(this,
                        QStringLiteral("短信发送完成,成功提交%1个号码!用时%2秒。%3")
                            .arg(std::max(0, m_submitted - givenUp))
                            .arg(seconds)
                            .arg(sms::FormatSkipSummary(m_blacklisted, m_unsupported, m_empty)),
                        QStringLiteral("信息"));
    if (givenUp > 0) {
        Prompts::MessageBox(this, sendlistui::kGivenUpText.arg(givenUp).arg(m_results.GivenUpReason()),
                            QStringLiteral("错误"), platform::MB_ICONWARNING);
    }
    if (!saved) {
        Prompts::MessageBox(this, QStringLiteral("发送列表未能保存为已发送，请稍后保存列表。\r\n%1")
                                      .arg(Database() ? ado::ReasonOf(*Database()) : QString()),
                            QStringLiteral("错误"), platform::MB_ICONWARNING);
    }
    ReloadPages({"CFSmsDF", "CFSmsYF", "CFSmsLog"});
}

// True means the caller must return: either the send was stopped, or TIMER_CATCH_UP is set and
// will come back here. False means go on.
bool DLG_Send::WaitForStore(bool all)
{
    const sendlistui::StoreWait::Decision d = m_storeWait.Check(m_results, all, kTimeoutMs, m_submitted);
    switch (d.step) {
    case sendlistui::StoreWait::Step::Go:
        return false;
    case sendlistui::StoreWait::Step::Stop:
        StopSend();
        Prompts::MessageBox(this, QStringLiteral("短信") + d.stopText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return true;
    case sendlistui::StoreWait::Step::Wait:
        if (!d.titleTail.isEmpty())
            setWindowTitle(kTitle + QStringLiteral("   ") + d.titleTail);
        m_timers->SetTimer(TIMER_CATCH_UP, d.pollMs);
        return true;
    }
    return false;
}

bool DLG_Send::ApplyResult(const sms::SubmitResult& r, const Sent* from, bool batch, std::vector<sms::SaveItemStatus>* out)
{
    // Codes 0 and 1 count as submitted. For a row still in the list, code 6 counts as unsupported
    // and the send goes on; any other code marks the row failed, adds no record and returns false,
    // which makes the caller stop.
    const bool ok = r.status == 0 || r.status == 1;
    // A batch's result marks the row of its item wherever that row now stands (a late answer
    // may find the list sorted or changed since its request); the row number the server echoes
    // is not used. A row removed meanwhile is not marked, and its stored item still gets its
    // result.
    const int row = batch ? RowOf(r.itemId) : -1;
    if (row >= 0) {
        m_list->SetItemText(row, 3, ok ? QStringLiteral("提交成功") : QStringLiteral("提交失败"));
        if (ok)
            ++m_submitted;
        else if (r.status == 6)
            ++m_unsupported;
        else
            return false;
    }
    sms::SaveItemStatus s;
    s.sendId = r.sendId;
    s.state = ok ? QStringLiteral("1") : QStringLiteral("2");
    s.itemId = r.itemId;
    s.status = r.status;
    s.kf = batch ? r.kf : 0;
    s.sendNum = r.sendNum;
    // A batch result takes name, number and text from what was sent, which still holds when the
    // row has since been edited or removed.
    if (from) {
        s.name = from->name;
        s.mobile = from->mobile;
        s.text = from->text;
    } else {
        s.name = r.name;
        s.mobile = r.mobile;
        s.text = r.text;
    }
    // A batch follows the log option as it was when the send started; a single submit follows the
    // checkbox as it is now.
    s.log = batch ? m_logResults : m_log->isChecked();
    out->push_back(std::move(s));
    return true;
}

void DLG_Send::QueueResults(std::vector<sms::SaveItemStatus> results)
{
    if (results.empty())
        return;
    // Opens the writer on demand, for example for a late answer after it has ended, but not while
    // the window is closing. The results are pushed in either case.
    if (!m_results.IsRunning() && m_running)
        m_results.Open(WorkerFile());
    m_results.Push(std::move(results));
}

void DLG_Send::StopOnResult(int32_t status, bool batch, const QString& serverText)
{
    // Stopped before the message box, so that no further batch goes out while the user reads it.
    // The counters survive the stop and appear in the message.
    if (m_sending)
        StopSend();
    Prompts::MessageBox(this,
                        sms::StopMessage(status, m_submitted, batch ? QStringLiteral("个号码") : QStringLiteral("条短信"),
                                         serverText, sms::FormatSkipSummary(m_blacklisted, m_unsupported, m_empty)),
                        QStringLiteral("错误"), platform::MB_ICONWARNING);
    ReloadPages({"CFSmsDF", "CFSmsYF", "CFSmsLog"});
}

void DLG_Send::PaceNext()
{
    if (!m_sending || !m_frame)
        return;
    // With SubmitSpeed 0 and no schedule, batches are one second apart; a schedule dated before
    // 2025 counts as none. Otherwise the next batch follows at once, unless the store is behind.
    // The pace timer's handler makes that store check itself.
    if (m_frame->Settings().SubmitSpeed == 0 && (!m_scheduleTime.isValid() || m_scheduleTime.date().year() < 2025))
        m_timers->SetTimer(TIMER_PACE, 1000);
    else if (!WaitForStore(false))
        SubmitNextBatch();
}

// Returns 0 for codes that are not this list's. A reply that is too short, unreadable or meant for
// another user still counts as handled and changes nothing.
int DLG_Send::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    if (block.Code == int32_t(CMD_SUBMIT_SMS_TASK)) {
        if (body.size() < 4)
            return 1;
        int32_t result = 0;
        std::memcpy(&result, body.data(), 4);
        // Two bytes per character after the four of the result: a body of 24 bytes holds 10
        // characters. At most 1024 are read.
        const QString text = platform::ReadWide(body.data() + 4, size_t(std::min<qsizetype>((body.size() - 4) / 2, 1024)));
        m_timers->KillTimer(TIMER_TIMEOUT);
        if (result <= 0) {
            if (m_sending)
                StopSend();
            Prompts::MessageBox(
                this,
                QStringLiteral("短信任务提交出错,%1。\r\n请转到短信任务刷新验证提交是否成功。").arg(text),
                QStringLiteral("错误"), platform::MB_ICONWARNING);
        } else {
            // The server answers a task as a whole, so all rows take the same state.
            for (int r = 0; r < RowCount(); ++r)
                m_list->SetItemText(r, 3, QStringLiteral("提交成功"));
            m_boxType = 1;
            m_changed = true;   // the rows' states are stored with the box
            SaveBoxChecked(1, false);
            if (m_sending)
                StopSend();
            const int seconds = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
            Prompts::MessageBox(
                this, QStringLiteral("短信任务提交完成,用时%1秒。\r\n可转到短信任务中刷新查看状态。").arg(seconds),
                QStringLiteral("信息"));
        }
        ReloadPages({"CFSmsDF", "CFSmsYF", "CFSmsLog"});
        return 1;
    }
    if (block.Code != int32_t(CMD_SUBMIT_SMS_BATCH))
        return 0;
    auto reply = sms::ParseBatchReply(body, -1);
    if (!reply || !m_frame)
        return 1;
    // A refusal of a whole request stops the send, whichever batch it names.
    if (reply->count <= 0) {
        // The refused batch is forgotten before StopSend, which would otherwise keep it among the
        // batches still awaiting an answer and hold its rows back.
        if (m_batch.submitId == reply->submitId)
            m_batch = {};
        std::erase_if(m_unanswered, [&](const Batch& b) { return b.submitId == reply->submitId; });
        if (m_sending)
            StopSend();
        Prompts::MessageBox(this, QStringLiteral("短信提交出错,错误代码:%1。\r\n%2").arg(reply->count).arg(reply->text),
                            QStringLiteral("错误"));
        ReloadPages({"CFSmsDF", "CFSmsYF", "CFSmsLog"});
        return 1;
    }
    // A submit id of 0 must be dropped here, for it would equal the id of the empty m_batch and
    // pass as the current answer.
    if (reply->corpId != m_frame->m_nCorpID || reply->userId != m_frame->m_nUserID || reply->submitId == 0)
        return 1;
    // The answer to the batch in flight moves the send on; the answer to a batch a stop or a
    // time-out left is stored only, once. Any other answer is not ours.
    Batch answered;
    const bool current = reply->submitId == m_batch.submitId;
    if (current) {
        // The swap leaves m_batch empty, which marks that no request is in flight.
        std::swap(answered, m_batch);
    } else {
        const auto late = std::find_if(m_unanswered.begin(), m_unanswered.end(),
                                       [&](const Batch& b) { return b.submitId == reply->submitId; });
        // A second answer to the same request ends here, because the first one removed its batch;
        // so its results are not stored twice.
        if (late == m_unanswered.end())
            return 1;
        std::swap(answered, *late);
        m_unanswered.erase(late);
        for (const Sent& item : answered.sent)
            m_deferred.Answered(item.itemId);
    }
    if (current)
        m_timers->KillTimer(TIMER_TIMEOUT);
    MarkAnswered(answered.sent);
    // Never more results than items were sent.
    if (reply->items.size() > answered.sent.size())
        reply->items.resize(answered.sent.size());
    // Every result the server gave is queued for storing before anything is shown: a message
    // box waits for the user, and what the server accepted must not wait with it.
    std::vector<sms::SaveItemStatus> results;
    const sms::SubmitResult* stop = nullptr;
    for (size_t i = 0; i < reply->items.size() && !stop; ++i) {
        if (!ApplyResult(reply->items[i], &answered.sent[i], true, &results))
            stop = &reply->items[i];
    }
    QueueResults(std::move(results));
    // A stopping code ends the running send even when it comes with a late answer. A late answer
    // without one does not start the next batch, since the request in flight will do that.
    if (stop)
        StopOnResult(stop->status, true, reply->text);
    else if (current)
        PaceNext();
    return 1;
}

int DLG_Send::OnSubmitReply(const dispatch::Reply& packet)
{
    if (packet.code != CMD_SUBMIT_SMS)
        return 0;
    const auto reply = sms::ParseSubmitReply(packet.body);
    if (!reply || !m_frame)
        return 1;
    // The single submits come from the quick send and the automatic reply, never from a
    // batch of this list: their results are recorded and the send in progress goes on.
    if (reply->count <= 0) {
        Prompts::MessageBox(this, QStringLiteral("短信提交出错,错误代码:%1。\r\n%2").arg(reply->count).arg(reply->text),
                            QStringLiteral("错误"));
        return 1;
    }
    if (reply->items.empty() || reply->items[0].corpId != m_frame->m_nCorpID
        || reply->items[0].userId != m_frame->m_nUserID)
        return 1;
    std::vector<sms::SaveItemStatus> results;
    for (sms::SubmitResult r : reply->items) {
        r.row = -1;
        // With `batch` false no row is looked up, so nothing in the list is marked or counted and
        // the result cannot stop the send. Name, number and text come from the reply itself.
        ApplyResult(r, nullptr, false, &results);
    }
    QueueResults(std::move(results));
    return 1;
}

// Each case kills its timer first, which makes the repeating timers fire once per setting.
void DLG_Send::OnTimer(unsigned id)
{
    switch (id) {
    case TIMER_START:
    case TIMER_PACE:
        m_timers->KillTimer(id);
        // The first request goes out once the status thread has tried its connection (it
        // normally has by now), and waits for the store as every later one does.
        if (id == TIMER_START && m_sending && m_results.IsRunning() && !m_results.WaitOpen(0)) {
            QTimer::singleShot(kOpenPollMs, this, [this] {
                // The user may have stopped the send during the short wait.
                if (m_sending)
                    OnTimer(TIMER_START);
            });
            break;
        }
        if (WaitForStore(false))
            break;
        SubmitNextBatch();
        break;
    case TIMER_CATCH_UP:
        m_timers->KillTimer(id);
        // At the end of the list there is nothing to pace, so the next look goes straight to
        // SubmitNextBatch.
        if (m_sending && m_batch.submitId == 0 && m_nextItem >= m_sendOrder.size())
            SubmitNextBatch();   // the end of the list: passed-over rows, then the store
        else
            PaceNext();
        break;
    case TIMER_TIMEOUT:
        m_timers->KillTimer(id);
        if (!m_sending)
            break;
        // This moves the unanswered batch to m_unanswered, so a late answer is still stored. It
        // also resets the title, so the resend notice below has to be set after it.
        StopSend();
        if (m_frame && m_frame->Settings().ResendOnTimeout) {
            setWindowTitle(QStringLiteral("短信发送列表   提交超时，准备重发！"));
            m_timers->SetTimer(kResendTimer, 2000);
        } else {
            Prompts::MessageBox(this, QStringLiteral("提交短信超时，请检查网络连接!"), QStringLiteral("错误"));
        }
        break;
    case kResendTimer:
        m_timers->KillTimer(id);
        // Held for a close: the send starts again once the close is given up.
        if (m_heldForClose && !m_sending)
            m_timers->SetTimer(kResendTimer, 2000);
        else if (!m_sending)
            OnSendButton();
        break;
    default:
        break;
    }
}

// Sends the whole list as one request: the header followed by one entry per row. An entry stands
// for a single number or for a whole source of numbers.
void DLG_Send::SubmitTask()
{
    if (!m_frame)
        return;
    const int n = RowCount();
    QString text = MessageText().left(1023);
    text.remove(QLatin1Char('\r'));
    text.remove(QChar(0x0001));
    auto head = platform::ZeroRecord<sms::SmsTaskSubmitHeader>();
    head.CorpID = m_frame->m_nCorpID;
    head.UserID = m_frame->m_nUserID;
    shell::SetWide(head.Text, text);
    head.Schedule = platform::ToSystemTime(m_scheduleTime);
    head.LongSms = m_longSms->isChecked() ? 1 : 0;
    head.SplitMarks = m_splitMarks->isChecked() ? 1 : 0;
    head.Count = n;
    QByteArray entries;
    entries.reserve(qsizetype(n) * qsizetype(sizeof(sms::SmsTaskEntry)));
    // Summed in 64 bits, since one row can stand for many numbers; the header takes it as 32.
    int64_t total = 0;
    for (int r = 0; r < n; ++r) {
        auto e = platform::ZeroRecord<sms::SmsTaskEntry>();
        const QStringView group = m_list->ItemTextView(r, 4);
        // A row with the task nickname is a source: kind 1 a number file, kind 2 the public book.
        // Kind 0 is a single number.
        if (m_list->ItemTextView(r, 1) == kTaskGroupNickName) {
            if (group == u"号码文件")
                e.Kind = 1;
            else if (group == kPublicBookSource)
                e.Kind = 2;
        }
        shell::SetWide(e.Name, m_list->ItemTextView(r, 0));
        // For a source, column 5 names it and column 2 holds how many numbers it has. A file row
        // with 500 in column 2 plus two single numbers gives a total of 502.
        shell::SetWide(e.Number, m_list->ItemTextView(r, e.Kind == 0 ? 2 : 5));
        e.Count = e.Kind == 0 ? 1 : m_list->ItemTextView(r, 2).toInt();
        total += e.Count;
        entries += platform::RecordBytes(e);
    }
    head.Total = int32_t(total);
    // The check is given the count of numbers, not of rows. It must come before the header takes
    // the keyword fields, which report its outcome.
    if (!CheckKeywords(text, int(total))) {
        if (m_sending)
            StopSend();
        return;
    }
    head.KeywordHit = m_keywordHit ? 1 : 0;
    // Approval is asked for when the user's tasks need it and the user may not approve tasks
    // himself.
    shell::SetWide(head.Keyword, m_keywordFound);
    head.NeedsApproval =
        Right(UserRights::RIGHT_TASK_NEEDS_APPROVAL) && !Right(UserRights::RIGHT_APPROVE_TASKS) ? 1 : 0;
    m_frame->SendRequest(CMD_SUBMIT_SMS_TASK, platform::RecordBytes(head) + entries);
    m_startTick = platform::Clock::GetTickCount();
}
