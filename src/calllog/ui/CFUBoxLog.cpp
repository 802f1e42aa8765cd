/*
 * Shows the call log page: it asks the platform for calls by user, time, direction, state, type
 * and keyword, lists them, and lets the user view, annotate, delete, play or export them. Requests
 * leave through Send, and answers come back later through the reply router into OnServerReply,
 * which passes them to the matching handler. Each list row carries as item data the index of its
 * record in m_records, so rows may move but records must keep their index until the next query
 * clears both. Edits and deletions change the list only when the reply confirms them.
 */
#include "calllog/ui/CFUBoxLog.h"

#include "accounts/ui/DLG_UserSelect.h"
#include "calllog/ui/CallLogDialogs.h"
#include "devices/phonebox/ui/CallRecordList.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/MenuCommand.h"
#include "platform/ui/TextLimit.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

using namespace calllog;
using platform::Prompts;

namespace {

// Both limits stay below the request's fields, which hold 32 and 128 characters.
constexpr int kTypeLimit = 30;
constexpr int kKeywordLimit = 60;

// The order of the items matters for the direction and state lists, because OnQuery sends the
// chosen index itself as the code: "呼入" at 1 means incoming, "已接" at 2 means answered.
QComboBox* Choices(QWidget* parent, int id, std::initializer_list<const char16_t*> items)
{
    auto* box = new QComboBox(parent);
    platform::SetControlId(box, id);
    for (const char16_t* item : items)
        box->addItem(QString::fromUtf16(item));
    return box;
}

}  // namespace

// Builds the controls and registers for replies, but sends nothing; the call types are first asked
// for by ShowPage.
CFUBoxLog::CFUBoxLog(QWidget* parent) : CPage(parent)
{
    setObjectName(QStringLiteral("CFUBoxLog"));
    // One moment serves both pickers, so the untouched range has equal ends and passes the check
    // in OnQuery.
    const QDateTime now = QDateTime::currentDateTime();

    m_userGroup = new QGroupBox(QStringLiteral("查询用户"), this);
    platform::SetControlId(m_userGroup, IDC_USER_GROUP);
    auto* grid = new QGridLayout(m_userGroup);
    m_user = new QLineEdit(m_userGroup);
    platform::SetControlId(m_user, IDC_USER);
    m_user->setReadOnly(true);
    auto* pick = new QPushButton(QStringLiteral("..."), m_userGroup);
    platform::SetControlId(pick, IDC_PICK_USER);
    pick->setFixedWidth(32);
    connect(pick, &QPushButton::clicked, this, &CFUBoxLog::OnPickUser);
    m_start = new QDateTimeEdit(now, m_userGroup);
    m_end = new QDateTimeEdit(now, m_userGroup);
    for (auto [edit, id] : {std::pair{m_start, int(IDC_START)}, std::pair{m_end, int(IDC_END)}}) {
        platform::SetControlId(edit, id);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setMinimumWidth(112);
    }
    m_direction = Choices(m_userGroup, IDC_DIRECTION, {u"所有", u"呼入", u"呼出"});
    m_state = Choices(m_userGroup, IDC_STATE, {u"所有", u"未接", u"已接"});
    m_type = Choices(m_userGroup, IDC_TYPE, {});
    // Editable, so a type that is not in the list can be searched for as well. The line edit
    // exists only after this call, so the limit has to come after it.
    m_type->setEditable(true);
    platform::LimitText(m_type->lineEdit(), kTypeLimit);
    m_type->setMinimumWidth(110);
    m_keyword = new QLineEdit(m_userGroup);
    platform::SetControlId(m_keyword, IDC_KEYWORD);
    platform::LimitText(m_keyword, kKeywordLimit);
    auto* query = new QPushButton(QStringLiteral("立即查询"), m_userGroup);
    platform::SetControlId(query, IDC_QUERY);
    connect(query, &QPushButton::clicked, this, &CFUBoxLog::OnQuery);
    m_total = new QLabel(QStringLiteral("总时长:00:00:00"), m_userGroup);
    platform::SetControlId(m_total, IDC_TOTAL);

    auto* userRow = new QHBoxLayout;
    userRow->addWidget(m_user, 1);
    userRow->addWidget(pick);
    grid->addLayout(userRow, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("起始"), m_userGroup), 0, 2);
    grid->addWidget(m_start, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("结束"), m_userGroup), 0, 4);
    grid->addWidget(m_end, 0, 5);
    grid->addWidget(new QLabel(QStringLiteral("方向"), m_userGroup), 0, 6);
    grid->addWidget(m_direction, 0, 7);
    grid->addWidget(new QLabel(QStringLiteral("状态"), m_userGroup), 1, 0);
    grid->addWidget(m_state, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("类别"), m_userGroup), 1, 2);
    grid->addWidget(m_type, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("关键字"), m_userGroup), 1, 4);
    grid->addWidget(m_keyword, 1, 5);
    grid->addWidget(query, 1, 6, 1, 2);
    grid->addWidget(m_total, 2, 0, 1, 8);
    // Column 8 holds no control and takes up the spare width, which keeps the fields together on
    // the left.
    grid->setColumnStretch(8, 1);

    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    phonebox::SetUpCallList(*m_list);
    m_list->SetGridLines(true);
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    // The row only tells whether a line was hit; OnView itself works on the first selected row.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0)
            OnView();
    });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        // Built anew for each click, so the enabled entries match the selection of that moment.
        QMenu* menu = BuildContextMenu();
        // popup() returns at once, so the menu must free itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });

    if (g_pMainFrame) {
        m_queriedUser = g_pMainFrame->m_nUserID;
        // The handler stays with the router and the destructor does not take it back, so it holds
        // a guarded pointer: once the page is destroyed, late replies are ignored.
        QPointer<CFUBoxLog> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::CallLog,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
    }
    QDir().mkpath(RecordingsFolder());
}

