// The recipient half of the MMS send list: rows, their checks, the task mode and the row
// commands.
#include "faxmms/mms/MmsRecords.h"
#include "faxmms/mms/ui/DLG_SendMms.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/RecipientDialogs.h"
#include "shell/sendlist/ui/SendListArt.h"
#include "transfer/export/ui/DLG_Send_Inport.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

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
    m_listGroup->lower();
    CreateList(IDC_LIST, true);

    ConnectSchedule(&m_listChanged, [this] { OnScheduleClicked(); });
    connect(m_task, &QCheckBox::clicked, this, &DLG_SendMms::OnTaskMode);
    connect(m_duplicates, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            SetDuplicateAnswers(true, false);
    });
    connect(m_addNumbers, &QPushButton::clicked, this, &DLG_SendMms::OnAddNumbers);
    connect(m_numbersEdit, &QLineEdit::returnPressed, this, &DLG_SendMms::OnAddNumbers);
    connect(platform::GetDlgItem<QPushButton>(this, IDC_NEW), &QPushButton::clicked, this, [this] { NewList(); });
    ConnectRunControls();
    ConnectList([this] { OnListCommand(ID_MODIFY); });
    m_dropTarget = new CUserDropTarget(this);
    m_dropTarget->Register(this);
    m_date->setEnabled(false);
    m_time->setEnabled(false);
    m_duplicates->setChecked(true);
    m_log->setChecked(true);
    UpdateCountCaption();
}

void DLG_SendMms::PlaceRecipientControls(double right, double top, double bottom)
{
    const double s = m_scale;
    auto px = [s](double v) { return int(std::lround(v * s)); };
    auto at = [&](QWidget* w, double x, double y, double wd, double ht) {
        if (w)
            w->setGeometry(px(x), px(y), px(wd), px(ht));
    };
    // The tool buttons from the send button on, as wide as it is high.
    const int order[] = {IDC_SEND, IDC_RESEND, IDC_NEW, IDC_SAVE, IDC_OPEN_FILE, IDC_SAVE_FILE};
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
    at(m_numbersEdit, gx + 66, top + 20, right - 17 - 66 - (gx + 66), 22);
    at(m_addNumbers, right - 17 - 62, top + 19, 62, 24);
    at(m_list, gx + 8, top + 48, right - 17 - (gx + 8), bottom + 6 - 17 - (top + 48));
}

void DLG_SendMms::OnRecipientsSetup()
{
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
    m_listChanged = false;
}

bool DLG_SendMms::Right(int right) const
{
    CMainFrame* frame = Frame();
    return frame && frame->CheckRight(uint32_t(right), false) != 0;
}

CMainFrame* DLG_SendMms::Frame() const
{
    return m_frame ? m_frame : g_pMainFrame;
}

faxmms::FaxSendTemp& DLG_SendMms::Mirror()
{
    // The database is known only after login: when it is (or changes), the mirror is made to
    // hold the numbers of the rows and nothing else.
    CAdoConnection* db = Database();
    if (db != m_mirror.Database()) {
        m_mirror.SetDatabase(db);
        if (db) {
            m_mirror.Clear();
            m_mirror.BeginBatch();
            for (int row = 0; row < RowCount(); ++row)
                m_mirror.Insert(m_list->GetItemText(row, 2));
            m_mirror.EndBatch();
        }
    }
    return m_mirror;
}

bool DLG_SendMms::IsTaskMode() const
{
    return m_task->isChecked();
}

void DLG_SendMms::WarnTaskLimit()
{
    Prompts::MessageBox(this, kTaskLimitText, QStringLiteral("警告"), platform::MB_ICONWARNING);
}

void DLG_SendMms::AddRecipient(RecipientRecord r, int row)
{
    QString number = shell::GetWide(r.Mobile);
    for (const char16_t* blank : {u" ", u"\r", u"\n", u"\t"})
        RemoveSubString(number, QStringView(blank));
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
        if (!m_task->isChecked())
            return;
        m_task->setEnabled(false);
    }
    const QString name = shell::GetWide(r.Name);
    faxmms::FaxSendTemp& mirror = Mirror();
    if (row < 0) {
        if ((m_backAskAgain || !m_backAllow) && IsBlacklisted(number)
            && !AskAddNumber<DLG_AddBack>(this, name, number, m_backAskAgain, m_backAllow))
            return;
        if (m_duplicates->isChecked() && (m_dupAskAgain || !m_dupAllow) && m_numbers.contains(number)
            && !AskAddNumber<DLG_AddWarning>(this, name, number, m_dupAskAgain, m_dupAllow))
            return;
        if (m_task->isChecked() && RowCount() >= kTaskRows) {
            WarnTaskLimit();
            return;
        }
        row = m_list->InsertItem(RowCount(), name);
        if (row < 0)
            return;
        m_saved.RowsChanged();
        mirror.Insert(number);
        CountNumber(number, 1);
    } else {
        if (row >= RowCount())
            return;
        m_saved.RowsChanged();
        m_list->SetItemText(row, 0, name);
        const QString old = m_list->GetItemText(row, 2);
        if (old != number) {
            mirror.Rename(old, number);
            CountNumber(old, -1);
            CountNumber(number, 1);
        }
    }
    m_list->SetItemText(row, 1, shell::GetWide(r.NickName));
    m_list->SetItemText(row, 2, number);
    m_list->SetItemText(row, 3, faxmms::StateText(shell::GetWide(r.Status)));
    m_list->SetItemText(row, 4, shell::GetWide(r.GroupID));
    m_list->SetItemText(row, 5, shell::GetWide(r.BZ));
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.ItemID)));
    m_listChanged = true;
}

