// The recipient half of the MMS send list: rows, their checks, the task mode and the row
// commands.
#include "faxmms/mms/MmsRecords.h"
#include "faxmms/mms/ui/DLG_SendMms.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/RecipientDialogs.h"
#include "shell/sendlist/ui/SendListArt.h"
#include "transfer/export/ui/DLG_Send_Inport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>

#include <cmath>

using platform::Prompts;

namespace {

const QString kMmsErrorCaption = QStringLiteral("错误");
const QString kTaskLimitText = QStringLiteral(
    "当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！\r\n如需发送私人通讯录数据，建议使用普通模式。");

// Both fields must match: the nickname marks the entry as a task group and the group field names
// the public book as its source. A task group from elsewhere fails the second test.
bool IsPublicBookTask(const RecipientRecord& r)
{
    return shell::GetWide(r.NickName) == kTaskGroupNickName && shell::GetWide(r.GroupID) == kPublicBookSource;
}

}  // namespace

void DLG_SendMms::InitRecipientControls()
{
    auto id = [](auto* w, int n) {
        platform::SetControlId(w, n);
        return w;
    };
    using namespace sendlistart;
    CreateToolButtons({{IDC_SEND, SendArt, u"立即发送"},
                       {IDC_RESEND, ResendArt, u"重新发送本列表的手机号码"},
                       {IDC_NEW, NewArt, u"新建发送列表"},
                       {IDC_SAVE, SaveArt, u"保存当前发送列表"}},
                      24);
    for (int hidden : {int(IDC_TEMPLATES), int(IDC_MATERIALS), int(IDC_FILLER)})
        id(new QPushButton(this), hidden)->hide();
    id(new QCheckBox(QStringLiteral("状态报告"), this), IDC_REPORT)->hide();

    CreateSchedule(IDC_SCHEDULE, IDC_DATE, IDC_TIME, QStringLiteral("HH:mm"), true);
    m_task = id(new QCheckBox(QStringLiteral("任务模式"), this), IDC_TASK);
    m_duplicates = id(new QCheckBox(QStringLiteral("检测号码重复"), this), IDC_DUPLICATES);
    m_log = id(new QCheckBox(QStringLiteral("记录详细发送日志"), this), IDC_LOG);
    CreateNumbersBox(QStringLiteral("手机号码"), IDC_NUMBERS, IDC_ADD_NUMBERS);

    m_listGroup = id(new QGroupBox(this), IDC_LIST_GROUP);
    // A newly made child widget lies on top of its earlier siblings, so the group box is pushed to
    // the back; otherwise it would cover the number controls made before it.
    m_listGroup->lower();
    CreateList(IDC_LIST, true);

    ConnectSchedule(&m_changed, [this] { OnScheduleClicked(); });
    // The clicked signal fires for the user only, not for setChecked. Code that changes the box
    // must therefore call OnTaskMode itself, as AddRecipient does, and OnTaskMode can clear the
    // box without being entered again.
    connect(m_task, &QCheckBox::clicked, this, &DLG_SendMms::OnTaskMode);
    connect(m_duplicates, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            SetDuplicateAnswers(true, false);
    });
    connect(m_addNumbers, &QPushButton::clicked, this, &DLG_SendMms::OnAddNumbers);
    connect(m_numbersEdit, &QLineEdit::returnPressed, this, &DLG_SendMms::OnAddNumbers);
    ConnectRunButtons();
    ConnectList([this] { OnListCommand(ID_MODIFY); });
    AcceptDrops();
    m_date->setEnabled(false);
    m_time->setEnabled(false);
    // Checking the box from code does not run the clicked handler above, so the duplicate answers
    // are left alone here.
    m_duplicates->setChecked(true);
    m_log->setChecked(true);
    UpdateCountCaption();
}

