/*
 * Shows one query-log record in read-only controls. The constructor builds the controls and gives
 * each an id, and DoModal() finds them again by those ids and fills them from the public strings.
 * The strings must therefore be set before DoModal(); changing them while the dialog is open has
 * no effect on what it shows.
 */
#include "services/reminders/ui/DLG_SmsQueryLog_See.h"

#include "platform/ControlId.h"
#include "platform/ui/ModalRun.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

DLG_SmsQueryLog_See::DLG_SmsQueryLog_See(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("查询短信资料查看"));
    setFixedSize(420, 330);
    auto* basic = new QGroupBox(QStringLiteral("基本信息"), this);
    basic->setGeometry(10, 8, 400, 150);
    const QString labels[] = {QStringLiteral("状态"), QStringLiteral("查询者"), QStringLiteral("发送时间"),
                              QStringLiteral("发送内容")};
    // Runs parallel to `labels`: entry i of both describes the same line. The lines start at 24,
    // 54, 84 and 114, so the last one ends at 138, inside the group's height of 150.
    const int ids[] = {IDC_STATUS, IDC_SENDER, IDC_SEND_TIME, IDC_QUERY};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(labels[i], basic);
        l->setGeometry(12, 24 + i * 30, 70, 24);
        auto* edit = new QLineEdit(basic);
        edit->setReadOnly(true);
        edit->setGeometry(86, 24 + i * 30, 300, 24);
        platform::SetControlId(edit, ids[i]);
    }
    auto* replyGroup = new QGroupBox(QStringLiteral("回复内容"), this);
    replyGroup->setGeometry(10, 164, 400, 116);
    auto* reply = new QPlainTextEdit(replyGroup);
    reply->setReadOnly(true);
    reply->setGeometry(12, 22, 376, 84);
    platform::SetControlId(reply, IDC_REPLY);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    platform::SetControlId(ok, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    buttons->setGeometry(310, 290, 100, 32);
}

int DLG_SmsQueryLog_See::DoModal()
{
    // Pairs with `ids` by position, so a text added to or moved in one array needs the same change
    // in the other. Pointers avoid copying the strings.
    const QString* texts[] = {&m_strStatus, &m_strSender, &m_strSendTime, &m_strQuery};
    const int ids[] = {IDC_STATUS, IDC_SENDER, IDC_SEND_TIME, IDC_QUERY};
    for (int i = 0; i < 4; ++i)
        platform::GetDlgItem<QLineEdit>(this, ids[i])->setText(*texts[i]);
    platform::GetDlgItem<QPlainTextEdit>(this, IDC_REPLY)->setPlainText(m_strReply);
    return platform::RunModal(*this);
}
