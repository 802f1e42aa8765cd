#include "shell/ui/CMainFrame.h"
#include "shell/postlogin/RecordingUploads.h"

#include "foundation/localdata/AutoBackup.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/controls/CPictureEx.h"
#include "platform/ControlId.h"
#include "platform/DataFolder.h"
#include "platform/NestedLoops.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/KeyboardFocus.h"
#include "platform/ui/ModalRun.h"
#include "shell/AppInfo.h"
#include "shell/SettingsFile.h"
#include "shell/ShellCommands.h"
#include "shell/ShellMessages.h"
#include "shell/ToolbarMetrics.h"
#include "shell/WideField.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/net/ProcessSocket.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CAboutDlg.h"
#include "shell/ui/ShellIcons.h"
#include "shell/ui/TrayIcon.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstring>
#include <functional>

using namespace shell::cmd;

CMainFrame* g_pMainFrame = nullptr;

static_assert(CPictureEx::WM_BANNER_CLICK == WM_BANNER_CLICK);

namespace {

// Where the keyboard goes back to when a window closes and the control it came from is gone:
// the list of the page on show, else the function tree.
QWidget* KeyboardHome(const CMainFrame* frame)
{
    if (!frame || !frame->isVisible())
        return nullptr;
    if (CBaseView* host = frame->GetBaseView()) {
        for (CReportCtrl* list : host->findChildren<CReportCtrl*>()) {
            if (list->isVisible() && list->isEnabled())
                return list->View();
        }
    }
    return frame->GetFuncView();
}

// Shown in the notice pane until the first notice scrolls; also sizes the pane.
const QString kNoticePaneText = QStringLiteral("   Ostrel短信平台  欢迎使用   ");
const QString kIdleText = QStringLiteral("就绪");
constexpr int kPaneReserve = 360;   // status bar width left to the other panes
constexpr int kNarrowNoticePane = 200;

const QString kMenuFile = QStringLiteral("文件(&F)");
const QString kMenuTools = QStringLiteral("工具(&T)");
const QString kMenuView = QStringLiteral("查看(&V)");
const QString kMenuHelp = QStringLiteral("帮助(&H)");

struct ToolButton {
    unsigned id;
    const char16_t* text;
    const char16_t* tip;
};

// The toolbar's buttons in order; button i shows picture i of the image list.
const ToolButton kToolButtons[] = {
    {ID_TB_SEND_SMS, u"发送短信", u"发送短消息，可直接从通讯录中拖动用户或组放到发送列表中"},
    {ID_TB_SEND_MMS, u"发送彩信", u"发送彩信，可直接从通讯录中拖动用户或组放到发送列表中"},
    {ID_TB_USER_INFO, u"用户信息", u"用户信息"},
    {ID_TB_ACCOUNT, u"帐户查询", u"帐户查询"},
    {ID_TB_FEEDBACK, u"意见反馈", u"意见、建议反馈"},
    {ID_TB_RECHARGE, u"充值", u"帐户充值"},
    {ID_TB_WEB_PLATFORM, u"工作平台", u"Ostrel网上工作平台"},
    {ID_TB_PHONE, u"电话助理", u"Ostrel电话助理"},
};

// A status pane that asks for the width it is given but gives way when the window is
// narrower, so that a wide pane never holds the window at its width.
class StatusPaneLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void SetWidth(int width)
    {
        m_width = std::max(width, 0);
        setMinimumWidth(0);
        setMaximumWidth(m_width);
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        QSize size = QLabel::sizeHint();
        if (m_width >= 0)
            size.setWidth(m_width);
        return size;
    }

    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        if (m_width >= 0)
            size.setWidth(0);
        return size;
    }

