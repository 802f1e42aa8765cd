/*
 * Asks for the account and the connection settings, then tries servers in turn until a login reply
 * comes. OnOK copies the fields into m_account and m_settings and arms TIMER_CONNECT; its tick
 * runs ConnectAndSend, which sends the request and arms TIMER_REPLY. A timeout, a failed connect
 * or a socket error goes to CountFailure, which arms TIMER_CONNECT again while the counter is
 * below the given limit. The reply arrives as a message and ends in OnPacket, which closes the
 * dialog on success. m_awaitingReply covers the timed wait, while m_takeReply lasts longer and
 * says whether a reply still counts.
 */
#include "shell/login/ui/DLG_Login.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/OpenUrl.h"
#include "platform/ui/TextLimit.h"
#include "shell/AppInfo.h"
#include "shell/WideField.h"
#include "shell/login/LoginLink.h"
#include "shell/login/LoginRotation.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>

namespace {

const QString kCaption = QStringLiteral("登录到Ostrel短信平台");
const QString kErrorCaption = QStringLiteral("错误");
const QString kRefusedCaption = QStringLiteral("登录失败");
// The position in this list is the value stored as ProxyType, and UpdateProxyControls tests
// positions 2 and 3, so the entries cannot be reordered on their own.
const QStringList kProxyTypes = {QStringLiteral("SOCK 4"), QStringLiteral("SOCK 4A"), QStringLiteral("SOCK 5"),
                                 QStringLiteral("HTTP 1.1")};

// The banner across the top of the dialog, stretched to its width.
class LoginBanner : public QWidget {
public:
    explicit LoginBanner(QWidget* parent) : QWidget(parent)
    {
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, QColor(0x1F, 0x4E, 0x9A));
        g.setColorAt(1, QColor(0x5D, 0x9C, 0xEC));
        p.fillRect(rect(), g);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 1.6);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Ostrel短信平台"));
    }
};

}  // namespace

DLG_Login::DLG_Login(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    // Both structures stay zero until a reply fills them, so that reading the results early gives
    // no random bytes.
    std::memset(&m_record, 0, sizeof m_record);
    std::memset(&m_extension, 0, sizeof m_extension);
    BuildControls();
}

DLG_Login::~DLG_Login()
{
    // The override cursor belongs to the whole application, so a dialog destroyed while it waits
    // has to give it back.
    SetWaitCursor(false);
}

