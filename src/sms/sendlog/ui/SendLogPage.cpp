/*
 * Holds what send log pages share: the list, its menu and keys, the choice of database, and the
 * frame around a load. A derived page supplies LoadList and OnCommand; double clicks, keys and
 * menu entries end in OnCommand, apart from select-all and the show-all popup. A load is bracketed
 * by BeginLoad, which hides and empties the list and returns the row limit, and EndLoad, which
 * shows it again and may offer the remaining rows. Settings come from a value set on the page,
 * else from the main frame, else from a default.
 */
#include "sms/sendlog/ui/SendLogPage.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/ui/SendLogArt.h"
#include "sms/ui/DLG_Send.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenu>

CSendLogPage::CSendLogPage(int listId, const QString& columns, int timeColumn, bool subclassHeader, QWidget* parent)
    : CPage(parent), m_timeColumn(timeColumn)
{
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    if (subclassHeader)
        m_list->SubclassHeader();
    m_list->SetColumns(columns);
    m_list->SetGridLines(true);
    m_list->SetImageList(sendlog::StateImages());
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        // popup returns at once while the menu is still open, so the menu has to free itself when
        // it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_VIEW); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

CSendLogPage::~CSendLogPage()
{
    if (m_showAllMenu)
        delete m_showAllMenu;
}

QMenu* CSendLogPage::ShowAllMenu() const
{
    return m_showAllMenu;
}

CMainFrame* CSendLogPage::Frame() const
{
    return m_frame;
}

// An open backup wins over a database set on the page, and that over the frame's. The result is
// null when there is none, so callers must check it.
CAdoConnection* CSendLogPage::Database() const
{
    if (m_backup)
        return m_backup.get();
    if (m_database)
        return m_database;
    return m_frame ? m_frame->GetDatabase() : nullptr;
}

uint32_t CSendLogPage::Flags() const
{
    if (m_flags)
        return *m_flags;
    return m_frame ? m_frame->CompanyFlagsWord() : 0;
}

bool CSendLogPage::NoStatusRefresh() const
{
    return (Flags() & CompanyFlags::COMPANY_NO_STATUS_REFRESH) != 0;
}

bool CSendLogPage::NumbersHidden() const
{
    if (m_hidden)
        return *m_hidden;
    return m_frame && m_frame->IsNumberHidden();
}

int CSendLogPage::PreviewRows() const
{
    if (m_previewRows)
        return *m_previewRows;
    return m_frame ? m_frame->Settings().PreviewRows : 1000;
}

void CSendLogPage::SendRequest(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_sender, code, std::move(body));
}

int CSendLogPage::RowStatus(int row) const
{
    return RowStatus(row, platform::Clock::Now());
}

// The status is worked out from the texts shown in column 1 and the time column, so changing
// either text or the column order changes the code a row stands for.
int CSendLogPage::RowStatus(int row, const QDateTime& now) const
{
    return sendlog::RowStatusCode(m_list->ItemTextView(row, 1), m_list->ItemTextView(row, m_timeColumn), now);
}

// SendID 5 and SmsID 3 give 0x0000000300000005. Going through uint32_t keeps a negative SendID
// from spreading its sign bits over the SmsID half; quintptr must be 64 bits wide.
quintptr CSendLogPage::ItemValue(int32_t sendId, int32_t smsId)
{
    return (quintptr(uint32_t(smsId)) << 32) | quintptr(uint32_t(sendId));
}

int32_t CSendLogPage::SendIdOf(int row) const
{
    return int32_t(uint32_t(m_list->GetItemData(row) & 0xFFFFFFFFu));
}

int32_t CSendLogPage::SmsIdOf(int row) const
{
    return int32_t(uint32_t(quint64(m_list->GetItemData(row)) >> 32));
}

// ---- Showing and loading

bool CSendLogPage::HidePage()
{
    if (m_showAllMenu)
        m_showAllMenu->close();
    hide();
    return true;
}

// Only a real change marks the list as not loaded; setting the same value again keeps the rows.
void CSendLogPage::SetTodayOnly(bool today)
{
    CPage::SetTodayOnly(today);
    if (today != m_todayOnly) {
        m_todayOnly = today;
        m_listLoaded = false;
    }
}

// Only notes the path and that it changed; the file is opened in OpenBackup.
void CSendLogPage::SetBackupFile(const QString& path)
{
    CPage::SetBackupFile(path);
    m_backupPath = path;
    m_backupChanged = true;
}

