/*
 * Runs the real main frame through its life: creation while hidden, showing, commands, tray
 * messages, settings and closing. Most tests get their frame from a helper that stops the login
 * timer, then drive it directly through its command and message handlers and read the resulting
 * widgets back. Closing only schedules the frame's destruction, so tests that close it must flush
 * deferred deletes before they expect the guarded pointer to be null; the others delete the frame
 * themselves. Modal dialogs are inspected by a callback registered before the command that opens
 * them.
 */
#include "TestEnv.h"
#include "ModalHelper.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/controls/CPictureEx.h"
#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/WindowTimers.h"
#include "shell/SettingsFile.h"
#include "shell/ShellCommands.h"
#include "shell/ShellMessages.h"
#include "shell/ToolbarMetrics.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_Login.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CAboutDlg.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/CPravlenApp.h"
#include "shell/ui/ShellIcons.h"
#include "shell/ui/TrayIcon.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cstring>

using namespace shell::cmd;

namespace {

// Destroys what was released with deleteLater(). processEvents() alone does not deliver deferred
// deletes here, because no event loop is running around the test, so they are sent explicitly
// first.
void ProcessDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Lists the command ids of a toolbar in display order. Actions with id 0 are left out, so
// separators and the action that carries the banner widget do not appear in the result.
QList<unsigned> ToolbarCommands(QToolBar* bar)
{
    QList<unsigned> ids;
    for (QAction* a : bar->actions())
        if (int id = platform::GetControlId(a))
            ids.append(static_cast<unsigned>(id));
    return ids;
}

// Lists the command ids of a menu in display order. Unlike the toolbar version, it keeps an entry
// whose id is 0, so a menu item without a command makes the comparison fail instead of vanishing
// from it.
QList<unsigned> MenuCommands(QMenu* menu)
{
    QList<unsigned> ids;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            ids.append(static_cast<unsigned>(platform::GetControlId(a)));
    return ids;
}

// Finds a menu by its exact title, including the & of the mnemonic. The result is null when no
// title matches, so callers check it before use.
QMenu* TopMenu(CMainFrame* frame, const QString& title)
{
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// A frame made the way the program makes it; the test keeps a guarded pointer because the
// frame deletes itself when it closes. Its start-up timer, which runs the login dialog, is
// stopped: these tests look at the frame itself.
QPointer<CMainFrame> NewFrame()
{
    auto* frame = new CMainFrame;
    EXPECT_EQ(frame->Create(), 0);
    frame->KillTimer(1);
    return frame;
}

}  // namespace

TEST(MainFrame, StartsHiddenShowsOnRequestAndClosesCleanly)
{
    CPravlenApp app;
    // The first argument is the program name and is not part of the parsed text: the add-in word
    // is recognised only at the very start. The other two are joined to "EXCELADDIN_OPEN 1234",
    // which gives the handle 1234.
    ASSERT_TRUE(app.InitInstance({QStringLiteral("Pravlen"), QStringLiteral("EXCELADDIN_OPEN"), QStringLiteral("1234")}));
    QPointer<CMainFrame> frame = app.GetMainWnd();
    ASSERT_TRUE(frame);
    EXPECT_EQ(g_pMainFrame, frame.data());

    // Hidden, titled, the command line kept for the add-in link.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Selvary V6.88"));
    EXPECT_TRUE(app.CommandLine().addinOpen);
    EXPECT_EQ(app.CommandLine().addinWindow, 1234);
    // Timer 1 is armed, the tray icon added with the product name, the settings loaded.
    EXPECT_EQ(frame->Timers().Interval(1), 10);
    // This has to happen before events are processed further down, or the timer would fire there
    // and the login would run in the middle of the test.
    frame->KillTimer(1);   // the login it starts is tested with the login dialog
    ASSERT_TRUE(frame->Tray());
    EXPECT_TRUE(frame->Tray()->IsAdded());
    EXPECT_EQ(frame->Tray()->Id(), 125u);
    EXPECT_EQ(frame->Tray()->Tip(), QStringLiteral("Selvary"));
    EXPECT_EQ(shell::GetWide(frame->Settings().Server), QStringLiteral("自动"));
    EXPECT_EQ(frame->Settings().ProxyPort, 8000);

    // Toolbar: the buttons in order without the recharge button, then the banner's place.
    QToolBar* bar = frame->ToolBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("短信工具条"));
    EXPECT_EQ(ToolbarCommands(bar), (QList<unsigned>{ID_TB_SEND_SMS, ID_TB_SEND_MMS, ID_TB_USER_INFO, ID_TB_ACCOUNT,
                                                     ID_TB_FEEDBACK, ID_TB_WEB_PLATFORM, ID_TB_PHONE}));
    EXPECT_EQ(frame->FindCommand(ID_TB_RECHARGE), nullptr);
    const qreal dpr = frame->devicePixelRatioF();
    // The metrics are computed in physical pixels from the physical density, while Qt sizes are
    // device-independent, hence the division by the ratio below. With 96 dpi and a ratio of 2 the
    // density is 192, the image width 137, and the expected icon width qRound(68.5) = 69.
    const shell::ToolbarMetrics m = shell::ComputeToolbarMetrics(frame->logicalDpiX() * dpr);
    EXPECT_EQ(bar->iconSize(), QSize(qRound(m.imageWidth / dpr), qRound(m.imageHeight / dpr)));
    QWidget* smsButton = bar->widgetForAction(frame->FindCommand(ID_TB_SEND_SMS));
    ASSERT_TRUE(smsButton);
    EXPECT_EQ(smsButton->size(), QSize(qRound(m.buttonWidth / dpr), qRound(m.buttonHeight / dpr)));
    ASSERT_TRUE(frame->Banner());
    EXPECT_EQ(platform::GetControlId(frame->Banner()), int(ID_TB_BANNER));
    EXPECT_EQ(frame->Banner()->width(), qRound(m.bannerWidth / dpr));
    EXPECT_EQ(frame->ToolbarImages().size(), 14);
    // The spare icon is the last of the 14 images, so its index moves if an image is added or
    // removed.
    EXPECT_EQ(frame->SpareIconIndex(), 13);
    EXPECT_EQ(bar->actions().first()->toolTip(), QStringLiteral("发送短消息，可直接从通讯录中拖动用户或组放到发送列表中"));