void DLG_Login::BuildControls()
{
    // Hands the widget back with its own type, so that creating, numbering and storing it fit in
    // one expression.
    auto tagged = [](auto* widget, int id) {
        platform::SetControlId(widget, id);
        return widget;
    };

    auto* banner = tagged(new LoginBanner(this), IDC_BANNER);

    m_accountGroup = tagged(new QGroupBox(QStringLiteral("登录帐号"), this), IDC_ACCOUNT_GROUP);
    m_corpId = tagged(new QLineEdit(m_accountGroup), IDC_CORP_ID);
    // Twelve characters leave room for a number beyond 32 bits; OnOK turns such an entry into 0.
    platform::LimitText(m_corpId, 12);
    m_userName = tagged(new QComboBox(m_accountGroup), IDC_USER_NAME);
    m_userName->setEditable(true);
    // Enter in an editable box would otherwise add the typed text to the list, which is to hold
    // only the names of m_accounts, in the same order.
    m_userName->setInsertPolicy(QComboBox::NoInsert);
    platform::LimitText(m_userName->lineEdit(), 15);
    m_password = tagged(new QLineEdit(m_accountGroup), IDC_PASSWORD);
    platform::LimitText(m_password, 15);
    m_password->setEchoMode(QLineEdit::Password);
    m_savePassword = tagged(new QCheckBox(QStringLiteral("保存登录密码"), m_accountGroup), IDC_SAVE_PASSWORD);
    auto* signUp = tagged(new QLabel(m_accountGroup), IDC_SIGN_UP);
    signUp->setText(QStringLiteral("<a href=\"signup\" style=\"color:#0000FF; text-decoration:underline\">申请新的企业帐号</a>"));
    signUp->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    signUp->setCursor(Qt::PointingHandCursor);
    // The href in the label is only a marker; the real target is read from the setting at the
    // moment of the click.
    connect(signUp, &QLabel::linkActivated, this, [this] {
        const QUrl url(login::SignUpUrl());
        // Only web addresses are opened. A setting that is empty or names another scheme, such as
        // a local file, makes the click do nothing.
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            return;
        platform::OpenUrl(url, this, [this] {
            platform::Prompts::MessageBox(this, QStringLiteral("无法打开网页，请确认已安装浏览器。"), kErrorCaption,
                                          platform::MB_ICONWARNING);
        });
    });
    auto* support = tagged(new QLabel(shell::SupportText(), m_accountGroup), IDC_SUPPORT);
    support->setStyleSheet(QStringLiteral("color: #FF0000"));

    auto* accountLayout = new QGridLayout(m_accountGroup);
    accountLayout->addWidget(new QLabel(QStringLiteral("企业ID:"), m_accountGroup), 0, 0);
    accountLayout->addWidget(m_corpId, 0, 1);
    accountLayout->addWidget(signUp, 0, 2);
    accountLayout->addWidget(new QLabel(QStringLiteral("用户名:"), m_accountGroup), 1, 0);
    accountLayout->addWidget(m_userName, 1, 1);
    accountLayout->addWidget(new QLabel(QStringLiteral("密  码:"), m_accountGroup), 2, 0);
    accountLayout->addWidget(m_password, 2, 1);
    accountLayout->addWidget(m_savePassword, 2, 2);
    accountLayout->addWidget(support, 3, 0, 1, 3);
    accountLayout->setColumnStretch(1, 1);

    m_login = tagged(new QPushButton(QStringLiteral("登 录"), this), IDC_LOGIN);
    m_login->setDefault(true);
    m_cancel = tagged(new QPushButton(QStringLiteral("取 消"), this), IDC_CANCEL);
    // Push buttons in a QDialog are auto-default: with the focus here, Enter would press this
    // button instead of the login button.
    m_cancel->setAutoDefault(false);
    m_settingsButton = tagged(new QPushButton(QStringLiteral("设置 >>"), this), IDC_SETTINGS);
    m_settingsButton->setAutoDefault(false);
    // The click does not close the dialog. It stays open through all attempts, and only an
    // accepted reply in OnPacket ends it with success.
    connect(m_login, &QPushButton::clicked, this, &DLG_Login::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &DLG_Login::reject);
    connect(m_settingsButton, &QPushButton::clicked, this, [this] { SetExpanded(!m_expanded); });

    m_networkGroup = tagged(new QGroupBox(this), IDC_NETWORK_GROUP);
    m_networkGroup->setTitle(QStringLiteral("网络设置(如果使用了防火墙，请打开%1端口)").arg(kDefaultPort));
    m_useGateway = tagged(new QCheckBox(QStringLiteral("使用超透网关"), m_networkGroup), IDC_USE_GATEWAY);
    m_server = tagged(new QComboBox(m_networkGroup), IDC_SERVER);
    m_server->setEditable(true);
    m_server->setInsertPolicy(QComboBox::NoInsert);
    platform::LimitText(m_server->lineEdit(), 30);
    m_server->addItem(login::kAutoServer);
    m_useProxy = tagged(new QCheckBox(QStringLiteral("使用代理"), m_networkGroup), IDC_USE_PROXY);
    m_proxyType = tagged(new QComboBox(m_networkGroup), IDC_PROXY_TYPE);
    m_proxyType->addItems(kProxyTypes);
    m_proxyHost = tagged(new QLineEdit(m_networkGroup), IDC_PROXY_HOST);
    platform::LimitText(m_proxyHost, 30);
    m_proxyPort = tagged(new QLineEdit(m_networkGroup), IDC_PROXY_PORT);
    // The validator only keeps out what is not a number of up to five digits; the real port range
    // is checked in Validate.
    m_proxyPort->setValidator(new QIntValidator(0, 99999, m_proxyPort));
    platform::LimitText(m_proxyPort, 5);
    m_proxyUser = tagged(new QLineEdit(m_networkGroup), IDC_PROXY_USER);
    platform::LimitText(m_proxyUser, 15);
    m_proxyPassword = tagged(new QLineEdit(m_networkGroup), IDC_PROXY_PASSWORD);
    platform::LimitText(m_proxyPassword, 15);
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    // Whether the proxy fields are open depends on both the check box and the type, so a change of
    // either recomputes all of them.
    connect(m_useProxy, &QCheckBox::toggled, this, [this] { UpdateProxyControls(); });
    connect(m_proxyType, &QComboBox::currentIndexChanged, this, [this] { UpdateProxyControls(); });
    // Choosing a remembered name empties the password.
    connect(m_userName, &QComboBox::activated, this, [this] { m_password->clear(); });

    auto* net = new QGridLayout(m_networkGroup);
    net->addWidget(new QLabel(QStringLiteral("服务器:"), m_networkGroup), 0, 0);
    net->addWidget(m_server, 0, 1, 1, 3);
    net->addWidget(m_useGateway, 1, 1, 1, 3);
    net->addWidget(m_useProxy, 2, 0);
    net->addWidget(new QLabel(QStringLiteral("类型:"), m_networkGroup), 2, 1, Qt::AlignRight);
    net->addWidget(m_proxyType, 2, 2, 1, 2);
    net->addWidget(new QLabel(QStringLiteral("地址:"), m_networkGroup), 3, 0);
    net->addWidget(m_proxyHost, 3, 1);
    net->addWidget(new QLabel(QStringLiteral("端口:"), m_networkGroup), 3, 2, Qt::AlignRight);
    net->addWidget(m_proxyPort, 3, 3);
    net->addWidget(new QLabel(QStringLiteral("用户:"), m_networkGroup), 4, 0);
    net->addWidget(m_proxyUser, 4, 1);
    net->addWidget(new QLabel(QStringLiteral("密码:"), m_networkGroup), 4, 2, Qt::AlignRight);
    net->addWidget(m_proxyPassword, 4, 3);
    net->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_settingsButton);
    buttons->addStretch(1);
    buttons->addWidget(m_login);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(banner);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    body->addWidget(m_accountGroup);
    body->addLayout(buttons);
    body->addWidget(m_networkGroup);
    layout->addLayout(body);
    // The window follows the layout's size hint, so SetExpanded only has to show or hide the
    // network group, and the user cannot resize the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog keeps its width when the network part opens or closes; only its height
    // changes.
    m_accountGroup->setMinimumWidth(std::max(m_networkGroup->sizeHint().width(), 400));
}

