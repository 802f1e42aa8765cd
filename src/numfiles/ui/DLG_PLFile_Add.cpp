/*
 * Collects phone numbers and uploads them as one file, driven by events rather than by one long
 * call. A timer started in the constructor leads to BuildNumberFile, which sets m_ready; only then
 * does AddNumber take imported rows into m_store. OnUpload writes the store to disk, loads the
 * bytes into m_cursor and sends the begin request through the owner page. From there each good
 * reply, passed on by that page to OnServerReply, triggers SendNextChunk until the cursor reports
 * Done. m_uploading and m_cursor together mark a running upload, and StopUpload clears both.
 */
#include "numfiles/ui/DLG_PLFile_Add.h"

#include "numfiles/NumberFileWriter.h"
#include "numfiles/ui/CFPLFile.h"
#include "platform/ControlId.h"
#include "platform/DataFolder.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/RunButton.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

using namespace numfiles;
using platform::Prompts;

namespace {

const QString kError = QStringLiteral("错误");
const QString kUploadText = QStringLiteral("上传号码文件");
const QString kStopText = QStringLiteral("停止上传");

// The writer is a function-local static: it is made at first use and shared by all dialogs, so a
// replacement stays in force until the next SetFileWriter call.
DLG_PLFile_Add::FileWriter& Writer()
{
    static DLG_PLFile_Add::FileWriter writer = numfiles::WriteNumberFile;
    return writer;
}

}  // namespace

void DLG_PLFile_Add::SetFileWriter(FileWriter writer)
{
    // The callers of Writer() do not test for an empty function, and calling an empty
    // std::function throws, so the default takes its place here.
    Writer() = writer ? std::move(writer) : DLG_PLFile_Add::FileWriter(numfiles::WriteNumberFile);
}

DLG_PLFile_Add::DLG_PLFile_Add(CFPLFile* owner) : QDialog(owner), m_owner(owner)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(kUploadText);
    setFixedSize(400, 166);

    auto label = [this](const QString& text, const QRect& at) {
        auto* l = new QLabel(text, this);
        l->setGeometry(at);
    };
    auto button = [this](const QString& text, int id, const QRect& at) {
        auto* b = new QPushButton(text, this);
        platform::SetControlId(b, id);
        b->setGeometry(at);
        return b;
    };
    auto check = [this](const QString& text, int id, const QRect& at) {
        auto* c = new QCheckBox(text, this);
        platform::SetControlId(c, id);
        c->setGeometry(at);
        return c;
    };
    label(QStringLiteral("文件描述："), {14, 16, 80, 24});
    m_description = new QLineEdit(this);
    platform::SetControlId(m_description, IDC_DESCRIPTION);
    platform::LimitText(m_description, kDescriptionChars);
    m_description->setGeometry(96, 16, 290, 24);
    label(QStringLiteral("号码数量："), {14, 50, 80, 24});
    m_count = new QLineEdit(this);
    platform::SetControlId(m_count, IDC_COUNT);
    m_count->setReadOnly(true);
    m_count->setGeometry(96, 50, 160, 24);
    m_import = button(QStringLiteral("导入号码"), IDC_IMPORT, {266, 49, 120, 26});
    m_skipDuplicates = check(QStringLiteral("过滤重复号码"), IDC_SKIP_DUPLICATES, {14, 86, 120, 22});
    m_skipBlacklisted = check(QStringLiteral("过滤本地黑名单"), IDC_SKIP_BLACKLISTED, {136, 86, 130, 22});
    m_withMessages = check(QStringLiteral("导入Dorema文件"), IDC_WITH_MESSAGES, {268, 86, 124, 22});
    m_upload = button(kUploadText, IDC_UPLOAD, {14, 124, 130, 28});
    m_upload->setDefault(true);
    m_progress = new QProgressBar(this);
    platform::SetControlId(m_progress, IDC_PROGRESS);
    m_progress->setGeometry(154, 128, 232, 20);
    // The range 0 to 1 with value 0 shows an empty bar; in Qt a range of 0 to 0 would show a busy
    // indicator instead.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    connect(m_import, &QPushButton::clicked, this, &DLG_PLFile_Add::OnImportNumbers);
    // One button starts and stops: OnUpload chooses by m_uploading, the same flag the first lambda
    // reports.
    platform::ConnectRunButton(m_upload, this, [this] { return m_uploading; }, [this] { OnUpload(); });

    ShowCount();
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    // The file is made from a timer and not here, because BuildNumberFile may end the dialog with
    // done(), which has to happen once DoModal is running.
    m_timers->SetTimer(1, 200);
}

DLG_PLFile_Add::~DLG_PLFile_Add() = default;

void DLG_PLFile_Add::Error(const QString& text)
{
    Prompts::MessageBox(this, text, kError, platform::MB_OK | platform::MB_ICONWARNING);
}