    // Status bar: message pane, notice pane, three indicators.
    ASSERT_TRUE(frame->StatusBarWnd());
    EXPECT_EQ(frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("就绪"));
    EXPECT_FALSE(frame->PaneText(CMainFrame::PANE_NOTICE).trimmed().isEmpty());
    EXPECT_EQ(frame->PaneText(CMainFrame::PANE_CAPS), QStringLiteral("CAP"));
    EXPECT_EQ(frame->PaneText(CMainFrame::PANE_NUM), QStringLiteral("NUM"));
    EXPECT_EQ(frame->PaneText(CMainFrame::PANE_SCROLL), QStringLiteral("SCRL"));
    frame->SetStatusText(QStringLiteral("正在向服务器发出请求..."));
    EXPECT_EQ(frame->PaneText(CMainFrame::PANE_MESSAGE), QStringLiteral("正在向服务器发出请求..."));

    // The menus without the five removed commands.
    QMenu* file = TopMenu(frame, QStringLiteral("文件(&F)"));
    QMenu* tools = TopMenu(frame, QStringLiteral("工具(&T)"));
    ASSERT_TRUE(file && tools);
    // Comparing whole lists checks the order as well as the presence of the commands, so moving an
    // entry fails here too.
    EXPECT_EQ(MenuCommands(file), (QList<unsigned>{ID_CHANGE_PASSWORD, ID_USER_INFO, ID_SYSTEM_SETUP, ID_CHANNEL_SETUP,
                                                  ID_DATA_MAINTENANCE, ID_APP_EXIT}));
    EXPECT_EQ(MenuCommands(tools), (QList<unsigned>{ID_SEND_SMS, ID_SEND_FAX, ID_SEND_MMS, ID_BIRTHDAY_SMS, ID_REGION_LOOKUP,
                                                   ID_REFERRAL, ID_CALL_TYPES, ID_WHITELIST}));
    for (unsigned removed : {ID_AUX_SETUP, ID_BUS_SETUP, ID_MAS_SETUP, ID_ANNUAL_CHECK_SMS, ID_INSURANCE_SMS})
        EXPECT_EQ(frame->FindCommand(removed), nullptr) << removed;

