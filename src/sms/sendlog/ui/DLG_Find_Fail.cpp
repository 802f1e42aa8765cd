/*
 * Builds the search dialog, checks what was entered and keeps the result for the getters. The
 * constructor lays out the fields, the first showEvent moves the start back, and OnOK copies the
 * fields into the result members before it checks them and accepts. A refused entry leaves the
 * dialog open with the copied values already in place, so the results count only once the dialog
 * was accepted.
 */
#include "sms/sendlog/ui/DLG_Find_Fail.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const QString kOrderText = QStringLiteral("结束时间不能大于起始时间，请检查！");
const QString kWindowText = QStringLiteral("只能查询48小时内的短信状态，请检查！");

template <typename Edit>
Edit* Picker(QWidget* parent, int id, const QString& format)
{
    auto* edit = new Edit(parent);
    platform::SetControlId(edit, id);
    edit->setDisplayFormat(format);
    return edit;
}

}  // namespace

DLG_Find_Fail::DLG_Find_Fail(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("搜索失败的短信"));
    // One clock reading fills all four fields, so dates and times agree even if midnight passes
    // while the dialog is built.
    const QDateTime now = platform::Clock::Now();
    auto* layout = new QVBoxLayout(this);

    auto* window = new QGroupBox(QStringLiteral("发送时间"), this);
    auto* grid = new QGridLayout(window);
    m_startDate = Picker<QDateEdit>(window, IDC_START, QStringLiteral("yyyy-MM-dd"));
    m_startTime = Picker<QTimeEdit>(window, IDC_START_TIME, QStringLiteral("HH:mm:ss"));
    m_endDate = Picker<QDateEdit>(window, IDC_END, QStringLiteral("yyyy-MM-dd"));
    m_endTime = Picker<QTimeEdit>(window, IDC_END_TIME, QStringLiteral("HH:mm:ss"));
    m_startDate->setCalendarPopup(true);
    m_endDate->setCalendarPopup(true);
    for (QDateEdit* d : {m_startDate, m_endDate})
        d->setDate(now.date());
    for (QTimeEdit* t : {m_startTime, m_endTime})
        t->setTime(now.time());
    grid->addWidget(new QLabel(QStringLiteral("起始"), window), 0, 0);
    grid->addWidget(m_startDate, 0, 1);
    grid->addWidget(m_startTime, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("结束"), window), 1, 0);
    grid->addWidget(m_endDate, 1, 1);
    grid->addWidget(m_endTime, 1, 2);
    layout->addWidget(window);

    m_noReportBox = new QCheckBox(QStringLiteral("同时查询没状态报告的"), this);
    platform::SetControlId(m_noReportBox, IDC_NO_REPORT);
    layout->addWidget(m_noReportBox);

    auto* numberRow = new QHBoxLayout;
    m_numberEdit = new QLineEdit(this);
    platform::SetControlId(m_numberEdit, IDC_NUMBER);
    platform::LimitText(m_numberEdit, kNumberChars);
    numberRow->addWidget(new QLabel(QStringLiteral("手机号码"), this));
    numberRow->addWidget(m_numberEdit, 1);
    layout->addLayout(numberRow);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("查 找"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取 消"), QDialogButtonBox::RejectRole);
    platform::SetControlId(find, IDC_FIND);
    platform::SetControlId(cancel, IDC_CANCEL);
    find->setDefault(true);
    // The click goes to OnOK and not straight to accept, so this button cannot close the dialog
    // before the checks have run.
    connect(find, &QPushButton::clicked, this, &DLG_Find_Fail::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void DLG_Find_Fail::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first showing sets the start; a dialog shown again keeps what the user entered.
    // Opened at 00:02:00 on the 5th, the start becomes 23:57:00 on the 4th, while the end stays at
    // the time of construction.
    if (m_opened)
        return;
    m_opened = true;
    // The window starts five minutes back; its date goes back with it over midnight.
    const QDateTime start = platform::Clock::Now().addSecs(-5 * 60);
    m_startDate->setDate(start.date());
    m_startTime->setTime(start.time());
}

void DLG_Find_Fail::OnOK()
{
    m_start = QDateTime(m_startDate->date(), m_startTime->time());
    m_end = QDateTime(m_endDate->date(), m_endTime->time());
    m_noReport = m_noReportBox->isChecked();
    // Trimmed first, so a field of blanks counts as no number and falls under the time limit.
    m_number = m_numberEdit->text().trimmed();
    const auto refuse = [this](const QString& text, QWidget* focus) {
        platform::Prompts::MessageBox(this, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
        focus->setFocus();
    };
    if (m_end < m_start) {
        refuse(kOrderText, m_startDate);
        return;
    }
    // A number lifts the time limit. Without one the limit is 48 * 3600 = 172800 seconds back from
    // now: at 10:00:00 on the 3rd a start of 10:00:00 on the 1st still passes, and 09:59:59 is
    // refused.
    if (m_number.isEmpty()) {
        const QDateTime now = platform::Clock::Now();
        const qint64 limit = qint64(kMaxHours) * 3600;
        if (m_start.secsTo(now) > limit) {
            refuse(kWindowText, m_startDate);
            return;
        }
        if (m_end.secsTo(now) > limit) {
            refuse(kWindowText, m_endDate);
            return;
        }
    }
    accept();
}