private:
    int m_width = -1;   // -1: sized by its text
};

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_resultsWait.left = &CFuncView::UnstoredResults;
    m_resultsWait.question = {kUnstoredResultsQuestion, kUnstoredReceivedQuestion, kUnstoredResultsAndReceivedQuestion};
    m_resultsWait.title = {kWaitingForResultsTitle, kWaitingForReceivedTitle, kWaitingForResultsAndReceivedTitle};
    m_answersWait.left = [](const CFuncView& view) { return session::CloseCount{view.AwaitedAnswers(), 0}; };
    m_answersWait.question = {kAwaitedAnswersQuestion, {}, {}};
    m_answersWait.title = {kWaitingForAnswersTitle, {}, {}};
    m_loginExt.SignatureFront = 0;
    m_loginExt.MaxSmsChars = 70;
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    m_pSocket = new CProcessSocket(this);
    m_pDatabase = std::make_unique<CAdoConnection>();
    m_pRecordSetA = std::make_unique<CAdoRecordSet>(m_pDatabase.get());
    m_pRecordSetB = std::make_unique<CAdoRecordSet>(m_pDatabase.get());
    m_uploads = std::make_unique<addin::RecordingUploads>(
        [this](uint32_t code, QByteArray body) { SendRequest(code, std::move(body)); },
        [this] { return std::pair<int32_t, int32_t>{m_nCorpID, m_nUserID}; });
    m_services.pumpUpload = [this] { m_uploads->Pump(); };
    m_services.recordingUploadReply = [this](QByteArrayView reply) { m_uploads->OnReply(reply); };
    m_router.Register(dispatch::ReplyOwner::MainFrame, [this](const dispatch::Reply& reply) { OnServerReply(reply); });
    m_router.Register(dispatch::ReplyOwner::MainFrameService,
                      [this](const dispatch::ReplyBlock& block, QByteArrayView body) { OnServiceReply(block, body); });
    g_pMainFrame = this;
    platform::SetFocusFallback([self = QPointer<CMainFrame>(this)] { return KeyboardHome(self); });
}

CMainFrame::~CMainFrame()
{
    // The phone box's thread stops (the library closes the box) before anything it reaches goes.
    m_pPhoneBox.reset();
    m_nPhoneBoxState = 0;
    // The book copies stop at their next step once the session is over; wait for them before
    // the frame's state goes.
    m_bSessionRunning = 0;
    m_pAutoBackup.reset();
    delete m_trayMenu.data();
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

// ---------------------------------------------------------------------------------------
// Creation

int CMainFrame::Create()
{
    // The frame itself and its client area.
    if (!OnCreateClient())
        return -1;
    CreateMenuBar();

    if (!CreateToolBar())
        return -1;

    const shell::ToolbarMetrics metrics = shell::ComputeToolbarMetrics(logicalDpiX() * devicePixelRatioF());
    const qreal dpr = devicePixelRatioF();
    // The banner takes the place of the last button, as wide as the scaled 420 pixels.
    if (!CreateBanner(qRound(metrics.bannerWidth / dpr), qRound(metrics.buttonHeight / dpr)))
        return 0;   // the window exists without status bar, tray icon and timer

    if (!CreateStatusBar())
        return -1;
    if (!m_strCustomTitle.isEmpty())
        SetPaneText(PANE_NOTICE, m_strCustomTitle);

    PruneMenus();

    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);

    LoadSettings();

    m_tray = new CTrayIcon(this, ID_TRAY_ICON, WM_TRAY_NOTIFY);
    m_tray->Add(shell::TrayIcon(), GetAppTitle());

    SetTimer(1, 10);
    UpdateCommandUI();
    return 0;
}

bool CMainFrame::OnCreateClient()
{
    setWindowIcon(shell::AppIcon());
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setChildrenCollapsible(true);
    m_pFuncView = new CFuncView(m_wndSplitter);
    m_pBaseView = new CBaseView(m_wndSplitter);
    m_wndSplitter->addWidget(m_pFuncView);
    m_wndSplitter->addWidget(m_pBaseView);
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    // Both panes start at 0 x 0: the tree gets its column after login.
    m_wndSplitter->setSizes({0, 1});
    setCentralWidget(m_wndSplitter);
    return true;
}