    // The split client area: function tree left, page host right.
    ASSERT_TRUE(frame->GetFuncView() && frame->GetBaseView());
    EXPECT_EQ(frame->Splitter()->widget(0), frame->GetFuncView());
    EXPECT_EQ(frame->Splitter()->widget(1), frame->GetBaseView());

    // Shown on request, as the login does, with the tree's column.
    frame->resize(1280, 800);
    // The size is set before showing, and the visibility checks wait until the window is exposed:
    // a child widget does not count as visible while its window is hidden.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->SetLeftPaneWidth(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->Splitter()->sizes().value(0), 200);
    EXPECT_TRUE(frame->GetFuncView()->isVisible());
    EXPECT_TRUE(frame->StatusBarWnd()->isVisible());
    EXPECT_TRUE(smsButton->isVisible());
    EXPECT_TRUE(frame->Banner()->isVisible());
    // Nothing of the toolbar is pushed into its overflow menu.
    EXPECT_LE(frame->Banner()->geometry().right(), bar->width());

    const QImage shot = frame->grab().toImage();
    const QString png = testenv::Path(QStringLiteral("main-frame.png"));
    ASSERT_TRUE(shot.save(png));
    // When the variable names a directory, a copy of the picture is kept there for viewing; when
    // it is unset, the string is empty and nothing more is written.
    const QString keep = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (!keep.isEmpty())
        shot.save(keep + QStringLiteral("/main-frame.png"));
    // The picture is read back from the file, so the checks below cover what was saved. Its size
    // is in physical pixels, that is the frame's size times the ratio.
    const QImage reread(png);
    EXPECT_EQ(reread.size(), frame->size() * dpr);
    QSet<QRgb> colours;
    // Every second pixel in both directions is enough to tell a painted window from a blank one,
    // at a quarter of the lookups.
    for (int y = 0; y < reread.height(); y += 2)
        for (int x = 0; x < reread.width(); x += 2)
            colours.insert(reread.pixel(x, y));
    EXPECT_GT(colours.size(), 50) << "the grabbed window is blank";
    // The banner's place is grey until its picture arrives.
    const QPoint bannerCentre = frame->Banner()->mapTo(frame.data(), frame->Banner()->rect().center());
    // mapTo() gives device-independent coordinates of the frame; they are multiplied by the ratio
    // to address a pixel of the grabbed picture.
    EXPECT_EQ(QColor(reread.pixel(bannerCentre * dpr)), QColor(128, 128, 128));

