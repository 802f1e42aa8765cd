/*
 * Builds the dialog in code and moves the settings between its controls and m_settings, the copy
 * being edited. SetSettings stores the record and fills the controls; the reset button and OK both
 * read the controls back through TakeValues, and OK adds checks of its own before the dialog
 * closes. A caller therefore runs SetSettings, then DoModal, and fetches the copy with GetSettings
 * only after acceptance. Fields of the record that have no control pass through unchanged, because
 * the copy holds the whole record. RegisterMasSetup packs that sequence into a callback for the
 * session services.
 */
#include "sms/mas/ui/DLG_MasSetup.h"

#include "platform/ui/DialogButtons.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/postlogin/SessionServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

using platform::Tagged;

// Serves the five account fields. The two number fields get no limit, because ReadNumber and the
// range checks judge their text instead.
QLineEdit* TextEdit(QWidget* parent, int id, int limit)
{
    auto* edit = Tagged(new QLineEdit(parent), id);
    platform::LimitText(edit, limit);
    return edit;
}

// A whole decimal number (spaces around it allowed); nothing when the text is not one.
std::optional<long long> ReadNumber(const QString& text)
{
    // An empty text, letters or a value beyond 64 bits clear `ok`: " 70 " gives 70, "12a" gives
    // nothing. Reading 64 bits lets a number too large for the int32_t fields reach the callers'
    // range checks instead of wrapping.
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

// The focus moves after the message has been shown, and the whole text is selected so that typing
// replaces the refused value.
void Refuse(QWidget* dialog, QLineEdit* control, const QString& text)
{
    platform::Prompts::MessageBox(dialog, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
    control->setFocus();
    control->selectAll();
}

}  // namespace

// Every control is created with the dialog as its parent, so Qt deletes it with the dialog and the
// member pointers are never deleted by hand.
DLG_MasSetup::DLG_MasSetup(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("MAS设置"));
    setModal(true);

    m_enabled = Tagged(new QCheckBox(QStringLiteral("启用MAS发送"), this), IDC_ENABLED);
    m_range = Tagged(new QComboBox(this), IDC_RANGE);
    // The position of an entry is the value stored in MasRange (0 or 1), so reordering the entries
    // would change the meaning of settings already saved.
    m_range->addItems({QStringLiteral("全国"), QStringLiteral("广东省")});
    m_outside = Tagged(new QCheckBox(QStringLiteral("发送外网号码"), this), IDC_OUTSIDE_NUMBERS);
    m_signature = Tagged(new QCheckBox(QStringLiteral("是否附带Selvary默认签名"), this), IDC_SIGNATURE);
    m_monthlyLimit = Tagged(new QLineEdit(this), IDC_MONTHLY_LIMIT);
    m_maxChars = Tagged(new QLineEdit(this), IDC_MAX_CHARS);
    m_sentCount = Tagged(new QLineEdit(this), IDC_SENT_COUNT);
    // TakeValues does not read this field; the count changes only through the reset button.
    m_sentCount->setReadOnly(true);
    auto* reset = Tagged(new QPushButton(QStringLiteral("复 零"), this), IDC_RESET_COUNT);
    // Qt makes push buttons in a dialog auto-default, so Enter could otherwise trigger the reset.
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &DLG_MasSetup::OnResetCount);

    auto* basicBox = new QGroupBox(QStringLiteral("基本设置"), this);
    auto* basic = new QGridLayout;
    basic->addWidget(m_enabled, 0, 0, 1, 3);
    basic->addWidget(new QLabel(QStringLiteral("发送范围"), this), 1, 0);
    basic->addWidget(m_range, 1, 1);
    basic->addWidget(m_outside, 2, 0, 1, 3);
    basic->addWidget(m_signature, 3, 0, 1, 3);
    basic->addWidget(new QLabel(QStringLiteral("每月MAS最大发送量"), this), 4, 0);
    basic->addWidget(m_monthlyLimit, 4, 1);
    basic->addWidget(new QLabel(QStringLiteral("(0为不提示)"), this), 4, 2);
    basic->addWidget(new QLabel(QStringLiteral("MAS每条短信最大字数"), this), 5, 0);
    basic->addWidget(m_maxChars, 5, 1);
    basic->addWidget(new QLabel(QStringLiteral("短信数量发送统计"), this), 6, 0);
    basic->addWidget(m_sentCount, 6, 1);
    basic->addWidget(reset, 6, 2);
    basic->setColumnStretch(1, 1);
    basicBox->setLayout(basic);

    m_address = TextEdit(this, IDC_ADDRESS, kAddressChars);
    m_apiCode = TextEdit(this, IDC_API_CODE, kAccountChars);
    m_user = TextEdit(this, IDC_USER, kAccountChars);
    m_password = TextEdit(this, IDC_PASSWORD, kAccountChars);
    m_password->setEchoMode(QLineEdit::Password);
    m_database = TextEdit(this, IDC_DATABASE, kAccountChars);

    auto* accountBox = new QGroupBox(QStringLiteral("MAS帐号设置"), this);
    auto* account = new QGridLayout;
    const std::pair<const char16_t*, QLineEdit*> rows[] = {
        {u"IP地址", m_address}, {u"API编码", m_apiCode}, {u"用户名", m_user}, {u"密码", m_password}, {u"数据库名", m_database}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        account->addWidget(new QLabel(QString::fromUtf16(label), this), row, 0);
        account->addWidget(edit, row, 1);
        ++row;
    }
    account->setColumnStretch(1, 1);
    accountBox->setLayout(account);

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basicBox);
    layout->addWidget(accountBox);
    layout->addWidget(buttons);
}

DLG_MasSetup::~DLG_MasSetup() = default;

void DLG_MasSetup::SetSettings(const ConnectionSettings& settings)
{
    m_settings = settings;
    Fill();
}