CFUBoxLog::~CFUBoxLog() = default;

QString CFUBoxLog::RecordingsFolder() const
{
    // Appended without a separator, so this relies on the application folder ending in one.
    return CMainFrame::GetAppFolder() + QStringLiteral("Record");
}

// The query box gets the height its layout asks for, and the list the rest below a gap of 12. With
// a box of 100 in a page of 90 the list height would be -22, so it is held at 0.
void CFUBoxLog::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    const int boxHeight = m_userGroup->sizeHint().height();
    m_userGroup->setGeometry(0, 0, width(), boxHeight);
    const int top = boxHeight + 12;
    m_list->setGeometry(0, top, width(), std::max(0, height() - top));
}

void CFUBoxLog::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

// Needs both role 0 and the accounts right, and is false without a main frame. It decides who may
// query another user's calls and who may delete calls.
bool CFUBoxLog::IsAccountAdministrator() const
{
    return g_pMainFrame && g_pMainFrame->m_nRole == 0 && g_pMainFrame->CheckRight(UserRights::RIGHT_ACCOUNTS, false) != 0;
}

bool CFUBoxLog::ShowPage(bool refresh)
{
    show();
    // m_typesLoaded is set only when the reply arrives, so showing the page again before that
    // sends the request once more.
    if (refresh || !m_typesLoaded || m_backupChanged) {
        RequestCallTypes();
        m_backupChanged = false;
    }
    return true;
}

void CFUBoxLog::SetTodayOnly(bool today)
{
    // Compared before the base class takes the new value. Only a real change makes the types
    // stale, and the next ShowPage then asks for them again.
    if (today != IsTodayOnly())
        m_typesLoaded = false;
    CPage::SetTodayOnly(today);
}

void CFUBoxLog::SetBackupFile(const QString& path)
{
    CPage::SetBackupFile(path);
    // Only noted here; the next ShowPage fetches the types.
    m_backupChanged = true;
}

// Besides asking for the types, this sets the queried user back to the main frame's own user, so a
// user chosen in OnPickUser is lost with every call. Without a main frame the ids go out as 0.
void CFUBoxLog::RequestCallTypes()
{
    if (g_pMainFrame) {
        m_user->setText(g_pMainFrame->m_pCurrentAccount ? PRAVLEN_WIDE(*g_pMainFrame->m_pCurrentAccount, _SM_User, UserName)
                                                        : QString());
        m_queriedUser = g_pMainFrame->m_nUserID;
    }
    Send(CMD_LIST_CALL_TYPES,
         MakeCallTypesListRequest(g_pMainFrame ? g_pMainFrame->m_nCorpID : 0, g_pMainFrame ? g_pMainFrame->m_nUserID : 0));
}