int DLG_Login::DoModal()
{
    // The fields are filled and the network part is folded before the window is measured, because
    // the centring below depends on its final size.
    OnInitDialog();
    // The main frame is still hidden when the login opens: the window is centred on the
    // screen's working area, not placed against the frame. Made now, it knows its frame.
    ensurePolished();
    adjustSize();
    winId();
    if (QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect placed = frameGeometry();
        placed.moveCenter(where->availableGeometry().center());
        move(placed.topLeft());
    }
    const int result = platform::RunModal(*this);
    // Clean-up for every way out of the modal loop; repeating what reject() has already done is
    // harmless, since SetWaitCursor ignores a state it already has.
    SetWaitCursor(false);
    m_timers->KillAll();
    return result == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_Login::OnInitDialog()
{
    m_corpId->setText(QStringLiteral("100000"));
    // m_serverText keeps the user's own choice. m_settings.Server cannot serve for that, because
    // ConnectAndSend overwrites it with the server of each attempt.
    m_serverText = shell::GetWide(m_settings.Server);
    m_server->setEditText(m_serverText);

    m_useGateway->setChecked(m_settings.UseGateway != 0);
    m_useProxy->setChecked(m_settings.UseProxy != 0);
    m_proxyHost->setText(shell::GetWide(m_settings.ProxyHost));
    m_proxyPort->setText(QString::number(m_settings.ProxyPort));
    // A stored type outside the list is pulled to its nearest end: 7 selects position 3, and -1
    // selects position 0.
    m_proxyType->setCurrentIndex(std::clamp(m_settings.ProxyType, 0, 3));
    m_proxyUser->setText(shell::GetWide(m_settings.ProxyUser));
    m_proxyPassword->setText(shell::GetWide(m_settings.ProxyPassword));
    m_settings.UseSqlServer = 0;
    m_savePassword->setChecked(m_settings.SavePassword != 0);

    m_userName->clear();
    int current = -1;
    for (int i = 0; i < m_accounts.size(); ++i) {
        m_userName->addItem(shell::GetWide(m_accounts[i].UserName));
        // The first account marked as current wins; later marks are ignored.
        if (current < 0 && m_accounts[i].Current != 0)
            current = i;
    }
    if (!m_accounts.isEmpty()) {
        // Without a marked account the first one still fills the fields, but no entry of the list
        // is selected.
        const _SM_User& chosen = m_accounts[current >= 0 ? current : 0];
        m_corpId->setText(QString::number(chosen.CorpId));
        if (current >= 0)
            m_userName->setCurrentIndex(current);
        else
            m_userName->setCurrentIndex(-1);
        // The text is set after the index, because changing the index rewrites the edit field and
        // an index of -1 empties it.
        m_userName->setEditText(shell::GetWide(chosen.UserName));
        // Setting the name from code does not emit activated, which stands for a choice by the
        // user, so the handler that empties the password does not wipe this text.
        if (m_settings.SavePassword != 0)
            m_password->setText(shell::GetWide(chosen.Password));
    } else {
        m_userName->setCurrentIndex(-1);
        m_userName->setEditText(QStringLiteral("Admin"));
    }

    setWindowTitle(m_appTitle.isEmpty() ? kCaption : QStringLiteral("登录到") + m_appTitle);
    SetExpanded(false);
    UpdateProxyControls();
    m_attempt = 0;
    // The window is not shown yet. Both ticks come once the modal loop runs, when the focus can be
    // set and the window brought to the front.
    m_timers->SetTimer(TIMER_FOCUS, 50);
    m_timers->SetTimer(TIMER_FRONT, 100);
}

void DLG_Login::SetExpanded(bool expanded)
{
    m_expanded = expanded;
    m_networkGroup->setVisible(expanded);
    m_settingsButton->setText(expanded ? QStringLiteral("设置 <<") : QStringLiteral("设置 >>"));
}

void DLG_Login::UpdateProxyControls()
{
    const bool proxy = m_useProxy->isChecked();
    // Positions 2 and 3 are SOCK 5 and HTTP 1.1. For the other types the user and password fields
    // are greyed but keep their text, and OnOK stores it all the same.
    const bool credentials = proxy && (m_proxyType->currentIndex() == 2 || m_proxyType->currentIndex() == 3);
    m_proxyType->setEnabled(proxy);
    m_proxyHost->setEnabled(proxy);
    m_proxyPort->setEnabled(proxy);
    m_proxyUser->setEnabled(credentials);
    m_proxyPassword->setEnabled(credentials);
}

bool DLG_Login::Validate()
{
    // Returns false so that each check can show its message, move the focus and leave Validate in
    // a single statement.
    auto refuse = [this](const QString& text, QWidget* field) {
        platform::Prompts::MessageBox(this, text, kErrorCaption, platform::MB_OK | platform::MB_ICONWARNING);
        field->setFocus();
        return false;
    };
    if (m_corpId->text().isEmpty())
        return refuse(QStringLiteral("企业ID不能为空，请输入!"), m_corpId);
    if (m_userName->currentText().isEmpty())
        return refuse(QStringLiteral("登录用户名称不能为空，请输入!"), m_userName);
    if (m_server->currentText().trimmed().isEmpty()) {
        // The field lies in the network group, which may be folded away; a hidden widget cannot
        // take the focus, so the group is opened first.
        SetExpanded(true);
        return refuse(QStringLiteral("服务器地址输入不能为空，请输入!"), m_server);
    }
    // The proxy fields are checked only while the proxy is switched on; leftovers in greyed fields
    // do not block a login.
    if (m_useProxy->isChecked()) {
        if (m_proxyHost->text().trimmed().isEmpty()) {
            SetExpanded(true);
            return refuse(QStringLiteral("代理服务器地址输入不能为空，请输入!"), m_proxyHost);
        }
        bool ok = false;
        const int port = m_proxyPort->text().toInt(&ok);
        // Ports 1 to 65534 pass. An empty field fails the conversion, and 0 or 70000, which the
        // validator lets through, fail the range test.
        if (!ok || port < 1 || port > 65534) {
            SetExpanded(true);
            return refuse(QStringLiteral("代理服务器端口输入有误，请重输!"), m_proxyPort);
        }
    }
    return true;
}

void DLG_Login::OnOK()
{
    // A login is either waiting for its reply or waiting for its next connect, and the two tests
    // cover these halves. Without them a second click would reset the counter in the middle of the
    // attempts.
    if (m_awaitingReply || m_timers->IsArmed(TIMER_CONNECT))
        return;   // a login is already under way
    if (!Validate())
        return;
    bool ok = false;
    // Enterprise ID and user name go out as typed.
    const qlonglong corp = m_corpId->text().toLongLong(&ok);
    std::memset(&m_account, 0, sizeof m_account);
    // Text that is not a number and a number that does not fit 32 bits both become 0: 3000000000
    // converts to a qlonglong but exceeds INT32_MAX. The login still goes out, with ID 0.
    m_account.CorpId = ok && corp >= INT32_MIN && corp <= INT32_MAX ? static_cast<int32_t>(corp) : 0;
    shell::SetWide(m_account.UserName, m_userName->currentText());
    shell::SetWide(m_account.Password, m_password->text());

    m_serverText = m_server->currentText().trimmed();
    shell::SetWide(m_settings.Server, m_serverText);
    m_settings.UseGateway = m_useGateway->isChecked() ? 1 : 0;
    m_settings.UseProxy = m_useProxy->isChecked() ? 1 : 0;
    m_settings.ProxyType = m_proxyType->currentIndex();
    shell::SetWide(m_settings.ProxyHost, m_proxyHost->text().trimmed());
    // With the proxy switched off the port has not been validated, so an empty field is stored as
    // 0.
    m_settings.ProxyPort = m_proxyPort->text().toInt();
    shell::SetWide(m_settings.ProxyUser, m_proxyUser->text());
    shell::SetWide(m_settings.ProxyPassword, m_proxyPassword->text());
    m_settings.SavePassword = m_savePassword->isChecked() ? 1 : 0;
    m_settings.UseSqlServer = 0;

    m_takeReply = false;   // a new login: a reply to an earlier one is no longer ours
    m_attempt = 0;
    // The connect starts from a timer tick and not inside the click handler. The armed timer also
    // marks the login as under way for the test at the top.
    m_timers->SetTimer(TIMER_CONNECT, 100);
}

void DLG_Login::OnTimer(unsigned id)
{
    switch (id) {
    case TIMER_CONNECT:
        // The timer is killed before the attempt runs: ConnectAndSend may fail at once and arm
        // TIMER_CONNECT for the retry, and a kill placed after it would cancel that retry.
        m_timers->KillTimer(TIMER_CONNECT);
        ConnectAndSend();
        break;
    case TIMER_REPLY:
        m_timers->KillTimer(TIMER_REPLY);
        // Only the timed wait is over. m_takeReply is left set, so a slow reply can still complete
        // the login during the pause before the next attempt.
        m_awaitingReply = false;
        CountFailure(QStringLiteral(" 登录短信服务器超时!"), login::kConnectRetryLimit,
                     QStringLiteral("登录短信服务器超时，请检查网络连接!"));
        break;
    case TIMER_FOCUS:
        m_timers->KillTimer(TIMER_FOCUS);
        m_password->setFocus();
        break;
    case TIMER_FRONT:
        m_timers->KillTimer(TIMER_FRONT);
        if (parentWidget())
            parentWidget()->raise();
        raise();
        activateWindow();
        m_password->setFocus();
        break;
    default:
        break;
    }
}

void DLG_Login::SetWaitCursor(bool wait)
{
    // Qt keeps override cursors on a stack. Acting only on a change keeps at most one of ours
    // there, so a single restore is enough however often callers ask.
    if (wait == m_waitCursor)
        return;
    m_waitCursor = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void DLG_Login::SetStateTitle(const QString& suffix)
{
    setWindowTitle(kCaption + suffix);
}

void DLG_Login::ConnectAndSend()
{
    // The attempt before this one is over: its reply, should it still come, is not taken.
    m_takeReply = false;
    SetWaitCursor(true);
    // Makes this dialog the receiver of the link's packets and errors; the main frame takes the
    // link over after a successful login.
    if (m_link)
        m_link->SetOwner(this);
    SetStateTitle(QStringLiteral(" 正在连接..."));

    const QStringList candidates = login::CandidateServers(m_account.CorpId);
    // The rotation starts from m_serverText, the user's choice, because m_settings.Server still
    // holds the server of the attempt before.
    const login::RotationStep step =
        login::Rotate(m_attempt, m_serverText, shell::GetWide(m_settings.AltServer1),
                      shell::GetWide(m_settings.AltServer2), candidates);
    // The rotation may have restarted the counter at 0, so its result is stored back; the next
    // failure then counts from there and makes it 1.
    m_attempt = step.attempt;
    // The link options are built from m_settings, so the server of this attempt has to be written
    // there first. OnPacket puts the automatic choice back.
    shell::SetWide(m_settings.Server, step.server);

    // A true result does not settle the connection: a failed connect can still be reported later
    // as WM_SOCKET_ERROR, and OnSocketError counts it then.
    if (m_link && m_link->Connect(shell::LinkOptionsFrom(m_settings), true)) {
        const QString user = shell::GetWide(m_account.UserName);
        // The user name is an input to the password's hex form, so the name used here and the one
        // in the request must be the same string.
        m_passwordHex = login::LoginPasswordHex(user, shell::GetWide(m_account.Password));
        const login::LoginRequest request = login::MakeLoginRequest(m_account.CorpId, user, m_passwordHex);
        m_link->SendPacket(static_cast<uint8_t>(CMD_LOGIN), login::ToBytes(request));
        m_awaitingReply = true;
        m_takeReply = true;
        m_timers->SetTimer(TIMER_REPLY, kReplyTimeoutMs);
        return;
    }
    CountFailure(QStringLiteral(" 连接短信服务器失败!"), login::kConnectRetryLimit,
                 QStringLiteral("连接短信服务器失败，请检查网络连接!"));
}

void DLG_Login::CountFailure(const QString& titleSuffix, int limit, const QString& message)
{
    // The wait cursor goes away for the pause before a retry as well as for the message box; the
    // next attempt sets it again.
    SetWaitCursor(false);
    SetStateTitle(titleSuffix);
    // The failure is counted before the comparison. With a limit of 10, a failure that takes the
    // counter from 8 to 9 arms another try, and one that takes it from 9 to 10 ends in the
    // message.
    ++m_attempt;
    if (m_attempt < limit) {
        m_timers->SetTimer(TIMER_CONNECT, kRetryDelayMs);
        return;
    }
    // No timer is armed and no reply is awaited at this point, so the login button works again and
    // starts a new login.
    platform::Prompts::MessageBox(this, message, kErrorCaption, platform::MB_OK | platform::MB_ICONWARNING);
}

void DLG_Login::OnSocketError()
{
    if (!m_awaitingReply)
        return;   // a late error of an attempt that already counted
    // Left running, the timer would expire later and count the same attempt a second time.
    m_timers->KillTimer(TIMER_REPLY);
    m_awaitingReply = false;
    CountFailure(QStringLiteral(" 连接短信服务器失败!"), login::kSocketErrorRetryLimit,
                 QStringLiteral("连接短信服务器失败，请检查网络连接!"));
}

void DLG_Login::SetAccounts(const AccountList& accounts)
{
    m_accounts.clear();
    // Null entries are skipped, so an index into m_accounts matches the list of user names but not
    // necessarily the caller's list.
    for (const auto& account : accounts) {
        if (account)
            m_accounts.append(*account);
    }
}

platform::LRESULT DLG_Login::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (message) {
    case WM_SOCKET_PACKET:
        // The packet is only borrowed for this call, so OnPacket copies what it needs and keeps no
        // pointer into it.
        if (wParam)
            OnPacket(*reinterpret_cast<const SocketPacket*>(wParam));
        return 1;   // the packet is freed with its message
    case WM_SOCKET_ERROR:
        OnSocketError();
        return 1;
    default:
        return 0;
    }
}

void DLG_Login::OnPacket(const SocketPacket& packet)
{
    // The reply to the attempt under way is taken until the next attempt is sent, also when
    // it comes after the reply timer, during the wait before the next attempt.
    if (packet.head.Command != CMD_LOGIN || !m_takeReply)
        return;   // not the answer to our request: dropped
    m_timers->KillTimer(TIMER_REPLY);
    // The reply may come during the pause before a retry. The connect already scheduled must be
    // stopped, or another attempt would start after this answer.
    m_timers->KillTimer(TIMER_CONNECT);
    m_awaitingReply = false;
    m_takeReply = false;
    SetWaitCursor(false);

    // Read before the automatic choice is put back below, while the field still names the server
    // this attempt went to.
    m_serverUsed = shell::GetWide(m_settings.Server);
    if (m_serverText == login::kAutoServer)
        shell::SetWide(m_settings.Server, login::kAutoServer);   // the saved settings keep the automatic choice

    const std::optional<login::LoginReplyData> reply = login::ParseLoginReply(packet.body);
    // Any answer from a server ends the series of attempts: neither an unreadable reply nor a
    // refusal arms a retry, and the user has to press the login button again.
    if (!reply) {
        SetStateTitle({});
        platform::Prompts::MessageBox(this, QStringLiteral("服务器返回的登录信息不完整，请稍后重试!"), kRefusedCaption,
                                      platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    m_record = reply->record;
    if (!reply->Accepted()) {
        SetStateTitle({});
        platform::Prompts::MessageBox(this, reply->ErrorText(), kRefusedCaption, platform::MB_OK | platform::MB_ICONWARNING);
        // The password is typed again: it is selected, so that typing replaces it.
        m_password->setFocus(Qt::OtherFocusReason);
        m_password->selectAll();
        return;
    }
    m_userId = m_record.UserId;
    m_role = m_record.Role;
    m_rights = static_cast<uint32_t>(m_record.Rights);
    if (m_link)
        m_link->SetUserId(static_cast<uint32_t>(m_userId));
    m_settings.CompanyFlags = m_record.CompanyFlags;
    SetStateTitle(QStringLiteral("  登录成功，正在进入..."));
    if (reply->hasExtension) {
        m_extension = reply->extension;
        // An extension that fails the check does not fail the login. m_validExtension stays unset,
        // the link's compression is left alone, and the main frame does not take over the
        // extension's values.
        if (login::IsValidExtension(m_extension)) {
            m_validExtension = true;
            if (m_link)
                m_link->SetCompression(m_extension.Compression);
        }
    }
    SetStateTitle({});
    // Ends the modal loop, and DoModal returns IDOK. The results stay in the members, where the
    // main frame reads them before the dialog is destroyed.
    done(QDialog::Accepted);
}

bool DLG_Login::event(QEvent* event)
{
    // Messages from the link travel as Qt events; those that OnMessage handles stop here, and the
    // rest take the normal way through QDialog.
    if (platform::DispatchMessageEvent(event, this))
        return true;
    return QDialog::event(event);
}

// Esc and the window's close button come here as well as the cancel button. The timers are killed
// and the flags cleared first, so that no further attempt starts and a late reply is dropped.
void DLG_Login::reject()
{
    m_timers->KillAll();
    m_awaitingReply = false;
    m_takeReply = false;
    SetWaitCursor(false);
    QDialog::reject();
}