bool CMainFrame::CreateToolBar()
{
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_wndToolBar->setWindowTitle(QStringLiteral("短信工具条"));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    const qreal dpr = devicePixelRatioF();
    const shell::ToolbarMetrics m = shell::ComputeToolbarMetrics(logicalDpiX() * dpr);
    const QSize imagePixels(m.imageWidth, m.imageHeight);
    const QSize imageSize(qRound(m.imageWidth / dpr), qRound(m.imageHeight / dpr));
    const QSize buttonSize(qRound(m.buttonWidth / dpr), qRound(m.buttonHeight / dpr));
    m_wndToolBar->setIconSize(imageSize);

    auto picture = [&](int resource) {
        QPixmap pixmap = shell::ToolbarImage(resource, imagePixels);
        pixmap.setDevicePixelRatio(dpr);
        return QIcon(pixmap);
    };
    m_toolbarImages.clear();
    for (int resource : shell::kToolbarImages)
        m_toolbarImages.append(picture(resource));
    m_toolbarImages.append(picture(shell::kSpareToolbarImage));
    m_nSpareIcon = static_cast<int>(m_toolbarImages.size()) - 1;

    int image = 0;
    for (const ToolButton& b : kToolButtons) {
        QAction* action = m_wndToolBar->addAction(m_toolbarImages.value(image++), QString::fromUtf16(b.text));
        action->setToolTip(QString::fromUtf16(b.tip));
        action->setStatusTip(QString::fromUtf16(b.tip));
        platform::SetControlId(action, static_cast<int>(b.id));
        const unsigned id = b.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        if (QWidget* button = m_wndToolBar->widgetForAction(action))
            button->setFixedSize(buttonSize);
    }
    m_wndToolBar->addSeparator();

    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    // The recharge button is not offered.
    if (QAction* recharge = FindCommand(ID_TB_RECHARGE)) {
        m_wndToolBar->removeAction(recharge);
        delete recharge;
    }
    return true;
}

bool CMainFrame::CreateBanner(int width, int height)
{
    auto* banner = new CPictureEx(m_wndToolBar);
    banner->SetNotifyWindow(this);
    banner->SetDisplaySize(width, height);
    banner->SetBkColor(QColor(128, 128, 128));   // no effect before a picture is loaded
    banner->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    banner->setLineWidth(1);
    banner->setFixedSize(width, height);
    banner->SetUrlOpener([this](const QUrl& url) { return OpenUrl(url); });
    platform::SetControlId(banner, static_cast<int>(ID_TB_BANNER));
    m_wndToolBar->addWidget(banner);
    m_banner = banner;
    return true;
}

bool CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setSizeGripEnabled(true);
    auto pane = [this](const QString& text, int id) {
        auto* label = new StatusPaneLabel(text, m_wndStatusBar);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMargin(1);
        if (id)
            platform::SetControlId(label, id);
        return label;
    };
    m_panes[PANE_MESSAGE] = pane(kIdleText, 0);
    m_panes[PANE_NOTICE] = pane(kNoticePaneText, ID_NOTICE_PANE);
    m_panes[PANE_NOTICE]->setMinimumWidth(m_panes[PANE_NOTICE]->fontMetrics().horizontalAdvance(kNoticePaneText) + 8);
    // The lock-key states cannot be read on every platform: the indicators keep their place
    // and show their names dimmed.
    m_panes[PANE_CAPS] = pane(QStringLiteral("CAP"), ID_INDICATOR_CAPS);
    m_panes[PANE_NUM] = pane(QStringLiteral("NUM"), ID_INDICATOR_NUM);
    m_panes[PANE_SCROLL] = pane(QStringLiteral("SCRL"), ID_INDICATOR_SCRL);
    for (int i = PANE_CAPS; i <= PANE_SCROLL; ++i)
        m_panes[i]->setEnabled(false);

    m_wndStatusBar->addWidget(m_panes[PANE_MESSAGE], 1);
    for (int i = PANE_NOTICE; i < PANE_COUNT; ++i)
        m_wndStatusBar->addPermanentWidget(m_panes[i]);
    // The toolbar's fly-by help shows over the message pane while the mouse is on a button.
    setStatusBar(m_wndStatusBar);
    // Pane 1 follows the bar's width once the bar is on screen.
    m_wndStatusBar->installEventFilter(this);
    return true;
}

QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, unsigned id)
{
    QAction* action = menu->addAction(text);
    platform::SetControlId(action, static_cast<int>(id));
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

void CMainFrame::CreateMenuBar()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(kMenuFile);
    AddCommand(file, QStringLiteral("修改密码"), ID_CHANGE_PASSWORD);
    AddCommand(file, QStringLiteral("用户信息"), ID_USER_INFO);
    file->addSeparator();
    AddCommand(file, QStringLiteral("系统设置"), ID_SYSTEM_SETUP);
    AddCommand(file, QStringLiteral("辅助设置"), ID_AUX_SETUP);
    AddCommand(file, QStringLiteral("公交设置"), ID_BUS_SETUP);
    AddCommand(file, QStringLiteral("通道设置"), ID_CHANNEL_SETUP);
    AddCommand(file, QStringLiteral("MAS发送设置"), ID_MAS_SETUP);
    AddCommand(file, QStringLiteral("数据维护"), ID_DATA_MAINTENANCE);
    file->addSeparator();
    AddCommand(file, QStringLiteral("退出(&X)"), ID_APP_EXIT);

    QMenu* tools = bar->addMenu(kMenuTools);
    AddCommand(tools, QStringLiteral("发送短信(&S)..."), ID_SEND_SMS);
    AddCommand(tools, QStringLiteral("发送传真(&F)..."), ID_SEND_FAX);
    AddCommand(tools, QStringLiteral("发送彩信(&M)..."), ID_SEND_MMS);
    tools->addSeparator();
    AddCommand(tools, QStringLiteral("设置生日短信"), ID_BIRTHDAY_SMS);
    AddCommand(tools, QStringLiteral("设置年审短信"), ID_ANNUAL_CHECK_SMS);
    AddCommand(tools, QStringLiteral("设置保险短信"), ID_INSURANCE_SMS);
    tools->addSeparator();
    AddCommand(tools, QStringLiteral("号码归属地查询"), ID_REGION_LOOKUP);
    AddCommand(tools, QStringLiteral("推荐用户赢积分"), ID_REFERRAL);
    AddCommand(tools, QStringLiteral("通话类型管理"), ID_CALL_TYPES);
    AddCommand(tools, QStringLiteral("白名单管理"), ID_WHITELIST);

    QMenu* view = bar->addMenu(kMenuView);
    AddCommand(view, QStringLiteral("工具栏(&T)"), ID_VIEW_TOOLBAR)->setCheckable(true);
    AddCommand(view, QStringLiteral("状态栏(&S)"), ID_VIEW_STATUS_BAR)->setCheckable(true);

    QMenu* help = bar->addMenu(kMenuHelp);
    AddCommand(help, QStringLiteral("帮助文档"), ID_HELP_DOCUMENT);
    AddCommand(help, QStringLiteral("检查更新"), ID_CHECK_UPDATE);
    help->addSeparator();
    AddCommand(help, QStringLiteral("关于(&A)..."), ID_APP_ABOUT);

    for (QMenu* menu : {file, tools, view, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);

    // Ctrl+Alt+A opens the about box as well.
    auto* aboutKey = new QAction(this);
    aboutKey->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    aboutKey->setShortcutContext(Qt::WindowShortcut);
    platform::SetControlId(aboutKey, static_cast<int>(ID_ABOUT_KEY));
    connect(aboutKey, &QAction::triggered, this, [this] { OnCommand(ID_ABOUT_KEY); });
    addAction(aboutKey);
}

bool CMainFrame::DeleteMenuCommand(const QString& menuTitle, unsigned id)
{
    for (QAction* top : menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu || top->text() != menuTitle)
            continue;
        for (QAction* item : menu->actions()) {
            if (platform::GetControlId(item) == static_cast<int>(id)) {
                menu->removeAction(item);
                delete item;
                return true;
            }
        }
    }
    return false;
}