void CSendLogPage::OpenBackup()
{
    // The old connection goes first, so an empty path also lets go of the file. If opening fails,
    // m_backup stays null, Database() falls back to the live log, and m_todayOnly is set to match.
    m_backup.reset();
    if (m_backupPath.isEmpty())
        return;
    // A backup copy of the database, opened with the key of the database-password setting.
    auto backup = std::make_unique<CAdoConnection>();
    if (!QFile::exists(m_backupPath) || !backup->ConnectAccess(m_backupPath, foundation::LocalDatabasePassword())) {
        platform::Prompts::MessageBox(this, QStringLiteral("打开备份文件错误，请检查!"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_todayOnly = true;
        return;
    }
    m_backup = std::move(backup);
    m_todayOnly = false;
}

int CSendLogPage::BeginLoad()
{
    if (m_showAllMenu)
        m_showAllMenu->close();
    m_list->hide();
    m_listLoaded = true;
    m_list->DeleteAllItems();
    const int setting = PreviewRows();
    // 0 means no limit. A show-all request serves one load only: with a setting of 1000 that load
    // gets 0 and the next one 1000 again.
    const int limit = (!m_showAll && setting > 0) ? setting : 0;
    m_showAll = false;
    return limit;
}

void CSendLogPage::EndLoad(int limit, int rows)
{
    m_list->show();
    // A list that just fills the limit gets the offer too: 1000 rows under a limit of 1000 do not
    // tell whether more exist.
    if (limit > 0 && rows >= limit)
        PopUpShowAll();
}

void CSendLogPage::PopUpShowAll()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral(" 显示所有记录 "));
    platform::SetControlId(all, ID_SHOW_ALL);
    menu->addSeparator();
    // Queued, so the reload starts after the menu has finished handling the click; BeginLoad would
    // otherwise close this menu from within its own signal.
    connect(all, &QAction::triggered, this, &CSendLogPage::ShowAll, Qt::QueuedConnection);
    m_showAllMenu = menu;
    // Centred on the point half across and a third down the page.
    const QPoint at = mapToGlobal(QPoint(width() / 2, height() / 3));
    // The size hint stands in for the width, as the menu is not laid out yet. On a page 800 wide a
    // menu of 120 starts at 400 - 60 = 340.
    menu->popup(QPoint(at.x() - menu->sizeHint().width() / 2, at.y()));
}

void CSendLogPage::ShowAll()
{
    // Set before LoadList, because BeginLoad reads and clears it.
    m_showAll = true;
    LoadList();
}

// ---- Commands

CFuncView* CSendLogPage::NewResendList()
{
    // Null means no new list was made: nothing is selected, or the frame, its tree or the list is
    // not to be had.
    if (m_list->FindNextSelected(-1) < 0 || !m_frame)
        return nullptr;
    CFuncView* tree = m_frame->GetFuncView();
    if (!tree || !tree->NewSmsList())
        return nullptr;
    if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
        list->SetMessageText(QStringLiteral("\"%Memo%\""));
    return tree;
}

void CSendLogPage::DeleteSelectedRows(const std::function<bool(CAdoConnection& db, int32_t smsId)>& deleteRow)
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    m_list->hide();
    // From the last row to the first, so a removal does not shift rows still to come: with 2 and 5
    // selected, removing 2 first would move 5 to 4. This relies on GetSelectedRows being in
    // ascending order.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const int row = rows[i];
        // Failed messages listed from the server are no rows of the log.
        const int32_t smsId = SmsIdOf(row);
        // The row leaves the list only after deleteRow reports success, so a failed delete stays
        // visible.
        if (smsId > 0 && deleteRow(*db, smsId))
            m_list->DeleteItem(row);
    }
    m_list->show();
}

void CSendLogPage::AddCommand(QMenu* menu, const QString& text, unsigned id, bool enabled)
{
    QAction* a = menu->addAction(text);
    platform::SetControlId(a, int(id));
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
}

QMenu* CSendLogPage::NewLogMenu(bool viewEnabled, std::optional<bool> matchReplies, bool exportEnabled)
{
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
    AddCommand(menu, QStringLiteral(" 查 看 "), ID_VIEW, viewEnabled);
    AddCommand(menu, QStringLiteral(" 再次发送 "), ID_SEND_AGAIN, selected);
    AddCommand(menu, QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    // No value leaves the entry out altogether; false shows it greyed.
    if (matchReplies)
        AddCommand(menu, QStringLiteral(" 匹配上行... "), ID_MATCH_REPLIES, *matchReplies);
    AddCommand(menu, QStringLiteral(" 导出... "), ID_EXPORT, exportEnabled);
    AddCommand(menu, QStringLiteral(" 查找... "), ID_FIND, true);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral(" 备份... "), ID_BACKUP, selected);
    menu->addSeparator();
    if ((Flags() & CompanyFlags::COMPANY_FAILED_SMS_QUERY) && !NoStatusRefresh()) {
        AddCommand(menu, QStringLiteral(" 查失败短信 "), ID_FAILED_SMS, true);
        menu->addSeparator();
    }
    AddRefreshCommands(menu);
    return menu;
}

void CSendLogPage::AddRefreshCommands(QMenu* menu)
{
    AddCommand(menu, QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    if (!NoStatusRefresh())
        AddCommand(menu, QStringLiteral(" 刷新状态 "), ID_REFRESH_STATUS, true);
}

// Keys skip the enabled states the menu sets, so the OnCommand handlers must cope with an empty
// selection themselves.
void CSendLogPage::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_Space: OnCommand(ID_VIEW); break;
    case Qt::Key_S: OnCommand(ID_SEND_AGAIN); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_T: OnCommand(ID_REFRESH_STATUS); break;
    case Qt::Key_F: OnCommand(ID_FIND); break;
    case Qt::Key_B: OnCommand(ID_BACKUP); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

void CSendLogPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

void CSendLogPage::keyPressEvent(QKeyEvent* e)
{
    // A swallowed key goes no further; the others take the base page's normal path.
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}
