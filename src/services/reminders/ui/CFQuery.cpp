/*
 * Turns menu, key and double-click commands into server requests, and the replies into list rows.
 * A request leaves the list as it is; OnServerReply changes it when the answer arrives, through
 * the handler the constructor registers with the main frame's router. The cells also serve as the
 * page's working store: OnModify rebuilds a command from their text, so the column numbers and
 * switch texts written by FillRow must match those read there. The editor runs modally before an
 * add or modify request, and cancelling it sends nothing.
 */
#include "services/reminders/ui/CFQuery.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "services/reminders/ui/QueryEditors.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>
#include <QPointer>

using namespace reminders;

CFQuery::CFQuery(QWidget* parent)
    : CServiceListPage(parent, IDC_LIST, kColumns, {ListIcon(QColor(0x30, 0xA0, 0x60)), ListIcon(QColor(0x90, 0x90, 0x90))})
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFQuery"));
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    if (g_pMainFrame) {
        // The router and the service slot keep these lambdas after the constructor ends, so they
        // hold a QPointer. It turns null when the page is destroyed, and a late reply or request
        // is then dropped.
        QPointer<CFQuery> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::QueryCommands, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply);
        });
        g_pMainFrame->Services().requestQueryCommands = [self] {
            if (self)
                self->RequestList();
        };
    }
}

bool CFQuery::Allowed() const
{
    return g_pMainFrame && (g_pMainFrame->CompanyFlagsWord() & CompanyFlags::COMPANY_SMS_QUERY);
}

void CFQuery::RequestList()
{
    if (Allowed())
        Send(CMD_LIST_QUERY_COMMANDS, MakeListRequest(CorpId(), UserId()));
}

// Writes the cells an edit can change. Column 3, the query count, is left alone, so a modify reply
// keeps the number already shown. Status 1 shows as on, anything else as off.
void CFQuery::FillRow(int row, int32_t status, const QString& keyword, const QString& reply, const QString& remark)
{
    m_list->SetItemText(row, 1, status == 1 ? kSwitchOnText : kSwitchOffText);
    m_list->SetItemText(row, 2, keyword);
    m_list->SetItemText(row, 4, reply);
    m_list->SetItemText(row, 5, remark);
}

int CFQuery::OnServerReply(const dispatch::Reply& reply)
{
    // Shared by the list and add replies. AppendRow comes first because it gives the row index
    // that the cell writes need.
    auto append = [this](const QueryCommandEntry& e) {
        const int row = AppendRow(e.QueryID);
        m_list->SetItemText(row, 3, QString::asprintf("%6d", e.QueryCount));
        FillRow(row, e.Status, shell::GetWide(e.Keyword), shell::GetWide(e.RetMsg), shell::GetWide(e.BZ));
    };
    switch (reply.code) {
    case CMD_LIST_QUERY_COMMANDS:
        MarkListed();
        // Hidden while it is emptied and refilled, so that rows are not painted one by one.
        m_list->setVisible(false);
        m_list->DeleteAllItems();
        for (const QueryCommandEntry& e : ReadQueryCommandList(reply.body))
            append(e);
        m_list->setVisible(true);
        return 1;
    case CMD_ADD_QUERY_COMMAND:
        // An unreadable body or a zero result adds no row, but the reply still counts as handled.
        if (const auto added = ReadQueryCommandAdded(reply.body); added && added->result != 0)
            append(added->entry);
        return 1;
    case CMD_MODIFY_QUERY_COMMAND:
        // Only the row that still holds the command changes.
        if (const auto changed = ReadQueryCommandChanged(reply.body);
            changed && changed->result != 0 && changed->mode == 0 && ReplyRow(changed->row, changed->record.QueryID) >= 0) {
            const QueryCommandRecord& r = changed->record;
            FillRow(ReplyRow(changed->row, r.QueryID), r.Status, shell::GetWide(r.Keyword), shell::GetWide(r.RetMsg), shell::GetWide(r.BZ));
        }
        return 1;
    case CMD_DELETE_QUERY_COMMANDS:
        ApplyDeleteReply(ReadDeleteReply(reply.body));
        return 1;
    default:
        return 0;
    }
}

bool CFQuery::Edit(QueryCommandEntry& command)
{
    DLG_Query_Add editor(this);
    // The test looks in column 2, where FillRow puts the keyword, and passes on the id of the
    // command being edited.
    editor.SetDuplicateTest([this](const QString& keyword, int32_t ownId) { return OtherRowHolds(2, keyword, ownId); });
    editor.SetCommand(command);
    if (editor.DoModal() != QDialog::Accepted)
        return false;
    command = editor.GetCommand();
    return true;
}

void CFQuery::OnAdd()
{
    // The test is strictly greater: with 100 rows the editor still opens, with 101 the add is
    // refused.
    if (m_list->GetItemCount() > kMaxRows) {
        platform::Prompts::MessageBox(this, QStringLiteral("对不起，添加的短信查询指令到了极限！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        return;
    }
    // A new command starts switched on with QueryID 0; its row, with the id to show, comes from
    // the add reply.
    auto command = platform::ZeroRecord<QueryCommandEntry>();
    command.Status = 1;
    if (Edit(command))
        Send(CMD_ADD_QUERY_COMMAND, platform::RecordBytes(ToRecord(command, CorpId(), UserId())));
}

void CFQuery::OnModify()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    auto command = platform::ZeroRecord<QueryCommandEntry>();
    if (RowId(row) >= 0) {
        command.QueryID = RowId(row);
        // Compares with the constant FillRow wrote, so a listed status other than 1 goes into the
        // editor as 0.
        command.Status = m_list->ItemTextView(row, 1) == kSwitchOnText ? 1 : 0;
        shell::SetWide(command.Keyword, m_list->ItemTextView(row, 2));
        shell::SetWide(command.RetMsg, m_list->ItemTextView(row, 4));
        shell::SetWide(command.BZ, m_list->ItemTextView(row, 5));
    }
    const int32_t field = RowField(row);   // taken now: the row may move while the editor is open
    if (Edit(command))
        Send(CMD_MODIFY_QUERY_COMMAND, MakeModifyRequest(field, ToRecord(command, CorpId(), UserId())));
}

void CFQuery::OnCommand(int id)
{
    if (!Allowed())
        return;
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: Send(CMD_DELETE_QUERY_COMMANDS, MakeDeleteRequest(SelectedRefs())); break;
    case ID_REFRESH: RequestList(); break;
    default: break;
    }
}

void CFQuery::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    // Changes just the selection, so it does not go through the rights test in OnCommand.
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

QMenu* CFQuery::BuildContextMenu()
{
    if (!Allowed())
        return nullptr;
    return MakeMenu({{QStringLiteral(" 添加指令 "), ID_ADD},
                     {},
                     {QStringLiteral(" 修 改 "), ID_MODIFY, true},
                     {QStringLiteral(" 删 除 "), ID_DELETE, true},
                     {},
                     {QStringLiteral(" 刷 新 "), ID_REFRESH}});
}