// Returns 1 for a reply code it handles, malformed body or not, and 0 for other codes.
int CFUBoxLog::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    switch (uint32_t(block.Code)) {
    case CMD_QUERY_CALL_LOG:
        AppendRecords(ReadQueryReply(body));
        return 1;
    case CMD_LIST_CALL_TYPES:
        m_typesLoaded = true;
        // Kept beyond the combo box, since OnView hands the same list to the record dialog.
        m_types = ReadCallTypesReply(body);
        // Refilling also drops any text the user had typed into the box.
        m_type->clear();
        for (const _ANS_UBox_GetTypeData& type : m_types)
            m_type->addItem(CallTypeName(type));
        m_type->setCurrentIndex(-1);   // the list offers the types; no type is chosen
        m_type->clearEditText();
        return 1;
    case CMD_MODIFY_CALL:
        OnModifyReply(body);
        return 1;
    case CMD_DELETE_CALLS:
        OnDeleteReply(body);
        return 1;
    case CMD_GET_RECORDING:
        OnRecordingPiece(body);
        return 1;
    default:
        return 0;
    }
}

// Empties the list, the records and the total before sending, because AppendRecords only adds to
// what is there. Equal start and end times are accepted.
void CFUBoxLog::OnQuery()
{
    if (m_end->dateTime() < m_start->dateTime()) {
        Prompts::MessageBox(this, QStringLiteral("查询起始时间不能大于结束时间！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        m_start->setFocus();
        return;
    }
    CallLogQuery query;
    query.corpId = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    // The user may be one chosen in OnPickUser, while the enterprise is the main frame's own.
    query.userId = m_queriedUser;
    query.direction = m_direction->currentIndex();
    query.state = m_state->currentIndex();
    query.start = platform::ToSystemTime(m_start->dateTime());
    query.end = platform::ToSystemTime(m_end->dateTime());
    query.callType = m_type->currentText();
    query.keyword = m_keyword->text();
    m_list->hide();
    // Rows and m_records have to be emptied together: a row left behind would point at an index
    // that is gone or that soon holds another call.
    m_list->DeleteAllItems();
    m_list->show();
    m_records.clear();
    m_totalSeconds = 0;
    ShowTotal();
    Send(CMD_QUERY_CALL_LOG, MakeQueryRequest(query));
}

// Adds to the rows already shown, so a query answered in several replies builds up one list and
// one running total.
void CFUBoxLog::AppendRecords(const std::vector<_ANS_UBox_CallLog>& records)
{
    // Hidden while the rows are added, so that the list is not repainted for each one.
    m_list->hide();
    // The records kept in a deque: a reply's records are added without moving those before
    // (a call record is 1.6 KiB).
    for (const _ANS_UBox_CallLog& record : records) {
        // Taken before the record is added, so it is the new record's own index: with 3 records
        // held, the next one gets 3.
        const auto index = CReportCtrl::ItemValue(m_records.size());
        m_records.emplace_back(record);
        // A negative duration counts as 0 and cannot lower the total.
        m_totalSeconds += std::max(record.Duration, 0);
        phonebox::AppendCallRow(*m_list, record, index);
    }
    m_list->show();
    ShowTotal();
}

void CFUBoxLog::ShowTotal()
{
    m_total->setText(TotalDurationText(m_totalSeconds));
}

QString CFUBoxLog::TotalText() const
{
    return m_total->text();
}

// Goes through the item data, as row and index differ after a deletion: with rows 0, 1, 2 and row
// 1 removed, row 1 now leads to record 2. Returns null for a row out of range or a record already
// deleted. The pointer leads into m_records and must not be used after the record is reset or the
// list is cleared by a new query.
const _ANS_UBox_CallLog* CFUBoxLog::RecordOfRow(int row) const
{
    if (row < 0 || row >= m_list->GetItemCount())
        return nullptr;
    const auto index = size_t(m_list->GetItemData(row));
    if (index >= m_records.size() || !m_records[index])
        return nullptr;
    return &*m_records[index];
}

// Chooses whose calls the next query asks for; the rows shown stay as they are. Cancelling keeps
// the former choice.
void CFUBoxLog::OnPickUser()
{
    if (!IsAccountAdministrator()) {
        Prompts::MessageBox(this, QStringLiteral("对不起，由于你没有帐号管理权限，不能查询其它用户通话记录!"),
                            QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    DLG_UserSelect picker(this);
    picker.Init(g_pMainFrame, QStringLiteral("Users"), QStringLiteral("所有人员"), 1);
    picker.SetQueryMode(1);
    if (picker.DoModal() != QDialog::Accepted)
        return;
    QString text;
    m_queriedUser = picker.GetSelection(text);
    m_user->setText(text);
}

QMenu* CFUBoxLog::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    const bool selected = m_list->GetSelectedCount() > 0;
    auto run = [this](int id) { OnCommand(id); };
    platform::AddMenuCommand(menu, QStringLiteral(" 查 看 "), ID_VIEW, selected, run);
    // OnDelete checks the same right again, since the Delete key gets there without this menu.
    platform::AddMenuCommand(menu, QStringLiteral(" 删 除 "), ID_DELETE, selected && IsAccountAdministrator(), run);
    menu->addSeparator();
    platform::AddMenuCommand(menu, QStringLiteral(" 播放录音... "), ID_PLAY, selected, run);
    return menu;
}

void CFUBoxLog::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW: OnView(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_PLAY: OnPlay(); break;
    case ID_EXPORT: OnExport(); break;
    case ID_REQUEST_TYPES: RequestCallTypes(); break;
    case ID_FIND: {
        DLG_Find_UBoxLog find(this);
        find.DoModal();
        // Sent however the dialog was closed, and it puts the queried user back to the main
        // frame's own.
        RequestCallTypes();
        break;
    }
    case ID_BACKUP_CHANGED:
        m_backupChanged = true;
        RequestCallTypes();
        break;
    default:
        break;   // 1245, 1249, 1251 and 1252 do nothing
    }
}

// The connection passes no modifiers on, so A selects all rows with or without Ctrl.
void CFUBoxLog::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Space: OnView(); break;
    case Qt::Key_Delete: OnDelete(); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

// Opens the first selected call. Only a call of the main frame's own enterprise and user can be
// edited; others are shown, and accepting the dialog then sends nothing.
void CFUBoxLog::OnView()
{
    const int row = m_list->FindNextSelected(-1);
    const _ANS_UBox_CallLog* record = RecordOfRow(row);
    if (!record)
        return;
    const bool editable = g_pMainFrame && record->CorpID == g_pMainFrame->m_nCorpID
                          && record->UserID == g_pMainFrame->m_nUserID;
    DLG_UBoxLog_See view(this);
    view.SetRecord(*record, editable);
    view.SetCallTypes(m_types);
    // The row goes along with the record so that the reply can find the line again. The list keeps
    // the old texts until OnModifyReply.
    if (view.DoModal() == QDialog::Accepted && editable)
        Send(CMD_MODIFY_CALL, MakeModifyRequest(row, view.GetRecord()));
}

// Takes the type and notes from the reply rather than from the dialog. An unreadable reply or a
// negative result leaves the row as it was.
void CFUBoxLog::OnModifyReply(QByteArrayView body)
{
    const auto reply = ReadModifyReply(body);
    if (!reply || reply->result < 0)
        return;
    const _ANS_UBox_CallLog* shown = RecordOfRow(reply->row);
    // The list may have changed since the request, through a deletion or a new query, so the row
    // counts only if it still shows the same record.
    if (!shown || shown->RecordID != reply->recordId)
        return;
    // RecordOfRow gives read-only access, so the record is fetched again through its index; its
    // checks on the row and the index hold here too.
    auto& record = *m_records[size_t(m_list->GetItemData(reply->row))];
    PRAVLEN_SET_WIDE(record, _ANS_UBox_CallLog, CallType, reply->callType);
    PRAVLEN_SET_WIDE(record, _ANS_UBox_CallLog, Notes, reply->notes);
    m_list->SetItemText(reply->row, kColumnCallType, PHONEBOX_TEXT(record, CallType));
    m_list->SetItemText(reply->row, kColumnNotes, PHONEBOX_TEXT(record, Notes));
}

void CFUBoxLog::OnDelete()
{
    if (!IsAccountAdministrator() || m_list->GetSelectedCount() == 0)
        return;
    // The second button, No, is the default, and any answer but Yes deletes nothing.
    if (Prompts::MessageBox(this, QStringLiteral("此操作将会删除通话记录，删除后将无法恢复，是否继续？"),
                            QStringLiteral("提问"),
                            platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    // Each entry pairs the record id with its present row; the rows stay in the list until the
    // reply names them.
    std::vector<DeleteEntry> entries;
    for (int row : m_list->GetSelectedRows())
        if (const _ANS_UBox_CallLog* record = RecordOfRow(row))
            entries.push_back({record->RecordID, row});
    if (!entries.empty())
        Send(CMD_DELETE_CALLS, MakeDeleteRequest(entries));
}

// Removes just the rows whose record id still matches the reply. With rows 2 and 5 in that order,
// 5 goes first; the other way round, the call of row 5 would have moved to 4 and the id check
// would pass it over.
void CFUBoxLog::OnDeleteReply(QByteArrayView body)
{
    const std::vector<DeleteEntry> entries = ReadDeleteReply(body);
    // Last to first: removing a row leaves the rows before it where they were.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->recordId == 0)
            continue;
        const _ANS_UBox_CallLog* record = RecordOfRow(it->row);
        if (!record || record->RecordID != it->recordId)
            continue;
        // The record is emptied, not erased, because erasing would shift the index that later rows
        // carry. It has to happen before DeleteItem, after which this row number means the next
        // call.
        m_records[size_t(m_list->GetItemData(it->row))].reset();
        m_list->DeleteItem(it->row);
    }
}

// Plays the first selected call from the local file if there is one to use, else asks the platform
// for the recording, else reports that none is available.
void CFUBoxLog::OnPlay()
{
    const _ANS_UBox_CallLog* record = RecordOfRow(m_list->FindNextSelected(-1));
    if (!record)
        return;
    const RecordingFile file(RecordingsFolder(), MaxRecordingBytes());
    const qint64 localSize = file.LocalSize(record->RecordID);
    const bool own = g_pMainFrame && record->UserID == g_pMainFrame->m_nUserID;
    // For one's own call any finished, non-empty local file will do; for another user's call its
    // size must equal the size in the record.
    if (localSize > 0 && (own || localSize == record->RecordingSize)) {
        OpenRecording(file.PathOf(record->RecordID));
        return;
    }
    // Asked for only when the record's two sizes agree: with 80000 as the size and 50000 received,
    // the message below appears instead. The answer arrives piece by piece in OnRecordingPiece.
    if (record->RecordingSize > 0 && record->RecordingSize == record->RecordingReceived) {
        Send(CMD_GET_RECORDING, MakeRecordingRequest(g_pMainFrame ? g_pMainFrame->m_nCorpID : 0,
                                                     g_pMainFrame ? g_pMainFrame->m_nUserID : 0, record->RecordID));
        return;
    }
    Prompts::MessageBox(this, QStringLiteral("没有录音文件，或录音文件不完整，可尝试刷新后重试！"), QStringLiteral("提示"),
                        platform::MB_ICONWARNING);
}

void CFUBoxLog::OnRecordingPiece(QByteArrayView body)
{
    const auto piece = ReadRecordingPiece(body);
    if (!piece)
        return;
    // A new object for each piece is enough, since the progress lies in the part file on disk.
    RecordingFile file(RecordingsFolder(), MaxRecordingBytes());
    // Playback starts by itself when the last piece is in; stored and dropped pieces pass without
    // a message.
    if (file.Accept(*piece) == RecordingFile::Outcome::Complete)
        OpenRecording(file.PathOf(piece->recordId));
}

void CFUBoxLog::OpenRecording(const QString& path)
{
    if (g_pMainFrame)
        g_pMainFrame->OpenUrl(QUrl::fromLocalFile(path));
}

void CFUBoxLog::OnExport()
{
    const QString path = Prompts::GetSaveFileName(this, QStringLiteral("选择导出的文件名"), QStringLiteral("电话记录.xls"),
                                                  QStringLiteral("Excel 文件 (*.xls *.xlsx)"));
    // An empty path means that no file was chosen.
    if (path.isEmpty())
        return;
    const int rows = m_list->ExportToExcel(path, QStringLiteral("电话记录"));
    // A negative count ends the export without the success message, while 0 rows are still
    // reported.
    if (rows < 0)
        return;
    Prompts::MessageBox(this, QStringLiteral("导出记录成功，记录数为：%1\r\n文件名:%2").arg(rows).arg(path),
                        QStringLiteral("消息"), platform::MB_ICONINFORMATION);
}

namespace calllog {

// Registers only a factory; the page is created when the factory is called, as a child of the
// widget passed in.
void RegisterCallLogPage()
{
    CBaseView::RegisterPage(CFUBoxLog::PAGE_TODAY, [](QWidget* parent) -> CPage* { return new CFUBoxLog(parent); });
}

}  // namespace calllog
