#include "TestEnv.h"
#include "lib/LinkHelpers.h"
#include "lib/ProgramOutput.h"
#include "ui/NextModal.h"

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "public/des/Des.h"
#include "shell/WideField.h"
#include "shell/login/LoginRecords.h"
#include "shell/login/ui/DLG_Login.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QtEndian>
#include <gtest/gtest.h>

using platform::Prompts;
using testlink::WaitUntil;

namespace {

// Status texts are appended to this caption after a space, so a bare caption also shows that no
// status is left over.
const QString kCaption = QStringLiteral("登录到Ostrel短信平台");

// Each account serves a case: "Admin" of 100000 has a full extension, "short" has one with a limit
// of 71 that the dialog refuses, " li wei " has spaces that must survive, and 250000 has an
// "Admin" without extension whose ID belongs to the second server group.
std::shared_ptr<const standin::LoginDirectory> Accounts()
{
    const QByteArray json = R"({"enterprises": [
      {"corpId": 100000, "companyFlags": "0x1104", "accounts": [
        {"user": "Admin", "password": "pw密码1", "userId": 4321, "role": 1, "rights": "0x3C583",
         "displayName": "演示", "edition": 2,
         "extension": {"maxSmsChars": 60, "compression": 2, "userMobile": "13800000000"}},
        {"user": "short", "password": "x", "userId": 9, "rights": 1,
         "extension": {"maxSmsChars": 71, "compression": 1}},
        {"user": " li wei ", "password": "pw", "userId": 31, "rights": 1}]},
      {"corpId": 250000, "accounts": [{"user": "Admin", "password": "pw", "userId": 77, "rights": 1}]}]})";
    auto directory = standin::LoginDirectory::FromJson(json);
    EXPECT_TRUE(directory);
    return std::make_shared<const standin::LoginDirectory>(*directory);
}

// A port on the loopback interface where nothing listens.
uint16_t ClosedPort()
{
    // Port 0 lets the system pick a free port. Closing the listener again leaves a number on which
    // a connection attempt finds nobody.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const uint16_t port = probe.serverPort();
    probe.close();
    return port;
}

// The defaults also bring enterprise 100000 and user "Admin", so tests that type nothing still
// pass the field checks.
ConnectionSettings Settings(const QString& server)
{
    ConnectionSettings s;
    shell::SetDefaultSettings(s);
    shell::SetWide(s.Server, server);
    return s;
}

// Candidates and alternatives that are distinct loopback addresses on a closed port; the
// first group holds at(1)..at(4).
struct ClosedServers {
    // Initialised before the constructor body runs, which already needs it in at().
    uint16_t port = ClosedPort();
    ClosedServers()
    {
        // Has to be in the configuration before the dialog picks its candidates, so tests create
        // this object first.
        platform::Config::Set(QStringLiteral("LoginServers/Group1"), QStringList{at(1), at(2), at(3), at(4)});
    }
    QString at(int n) const { return QStringLiteral("127.0.0.%1:%2").arg(n).arg(port); }
    void SetAlternatives(ConnectionSettings& s) const
    {
        shell::SetWide(s.AltServer1, at(5));
        shell::SetWide(s.AltServer2, at(6));
    }
};

// The dialog on these settings and link, "登 录" pressed.
void StartLogin(DLG_Login& dialog, CProcessSocket& link, const ConnectionSettings& settings)
{
    // The settings must be in place before OnInitDialog, which fills the fields from them. OnOK
    // opens no connection yet: it checks the fields and arms TIMER_CONNECT, which the caller then
    // runs. The dialog works through the link's address, so callers declare the link before the
    // dialog and it is destroyed after it.
    dialog.SetSettings(settings);
    dialog.SetLink(&link);
    dialog.OnInitDialog();
    dialog.OnOK();
}

template <typename T>
T* Item(const DLG_Login& dialog, int id)
{
    T* control = platform::GetDlgItem<T>(&dialog, id);
    // EXPECT, because gtest's ASSERT macros need a function returning void. The id in the message
    // tells which control was missing.
    EXPECT_TRUE(control) << id;
    return control;
}

struct Fixture {
    standin::StandIn server;
    CProcessSocket link;
    DLG_Login dialog;

