/*
 * Shows one scheduled message in read-only fields. The constructor builds the form, with the mode
 * choosing only the captions, and the fields stay empty until SetTexts fills them, so it is called
 * before DoModal. The texts arrive already formatted; nothing is converted or hidden here.
 */
#include "sms/boxes/ui/DLG_SmsDSSee.h"

#include "platform/ControlId.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

DLG_SmsDSSee::DLG_SmsDSSee(QWidget* parent, int mode) : QDialog(parent)
{
    // Any mode other than 1 gets the SMS captions, here and on the content group.
    setWindowTitle(mode == 1 ? QStringLiteral("定时彩信资料查看") : QStringLiteral("定时短信资料查看"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto line = [&](int id) {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        platform::SetControlId(edit, id);
        return edit;
    };
    m_receiver = line(IDC_RECEIVER);
    m_submitTime = line(IDC_SUBMIT_TIME);
    m_sendTime = line(IDC_SEND_TIME);
    form->addRow(QStringLiteral("接收号码:"), m_receiver);
    form->addRow(QStringLiteral("提交时间:"), m_submitTime);
    form->addRow(QStringLiteral("定时时间:"), m_sendTime);
    layout->addLayout(form);
    m_contentGroup = new QGroupBox(mode == 1 ? QStringLiteral("彩信标题") : QStringLiteral("信息内容"), this);
    platform::SetControlId(m_contentGroup, IDC_CONTENT_GROUP);
    auto* groupLayout = new QVBoxLayout(m_contentGroup);
    m_content = new QPlainTextEdit(m_contentGroup);
    m_content->setReadOnly(true);
    platform::SetControlId(m_content, IDC_CONTENT);
    groupLayout->addWidget(m_content);
    // The stretch of 1 gives the extra height to the content when the dialog is enlarged, while
    // the three lines above keep theirs.
    layout->addWidget(m_contentGroup, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    platform::SetControlId(ok, 1);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(380, 300);
}

// The content is set as plain text, so markup inside a message appears as typed instead of being
// rendered.
void DLG_SmsDSSee::SetTexts(const QString& receiver, const QString& submitTime, const QString& sendTime,
                            const QString& content)
{
    m_receiver->setText(receiver);
    m_submitTime->setText(submitTime);
    m_sendTime->setText(sendTime);
    m_content->setPlainText(content);
}
