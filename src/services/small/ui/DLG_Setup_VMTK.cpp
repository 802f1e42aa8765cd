/*
 * Implements the bus settings dialog, two small editors for a fleet and a line, and a message
 * builder, then hooks the builder into the SMS send list. In the settings dialog the folder is the
 * central state: the two table paths are derived from it, and changing it empties the fleet list.
 * The edited settings are taken up on OK and read through GetSettings. RegisterBusMessage must run
 * before a send list is created through the registry; from then on each such list carries a
 * callback that leads to RunBusMessage.
 */
#include "services/small/ui/DLG_Setup_VMTK.h"

#include "services/small/ui/DialogParts.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/DLG_Send.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using platform::Prompts;
using small::parts::Button;
using small::parts::Edit;
using small::parts::Label;

namespace {

const QString kError = QStringLiteral("错误");
// 0xAFBFED as a Windows colour value: red 237, green 191, blue 175.
const QColor kVmtkListColour(237, 191, 175);

// Creates a report list with the tint shared by the fleet and line lists. The column string gives
// each title followed by its width, with a semicolon after each pair.
CReportCtrl* BusList(QWidget* parent, int id, const QString& columns, const QRect& at)
{
    auto* list = new CReportCtrl(parent);
    platform::SetControlId(list, id);
    list->setGeometry(at);
    small::parts::TintList(list, kVmtkListColour);
    list->SetColumns(columns);
    return list;
}

// Shows the warning first and then moves the focus, so the user lands on the field to correct. It
// returns nothing, which lets the void OnOK handlers leave with a single return statement.
void Refuse(QWidget* dialog, const QString& text, QWidget* focus)
{
    Prompts::MessageBox(dialog, text, kError, platform::MB_ICONWARNING);
    focus->setFocus();
}

}  // namespace

// ---- DLG_Setup_VMTK

DLG_Setup_VMTK::DLG_Setup_VMTK(QWidget* parent) : QDialog(parent), m_settings(platform::ZeroRecord<ConnectionSettings>())
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("公交信息设置"));
    setFixedSize(560, 390);
    auto* pathGroup = new QGroupBox(QStringLiteral("数据库路径"), this);
    pathGroup->setGeometry(10, 8, 540, 58);
    // Read-only, so the path changes through SetSettings or SetFolder, which also update the table
    // paths.
    m_folderEdit = Edit(pathGroup, IDC_FOLDER, 0, {12, 24, 470, 24});
    m_folderEdit->setReadOnly(true);
    auto* browse = Button(pathGroup, QStringLiteral("..."), IDC_BROWSE, {488, 23, 40, 26});
    auto* tableGroup = new QGroupBox(QStringLiteral("车队-线路对照表"), this);
    tableGroup->setGeometry(10, 72, 540, 268);
    Label(tableGroup, QStringLiteral("车 队"), {12, 22, 100, 20});
    m_fleets = BusList(tableGroup, IDC_FLEETS, QStringLiteral("序号,40;  车队名称,110;手机号码,90;负责人,90;"),
                       {12, 44, 346, 212});
    Label(tableGroup, QStringLiteral("线 路"), {368, 22, 100, 20});
    m_lines = BusList(tableGroup, IDC_LINES, QStringLiteral("序号,40;  线路号,70;"), {368, 44, 160, 212});
    auto* ok = Button(this, QStringLiteral("确 定"), 1, {344, 350, 100, 30});
    ok->setDefault(true);
    auto* cancel = Button(this, QStringLiteral("取 消"), 2, {450, 350, 100, 30});
    connect(browse, &QPushButton::clicked, this, &DLG_Setup_VMTK::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &DLG_Setup_VMTK::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Marks the dialog as finished, so a selection change arriving afterwards no longer touches
    // the line list.
    connect(this, &QDialog::finished, this, [this] { m_closing = true; });

    // The fleet menu: only the refresh does something (it empties the list; no table is read).
    connect(m_fleets, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        // The menu lives on the stack and owns its actions, so the chosen action must be compared
        // with refresh before the handler ends.
        QMenu menu(this);
        const bool selected = m_fleets->GetSelectedCount() > 0;
        menu.addAction(QStringLiteral(" 新 增 "));
        menu.addAction(QStringLiteral(" 修 改 "))->setEnabled(selected);
        menu.addAction(QStringLiteral(" 删 除 "))->setEnabled(selected);
        menu.addSeparator();
        QAction* refresh = menu.addAction(QStringLiteral(" 刷 新 "));
        if (platform::RunMenu(menu, at) == refresh)
            m_fleets->DeleteAllItems();
    });
    // The lines belong to one chosen fleet, so they are dropped when none or one is selected. With
    // two or more fleets selected the line list is left as it is.
    connect(m_fleets, &CReportCtrl::SelectionChanged, this, [this] {
        if (!m_closing && m_fleets->GetSelectedCount() < 2)
            m_lines->DeleteAllItems();
    });
}

