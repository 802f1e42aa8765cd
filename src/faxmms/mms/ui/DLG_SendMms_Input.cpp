/*
 * Lets the user type the text of an MMS frame, holding it with CR LF line ends in m_text while the
 * edit shows plain LF. SetText fills both before the dialog runs, accept writes the edit back into
 * m_text, and Text hands that out afterwards. Cancelling goes through reject, which leaves m_text
 * as SetText stored it.
 */
#include "faxmms/mms/ui/DLG_SendMms_Input.h"

#include "platform/ControlId.h"
#include "platform/ui/TextLimit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

DLG_SendMms_Input::DLG_SendMms_Input(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("输入彩信文字内容"));
    auto* group = new QGroupBox(QStringLiteral("彩信内容"), this);
    m_edit = new QPlainTextEdit(group);
    platform::SetControlId(m_edit, IDC_TEXT);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(m_edit);
    platform::LimitText(m_edit, kMaxChars, QStringLiteral("彩信内容"));

    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, 1);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(cancel, 2);
    auto* name = new QPushButton(QStringLiteral("插入姓名"), this);
    platform::SetControlId(name, IDC_INSERT_NAME);
    // Push buttons in a QDialog are auto-default unless told otherwise; with this one and Cancel
    // switched off, Enter can only trigger OK.
    name->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &DLG_SendMms_Input::accept);
    connect(cancel, &QPushButton::clicked, this, &DLG_SendMms_Input::reject);
    connect(name, &QPushButton::clicked, this, &DLG_SendMms_Input::OnInsertName);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(name);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);
    resize(420, 300);
}

void DLG_SendMms_Input::SetText(const QString& text)
{
    m_text = text.left(kMaxChars);
    // A copy is converted because replace works in place: m_text must keep its CR LF for a caller
    // that reads Text after a cancel.
    QString shown = m_text;
    m_edit->setPlainText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void DLG_SendMms_Input::OnInsertName()
{
    m_edit->textCursor().insertText(QStringLiteral("\"%Name%\""));
    m_edit->setFocus();
}

void DLG_SendMms_Input::accept()
{
    // Lines end in CR LF in the stored text, as the platform's phones expect.
    m_text = m_edit->toPlainText().replace(u'\n', QLatin1String("\r\n"));
    // m_text is complete before the base call, which ends the dialog and signals acceptance.
    QDialog::accept();
}
