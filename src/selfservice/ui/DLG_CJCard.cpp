/*
 * Turns a typed card password into one recharge request and reacts to the answer. Register stores
 * two hooks in the session services: one builds the dialog, the other passes a reply body to the
 * dialog the frame holds open. OnOK checks the length, disables the button and sends;
 * OnRechargeReply then either closes the dialog or enables the button for another try. The
 * disabled button keeps a second request from going out while one is pending.
 */
#include "selfservice/ui/DLG_CJCard.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "selfservice/CJCardRecords.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/SessionServices.h"
#include "shell/ui/CMainFrame.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

using platform::Prompts;

DLG_CJCard::DLG_CJCard(CMainFrame* frame, QWidget* parent) : QDialog(parent), m_pFrame(frame)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("充值"));
    setFixedSize(340, 178);
    auto* steps = new QGroupBox(QStringLiteral("充值步骤"), this);
    steps->setGeometry(10, 8, 320, 124);
    const QString lines[] = {QStringLiteral("1、小心刮开充值卡的密码保护层；"),
                             QStringLiteral("2、读出充值卡后的16位充值密码；"),
                             QStringLiteral("3、在以下输入充值密码后按充值：")};
    // The labels sit at 24, 48 and 72, which leaves y at 96; the edit then takes 98 to 122, inside
    // the group's height of 124.
    int y = 24;
    for (const QString& line : lines) {
        auto* label = new QLabel(line, steps);
        label->setGeometry(14, y, 296, 20);
        y += 24;
    }
    m_edit = new QLineEdit(steps);
    platform::SetControlId(m_edit, IDC_PASSWORD);
    // The pattern also matches an empty or short text, so it only keeps out non-digits; OnOK
    // checks the length.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    platform::LimitText(m_edit, selfservice::kCardPasswordChars);
    m_edit->setGeometry(14, y + 2, 292, 24);
    m_button = new QPushButton(QStringLiteral("充 值"), this);
    platform::SetControlId(m_button, 1);
    m_button->setDefault(true);
    m_button->setGeometry(230, 140, 100, 30);
    connect(m_button, &QPushButton::clicked, this, &DLG_CJCard::OnOK);
}

void DLG_CJCard::Register(postlogin::SessionServices& services, CMainFrame* frame)
{
    // QPointer turns null when the frame is destroyed, so hooks that outlive it see null instead
    // of a dangling pointer.
    QPointer<CMainFrame> owner(frame);
    services.makeRechargeDialog = [owner](QWidget* parent) -> QDialog* { return new DLG_CJCard(owner, parent); };
    services.rechargeReply = [owner](QByteArrayView body) {
        // A reply that arrives after the dialog has gone is dropped, because qobject_cast of null
        // gives null.
        if (owner)
            if (auto* card = qobject_cast<DLG_CJCard*>(owner->m_pRechargeDlg.data()))
                card->OnRechargeReply(body);
    };
}

void DLG_CJCard::OnOK()
{
    const QString password = m_edit->text();
    if (password.size() != selfservice::kCardPasswordChars) {
        Prompts::MessageBox(this, selfservice::kCardLengthText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        m_edit->setFocus();
        return;
    }
    if (!m_pFrame)
        return;
    // Disabled only after both checks have passed; an early return leaves the button usable.
    m_button->setEnabled(false);
    m_pFrame->SendRequest(CMD_RECHARGE, selfservice::MakeRechargeRequest(m_pFrame->m_nCorpID, m_pFrame->m_nUserID, password));
}

void DLG_CJCard::OnRechargeReply(QByteArrayView body)
{
    const selfservice::RechargeAnswer answer = selfservice::ReadRechargeReply(body);
    // Zero counts as failure, just like a negative result.
    if (answer.result > 0) {
        Prompts::MessageBox(this, answer.text, QStringLiteral("充值成功"), platform::MB_ICONINFORMATION);
        accept();
        return;
    }
    Prompts::MessageBox(this, answer.text, QStringLiteral("充值不成功"), platform::MB_ICONWARNING);
    m_button->setEnabled(true);
    m_edit->setFocus();
}
