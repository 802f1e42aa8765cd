// The MMS list's saved lists (saving, loading, resending, starting afresh, the save question)
// and its run: the file id (2026), the blob in chunks (2027), the recipients in batches (2028)
// or as one task (2066), the replies, the time-outs and the results handed to the status
// worker.
#include "faxmms/mms/MmsRecords.h"
#include "faxmms/mms/ui/DLG_SendMms.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoConnection.h"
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
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

using platform::Prompts;

namespace {

const QString kInfo = QStringLiteral("信息");
const QString kIdleCaption = QStringLiteral("彩信发送列表");

}  // namespace

using sendlistui::Warn;

void DLG_SendMms::ConnectRunControls()
{
    auto click = [this](int n, void (DLG_SendMms::*handler)()) {
        connect(platform::GetDlgItem<QPushButton>(this, n), &QPushButton::clicked, this, handler);
    };
    click(IDC_SEND, &DLG_SendMms::OnSendButton);
    click(IDC_RESEND, &DLG_SendMms::OnResendButton);
    click(IDC_SAVE, &DLG_SendMms::OnSaveButton);
}

void DLG_SendMms::RegisterReplies(CMainFrame* frame)
{
    if (!frame)
        return;
    QPointer<DLG_SendMms> self(this);
    frame->Router().Register(dispatch::ReplyOwner::MmsSendList,
                             [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                 if (self)
                                     self->OnServerReply(block, body);
                             });
}

int DLG_SendMms::CorpId() const
{
    const CMainFrame* frame = Frame();
    return frame ? frame->m_nCorpID : 0;
}

int DLG_SendMms::UserId() const
{
    const CMainFrame* frame = Frame();
    return frame ? frame->m_nUserID : 0;
}

void DLG_SendMms::ShowFileId()
{
    m_mmsId->setText(QStringLiteral("MMS ID:%1").arg(m_fileId));
}

// ---------------------------------------------------------------------------------------
// Saving.

faxmms::FaxDatabaseFile DLG_SendMms::WorkerFile() const
{
    return faxmms::DatabaseFileOf(Database(), m_hasPassword ? m_dbPassword : QString());
}