// Loads a copy of the settings. The folder has to be read from it before BuildPaths runs, since
// the paths are built from m_folder.
void DLG_Setup_VMTK::SetSettings(const ConnectionSettings& settings)
{
    m_settings = settings;
    m_folder = shell::GetWide(m_settings.BusDbfFolder);
    m_folderEdit->setText(m_folder);
    BuildPaths();
    m_fleets->DeleteAllItems();
}

// Must run after every change of m_folder, or the two paths would still point into the previous
// folder. A folder D:\bus gives D:\bus\cd.dbf and D:\bus\lineno.dbf.
void DLG_Setup_VMTK::BuildPaths()
{
    m_fleetTable = m_folder + QStringLiteral("\\cd.dbf");
    m_lineTable = m_folder + QStringLiteral("\\lineno.dbf");
}

bool DLG_Setup_VMTK::SetFolder(const QString& folder)
{
    // One element of the settings field is kept for the terminating null: a field of 260
    // characters would accept a path of 259. Taking the size from the field itself keeps the check
    // right if its length changes.
    constexpr qsizetype room = std::size(ConnectionSettings{}.BusDbfFolder) - 1;
    // Checked before anything is assigned, so a refused path leaves folder, edit, table paths and
    // fleet list unchanged.
    if (folder.size() > room) {
        Prompts::MessageBox(this, QStringLiteral("所选路径过长（最多%1个字符），请选择较短的路径！").arg(room), kError,
                            platform::MB_ICONWARNING);
        return false;
    }
    m_folder = folder;
    m_folderEdit->setText(m_folder);
    BuildPaths();
    // The listed fleets belonged to the previous folder.
    m_fleets->DeleteAllItems();
    return true;
}

void DLG_Setup_VMTK::OnBrowse()
{
    // The current folder is passed to the browser as well. An empty answer means nothing was
    // picked and keeps the present folder; a refusal by SetFolder has already been reported to the
    // user there.
    const QString folder = Prompts::BrowseForFolder(this, QStringLiteral("请选择歌库所在路径："), m_folder);
    if (!folder.isEmpty())
        SetFolder(folder);
}

// Only here does the folder reach m_settings. Until then, and after a cancel, GetSettings still
// returns the folder given to SetSettings, even if another was picked meanwhile.
void DLG_Setup_VMTK::OnOK()
{
    m_folderEdit->setText(m_folder);
    shell::SetWide(m_settings.BusDbfFolder, m_folder);
    accept();
}

// ---- DLG_Setup_VMTK_CD