void DLG_SendMms::PlaceRecipientControls(double right, double top, double bottom)
{
    const double s = m_scale;
    // Positions and sizes are written for scale 1 and each is rounded by itself: at scale 1.25 a
    // button side of 34 gives 42.5 and becomes 43.
    auto px = [s](double v) { return int(std::lround(v * s)); };
    auto at = [&](QWidget* w, double x, double y, double wd, double ht) {
        if (w)
            w->setGeometry(px(x), px(y), px(wd), px(ht));
    };
    // The tool buttons from the send button on, as wide as it is high.
    const int order[] = {IDC_SEND, IDC_RESEND, IDC_NEW, IDC_SAVE, IDC_OPEN_FILE, IDC_SAVE_FILE};
    // A step of 38 for buttons 34 wide leaves a gap of 4. The sixth begins at 196 and ends at 230,
    // just short of the schedule column at 240.
    for (int i = 0; i < 6; ++i)
        at(platform::GetDlgItem<QWidget>(this, order[i]), 6 + 38 * i, 4, 34, 34);
    const double x = 240;
    at(m_schedule, x, 4, 52, 16);
    at(m_date, x + 54, 1, 112, 21);
    at(m_time, x + 170, 1, 66, 21);
    at(m_task, x, 22, 80, 16);
    at(m_duplicates, x + 84, 22, 110, 16);
    at(m_log, x + 196, 22, 140, 16);
    // The list group holds the numbers box over the rows.
    const double gx = 434;
    at(m_listGroup, gx, top, right - 10 - gx, bottom - top);
    at(findChild<QWidget*>(QStringLiteral("numbersLabel")), gx + 8, top + 20, 56, 22);
    // The edit takes the width left between its label and the add button. With right at 1000 it
    // runs from 500 to 917, the button from 921 to 983, and the group box ends at 990.
    at(m_numbersEdit, gx + 66, top + 20, right - 17 - 66 - (gx + 66), 22);
    at(m_addNumbers, right - 17 - 62, top + 19, 62, 24);
    at(m_list, gx + 8, top + 48, right - 17 - (gx + 8), bottom + 6 - 17 - (top + 48));
}

void DLG_SendMms::OnRecipientsSetup()
{
    // The column numbers are a contract with AddRecipient, which fills columns 1 to 5 by index,
    // and with SetMainFrame, which narrows column 2. Reordering columns means changing all three.
    m_list->InsertColumn(0, QStringLiteral("  姓 名"), CReportCtrl::LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, QStringLiteral(" 昵 称"), CReportCtrl::LVCFMT_LEFT, 80);
    m_list->InsertColumn(2, QStringLiteral("手机号码"), CReportCtrl::LVCFMT_LEFT, 100);
    m_list->InsertColumn(3, QStringLiteral(" 状 态"), CReportCtrl::LVCFMT_LEFT, 80);
    m_list->InsertColumn(4, QStringLiteral(" 用户组"), CReportCtrl::LVCFMT_LEFT, 85);
    m_list->InsertColumn(5, QStringLiteral("  备 注"), CReportCtrl::LVCFMT_LEFT, 150);
}

void DLG_SendMms::SetMainFrame(CMainFrame* frame)
{
    m_frame = frame;
    RegisterReplies(frame);
    // Numbers hidden from the user: the number column narrowed, its header disabled.
    if (frame && frame->IsNumberHidden()) {
        m_list->SetColumnWidth(2, 70);
        m_list->View()->horizontalHeader()->setSectionsClickable(false);
    }
    if (!Right(UserRights::RIGHT_SEND)) {
        m_numbersEdit->setEnabled(false);
        m_addNumbers->setEnabled(false);
    }
    m_task->setEnabled(Right(UserRights::RIGHT_TASKS));
    // Cleared last, so that setting up the window does not leave the list marked as edited.
    m_changed = false;
}

// With neither an own frame nor the global one, every right is refused.
bool DLG_SendMms::Right(int right) const
{
    CMainFrame* frame = Frame();
    return frame && frame->CheckRight(uint32_t(right), false) != 0;
}

CMainFrame* DLG_SendMms::Frame() const
{
    return m_frame ? m_frame : g_pMainFrame;
}

bool DLG_SendMms::IsTaskMode() const
{
    return m_task->isChecked();
}

void DLG_SendMms::WarnTaskLimit()
{
    Prompts::MessageBox(this, kTaskLimitText, QStringLiteral("警告"), platform::MB_ICONWARNING);
}

// Asks for room for one more row: with 99 rows in task mode the answer is yes, with 100 it is no.
// The pending batch is closed before the warning, because the message box waits for the user.
bool DLG_SendMms::RoomForRow()
{
    if (m_task->isChecked() && RowCount() >= kTaskRows) {
        BeforeAddQuestion();
        WarnTaskLimit();
        return false;
    }
    return true;
}