    explicit Fixture(const QString& serverText = {})
    {
        EXPECT_TRUE(server.Listen());
        standin::InstallLogin(server, Accounts());
        // Address() contains the port, which is known once Listen() has succeeded, so the server
        // has to be started first.
        dialog.SetSettings(Settings(serverText.isEmpty() ? Address() : serverText));
        dialog.SetLink(&link);
        dialog.OnInitDialog();
    }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server.Port()); }

    void Type(const QString& corp, const QString& user, const QString& password)
    {
        Item<QLineEdit>(dialog, DLG_Login::IDC_CORP_ID)->setText(corp);
        // The user name is typed into the edit part and not selected from the list, so it need not
        // be a remembered account.
        Item<QComboBox>(dialog, DLG_Login::IDC_USER_NAME)->setEditText(user);
        Item<QLineEdit>(dialog, DLG_Login::IDC_PASSWORD)->setText(password);
    }
    // Presses "登 录" and runs the connect timer at once; waits for the reply's effect.
    void LogIn()
    {
        // The click arms the timer with 100 ms; calling the handler below saves that wait. An
        // ASSERT that fails in here leaves this helper and not the calling test.
        Item<QPushButton>(dialog, DLG_Login::IDC_LOGIN)->click();
        ASSERT_EQ(dialog.Timers()->Interval(DLG_Login::TIMER_CONNECT), 100);
        // Counted afresh for every login, so a second LogIn() on the same fixture waits for its
        // own request and not for the first one.
        const int before = server.RequestCount();
        dialog.OnTimer(DLG_Login::TIMER_CONNECT);
        ASSERT_TRUE(server.WaitForRequests(before + 1));
        // The reply timer stops when the reply has been handled. Tests of a refusal wait for the
        // prompt as well, since this condition says nothing about it.
        ASSERT_TRUE(WaitUntil([&] { return !dialog.Timers()->IsArmed(DLG_Login::TIMER_REPLY); }));
    }
};

}  // namespace

TEST(LoginDialog, StartsFromSettingsAndTheRememberedAccounts)
{
    DLG_Login dialog;
    ConnectionSettings s = Settings(QStringLiteral("自动"));
    s.UseProxy = 1;
    // Type 0 takes no proxy user or password, which is why the user field starts disabled further
    // down, although the proxy is switched on.
    s.ProxyType = 0;
    s.SavePassword = 1;
    dialog.SetSettings(s);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), kCaption);
    EXPECT_EQ(Item<QLineEdit>(dialog, DLG_Login::IDC_CORP_ID)->text(), QStringLiteral("100000"));
    EXPECT_EQ(Item<QComboBox>(dialog, DLG_Login::IDC_USER_NAME)->currentText(), QStringLiteral("Admin"));
    EXPECT_EQ(Item<QComboBox>(dialog, DLG_Login::IDC_SERVER)->currentText(), QStringLiteral("自动"));
    EXPECT_EQ(Item<QLineEdit>(dialog, DLG_Login::IDC_PROXY_HOST)->text(), QStringLiteral("192.168.0.1"));
    EXPECT_EQ(Item<QLineEdit>(dialog, DLG_Login::IDC_PROXY_PORT)->text(), QStringLiteral("8000"));
    EXPECT_EQ(Item<QGroupBox>(dialog, DLG_Login::IDC_NETWORK_GROUP)->title(),
              QStringLiteral("网络设置(如果使用了防火墙，请打开2046端口)"));
    EXPECT_EQ(dialog.Timers()->Interval(DLG_Login::TIMER_FOCUS), 50);
    EXPECT_EQ(dialog.Timers()->Interval(DLG_Login::TIMER_FRONT), 100);

    // Collapsed; "设置 >>" opens and closes the network part.
    auto* toggle = Item<QPushButton>(dialog, DLG_Login::IDC_SETTINGS);
    EXPECT_FALSE(dialog.IsExpanded());
    EXPECT_EQ(toggle->text(), QStringLiteral("设置 >>"));
    toggle->click();
    EXPECT_TRUE(dialog.IsExpanded());
    EXPECT_EQ(toggle->text(), QStringLiteral("设置 <<"));
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("设置 >>"));

    // Proxy user and password only for SOCK 5 and HTTP 1.1, everything off without proxy.
    auto* type = Item<QComboBox>(dialog, DLG_Login::IDC_PROXY_TYPE);
    auto* user = Item<QLineEdit>(dialog, DLG_Login::IDC_PROXY_USER);
    EXPECT_TRUE(type->isEnabled());
    EXPECT_FALSE(user->isEnabled());
    // Index 3 is one of the types with a login of its own, so the user field opens at once,
    // without the dialog being set up again.
    type->setCurrentIndex(3);
    EXPECT_TRUE(user->isEnabled());
    Item<QCheckBox>(dialog, DLG_Login::IDC_USE_PROXY)->setChecked(false);
    EXPECT_FALSE(type->isEnabled());
    EXPECT_FALSE(user->isEnabled());
    EXPECT_FALSE(Item<QLineEdit>(dialog, DLG_Login::IDC_PROXY_PORT)->isEnabled());

    // Remembered accounts: the current one fills the fields (its password only with
    // SavePassword); without a current one the first does, with nothing selected.
    AccountList accounts;
    // The second account is the current one, so a selected index of 1 shows that the flag decides
    // and not the position in the list.
    for (auto [corp, name, current] : {std::tuple{200001, u"甲", 0}, {300002, u"乙", 1}}) {
        auto a = std::make_unique<_SM_User>();
        *a = {};
        a->CorpId = corp;
        a->Current = current;
        shell::SetWide(a->UserName, QString::fromUtf16(name));
        shell::SetWide(a->Password, QStringLiteral("secret"));
        accounts.push_back(std::move(a));
    }
    DLG_Login withAccounts;
    withAccounts.SetSettings(s);
    // The records stay owned by the test's list, so one of them can be changed below and the list
    // used for another dialog.
    withAccounts.SetAccounts(accounts);
    withAccounts.OnInitDialog();
    auto* names = Item<QComboBox>(withAccounts, DLG_Login::IDC_USER_NAME);
    EXPECT_EQ(names->count(), 2);
    EXPECT_EQ(names->currentIndex(), 1);
    EXPECT_EQ(names->currentText(), QStringLiteral("乙"));
    EXPECT_EQ(Item<QLineEdit>(withAccounts, DLG_Login::IDC_CORP_ID)->text(), QStringLiteral("300002"));
    EXPECT_EQ(Item<QLineEdit>(withAccounts, DLG_Login::IDC_PASSWORD)->text(), QStringLiteral("secret"));
    // Choosing a name empties the password.
    names->activated(0);
    // Qt emits activated() for a choice made by the user, not for one made in code, so the test
    // raises the signal itself. The field held "secret" until then.
    EXPECT_EQ(Item<QLineEdit>(withAccounts, DLG_Login::IDC_PASSWORD)->text(), QString());

    // Now no account is current and passwords are not to be kept: name and ID still come from the
    // first account, but its "secret" must not appear.
    accounts[1]->Current = 0;
    s.SavePassword = 0;
    DLG_Login noneCurrent;
    noneCurrent.SetSettings(s);
    noneCurrent.SetAccounts(accounts);
    noneCurrent.OnInitDialog();
    // An editable combo box can show text with nothing selected: index -1 together with the name
    // of the first account.
    EXPECT_EQ(Item<QComboBox>(noneCurrent, DLG_Login::IDC_USER_NAME)->currentIndex(), -1);
    EXPECT_EQ(Item<QComboBox>(noneCurrent, DLG_Login::IDC_USER_NAME)->currentText(), QStringLiteral("甲"));
    EXPECT_EQ(Item<QLineEdit>(noneCurrent, DLG_Login::IDC_CORP_ID)->text(), QStringLiteral("200001"));
    EXPECT_EQ(Item<QLineEdit>(noneCurrent, DLG_Login::IDC_PASSWORD)->text(), QString());
}