void CMainFrame::PruneMenus()
{
    DeleteMenuCommand(kMenuFile, ID_BUS_SETUP);
    DeleteMenuCommand(kMenuTools, ID_ANNUAL_CHECK_SMS);
    DeleteMenuCommand(kMenuTools, ID_INSURANCE_SMS);
    DeleteMenuCommand(kMenuFile, ID_MAS_SETUP);
    DeleteMenuCommand(kMenuFile, ID_AUX_SETUP);
}

// ---------------------------------------------------------------------------------------
// Accessors

QString CMainFrame::GetAppTitle() const
{
    return m_strCustomTitle.isEmpty() ? QString::fromUtf16(shell::kProductName) : m_strCustomTitle;
}

int CMainFrame::GetMaxSmsLength() const
{
    const int n = m_loginExt.MaxSmsChars;
    return n >= 30 && n <= 70 ? n : 70;
}

int CMainFrame::GetSignature(QString& signature) const
{
    signature = shell::GetWide(m_loginExt.Signature);
    if (m_loginExt.LocalPlacementAllowed != 0) {
        if (m_settings.SignaturePosition == 1)
            return 1;
        if (m_settings.SignaturePosition == 2)
            return 0;
    }
    return m_loginExt.SignatureFront;
}

int CMainFrame::GetLongSmsPartLength(int& signatureLength) const
{
    QString signature;
    GetSignature(signature);
    signatureLength = static_cast<int>(signature.size());
    return GetMaxSmsLength() + signatureLength - 3;
}

bool CMainFrame::HasPhsChannel() const
{
    const QString digits = QString::number(m_loginExt.CarrierCode) + QStringLiteral("00000000");
    return digits.at(2) != QLatin1Char('2');
}

int CMainFrame::GetPublicBookCapacity() const
{
    return m_loginExt.PublicBookCapacity < 0 ? 500 : m_loginExt.PublicBookCapacity;
}

QString CMainFrame::GetAppFolder()
{
    return platform::AppFolder() + QLatin1Char('/');
}

void CMainFrame::ShowMainWindow(bool withUnread)
{
    if (m_bSessionRunning.load()) {
        if (!isVisible()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
        }
        raise();
        activateWindow();
        // The unread messages are offered by the received-SMS and group-message pages.
        if (withUnread && m_services.showNextUnreadSms)
            m_services.showNextUnreadSms();
        return;
    }
    // Before login only the login dialog is on screen; the hidden frame is brought forward.
    raise();
    activateWindow();
}

void CMainFrame::SetLeftPaneWidth(int width)
{
    if (!m_wndSplitter)
        return;
    const int total = std::max(m_wndSplitter->width(), width + 1);
    m_wndSplitter->setSizes({width, total - width});
}

// ---------------------------------------------------------------------------------------
// Settings

QString CMainFrame::SettingsPath() const
{
    return GetAppFolder() + QString::fromUtf16(shell::kSettingsFileName);
}

void CMainFrame::SetDefaultSettings()
{
    m_pCurrentAccount = nullptr;
    shell::SetDefaultSettings(m_settings, m_accounts);
}

void CMainFrame::LoadSettings()
{
    m_pCurrentAccount = nullptr;
    shell::LoadSettingsFile(SettingsPath(), m_settings, m_accounts);
}

bool CMainFrame::SaveSettings(QString* cause)
{
    return shell::SaveSettingsFile(SettingsPath(), m_settings, m_accounts, cause);
}

// ---------------------------------------------------------------------------------------
// Status bar

QLabel* CMainFrame::StatusPane(int pane) const
{
    return pane >= 0 && pane < PANE_COUNT ? m_panes[pane] : nullptr;
}

void CMainFrame::SetStatusText(const QString& text)
{
    SetPaneText(PANE_MESSAGE, text);
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (QLabel* label = StatusPane(pane))
        label->setText(text);
}

QString CMainFrame::PaneText(int pane) const
{
    QLabel* label = StatusPane(pane);
    return label ? label->text() : QString();
}

void CMainFrame::SetPaneWidth(int pane, int width)
{
    if (auto* label = static_cast<StatusPaneLabel*>(StatusPane(pane)))
        label->SetWidth(width);
}

