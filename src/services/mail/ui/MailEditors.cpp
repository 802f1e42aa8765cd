/*
 * Builds the two modal editors of the mail page and decides when each may close with OK. The
 * mailbox editor is filled by SetItem; its accept() checks the boxes, then starts a worker thread
 * that logs in to the POP3 server with the entered data. The worker posts its result to
 * OnTestDone, which either closes the dialog or enables the boxes again for correction. m_testing
 * marks the time in between, when neither OK nor Cancel has an effect. The condition editor has no
 * second stage and closes once its text is not empty.
 */
#include "services/mail/ui/MailEditors.h"

#include "platform/CodePage.h"
#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/PostCall.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "services/mail/Pop3.h"
#include "shell/WideField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using platform::Prompts;

namespace {

const QString kTitle = QStringLiteral("编辑邮件短信通知项目");

// Puts a caption and its edit box on one line at height y. Both are children of `parent`, which
// deletes them, so the caller must not delete the returned pointer.
QLineEdit* AddField(QWidget* parent, int id, const QString& label, int maxLength, int y, int width = 230)
{
    auto* text = new QLabel(label, parent);
    text->setGeometry(28, y + 2, 116, 22);
    auto* edit = new QLineEdit(parent);
    platform::LimitText(edit, maxLength);
    edit->setGeometry(148, y, width, 24);
    platform::SetControlId(edit, id);
    return edit;
}

}  // namespace

// ---- DLG_SmsEmail_Add -------------------------------------------------------------------

DLG_SmsEmail_Add::DLG_SmsEmail_Add(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(kTitle);
    setFixedSize(410, 350);
    auto* group = new QGroupBox(QStringLiteral("属性"), this);
    group->setGeometry(10, 8, 390, 290);
    m_mobile = AddField(this, IDC_MOBILE, QStringLiteral("手机号码"), 32, 34);
    m_mobile->setReadOnly(true);
    m_name = AddField(this, IDC_NAME, QStringLiteral("名称"), 48, 66);
    m_server = AddField(this, IDC_SERVER, QStringLiteral("POP3邮件服务器"), 48, 98);
    m_account = AddField(this, IDC_ACCOUNT, QStringLiteral("POP3邮箱帐号"), 48, 130);
    m_password = AddField(this, IDC_PASSWORD, QStringLiteral("邮箱密码"), 32, 162);
    m_password->setEchoMode(QLineEdit::Password);
    m_interval = AddField(this, IDC_INTERVAL, QStringLiteral("检测间隔时间"), 4, 194, 70);
    // The pattern lets only digits through but also allows an empty box, so accept() still has to
    // test for a number.
    m_interval->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_interval));
    platform::LimitText(m_interval, 4);   // limited again: the limit keeps the validator
    m_interval->setText(QStringLiteral("5"));
    auto* unit = new QLabel(QStringLiteral("分钟"), this);
    unit->setGeometry(226, 196, 60, 22);
    auto* note = new QLabel(QStringLiteral("(注意：某些邮件服务器会因扫描过快拉黑）"), this);
    note->setGeometry(148, 222, 246, 22);
    m_enabled = new QCheckBox(QStringLiteral("启用此邮箱的短信通知"), this);
    m_enabled->setGeometry(148, 252, 230, 24);
    platform::SetControlId(m_enabled, IDC_ENABLED);
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, 1, 2, Qt::Horizontal, &m_ok);
    buttons->setGeometry(196, 308, 204, 32);
}

// A std::thread destroyed while joinable ends the program, and the worker's lambda uses `this`, so
// the destructor waits until the login attempt is over.
DLG_SmsEmail_Add::~DLG_SmsEmail_Add()
{
    if (m_test.joinable())
        m_test.join();
}