// "申请新的企业帐号" with no browser installed tells the user so.
TEST(LoginDialog, TheSignUpLinkWithoutABrowserIsTold)
{
    DLG_Login dialog;
    dialog.SetSettings(Settings(QStringLiteral("自动")));
    dialog.OnInitDialog();
    // Has to be alive when the link is activated, so it is created just before.
    testenv::NoBrowser none;
    emit Item<QLabel>(dialog, DLG_Login::IDC_SIGN_UP)->linkActivated(QStringLiteral("signup"));
    // The handler has run by the time emit returns, so the prompt can be read without waiting.
    const QList<platform::PromptRecord> shown = Prompts::Recorded();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(shown[0].text, QStringLiteral("无法打开网页，请确认已安装浏览器。"));
}

TEST(LoginDialog, ValidatesInOrderWithTheFocusOnTheField)
{
    struct Case {
        QString corp, user, server;
        bool proxy;
        QString proxyHost, proxyPort;
        QString message;   // empty: accepted
        int focus;
    };
    // Down to the proxy host, each row fills one more field than the row before and leaves the
    // later ones wrong, so the message shows which check comes first. The port rows show the
    // limits: 0, 65535 and an empty text are refused, while 1 and 65534 pass. In the last row the
    // proxy is off, so the empty host and port 0 do not matter.
    const Case cases[] = {
        {"", "", "", true, "", "0", "企业ID不能为空，请输入!", DLG_Login::IDC_CORP_ID},
        {"1", "", "", true, "", "0", "登录用户名称不能为空，请输入!", DLG_Login::IDC_USER_NAME},
        {"1", "u", "", true, "", "0", "服务器地址输入不能为空，请输入!", DLG_Login::IDC_SERVER},
        {"1", "u", "s", true, "", "0", "代理服务器地址输入不能为空，请输入!", DLG_Login::IDC_PROXY_HOST},
        {"1", "u", "s", true, "p", "0", "代理服务器端口输入有误，请重输!", DLG_Login::IDC_PROXY_PORT},
        {"1", "u", "s", true, "p", "65535", "代理服务器端口输入有误，请重输!", DLG_Login::IDC_PROXY_PORT},
        {"1", "u", "s", true, "p", "", "代理服务器端口输入有误，请重输!", DLG_Login::IDC_PROXY_PORT},
        {"1", "u", "s", true, "p", "1", "", 0},
        {"1", "u", "s", true, "p", "65534", "", 0},
        {"1", "u", "s", false, "", "0", "", 0},
    };
    for (const Case& c : cases) {
        // Clears the prompts of the row before; otherwise the count of 1 below would include them.
        Prompts::ResetScript();
        DLG_Login dialog;
        dialog.SetSettings(Settings(QStringLiteral("自动")));
        dialog.OnInitDialog();
        dialog.show();
        Item<QLineEdit>(dialog, DLG_Login::IDC_CORP_ID)->setText(c.corp);
        Item<QComboBox>(dialog, DLG_Login::IDC_USER_NAME)->setEditText(c.user);
        Item<QComboBox>(dialog, DLG_Login::IDC_SERVER)->setEditText(c.server);
        Item<QCheckBox>(dialog, DLG_Login::IDC_USE_PROXY)->setChecked(c.proxy);
        Item<QLineEdit>(dialog, DLG_Login::IDC_PROXY_HOST)->setText(c.proxyHost);
        Item<QLineEdit>(dialog, DLG_Login::IDC_PROXY_PORT)->setText(c.proxyPort);
        dialog.OnOK();
        const auto prompts = Prompts::Recorded();
        // An accepted row shows no prompt and arms the connect timer. The values are then already
        // in the dialog's records; the empty proxy of the last row gives port 0.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.isEmpty()) << c.proxyPort.toStdString();
            EXPECT_EQ(dialog.Timers()->Interval(DLG_Login::TIMER_CONNECT), 100);
            EXPECT_EQ(dialog.Settings().ProxyPort, c.proxyPort.toInt());
            EXPECT_EQ(dialog.Account().CorpId, 1);
            continue;
        }
        ASSERT_EQ(prompts.size(), 1) << c.message.toStdString();
        EXPECT_EQ(prompts[0].text, c.message);
        EXPECT_EQ(prompts[0].caption, QStringLiteral("错误"));
        // A refused field must stop the login before any attempt is scheduled.
        EXPECT_FALSE(dialog.Timers()->IsArmed(DLG_Login::TIMER_CONNECT));
        QWidget* focus = platform::GetDlgItem<QWidget>(&dialog, c.focus);
        ASSERT_TRUE(focus);
        QWidget* focused = dialog.focusWidget();
        // In an editable combo box the focus can sit on the inner line edit, so a child of the
        // expected control counts as well.
        EXPECT_TRUE(focused == focus || focus->isAncestorOf(focused))
            << c.message.toStdString();
    }
}