void DLG_MasSetup::Fill()
{
    const ConnectionSettings& s = m_settings;
    m_enabled->setChecked(s.MasEnabled != 0);
    // Guards against a stored range that the list does not have: 0 and 1 select an entry, 2 or -3
    // gives -1, which leaves the box without a selection.
    m_range->setCurrentIndex(s.MasRange >= 0 && s.MasRange < m_range->count() ? s.MasRange : -1);
    m_outside->setChecked(s.MasOutsideNumbers != 0);
    m_signature->setChecked(s.MasAppendSignature != 0);
    m_monthlyLimit->setText(QString::number(s.MasMonthlyLimit));
    m_maxChars->setText(QString::number(s.MasMaxChars));
    m_sentCount->setText(QString::number(s.MasSentCount));
    m_address->setText(shell::GetWide(s.MasAddress));
    m_apiCode->setText(shell::GetWide(s.MasApiCode));
    m_user->setText(shell::GetWide(s.MasUser));
    m_password->setText(shell::GetWide(s.MasPassword));
    m_database->setText(shell::GetWide(s.MasDatabase));
}

// Both numbers are parsed and checked before the first write to m_settings, so a false return
// leaves the copy as it was. MasSentCount is left alone in either case.
bool DLG_MasSetup::TakeValues()
{
    const std::optional<long long> limit = ReadNumber(m_monthlyLimit->text());
    // The upper bound also keeps the cast to int32_t below lossless. 0 and 9999999 pass; -1 and
    // 10000000 are refused.
    if (!limit || *limit < 0 || *limit > kMonthlyLimitMax) {
        Refuse(this, m_monthlyLimit, QStringLiteral("请输入 0 到 %1 之间的整数。").arg(kMonthlyLimitMax));
        return false;
    }
    const std::optional<long long> maxChars = ReadNumber(m_maxChars->text());
    // Only the fit into int32_t is checked here. The range of 30 to 70 belongs to accept(), so
    // with 71 in the field the reset still works while OK refuses it.
    if (!maxChars || *maxChars < INT32_MIN || *maxChars > INT32_MAX) {
        Refuse(this, m_maxChars, QStringLiteral("请输入一个整数。"));
        return false;
    }
    ConnectionSettings& s = m_settings;
    s.MasEnabled = m_enabled->isChecked() ? 1 : 0;
    s.MasRange = m_range->currentIndex();
    s.MasOutsideNumbers = m_outside->isChecked() ? 1 : 0;
    s.MasAppendSignature = m_signature->isChecked() ? 1 : 0;
    s.MasMonthlyLimit = static_cast<int32_t>(*limit);
    s.MasMaxChars = static_cast<int32_t>(*maxChars);
    shell::SetWide(s.MasAddress, m_address->text());
    shell::SetWide(s.MasApiCode, m_apiCode->text());
    shell::SetWide(s.MasUser, m_user->text());
    shell::SetWide(s.MasPassword, m_password->text());
    shell::SetWide(s.MasDatabase, m_database->text());
    return true;
}

// Takes over the other controls as well, so an unreadable number stops the reset with a message
// and the count stays.
void DLG_MasSetup::OnResetCount()
{
    // The reset lives in the copy only: OK stores it, Cancel drops it.
    ConnectionSettings before = m_settings;
    if (!TakeValues()) {
        m_settings = before;
        return;
    }
    m_settings.MasSentCount = 0;
    // Fill is not run again, so the shown count has to be set along with the copy.
    m_sentCount->setText(QStringLiteral("0"));
}

// Closes the dialog only when every check passes. TakeValues has already overwritten the copy by
// the time the checks run, which is why the earlier state is kept in `before`.
void DLG_MasSetup::accept()
{
    const ConnectionSettings before = m_settings;
    if (!TakeValues())
        return;
    const ConnectionSettings& s = m_settings;
    // The flags are computed from the copy, not from the controls, so they test what would be
    // handed back. A text field counts as empty when its first character is the terminating zero.
    const struct {
        bool failed;
        QLineEdit* control;
        const char16_t* text;
    } checks[] = {
        {s.MasAddress[0] == 0, m_address, u"必须填入IP地址！"},
        {s.MasApiCode[0] == 0, m_apiCode, u"必须填入API编码！"},
        {s.MasUser[0] == 0, m_user, u"必须填入用户名！"},
        {s.MasPassword[0] == 0, m_password, u"必须填入密码！"},
        {s.MasDatabase[0] == 0, m_database, u"必须填入数据库名称！"},
        {s.MasMaxChars < kMinChars || s.MasMaxChars > kMaxChars, m_maxChars, u"最大字数输入有误，请检查!"},
    };
    // The first failure in table order is reported and ends the attempt: with an empty address and
    // 71 characters, only the address is named.
    for (const auto& check : checks) {
        if (check.failed) {
            // A refused OK leaves the copy as it was; the values stay in the controls.
            m_settings = before;
            Refuse(this, check.control, QString::fromUtf16(check.text));
            return;
        }
    }
    QDialog::accept();
}

namespace sms {

void RegisterMasSetup(postlogin::SessionServices& services, QWidget* parent)
{
    // The QPointer becomes null when the parent widget is deleted, so a later call opens the
    // dialog without a parent instead of using a dangling pointer.
    services.masSetup = [owner = QPointer<QWidget>(parent)](ConnectionSettings& settings) {
        DLG_MasSetup dialog(owner.data());
        dialog.SetSettings(settings);
        // On Cancel the caller's record is not written, and false tells it that there is nothing
        // to store.
        if (dialog.DoModal() != QDialog::Accepted)
            return false;
        dialog.GetSettings(&settings);
        return true;
    };
}

}  // namespace sms