    // Closing: the tray icon goes, the session ends, the window is destroyed.
    CTrayIcon* tray = frame->Tray();
    EXPECT_TRUE(frame->OnClose());
    EXPECT_FALSE(tray->IsAdded());
    EXPECT_EQ(frame->m_bSessionRunning.load(), 0);
    EXPECT_FALSE(frame->Timers().IsArmed(1));
    ProcessDeletes();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(g_pMainFrame, nullptr);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST(MainFrame, AboutBoxFromMenuAndKeyIsTheSameDialog)
{
    QPointer<CMainFrame> frame = NewFrame();
    ASSERT_TRUE(frame);
    for (unsigned command : {ID_APP_ABOUT, ID_ABOUT_KEY}) {
        QString className, caption, productLine;
        // The callback is registered before the command, since the dialog is modal and OnCommand()
        // returns only after it has closed. The callback therefore copies what it needs into
        // locals, which are compared afterwards. If the product label is not found, productLine
        // stays empty and its check fails.
        OnNextModal([&](QWidget* w) {
            className = QString::fromLatin1(w->metaObject()->className());
            caption = w->windowTitle();
            if (auto* product = platform::GetDlgItem<QLabel>(w, CAboutDlg::IDC_PRODUCT))
                productLine = product->text();
            const QString keep = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
            if (!keep.isEmpty())
                w->grab().save(keep + QStringLiteral("/about.png"));
        });
        frame->OnCommand(command);
        EXPECT_EQ(className, QStringLiteral("CAboutDlg")) << command;
        EXPECT_EQ(caption, QStringLiteral("关于 Pravlen"));
        EXPECT_EQ(productLine, QStringLiteral("Pravlen V6.88 (Build %1)").arg(GetBuildDate()));
    }
    // The key reaches the command through the window's shortcut.
    QAction* key = frame->FindCommand(ID_ABOUT_KEY);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    // The guarded pointer does not own the frame, and nothing has closed it, so the test deletes
    // it.
    delete frame.data();
}

TEST(MainFrame, OneSupportAddressForTheAboutBoxAndTheLoginDialog)
{
    // Builds a new frame and a new login dialog on every call, so that an address changed in the
    // configuration between two calls is picked up. A failed ASSERT leaves only this lambda, which
    // means the override is still cleared at the end of the test.
    auto shown = [](const QString& expectedAddress) {
        QPointer<CMainFrame> frame = NewFrame();
        ASSERT_TRUE(frame);
        QString email;
        OnNextModal([&](QWidget* w) {
            if (auto* label = platform::GetDlgItem<QLabel>(w, CAboutDlg::IDC_EMAIL))
                email = label->text();
        });
        frame->OnCommand(ID_APP_ABOUT);
        // The address must appear twice in the label's markup: as the visible text between two
        // tags and as the target of the mail link. Checking one alone would miss a link that shows
        // one address and writes to another.
        EXPECT_TRUE(email.contains(QStringLiteral(">%1<").arg(expectedAddress))) << email.toStdString();
        EXPECT_TRUE(email.contains(QStringLiteral("mailto:%1").arg(expectedAddress))) << email.toStdString();
        delete frame.data();

        DLG_Login login;
        auto* support = platform::GetDlgItem<QLabel>(&login, DLG_Login::IDC_SUPPORT);
        ASSERT_TRUE(support);
        EXPECT_EQ(support->text(), QStringLiteral("技术支持：") + expectedAddress);
    };
    shown(QStringLiteral("support@ostrel.example"));
    platform::Config::Set(QStringLiteral("SupportAddress"), QStringLiteral("help@example.org"));
    shown(QStringLiteral("help@example.org"));
    // The override would otherwise stay in force for tests that run later in the same process.
    platform::Config::ClearOverrides();
}

TEST(MainFrame, TrayMenuAndClicks)
{
    QPointer<CMainFrame> frame = NewFrame();
    ASSERT_TRUE(frame);
    auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };

    // Before login.
    std::unique_ptr<QMenu> before(frame->BuildTrayMenu());
    EXPECT_EQ(texts(before.get()), (QStringList{QStringLiteral(" 显示登录界面(&A) "), QStringLiteral("-"), QStringLiteral(" 退出(&X) ")}));
    EXPECT_EQ(platform::GetControlId(before->actions().first()), int(ID_TRAY_SHOW));
    EXPECT_EQ(platform::GetControlId(before->actions().last()), int(ID_TRAY_EXIT));
    // A click before login does not show the hidden frame.
    EXPECT_EQ(platform::SendMessage(frame, WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_LBUTTONUP), 1);
    EXPECT_FALSE(frame->isVisible());

