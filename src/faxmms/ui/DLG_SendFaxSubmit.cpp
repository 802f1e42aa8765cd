// The fax list's saved lists (saving, loading, resending, starting afresh, the save question)
// and its run: the file id (2021), the attachments in chunks (2022), the recipients in
// batches (2023), the replies, the time-outs and the results handed to the status worker.
#include "faxmms/ui/DLG_SendFax.h"

#include "foundation/TextHelpers.h"

#include "faxmms/fax/FaxRecords.h"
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
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/Page.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/SendListSteps.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

using platform::Prompts;

namespace {

const QString kFaxIdleCaption = QStringLiteral("传真发送列表");

}  // namespace

using sendlistui::Warn;

// ---------------------------------------------------------------------------------------
// Saving.

faxmms::FaxDatabaseFile DLG_SendFax::WorkerFile() const
{
    return faxmms::DatabaseFileOf(Database(), m_hasPassword ? m_dbPassword : QString());
}

int DLG_SendFax::SaveList(int force)
{
    if (!force && !m_changed)
        return 1;
    const QString title = m_title->text();
    if (title.isEmpty()) {
        Warn(this, QStringLiteral("输入的传真说明不能为空!"));
        m_title->setFocus();
        return 0;
    }
    if (RowCount() == 0) {
        Warn(this, QStringLiteral("列表里没输入要发送的目标号码!"));
        return 0;
    }
    bool anyAttachment = false;
    for (const QLineEdit* edit : m_files)
        anyAttachment = anyAttachment || !edit->text().isEmpty();
    if (!anyAttachment) {
        Warn(this, QStringLiteral("至少需要一份传真附件!"));
        m_files[0]->setFocus();
        return 0;
    }
    QDateTime schedule;
    if (!sendlistui::ReadSchedule(this, m_schedule, m_date, m_time, schedule))
        return 0;
    CAdoConnection* db = Database();
    if (!db)
        return 0;
    // An earlier save's rows are written before this one touches the box.
    FinishItemsSave();
    AdoParams values = {CAdoVariant(m_sent ? QStringLiteral("1") : QStringLiteral("0")),
                        CAdoVariant(int32_t(m_faxFileId)), CAdoVariant(title)};
    for (const QString& path : m_paths)
        values << CAdoVariant(path);
    values << (schedule.isValid() ? CAdoVariant(COleDateTime::FromQDateTime(schedule)) : CAdoVariant(nullptr));
    // A box row deleted meanwhile is not written again; the rows still are.
    bool replace = false;
    if (!sendlistui::WriteBox(db,
                              QStringLiteral("update faxbox set BoxType=?, FaxUpID=?, Title=?, FileName1=?, FileName2=?, "
                                             "FileName3=?, FileName4=?, FileName5=?, Timer=? where BoxID=?"),
                              QStringLiteral("insert into faxbox (BoxType, FaxUpID, Title, FileName1, FileName2, FileName3, "
                                             "FileName4, FileName5, Timer, CreateTime) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              values, m_boxId, replace))
        return 0;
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

void DLG_SendFax::StartItemsSave(bool replace)
{
    std::vector<faxmms::FaxItemRow> rows;
    const int n = RowCount();
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        faxmms::FaxItemRow row;
        row.name = m_list->GetItemText(r, 0);
        row.faxNum = m_list->GetItemText(r, 1);
        row.status = faxmms::StateCode(m_list->ItemTextView(r, 2));
        row.groupId = m_list->GetItemText(r, 3);
        rows.push_back(std::move(row));
    }
    QPointer<DLG_SendFax> self(this);
    m_saved.Save(Database(), WorkerFile(), m_boxId, std::move(rows), replace, this, [self] {
        if (self)
            self->ApplyPendingIds();
    });
}

void DLG_SendFax::ApplyPendingIds()
{
    const std::optional<std::vector<int32_t>> ids = m_saved.Take(RowCount());
    if (ids)
        sendlistui::SetRowIds(m_list, *ids);
}

void DLG_SendFax::FinishItemsSave()
{
    m_saved.Join();
    ApplyPendingIds();
}

void DLG_SendFax::StopStatusThread()
{
    m_runFlag = false;
    FinishItemsSave();
    m_statuses.Stop();
}

// ---------------------------------------------------------------------------------------
// Loading and starting lists.

void DLG_SendFax::SetPickersToNow()
{
    sendlistui::SetPickersToNow(m_date, m_time);
}

void DLG_SendFax::ResetList()
{
    FinishItemsSave();
    SetEditing(true);
    m_schedule->setChecked(false);
    SetPickersToNow();
    m_list->setVisible(false);
    EmptyList();
    m_list->setVisible(true);
    m_title->clear();
    OnScheduleClicked();
    m_changed = false;
    m_sent = false;
    m_boxId = 0;
    m_faxFileId = 0;
    m_title->setFocus();
}

int DLG_SendFax::NewList()
{
    if (RefuseWhileSending() || !QuerySaveList())
        return 0;
    ResetList();
    return 1;
}

int DLG_SendFax::QuerySaveList()
{
    if (!m_changed)
        return 1;
    const int answer = sendlistui::AskSaveChanges(this);
    if (answer == platform::IDYES)
        return SaveList(0);
    if (answer == platform::IDNO) {
        ResetList();
        return 1;
    }
    return 0;
}

int DLG_SendFax::LoadList(int boxId)
{
    if (RefuseWhileSending())
        return 0;
    if (boxId > 0 && boxId == m_boxId)
        return 1;
    if (!QuerySaveList())
        return 0;
    CAdoConnection* db = Database();
    if (!db)
        return 0;
    FinishItemsSave();
    CAdoRecordSet box(db);
    if (!box.OpenWith(QStringLiteral("select BoxType, FaxUpID, Title, FileName1, FileName2, FileName3, FileName4, "
                                     "FileName5, Timer from faxbox where BoxID=?"),
                      {CAdoVariant(int32_t(boxId))})
        || box.IsEOF())
        return 0;
    QString type, title;
    CAdoVariant upId;
    COleDateTime timer;
    box.GetValueString(0, type);
    box.GetCollect(1, upId);
    box.GetValueString(2, title);
    for (int k = 0; k < kAttachments; ++k) {
        box.GetValueString(3 + k, m_paths[size_t(k)]);
        m_files[size_t(k)]->setText(FileNamePart(m_paths[size_t(k)]));
    }
    const bool hasTimer = box.GetCollect(8, timer) && timer.GetStatus() == COleDateTime::valid;
    box.Close();

    m_sent = type.trimmed().toInt() != 0;
    m_faxFileId = int(upId.Integer());
    m_title->setText(title);
    sendlistui::ShowSchedule(m_schedule, m_date, m_time, hasTimer, timer);
    OnScheduleClicked();
    SetEditing(!m_sent);
    if (m_sent) {
        platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
        platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
    }
    m_list->setVisible(false);
    EmptyList();
    m_list->setVisible(true);

    CAdoRecordSet items(db);
    if (items.OpenWith(QStringLiteral("select Name, FaxNum, GroupID, Status, ItemID from faxitem where BoxID=? "
                                      "order by ItemID"),
                       {CAdoVariant(int32_t(boxId))})) {
        const long count = items.GetRecordCount();
        sendlistui::AskKeepDuplicateCheck(this, count, kAskDuplicatesAbove, m_duplicates, platform::MB_ICONQUESTION);
        std::vector<RecipientRecord> entries;
        entries.reserve(size_t(std::max(0L, count)));
        QString name, number, group, state;
        for (; !items.IsEOF(); items.MoveNext()) {
            CAdoVariant itemId;
            items.GetValueString(0, name);
            items.GetValueString(1, number);
            items.GetValueString(2, group);
            items.GetValueString(3, state);
            items.GetCollect(4, itemId);
            RecipientRecord r = MakeRecipient(name, {}, number, group, {});
            shell::SetWide(r.Status, state);
            r.ItemID = int32_t(itemId.Integer());
            entries.push_back(r);
        }
        // Each row read goes on top: the last one read ends first.
        AddMany(entries.data(), entries.size());
    }
    UpdateCountCaption();
    m_boxId = boxId;
    m_changed = false;
    m_attachmentsChanged = false;
    activateWindow();
    return 1;
}

int DLG_SendFax::ResendList(int boxId)
{
    if (RefuseWhileSending() || !LoadList(boxId))
        return 0;
    SetEditing(true);
    OnScheduleClicked();
    m_list->setVisible(false);
    for (int r = 0; r < RowCount(); ++r)
        m_list->SetItemText(r, 2, faxmms::kStateUnsent);
    m_list->setVisible(true);
    m_boxId = 0;
    m_sent = false;
    m_changed = true;
    m_attachmentsChanged = false;
    activateWindow();
    return 1;
}

void DLG_SendFax::OnResendButton()
{
    if (m_boxId <= 0)
        return;
    const int answer = Prompts::MessageBox(
        this, QStringLiteral("你选择的是\"重新发送\"，本任务中所有传真将会被再次重新发送！\r\n是否继续？"),
        QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer == platform::IDYES)
        ResendList(m_boxId);
}

void DLG_SendFax::OnSaveButton()
{
    if (SaveList(1))
        hide();
}

// ---------------------------------------------------------------------------------------
// The run.

void DLG_SendFax::OnSendButton()
{
    if (m_sending) {
        StopSending();
        return;
    }
    if (m_sent)
        return;
    if (m_title->text().isEmpty()) {
        Warn(this, QStringLiteral("传真标题不能为空，请输入!"));
        m_title->setFocus();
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
    m_nextAttachment = 1;
    m_uploaded = 0;
    m_awaiting = 0;
    CloseAttachment();
    m_timers->SetTimer(TIMER_START, kStartDelayMs);
}

void DLG_SendFax::StopSending()
{
    setWindowTitle(kFaxIdleCaption);
    sendlistui::ShowSendButton(platform::GetDlgItem<QPushButton>(this, IDC_SEND), false);
    m_sending = false;
    m_awaiting = 0;
    m_timers->KillTimer(TIMER_START);
    m_timers->KillTimer(TIMER_TIMEOUT);
    SetEditing(!m_sent);
    platform::GetDlgItem<QWidget>(this, IDC_NEW)->setEnabled(true);
    platform::GetDlgItem<QWidget>(this, IDC_RESEND)->setEnabled(true);
    CloseAttachment();
}

void DLG_SendFax::CloseAttachment()
{
    m_file.reset();
    m_fileAttachment = 0;
    m_fileLength = 0;
    m_bytesSent = 0;
}

void DLG_SendFax::Send(uint32_t code, QByteArray body)
{
    m_awaiting = code;
    if (m_frame)
        m_frame->SendRequest(code, std::move(body));
    m_timers->SetTimer(TIMER_TIMEOUT, m_timeoutMs);
}

int DLG_SendFax::RunStage()
{
    if (!m_sending)
        return 0;
    int inFlight = 0;
    switch (m_stage) {
    case STAGE_FILE_ID: inFlight = RequestFaxFileId(); break;
    case STAGE_UPLOAD: inFlight = UploadNextChunk(); break;
    case STAGE_SUBMIT: inFlight = SubmitNextBatch(); break;
    case STAGE_STOP: break;
    default: Warn(this, QStringLiteral("发送传真产生未知异常！")); break;
    }
    if (inFlight)
        return 1;
    if (!m_sending)
        return 0;
    if (m_sent) {
        StopSending();
        const int seconds = int((platform::Clock::GetTickCount() - m_startTick) / 1000);
        Prompts::MessageBox(this,
                            QStringLiteral("传真发送完成,成功提交%1份传真!用时%2秒。%3")
                                .arg(m_counters.submitted)
                                .arg(seconds)
                                .arg(faxmms::RunSummary(m_counters)),
                            QStringLiteral("信息"), platform::MB_ICONINFORMATION);
    } else {
        StopSending();
    }
    MarkFaxPagesStale();
    return 0;
}

int DLG_SendFax::RequestFaxFileId()
{
    auto request = platform::ZeroRecord<faxmms::FaxFileIdRequest>();
    if (m_frame) {
        request.CorpID = m_frame->m_nCorpID;
        request.UserID = m_frame->m_nUserID;
    }
    shell::SetWide(request.Title, m_title->text());
    if (!m_attachmentsChanged && m_faxFileId > 0) {
        const int answer = Prompts::MessageBox(
            this, QStringLiteral("是否继续使用上次已上传的传真附件！\r\n如果附件已修改过请选择\"否\"。"),
            QStringLiteral("提示"), platform::MB_YESNO | platform::MB_ICONQUESTION);
        if (answer == platform::IDYES)
            request.ReuseFileID = m_faxFileId;
    }
    Send(CMD_FAX_FILE_ID, platform::RecordBytes(request));
    setWindowTitle(QStringLiteral("正在取传真附件ID..."));
    return 1;
}

int DLG_SendFax::UploadNextChunk()
{
    if (!m_file) {
        for (int k = m_nextAttachment; k <= kAttachments; ++k) {
            m_nextAttachment = k + 1;
            const QString& path = m_paths[size_t(k - 1)];
            if (path.isEmpty())
                continue;
            auto file = std::make_unique<QFile>(path);
            if (file->open(QIODevice::ReadOnly) && file->size() > 0) {
                m_file = std::move(file);
                m_fileAttachment = k;
                m_fileLength = m_file->size();
                m_bytesSent = 0;
                break;
            }
            const int answer = Prompts::MessageBox(
                this, QStringLiteral("打开以下传真附件失败，是否继续发送传真？\r\n%1").arg(path), QStringLiteral("提问"),
                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
            if (answer != platform::IDYES)
                return 0;
        }
        if (!m_file) {
            if (m_uploaded == 0) {
                Warn(this, QStringLiteral("没有上传任何传真附件，不能继续发送！"));
                return 0;
            }
            m_attachmentsChanged = false;
            m_stage = STAGE_SUBMIT;
            RunStage();
            return 1;
        }
    }
    const qint64 n = std::min<qint64>(faxmms::kFaxChunkBytes, m_fileLength - m_bytesSent);
    m_bytesSent += n;
    auto head = platform::ZeroRecord<faxmms::FaxUploadHeader>();
    if (m_frame) {
        head.CorpID = m_frame->m_nCorpID;
        head.UserID = m_frame->m_nUserID;
    }
    head.FileID = m_faxFileId;
    head.Attachment = m_fileAttachment;
    head.FileLength = int32_t(m_fileLength);
    head.SentAfter = int32_t(m_bytesSent);
    head.ChunkLength = int32_t(n);
    shell::SetWide(head.FileName, m_files[size_t(m_fileAttachment - 1)]->text());
    QByteArray body = platform::RecordBytes(head);
    body.resize(qsizetype(sizeof head) + n);
    if (n <= 0 || m_file->read(body.data() + sizeof head, n) != n) {
        CloseAttachment();
        Warn(this, QStringLiteral("上传传真附件产生无法预知的错误2！"));
        return 0;
    }
    const QString caption = faxmms::UploadCaption(m_fileAttachment, m_bytesSent, m_fileLength);
    Send(CMD_FAX_UPLOAD, std::move(body));
    setWindowTitle(caption);
    return 1;
}

int DLG_SendFax::SubmitNextBatch()
{
    const int size = faxmms::FaxBatchSize(m_frame ? m_frame->Settings().SubmitSpeed : 2);
    static const QSet<QString> kNone;
    const std::vector<faxmms::MediaSubmitItem> items =
        faxmms::BuildBatch(*this, &m_nextRow, size, m_frame ? m_frame->m_blockedNumberSet : kNone, m_counters);
    if (items.empty()) {
        m_sent = true;
        SaveList(1);
        return 0;
    }
    auto head = platform::ZeroRecord<faxmms::FaxSubmitHeader>();
    if (m_frame) {
        head.CorpID = m_frame->m_nCorpID;
        head.UserID = m_frame->m_nUserID;
    }
    head.FileID = m_faxFileId;
    head.Schedule = m_keptSchedule;
    shell::SetWide(head.Title, m_savedTitle);
    head.Count = int32_t(items.size());
    QByteArray body = platform::RecordBytes(head);
    body.reserve(body.size() + qsizetype(items.size() * sizeof(faxmms::MediaSubmitItem)));
    for (const faxmms::MediaSubmitItem& item : items)
        body += platform::RecordBytes(item);
    setWindowTitle(QStringLiteral("传真发送列表   正在发送... %1/%2").arg(m_nextRow).arg(RowCount()));
    Send(CMD_FAX_SUBMIT, std::move(body));
    return 1;
}

int DLG_SendFax::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    const uint32_t code = uint32_t(block.Code);
    if (code != CMD_FAX_FILE_ID && code != CMD_FAX_UPLOAD && code != CMD_FAX_SUBMIT)
        return 0;
    // Only the answer to the request in flight kills the time-out and moves the run on. A late
    // answer (after a stop or a time-out) to a submission still updates the rows and queues
    // its results.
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
    if (code == CMD_FAX_FILE_ID) {
        if (!current)
            return 1;
        const auto reply = platform::ReadRecord<faxmms::FaxFileIdReply>(body);
        if (!reply || reply->FileID <= 0) {
            stop(QStringLiteral("取传真文件ID失败，无法发送传真！"));
            return 1;
        }
        m_faxFileId = reply->FileID;
        m_stage = reply->Upload != 0 ? STAGE_UPLOAD : STAGE_SUBMIT;
        RunStage();
        return 1;
    }
    if (code == CMD_FAX_UPLOAD) {
        if (!current)
            return 1;
        const auto reply = platform::ReadRecord<faxmms::FaxUploadReply>(body);
        // A platform that holds less than the whole file once all of it went is a failure too.
        const bool whole = reply && reply->Held >= reply->FileLength;
        if (!reply || reply->Ok == 0 || (!whole && m_file && m_bytesSent >= m_fileLength)) {
            CloseAttachment();
            stop(QStringLiteral("上传附件失败，无法发送传真！"));
            return 1;
        }
        if (whole && m_file) {
            ++m_uploaded;
            CloseAttachment();
        }
        RunStage();
        return 1;
    }
    const auto head = platform::ReadRecord<faxmms::FaxSubmitReplyHeader>(body);
    if (!head) {
        if (current)
            stop(QStringLiteral("传真提交出错,未知原因!"));
        return 1;
    }
    const faxmms::ReplyOutcome outcome =
        faxmms::HandleSubmitReply(faxmms::MediaKind::Fax, head->Error, head->Count,
                                  body.sliced(sizeof(faxmms::FaxSubmitReplyHeader)), {}, *this, m_counters);
    const QString title = PRAVLEN_WIDE(*head, faxmms::FaxSubmitReplyHeader, Title);
    m_statuses.Queue(faxmms::StatusesOf(outcome, head->FileID, title, 0, m_log->isChecked()), m_runFlag, WorkerFile(),
                     Database());
    if (outcome.stop) {
        if (current)
            stop(outcome.message);
        else if (!m_sending)
            Warn(this, outcome.message);
        return 1;
    }
    if (current)
        RunStage();
    return 1;
}

void DLG_SendFax::OnTimer(unsigned id)
{
    switch (id) {
    case TIMER_START:
        m_timers->KillTimer(id);
        RunStage();
        break;
    case TIMER_TIMEOUT:
        m_timers->KillTimer(id);
        if (!m_sending)
            break;
        StopSending();
        sendlistui::AfterTimeOut(this, m_frame, *m_timers, TIMER_RESEND, kResendDelayMs,
                                 QStringLiteral("传真发送列表   提交超时，准备重发！"),
                                 QStringLiteral("提交传真超时，请检查网络连接!"));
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

void DLG_SendFax::MarkFaxPagesStale()
{
    // The pending and sent fax lists and the fax send log reload when next shown.
    sendlistui::MarkPagesStale(m_frame, {"CFFaxDF", "CFFaxYF", "CFFaxLog"});
}
