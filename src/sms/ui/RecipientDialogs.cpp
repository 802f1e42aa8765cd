/*
 * Lets the user edit one recipient record in a modal dialog and keeps the changed copy for the
 * caller to fetch. The list kind and the record are set first; exec() then fills the edits from
 * m_record and adapts them to the kind. OK runs accept(), which writes into m_record only after
 * its checks have passed, so a cancelled or refused edit leaves the record as it was.
 */
#include "sms/ui/RecipientDialogs.h"

#include "foundation/TextHelpers.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using platform::Prompts;

namespace {

// accept() holds the memo to the smaller limit: a memo of 200 characters is within 990 but is
// refused against 178.
constexpr int kMemoTypedChars = 990;
constexpr int kMemoChars = 178;
constexpr int kNumberChars = 18;

QPushButton* Button(QWidget* parent, const QString& text, int id, QRect at)
{
    auto* b = new QPushButton(text, parent);
    platform::SetControlId(b, id);
    b->setGeometry(at);
    return b;
}

}  // namespace

DLG_Send_User::DLG_Send_User(QWidget* parent)
    : QDialog(parent), m_record(platform::ZeroRecord<RecipientRecord>())
{
    setWindowTitle(QStringLiteral("用户资料"));
    platform::SetControlId(this, IDD);
    setFixedSize(330, 250);
    auto label = [this](const QString& text, QRect at) {
        auto* l = new QLabel(text, this);
        l->setGeometry(at);
        return l;
    };
    label(QStringLiteral("姓名"), {16, 18, 40, 22});
    m_name = new QLineEdit(this);
    m_name->setGeometry(60, 16, 250, 24);
    label(QStringLiteral("昵称"), {16, 50, 40, 22});
    m_nickName = new QLineEdit(this);
    m_nickName->setGeometry(60, 48, 250, 24);
    m_mobileLabel = label(QStringLiteral("手机"), {16, 82, 40, 22});
    m_mobile = new QLineEdit(this);
    m_mobile->setGeometry(60, 80, 250, 24);
    label(QStringLiteral("备注"), {16, 114, 40, 22});
    m_memo = new QPlainTextEdit(this);
    m_memo->setGeometry(60, 112, 250, 80);
    platform::SetControlId(m_name, IDC_NAME);
    platform::SetControlId(m_nickName, IDC_NICKNAME);
    platform::SetControlId(m_mobile, IDC_MOBILE);
    platform::SetControlId(m_memo, IDC_MEMO);
    platform::SetControlId(m_mobileLabel, IDC_MOBILE_LABEL);
    platform::LimitText(m_name, kNameChars);
    platform::LimitText(m_nickName, kNameChars);
    platform::LimitText(m_mobile, kNumberChars);
    platform::LimitText(m_memo, kMemoTypedChars, QStringLiteral("备注"));
    QPushButton* ok = Button(this, QStringLiteral("确 定"), 1, {140, 206, 80, 28});
    QPushButton* cancel = Button(this, QStringLiteral("取 消"), 2, {230, 206, 80, 28});
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DLG_Send_User::accept);
    connect(cancel, &QPushButton::clicked, this, &DLG_Send_User::reject);
}

void DLG_Send_User::SetListKind(int kind)
{
    m_kind = kind;
}

void DLG_Send_User::SetRecipient(const RecipientRecord& record)
{
    m_record = record;
}

// The edits are refilled from m_record on each run, so text left from a cancelled run does not
// come back. SetListKind() and SetRecipient() take effect here and have to be called before.
int DLG_Send_User::exec()
{
    m_name->setText(shell::GetWide(m_record.Name));
    m_nickName->setText(shell::GetWide(m_record.NickName));
    m_mobile->setText(shell::GetWide(m_record.Mobile));
    m_memo->setPlainText(shell::GetWide(m_record.BZ));
    ApplyKind();
    return QDialog::exec();
}

// The disabled edits still hold the record's nickname and memo, and accept() reads them like the
// others, so both values are written back for these kinds too.
void DLG_Send_User::ApplyKind()
{
    const bool other = m_kind == KIND_FAX || m_kind == KIND_MMS || m_kind == KIND_MEMBERS;
    m_nickName->setEnabled(!other);
    m_memo->setEnabled(!other);
    m_mobileLabel->setText(m_kind == KIND_FAX ? QStringLiteral("传真") : QStringLiteral("手机"));
}

// Kinds without a case of their own, KIND_SMS among them, take the general check.
bool DLG_Send_User::CheckNumber(const QString& number) const
{
    switch (m_kind) {
    case KIND_FAX:
        return IsFixedLineNumber(number);
    case KIND_MMS:
    case KIND_MEMBERS:
        return IsMobileNumber(number);
    default:
        return IsValidNumber(number);
    }
}

void DLG_Send_User::accept()
{
    // Data validation, field by field as the dialog reads them.
    const QString memo = m_memo->toPlainText();
    // Lengths count UTF-16 units and the limit itself is allowed: a number of 18 passes this test,
    // one of 19 is refused. The first field over its limit gets the focus and the dialog stays
    // open.
    const struct {
        QWidget* edit;
        qsizetype length;
        int limit;
    } fields[] = {{m_name, m_name->text().size(), 30},
                  {m_nickName, m_nickName->text().size(), 30},
                  {m_mobile, m_mobile->text().size(), kNumberChars},
                  {m_memo, memo.size(), kMemoChars}};
    for (const auto& f : fields) {
        if (f.length > f.limit) {
            platform::AfxMessageBox(QStringLiteral("请输入不超过 %1 个字符。").arg(f.limit), platform::MB_ICONEXCLAMATION);
            f.edit->setFocus();
            return;
        }
    }
    const QString number = m_mobile->text();
    if (!CheckNumber(number)) {
        Prompts::MessageBox(this,
                            m_kind == KIND_FAX ? QStringLiteral("传真号码输入有误，请重输！")
                                               : QStringLiteral("手机号码输入有误，请重输！"),
                            QStringLiteral("错误"), platform::MB_ICONWARNING);
        m_mobile->setFocus();
        return;
    }
    // The exact text is refused for each list kind, even where ApplyKind() has disabled the
    // nickname edit.
    if (m_nickName->text() == kTaskGroupNickName) {
        Prompts::MessageBox(this, QStringLiteral("无法使用此昵称，请更换！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        m_nickName->setFocus();
        return;
    }
    // With the checks done, the four fields change together. The base accept() comes last because
    // it closes the dialog, after which the caller may fetch the record with GetRecipient().
    shell::SetWide(m_record.Name, m_name->text());
    shell::SetWide(m_record.NickName, m_nickName->text());
    shell::SetWide(m_record.Mobile, number);
    shell::SetWide(m_record.BZ, memo);
    QDialog::accept();
}
