/*
 * Shows one subscription column and turns the user's choice into the dialog's result code. The
 * caller fills the public fields and then calls DoModal, which copies them into the controls and
 * runs the dialog. Nothing is sent from here: the caller acts on the returned code. For the
 * childcare column the date of birth is a second result, read through BirthDate after the dialog
 * has ended.
 */
#include "services/sp/ui/DLG_SP_See.h"

#include "foundation/ReportSort.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using platform::Prompts;

namespace {

QLineEdit* Field(QWidget* parent, const QString& label, int id, int y)
{
    auto* l = new QLabel(label, parent);
    l->setGeometry(14, y, 70, 24);
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    platform::SetControlId(e, id);
    e->setGeometry(88, y, 300, 24);
    return e;
}

}  // namespace

// m_birth starts at the clock's today, so BirthDate has a date to return for columns that do not
// show the date field too.
DLG_SP_See::DLG_SP_See(QWidget* parent) : QDialog(parent), m_birth(platform::Clock::Now().date())
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("查看实用短信"));
    setFixedSize(420, 380);
    auto* group = new QGroupBox(QStringLiteral("信息"), this);
    group->setGeometry(10, 8, 400, 316);
    m_mobileEdit = Field(group, QStringLiteral("手机号码"), IDC_MOBILE, 24);
    m_nameEdit = Field(group, QStringLiteral("栏目名称"), IDC_NAME, 56);
    m_chargedEdit = Field(group, QStringLiteral("扣费条数"), IDC_CHARGED, 88);
    m_sentEdit = Field(group, QStringLiteral("发送条数"), IDC_SENT, 120);
    m_frequencyEdit = Field(group, QStringLiteral("发送频率"), IDC_FREQUENCY, 152);
    auto* descriptionLabel = new QLabel(QStringLiteral("内容说明"), group);
    descriptionLabel->setGeometry(14, 184, 70, 24);
    m_descriptionEdit = new QPlainTextEdit(group);
    m_descriptionEdit->setReadOnly(true);
    platform::SetControlId(m_descriptionEdit, IDC_DESCRIPTION);
    m_descriptionEdit->setGeometry(88, 184, 300, 88);
    m_birthLabel = new QLabel(QStringLiteral("宝宝出生日期"), group);
    platform::SetControlId(m_birthLabel, IDC_BIRTH_LABEL);
    m_birthLabel->setGeometry(14, 280, 100, 24);
    m_birthEdit = new QDateEdit(group);
    platform::SetControlId(m_birthEdit, IDC_BIRTH);
    m_birthEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birthEdit->setCalendarPopup(true);
    m_birthEdit->setGeometry(118, 280, 140, 24);
    m_birthEdit->setDate(m_birth);
    // Hidden by default; OnInitDialog shows the pair for the childcare column.
    m_birthLabel->hide();
    m_birthEdit->hide();

    m_subscribe = new QPushButton(QStringLiteral("我要订阅"), this);
    platform::SetControlId(m_subscribe, IDC_SUBSCRIBE);
    m_subscribe->setGeometry(90, 336, 100, 32);
    m_demo = new QPushButton(QStringLiteral("演示短信"), this);
    platform::SetControlId(m_demo, IDC_DEMO);
    m_demo->setGeometry(200, 336, 100, 32);
    auto* back = new QPushButton(QStringLiteral("返  回"), this);
    // Id 1 equals QDialog::Accepted, the result that accept() gives for this button.
    platform::SetControlId(back, 1);
    back->setGeometry(310, 336, 100, 32);
    back->setDefault(true);

    connect(m_subscribe, &QPushButton::clicked, this, &DLG_SP_See::OnSubscribe);
    connect(m_demo, &QPushButton::clicked, this, &DLG_SP_See::OnDemo);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
}

int DLG_SP_See::DoModal()
{
    // The caller's fields are not yet known in the constructor, so the controls are filled here,
    // before the modal run.
    OnInitDialog();
    return platform::RunModal(*this);
}

void DLG_SP_See::OnInitDialog()
{
    // OnSubscribe tests the same flag, so the caption and the result code agree.
    if (m_subscribed == 1)
        m_subscribe->setText(QStringLiteral("取消订阅"));
    if (m_columnCode == kChildcareCode) {
        m_demo->hide();
        m_birthLabel->show();
        m_birthEdit->show();
        // The stored text in the fixed date forms, never the user's locale; a text that is no
        // date leaves today.
        m_birth = platform::Clock::Now().date();
        if (const std::optional<QDate> stored = report::DateOfText(m_birthText.trimmed()); stored && stored->isValid())
            m_birth = *stored;
        m_birthEdit->setDate(m_birth);
        // The date of an existing subscription can be seen but not changed.
        if (m_subscribed == 1)
            m_birthEdit->setEnabled(false);
    }
    m_mobileEdit->setText(m_mobile);
    m_nameEdit->setText(m_columnName);
    m_chargedEdit->setText(m_charged);
    m_sentEdit->setText(m_sent);
    m_frequencyEdit->setText(m_frequency);
    m_descriptionEdit->setPlainText(m_description);
}

void DLG_SP_See::OnSubscribe()
{
    if (m_columnCode == kChildcareCode) {
        // The field is read into m_birth before the check, so BirthDate returns the confirmed
        // date. Today passes; tomorrow is refused and the dialog stays open for a correction.
        m_birth = m_birthEdit->date();
        if (m_birth > platform::Clock::Now().date()) {
            Prompts::MessageBox(this, QStringLiteral("宝宝生日不能大于当前日期！"), QStringLiteral("错误"),
                                platform::MB_ICONWARNING);
            return;
        }
    }
    // These codes lie clear of Accepted (1) and Rejected (0), so the caller can tell a choice from
    // a plain close.
    done(m_subscribed == 1 ? RESULT_UNSUBSCRIBE : RESULT_SUBSCRIBE);
}

void DLG_SP_See::OnDemo()
{
    // Leaves without reading the date field, so m_birth keeps the value set in OnInitDialog.
    done(RESULT_DEMO);
}