int DLG_SendMms::SaveList(int force)
{
    if (!force && !m_listChanged)
        return 1;
    qint64 length = 0;
    if (!BuildMmsBlob(length) || length <= 0)
        return 0;
    if (m_contentChanged) {
        m_fileId = 0;
        ShowFileId();
    }
    QDateTime schedule;
    if (!sendlistui::ReadSchedule(this, m_schedule, m_date, m_time, schedule))
        return 0;
    CAdoConnection* db = Database();
    if (!db)
        return 0;
    // An earlier save's rows are written before this one touches the box.
    FinishItemsSave();
    const QByteArray blob = m_mms.Blob();
    const int32_t size = m_mms.Header().TotalMedia;
    const QString title = m_title->text();
    const CAdoVariant timer =
        schedule.isValid() ? CAdoVariant(COleDateTime::FromQDateTime(schedule)) : CAdoVariant(nullptr);
    const AdoParams values = {CAdoVariant(m_sent ? QStringLiteral("1") : QStringLiteral("0")),
                              CAdoVariant(int32_t(m_fileId)),
                              CAdoVariant(title),
                              timer,
                              CAdoVariant(int32_t(m_task->isChecked() ? 1 : 0)),
                              CAdoVariant(size),
                              CAdoVariant(blob)};
    // A box row deleted meanwhile is not written again; the rows still are.
    bool replace = false;
    if (!sendlistui::WriteBox(db,
                              QStringLiteral("update mmsbox set BoxType=?, MmsUpID=?, Title=?, Timer=?, Task=?, mmSize=?, "
                                             "mm=? where BoxID=?"),
                              QStringLiteral("insert into mmsbox (BoxType, MmsUpID, Title, Timer, Task, mmSize, mm, "
                                             "CreateTime) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                              values, m_boxId, replace))
        return 0;
    if (!replace)
        m_listChanged = true;   // a new box gets every row
    m_keptSchedule = platform::ToSystemTime(schedule);
    m_savedTitle = title;
    m_savedBlob = blob;
    m_savedSize = size;
    if (m_listChanged) {
        StartItemsSave(replace);
        m_listChanged = false;
    }
    return 1;
}

void DLG_SendMms::StartItemsSave(bool replace)
{
    std::vector<faxmms::FaxItemRow> rows;
    const int n = RowCount();
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        faxmms::FaxItemRow row;
        row.name = m_list->GetItemText(r, 0);
        row.nickName = m_list->GetItemText(r, 1);
        row.faxNum = m_list->GetItemText(r, 2);
        row.status = faxmms::StateCode(m_list->ItemTextView(r, 3));
        row.groupId = m_list->GetItemText(r, 4);
        row.memo = m_list->GetItemText(r, 5);
        rows.push_back(std::move(row));
    }
    QPointer<DLG_SendMms> self(this);
    m_saved.Save(Database(), WorkerFile(), m_boxId, std::move(rows), replace, this, [self] {
        if (self)
            self->ApplyPendingIds();
    });
}

void DLG_SendMms::ApplyPendingIds()
{
    const std::optional<std::vector<int32_t>> ids = m_saved.Take(RowCount());
    if (ids)
        sendlistui::SetRowIds(m_list, *ids);
}

void DLG_SendMms::FinishItemsSave()
{
    m_saved.Join();
    ApplyPendingIds();
}

void DLG_SendMms::StopStatusThread()
{
    m_runFlag = false;
    FinishItemsSave();
    m_statuses.Stop();
}

// ---------------------------------------------------------------------------------------
// Loading and starting lists.

void DLG_SendMms::SetPickersToNow()
{
    sendlistui::SetPickersToNow(m_date, m_time);
}

void DLG_SendMms::ResetList()
{
    FinishItemsSave();
    SetEditing(true);
    m_schedule->setChecked(false);
    SetPickersToNow();
    m_list->setVisible(false);
    EmptyRows();
    m_list->setVisible(true);
    m_title->clear();
    OnScheduleClicked();
    SetChanged(false, false);
    m_boxId = 0;
    m_sent = false;
    m_fileId = 0;
    ShowFileId();
    m_title->setFocus();
}

int DLG_SendMms::NewList()
{
    if (RefuseWhileSending() || !QuerySaveList())
        return 0;
    ClearMms();
    ResetList();
    m_task->setChecked(false);
    m_task->setEnabled(Right(UserRights::RIGHT_TASKS));
    OnTaskMode();
    activateWindow();
    m_mms.SetCurrent(0);
    ShowFrameControls();
    m_frames->setCurrentIndex(0);
    ShowFramePreview();
    return 1;
}

int DLG_SendMms::QuerySaveList()
{
    int result = 1;
    if (m_listChanged) {
        const int answer = sendlistui::AskSaveChanges(this);
        if (answer == platform::IDYES) {
            result = SaveList(0);
        } else if (answer == platform::IDNO) {
            ResetList();
            // The list is emptied: so is its MMS.
            ClearMms();
        } else {
            result = 0;
        }
    }
    // A list kept as it was keeps its MMS, so that saving it again stores the same MMS.
    if (result)
        ReleasePlayer();
    return result;
}

int DLG_SendMms::LoadList(int boxId)
{
    if (RefuseWhileSending() || !QuerySaveList())
        return 0;
    ClearMms();
    CAdoConnection* db = Database();
    if (!db)
        return 0;
    FinishItemsSave();
    CAdoRecordSet box(db);
    if (!box.OpenWith(QStringLiteral("select BoxType, MmsUpID, Title, Timer, Task, mm, mmSize from mmsbox where BoxID=?"),
                      {CAdoVariant(int32_t(boxId))})
        || box.IsEOF())
        return 0;
    QString type, title;
    CAdoVariant upId, task, blob, size;
    COleDateTime timer;
    box.GetValueString(0, type);
    box.GetCollect(1, upId);
    box.GetValueString(2, title);
    const bool hasTimer = box.GetCollect(3, timer) && timer.GetStatus() == COleDateTime::valid;
    box.GetCollect(4, task);
    box.GetCollect(5, blob);
    box.GetCollect(6, size);
    box.Close();

    m_sent = type.trimmed().toInt() != 0;
    m_fileId = int(upId.Integer());
    m_title->setText(title);
    ShowFileId();
    sendlistui::ShowSchedule(m_schedule, m_date, m_time, hasTimer, timer);
    m_task->setChecked(task.Integer() != 0);
    OnScheduleClicked();
    OnTaskMode();
    SetEditing(!m_sent);
    if (m_sent) {
        platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
        platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
    }

    // A damaged MMS leaves one empty frame; the rows load all the same.
    const QByteArray bytes = blob.Bytes();
    ReadMmsBlob(bytes, size.IsNull() ? std::nullopt : std::optional<qint64>(size.Integer()));
    m_mms.SetCurrent(0);
    ShowFrameControls();
    m_frames->setCurrentIndex(0);
    ShowFramePreview();

    m_list->setVisible(false);
    EmptyRows();
    m_list->setVisible(true);
    CAdoRecordSet items(db);
    if (items.OpenWith(QStringLiteral("select Name, NikeName, mmsNum, GroupID, Status, BZ, ItemID from mmsitem "
                                      "where BoxID=? order by ItemID"),
                       {CAdoVariant(int32_t(boxId))})) {
        const long count = items.GetRecordCount();
        sendlistui::AskKeepDuplicateCheck(this, count, kAskDuplicatesAbove, m_duplicates, platform::MB_ICONQUESTION);
        std::vector<RecipientRecord> entries;
        entries.reserve(size_t(std::max(0L, count)));
        QString name, nick, number, group, state, memo;
        for (; !items.IsEOF(); items.MoveNext()) {
            CAdoVariant itemId;
            items.GetValueString(0, name);
            items.GetValueString(1, nick);
            items.GetValueString(2, number);
            items.GetValueString(3, group);
            items.GetValueString(4, state);
            items.GetValueString(5, memo);
            items.GetCollect(6, itemId);
            RecipientRecord r = MakeRecipient(name, nick, number, group, memo);
            shell::SetWide(r.Status, state);
            r.ItemID = int32_t(itemId.Integer());
            entries.push_back(r);
        }
        AddMany(entries.data(), entries.size());
    }
    UpdateCountCaption();
    m_boxId = boxId;
    SetChanged(false, false);
    activateWindow();
    return 1;
}

int DLG_SendMms::ResendList(int boxId)
{
    if (RefuseWhileSending() || !LoadList(boxId))
        return 0;
    SetEditing(true);
    if (m_task->isChecked())
        m_task->setEnabled(false);
    OnScheduleClicked();
    m_list->setVisible(false);
    for (int r = 0; r < RowCount(); ++r)
        m_list->SetItemText(r, 3, faxmms::kStateUnsent);
    m_list->setVisible(true);
    m_boxId = 0;
    m_sent = false;
    // The file id stays: the platform may still hold the uploaded MMS.
    SetChanged(true, false);
    activateWindow();
    return 1;
}

void DLG_SendMms::OnResendButton()
{
    if (m_boxId <= 0)
        return;
    const int answer = Prompts::MessageBox(
        this, QStringLiteral("你选择的是\"重新发送\"，本任务中所有彩信将会被再次重新发送！\r\n是否继续？"),
        QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES)
        ResendList(m_boxId);
}

void DLG_SendMms::OnSaveButton()
{
    if (SaveList(1))
        hide();
}

// ---------------------------------------------------------------------------------------
// The run.

void DLG_SendMms::OnSendButton()
{
    if (m_sending) {
        StopSending();
        return;
    }
    if (m_sent)
        return;
    if (m_title->text().isEmpty()) {
        Warn(this, QStringLiteral("彩信标题不能为空，请输入!"));
        m_title->setFocus();
        return;
    }
    if (m_mms.RecomputeTotal() == 0) {
        Warn(this, QStringLiteral("彩信为空，请先添加素材!"));
        return;
    }
    if (!SaveList(1))
        return;
    // The run starts once the rows carry the ItemIDs they were saved under.
    FinishItemsSave();
    m_sending = true;
    SetEditing(false);
    auto* send = platform::GetDlgItem<QPushButton>(this, IDC_SEND);
    sendlistui::ShowSendButton(send, true);
    send->setEnabled(true);
    m_nextRow = 0;
    m_counters = {};
    sendlistui::AskKeepSendLog(this, RowCount(), kAskDuplicatesAbove, m_log, platform::MB_ICONQUESTION);
    m_startTick = platform::Clock::GetTickCount();
    m_stage = STAGE_FILE_ID;
    m_uploadOffset = 0;
    m_awaiting = 0;
    m_timers->SetTimer(TIMER_START, kStartDelayMs);
}

void DLG_SendMms::StopSending()
{
    setWindowTitle(kIdleCaption);
    sendlistui::ShowSendButton(platform::GetDlgItem<QPushButton>(this, IDC_SEND), false);
    m_sending = false;
    m_awaiting = 0;
    for (unsigned id : {unsigned(TIMER_START), unsigned(TIMER_NEXT_BATCH), unsigned(TIMER_TIMEOUT)})
        m_timers->KillTimer(id);
    SetEditing(!m_sent);
    platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
    platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
    m_uploadOffset = 0;
}

void DLG_SendMms::Send(uint32_t code, QByteArray body)
{
    m_awaiting = code;
    CMainFrame* frame = Frame();
    if (frame)
        frame->SendRequest(code, std::move(body));
    m_timers->SetTimer(TIMER_TIMEOUT, m_timeoutMs);
}

int DLG_SendMms::RunStage()
{
    if (!m_sending)
        return 0;
    int inFlight = 0;
    switch (m_stage) {
    case STAGE_FILE_ID: inFlight = RequestMmsFileId(); break;
    case STAGE_UPLOAD: inFlight = UploadNextChunk(); break;
    case STAGE_SUBMIT: inFlight = SubmitNextBatch(); break;
    case STAGE_STOP: break;
    default: Warn(this, QStringLiteral("发送彩信产生未知异常！")); break;
    }
    if (inFlight)
        return 1;
    if (!m_sending)
        return 0;
    if (m_sent) {
        StopSending();
        const int seconds = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
        Prompts::MessageBox(this,
                            QStringLiteral("彩信发送完成,成功提交%1条!用时%2秒。%3")
                                .arg(m_counters.submitted)
                                .arg(seconds)
                                .arg(faxmms::RunSummary(m_counters)),
                            kInfo, platform::MB_ICONINFORMATION);
    } else {
        StopSending();
    }
    MarkMmsPagesStale();
    return 0;
}

int DLG_SendMms::RequestMmsFileId()
{
    auto request = platform::ZeroRecord<faxmms::MmsFileIdRequest>();
    request.CorpID = CorpId();
    request.UserID = UserId();
    request.KnownFileID = !m_contentChanged && m_fileId > 0 ? m_fileId : 0;
    request.MmsSize = m_savedSize;
    shell::SetWide(request.Title, m_savedTitle);
    Send(CMD_MMS_FILE_ID, platform::RecordBytes(request));
    setWindowTitle(QStringLiteral("正在取彩信附件ID..."));
    return 1;
}

int DLG_SendMms::UploadNextChunk()
{
    if (m_uploadOffset >= m_savedBlob.size()) {
        m_contentChanged = false;
        m_stage = STAGE_SUBMIT;
        RunStage();
        return 1;
    }
    QByteArray body = faxmms::MmsUploadChunk(CorpId(), UserId(), m_fileId, m_savedBlob, &m_uploadOffset, RowCount());
    const QString caption = faxmms::MmsUploadCaption(m_uploadOffset, m_savedBlob.size());
    Send(CMD_MMS_UPLOAD, std::move(body));
    setWindowTitle(caption);
    return 1;
}

int DLG_SendMms::SubmitNextBatch()
{
    if (m_task->isChecked())
        return SubmitTask();
    CMainFrame* frame = Frame();
    const int size = faxmms::MmsBatchSize(frame ? frame->Settings().SubmitSpeed : 2);
    static const QSet<QString> kNone;
    const std::vector<faxmms::MediaSubmitItem> items =
        faxmms::BuildBatch(*this, &m_nextRow, size, frame ? frame->m_blockedNumberSet : kNone, m_counters);
    if (items.empty()) {
        m_sent = true;
        SaveList(1);
        return 0;
    }
    auto head = platform::ZeroRecord<faxmms::MmsSubmitHeader>();
    head.CorpID = CorpId();
    head.UserID = UserId();
    head.FileID = m_fileId;
    head.MmsSize = m_savedSize;
    head.Schedule = m_keptSchedule;
    PRAVLEN_SET_WIDE(head, faxmms::MmsSubmitHeader, Title, m_savedTitle);
    head.Count = int32_t(items.size());
    QByteArray body = platform::RecordBytes(head);
    body.reserve(body.size() + qsizetype(items.size() * sizeof(faxmms::MediaSubmitItem)));
    for (const faxmms::MediaSubmitItem& item : items)
        body += platform::RecordBytes(item);
    setWindowTitle(QStringLiteral("彩信发送列表   正在发送... %1/%2").arg(m_nextRow).arg(RowCount()));
    Send(CMD_MMS_SUBMIT, std::move(body));
    return 1;
}

int DLG_SendMms::SubmitTask()
{
    std::vector<faxmms::MmsTaskRow> rows;
    rows.reserve(size_t(RowCount()));
    for (int r = 0; r < RowCount(); ++r)
        rows.push_back({m_list->GetItemText(r, 0), m_list->GetItemText(r, 1), m_list->GetItemText(r, 2),
                        m_list->GetItemText(r, 4), m_list->GetItemText(r, 5)});
    faxmms::MmsTaskParams params;
    params.corp = CorpId();
    params.user = UserId();
    params.fileId = m_fileId;
    params.mmsSize = m_savedSize;
    params.title = m_savedTitle;
    params.schedule = m_keptSchedule;
    params.needsApproval = Right(UserRights::RIGHT_TASK_NEEDS_APPROVAL) && !Right(UserRights::RIGHT_APPROVE_TASKS);
    m_startTick = platform::Clock::GetTickCount();
    // The task request has its time-out like every other request of the run.
    Send(CMD_MMS_SUBMIT_TASK, faxmms::BuildMmsTaskRequest(params, rows));
    return 1;
}

int DLG_SendMms::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    const uint32_t code = uint32_t(block.Code);
    if (code != CMD_MMS_FILE_ID && code != CMD_MMS_UPLOAD && code != CMD_MMS_SUBMIT && code != CMD_MMS_SUBMIT_TASK)
        return 0;
    const auto head = platform::ReadRecord<faxmms::MmsSubmitReplyHeader>(body);
    // A submit reply for another enterprise or account is none of this list's business: it
    // neither moves the run on nor switches its time-out off. A refusal (an error code or no
    // count) is looked at first, whoever it names.
    if (code == CMD_MMS_SUBMIT && head && head->Error == 0 && head->Count > 0
        && (head->CorpID != CorpId() || head->UserID != UserId()))
        return 1;
    // Only the answer to the request in flight kills the time-out and moves the run on. A late
    // submit answer (after a stop or a time-out) still updates the rows and queues its results.
    const bool current = m_sending && m_awaiting == code;
    if (current) {
        m_timers->KillTimer(TIMER_TIMEOUT);
        m_awaiting = 0;
    }
    auto stop = [this](const QString& text) {
        Warn(this, text);
        m_stage = STAGE_STOP;
        RunStage();
    };
    if (code == CMD_MMS_FILE_ID) {
        if (!current)
            return 1;
        const auto reply = platform::ReadRecord<faxmms::MmsFileIdReply>(body);
        if (!reply || reply->FileID <= 0) {
            stop(QStringLiteral("取彩信文件ID失败，无法发送彩信！"));
            return 1;
        }
        m_fileId = reply->FileID;
        ShowFileId();
        m_stage = reply->Upload != 0 ? STAGE_UPLOAD : STAGE_SUBMIT;
        RunStage();
        return 1;
    }
    if (code == CMD_MMS_UPLOAD) {
        if (!current)
            return 1;
        const auto accepted = platform::ReadRecord<int32_t>(body);
        if (!accepted || *accepted == 0) {
            stop(QStringLiteral("上传附件失败，无法发送彩信！"));
            return 1;
        }
        RunStage();
        return 1;
    }
    if (code == CMD_MMS_SUBMIT_TASK) {
        if (!current)
            return 1;
        const auto result = platform::ReadRecord<int32_t>(body);
        QString reason;
        if (body.size() > 4) {
            const qsizetype chars = (body.size() - 4) / 2;
            reason = platform::ReadWide(body.data() + 4, size_t(chars));
        }
        if (!result || *result <= 0) {
            StopSending();
            Warn(this, QStringLiteral("彩信任务提交出错,%1。\r\n请转到彩信任务刷新验证提交是否成功。").arg(reason));
            MarkMmsPagesStale();
            return 1;
        }
        m_list->setVisible(false);
        for (int r = 0; r < RowCount(); ++r)
            m_list->SetItemText(r, 3, faxmms::kStateSubmitted);
        m_list->setVisible(true);
        m_sent = true;
        // No result per row comes back for a task: the rows are stored with their new state,
        // so that the sent box reopens as submitted.
        m_listChanged = true;
        SaveList(1);
        FinishItemsSave();
        StopSending();
        const int seconds = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
        Prompts::MessageBox(this,
                            QStringLiteral("彩信任务提交完成,用时%1秒。\r\n可转到彩信任务中刷新查看状态。").arg(seconds),
                            kInfo, platform::MB_ICONINFORMATION);
        MarkMmsPagesStale();
        return 1;
    }
    if (!head) {
        if (current)
            stop(QStringLiteral("彩信提交出错,未知原因!"));
        return 1;
    }
    const QString serverText = PRAVLEN_WIDE(*head, faxmms::MmsSubmitReplyHeader, ServerText);
    const faxmms::ReplyOutcome outcome =
        faxmms::HandleSubmitReply(faxmms::MediaKind::Mms, head->Error, head->Count,
                                  body.sliced(sizeof(faxmms::MmsSubmitReplyHeader)), serverText, *this, m_counters);
    m_statuses.Queue(faxmms::StatusesOf(outcome, head->FileID, PRAVLEN_WIDE(*head, faxmms::MmsSubmitReplyHeader, Title),
                                        head->MmsSize, m_log->isChecked()),
                     m_runFlag, WorkerFile(), Database());
    if (outcome.stop) {
        if (current)
            stop(outcome.message);
        else if (!m_sending)
            Warn(this, outcome.message);
        return 1;
    }
    if (!current)
        return 1;
    CMainFrame* frame = Frame();
    if (frame && frame->Settings().SubmitSpeed <= 0)
        m_timers->SetTimer(TIMER_NEXT_BATCH, kNextBatchMs);
    else
        RunStage();
    return 1;
}

void DLG_SendMms::OnRunTimer(unsigned id)
{
    switch (id) {
    case TIMER_START:
    case TIMER_NEXT_BATCH:
        m_timers->KillTimer(id);
        RunStage();
        break;
    case TIMER_TIMEOUT:
        m_timers->KillTimer(id);
        if (!m_sending)
            break;
        StopSending();
        sendlistui::AfterTimeOut(this, Frame(), *m_timers, TIMER_RESEND, kResendDelayMs,
                                 QStringLiteral("彩信发送列表   提交超时，准备重发！"),
                                 QStringLiteral("提交彩信超时，请检查网络连接!"));
        break;
    case TIMER_RESEND:
        m_timers->KillTimer(id);
        if (!m_sending)
            OnSendButton();
        break;
    default:
        break;
    }
}

void DLG_SendMms::MarkMmsPagesStale()
{
    // The pending and sent MMS lists and the MMS send log reload when next shown.
    sendlistui::MarkPagesStale(Frame(), {"CFMmsDF", "CFMmsYF", "CFMmsLog"});
}
