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
#include "platform/ui/ModalRun.h"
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
#include "shell/sendlist/ui/SendListSteps.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

using platform::Prompts;

using sendlistui::Warn;

// ---------------------------------------------------------------------------------------
// Saving.

int DLG_SendFax::SaveList(int force)
{
    // With force 0 an unchanged list counts as saved and 1 comes back with nothing written. The
    // send and save buttons pass 1, so the checks below run for them even when nothing changed.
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
    // Null ends the save before anything is written. BeginSave also finishes the rows of an
    // earlier save first.
    QDateTime schedule;
    CAdoConnection* db = BeginSave(schedule);
    if (!db)
        return 0;
    // The values follow the placeholders of both statements: state, file id and title, five paths,
    // then the time, nine in all. The tenth placeholder, BoxID or CreateTime, is not among them.
    AdoParams values = {CAdoVariant(m_sent ? QStringLiteral("1") : QStringLiteral("0")),
                        CAdoVariant(int32_t(m_fileId)), CAdoVariant(title)};
    for (const QString& path : m_paths)
        values << CAdoVariant(path);
    values << (schedule.isValid() ? CAdoVariant(COleDateTime::FromQDateTime(schedule)) : CAdoVariant(nullptr));
    // A 1 from here means the box row is stored; the item rows are only started. OnSendButton
    // therefore calls FinishItemsSave before it takes the send order.
    return StoreBox(db,
                    QStringLiteral("update faxbox set BoxType=?, FaxUpID=?, Title=?, FileName1=?, FileName2=?, "
                                   "FileName3=?, FileName4=?, FileName5=?, Timer=? where BoxID=?"),
                    QStringLiteral("insert into faxbox (BoxType, FaxUpID, Title, FileName1, FileName2, FileName3, "
                                   "FileName4, FileName5, Timer, CreateTime) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values, title, schedule);
}

// ---------------------------------------------------------------------------------------
// Loading and starting lists.

int DLG_SendFax::NewList()
{
    // The check for a running send comes first, so the save question is not asked during a run. A
    // 0 from either leaves the list as it is.
    if (RefuseWhileSending() || !QuerySaveList())
        return 0;
    ResetList();
    return 1;
}

int DLG_SendFax::QuerySaveList()
{
    return AskSaveList([this] { return SaveList(0); }, [this] { ResetList(); });
}

int DLG_SendFax::LoadList(int boxId)
{
    // Loaded from a page as one step: what the user does while it waits acts on no half-loaded list.
    const platform::InputStep step(this);
    int result = 0;
    const std::unique_ptr<CAdoRecordSet> found = OpenBoxToLoad(
        boxId, m_boxId, platform::MB_ICONWARNING,
        QStringLiteral("select BoxType, FaxUpID, Title, FileName1, FileName2, FileName3, FileName4, FileName5, Timer "
                       "from faxbox where BoxID=?"),
        result);
    // Without a record set, the result filled in by OpenBoxToLoad is the answer, and the current
    // list has not been touched here.
    if (!found)
        return result;
    CAdoRecordSet& box = *found;
    QString type, title;
    CAdoVariant upId;
    COleDateTime timer;
    box.GetValueString(0, type);
    box.GetCollect(1, upId);
    box.GetValueString(2, title);
    // Columns go by the select's order: k = 0 to 4 reads columns 3 to 7, and column 8 is the time.
    // The full path stays in m_paths for the upload; the edit shows only the file name.
    for (int k = 0; k < kAttachments; ++k) {
        box.GetValueString(3 + k, m_paths[size_t(k)]);
        m_files[size_t(k)]->setText(FileNamePart(m_paths[size_t(k)]));
    }
    const bool hasTimer = box.GetCollect(8, timer) && timer.GetStatus() == COleDateTime::valid;
    box.Close();

    // Text that is no number, or empty, converts to 0 and so loads as an unsent list.
    m_sent = type.trimmed().toInt() != 0;
    m_fileId = int(upId.Integer());
    m_title->setText(title);
    sendlistui::ShowSchedule(m_schedule, m_date, m_time, hasTimer, timer);
    OnScheduleClicked();
    // Needs m_sent as set above: a sent list is locked, with only the new and resend buttons
    // enabled again.
    ShowLoadedState();
    // LoadRows reads the columns by position, so their order here must stay. It also empties the
    // old rows and sets m_boxId.
    LoadRows(Database(),
             QStringLiteral("select Name, FaxNum, GroupID, Status, ItemID from faxitem where BoxID=? order by ItemID"),
             boxId);
    // Cleared only after the rows are in, because EndRow marks the list changed.
    m_changed = false;
    m_attachmentsChanged = false;
    activateWindow();
    return 1;
}

void DLG_SendFax::ResetUpload()
{
    m_nextAttachment = 1;
    m_uploaded = 0;
    CloseAttachment();
}

void DLG_SendFax::CloseAttachment()
{
    // A null m_file is also the sign that no attachment is in progress, which makes
    // UploadNextChunk look for the next one.
    m_file.reset();
    m_fileAttachment = 0;
    m_fileLength = 0;
    m_bytesSent = 0;
}

int DLG_SendFax::RequestFileId()
{
    auto request = platform::ZeroRecord<faxmms::FaxFileIdRequest>();
    request.CorpID = CorpId();
    request.UserID = UserId();
    shell::SetWide(request.Title, m_title->text());
    // Reuse is offered only for a known file id whose attachments have not changed since.
    // Otherwise, or on a no, ReuseFileID keeps its 0.
    if (!m_attachmentsChanged && m_fileId > 0) {
        const int answer = Prompts::MessageBox(
            this, QStringLiteral("是否继续使用上次已上传的传真附件！\r\n如果附件已修改过请选择\"否\"。"),
            QStringLiteral("提示"), platform::MB_YESNO | platform::MB_ICONQUESTION);
        if (answer == platform::IDYES)
            request.ReuseFileID = m_fileId;
    }
    Send(CMD_FAX_FILE_ID, platform::RecordBytes(request));
    setWindowTitle(QStringLiteral("正在取传真附件ID..."));
    // 1 tells RunStage that a request is in flight; the run then waits for the reply or the
    // time-out.
    return 1;
}

int DLG_SendFax::UploadNextChunk()
{
    if (!m_file) {
        for (int k = m_nextAttachment; k <= kAttachments; ++k) {
            // Moved on before the file is tried, so no attachment is taken twice. With only 1 and
            // 3 filled, the first search leaves 2 here, the second passes over 2, opens 3 and
            // leaves 4.
            m_nextAttachment = k + 1;
            const QString& path = m_paths[size_t(k - 1)];
            if (path.isEmpty())
                continue;
            auto file = std::make_unique<QFile>(path);
            // An empty file is treated like one that cannot be opened: the user chooses between
            // going on without it and ending the run.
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
            // m_uploaded counts attachments the platform confirmed as whole, so skipping every
            // file ends the run here.
            if (m_uploaded == 0) {
                Warn(this, QStringLiteral("没有上传任何传真附件，不能继续发送！"));
                return 0;
            }
            m_attachmentsChanged = false;
            m_stage = STAGE_SUBMIT;
            RunStage();
            // The nested RunStage has already dealt with the submit stage. Returning 0 would make
            // the outer one run its closing steps as well.
            return 1;
        }
    }
    // The last chunk is whatever remains. m_bytesSent is raised before the read, so SentAfter in
    // the header includes this chunk.
    const qint64 n = std::min<qint64>(faxmms::kFaxChunkBytes, m_fileLength - m_bytesSent);
    m_bytesSent += n;
    auto head = platform::ZeroRecord<faxmms::FaxUploadHeader>();
    head.CorpID = CorpId();
    head.UserID = UserId();
    head.FileID = m_fileId;
    head.Attachment = m_fileAttachment;
    head.FileLength = int32_t(m_fileLength);
    head.SentAfter = int32_t(m_bytesSent);
    head.ChunkLength = int32_t(n);
    shell::SetWide(head.FileName, m_files[size_t(m_fileAttachment - 1)]->text());
    QByteArray body = platform::RecordBytes(head);
    // The body is the header followed directly by n file bytes, read straight into the enlarged
    // buffer.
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
    // Title and schedule are those StoreBox kept at the last save, not what the controls show now.
    auto head = platform::ZeroRecord<faxmms::FaxSubmitHeader>();
    head.CorpID = CorpId();
    head.UserID = UserId();
    head.FileID = m_fileId;
    head.Schedule = m_keptSchedule;
    shell::SetWide(head.Title, m_savedTitle);
    return SubmitBatch(head, faxmms::FaxBatchSize(m_frame ? m_frame->Settings().SubmitSpeed : 2), CMD_FAX_SUBMIT);
}

int DLG_SendFax::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    const uint32_t code = uint32_t(block.Code);
    if (code != CMD_FAX_FILE_ID && code != CMD_FAX_UPLOAD && code != CMD_FAX_SUBMIT)
        return 0;
    // False for a late reply, after a stop or a time-out. Late file id and upload replies are
    // dropped, since they must not move the run; late submit replies still update rows.
    const bool current = TakeReply(code);
    if (code == CMD_FAX_FILE_ID) {
        if (current)
            OnFileIdReply<faxmms::FaxFileIdReply>(body);
        return 1;
    }
    if (code == CMD_FAX_UPLOAD) {
        if (!current)
            return 1;
        const auto reply = platform::ReadRecord<faxmms::FaxUploadReply>(body);
        // A platform that holds less than the whole file once all of it went is a failure too.
        const bool whole = reply && reply->Held >= reply->FileLength;
        // Holding part of the file is normal while chunks remain: 4 of 10 bytes sent and held just
        // leads to the next chunk. Once all 10 went, holding fewer ends the run.
        if (!reply || reply->Ok == 0 || (!whole && m_file && m_bytesSent >= m_fileLength)) {
            CloseAttachment();
            StopRun(QStringLiteral("上传附件失败，无法发送传真！"));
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
            StopRun(QStringLiteral("传真提交出错,未知原因!"));
        return 1;
    }
    // Rows and results are handled for late replies too, but true comes back only for the current
    // reply without a stop. On a stop, OnSubmitItems has already ended the run itself.
    if (OnSubmitItems(head->Error, head->Count, body.sliced(sizeof(faxmms::FaxSubmitReplyHeader)), {}, head->FileID,
                      PRAVLEN_WIDE(*head, faxmms::FaxSubmitReplyHeader, Title), 0, current))
        RunStage();
    return 1;
}

void DLG_SendFax::MarkListPagesStale()
{
    // The pending and sent fax lists and the fax send log reload when next shown.
    sendlistui::MarkPagesStale(m_frame, {"CFFaxDF", "CFFaxYF", "CFFaxLog"});
}