void DLG_PLFile_Add::ShowCount()
{
    m_count->setText(QString::number(m_store.Count()));
}

void DLG_PLFile_Add::OnTimer(unsigned id)
{
    if (id != 1)
        return;
    // Stopped before the work starts: a message box in BuildNumberFile runs its own event loop, in
    // which the timer could fire again.
    m_timers->KillTimer(1);
    BuildNumberFile();
}

void DLG_PLFile_Add::BuildNumberFile()
{
    // A fresh, empty file at every opening: an upload always sends a file whole.
    const QString folder = platform::AppFolder() + QStringLiteral("/Temp");
    platform::MakePrivateFolder(folder);
    m_path = folder + QLatin1Char('/') + kFileName;
    if (QFile::exists(m_path) && !QFile::remove(m_path)) {
        Error(QStringLiteral("文件冲突，建议重启后再试！"));
        done(platform::IDCANCEL);
        return;
    }
    QString error;
    // Writing an empty row list tries out the writer and the folder, so a failure shows before the
    // user has imported anything.
    if (!Writer()({}, m_path, &error)) {
        Prompts::MessageBox(this, error, QString(), platform::MB_OK);
        done(platform::IDCANCEL);
        return;
    }
    m_store.Clear();
    ShowCount();
    // Set last, after the store is cleared; until then AddNumber drops its rows.
    m_ready = true;
}

void DLG_PLFile_Add::AddNumber(const NumberFileEntry& row)
{
    if (!m_ready)
        return;
    m_store.Add(shell::GetWide(row.Mobile), shell::GetWide(row.Msg), m_filters);
}

void DLG_PLFile_Add::OnImportNumbers()
{
    // The boxes are read once per import, so a later tick affects only the next import and not the
    // rows already in the store.
    m_filters.skipDuplicates = m_skipDuplicates->isChecked();
    m_filters.withMessages = m_withMessages->isChecked();
    // Cleared first, or the blacklist of an earlier import would still apply after its box is
    // unticked.
    m_filters.isBlacklisted = {};
    if (m_skipBlacklisted->isChecked() && g_pMainFrame && g_pMainFrame->GetDatabase()) {
        m_filters.isBlacklisted = BlacklistFilter(g_pMainFrame->GetDatabase());
    }
    bool accepted = false;
    if (m_importRunner) {
        const int before = m_store.Count();
        m_importRunner(this);
        // The runner returns nothing, so a changed count stands for acceptance.
        accepted = m_store.Count() != before;
    } else {
        // The number field is always asked for; the message field joins it only in the two-field
        // mode.
        std::vector<ImportFieldDesc> fields{MakeImportField(QStringLiteral("手机号码"), 7)};
        if (m_filters.withMessages)
            fields.push_back(MakeImportField(QStringLiteral("短信内容"), 12));
        DLG_User_InportP2 wizard(this);
        wizard.SetSink(this);
        wizard.SetFields(fields.data(), int(fields.size()), IMPORT_NUMBER_FILE);
        accepted = wizard.DoModal() == platform::IDOK;
    }
    // Once rows are in the file its mode stays.
    if (accepted)
        m_withMessages->setEnabled(false);
    // Refreshed after a cancelled wizard too, since AddNumber may already have stored rows.
    ShowCount();
}

