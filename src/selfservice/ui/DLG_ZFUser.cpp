/*
 * Edits one forwarding target through two text boxes. The caller puts a record in with SetUser,
 * DoModal copies its texts into the boxes, and OnOK builds a new record from them for GetUser to
 * return. After a cancel, GetUser still gives the record that was put in.
 */
#include "selfservice/ui/DLG_ZFUser.h"

#include "foundation/TextHelpers.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace selfservice;

// The record starts zeroed because ForwardUserList::Add runs the dialog without SetUser, and
// DoModal reads the record's texts in any case.
DLG_ZFUser::DLG_ZFUser(QWidget* parent) : QDialog(parent), m_user(platform::ZeroRecord<ForwardUserRecord>())
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_ZFUser"));
    setWindowTitle(QStringLiteral("转发用户设置"));
    m_name = new QLineEdit(this);
    m_mobile = new QLineEdit(this);
    platform::SetControlId(m_name, IDC_NAME);
    platform::SetControlId(m_mobile, IDC_MOBILE);
    for (QLineEdit* edit : {m_name, m_mobile}) {
        platform::LimitText(edit, kForwardTextChars);
        edit->setMinimumWidth(180);
    }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("姓名"), m_name);
    form->addRow(QStringLiteral("手机"), m_mobile);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(this, platform::IDOK, platform::IDCANCEL));
}

int DLG_ZFUser::DoModal()
{
    m_name->setText(ForwardName(m_user));
    m_mobile->setText(ForwardMobile(m_user));
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_ZFUser::OnOK()
{
    const QString mobile = m_mobile->text();
    // A refused number leaves the dialog open and m_user unchanged. The name is not checked, so it
    // may be empty.
    if (!IsValidNumber(mobile, 0)) {
        platform::Prompts::MessageBox(this, QStringLiteral("手机号码输入有误，请确认!"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_mobile->setFocus();
        return;
    }
    m_user = MakeForwardUser(m_name->text(), mobile);
    // Closes through done(), since accept() is overridden to call OnOK and would recurse.
    done(QDialog::Accepted);
}
