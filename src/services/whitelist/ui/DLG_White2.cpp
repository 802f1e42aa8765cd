/*
 * Runs the white-list dialog: it looks up, adds, deletes and resets single numbers and uploads
 * imported ones in batches. Requests leave through the session's send function; answers come back
 * through OnServerReply, which picks the handler by command code. m_found carries the record of
 * the last successful query to a delete or reset. An upload is a chain in which an accepted reply
 * advances m_next and triggers the next batch, until the total is reached or StopUpload breaks it.
 * m_uploading tells whether such replies still count.
 */
#include "services/whitelist/ui/DLG_White2.h"

#include "foundation/TextHelpers.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/RunButton.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/SessionServices.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstring>

using platform::Prompts;

namespace {

Q_LOGGING_CATEGORY(lcWhiteList, "pravlen.whitelist")

const QString kInfo = QStringLiteral("信息");
const QString kWhiteError = QStringLiteral("错误");
const QString kUploadText = QStringLiteral("上传白名单号码");

QPushButton* PlacedButton(QWidget* parent, const QString& text, int id, const QRect& at)
{
    auto* b = new QPushButton(text, parent);
    platform::SetControlId(b, id);
    b->setGeometry(at);
    return b;
}

// An id of 0 marks a plain caption that code does not look up, so no control id is set.
QLabel* Label(QWidget* parent, int id, const QRect& at)
{
    auto* l = new QLabel(parent);
    if (id)
        platform::SetControlId(l, id);
    l->setGeometry(at);
    return l;
}

}  // namespace

DLG_White2::DLG_White2(WhiteListSession session, QWidget* parent) : QDialog(parent), m_session(std::move(session))
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("白名单管理"));
    setFixedSize(440, 330);

    auto* queryGroup = new QGroupBox(QStringLiteral("白名单查询"), this);
    queryGroup->setGeometry(10, 8, 420, 160);
    Label(queryGroup, 0, {12, 26, 60, 24})->setText(QStringLiteral("手机号码"));
    m_number = new QLineEdit(queryGroup);
    platform::LimitText(m_number, 16);
    m_number->setGeometry(76, 26, 150, 24);
    platform::SetControlId(m_number, IDC_NUMBER);
    m_query = PlacedButton(queryGroup, QStringLiteral("查询"), IDC_QUERY, {234, 25, 84, 26});
    m_query->setDefault(true);
    m_add = PlacedButton(queryGroup, QStringLiteral("添加"), IDC_ADD, {324, 25, 84, 26});
    m_state = Label(queryGroup, IDC_STATE, {12, 60, 214, 22});
    m_joined = Label(queryGroup, IDC_JOINED, {12, 86, 214, 22});
    m_delete = PlacedButton(queryGroup, QStringLiteral("删除"), IDC_DELETE, {234, 58, 84, 26});
    m_reset = PlacedButton(queryGroup, QStringLiteral("重置"), IDC_RESET, {324, 58, 84, 26});
    m_totalText = Label(queryGroup, IDC_TOTAL, {12, 124, 130, 22});
    m_passedText = Label(queryGroup, IDC_PASSED, {146, 124, 130, 22});
    m_pendingText = Label(queryGroup, IDC_PENDING, {280, 124, 130, 22});

    auto* importGroup = new QGroupBox(QStringLiteral("白名单导入"), this);
    importGroup->setGeometry(10, 176, 420, 144);
    Label(importGroup, 0, {12, 26, 60, 24})->setText(QStringLiteral("号码数量"));
    m_imported = new QLineEdit(importGroup);
    m_imported->setReadOnly(true);
    m_imported->setGeometry(76, 26, 150, 24);
    platform::SetControlId(m_imported, IDC_IMPORTED);
    m_import = PlacedButton(importGroup, QStringLiteral("导入号码"), IDC_IMPORT, {234, 25, 174, 26});
    m_filter = new QCheckBox(QStringLiteral("过滤本地黑名单"), importGroup);
    platform::SetControlId(m_filter, IDC_FILTER_BLACKLIST);
    m_filter->setGeometry(12, 60, 190, 22);
    m_reReportBox = new QCheckBox(QStringLiteral("已存在号码重新报备"), importGroup);
    platform::SetControlId(m_reReportBox, IDC_REREPORT);
    m_reReportBox->setGeometry(210, 60, 198, 22);
    m_upload = PlacedButton(importGroup, kUploadText, IDC_UPLOAD, {12, 92, 150, 28});
    m_progress = new QProgressBar(importGroup);
    platform::SetControlId(m_progress, IDC_PROGRESS);
    m_progress->setGeometry(170, 96, 238, 20);
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    connect(m_query, &QPushButton::clicked, this, &DLG_White2::OnQuery);
    connect(m_add, &QPushButton::clicked, this, &DLG_White2::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &DLG_White2::OnDelete);
    connect(m_reset, &QPushButton::clicked, this, &DLG_White2::OnReset);
    connect(m_import, &QPushButton::clicked, this, &DLG_White2::OnImport);
    // The one button both starts and stops an upload, so the helper also gets a test for a running
    // upload; OnUpload tells the two clicks apart by the same flag.
    platform::ConnectRunButton(m_upload, this, [this] { return m_uploading; }, [this] { OnUpload(); });
    // textChanged fires for text set by code as well as for typing, so a found record does not
    // outlast the number it was looked up by.
    connect(m_number, &QLineEdit::textChanged, this, &DLG_White2::OnNumberChange);

    // Opening: both boxes clear, delete and reset off, the totals of the opening reply.
    m_delete->setEnabled(false);
    m_reset->setEnabled(false);
    // Zeros stand here until SetQueryResult brings the real totals.
    ShowTotals(0, 0, 0);
}