TEST(LoginDialog, AcceptedLoginSendsTheRequestAndHandsOverTheResults)
{
    Fixture f;
    f.Type(QStringLiteral("100000"), QStringLiteral("Admin"), QStringLiteral("pw密码1"));
    f.LogIn();
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());

    // On the stand-in's record: an 8-bit login request of 201 bytes, every field in place.
    const standin::Request request = f.server.Requests().value(0);
    EXPECT_EQ(request.head.Command, CMD_LOGIN);
    // The user ID is not known before the reply, so the login request carries 0 in its head.
    EXPECT_EQ(request.head.UserId, 0u);
    const QByteArray& body = request.body;
    // The sizes add up: 1 byte, 4 bytes, a name of 32 wide characters (64 bytes, from offset 5), a
    // password field of 64 (128 bytes, from 69) and the enterprise ID (4 bytes, from 197) make
    // 201.
    ASSERT_EQ(body.size(), 201);
    EXPECT_EQ(uint8_t(body[0]), 1);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(body.constData() + 1), 0x1AE02716u);
    EXPECT_EQ(login::ReadWide(body.constData() + 5, 32), QStringLiteral("Admin"));
    const QString hex = login::ReadWide(body.constData() + 69, 64);
    // 16 hex digits are one DES block of 8 bytes. The password fits into it with 7: two letters,
    // two Chinese characters of 2 bytes each and one digit.
    EXPECT_EQ(hex.size(), 16);
    EXPECT_EQ(qFromLittleEndian<int32_t>(body.constData() + 197), 100000);
    // The password field deciphers, with the user name as the key, to the typed password.
    const QByteArray plain = CDes::DecryptHex(hex.toLatin1(), "Admin", 8);
    // The view is built from a bare pointer and so ends at the first zero byte, which leaves out
    // the filling of the block.
    EXPECT_EQ(platform::FromAnsi(QByteArrayView(plain.constData())), QStringLiteral("pw密码1"));
    EXPECT_EQ(f.dialog.PasswordHex(), hex);

    // Results.
    EXPECT_EQ(f.dialog.UserId(), 4321);
    EXPECT_EQ(f.dialog.Role(), 1);
    EXPECT_EQ(f.dialog.Rights(), 0x3C583u);
    EXPECT_EQ(f.dialog.Account().CorpId, 100000);
    // The account keeps the password in plain form; the enciphered form that went to the server is
    // available separately from PasswordHex().
    EXPECT_EQ(shell::GetWide(f.dialog.Account().Password), QStringLiteral("pw密码1"));
    EXPECT_EQ(f.dialog.Settings().CompanyFlags, 0x1104);
    EXPECT_EQ(f.dialog.ServerUsed(), f.Address());
    EXPECT_EQ(shell::GetWide(f.dialog.Settings().Server), f.Address());   // a chosen server stays
    EXPECT_TRUE(f.dialog.HasValidExtension());
    EXPECT_EQ(f.dialog.Extension().MaxSmsChars, 60);
    EXPECT_EQ(shell::GetWide(f.dialog.Extension().UserMobile), QStringLiteral("13800000000"));
    EXPECT_EQ(PRAVLEN_WIDE(f.dialog.LoginRecord(), login::LoginReply, DisplayName), QStringLiteral("演示"));
    // The link takes over the user ID from the reply, so that later requests carry it in their
    // heads.
    EXPECT_EQ(f.link.UserId(), 4321u);
    EXPECT_EQ(f.link.Compression(), 2);   // the extension's mode, adopted at once
    EXPECT_EQ(f.dialog.windowTitle(), kCaption);
}

