/*
 * Edits one blacklist record in a fixed-size dialog. SetRecord copies the record and fills the
 * controls; accept checks the number and writes the controls back into that copy, which GetRecord
 * returns. A caller therefore sets the record before DoModal and reads it after an accepted
 * result.
 */
#include "services/blacklist/ui/DLG_Back_Add.h"

#include "foundation/TextHelpers.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using platform::Prompts;

DLG_Back_Add::DLG_Back_Add(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("编辑黑名单"));
    setFixedSize(330, 220);
    auto* mobileLabel = new QLabel(QStringLiteral("手机号码"), this);
    mobileLabel->setGeometry(14, 16, 70, 22);
    m_mobile = new QLineEdit(this);
    platform::LimitText(m_mobile, blacklist::kMobileChars);
    m_mobile->setGeometry(90, 14, 226, 24);
    auto* remarkLabel = new QLabel(QStringLiteral("说    明"), this);
    remarkLabel->setGeometry(14, 50, 70, 22);
    m_remark = new QPlainTextEdit(this);
    m_remark->setGeometry(90, 48, 226, 80);
    // The remark takes at most its field's characters, however it is typed or pasted.
    platform::LimitText(m_remark, blacklist::kRemarkChars, QStringLiteral("说明"));
    m_enabled = new QCheckBox(QStringLiteral("启用此黑名单"), this);
    m_enabled->setGeometry(90, 136, 226, 22);
    platform::SetControlId(m_mobile, IDC_MOBILE);
    platform::SetControlId(m_remark, IDC_REMARK);
    platform::SetControlId(m_enabled, IDC_ENABLED);
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, 1, 2);
    buttons->setGeometry(120, 176, 196, 32);
}

void DLG_Back_Add::SetRecord(const blacklist::BackRecord& record)
{
    // The whole record is kept, so a field without a control, such as BackID, comes back from
    // GetRecord unchanged.
    m_record = record;
    // Any status but 0 checks the box, while accept writes back just 1 or 0, so a 5 returns as 1.
    m_enabled->setChecked(record.Status != 0);
    m_mobile->setText(platform::WholeCharacters(shell::GetWide(record.Mobile), blacklist::kMobileChars));
    m_remark->setPlainText(shell::GetWide(record.BZ));
}

void DLG_Back_Add::accept()
{
    // The normalized number is both checked and stored, so the caller may get a different text
    // from the one typed.
    QString mobile = NormalizeMobile(m_mobile->text());
    if (!IsValidNumber(mobile)) {
        Prompts::MessageBox(this, QStringLiteral("输入的黑名单不是合法的手机号码，请检查！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        m_mobile->setFocus();
        // Returning without QDialog::accept keeps the dialog open with the input intact.
        return;
    }
    shell::SetWide(m_record.Mobile, mobile);
    m_record.Status = m_enabled->isChecked() ? 1 : 0;
    shell::SetWide(m_record.BZ, m_remark->toPlainText());
    QDialog::accept();
}