DLG_White2::~DLG_White2() = default;

// Takes the opening reply at any length: fields missing from a short body stay zero and surplus
// bytes are dropped. It leaves m_found alone, so delete and reset remain off until a number has
// been queried.
void DLG_White2::SetQueryResult(QByteArrayView reply)
{
    m_opened = platform::ZeroRecord<whitelist::WhiteQueryReply>();
    std::memcpy(&m_opened, reply.data(), size_t(std::min<qsizetype>(reply.size(), sizeof m_opened)));
    ShowTotals(m_opened.Total, m_opened.Passed, m_opened.Pending);
}

void DLG_White2::ShowTotals(int32_t total, int32_t passed, int32_t pending)
{
    m_totalText->setText(QStringLiteral("总数量:%1").arg(total));
    m_passedText->setText(QStringLiteral("已通过:%1").arg(passed));
    m_pendingText->setText(QStringLiteral("待审核:%1").arg(pending));
}

// Texts, buttons and m_found are dropped together, because delete and reset may be enabled only
// while m_found holds a positive key. It runs before a query or an edit is sent, so an answer that
// fails or stays away leaves no old record to act on.
void DLG_White2::ClearQueryState()
{
    m_state->clear();
    m_joined->clear();
    m_delete->setEnabled(false);
    m_reset->setEnabled(false);
    m_found = platform::ZeroRecord<whitelist::WhiteQueryReply>();
}

bool DLG_White2::Send(uint32_t code, QByteArray body)
{
    // An unset send function yields false instead of being called.
    return m_session.send && m_session.send(code, std::move(body));
}

void DLG_White2::OnQuery()
{
    const QString number = m_number->text();
    if (number.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请输入需要查询的手机号码。"), kInfo, platform::MB_ICONINFORMATION);
        m_number->setFocus();
        return;
    }
    ClearQueryState();
    // Mode 1 asks for this number along with the totals, and OnQueryReply expects the same mode
    // back. The number goes out normalised while the field keeps what was typed.
    Send(CMD_QUERY_WHITELIST,
         whitelist::MakeQueryRequest(m_session.corpId, m_session.userId, 1, NormalizeMobile(number)));
}

void DLG_White2::OnAdd()
{
    const QString number = NormalizeMobile(m_number->text());
    // This test looks at the typed text and the next one at the normalised number, so an empty
    // field and a wrong number get different messages.
    if (m_number->text().isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请输入需要查询的手机号码。"), kInfo, platform::MB_ICONINFORMATION);
        m_number->setFocus();
        return;
    }
    if (number.isEmpty() || !IsValidNumber(number)) {
        Prompts::MessageBox(this, QStringLiteral("请输入正确的手机号码。"), kInfo, platform::MB_ICONINFORMATION);
        m_number->setFocus();
        return;
    }
    ClearQueryState();
    // Key 0, because an add refers to no stored record and needs no query beforehand.
    Send(CMD_EDIT_WHITELIST,
         whitelist::MakeEditRequest(m_session.corpId, m_session.userId, whitelist::EDIT_ADD, 0, number));
}

void DLG_White2::OnDelete()
{
    SendStoredEdit(whitelist::EDIT_DELETE);
}