DLG_Setup_VMTK_CD::DLG_Setup_VMTK_CD(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("编辑车队信息"));
    setFixedSize(320, 180);
    auto* group = new QGroupBox(QStringLiteral("属性"), this);
    group->setGeometry(10, 8, 300, 122);
    Label(group, QStringLiteral("车队名称"), {12, 24, 64, 24});
    // The limits cap the entry at 58 characters for the fleet, 30 for the chief and 11 for the
    // mobile number, the last matching the exact length OnOK demands.
    m_fleet = Edit(group, IDC_FLEET, 58, {80, 24, 206, 24});
    Label(group, QStringLiteral("负责人"), {12, 56, 64, 24});
    m_chief = Edit(group, IDC_CHIEF, 30, {80, 56, 206, 24});
    Label(group, QStringLiteral("手机号码"), {12, 88, 64, 24});
    m_mobile = Edit(group, IDC_MOBILE, 11, {80, 88, 206, 24});
    auto* ok = Button(this, QStringLiteral("确 定"), 1, {104, 140, 100, 30});
    ok->setDefault(true);
    auto* cancel = Button(this, QStringLiteral("取 消"), 2, {210, 140, 100, 30});
    connect(ok, &QPushButton::clicked, this, &DLG_Setup_VMTK_CD::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DLG_Setup_VMTK_CD::SetValues(const QString& fleet, const QString& chief, const QString& mobile)
{
    m_fleet->setText(fleet);
    m_chief->setText(chief);
    m_mobile->setText(mobile);
}

// Checks stop at the first failure, so one message appears at a time. The fleet name must not be
// empty and the number must have exactly 11 characters, so 10 are refused; the chief may stay
// blank.
void DLG_Setup_VMTK_CD::OnOK()
{
    if (m_fleet->text().isEmpty())
        return Refuse(this, QStringLiteral("车队名称不能为空，请输入车队名称！"), m_fleet);
    if (m_mobile->text().size() != 11)
        return Refuse(this, QStringLiteral("手机号码必须是11位，请检查！"), m_mobile);
    accept();
}

// ---- DLG_Setup_VMTK_Line

DLG_Setup_VMTK_Line::DLG_Setup_VMTK_Line(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("编辑线路信息"));
    setFixedSize(260, 120);
    auto* group = new QGroupBox(QStringLiteral("线路号"), this);
    group->setGeometry(10, 8, 240, 60);
    m_line = Edit(group, IDC_LINE, 18, {12, 24, 216, 24});
    auto* ok = Button(this, QStringLiteral("确 定"), 1, {44, 80, 100, 30});
    ok->setDefault(true);
    auto* cancel = Button(this, QStringLiteral("取 消"), 2, {150, 80, 100, 30});
    connect(ok, &QPushButton::clicked, this, &DLG_Setup_VMTK_Line::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DLG_Setup_VMTK_Line::SetLine(const QString& line)
{
    m_line->setText(line);
}

// An empty line number keeps the dialog open with the focus back in the field.
void DLG_Setup_VMTK_Line::OnOK()
{
    if (m_line->text().isEmpty())
        return Refuse(this, QStringLiteral("线路号不能为空，请输入线路号！"), m_line);
    accept();
}

// ---- DLG_Setup_VMTK_GetMsg

DLG_Setup_VMTK_GetMsg::DLG_Setup_VMTK_GetMsg(QWidget* parent)
    : QDialog(parent), m_settings(platform::ZeroRecord<ConnectionSettings>())
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("取公交统计数据"));
    setFixedSize(460, 300);
    Label(this, QStringLiteral("车队"), {12, 14, 40, 24});
    m_fleet = new QComboBox(this);
    platform::SetControlId(m_fleet, IDC_FLEET);
    m_fleet->setGeometry(52, 14, 130, 24);
    Label(this, QStringLiteral("日期"), {192, 14, 40, 24});
    // The starting date comes from the platform clock rather than straight from Qt, so it follows
    // whatever time that clock reports.
    m_date = new QDateTimeEdit(platform::Clock::Now().date(), this);
    platform::SetControlId(m_date, IDC_DATE);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setGeometry(230, 14, 120, 24);
    Label(this, QStringLiteral("车牌"), {12, 46, 40, 24});
    m_plate = Edit(this, IDC_PLATE, 0, {52, 46, 130, 24});
    Button(this, QStringLiteral("查询"), IDC_QUERY, {192, 45, 80, 26});
    auto* group = new QGroupBox(QStringLiteral("生成信息"), this);
    group->setGeometry(10, 78, 440, 172);
    m_text = new QPlainTextEdit(group);
    platform::SetControlId(m_text, IDC_TEXT);
    m_text->setGeometry(12, 22, 416, 138);
    // Caps the message at 500; the text passed along names the field.
    platform::LimitText(m_text, 500, QStringLiteral("信息内容"));
    auto* one = Button(this, QStringLiteral("单条信息->"), 1, {128, 260, 100, 30});
    Button(this, QStringLiteral("所有车队->"), IDC_ALL_FLEETS, {234, 260, 100, 30});
    auto* cancel = Button(this, QStringLiteral("取 消(&C)"), 2, {340, 260, 110, 30});
    connect(one, &QPushButton::clicked, this, &DLG_Setup_VMTK_GetMsg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_fleet, &QComboBox::currentIndexChanged, this, &DLG_Setup_VMTK_GetMsg::OnFleetChange);
    // editingFinished also fires when the date field loses focus, so merely leaving it reaches
    // OnFleetChange. With no fleet selected that does nothing.
    connect(m_date, &QDateTimeEdit::editingFinished, this, &DLG_Setup_VMTK_GetMsg::OnFleetChange);
    // Once the dialog has finished, a late signal must not clear the text, because the caller
    // reads MessageText only after the modal run has returned.
    connect(this, &QDialog::finished, this, [this] { m_closing = true; });
}

