/*
 * Keeps the list in step with the server's replies and runs the bulk import as a chain of single
 * add requests. OnImport fills m_upload, sends the first entry and blocks in the progress dialog;
 * while that runs its event loop, each add reply reaches OnServerReply, which advances
 * m_uploadIndex and has UploadNext send the following entry. m_uploading tells such a reply from
 * one to an ordinary add. Editing rebuilds the entry from the cell texts, so FillRow and OnModify
 * must agree on columns and wording.
 */
#include "services/reminders/ui/CFQueryFilt.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "services/reminders/ui/DLG_QueryFilt_Inport.h"
#include "services/reminders/ui/QueryEditors.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>
#include <QPointer>

using namespace reminders;

namespace {

// FillRow writes these texts and OnModify compares against them, spaces included, so both must go
// through the constants.
const QString kAllowText = QStringLiteral(" 允许 ");
const QString kForbidText = QStringLiteral(" 禁止 ");

}  // namespace

CFQueryFilt::CFQueryFilt(QWidget* parent)
    : CServiceListPage(parent, IDC_LIST, kColumns, {ListIcon(QColor(0xD0, 0x80, 0x20)), ListIcon(QColor(0x90, 0x90, 0x90))})
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFQueryFilt"));
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    if (g_pMainFrame) {
        // The router keeps the handler after the constructor ends; the QPointer turns null with
        // the page, so a late reply is dropped.
        QPointer<CFQueryFilt> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::QueryAuth, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply);
        });
    }
}

CFQueryFilt::~CFQueryFilt() = default;

bool CFQueryFilt::Allowed() const
{
    return g_pMainFrame && (g_pMainFrame->CompanyFlagsWord() & CompanyFlags::COMPANY_SMS_QUERY);
}

DLG_GetUser* CFQueryFilt::ProgressDialog()
{
    // Made on first use and then kept, so the reply handler and OnImport work on the same dialog,
    // and later imports reuse it.
    if (!m_progress) {
        m_progress = new DLG_GetUser(this);
        m_progress->SetTitle(QStringLiteral("正在导入鉴权名单,请稍候..."));
    }
    return m_progress;
}

void CFQueryFilt::RequestList()
{
    if (Allowed())
        Send(CMD_LIST_QUERY_AUTH, MakeListRequest(CorpId(), UserId()));
}

void CFQueryFilt::FillRow(int row, int32_t status, int32_t type, const QString& name, const QString& mobile,
                          const QString& remark)
{
    // Status and type are two-way here: 1 gives the first text, any other value the second. A type
    // of 2 would show as forbidden and go into the editor as 0.
    m_list->SetItemText(row, 1, status == 1 ? kSwitchOnText : kSwitchOffText);
    m_list->SetItemText(row, 2, type == 1 ? kAllowText : kForbidText);
    m_list->SetItemText(row, 3, name);
    m_list->SetItemText(row, 4, mobile);
    m_list->SetItemText(row, 5, remark);
}

void CFQueryFilt::AppendEntry(const _ANS_QueryFilt_Data& e)
{
    FillRow(AppendRow(e.FiltID), e.Status, e.Type, shell::GetWide(e.Name), shell::GetWide(e.Mobile), shell::GetWide(e.BZ));
}

int CFQueryFilt::OnServerReply(const dispatch::Reply& reply)
{
    switch (reply.code) {
    case CMD_LIST_QUERY_AUTH:
        MarkListed();
        m_list->setVisible(false);
        m_list->DeleteAllItems();
        for (const _ANS_QueryFilt_Data& e : ReadQueryFiltList(reply.body))
            AppendEntry(e);
        m_list->setVisible(true);
        return 1;
    case CMD_ADD_QUERY_AUTH: {
        const auto added = ReadQueryFiltAdded(reply.body);
        // False for an unreadable body as well as for a zero result.
        const bool accepted = added && added->result != 0;
        if (accepted)
            AppendEntry(added->entry);
        // A refused entry moves the upload on too, otherwise one refusal would stop the chain.
        // With three entries and the second refused, m_uploadIndex ends at 3 and m_uploadAccepted
        // at 2.
        if (m_uploading) {
            if (accepted)
                ++m_uploadAccepted;
            // Advanced before the two calls below: the progress shows replies taken, and
            // UploadNext sends the entry at the new index.
            ++m_uploadIndex;
            ProgressDialog()->SetProgress(int(m_upload.size()), int(m_uploadIndex));
            UploadNext();
        }
        return 1;
    }
    case CMD_MODIFY_QUERY_AUTH:
        // Only the row that still holds the entry changes.
        if (const auto changed = ReadQueryFiltChanged(reply.body);
            changed && changed->result != 0 && changed->mode == 0 && ReplyRow(changed->row, changed->record.FiltID) >= 0) {
            const QueryFiltRecord& r = changed->record;
            FillRow(ReplyRow(changed->row, r.FiltID), r.Status, r.Type, shell::GetWide(r.Name), shell::GetWide(r.Mobile), shell::GetWide(r.BZ));
        }
        return 1;
    case CMD_DELETE_QUERY_AUTH:
        ApplyDeleteReply(ReadDeleteReply(reply.body));
        return 1;
    default:
        return 0;
    }
}