void DLG_White2::OnReset()
{
    SendStoredEdit(whitelist::EDIT_RESET);
}

void DLG_White2::SendStoredEdit(int32_t operation)
{
    // Delete and reset act on the record the last query found (the same text for both).
    if (m_found.RecordKey <= 0) {
        Prompts::MessageBox(this, QStringLiteral("请先查询白名单记录，再进行删除操作。"), kInfo,
                            platform::MB_ICONINFORMATION);
        m_number->setFocus();
        return;
    }
    // Copied before ClearQueryState empties m_found; otherwise key 0 and an empty number would be
    // sent. The clearing also disables both buttons, so a second click cannot repeat the edit: the
    // number must be queried again first.
    const whitelist::WhiteQueryReply found = m_found;
    ClearQueryState();
    // Sends the number as the list holds it, not the text of the input field.
    Send(CMD_EDIT_WHITELIST, whitelist::MakeEditRequest(m_session.corpId, m_session.userId, operation, found.RecordKey,
                                                        shell::GetWide(found.Recorded)));
}

void DLG_White2::OnNumberChange()
{
    // Even one changed digit voids the found record, so a delete cannot hit a number other than
    // the one shown.
    ClearQueryState();
}

void DLG_White2::OnServerReply(uint32_t code, QByteArrayView body)
{
    switch (code) {
    case CMD_QUERY_WHITELIST: OnQueryReply(body); break;
    case CMD_EDIT_WHITELIST: OnEditReply(body); break;
    case CMD_UPLOAD_WHITELIST: OnUploadReply(body); break;
    default: break;
    }
}

void DLG_White2::OnQueryReply(QByteArrayView body)
{
    const auto reply = whitelist::ReadQueryReply(body);
    if (!reply) {
        qCWarning(lcWhiteList) << "white-list query reply too short:" << body.size();
        return;
    }
    // OnQuery has already cleared the result lines and buttons, so a failed query leaves them
    // empty.
    if (reply->Result != 1)
        return;
    // The totals come with both modes and are shown first; everything below needs the answer to a
    // single number.
    ShowTotals(reply->Total, reply->Passed, reply->Pending);
    if (reply->Mode != 1) {
        Prompts::MessageBox(this, QStringLiteral("查询异常，请检查。"), kWhiteError, platform::MB_ICONWARNING);
        return;
    }
    if (reply->RecordKey <= 0) {
        // There is no recorded number to show here, so the one asked for is named. m_found stays
        // zero and both buttons stay off.
        m_state->setText(QStringLiteral("%1 无记录").arg(shell::GetWide(reply->Asked)));
        return;
    }
    const QString recorded = shell::GetWide(reply->Recorded);
    m_state->setText(reply->State == 1 ? QStringLiteral("%1 已通过").arg(recorded)
                                       : QStringLiteral("%1 待审核").arg(recorded));
    const SYSTEMTIME joined = reply->Joined;
    // Month 3 shows as 03. asprintf takes its format as UTF-8, so the literal must be compiled to
    // UTF-8 for the Chinese text to come out right.
    m_joined->setText(QString::asprintf("加入时间 %04d.%02d.%02d", joined.wYear, joined.wMonth, joined.wDay));
    m_delete->setEnabled(true);
    m_reset->setEnabled(true);
    // Buttons and record become valid together; SendStoredEdit relies on the positive key stored
    // here.
    m_found = *reply;
}

void DLG_White2::OnEditReply(QByteArrayView body)
{
    const auto reply = whitelist::ReadEditReply(body);
    if (!reply) {
        qCWarning(lcWhiteList) << "white-list edit reply too short:" << body.size();
        return;
    }
    const bool ok = reply->result == 1;
    // After a failure the totals already on screen stay.
    if (ok)
        ShowTotals(reply->total, reply->passed, reply->pending);
    QString text;
    // The operation is taken from the reply itself, so the dialog need not remember which edit is
    // pending.
    switch (reply->operation) {
    case whitelist::EDIT_DELETE:
        text = ok ? QStringLiteral("删除白名单号码成功。") : QStringLiteral("删除白名单号码成功失败。");
        break;
    case whitelist::EDIT_RESET:
        text = ok ? QStringLiteral("重置白名单号码状态成功，请等待审核后生效。") : QStringLiteral("重置白名单号码状态成功失败。");
        break;
    case whitelist::EDIT_ADD:
        text = ok ? QStringLiteral("添加白名单成功，如果需要添加多个号码，建议使用导入功能。")
                  : QStringLiteral("添加白名单失败，请检查号码是否重复、是否为移动号码。");
        break;
    default:
        // An unknown operation gets no message, though a successful one has already updated the
        // totals.
        return;
    }
    Prompts::MessageBox(this, text, ok ? kInfo : kWhiteError, ok ? platform::MB_ICONINFORMATION : platform::MB_ICONWARNING);
}

