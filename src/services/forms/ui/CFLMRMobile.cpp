/*
 * Keeps a report list of the bridge's mobile numbers in step with the server. Menu, key and
 * double-click commands meet in OnCommand and mostly end in a request; the router hands the answer
 * to OnServerReply, and the list changes only there. The rows are the page's sole store of the
 * records, so modifying starts by reading a row's texts back into a record. Add, modify and the
 * code view also need the entry dialog, which one static slot holds for every instance of the
 * page.
 */
#include "services/forms/ui/CFLMRMobile.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "services/reminders/ListReplies.h"
#include "services/reminders/QueryRecords.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

using namespace forms;

namespace {

// A function-local static is built on first use, so SetEntryDialog can be called at any point of
// start-up. It stays empty until then, which is why callers test it before calling.
CFLMRMobile::EntryDialog& Dialog()
{
    static CFLMRMobile::EntryDialog dialog;
    return dialog;
}

}  // namespace

void CFLMRMobile::SetEntryDialog(EntryDialog dialog)
{
    Dialog() = std::move(dialog);
}

CFLMRMobile::CFLMRMobile(QWidget* parent)
    : CServiceListPage(parent, IDC_LIST, kColumns,
                       {reminders::ListIcon(QColor(0x30, 0x90, 0xD0)), reminders::ListIcon(QColor(0x90, 0x90, 0x90))})
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFLMRMobile"));
    m_note = new QLabel(QStringLiteral("<!!Lumora号码管理，可以设置网站管理员的手机号码及获取Lumora链接代码!!>"), this);
    m_note->setAlignment(Qt::AlignCenter);
    // Plain text, since Qt could otherwise take the angle brackets for rich-text markup.
    m_note->setTextFormat(Qt::PlainText);
    platform::SetControlId(m_note, IDC_NOTE);
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    if (g_pMainFrame) {
        // The guarded pointer turns null when the page is destroyed, so a handler still registered
        // then does nothing.
        QPointer<CFLMRMobile> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::MemberMobiles, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply);
        });
    }
    Layout();
}

void CFLMRMobile::RequestList()
{
    Send(CMD_LIST_LMR_MOBILES, reminders::MakeListRequest(CorpId(), UserId()));
}

// Only an Enabled of exactly 1 reads as enabled. Column 0 is not written here.
void CFLMRMobile::FillRow(int row, const LmrMobileRecord& r)
{
    m_list->SetItemText(row, 1, r.Enabled == 1 ? kLmrEnabledText : kLmrDisabledText);
    m_list->SetItemText(row, 2, LmrName(r));
    m_list->SetItemText(row, 3, LmrMobileNumber(r));
}

// Returns 1 for a code it handles even when the reply reports failure or cannot be read; the list
// is then left as it was.
int CFLMRMobile::OnServerReply(const dispatch::Reply& reply)
{
    switch (reply.code) {
    case CMD_LIST_LMR_MOBILES:
        MarkListed();
        m_list->setVisible(false);
        m_list->DeleteAllItems();
        for (const LmrMobileRecord& r : ReadLmrList(reply.body))
            FillRow(AppendRow(r.ID), r);
        m_list->setVisible(true);
        return 1;
    case CMD_ADD_LMR_MOBILE:
        if (const auto added = ReadLmrAdded(reply.body); added && added->result != 0)
            FillRow(AppendRow(added->record.ID), added->record);
        return 1;
    case CMD_MODIFY_LMR_MOBILE:
        // Only the row that still holds the number changes.
        if (const auto changed = ReadLmrChanged(reply.body);
            changed && changed->result != 0 && changed->mode == 0 && ReplyRow(changed->row, changed->record.ID) >= 0)
            FillRow(ReplyRow(changed->row, changed->record.ID), changed->record);
        return 1;
    case CMD_DELETE_LMR_MOBILES:
        ApplyDeleteReply(reminders::ReadDeleteReply(reply.body));
        return 1;
    default:
        return 0;
    }
}

LmrMobileRecord CFLMRMobile::RecordFromRow(int row) const
{
    // Reverses FillRow by comparing the status text exactly, so an Enabled of 2 is shown as
    // disabled and comes back as 0.
    return MakeLmrMobile(RowId(row), 0, m_list->GetItemText(row, 2), m_list->GetItemText(row, 3),
                         m_list->ItemTextView(row, 1) == kLmrEnabledText ? 1 : 0);
}

// The record is rebuilt after OK with id 0 and the current user's ID, so whatever the dialog left
// in those two fields is not sent.
void CFLMRMobile::OnAdd()
{
    LmrMobileRecord r = MakeLmrMobile(0, 0, {}, {}, 1);
    if (!Dialog() || !Dialog()(this, r, false))
        return;
    Send(CMD_ADD_LMR_MOBILE,
         platform::RecordBytes(MakeLmrMobile(0, UserId(), LmrName(r), LmrMobileNumber(r), r.Enabled)));
}

void CFLMRMobile::OnModify()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0 || !Dialog())
        return;
    LmrMobileRecord r = RecordFromRow(row);
    // Kept apart from r, which the dialog may overwrite.
    const int32_t id = r.ID;
    const int32_t field = RowField(row);   // taken now: the row may move while the dialog is open
    if (!Dialog()(this, r, false))
        return;
    Send(CMD_MODIFY_LMR_MOBILE, MakeLmrModify(field, MakeLmrMobile(id, UserId(), LmrName(r), LmrMobileNumber(r), r.Enabled)));
}

// View only: the dialog's result is ignored, and changes to r end with this local copy.
void CFLMRMobile::OnGetCode()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0 || !Dialog())
        return;
    LmrMobileRecord r = RecordFromRow(row);
    Dialog()(this, r, true);
}

void CFLMRMobile::OnCommand(int id)
{
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: Send(CMD_DELETE_LMR_MOBILES, reminders::MakeDeleteRequest(SelectedRefs())); break;
    case ID_GET_CODE: OnGetCode(); break;
    case ID_REFRESH: RequestList(); break;
    default: break;
    }
}

void CFLMRMobile::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    default: break;
    }
}

QMenu* CFLMRMobile::BuildContextMenu()
{
    return MakeMenu({{QStringLiteral(" 添加号码 "), ID_ADD},
                     {},
                     {QStringLiteral(" 修 改 "), ID_MODIFY, true},
                     {QStringLiteral(" 删 除 "), ID_DELETE, true},
                     {},
                     {QStringLiteral(" 获取代码 "), ID_GET_CODE, true},
                     {},
                     {QStringLiteral(" 刷 新 "), ID_REFRESH}});
}

void CFLMRMobile::resizeEvent(QResizeEvent* e)
{
    CServiceListPage::resizeEvent(e);
    Layout();
}

void CFLMRMobile::Layout()
{
    // The bottom 50 pixels belong to the note. At a height of 600 the list takes 550 and the note
    // covers 560 to 578; below 50 the list's height is held at 0.
    m_list->setGeometry(0, 0, width(), std::max(0, height() - 50));
    const int w = std::min(width(), m_note->sizeHint().width() + 20);
    m_note->setGeometry((width() - w) / 2, height() - 40, w, 18);
}