TEST(LoginDialog, EnterpriseIdAndUserNameGoOutAsTyped)
{
    Fixture f;
    // The spaces around the ID vanish when it becomes a number, but those of the user name belong
    // to it: the directory knows " li wei " with its spaces, and a trimmed name would not match
    // it.
    f.Type(QStringLiteral(" 100000 "), QStringLiteral(" li wei "), QStringLiteral("pw"));
    f.LogIn();
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    const QByteArray body = f.server.Requests().value(0).body;
    ASSERT_EQ(body.size(), 201);
    EXPECT_EQ(login::ReadWide(body.constData() + 5, 32), QStringLiteral(" li wei "));
    EXPECT_EQ(qFromLittleEndian<int32_t>(body.constData() + 197), 100000);
    EXPECT_EQ(shell::GetWide(f.dialog.Account().UserName), QStringLiteral(" li wei "));
    EXPECT_EQ(f.dialog.Account().CorpId, 100000);
    EXPECT_EQ(f.dialog.UserId(), 31);
}

TEST(LoginDialog, LateReplyDuringTheWaitBeforeTheNextAttemptIsTaken)
{
    struct Case {
        const char* what;
        const char* password;
        bool accepted;
    };
    for (const Case& k : {Case{"accepted", "pw密码1", true}, Case{"refused", "wrong", false}}) {
        Prompts::ResetScript();
        // With the clock frozen, time moves by Advance() alone, so the order of time-out and reply
        // does not depend on the speed of the machine.
        platform::Clock::Freeze(QDateTime(QDate(2026, 3, 12), QTime(9, 0)), 5000);
        Fixture f;
        // 11 s falls between two events: the attempt times out at 10 s, and the next one would
        // start 3 s later, at 13 s. The reply thus arrives while no attempt is being timed.
        f.server.SetReplyDelay(CMD_LOGIN, 11000);
        f.Type(QStringLiteral("100000"), QStringLiteral("Admin"), QString::fromUtf8(k.password));
        Item<QPushButton>(f.dialog, DLG_Login::IDC_LOGIN)->click();
        f.dialog.OnTimer(DLG_Login::TIMER_CONNECT);
        ASSERT_TRUE(f.server.WaitForRequests(1));

        // Ten seconds: the time-out is counted and the next attempt waits its 3 s.
        platform::Clock::Advance(10000);
        f.dialog.Timers()->FireDue();
        EXPECT_EQ(f.dialog.windowTitle(), kCaption + QStringLiteral(" 登录短信服务器超时!")) << k.what;
        ASSERT_EQ(f.dialog.Timers()->Interval(DLG_Login::TIMER_CONNECT), 3000) << k.what;
        // Gives a reply that came too early the chance to show itself; at 10 s there must be none.
        testlink::Pump(50);
        EXPECT_EQ(f.dialog.result(), 0) << k.what;

        // The reply of the eleventh second is the answer to the attempt under way.
        platform::Clock::Advance(1000);
        // Either outcome ends the wait: an accepted login sets the result, a refused one records a
        // prompt.
        ASSERT_TRUE(WaitUntil([&] { return f.dialog.result() == QDialog::Accepted || !Prompts::Recorded().isEmpty(); }))
            << k.what;
        // Taking the late reply must also cancel the planned attempt. Otherwise a second request
        // would go out for a login that is already decided.
        EXPECT_FALSE(f.dialog.Timers()->IsArmed(DLG_Login::TIMER_CONNECT)) << k.what;
        EXPECT_EQ(f.server.RequestCount(), 1) << k.what;
        if (k.accepted) {
            EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
            EXPECT_EQ(f.dialog.UserId(), 4321);
            EXPECT_TRUE(Prompts::Recorded().isEmpty());
        } else {
            EXPECT_EQ(f.dialog.result(), 0);
            ASSERT_EQ(Prompts::Recorded().size(), 1);
            EXPECT_EQ(Prompts::Recorded()[0].text, standin::kBadPasswordText);
            EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("登录失败"));
            // The time-out text set a moment ago has to be gone once the server has answered.
            EXPECT_EQ(f.dialog.windowTitle(), kCaption);
        }
    }
}

