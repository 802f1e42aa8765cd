/*
 * Builds a fixed-size question with two radio buttons, a check box and OK, and turns the ticks
 * into two answers. The base constructor lays out the controls, while the derived classes supply
 * only the texts and their dialog id. The controls are read in accept() alone, so a caller runs
 * the dialog first and asks for the answers afterwards.
 */
#include "shell/sendlist/ui/AnswerDialogs.h"

#include "platform/ControlId.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

CAnswerDialog::CAnswerDialog(const QString& caption, const QString& text, const QString& refuse,
                             const QString& allow, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption + QStringLiteral(" [") + text + QStringLiteral("]"));
    setFixedSize(340, 170);
    auto* group = new QGroupBox(QStringLiteral("处理方式"), this);
    group->setGeometry(12, 8, 316, 84);
    m_refuse = new QRadioButton(refuse, group);
    m_refuse->setGeometry(16, 24, 290, 22);
    m_allowButton = new QRadioButton(allow, group);
    m_allowButton->setGeometry(16, 52, 290, 22);
    m_dontAsk = new QCheckBox(QStringLiteral("下次不再询问"), this);
    m_dontAsk->setGeometry(24, 102, 200, 22);
    platform::SetControlId(m_refuse, IDC_REFUSE);
    platform::SetControlId(m_allowButton, IDC_ALLOW);
    platform::SetControlId(m_dontAsk, IDC_DONT_ASK);
    // Refusal is preselected even when SetAnswers gave an allowing answer, as that call does not
    // touch the buttons.
    m_refuse->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, 1);
    ok->setGeometry(236, 130, 90, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CAnswerDialog::accept);
}

void CAnswerDialog::accept()
{
    // The box is worded the other way round from the answer: ticked gives askAgain = false.
    m_askAgain = !m_dontAsk->isChecked();
    m_allow = m_allowButton->isChecked();
    QDialog::accept();
}

DLG_AddWarning::DLG_AddWarning(const QString& text, QWidget* parent)
    : CAnswerDialog(QStringLiteral("发送列表中有号码重复"), text, QStringLiteral("不允许列表中存在重复的号码"),
                    QStringLiteral("允许列表中存在重复的号码"), parent)
{
    platform::SetControlId(this, IDD);
}

DLG_AddBack::DLG_AddBack(const QString& text, QWidget* parent)
    : CAnswerDialog(QStringLiteral("准备添加黑名单号码"), text, QStringLiteral("不允许添加此黑名单号码"),
                    QStringLiteral("允许添加此黑名单号码"), parent)
{
    platform::SetControlId(this, IDD);
}