void DLG_SendMms::AddMany(const RecipientRecord* entries, size_t count)
{
    m_list->setVisible(false);
    Mirror().BeginBatch();
    for (size_t i = 0; i < count; ++i)
        AddRecipient(entries[i], -1);
    Mirror().EndBatch();
    m_list->setVisible(true);
    UpdateCountCaption();
}

int DLG_SendMms::AddRecipients(int count, const RecipientRecord* entries)
{
    if (count < 0 || (count > 0 && !entries))
        return 1;
    if (RefuseWhileSending())
        return 0;
    AskBeforeBulkAdd(count, platform::MB_ICONQUESTION);
    if (m_sent)
        NewList();
    if (m_task->isChecked() && RowCount() + count > kTaskRows) {
        WarnTaskLimit();
        count = std::max(0, kTaskRows - RowCount());
    }
    AddMany(entries, size_t(count));
    return 1;
}

int DLG_SendMms::OnDropRecipients(const QMimeData* data)
{
    if (m_sent) {
        Prompts::MessageBox(this, QStringLiteral("对不起，已发的列表不能再添加发送号码!"), kMmsErrorCaption,
                            platform::MB_ICONWARNING);
        return 0;
    }
    if (RefuseWhileSending())
        return 0;
    std::optional<std::vector<RecipientRecord>> entries = ReadUserDragData(data);
    if (!entries || entries->empty())
        return 1;
    std::vector<RecipientRecord>& e = *entries;
    const bool leadingGroup = IsPublicBookTask(e.front());
    size_t take = e.size();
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
    m_list->setVisible(false);
    Mirror().BeginBatch();
    for (const QString& number : numbers)
        AddRecipient(MakeRecipient({}, {}, number, {}, {}), -1);
    Mirror().EndBatch();
    m_list->setVisible(true);
}

void DLG_SendMms::OnAddNumbers()
{
    const QString text = m_numbersEdit->text();
    if (text.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请先输入要添加的手机号码!"), kMmsErrorCaption, platform::MB_ICONWARNING);
        m_numbersEdit->setFocus();
        return;
    }
    if (RefuseWhileSending())
        return;
    const qsizetype found = faxmms::ScanNumbers(text).size();
    AddNumbersOf(text);
    m_numbersEdit->clear();
    m_numbersEdit->setFocus();
    if (found > 0)
        UpdateCountCaption();
    else
        Prompts::MessageBox(this, QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！"), kMmsErrorCaption,
                            platform::MB_ICONWARNING);
}

void DLG_SendMms::OnPasteNumbers()
{
    // Key V reaches here whatever the menu shows: the right is tested here too.
    if (!Right(UserRights::RIGHT_SEND) || RefuseWhileSending())
        return;
    AddNumbersOf(QApplication::clipboard()->text());
    UpdateCountCaption();
}

RecipientRecord DLG_SendMms::ReadRow(int row) const
{
    auto r = platform::ZeroRecord<RecipientRecord>();
    if (row < 0 || row >= RowCount())
        return r;
    shell::SetWide(r.Name, m_list->ItemTextView(row, 0));
    shell::SetWide(r.NickName, m_list->ItemTextView(row, 1));
    shell::SetWide(r.Mobile, m_list->ItemTextView(row, 2));
    shell::SetWide(r.Status, faxmms::StateCode(m_list->ItemTextView(row, 3)));
    shell::SetWide(r.GroupID, m_list->ItemTextView(row, 4));
    shell::SetWide(r.BZ, m_list->ItemTextView(row, 5));
    r.ItemID = int32_t(uint32_t(m_list->GetItemData(row)));
    return r;
}

void DLG_SendMms::SetStateText(int row, const QString& text)
{
    if (row >= 0 && row < RowCount())
        m_list->SetItemText(row, 3, text);
}

void DLG_SendMms::OnScheduleClicked()
{
    m_listChanged = true;
    const bool on = m_schedule->isChecked();
    m_date->setEnabled(on);
    m_time->setEnabled(on);
}

void DLG_SendMms::OnTaskMode()
{
    if (m_task->isChecked() && RowCount() > kTaskRows) {
        Prompts::MessageBox(this, QStringLiteral("号码数超100，不能启用任务方式，请删除部分号码后重试!"), kMmsErrorCaption,
                            platform::MB_ICONWARNING);
        m_task->setChecked(false);
    }
    if (m_task->isChecked()) {
        m_log->setChecked(false);
        m_log->setEnabled(false);
    } else {
        m_log->setEnabled(true);
    }
}

