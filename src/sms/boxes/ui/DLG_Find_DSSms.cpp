/*
 * Asks for the criteria of a server search for scheduled messages: a time type, a period, a number
 * and a text. The constructor builds the controls and OnTimeType switches the four period pickers
 * on or off with the chosen type. The criteria are copied into m_search only by accept, so the
 * caller should read Search after DoModal has returned 1.
 */
#include "sms/boxes/ui/DLG_Find_DSSms.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

DLG_Find_DSSms::DLG_Find_DSSms(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找定时短信"));
    const QDate today = platform::Clock::Now().date();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->addItems({QStringLiteral("不按时间段查找"), QStringLiteral("提交时间段"), QStringLiteral("定时时间段")});
    platform::SetControlId(m_type, IDC_TIME_TYPE);
    form->addRow(QStringLiteral("时间类型:"), m_type);
    auto date = [&](int id) {
        auto* edit = new QDateEdit(today, this);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        platform::SetControlId(edit, id);
        return edit;
    };
    auto time = [&](int id, QTime t) {
        auto* edit = new QTimeEdit(t, this);
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        platform::SetControlId(edit, id);
        return edit;
    };
    m_startDate = date(IDC_START_DATE);
    // The times default to 00:00:00 and 23:59:59 and both dates to today, so an untouched period
    // covers the whole current day.
    m_startTime = time(IDC_START_TIME, QTime(0, 0, 0));
    m_endDate = date(IDC_END_DATE);
    m_endTime = time(IDC_END_TIME, QTime(23, 59, 59));
    auto pair = [&](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a, 1);
        row->addWidget(b, 1);
        return row;
    };
    form->addRow(QStringLiteral("起始时间:"), pair(m_startDate, m_startTime));
    form->addRow(QStringLiteral("结束时间:"), pair(m_endDate, m_endTime));
    m_mobile = new QLineEdit(this);
    platform::LimitText(m_mobile, 12);
    platform::SetControlId(m_mobile, IDC_MOBILE);
    m_content = new QLineEdit(this);
    platform::LimitText(m_content, 20);
    platform::SetControlId(m_content, IDC_CONTENT);
    form->addRow(QStringLiteral("手机号码:"), m_mobile);
    form->addRow(QStringLiteral("短信内容:"), m_content);
    layout->addLayout(form);
    layout->addWidget(platform::OkCancelButtons(this, 1, 2));
    connect(m_type, &QComboBox::currentIndexChanged, this, &DLG_Find_DSSms::OnTimeType);
    // The combo box took index 0 when its items were added, before the signal was connected, so
    // the pickers' first state has to be set by hand.
    OnTimeType(0);
    setMinimumWidth(340);
}

// Indexes follow the order of the items added in the constructor: 0 searches without a period, 1
// and 2 use one. Reordering the items would break this test and the timeType stored by accept.
void DLG_Find_DSSms::OnTimeType(int index)
{
    const bool period = index == 1 || index == 2;
    for (QWidget* w : {static_cast<QWidget*>(m_startDate), static_cast<QWidget*>(m_startTime),
                       static_cast<QWidget*>(m_endDate), static_cast<QWidget*>(m_endTime)})
        w->setEnabled(period);
}

void DLG_Find_DSSms::accept()
{
    m_search.timeType = m_type->currentIndex();
    // Both ends are stored whatever the type is, so with type 0 they hold the values of the
    // disabled pickers and timeType tells whether a period was chosen.
    m_search.start = QDateTime(m_startDate->date(), m_startTime->time());
    m_search.end = QDateTime(m_endDate->date(), m_endTime->time());
    m_search.mobile = m_mobile->text();
    m_search.msg = m_content->text();
    QDialog::accept();
}
