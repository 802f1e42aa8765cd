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
#include "platform/ui/ModalRun.h"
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

}  // namespace

using sendlistui::Warn;

void DLG_SendMms::RegisterReplies(CMainFrame* frame)
{
    RouteReplies(frame, dispatch::ReplyOwner::MmsSendList);
}

void DLG_SendMms::ShowFileId()
{
    m_mmsId->setText(QStringLiteral("MMS ID:%1").arg(m_fileId));
}

// ---------------------------------------------------------------------------------------
// Saving.

int DLG_SendMms::SaveList(int force)
{
    if (!force && !m_changed)
        return 1;
    qint64 length = 0;
    if (!BuildMmsBlob(length) || length <= 0)
        return 0;
    if (m_contentChanged) {
        m_fileId = 0;
        ShowFileId();
    }
    QDateTime schedule;
    CAdoConnection* db = BeginSave(schedule);
    if (!db)
        return 0;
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
    // The run uploads what this save stores.
    m_savedBlob = blob;
    m_savedSize = size;
    return StoreBox(db,
                    QStringLiteral("update mmsbox set BoxType=?, MmsUpID=?, Title=?, Timer=?, Task=?, mmSize=?, "
                                   "mm=? where BoxID=?"),
                    QStringLiteral("insert into mmsbox (BoxType, MmsUpID, Title, Timer, Task, mmSize, mm, "
                                   "CreateTime) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                    values, title, schedule);
}

// ---------------------------------------------------------------------------------------
// Loading and starting lists.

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
    const int result = AskSaveList([this] { return SaveList(0); }, [this] {
        ResetList();
        // The list is emptied: so is its MMS.
        ClearMms();
    });
    // A list kept as it was keeps its MMS, so that saving it again stores the same MMS.
    if (result)
        ReleasePlayer();
    return result;
}

int DLG_SendMms::LoadList(int boxId)
{
    // Loaded from a page as one step: what the user does while it waits acts on no half-loaded list.
    const platform::InputStep step(this);
    // Every load reads the box again, the one loaded too.
    if (CheckLoad(boxId, 0, platform::MB_ICONWARNING) == 0)
        return 0;
    ClearMms();
    CAdoConnection* db = DatabaseForLoad();
    if (!db)
        return 0;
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
    ShowLoadedState();

    // A damaged MMS leaves one empty frame; the rows load all the same.
    const QByteArray bytes = blob.Bytes();
    ReadMmsBlob(bytes, size.IsNull() ? std::nullopt : std::optional<qint64>(size.Integer()));
    m_mms.SetCurrent(0);
    ShowFrameControls();
    m_frames->setCurrentIndex(0);
    ShowFramePreview();

    LoadRows(db,
             QStringLiteral("select Name, NikeName, mmsNum, GroupID, Status, BZ, ItemID from mmsitem "
                            "where BoxID=? order by ItemID"),
             boxId);
    SetChanged(false, false);
    activateWindow();
    return 1;
}

void DLG_SendMms::OnResendLoaded()
{
    if (m_task->isChecked())
        m_task->setEnabled(false);
}

bool DLG_SendMms::CheckBeforeSend()
{
    if (m_mms.RecomputeTotal() == 0) {
        Warn(this, QStringLiteral("彩信为空，请先添加素材!"));
        return false;
    }
    return true;
}

void DLG_SendMms::ResetUpload()
{
    m_timers->KillTimer(TIMER_NEXT_BATCH);
    m_uploadOffset = 0;
}

int DLG_SendMms::RequestFileId()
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
    auto head = platform::ZeroRecord<faxmms::MmsSubmitHeader>();
    head.CorpID = CorpId();
    head.UserID = UserId();
    head.FileID = m_fileId;
    head.MmsSize = m_savedSize;
    head.Schedule = m_keptSchedule;
    PRAVLEN_SET_WIDE(head, faxmms::MmsSubmitHeader, Title, m_savedTitle);
    return SubmitBatch(head, faxmms::MmsBatchSize(frame ? frame->Settings().SubmitSpeed : 2), CMD_MMS_SUBMIT);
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
    const bool current = TakeReply(code);
    if (code == CMD_MMS_FILE_ID) {
        if (current)
            OnFileIdReply<faxmms::MmsFileIdReply>(body);
        return 1;
    }
    if (code == CMD_MMS_UPLOAD) {
        if (!current)
            return 1;
        const auto accepted = platform::ReadRecord<int32_t>(body);
        if (!accepted || *accepted == 0) {
            StopRun(QStringLiteral("上传附件失败，无法发送彩信！"));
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
            MarkListPagesStale();
            return 1;
        }
        m_list->setVisible(false);
        for (int r = 0; r < RowCount(); ++r)
            m_list->SetItemText(r, 3, faxmms::kStateSubmitted);
        m_list->setVisible(true);
        m_sent = true;
        // No result per row comes back for a task: the rows are stored with their new state,
        // so that the sent box reopens as submitted.
        m_changed = true;
        SaveList(1);
        FinishItemsSave();
        StopSending();
        const int seconds = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
        Prompts::MessageBox(this,
                            QStringLiteral("彩信任务提交完成,用时%1秒。\r\n可转到彩信任务中刷新查看状态。").arg(seconds),
                            kInfo, platform::MB_ICONINFORMATION);
        MarkListPagesStale();
        return 1;
    }
    if (!head) {
        if (current)
            StopRun(QStringLiteral("彩信提交出错,未知原因!"));
        return 1;
    }
    if (!OnSubmitItems(head->Error, head->Count, body.sliced(sizeof(faxmms::MmsSubmitReplyHeader)),
                       PRAVLEN_WIDE(*head, faxmms::MmsSubmitReplyHeader, ServerText), head->FileID,
                       PRAVLEN_WIDE(*head, faxmms::MmsSubmitReplyHeader, Title), head->MmsSize, current))
        return 1;
    CMainFrame* frame = Frame();
    if (frame && frame->Settings().SubmitSpeed <= 0)
        m_timers->SetTimer(TIMER_NEXT_BATCH, kNextBatchMs);
    else
        RunStage();
    return 1;
}

void DLG_SendMms::MarkListPagesStale()
{
    // The pending and sent MMS lists and the MMS send log reload when next shown.
    sendlistui::MarkPagesStale(Frame(), {"CFMmsDF", "CFMmsYF", "CFMmsLog"});
}
