/*
 * Asks for the old password and a new one twice, and stores the new one in m_account once it is
 * accepted. m_account must hold the user name and current password before DoModal, because the
 * check compares against that record. OnOK sends nothing itself; the changed record is the result.
 */
#include "selfservice/ui/DLG_Passwd.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "selfservice/Passwd.h"
#include "shell/WideField.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace selfservice;

// The record starts zeroed, so the user name cannot be shown yet; DoModal fills it in.
DLG_Passwd::DLG_Passwd(QWidget* parent) : QDialog(parent), m_account(platform::ZeroRecord<_SM_User>())
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_Passwd"));
    setWindowTitle(QStringLiteral("修改密码"));
    m_userName = new QLineEdit(this);
    m_userName->setReadOnly(true);
    m_old = new QLineEdit(this);
    m_new = new QLineEdit(this);
    m_repeat = new QLineEdit(this);
    const std::pair<QLineEdit*, int> edits[] = {
        {m_userName, IDC_USER_NAME}, {m_old, IDC_OLD}, {m_new, IDC_NEW}, {m_repeat, IDC_REPEAT}};
    for (auto [edit, id] : edits) {
        platform::SetControlId(edit, id);
        edit->setMinimumWidth(200);
        // The user name stays readable and unlimited; the three password edits are masked and
        // limited.
        if (edit != m_userName) {
            edit->setEchoMode(QLineEdit::Password);
            // As long as the login dialog takes: a longer password could never log in again.
            platform::LimitText(edit, kPasswordMaxLength);
        }
    }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名"), m_userName);
    form->addRow(QStringLiteral("原密码"), m_old);
    form->addRow(QStringLiteral("新密码"), m_new);
    form->addRow(QStringLiteral("重  输"), m_repeat);
    auto* note = new QLabel(QStringLiteral("(注意：密码8位以上，包含大小写字母、数字、特殊字符)"), this);
    platform::SetControlId(note, IDC_NOTE);
    note->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(platform::OkCancelButtons(this, platform::IDOK, platform::IDCANCEL));
}

int DLG_Passwd::DoModal()
{
    m_userName->setText(shell::GetWide(m_account.UserName));
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// A refused change leaves the stored password as it was, so the next attempt is checked against
// the same value.
void DLG_Passwd::OnOK()
{
    const PasswdVerdict verdict =
        CheckPasswordChange(shell::GetWide(m_account.Password), m_old->text(), m_new->text(), m_repeat->text());
    // Focus goes to the new password only if the verdict names that field; any other value sends
    // it to the old one.
    if (!verdict.accepted) {
        platform::Prompts::MessageBox(this, verdict.message, QStringLiteral("错误"), platform::MB_ICONWARNING);
        (verdict.focus == PasswdField::NewPassword ? m_new : m_old)->setFocus();
        return;
    }
    // Overwritten only after the check has passed, since the check reads the current password from
    // this same field.
    shell::SetWide(m_account.Password, m_new->text());
    done(QDialog::Accepted);
}