void DLG_Setup_VMTK_GetMsg::SetSettings(const ConnectionSettings& settings)
{
    m_settings = settings;
}

QString DLG_Setup_VMTK_GetMsg::MessageText() const
{
    return m_text->toPlainText();
}

void DLG_Setup_VMTK_GetMsg::OnFleetChange()
{
    // No fleet table is read, so a chosen fleet has no text to build.
    if (!m_closing && m_fleet->currentIndex() >= 0)
        m_text->clear();
}

// Empty text is refused, so an accepted dialog delivers at least one character to RunBusMessage.
void DLG_Setup_VMTK_GetMsg::OnOK()
{
    if (m_text->toPlainText().isEmpty())
        return Refuse(this, QStringLiteral("没有信息内容，请选择车队或日期生成内容！"), m_text);
    accept();
}

namespace small {

// The builder lives on the stack for one modal run. Anything but acceptance returns early and
// leaves the list's message as it was; on acceptance the built text replaces the message instead
// of being added to it.
void RunBusMessage(DLG_Send* list)
{
    DLG_Setup_VMTK_GetMsg builder(list);
    // Without a main frame the builder keeps its zeroed settings and still opens.
    if (g_pMainFrame)
        builder.SetSettings(g_pMainFrame->Settings());
    if (platform::RunModal(builder) != QDialog::Accepted)
        return;
    list->SetMessageText(builder.MessageText());
    // The caret is moved after the text is set, as replacing the text would reset it. If the edit
    // is not found, only the caret step is skipped.
    if (auto* edit = platform::GetDlgItem<QPlainTextEdit>(list, DLG_Send::IDC_TEXT))
        edit->moveCursor(QTextCursor::End);
}

void RegisterBusMessage()
{
    // The function passed here runs when a list is requested, so g_pMainFrame is read at that
    // moment and may be set after registration.
    sendlist::RegisterSendList(ISendList::SMS, [](QWidget* owner) -> ISendList* {
        auto* list = new DLG_Send(owner);
        list->SetMainFrame(g_pMainFrame);
        // The callback holds a guarded pointer, which turns null when the list is destroyed, so a
        // late call does nothing rather than reach a deleted dialog.
        QPointer<DLG_Send> guard(list);
        list->onBusMessage = [guard] {
            if (guard)
                RunBusMessage(guard.data());
        };
        return list;
    });
}

}  // namespace small
