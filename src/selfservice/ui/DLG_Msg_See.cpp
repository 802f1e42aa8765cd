/*
 * Displays one notice in read-only fields. The caller sets the four public strings and then calls
 * DoModal; showEvent copies them into the widgets as the window appears. Nothing is passed back
 * except the dialog's result code.
 */
#include "selfservice/ui/DLG_Msg_See.h"

#include "platform/ControlId.h"
#include "platform/ui/ModalRun.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Places a caption and a read-only edit in one row. The caption sits 3 lower than the edit to line
// up with its text.
QLineEdit* Field(QWidget* parent, int id, const QString& label, int y)
{
    auto* caption = new QLabel(label, parent);
    caption->setGeometry(12, y + 3, 56, 20);
    auto* edit = new QLineEdit(parent);
    platform::SetControlId(edit, id);
    edit->setReadOnly(true);
    edit->setGeometry(72, y, 376, 24);
    return edit;
}

}  // namespace

DLG_Msg_See::DLG_Msg_See(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("查看信息"));
    setFixedSize(460, 400);
    m_sender = Field(this, IDC_SENDER, QStringLiteral("发送人"), 12);
    // The receiver ("接收人") stays empty and is not shown, nor is its label.
    auto* receiver = new QLineEdit(this);
    platform::SetControlId(receiver, IDC_RECEIVER);
    receiver->setReadOnly(true);
    receiver->hide();
    // Rows are 30 apart: 12, 42, 72, and then 102 for the text box, which ends at 346, above the
    // button at 358.
    m_time = Field(this, IDC_TIME, QStringLiteral("时间"), 42);
    m_type = Field(this, IDC_TYPE, QStringLiteral("类型"), 72);
    auto* caption = new QLabel(QStringLiteral("内容"), this);
    caption->setGeometry(12, 105, 56, 20);
    m_text = new QPlainTextEdit(this);
    platform::SetControlId(m_text, IDC_TEXT);
    m_text->setReadOnly(true);
    m_text->setGeometry(72, 102, 376, 244);
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, 1);
    ok->setDefault(true);
    ok->setGeometry(348, 358, 100, 30);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Strings changed while the window is already visible do not appear until the next show event.
void DLG_Msg_See::showEvent(QShowEvent* event)
{
    m_sender->setText(m_strSender);
    m_time->setText(m_strTime);
    m_type->setText(m_strType);
    m_text->setPlainText(m_strText);
    QDialog::showEvent(event);
}

int DLG_Msg_See::DoModal()
{
    return platform::RunModal(*this);
}