    // While the session runs.
    frame->m_bSessionRunning = 1;
    std::unique_ptr<QMenu> during(frame->BuildTrayMenu());
    EXPECT_EQ(texts(during.get()), (QStringList{QStringLiteral(" 显示主界面(&A) "), QStringLiteral("-"),
                                                QStringLiteral(" 发送短信(&S) "), QStringLiteral(" 发送彩信(&M) "),
                                                QStringLiteral("-"), QStringLiteral(" 退出(&X) ")}));
    // The right button pops the menu up.
    EXPECT_EQ(platform::SendMessage(frame, WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_RBUTTONDOWN), 1);
    ASSERT_TRUE(frame->TrayMenu());
    EXPECT_TRUE(frame->TrayMenu()->isVisible());
    frame->TrayMenu()->close();
    // A double click brings the hidden window back.
    EXPECT_EQ(platform::SendMessage(frame, WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_LBUTTONDBLCLK), 1);
    EXPECT_TRUE(frame->isVisible());
    delete frame.data();
}

TEST(MainFrame, MinimiseWithTheMouseHidesTheWindow)
{
    QPointer<CMainFrame> frame = NewFrame();
    ASSERT_TRUE(frame);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The second argument decides the outcome: with 0 the window is minimised normally, and with 1
    // it is hidden. Qt still reports a minimised window as visible, so isVisible() tells the two
    // apart.
    frame->OnSysCommand(CMainFrame::SC_MINIMIZE, 0);
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    frame->showNormal();
    frame->OnSysCommand(CMainFrame::SC_MINIMIZE, 1);
    EXPECT_FALSE(frame->isVisible());
    // Back from the tray during a session: shown and restored.
    frame->m_bSessionRunning = 1;
    frame->ShowMainWindow(false);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
    delete frame.data();
}

TEST(MainFrame, Accessors)
{
    CMainFrame frame;   // not created: the accessors need only the records
    EXPECT_EQ(g_pMainFrame, &frame);
    EXPECT_EQ(frame.GetAppTitle(), QStringLiteral("Selvary"));
    frame.m_strCustomTitle = QStringLiteral("定制");
    EXPECT_EQ(frame.GetAppTitle(), QStringLiteral("定制"));
    EXPECT_EQ(CMainFrame::GetAppFolder(), testenv::Home() + QLatin1Char('/'));

    // Until login: 70 characters, signature behind.
    EXPECT_EQ(frame.GetMaxSmsLength(), 70);
    QString sig;
    EXPECT_EQ(frame.GetSignature(sig), 0);
    // Lengths from 30 to 70 are taken as they are and anything outside falls back to 70: 29 and 71
    // both give 70, while 30 stays 30.
    for (auto [chars, expected] : {std::pair{29, 70}, {30, 30}, {55, 55}, {70, 70}, {71, 70}, {-1, 70}}) {
        frame.m_loginExt.MaxSmsChars = chars;
        EXPECT_EQ(frame.GetMaxSmsLength(), expected) << chars;
    }

    struct SigCase {
        int32_t front, localAllowed, position, expected;
    };
    // Without local placement the value of SignatureFront is returned unchanged, even 5. With it,
    // position 1 gives 1 and position 2 gives 0, whatever SignatureFront says; position 0 means no
    // local choice and falls back to SignatureFront.
    const SigCase sigCases[] = {
        {1, 0, 2, 1}, {0, 0, 1, 0}, {1, 1, 2, 0}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}, {5, 0, 0, 5},
    };
    shell::SetWide(frame.m_loginExt.Signature, u"【某公司】");
    for (const SigCase& c : sigCases) {
        frame.m_loginExt.SignatureFront = c.front;
        frame.m_loginExt.LocalPlacementAllowed = c.localAllowed;
        frame.Settings().SignaturePosition = c.position;
        QString out;
        EXPECT_EQ(frame.GetSignature(out), c.expected) << c.front << c.localAllowed << c.position;
        EXPECT_EQ(out, QStringLiteral("【某公司】"));
    }

    // A long SMS's part: the SMS length plus the signature's length less 3.
    struct PartCase {
        const char16_t* signature;
        int32_t maxChars;
        int signatureLength, part;
    };
    // The SMS length in the sum is the checked one, not the raw field: 80 is out of range and
    // counts as 70, so a signature of 5 gives 70 + 5 - 3 = 72. With 60 the result is 62.
    const PartCase partCases[] = {
        {u"", 70, 0, 67}, {u"【某公司】", 70, 5, 72}, {u"【某公司】", 60, 5, 62}, {u"【某公司】", 80, 5, 72}, {u"ab", 30, 2, 29},
    };
    for (const PartCase& c : partCases) {
        shell::SetWide(frame.m_loginExt.Signature, c.signature);
        frame.m_loginExt.MaxSmsChars = c.maxChars;
        // Starting from -1 shows that the length is really written, also when the signature is
        // empty and the result is 0.
        int length = -1;
        EXPECT_EQ(frame.GetLongSmsPartLength(length), c.part) << c.maxChars;
        EXPECT_EQ(length, c.signatureLength) << c.maxChars;
    }

    for (auto [code, phs] : {std::pair{1020, false}, {1200, true}, {2, true}, {12, true}, {102, false}, {0, true}}) {
        frame.m_loginExt.CarrierCode = code;
        EXPECT_EQ(frame.HasPhsChannel(), phs) << code;
    }
    // Only the negative value is replaced by the default of 500; 0 is a real capacity and is kept.
    for (auto [cap, expected] : {std::pair{-1, 500}, {0, 0}, {800, 800}}) {
        frame.m_loginExt.PublicBookCapacity = cap;
        EXPECT_EQ(frame.GetPublicBookCapacity(), expected) << cap;
    }
}

