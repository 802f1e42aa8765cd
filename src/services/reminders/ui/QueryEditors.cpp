/*
 * Two modal editors work on a private copy of a server record. A setter copies the whole record in
 * and shows its editable fields; accept() checks the input, writes the fields back into the copy
 * and closes, after which the page reads the copy through the getter. The duplicate check is a
 * callback the page supplies, because the editors do not know the other rows. Fields without a
 * control, such as the record's id, pass through unchanged.
 */
#include "services/reminders/ui/QueryEditors.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using platform::Prompts;
using namespace reminders;

namespace {

const QString kQueryError = QStringLiteral("错误");

// Shows the message first and moves the focus afterwards, so the user lands on the field at fault
// once the box is closed. It returns void, which lets accept() leave in the same statement.
void Refuse(QWidget* dialog, const QString& text, QWidget* focus)
{
    Prompts::MessageBox(dialog, text, kQueryError, platform::MB_ICONWARNING);
    focus->setFocus();
}

QLineEdit* LabelledEdit(QWidget* dialog, const QString& label, int y, int maxChars, int id)
{
    auto* l = new QLabel(label, dialog);
    l->setGeometry(16, y, 72, 24);
    auto* edit = new QLineEdit(dialog);
    platform::LimitText(edit, maxChars);
    edit->setGeometry(92, y, 300, 24);
    platform::SetControlId(edit, id);
    return edit;
}

}  // namespace

DLG_Query_Add::DLG_Query_Add(QWidget* page) : QDialog(page)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("编辑短信查询项目"));
    setFixedSize(420, 212);
    m_keyword = LabelledEdit(this, QStringLiteral("短信指令"), 16, 60, IDC_KEYWORD);
    // Narrows the standard 300-wide edit so that it ends at 262 and leaves room for the hint
    // starting at 270.
    m_keyword->setGeometry(92, 16, 170, 24);
    auto* hint = new QLabel(QStringLiteral("(字母与数字组合)"), this);
    hint->setGeometry(270, 16, 130, 24);
    m_reply = LabelledEdit(this, QStringLiteral("返回内容"), 52, 250, IDC_REPLY);
    m_remark = LabelledEdit(this, QStringLiteral("备    注"), 88, 250, IDC_REMARK);
    m_enabled = new QCheckBox(QStringLiteral("启用此短信查询"), this);
    m_enabled->setGeometry(92, 124, 300, 24);
    platform::SetControlId(m_enabled, IDC_ENABLED);
    platform::OkCancelButtons(this, 1, 2)->setGeometry(196, 166, 196, 32);
    // Until SetCommand() is called the record is all zero, so a new command goes to the duplicate
    // test with QueryID 0.
    m_command = platform::ZeroRecord<QueryCommandEntry>();
}

void DLG_Query_Add::SetCommand(const QueryCommandEntry& command)
{
    // Keeps the complete record, so that QueryID survives the edit and accept() can tell the
    // command's own row from the others. The texts below are cut to the limits set on their edits.
    m_command = command;
    m_keyword->setText(shell::GetWide(command.Keyword).left(60));
    m_reply->setText(shell::GetWide(command.RetMsg).left(250));
    m_remark->setText(shell::GetWide(command.BZ).left(250));
    m_enabled->setChecked(command.Status != 0);
}

void DLG_Query_Add::accept()
{
    const QString keyword = m_keyword->text();
    if (keyword.isEmpty())
        return Refuse(this, QStringLiteral("短信指令输入不能为空，请检查！"), m_keyword);
    // The test is optional, and calling an empty std::function would throw, hence the check before
    // the call. Passing the command's own id lets an unchanged keyword through: editing the
    // command with QueryID 7 compares its keyword only with rows of other ids.
    if (m_duplicate && m_duplicate(keyword, m_command.QueryID))
        return Refuse(this, QStringLiteral("短信指令已存在，不能重复，请重新输入！"), m_keyword);
    if (m_reply->text().isEmpty())
        return Refuse(this, QStringLiteral("短信返回内容输入不能为空，请检查！"), m_reply);
    // The record is written only after every check has passed, so a refusal followed by Cancel
    // leaves m_command as it was loaded. The remark has no check and may be empty.
    shell::SetWide(m_command.Keyword, keyword);
    shell::SetWide(m_command.RetMsg, m_reply->text());
    shell::SetWide(m_command.BZ, m_remark->text());
    m_command.Status = m_enabled->isChecked() ? 1 : 0;
    QDialog::accept();
}