bool CFQueryFilt::Edit(_ANS_QueryFilt_Data& entry)
{
    DLG_QueryFilt_Add editor(this);
    // Looks in column 4, where FillRow puts the mobile number, and passes on the id of the entry
    // being edited.
    editor.SetDuplicateTest([this](const QString& mobile, int32_t ownId) { return OtherRowHolds(4, mobile, ownId); });
    editor.SetEntry(entry);
    if (editor.DoModal() != QDialog::Accepted)
        return false;
    entry = editor.GetEntry();
    return true;
}

void CFQueryFilt::OnAdd()
{
    // Apart from the status, the new entry starts as zeros, so its type is 0, forbidden, until the
    // editor changes it.
    auto entry = platform::ZeroRecord<_ANS_QueryFilt_Data>();
    entry.Status = 1;
    if (Edit(entry))
        Send(CMD_ADD_QUERY_AUTH, platform::RecordBytes(ToRecord(entry, CorpId(), UserId())));
}

void CFQueryFilt::OnModify()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    auto entry = platform::ZeroRecord<_ANS_QueryFilt_Data>();
    if (RowId(row) >= 0) {
        entry.FiltID = RowId(row);
        entry.Status = m_list->ItemTextView(row, 1) == kSwitchOnText ? 1 : 0;
        entry.Type = m_list->ItemTextView(row, 2) == kAllowText ? 1 : 0;
        shell::SetWide(entry.Name, m_list->ItemTextView(row, 3));
        shell::SetWide(entry.Mobile, m_list->ItemTextView(row, 4));
        shell::SetWide(entry.BZ, m_list->ItemTextView(row, 5));
    }
    const int32_t field = RowField(row);   // taken now: the row may move while the editor is open
    if (Edit(entry))
        Send(CMD_MODIFY_QUERY_AUTH, MakeModifyRequest(field, ToRecord(entry, CorpId(), UserId())));
}

void CFQueryFilt::OnImport()
{
    AuthEntryList entries;
    {
        // The inner block destroys the import dialog before the upload starts; the entries are
        // taken out of it first.
        DLG_QueryFilt_Inport dialog(this);
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        entries = dialog.TakeEntries();
    }
    m_upload = std::move(entries);
    // Both counters restart here, since they keep their values from the previous import.
    m_uploadIndex = 0;
    m_uploadAccepted = 0;
    if (!m_upload.empty()) {
        // Set before the first request, so that its reply is counted as part of the upload.
        m_uploading = true;
        UploadNext();
        // Blocks until the progress dialog closes; the replies that drive the upload are handled
        // inside this call. Once the flag below is cleared, a reply that comes later still adds
        // its row but sends no further entry.
        ProgressDialog()->DoModal();
        m_uploading = false;
    }
    // An empty import skips the upload and comes straight here, and the message then reports 0.
    m_upload.clear();
    // Only the entries the server took count.
    platform::Prompts::MessageBox(this, QStringLiteral("导入地址本成功，共导入%1个有效用户!").arg(m_uploadAccepted),
                                  QStringLiteral("信息"), platform::MB_ICONINFORMATION);
}

void CFQueryFilt::UploadNext()
{
    // Past the last entry nothing is sent, which ends the chain. Entry must not be asked for an
    // index at or beyond the size.
    if (m_uploadIndex < m_upload.size())
        Send(CMD_ADD_QUERY_AUTH, platform::RecordBytes(ToRecord(m_upload.Entry(m_uploadIndex), CorpId(), UserId())));
}

void CFQueryFilt::OnCommand(int id)
{
    if (!Allowed())
        return;
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: Send(CMD_DELETE_QUERY_AUTH, MakeDeleteRequest(SelectedRefs())); break;
    case ID_IMPORT: OnImport(); break;
    case ID_REFRESH: RequestList(); break;
    default: break;
    }
}

void CFQueryFilt::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_I: OnCommand(ID_IMPORT); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

QMenu* CFQueryFilt::BuildContextMenu()
{
    if (!Allowed())
        return nullptr;
    return MakeMenu({{QStringLiteral(" 添加鉴权条件 "), ID_ADD},
                     {},
                     {QStringLiteral(" 修 改 "), ID_MODIFY, true},
                     {QStringLiteral(" 删 除 "), ID_DELETE, true},
                     {},
                     {QStringLiteral(" 导入... "), ID_IMPORT},
                     {},
                     {QStringLiteral(" 刷 新 "), ID_REFRESH}});
}