TEST(MainFrame, NoticePaneIsMeasuredFromTheShownStatusBar)
{
    QPointer<CMainFrame> frame = NewFrame();
    ASSERT_TRUE(frame);
    QLabel* pane = frame->StatusPane(CMainFrame::PANE_NOTICE);
    ASSERT_TRUE(pane);
    // Before login the frame is hidden and its bar has no width of its own.
    frame->SizeNoticePane();
    EXPECT_EQ(pane->maximumWidth(), 200);

    // Only resizes and processes events, without calling SizeNoticePane(), so the frame itself has
    // to measure the pane again on every resize. It returns the bar's real width, because the
    // window system or the layout may not grant the requested one.
    auto showAt = [&](int width) {
        frame->resize(width, 700);
        QCoreApplication::processEvents();
        return frame->StatusBarWnd()->width();
    };
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    for (int width : {1280, 1600, 700}) {
        const int bar = showAt(width);
        ASSERT_GT(bar, 360) << width;
        EXPECT_EQ(pane->maximumWidth(), bar - 360) << width;
        EXPECT_EQ(pane->width(), bar - 360) << width;
    }
    // A bar narrower than the other panes need: 200, and the pane does not hold the window wide.
    const int narrow = showAt(340);
    EXPECT_LE(narrow, 360);
    EXPECT_EQ(pane->maximumWidth(), 200);
    // The window was 700 wide before this step. If the pane kept its earlier width as a minimum,
    // the window could not become narrower.
    EXPECT_LT(frame->width(), 700);
    // A bar hidden from the View menu falls back to 200.
    frame->StatusBarWnd()->hide();
    frame->SizeNoticePane();
    EXPECT_EQ(pane->maximumWidth(), 200);
    delete frame.data();
}