DLG_QueryFilt_Add::DLG_QueryFilt_Add(QWidget* page) : QDialog(page)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("编辑短信查询鉴权项目"));
    setFixedSize(420, 240);
    auto* mobileLabel = new QLabel(QStringLiteral("手机号码"), this);
    mobileLabel->setGeometry(16, 16, 72, 24);
    m_mobile = new QComboBox(this);
    m_mobile->setEditable(true);
    m_mobile->addItem(QStringLiteral("所有"));
    // lineEdit() is null until the box is editable, so setEditable() has to come before this call.
    platform::LimitText(m_mobile->lineEdit(), 24);
    m_mobile->setGeometry(92, 16, 300, 24);
    platform::SetControlId(m_mobile, IDC_MOBILE);
    m_name = LabelledEdit(this, QStringLiteral("姓    名"), 52, 24, IDC_NAME);
    m_remark = LabelledEdit(this, QStringLiteral("备    注"), 88, 200, IDC_REMARK);
    m_enabled = new QCheckBox(QStringLiteral("启用此鉴权"), this);
    m_enabled->setGeometry(92, 124, 140, 24);
    m_allow = new QRadioButton(QStringLiteral("允许"), this);
    m_allow->setGeometry(92, 156, 80, 24);
    m_forbid = new QRadioButton(QStringLiteral("禁止"), this);
    m_forbid->setGeometry(180, 156, 80, 24);
    platform::SetControlId(m_enabled, IDC_ENABLED);
    platform::SetControlId(m_allow, IDC_ALLOW);
    platform::SetControlId(m_forbid, IDC_FORBID);
    platform::OkCancelButtons(this, 1, 2)->setGeometry(196, 196, 196, 32);
    m_entry = platform::ZeroRecord<_ANS_QueryFilt_Data>();
}

void DLG_QueryFilt_Add::SetEntry(const _ANS_QueryFilt_Data& entry)
{
    m_entry = entry;
    m_name->setText(shell::GetWide(entry.Name).left(24));
    m_mobile->setEditText(platform::WholeCharacters(shell::GetWide(entry.Mobile), 24));
    m_remark->setText(shell::GetWide(entry.BZ).left(200));
    // Type 1 selects 允许 and any other value selects 禁止; accept() writes back only 1 or 0.
    m_enabled->setChecked(entry.Status != 0);
    (entry.Type == 1 ? m_allow : m_forbid)->setChecked(true);
}

void DLG_QueryFilt_Add::accept()
{
    // The box is editable, so this is the typed number or the picked entry 所有, which is checked
    // and stored as ordinary text.
    const QString mobile = m_mobile->currentText();
    if (mobile.isEmpty())
        return Refuse(this, QStringLiteral("手机号码不能为空，请检查！"), m_mobile);
    if (m_duplicate && m_duplicate(mobile, m_entry.FiltID))
        return Refuse(this, QStringLiteral("手机号码已存在，请重新输入！"), m_mobile);
    shell::SetWide(m_entry.Name, m_name->text());
    shell::SetWide(m_entry.Mobile, mobile);
    shell::SetWide(m_entry.BZ, m_remark->text());
    m_entry.Status = m_enabled->isChecked() ? 1 : 0;
    m_entry.Type = m_allow->isChecked() ? 1 : 0;
    QDialog::accept();
}