void CMainFrame::SizeNoticePane()
{
    // A bar that was never shown has no width of its own yet.
    const int width = m_wndStatusBar && m_wndStatusBar->isVisible() ? m_wndStatusBar->width() - kPaneReserve : -1;
    SetPaneWidth(PANE_NOTICE, width < 0 ? kNarrowNoticePane : width);
}

// ---------------------------------------------------------------------------------------
// Timers and messages

void CMainFrame::SetTimer(unsigned id, int milliseconds)
{
    m_timers->SetTimer(id, milliseconds);
}

bool CMainFrame::KillTimer(unsigned id)
{
    return m_timers->KillTimer(id);
}

void CMainFrame::OnTimer(unsigned id)
{
    switch (id) {
    case 1:
        // Start-up: runs once.
        KillTimer(1);
        RunStartup();
        break;
    case 2:
        OnKeepAliveTimer();
        break;
    case 3:
        OnReplyWatchdog();
        break;
    case 4:
        OnAfterLoginTimer();
        break;
    case 10:
        ScrollNotice();
        break;
    case 12:
        PumpUpload();
        break;
    case 13:
        OnKeptRetryTimer();
        break;
    default:
        break;
    }
}

bool CMainFrame::event(QEvent* e)
{
    return platform::DispatchMessageEvent(e, this) || QMainWindow::event(e);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_wndStatusBar && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        SizeNoticePane();
    return QMainWindow::eventFilter(watched, e);
}

platform::LRESULT CMainFrame::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (message) {
    case WM_TRAY_NOTIFY:
        return OnTrayNotify(wParam, lParam);
    case WM_SOCKET_PACKET:
        return OnPacket(wParam);
    case WM_SOCKET_ERROR:
        return OnSocketError(wParam, lParam);
    case WM_BANNER_CLICK:
        OnCommand(ID_REFERRAL);
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Commands

QAction* CMainFrame::FindCommand(unsigned id) const
{
    return platform::GetDlgItem<QAction>(this, static_cast<int>(id));
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    platform::RunModal(dlg);
}

QMenu* CMainFrame::BuildTrayMenu()
{
    auto* menu = new QMenu;
    auto add = [this, menu](const QString& text, unsigned id) {
        QAction* action = menu->addAction(text);
        platform::SetControlId(action, static_cast<int>(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    if (m_bSessionRunning.load()) {
        add(QStringLiteral(" 显示主界面(&A) "), ID_TRAY_SHOW);
        menu->addSeparator();
        add(QStringLiteral(" 发送短信(&S) "), ID_TRAY_SEND_SMS);
        add(QStringLiteral(" 发送彩信(&M) "), ID_TRAY_SEND_MMS);
    } else {
        add(QStringLiteral(" 显示登录界面(&A) "), ID_TRAY_SHOW);
    }
    menu->addSeparator();
    add(QStringLiteral(" 退出(&X) "), ID_TRAY_EXIT);
    return menu;
}

QMenu* CMainFrame::TrayMenu() const
{
    return m_trayMenu.data();
}

platform::LRESULT CMainFrame::OnTrayNotify(platform::WPARAM wParam, platform::LPARAM lParam)
{
    (void)wParam;
    switch (static_cast<unsigned>(lParam)) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        ShowMainWindow(true);
        break;
    case WM_RBUTTONDOWN: {
        if (m_trayMenu)
            m_trayMenu->deleteLater();
        QMenu* menu = BuildTrayMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        m_trayMenu = menu;
        menu->popup(QCursor::pos());
        break;
    }
    default:
        break;
    }
    return 1;
}

void CMainFrame::OnSysCommand(unsigned command, platform::LPARAM lParam)
{
    if ((command & 0xFFF0) != SC_MINIMIZE)
        return;
    showMinimized();
    if (lParam != 0)
        hide();   // chosen with the mouse: only the tray icon stays
}

void CMainFrame::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // A minimise from the title bar leaves only the tray icon, where there is one to bring
    // the window back.
    if (e->type() == QEvent::WindowStateChange && isMinimized() && m_tray && m_tray->IsShownBySystem())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hide();
        });
}