// A row is built in stages: clean and check the number, settle task mode, let PlaceRow choose the
// row, then fill the cells. An entry refused at any stage is dropped without a result, and since
// the number check comes before the list is touched, a bad number leaves an existing row as it
// was.
void DLG_SendMms::AddRecipient(RecipientRecord r, int row)
{
    QString number = shell::GetWide(r.Mobile);
    for (const char16_t* blank : {u" ", u"\r", u"\n", u"\t"})
        RemoveSubString(number, QStringView(blank));
    // A task group stands for many numbers, so its number field is neither normalised nor tested
    // as a mobile number.
    const bool taskEntry = shell::GetWide(r.NickName) == kTaskGroupNickName;
    if (!taskEntry) {
        NormalizeMobile(&number);
        if (!IsMobileNumber(number))
            return;
    } else {
        if (!m_task->isChecked()) {
            m_task->setChecked(true);
            OnTaskMode();
        }
        // Tested a second time because OnTaskMode clears the box again when the list already holds
        // more than 100 rows; the group is then dropped.
        if (!m_task->isChecked())
            return;
        // Locked so that the user cannot leave task mode by a click once a group has come in, as a
        // group entry is accepted in that mode only.
        m_task->setEnabled(false);
    }
    // A row below 0 asks for a new row, and a result below 0 means there is none to fill. The name
    // goes in through this call; column 0 is not written below.
    row = PlaceRow(row, false, shell::GetWide(r.Name), number);
    if (row < 0)
        return;
    m_list->SetItemText(row, 1, shell::GetWide(r.NickName));
    m_list->SetItemText(row, 2, number);
    m_list->SetItemText(row, 3, faxmms::StateText(shell::GetWide(r.Status)));
    m_list->SetItemText(row, 4, shell::GetWide(r.GroupID));
    m_list->SetItemText(row, 5, shell::GetWide(r.BZ));
    EndRow(row, r);
}

// BeginAdd may settle the call by itself, in which case its result is handed back. Otherwise the
// task limit is applied to the whole group of entries first, so one warning covers the excess.
int DLG_SendMms::AddRecipients(int count, const RecipientRecord* entries)
{
    int result = 0;
    if (!BeginAdd(count, entries, result))
        return result;
    if (m_task->isChecked() && RowCount() + count > kTaskRows) {
        WarnTaskLimit();
        // With 95 rows and 10 entries the first 5 are kept. The lower bound of 0 matters because
        // the count is cast to size_t below, where a negative value would become huge. Entries are
        // counted before their numbers are checked, so a bad one still uses up a place.
        count = std::max(0, kTaskRows - RowCount());
    }
    AddMany(entries, size_t(count));
    return 1;
}

// The first entry decides how the drop is read: a public-book group at the front is either added
// alone, in task mode, or skipped in favour of its members. A group followed by 30 members thus
// gives one entry or 30.
int DLG_SendMms::OnDropRecipients(const QMimeData* data)
{
    int result = 0;
    std::optional<std::vector<RecipientRecord>> entries = TakeDrop(data, result);
    if (!entries || entries->empty())
        return result;
    std::vector<RecipientRecord>& e = *entries;
    const bool leadingGroup = IsPublicBookTask(e.front());
    size_t take = e.size();
    // Drops led by a public-book entry are not cut here. A leading group therefore keeps the full
    // count, and the subtraction of 1 further down cannot go below 0.
    if (m_task->isChecked() && shell::GetWide(e.front().GroupID) != kPublicBookSource
        && RowCount() + qsizetype(e.size()) > kTaskRows) {
        WarnTaskLimit();
        take = size_t(std::max(0, kTaskRows - RowCount()));
    }
    if (leadingGroup) {
        if (m_task->isChecked()) {
            // The group alone stands for its members.
            AddMany(e.data(), 1);
            return 1;
        }
        // Outside task mode the members that follow it are added one by one.
        AddMany(e.data() + 1, take - 1);
        return 1;
    }
    AddMany(e.data(), take);
    return 1;
}

void DLG_SendMms::AddNumbersOf(QStringView text)
{
    const QStringList numbers = faxmms::ScanNumbers(text);
    // Hiding the list spares a repaint for every row. The hiding and the batch must both be undone
    // at the end, so nothing may return early in between.
    m_list->setVisible(false);
    Mirror().BeginBatch();
    for (const QString& number : numbers)
        AddRecipient(MakeRecipient({}, {}, number, {}, {}), -1);
    Mirror().EndBatch();
    m_list->setVisible(true);
}