void DLG_SendMms::OnListCommand(int id)
{
    switch (id) {
    case ID_ADD_USER: OnAddUser(); break;
    case ID_PASTE: OnPasteNumbers(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE_ROWS: OnDeleteRows(false); break;
    case ID_CLEAR_ROWS: OnDeleteRows(true); break;
    case ID_IMPORT: OnImport(); break;
    case ID_EXPORT: OnExport(); break;
    default: break;   // 1350 and anything else: nothing
    }
}

namespace {

const SendListDialog::RowCommands kRowCommands = {DLG_SendMms::ID_ADD_USER,    DLG_SendMms::ID_PASTE,
                                                 DLG_SendMms::ID_MODIFY,      DLG_SendMms::ID_DELETE_ROWS,
                                                 DLG_SendMms::ID_CLEAR_ROWS,  DLG_SendMms::ID_IMPORT,
                                                 DLG_SendMms::ID_EXPORT,      DLG_SendMms::ID_REFRESH};

}  // namespace

void DLG_SendMms::OnListKey(int key)
{
    DispatchListKey(key, kRowCommands, false, true, [this](int id) { OnListCommand(id); });
}

QMenu* DLG_SendMms::BuildContextMenu()
{
    if (m_sent || m_sending)
        return nullptr;
    const bool hidden = m_frame && m_frame->IsNumberHidden();
    return BuildRowMenu(kRowCommands, Right(UserRights::RIGHT_SEND), !hidden, !hidden,
                        [this](int id) { OnListCommand(id); });
}

void DLG_SendMms::OnAddUser()
{
    if (!Right(UserRights::RIGHT_SEND) || RefuseWhileSending())
        return;
    DLG_Send_User editor(this);
    editor.SetListKind(DLG_Send_User::KIND_MMS);
    editor.SetRecipient(platform::ZeroRecord<RecipientRecord>());
    if (editor.exec() != QDialog::Accepted)
        return;
    RecipientRecord r;
    editor.GetRecipient(r);
    AddRecipient(r, -1);
    m_listChanged = true;
    UpdateCountCaption();
}

void DLG_SendMms::OnModify()
{
    if (!Right(UserRights::RIGHT_SEND) || (m_frame && m_frame->IsNumberHidden()))
        return;
    const int row = m_list->FindNextSelected(-1);
    if (row < 0 || RefuseWhileSending())
        return;
    RecipientRecord r = ReadRow(row);
    if (shell::GetWide(r.Status) == u"1") {
        Prompts::MessageBox(this, QStringLiteral("因为此号码已成功发送彩信，所以不能修改!"), kMmsErrorCaption,
                            platform::MB_ICONWARNING);
        return;
    }
    if (shell::GetWide(r.NickName) == kTaskGroupNickName) {
        Prompts::MessageBox(this, QStringLiteral("任务号码组，无法修改!"), kMmsErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    DLG_Send_User editor(this);
    editor.SetListKind(DLG_Send_User::KIND_MMS);
    editor.SetRecipient(r);
    if (editor.exec() != QDialog::Accepted)
        return;
    editor.GetRecipient(r);
    m_listChanged = true;
    AddRecipient(r, row);
}

void DLG_SendMms::EmptyRows()
{
    m_saved.RowsChanged();
    ClearRows();
    Mirror().Clear();
    UpdateCountCaption();
}

void DLG_SendMms::OnDeleteRows(bool all)
{
    if (RefuseWhileSending())
        return;
    QList<int> rows;
    if (all) {
        for (int i = 0; i < RowCount(); ++i)
            rows << i;
    } else {
        rows = m_list->GetSelectedRows();
    }
    m_list->setVisible(false);
    m_saved.RowsChanged();
    Mirror().BeginBatch();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (faxmms::StateCode(m_list->ItemTextView(*it, 3)) == u"1")
            continue;
        const QString number = m_list->GetItemText(*it, 2);
        m_list->DeleteItem(*it);
        Mirror().Remove(number);
        CountNumber(number, -1);
    }
    Mirror().EndBatch();
    m_listChanged = true;
    m_list->setVisible(true);
    UpdateCountCaption();
}

void DLG_SendMms::OnImport()
{
    // The I key reaches here whatever the menu shows: the right is tested here too.
    if (!Right(UserRights::RIGHT_SEND) || RefuseWhileSending())
        return;
    AskBeforeImport(platform::MB_ICONQUESTION);
    const ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0),
                                      MakeImportField(QStringLiteral("手机号码"), 7)};
    m_list->setVisible(false);
    {
        DLG_User_InportP2 wizard(this);
        wizard.SetSink(this);
        wizard.SetFields(fields, 2, IMPORT_MMS_LIST);
        wizard.DoModal();
    }
    UpdateCountCaption();
    m_list->setVisible(true);
}

void DLG_SendMms::OnExport()
{
    if (m_frame && m_frame->IsNumberHidden())
        return;
    DLG_Send_Inport dialog(this, m_list);
    dialog.SetImport(0);
    dialog.SetListKind(3);
    dialog.DoModal();
}