void DLG_SmsEmail_Add::SetItem(const QString& mobile, const mail::EmailAccountRecord& record)
{
    m_mobile->setText(mobile);
    m_enabled->setChecked(record.Status != 0);
    m_name->setText(shell::GetWide(record.Name));
    m_server->setText(shell::GetWide(record.IP));
    m_account->setText(shell::GetWide(record.UserName));
    m_interval->setText(QString::number(record.Interval));
    m_storedHex = shell::GetWide(record.Passwd);
    // Remembered apart from the box, because the user may edit the account afterwards while the
    // stored hex still has to be deciphered with the old name.
    m_storedAccount = m_account->text();
    m_password->clear();
    m_password->setPlaceholderText(m_storedHex.isEmpty() ? QString() : QStringLiteral("(已保存，不修改请留空)"));
}

QString DLG_SmsEmail_Add::Name() const
{
    return m_name->text();
}

QString DLG_SmsEmail_Add::Server() const
{
    return m_server->text();
}

QString DLG_SmsEmail_Add::Account() const
{
    return m_account->text();
}

int DLG_SmsEmail_Add::Interval() const
{
    return m_interval->text().toInt();
}

bool DLG_SmsEmail_Add::Enabled() const
{
    return m_enabled->isChecked();
}

bool DLG_SmsEmail_Add::Refuse(const QString& text, QWidget* focus)
{
    Prompts::MessageBox(this, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
    if (focus)
        focus->setFocus();
    return false;
}

// Returning from here does not mean that the dialog is accepted. The checks stop at the first
// failure with one message; if they pass, the login test starts and this method returns at once,
// leaving OnTestDone to close the window. A second OK during the test is dropped.
void DLG_SmsEmail_Add::accept()
{
    if (m_testing)
        return;
    bool isNumber = false;
    // toInt() yields 0 for an empty box, so isNumber is what tells an empty box from a typed 0:
    // the first gets the message about an integer, the second the one about the range. Four digits
    // fit in the box, so 1001 to 9999 must be caught too.
    const int interval = m_interval->text().toInt(&isNumber);
    if (!isNumber) {
        Refuse(QStringLiteral("请输入一个整数。"), m_interval);
        return;
    }
    if (interval < 1 || interval > 1000) {
        Refuse(QStringLiteral("请输入 1 到 1000 之间的整数。"), m_interval);
        return;
    }
    if (m_mobile->text().isEmpty()) {
        Refuse(QStringLiteral("手机号码有误，请联系管理员修改你的资料！"), nullptr);
        return;
    }
    if (m_name->text().isEmpty()) {
        Refuse(QStringLiteral("名称不能为空，请输入！"), m_name);
        return;
    }
    if (m_server->text().isEmpty()) {
        Refuse(QStringLiteral("邮件服务器不能为空，请输入！"), m_server);
        return;
    }
    if (m_account->text().isEmpty()) {
        Refuse(QStringLiteral("邮件帐号不能为空，请输入！"), m_account);
        return;
    }
    // A typed password wins; an untouched box keeps the stored one, deciphered only here.
    QString password = m_password->text();
    if (password.isEmpty() && !m_storedHex.isEmpty())
        password = mail::DecipherPassword(m_storedHex, m_storedAccount);
    // The limit counts bytes in the ANSI code page, not characters: 13 characters of two bytes
    // each make 26 and are refused, although the box itself accepts them.
    if (platform::ToAnsi(password).size() > kMaxPasswordBytes) {
        Refuse(QStringLiteral("邮箱密码不能超过24个字节，请重新输入！"), m_password);
        return;
    }

    setWindowTitle(QStringLiteral("正在检测Email地址..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_testing = true;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setEnabled(false);
    // Assigning to a std::thread that is still joinable would end the program.
    if (m_test.joinable())
        m_test.join();
    // Read on the dialog's thread and captured by value, because widgets must not be touched from
    // the worker.
    const QString server = m_server->text();
    const QString account = m_account->text();
    const int timeout = platform::Config::Value(QStringLiteral("MailReplyTimeoutMs"), 20000).toInt();
    const auto port = uint16_t(platform::Config::Value(QStringLiteral("MailPop3Port"), 110).toUInt());
    m_test = std::thread([this, server, account, password, timeout, port] {
        mail::CPop3Connection pop3;
        pop3.SetTimeout(timeout);
        const bool ok = pop3.Connect(server, account, password, port);
        if (ok)
            pop3.Disconnect();
        // Enciphered under the account as entered now. If the user changed the account but left
        // the password empty, the stored password was deciphered under the old name and gets new
        // hex for the new one.
        QString hex = ok ? mail::EncipherPassword(password, account) : QString();
        // OnTestDone touches widgets and joins this very thread, and neither may be done from the
        // worker, so the result is posted.
        platform::PostCall(this, [this, ok, hex] {
            m_passwordHex = hex;
            OnTestDone(ok);
        });
    });
}

void DLG_SmsEmail_Add::OnTestDone(bool ok)
{
    if (m_test.joinable())
        m_test.join();
    m_testing = false;
    QApplication::restoreOverrideCursor();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setEnabled(true);
    if (!ok) {
        setWindowTitle(kTitle);
        Refuse(QStringLiteral("输入的Email地址有误或登录帐号密码有误，请检查!"), m_account);
        return;
    }
    // The base class is called directly: the overridden accept() would start another login test.
    QDialog::accept();
}

void DLG_SmsEmail_Add::reject()
{
    // The test ends by itself (its time-outs); the window waits for it.
    if (m_testing)
        return;
    QDialog::reject();
}

// ---- DLG_SmsEmailFilt_Add ---------------------------------------------------------------

DLG_SmsEmailFilt_Add::DLG_SmsEmailFilt_Add(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("短信邮件通知条件"));
    setFixedSize(400, 300);
    auto* group = new QGroupBox(QStringLiteral("属性"), this);
    group->setGeometry(10, 8, 380, 240);
    auto* label = new QLabel(QStringLiteral("发信人"), this);
    label->setGeometry(28, 36, 70, 22);
    m_condition = new QComboBox(this);
    m_condition->setEditable(true);
    m_condition->addItem(QStringLiteral("所有"));
    // The first item added to an empty combo box becomes current, so without this the editor would
    // open with that entry already chosen.
    m_condition->setCurrentIndex(-1);
    m_condition->setEditText(QString());
    platform::LimitText(m_condition->lineEdit(), 48);
    m_condition->setGeometry(100, 34, 270, 26);
    platform::SetControlId(m_condition, IDC_CONDITION);
    m_enabled = new QCheckBox(QStringLiteral("启用此邮件通知条件"), this);
    m_enabled->setGeometry(100, 70, 270, 24);
    platform::SetControlId(m_enabled, IDC_ENABLED);
    auto* help = new QLabel(QStringLiteral("说明:\n    必须设置了发信人通知条件才能启用邮件短信通知，如果发信人不在设置的条件之列，"
                                           "将不会发出短消息通知。\n\n    通知条件可设为模糊关键字，也可设为\"所有\"。"),
                            this);
    help->setWordWrap(true);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setGeometry(28, 104, 344, 136);
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, 1, 2);
    buttons->setGeometry(186, 258, 204, 32);
}

void DLG_SmsEmailFilt_Add::SetCondition(const QString& text, bool enabled)
{
    m_condition->setEditText(text);
    m_enabled->setChecked(enabled);
}

QString DLG_SmsEmailFilt_Add::Condition() const
{
    return m_condition->currentText();
}

bool DLG_SmsEmailFilt_Add::Enabled() const
{
    return m_enabled->isChecked();
}

void DLG_SmsEmailFilt_Add::accept()
{
    if (m_condition->currentText().isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("通知条件不能为空，请输入！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        m_condition->setFocus();
        return;
    }
    QDialog::accept();
}