void DLG_SendMms::OnAddNumbers()
{
    const QString text = TypedNumbers();
    if (text.isEmpty())
        return;
    // Counts the numbers found in the text, not the rows added: AfterTypedNumbers is told true
    // even if AddRecipient turned every one of them down.
    const qsizetype found = faxmms::ScanNumbers(text).size();
    AddNumbersOf(text);
    AfterTypedNumbers(found > 0);
}

void DLG_SendMms::OnPasteNumbers()
{
    // Key V reaches here whatever the menu shows: the right is tested here too.
    if (!Right(UserRights::RIGHT_SEND) || RefuseWhileSending())
        return;
    AddNumbersOf(QApplication::clipboard()->text());
    UpdateCountCaption();
}

void DLG_SendMms::OnScheduleClicked()
{
    m_changed = true;
    EnablePickers();
}

void DLG_SendMms::OnTaskMode()
{
    // Exactly 100 rows may still switch to task mode, though RoomForRow then refuses the next one;
    // 101 rows may not.
    if (m_task->isChecked() && RowCount() > kTaskRows) {
        // A task-group entry of a bulk add turns task mode on in the middle of the add's
        // batch: what it wrote is committed before the warning (the next row begins anew).
        BeforeAddQuestion();
        Prompts::MessageBox(this, QStringLiteral("号码数超100，不能启用任务方式，请删除部分号码后重试!"), kMmsErrorCaption,
                            platform::MB_ICONWARNING);
        m_task->setChecked(false);
    }
    // The box is read again because the refusal above may have cleared it. Leaving task mode only
    // makes the log box available again; it stays unchecked until the user sets it.
    if (m_task->isChecked()) {
        m_log->setChecked(false);
        m_log->setEnabled(false);
    } else {
        m_log->setEnabled(true);
    }
}

void DLG_SendMms::OnListKey(int key)
{
    DispatchListKey(key, RowIds(true), false, true, [this](int id) { OnListCommand(id); });
}

QMenu* DLG_SendMms::BuildContextMenu()
{
    if (m_sent || m_sending)
        return nullptr;
    const bool hidden = m_frame && m_frame->IsNumberHidden();
    return BuildRowMenu(RowIds(true), Right(UserRights::RIGHT_SEND), !hidden, !hidden,
                        [this](int id) { OnListCommand(id); });
}

void DLG_SendMms::OnAdd()
{
    if (!Right(UserRights::RIGHT_SEND) || RefuseWhileSending())
        return;
    // Starts from zeroes, so that text fields the dialog leaves alone read as empty.
    auto r = platform::ZeroRecord<RecipientRecord>();
    if (!EditRecipient(r, DLG_Send_User::KIND_MMS))
        return;
    AddRecipient(r, -1);
    m_changed = true;
    UpdateCountCaption();
}

void DLG_SendMms::OnModify()
{
    if (!Right(UserRights::RIGHT_SEND) || (m_frame && m_frame->IsNumberHidden()))
        return;
    RecipientRecord r;
    const int row = RowToModify(r);
    if (row < 0)
        return;
    if (shell::GetWide(r.NickName) == kTaskGroupNickName) {
        Prompts::MessageBox(this, QStringLiteral("任务号码组，无法修改!"), kMmsErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    if (!EditRecipient(r, DLG_Send_User::KIND_MMS))
        return;
    m_changed = true;
    // Passing the row changes it in place, through the same checks as a new entry.
    AddRecipient(r, row);
}

void DLG_SendMms::OnImport()
{
    // The I key reaches here whatever the menu shows: the right is tested here too.
    if (!Right(UserRights::RIGHT_SEND) || RefuseWhileSending())
        return;
    ImportRows(IMPORT_MMS_LIST);
}

void DLG_SendMms::OnExport()
{
    // An export would put the hidden numbers into the user's hands, so it is refused here as well
    // as greyed by the menu.
    if (m_frame && m_frame->IsNumberHidden())
        return;
    DLG_Send_Inport dialog(this, m_list);
    dialog.SetImport(0);
    dialog.SetListKind(3);
    dialog.DoModal();
}