// ---------------------------------------------------------------------------------------
// Closing

bool CMainFrame::OnClose()
{
    if (m_closing)
        return true;
    // The workers are ending for this close already; it goes on when they have.
    if (m_endingWorkers)
        return false;
    // Asked for while a message box, a modal dialog or a synchronous wait of ours runs (a
    // reply, a timer or a queued call delivered by that loop): the code that runs the loop
    // goes on with this window once it returns, so the close waits until none runs.
    if (platform::NestedLoopDepth() > 0) {
        if (!m_closeDeferred) {
            m_closeDeferred = true;
            platform::AfterNestedLoops(this, [this, givenUp = m_closesGivenUp] {
                // A close given up since (the user stays) took this one with it.
                if (givenUp != m_closesGivenUp)
                    return;
                m_closeDeferred = false;
                OnClose();
            });
        }
        return false;
    }
    // A tick of the kept retry would store the kept records and run the clean-up under the
    // close's questions and waits.
    PauseKeptRetry();
    if (m_pFuncView) {
        QPointer<CMainFrame> self(this);
        const CloseStep step = CloseSendLists();
        if (!self)
            return false;
        // Every way out that keeps the window gives the close up here: the lists held by this
        // pass or an earlier one are released, and a wait under way ends with its title.
        if (step == CloseStep::GiveUp)
            GiveUpClose();
        if (step != CloseStep::Go)
            return false;
    }

    delete m_pDialPad.data();
    {
        std::lock_guard lock(m_callPopupLock);
        const QList<QPointer<QWidget>> popups = std::move(m_callPopups);
        m_callPopups.clear();
        for (const QPointer<QWidget>& popup : popups)
            delete popup.data();
    }

    m_bSessionRunning = 0;
    if (m_tray)
        m_tray->Remove();
    m_timers->KillAll();

    m_closing = true;
    close();
    return true;
}

void CMainFrame::RunLoopUntil(const std::function<bool()>& done, int maxMs)
{
    if (done())
        return;
    m_endingWorkers = true;
    QPointer<CMainFrame> self(this);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &loop, [&loop, &done, self] {
        if (!self || done())
            loop.quit();
    });
    poll.start();
    if (maxMs >= 0)
        QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
    // The user's input waits with the close: a list changed meanwhile would go unasked.
    platform::RunLoopWithoutInput(loop, this, platform::InputPause::CloseAsked::Ignored);
    if (self)
        m_endingWorkers = false;
}

CMainFrame::CloseStep CMainFrame::CloseSendLists()
{
    // Ask the SMS, MMS and fax lists in turn; all three are asked even after a Cancel.
    const int sms = m_pFuncView->QuerySaveSmsList();
    const int mms = m_pFuncView->QuerySaveMmsList();
    const int fax = m_pFuncView->QuerySaveFaxList();
    if (!sms || !mms || !fax)
        return CloseStep::GiveUp;
    // From here no send list sends a further request or starts a new send, until the close
    // goes or is given up.
    m_pFuncView->HoldSendLists(true);
    for (CloseWait* wait : {&m_answersWait, &m_resultsWait}) {
        if (const CloseStep step = AskAndWait(*wait); step != CloseStep::Go)
            return step;
    }
    if (!EndSendListWorkers())
        return CloseStep::GiveUp;
    // Numbers the platform never answered are lost with the window: the user is told.
    const size_t unanswered = m_pFuncView ? m_pFuncView->UnansweredNumbers() : 0;
    if (unanswered > 0)
        platform::Prompts::MessageBox(this, kUnansweredNumbersText.arg(unanswered), QStringLiteral("警告"),
                                      platform::MB_OK | platform::MB_ICONWARNING);
    if (m_pFuncView)
        m_pFuncView->StopSendLists();
    return CloseStep::Go;
}

void CMainFrame::GiveUpClose()
{
    // A close asked for meanwhile (by a wait that found nothing left while a question of this
    // close was open, say) is dropped with it.
    ++m_closesGivenUp;
    m_closeDeferred = false;
    StopWaiting(m_answersWait);
    StopWaiting(m_resultsWait);
    if (m_pFuncView)
        m_pFuncView->HoldSendLists(false);
    ResumeKeptRetry();
}