TEST(MainFrame, ReadsAndWritesTheSettingsFile)
{
    ConnectionSettings s;
    AccountList accounts;
    shell::SetDefaultSettings(s, accounts);
    s.ProxyPort = 1080;
    s.SavePassword = 1;
    auto a = std::make_unique<_SM_User>();
    // The record is cleared as a whole, so fields not set below are written to the file as zeros
    // and not as leftover memory.
    std::memset(a.get(), 0, sizeof(_SM_User));
    a->CorpId = 100000;
    a->Current = 1;
    shell::SetWide(a->UserName, u"Admin");
    shell::SetWide(a->Password, u"secret");
    accounts.push_back(std::move(a));
    // The file must exist before the frame is made, because the frame loads its settings while it
    // starts.
    ASSERT_TRUE(shell::SaveSettingsFile(testenv::Path(QStringLiteral("PravlenW.dat")), s, accounts));

    QPointer<CMainFrame> frame = NewFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->SettingsPath(), testenv::Path(QStringLiteral("PravlenW.dat")));
    EXPECT_EQ(frame->Settings().ProxyPort, 1080);
    ASSERT_EQ(frame->Accounts().size(), 1u);
    EXPECT_EQ(shell::GetWide(frame->Accounts()[0]->Password), QStringLiteral("secret"));

    frame->Settings().ProxyPort = 1081;
    frame->Accounts().clear();
    ASSERT_TRUE(frame->SaveSettings());
    // The accounts were cleared before saving, so this is the expected size of a file without any
    // account.
    EXPECT_EQ(QFileInfo(frame->SettingsPath()).size(), 1848);
    // Resetting to the default of 8000 changes only the settings in memory. The 1081 found after
    // loading can therefore only have come from the file.
    frame->SetDefaultSettings();
    EXPECT_EQ(frame->Settings().ProxyPort, 8000);
    frame->LoadSettings();
    EXPECT_EQ(frame->Settings().ProxyPort, 1081);
    delete frame.data();
}

TEST(MainFrame, CloseRoutineClosesPopupsAndTheWindowButtonRunsIt)
{
    QPointer<CMainFrame> frame = NewFrame();
    ASSERT_TRUE(frame);
    frame->m_bSessionRunning = 1;
    // The popups have no parent, so Qt would not delete them along with the frame; the closing
    // code has to do it.
    QPointer<QWidget> dialPad = new QWidget;
    QPointer<QWidget> popup1 = new QWidget;
    QPointer<QWidget> popup2 = new QWidget;
    frame->m_pDialPad = dialPad;
    frame->m_callPopups = {popup1, popup2};
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));

    // The window's own close button.
    EXPECT_TRUE(frame->close());
    // The popups are gone as soon as close() returns, before any deferred delete is processed. The
    // frame itself still exists at this point, which is why its tray icon can be queried below.
    EXPECT_TRUE(dialPad.isNull());
    EXPECT_TRUE(popup1.isNull());
    EXPECT_TRUE(popup2.isNull());
    EXPECT_EQ(frame->m_bSessionRunning.load(), 0);
    EXPECT_FALSE(frame->Tray()->IsAdded());
    ProcessDeletes();
    EXPECT_TRUE(frame.isNull());
}

TEST(MainFrame, VersionPrintsWithoutADisplay)
{
    const QString exe = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bin/Pravlen"));
    ASSERT_TRUE(QFileInfo::exists(exe)) << exe.toStdString();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // This variable is removed too, so the child process cannot inherit a platform plugin that
    // works without a display. A Qt GUI application cannot start in this environment, so the
    // version has to be printed before one is created.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(exe, {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("Pravlen "));
}

TEST(MainFrame, ViewAndExitCommands)
{
    QPointer<CMainFrame> frame = NewFrame();
    ASSERT_TRUE(frame);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // Brings the check marks in line with the visible bars. After the commands below they must
    // follow without another call.
    frame->UpdateCommandUI();
    QAction* toolbar = frame->FindCommand(ID_VIEW_TOOLBAR);
    QAction* status = frame->FindCommand(ID_VIEW_STATUS_BAR);
    ASSERT_TRUE(toolbar && status);
    EXPECT_TRUE(toolbar->isChecked());
    EXPECT_TRUE(status->isChecked());
    frame->OnCommand(ID_VIEW_TOOLBAR);
    frame->OnCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(frame->ToolBar()->isVisible());
    EXPECT_FALSE(frame->StatusBarWnd()->isVisible());
    EXPECT_FALSE(toolbar->isChecked());
    EXPECT_FALSE(status->isChecked());
    frame->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(frame->ToolBar()->isVisible());

    // The exit command ends like closing the window: the frame's deletion is deferred, and the
    // pointer becomes null only after the pending deletes are processed.
    frame->OnCommand(ID_APP_EXIT);
    ProcessDeletes();
    EXPECT_TRUE(frame.isNull());
}