// Receives one row of the import. Invalid, blacklisted and repeated numbers do not enter the set
// and raise no message here.
void DLG_White2::AddNumber(const _PAddress& row)
{
    // A completely filled Mobile has no terminating zero; the search then stops at the end of the
    // array, so the view stays inside it.
    const char16_t* end = std::find(std::begin(row.Mobile), std::end(row.Mobile), u'\0');
    m_set.Add(QStringView(row.Mobile, end), m_filterBlacklist ? m_session.database : nullptr);
}

void DLG_White2::OnImport()
{
    // Read once before the import, so the same filter choice applies to all its rows.
    m_filterBlacklist = m_filter->isChecked();
    m_reReport = m_reReportBox->isChecked();
    // A runner that has been set replaces the wizard and is given the dialog to work on.
    if (m_importRunner) {
        m_importRunner(this);
    } else {
        const ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("手机号码"), 7)};
        DLG_User_InportP2 wizard(this);
        // The wizard hands its rows to this dialog as its sink, which is how they reach m_set.
        wizard.SetSink(this);
        wizard.SetFields(fields, 1, IMPORT_WHITE_LIST);
        wizard.DoModal();
    }
    // Shows the size of the whole set, not of this import: 100 numbers followed by 60 of which 10
    // are repeats show 150.
    m_imported->setText(QString::number(m_set.Count()));
}

void DLG_White2::OnUpload()
{
    // While an upload runs, the click means stop.
    if (m_uploading) {
        StopUpload(true);
        return;
    }
    // Read again, as the box may have changed since the import; the value then holds for all
    // batches of this upload.
    m_reReport = m_reReportBox->isChecked();
    if (m_set.Count() <= 0) {
        Prompts::MessageBox(this, QStringLiteral("请先导入号码后再上传！"), kWhiteError, platform::MB_ICONWARNING);
        m_upload->setFocus();
        return;
    }
    m_total = m_set.Count();
    m_next = m_accepted = m_refused = 0;
    m_progress->setRange(0, m_total);
    m_progress->setValue(0);
    // The set must not grow during an upload: new numbers would shift the sorted indexes that
    // m_next counts in, and m_total would no longer fit.
    m_import->setEnabled(false);
    m_upload->setText(QStringLiteral("停止上传"));
    // Set before the first batch, since UploadNextBatch returns at once without it.
    m_uploading = true;
    UploadNextBatch();
}

void DLG_White2::UploadNextBatch()
{
    if (!m_uploading)
        return;
    // With 300 numbers, each batch fully confirmed, the batches hold 128, 128 and 44; then m_next
    // is 300, n is 0 and the upload is finished.
    const int n = std::min(whitelist::kUploadBatch, m_total - m_next);
    if (n <= 0) {
        // Cleared before the message opens, so a late good reply that arrives meanwhile is
        // ignored.
        m_uploading = false;
        Prompts::MessageBox(this,
                            QStringLiteral("上传白名单号码成功，共:%1，成功:%2，失败:%3").arg(m_next).arg(m_accepted).arg(m_refused),
                            QStringLiteral("消息"), platform::MB_ICONINFORMATION);
        // Ends through done rather than reject, so OnClose does not ask about imported numbers
        // that have just been uploaded.
        done(QDialog::Accepted);
        return;
    }
    Send(CMD_UPLOAD_WHITELIST, whitelist::MakeUploadRequest(m_session.corpId, m_session.userId, m_reReport, m_total,
                                                            m_next, n, m_set));
}

// Ends a running upload and makes the controls ready for a new one. m_set is kept, so the next
// upload starts again at index 0 with all numbers.
void DLG_White2::StopUpload(bool announce)
{
    m_uploading = false;
    // The message comes before the reset below because it reports the counters. A caller that has
    // already shown an error passes false.
    if (announce)
        Prompts::MessageBox(this,
                            QStringLiteral("上传白名单号码停止，已上传:%1，成功:%2，失败:%3").arg(m_next).arg(m_accepted).arg(m_refused),
                            QStringLiteral("消息"), platform::MB_ICONINFORMATION);
    m_total = m_next = m_accepted = m_refused = 0;
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_import->setEnabled(true);
    m_upload->setText(kUploadText);
}