void DLG_PLFile_Add::OnUpload()
{
    if (m_uploading) {
        StopUpload();
        return;
    }
    const QString description = m_description->text();
    if (description.isEmpty()) {
        Error(QStringLiteral("文件描述不能为空，请输入！"));
        m_description->setFocus();
        return;
    }
    // Compares with the list the owner page has loaded; without an owner the check is skipped.
    if (m_owner && m_owner->IsDescriptionUsed(description)) {
        Error(QStringLiteral("文件描述已存在，请更换描述！"));
        m_description->setFocus();
        return;
    }
    if (m_store.Count() == 0) {
        Error(QStringLiteral("请先导入号码后再上传！"));
        m_upload->setFocus();
        return;
    }
    // The compact file is written from the store now; the store stays, so a refused or
    // stopped upload leaves the imports working.
    QString error;
    if (!Writer()(m_store.Rows(), m_path, &error)) {
        Prompts::MessageBox(this, error.isEmpty() ? QStringLiteral("文件错误，建议重启后再试！") : error, QString(),
                            platform::MB_OK);
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        Error(QStringLiteral("打开号码数据库错误，建议重启后再试！"));
        return;
    }
    // A file of exactly kMaxFileBytes still passes. The limit, 20M by the message, also keeps the
    // size within the int that setRange takes below.
    if (file.size() > kMaxFileBytes) {
        Error(QStringLiteral("不能上传超过20M的文件，请先缩小后再上传!"));
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got when reading fails midway, so a short read shows only in the
    // size.
    if (bytes.size() != file.size()) {
        Error(QStringLiteral("打开号码数据库错误，建议重启后再试！"));
        return;
    }
    const int32_t corpId = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    const int32_t userId = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    // The cursor works from the bytes in memory, so chunks do not depend on the file on disk.
    m_cursor.emplace(bytes, corpId, userId, m_store.Count());
    m_progress->setRange(0, int(bytes.size()));
    m_progress->setValue(0);
    // The description goes out with the begin request and the bytes are already taken, so neither
    // may change during the upload.
    m_description->setReadOnly(true);
    m_import->setEnabled(false);
    m_upload->setText(kStopText);
    // Set before Send, as SendNextChunk does nothing without it: even a reply delivered from
    // within Send finds the upload ready. The first chunk waits for that reply, which brings the
    // file id.
    m_uploading = true;
    if (m_owner)
        m_owner->Send(CMD_NUMBER_FILE_BEGIN, MakeBeginRequest(corpId, userId, m_store.Count(), description));
}

// Ends the upload on this side only; no request tells the server. The store is untouched, so
// OnUpload can start over from the first byte with the same numbers.
void DLG_PLFile_Add::StopUpload()
{
    m_cursor.reset();
    m_uploading = false;
    m_description->setReadOnly(false);
    m_import->setEnabled(true);
    m_upload->setText(kUploadText);
}

int DLG_PLFile_Add::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    if (block.Code == int32_t(CMD_NUMBER_FILE_BEGIN)) {
        const auto reply = ReadBeginReply(body);
        if (reply && reply->fileId > 0) {
            if (m_cursor) {
                m_cursor->SetFileId(reply->fileId);
                m_cursor->SetOffset(0);
            }
            SendNextChunk();
        } else {
            // An unreadable reply has no message to show, so the box then comes up with empty
            // text.
            Prompts::MessageBox(this, reply ? reply->message : QString(), QStringLiteral("上传错误"),
                                platform::MB_OK | platform::MB_ICONWARNING);
            if (m_uploading)
                StopUpload();
        }
        return 1;
    }
    if (block.Code == int32_t(CMD_NUMBER_FILE_CHUNK)) {
        const auto reply = ReadChunkReply(body);
        if (reply && reply->result != 0) {
            if (m_cursor) {
                // The cursor gets the server's offset as it came, and NextChunk decides what
                // follows from it. Only the bar is clamped: with 10000 bytes, an offset of 12000
                // shows as 10000 and -1 as 0.
                m_cursor->SetOffset(reply->nextOffset);
                m_progress->setValue(int(std::clamp<int64_t>(reply->nextOffset, 0, m_cursor->Size())));
            }
            SendNextChunk();
        } else {
            Error(QStringLiteral("上传号码文件产生未知错误！"));
            if (m_uploading)
                StopUpload();
        }
        return 1;
    }
    return 0;
}

void DLG_PLFile_Add::SendNextChunk()
{
    if (!m_uploading || !m_cursor)
        return;   // a late reply after a stop sends nothing
    QByteArray request;
    switch (m_cursor->NextChunk(&request)) {
    case UploadCursor::Next::Done:
        // Cleared before the message box, whose event loop can still deliver replies; those then
        // send nothing.
        m_uploading = false;
        Prompts::MessageBox(this,
                            QStringLiteral("号码文件上传成功！\r\n号码文件属临时性质，视服务器资源使用情况，会对其进行自动清理。"),
                            QStringLiteral("消息"), platform::MB_OK | platform::MB_ICONINFORMATION);
        // IDOK tells CFPLFile::OnAdd to fetch the list again.
        done(platform::IDOK);
        return;
    case UploadCursor::Next::ReadError:
        Error(QStringLiteral("读取文件错误，上传文件失败！"));
        // StopUpload gives the controls back, so the dialog stays open for another try.
        StopUpload();
        return;
    case UploadCursor::Next::Chunk:
        if (m_owner)
            m_owner->Send(CMD_NUMBER_FILE_CHUNK, std::move(request));
        return;
    }
}

bool DLG_PLFile_Add::OnClose()
{
    // A running upload is abandoned without a question, and so is a dialog with no numbers.
    // Otherwise "No" is the preset button and keeps the dialog open.
    if (!m_uploading && m_store.Count() > 0
        && Prompts::MessageBox(this,
                               QStringLiteral("已导入号码数据，需要执行\"上传号码文件\"才生效。\r\n是否放弃上传而退出？"),
                               QStringLiteral("提问"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
               != platform::IDYES)
        return false;
    // Set before done(), so that a close event raised by it is accepted without asking a second
    // time.
    m_asked = true;
    done(platform::IDCANCEL);
    return true;
}

void DLG_PLFile_Add::closeEvent(QCloseEvent* event)
{
    // Ignoring the event is what keeps the dialog open when the user answers "No".
    if (m_asked || OnClose())
        event->accept();
    else
        event->ignore();
}