TEST(LoginDialog, AutomaticServerUsesTheEnterprisesGroupAndIsKept)
{
    standin::StandIn server;
    ASSERT_TRUE(server.Listen());
    standin::InstallLogin(server, Accounts());
    const QString here = QStringLiteral("127.0.0.1:%1").arg(server.Port());
    // The second group serves IDs 200000..299999.
    platform::Config::Set(QStringLiteral("LoginServers/Group1"), QStringList{QStringLiteral("127.0.0.1:1")});
    platform::Config::Set(QStringLiteral("LoginServers/Group2"), QStringList{here});

    CProcessSocket link;
    DLG_Login dialog;
    dialog.SetSettings(Settings(QStringLiteral("自动")));
    dialog.SetLink(&link);
    dialog.OnInitDialog();
    // The user name stays at the default "Admin", which exists in both enterprises; the ID decides
    // that user 77 is meant and not 4321.
    Item<QLineEdit>(dialog, DLG_Login::IDC_CORP_ID)->setText(QStringLiteral("250000"));
    Item<QLineEdit>(dialog, DLG_Login::IDC_PASSWORD)->setText(QStringLiteral("pw"));
    dialog.OnOK();
    dialog.OnTimer(DLG_Login::TIMER_CONNECT);
    // The choice of server is visible as soon as the attempt has started, before any reply.
    EXPECT_EQ(link.Options().server, here);
    ASSERT_TRUE(WaitUntil([&] { return dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(dialog.UserId(), 77);
    EXPECT_EQ(dialog.ServerUsed(), here);
    // The address that worked is reported by ServerUsed(), while the setting keeps the word for
    // automatic choice and is not overwritten with that address.
    EXPECT_EQ(shell::GetWide(dialog.Settings().Server), QStringLiteral("自动"));
    EXPECT_FALSE(dialog.HasValidExtension());   // the record came alone
}

TEST(LoginDialog, RefusalShowsTheServersTextAndKeepsTheDialogOpen)
{
    Fixture f;
    f.Type(QStringLiteral("100000"), QStringLiteral("Admin"), QStringLiteral("wrong"));
    f.LogIn();
    ASSERT_TRUE(WaitUntil([&] { return !Prompts::Recorded().isEmpty(); }));
    const auto prompt = Prompts::Recorded().value(0);
    EXPECT_EQ(prompt.caption, QStringLiteral("登录失败"));
    EXPECT_EQ(prompt.text, standin::kBadPasswordText);
    // The type also carries other flags, so the mask leaves the icon bits for the comparison.
    EXPECT_EQ(prompt.type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));
    EXPECT_EQ(f.dialog.result(), 0);
    EXPECT_FALSE(f.dialog.Timers()->IsArmed(DLG_Login::TIMER_CONNECT));
    EXPECT_EQ(f.dialog.windowTitle(), kCaption);
    // The password is where the keys go, selected: typing replaces it.
    auto* password = Item<QLineEdit>(f.dialog, DLG_Login::IDC_PASSWORD);
    EXPECT_EQ(f.dialog.focusWidget(), password);
    EXPECT_EQ(password->selectedText(), QStringLiteral("wrong"));

    // The user corrects the password and tries again on the same dialog.
    Prompts::ResetScript();
    f.Type(QStringLiteral("100000"), QStringLiteral("Admin"), QStringLiteral("pw密码1"));
    f.LogIn();
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(LoginDialog, ExtensionOutOfRangeIsNotTaken)
{
    Fixture f;
    f.Type(QStringLiteral("100000"), QStringLiteral("short"), QStringLiteral("x"));
    f.LogIn();
    // A refused extension does not spoil the login: the account record before it is still good.
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(f.dialog.HasValidExtension());   // MaxSmsChars 71
    // The extension asks for compression 1, but none of it is used when its limit is out of range,
    // so the link stays at 0. Limit 60 with compression 2 is adopted in the accepted login above.
    EXPECT_EQ(f.link.Compression(), 0);
}

TEST(LoginDialog, ShortReplyIsRefusedWithoutReadingPastIt)
{
    Fixture f;
    // A reply 1 that stops inside the account record; its first byte says "accepted".
    f.server.Script(CMD_LOGIN, {{standin::Reply::Packet(CMD_LOGIN, QByteArray(448, '\0'))}});
    f.Type(QStringLiteral("100000"), QStringLiteral("Admin"), QStringLiteral("pw密码1"));
    f.LogIn();
    ASSERT_TRUE(WaitUntil([&] { return !Prompts::Recorded().isEmpty(); }));
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("登录失败"));
    EXPECT_EQ(f.dialog.result(), 0);
    // No part of the incomplete record may be taken over: both the dialog and the link still have
    // no user.
    EXPECT_EQ(f.dialog.UserId(), 0);
    EXPECT_EQ(f.link.UserId(), 0u);
}

TEST(LoginDialog, RotationOrderAndTimeoutsWithoutGivingUp)
{
    // The time-outs are run by calling the timer directly.
    const ClosedServers closed;
    auto at = [&closed](int n) { return closed.at(n); };
    ConnectionSettings s = Settings(QStringLiteral("自动"));
    closed.SetAlternatives(s);
    CProcessSocket link;
    DLG_Login dialog;
    StartLogin(dialog, link, s);
    QStringList servers;
    // 40 attempts go far beyond the ten at which socket errors can end the login: time-outs alone
    // must not end it.
    for (int i = 0; i < 40; ++i) {
        dialog.OnTimer(DLG_Login::TIMER_CONNECT);
        // Read straight after the connect timer, because this is when the attempt writes its
        // server into the link's options.
        servers.append(link.Options().server);
        ASSERT_EQ(dialog.Timers()->Interval(DLG_Login::TIMER_REPLY), 10000);
        // Stands for 10 s without an answer. The handler sets the title and plans the next attempt
        // in 3 s, which the loop again runs directly.
        dialog.OnTimer(DLG_Login::TIMER_REPLY);
        EXPECT_EQ(dialog.windowTitle(), kCaption + QStringLiteral(" 登录短信服务器超时!"));
        ASSERT_EQ(dialog.Timers()->Interval(DLG_Login::TIMER_CONNECT), 3000) << "gave up at attempt " << i;
    }
    // Two attempts per server: the first candidate, then both alternatives, then the remaining
    // candidates. The last one gets a third attempt, at index 12, before the reset takes effect.
    const QStringList cycle{at(1), at(1), at(5), at(5), at(6), at(6), at(2), at(2), at(3), at(3), at(4), at(4), at(4)};
    EXPECT_EQ(servers.mid(0, 13).join(u' ').toStdString(), cycle.join(u' ').toStdString());
    // After the reset at attempt 12 the rotation starts again from the first candidate.
    EXPECT_EQ(servers.mid(13, 12).join(u' ').toStdString(), cycle.mid(1, 12).join(u' ').toStdString());
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(LoginDialog, SocketErrorsGiveUpAtTenWhenTheRotationIsLongEnough)
{
    const ClosedServers closed;
    // The length of the rotation decides. Six servers with two attempts each give 12, so ten
    // errors are reached before the reset; four servers give 8, and the count starts again before
    // it gets to ten.
    for (const bool twoAlternatives : {true, false}) {
        Prompts::ResetScript();
        ConnectionSettings s = Settings(QStringLiteral("自动"));
        if (twoAlternatives)
            closed.SetAlternatives(s);
        CProcessSocket link;
        DLG_Login dialog;
        StartLogin(dialog, link, s);
        int attempts = 0;
        for (; attempts < 30; ++attempts) {
            dialog.OnTimer(DLG_Login::TIMER_CONNECT);
            // The error message is delivered by hand, which makes the number of errors exact. A
            // failure reported by the link itself is covered by
            // RealConnectionFailureArrivesAsSocketError.
            dialog.OnMessage(WM_SOCKET_ERROR, 1, 0);
            EXPECT_EQ(dialog.windowTitle(), kCaption + QStringLiteral(" 连接短信服务器失败!"));
            // No new attempt planned means that the dialog has given up. The break skips the
            // increment, so attempts is then one less than the number of errors.
            if (!dialog.Timers()->IsArmed(DLG_Login::TIMER_CONNECT))
                break;
        }
        if (twoAlternatives) {
            // Ten errors in a row before the rotation resets: the dialog stops and says so.
            EXPECT_EQ(attempts + 1, 10);
            const auto prompts = Prompts::Recorded();
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts[0].text, QStringLiteral("连接短信服务器失败，请检查网络连接!"));
            EXPECT_EQ(prompts[0].caption, QStringLiteral("错误"));
            EXPECT_FALSE(dialog.Timers()->IsArmed(DLG_Login::TIMER_REPLY));
            // A later error of the abandoned attempt counts nothing and re-arms nothing.
            dialog.OnMessage(WM_SOCKET_ERROR, 2, 0);
            EXPECT_FALSE(dialog.Timers()->IsArmed(DLG_Login::TIMER_CONNECT));
            EXPECT_EQ(Prompts::Recorded().size(), 1);
        } else {
            // Without alternatives the counter resets at 8: the dialog retries until cancelled.
            EXPECT_EQ(attempts, 30);
            EXPECT_TRUE(Prompts::Recorded().isEmpty());
        }
    }
}

TEST(LoginDialog, ConnectThatCannotStartCountsAndRetries)
{
    // Candidates without a host cannot even start a connection.
    platform::Config::Set(QStringLiteral("LoginServers/Group1"), QStringList{QString(), QString(), QString(), QString()});
    CProcessSocket link;
    DLG_Login dialog;
    StartLogin(dialog, link, Settings(QStringLiteral("自动")));
    for (int i = 0; i < 20; ++i) {
        dialog.OnTimer(DLG_Login::TIMER_CONNECT);
        // The failure is known before OnTimer returns, so there is no reply to wait for and the
        // next attempt is planned at once.
        EXPECT_FALSE(dialog.Timers()->IsArmed(DLG_Login::TIMER_REPLY));
        EXPECT_EQ(dialog.windowTitle(), kCaption + QStringLiteral(" 连接短信服务器失败!"));
        ASSERT_EQ(dialog.Timers()->Interval(DLG_Login::TIMER_CONNECT), 3000);
        // Twenty failures in a row, yet the counter stays below 13, because such failures move the
        // rotation on and reach its reset as well.
        EXPECT_LT(dialog.Attempt(), 13);
    }
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(LoginDialog, RealConnectionFailureArrivesAsSocketError)
{
    CProcessSocket link;
    DLG_Login dialog;
    StartLogin(dialog, link, Settings(QStringLiteral("127.0.0.1:%1").arg(ClosedPort())));
    dialog.OnTimer(DLG_Login::TIMER_CONNECT);
    // The connection is opened in the background: at this point the attempt still counts as
    // running, and its failure comes in later through the event loop.
    EXPECT_TRUE(dialog.Timers()->IsArmed(DLG_Login::TIMER_REPLY));
    // The connect timer is armed again when the error has arrived, which makes it the sign to wait
    // for.
    ASSERT_TRUE(WaitUntil([&] { return dialog.Timers()->IsArmed(DLG_Login::TIMER_CONNECT); }));
    EXPECT_FALSE(dialog.Timers()->IsArmed(DLG_Login::TIMER_REPLY));
    EXPECT_EQ(dialog.Attempt(), 1);
    EXPECT_EQ(dialog.windowTitle(), kCaption + QStringLiteral(" 连接短信服务器失败!"));
}

TEST(LoginDialog, ModalRunEndsWithOkOrCancel)
{
    Fixture f;
    f.dialog.SetSettings(Settings(f.Address()));
    // Here the modal loop runs the dialog's own timers: after the click the connect timer fires by
    // itself, and DoModal returns when the reply has been accepted.
    testui::OnNextModal([&](QDialog*) {
        Item<QLineEdit>(f.dialog, DLG_Login::IDC_PASSWORD)->setText(QStringLiteral("pw密码1"));
        Item<QPushButton>(f.dialog, DLG_Login::IDC_LOGIN)->click();
    });
    EXPECT_EQ(f.dialog.DoModal(), platform::IDOK);
    EXPECT_EQ(f.dialog.UserId(), 4321);

    // Cancelling needs neither settings nor a link.
    DLG_Login cancelled;
    testui::OnNextModal([&](QDialog*) { Item<QPushButton>(cancelled, DLG_Login::IDC_CANCEL)->click(); });
    EXPECT_EQ(cancelled.DoModal(), platform::IDCANCEL);
}

// The login opens before the main frame shows: it is centred on the screen's working area, not
// placed against the hidden frame.
TEST(LoginDialog, OpensCentredOnTheScreensWorkingArea)
{
    // Stays hidden. Its centre would be (99, 74), so a dialog placed against it would miss the
    // centre of an ordinary screen.
    QWidget frame;
    frame.setGeometry(0, 0, 200, 150);
    DLG_Login dialog(&frame);
    dialog.SetSettings(Settings(QStringLiteral("127.0.0.1:1")));
    QRect shown;
    QRect area;
    testui::OnNextModal([&](QDialog* d) {
        // Measured while the dialog is open, as the click below closes it.
        shown = d->frameGeometry();
        area = d->screen()->availableGeometry();
        Item<QPushButton>(dialog, DLG_Login::IDC_CANCEL)->click();
    });
    EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    // If the callback did not run, both rectangles would be empty and their centres equal, and the
    // last check would pass without having tested a thing.
    ASSERT_TRUE(area.isValid());
    EXPECT_EQ(shown.center(), area.center());
}