QString CMainFrame::CloseText::Of(const session::CloseCount& count) const
{
    if (count.received == 0)
        return sent.arg(count.sent);
    if (count.sent == 0)
        return received.arg(count.received);
    return both.arg(count.sent).arg(count.received);
}

CMainFrame::CloseStep CMainFrame::AskAndWait(CloseWait& wait)
{
    // What is waited for normally comes within milliseconds: the question is only for what
    // the store or the platform keeps waiting.
    const auto left = [this, &wait] { return m_pFuncView ? wait.left(*m_pFuncView) : session::CloseCount{}; };
    if (!wait.timer) {
        QPointer<CFuncView> view(m_pFuncView);
        RunLoopUntil([view, &wait] { return !view || wait.left(*view).Total() == 0; }, kCatchUpBeforeAskingMs);
        if (!m_pFuncView)
            return CloseStep::GiveUp;
    }
    const session::CloseCount waiting = left();
    if (waiting.Total() == 0) {
        StopWaiting(wait);
        return CloseStep::Go;
    }
    const int answer = platform::Prompts::MessageBox(this, wait.question.Of(waiting), QStringLiteral("提问"),
                                                     platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
    if (!m_pFuncView)
        return CloseStep::GiveUp;
    if (answer == platform::IDNO) {
        // Results the store cannot take at once are kept for the next login; numbers left
        // unanswered are told once the window goes.
        StopWaiting(wait);
        return CloseStep::Go;
    }
    if (answer != platform::IDYES)
        return CloseStep::GiveUp;
    // It may have come while the question was open.
    if (left().Total() == 0) {
        StopWaiting(wait);
        return CloseStep::Go;
    }
    // For answers, each request's own time-out bounds the wait: past it, its numbers are no
    // longer awaited.
    if (!wait.timer) {
        wait.titleBefore = windowTitle();
        wait.timer = new QTimer(this);
        wait.timer->setInterval(200);
        connect(wait.timer, &QTimer::timeout, this, [this, &wait, left] {
            if (const session::CloseCount n = left(); n.Total() > 0) {
                setWindowTitle(wait.titleBefore + wait.title.Of(n));
                return;
            }
            wait.timer->stop();
            OnClose();
        });
        wait.timer->start();
    }
    setWindowTitle(wait.titleBefore + wait.title.Of(left()));
    return CloseStep::Wait;
}

void CMainFrame::StopWaiting(CloseWait& wait)
{
    if (!wait.timer)
        return;
    wait.timer->stop();
    wait.timer->deleteLater();
    wait.timer = nullptr;
    setWindowTitle(wait.titleBefore);
}

bool CMainFrame::EndSendListWorkers()
{
    // A worker in the middle of a write on a locked store ends once that write is over; the
    // window stays live meanwhile.
    m_pFuncView->EndSendListThreadsSoon();
    QPointer<CFuncView> view(m_pFuncView);
    QPointer<CMainFrame> self(this);
    RunLoopUntil([view] { return !view || view->SendListThreadsEnded(); }, -1);
    if (!self)
        return false;
    if (!m_pFuncView)
        return true;
    QString why;
    const session::CloseCount lost = m_pFuncView->FinishSendListThreads(&why);
    if (lost.Total() == 0)
        return true;
    const CloseText unkept{kUnkeptResultsQuestion, kUnkeptReceivedQuestion, kUnkeptResultsAndReceivedQuestion};
    const int answer = platform::Prompts::MessageBox(this, unkept.Of(lost).arg(why),
                                                     QStringLiteral("错误"),
                                                     platform::MB_YESNO | platform::MB_ICONWARNING
                                                         | platform::MB_DEFBUTTON2);
    if (answer == platform::IDYES)
        return true;
    if (m_pFuncView)
        m_pFuncView->RestartSendListThreads();
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // The window's own close button and the window manager run the close routine too.
    if (m_closing || OnClose())
        e->accept();
    else
        e->ignore();
}