void DLG_White2::OnUploadReply(QByteArrayView body)
{
    const auto reply = whitelist::ReadUploadReply(body);
    // A batch must move the upload on; a reply that does not would send the same batch again
    // and again.
    const bool ok = reply && reply->result == 1 && (!m_uploading || reply->next > m_next);
    if (ok) {
        // Only a reply to a batch in flight moves an upload on; a late one after a stop is
        // ignored.
        if (!m_uploading)
            return;
        // The reply gives an absolute index. Limiting it to the total keeps the progress bar in
        // range: with 300 numbers, a next of 400 becomes 300 and ends the upload.
        m_next = std::min(reply->next, m_total);
        // These counts belong to one batch and are summed, unlike the index above.
        m_accepted += reply->accepted;
        m_refused += reply->refused;
        m_progress->setValue(m_next);
        // The next batch goes out only after the previous one was answered, so one is in flight at
        // a time.
        UploadNextBatch();
        return;
    }
    // A reply that was read but reports failure, or does not advance, skips this log line and
    // shares the message below.
    if (!reply)
        qCWarning(lcWhiteList) << "white-list upload reply too short:" << body.size();
    Prompts::MessageBox(this, QStringLiteral("上传白名单产生未知错误！"), kWhiteError, platform::MB_ICONWARNING);
    // The error has just been shown, so StopUpload only resets. Without a running upload there is
    // nothing to reset.
    if (m_uploading)
        StopUpload(false);
}

// Asks before work is lost and returns whether the dialog closed. A running upload takes
// precedence over numbers merely imported; with neither, it closes without a question. "No" is the
// preset button, so a hasty Enter keeps the dialog open.
bool DLG_White2::OnClose()
{
    QString question;
    if (m_uploading)
        question = QStringLiteral("正在上传白名单号码，是否确认中断操作？");
    else if (m_set.Count() > 0)
        question = QStringLiteral("已导入号码数据，需要执行\"上传白名单\"才生效。\r\n是否放弃上传而退出？");
    if (!question.isEmpty()
        && Prompts::MessageBox(this, question, QStringLiteral("提问"),
                               platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
               != platform::IDYES)
        return false;
    // Cleared first, so a good reply arriving after the close sends no further batch.
    m_uploading = false;
    // The base version is named on purpose: this class's reject calls OnClose, which would ask
    // again without end.
    QDialog::reject();
    return true;
}

void DLG_White2::done(int result)
{
    // Marks a close that has already been decided. A close event raised inside QDialog::done must
    // be accepted; without the flag closeEvent would refuse it and ask the questions again.
    m_closing = true;
    QDialog::done(result);
    m_closing = false;
}

void DLG_White2::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The window's own close is refused and OnClose decides; after a yes it closes the dialog
    // through reject and done.
    event->ignore();
    OnClose();
}

void DLG_White2::reject()
{
    // Esc asks the close box's questions too: an upload or an import is not lost by a key.
    OnClose();
}

void DLG_White2::Register(postlogin::SessionServices& services, CMainFrame* frame)
{
    // The functions stored in services may outlive the frame. QPointer turns null when the frame
    // is destroyed, and the functions that use it test it first.
    QPointer<CMainFrame> owner(frame);
    services.makeWhiteListDialog = [owner](QWidget* parent, QByteArrayView record) -> QDialog* {
        if (!owner)
            return nullptr;
        // The ids and the database are taken when the dialog is made; later changes in the frame
        // do not reach an open dialog.
        WhiteListSession session;
        session.corpId = owner->m_nCorpID;
        session.userId = owner->m_nUserID;
        session.database = owner->GetDatabase();
        // Checks the frame on each send, since it may go away while the dialog is open; the send
        // then reports false.
        session.send = [owner](uint32_t code, QByteArray body) { return owner && owner->SendRequest(code, std::move(body)); };
        auto* dialog = new DLG_White2(std::move(session), parent);
        // Fills in the totals before the caller gets the dialog to show.
        dialog->SetQueryResult(record);
        return dialog;
    };
    services.whiteListReply = [](QDialog* dialog, uint32_t code, QByteArrayView reply) {
        // For a dialog of another class, or a null one, the cast gives null and the reply is
        // dropped.
        if (auto* white = qobject_cast<DLG_White2*>(dialog))
            white->OnServerReply(code, reply);
    };
}
