/*
 * Builds a modal form that takes one SMS and one MMS quota for a whole group and has the user
 * confirm them before it closes. SetGroup fills the read-only boxes and keeps the path, which
 * accept later passes to accounts::QuotaQuestion with the two typed texts. The question that comes
 * back decides whether anything changes at all. No quota is written from here: the result is only
 * the flag and the two texts kept in the members.
 */
#include "accounts/ui/DLG_Group_ModifyUsed.h"

#include "accounts/Quotas.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/groups/ui/DLG_Group_Modify.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The pattern also matches an empty text, because an empty box is a valid answer: that quota stays
// as it is.
QLineEdit* QuotaEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    platform::SetControlId(edit, id);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    platform::LimitText(edit, 10);
    return edit;
}

QLineEdit* ReadOnly(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    platform::SetControlId(edit, id);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

DLG_Group_ModifyUsed::DLG_Group_ModifyUsed(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("批量修改可用量"));
    setModal(true);

    m_sms = QuotaEdit(this, IDC_SMS_QUOTA);
    m_mms = QuotaEdit(this, IDC_MMS_QUOTA);
    auto* quotas = new QGroupBox(QStringLiteral("批量修改组下账号的短/彩信用量"), this);
    auto* grid = new QGridLayout(quotas);
    grid->addWidget(new QLabel(QStringLiteral("短信量"), quotas), 0, 0);
    grid->addWidget(m_sms, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("（留空表示不作更改）"), quotas), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("彩信量"), quotas), 1, 0);
    grid->addWidget(m_mms, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("（留空表示不作更改）"), quotas), 1, 2);

    m_note = new QPlainTextEdit(this);
    platform::SetControlId(m_note, IDC_NOTE);
    m_note->setReadOnly(true);
    m_note->setPlainText(QStringLiteral("注意：此操作会批量修改组(包含子组）下所有账号的短/彩信量限额为统一数值\r\n"
                                        "如有统计需要，请先记录好每个子账号的用量。\r\n修改后将无法还原！"));
    // Six text lines, both frame edges and 8 pixels of slack, measured from the font so that the
    // height follows the font size.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 6 + 2 * m_note->frameWidth() + 8);

    m_pathEdit = ReadOnly(this, IDC_PATH);
    m_creator = ReadOnly(this, IDC_CREATOR);
    m_created = ReadOnly(this, IDC_CREATED);
    auto* other = new QGroupBox(QStringLiteral("其它信息"), this);
    auto* form = new QGridLayout(other);
    form->addWidget(new QLabel(QStringLiteral("组位置"), other), 0, 0);
    form->addWidget(m_pathEdit, 0, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("创建用户"), other), 1, 0);
    form->addWidget(m_creator, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("创建时间"), other), 1, 2);
    form->addWidget(m_created, 1, 3);

    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON, Qt::Horizontal, &ok);
    // Cancel is the default button: a stray Enter changes nothing.
    if (ok)
        ok->setDefault(false);
    if (auto* cancel = platform::GetDlgItem<QPushButton>(buttons, IDCANCEL_BUTTON))
        cancel->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(quotas);
    layout->addWidget(m_note);
    layout->addWidget(other);
    layout->addWidget(buttons);
    // Wide enough for 28 copies of the character U+4E00, so a path of about 28 Chinese characters
    // shows without scrolling.
    m_pathEdit->setMinimumWidth(m_pathEdit->fontMetrics().horizontalAdvance(QString(28, QChar(0x4E00))));
}

void DLG_Group_ModifyUsed::SetGroup(GroupRecord group, const QString& path, const QString& table)
{
    m_group = group;
    m_path = path;
    m_table = table;
    m_pathEdit->setText(path);
    m_creator->setText(shell::GetWide(group.CreateUser));
    m_created->setText(DLG_Group_Modify::TimeText(group.CreateTime));
}

void DLG_Group_ModifyUsed::accept()
{
    const QString sms = m_sms->text();
    const QString mms = m_mms->text();
    const QString question = accounts::QuotaQuestion(m_path, sms, mms);
    // An empty question means there is nothing to change. The dialog then closes as accepted
    // without a prompt, and Changed() returns false.
    m_changed = !question.isEmpty();
    // Cancel is the preselected answer. Refusing keeps the dialog open with the typed values in
    // place and leaves the two result texts untouched, but the flag is already set, so a caller
    // must look at the dialog's result before the flag.
    if (m_changed
        && platform::Prompts::MessageBox(this, question, QStringLiteral("提问"),
                                         platform::MB_OKCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
               != platform::IDOK)
        return;
    m_smsText = sms;
    m_mmsText = mms;
    QDialog::accept();
}
