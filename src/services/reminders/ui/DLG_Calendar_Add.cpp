/*
 * Edits one calendar reminder in a modal dialog. SetItem loads the record into the controls,
 * ApplyType shows those that fit the chosen interval, and accept checks the input and builds the
 * edited record. The index in the interval list is the record's Type, and the weekday boxes are
 * stored as digits in AddMsg. m_item changes at the end of accept, after the checks, so a refused
 * OK leaves it as loaded. Hidden controls keep their values, and accept still reads some of them.
 */
#include "services/reminders/ui/DLG_Calendar_Add.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

using platform::Prompts;
using namespace reminders;

namespace {

const QString kError = QStringLiteral("错误");

// February has 29 days because the lists carry no year, so a yearly reminder can be set on 29
// February. Month 0 is what an empty month selection plus one would give; it counts as 30 days.
int DaysOfMonth(int month)
{
    switch (month) {
    case 2: return 29;
    case 4: case 6: case 9: case 11: case 0: return 30;
    default: return 31;
    }
}

// The month the lists start on: the current month of the clock's UTC time.
int CurrentMonth()
{
    return platform::Clock::Now().toUTC().date().month();
}

}  // namespace

DLG_Calendar_Add::DLG_Calendar_Add(QWidget* page) : QDialog(page)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("编辑日程提醒项目"));
    setFixedSize(440, 380);
    auto label = [this](const QString& text, int x, int y, int w = 64) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, y, w, 24);
        return l;
    };
    label(QStringLiteral("手机号码"), 16, 16);
    m_mobile = new QLineEdit(this);
    platform::LimitText(m_mobile, 12);
    m_mobile->setReadOnly(true);
    m_mobile->setGeometry(88, 16, 150, 24);
    m_askChange = new QPushButton(QStringLiteral("申请更改通知号码"), this);
    m_askChange->setGeometry(250, 15, 170, 26);
    // Lies over the request button at the same place; SetItem shows one of the two and hides the
    // other.
    m_otherMobile = new QCheckBox(QStringLiteral("设置其它通知号码"), this);
    m_otherMobile->setGeometry(250, 16, 170, 24);

    label(QStringLiteral("提醒间隔"), 16, 52);
    m_type = new QComboBox(this);
    m_type->addItems({QStringLiteral("每年提醒"), QStringLiteral("每月提醒"), QStringLiteral("每周提醒"),
                      QStringLiteral("每日提醒"), QStringLiteral("提醒一次")});
    m_type->setGeometry(88, 52, 150, 24);

    label(QStringLiteral("提醒时间"), 16, 88);
    m_date = new QDateEdit(this);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_date->setGeometry(88, 88, 150, 24);
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_time->setGeometry(250, 88, 120, 24);
    m_month = new QComboBox(this);
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QStringLiteral("%1月").arg(m));
    m_day = new QComboBox(this);

    m_weekLabel = label(QStringLiteral("提醒星期"), 16, 124);
    // Position 0 is Sunday, the numbering SYSTEMTIME uses for wDayOfWeek. The same positions
    // become the digits in AddMsg.
    const char16_t* names[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
    for (int i = 0; i < 7; ++i) {
        m_weekdays[i] = new QCheckBox(QString::fromUtf16(names[i]), this);
        m_weekdays[i]->setGeometry(88 + i * 46, 124, 44, 24);
        platform::SetControlId(m_weekdays[i], kWeekdayIds[i]);
    }

    label(QStringLiteral("提示短信"), 16, 160);
    m_text = new QPlainTextEdit(this);
    m_text->setGeometry(88, 160, 332, 120);
    platform::LimitText(m_text, kMsgChars, QStringLiteral("提示短信"));
    m_switch = new QCheckBox(QStringLiteral("启用此日程提醒的短信通知"), this);
    m_switch->setGeometry(88, 290, 332, 24);
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, 1, 2);
    buttons->setGeometry(224, 334, 196, 32);

    platform::SetControlId(m_mobile, IDC_MOBILE);
    platform::SetControlId(m_askChange, IDC_ASK_CHANGE);
    platform::SetControlId(m_otherMobile, IDC_OTHER_MOBILE);
    platform::SetControlId(m_type, IDC_TYPE);
    platform::SetControlId(m_month, IDC_MONTH);
    platform::SetControlId(m_day, IDC_DAY);
    platform::SetControlId(m_date, IDC_DATE);
    platform::SetControlId(m_time, IDC_TIME);
    platform::SetControlId(m_weekLabel, IDC_WEEK_LABEL);
    platform::SetControlId(m_text, IDC_TEXT);
    platform::SetControlId(m_switch, IDC_SWITCH);

    // The month and day lists share the date picker's place, one half each.
    m_dateRect = m_date->geometry();
    m_timeRect = m_time->geometry();
    // With the picker at x 88 and 150 wide, its right edge is 237 and half is 75. The month list
    // then spans 88 to 161 and the day list 164 to 237, each 74 wide with two pixels between them.
    const int half = m_dateRect.width() / 2;
    m_month->setGeometry(QRect(QPoint(m_dateRect.left(), m_dateRect.top()), QPoint(m_dateRect.left() + half - 2, m_dateRect.bottom())));
    m_day->setGeometry(QRect(QPoint(m_dateRect.right() - half + 2, m_dateRect.top()), QPoint(m_dateRect.right(), m_dateRect.bottom())));

    const QDateTime now = platform::Clock::Now();
    m_date->setDate(now.date());
    m_time->setTime(now.time());
    m_item = platform::ZeroRecord<CalendarItemRecord>();
    // Filling an empty combo box selects its first entry, so the selection is cleared until
    // SetItem sets the type.
    m_type->setCurrentIndex(-1);

    // The signals activated and clicked come from the user and not from setCurrentIndex or
    // setChecked. SetItem therefore has to call ApplyType and OnOtherMobileClicked itself.
    connect(m_type, &QComboBox::activated, this, [this](int index) { ApplyType(index); });
    connect(m_month, &QComboBox::activated, this, [this](int index) { FillDays(index + 1, 1); });
    connect(m_otherMobile, &QCheckBox::clicked, this, [this] { OnOtherMobileClicked(); });
    connect(m_askChange, &QPushButton::clicked, this, [this] { OnAskChange(); });
}

void DLG_Calendar_Add::SetItem(const QString& userMobile, const CalendarItemRecord& record, bool otherMobileOption)
{
    m_item = record;
    m_ownMobile = userMobile;
    m_option = otherMobileOption;
    m_mobile->setText(platform::WholeCharacters(userMobile, 12));
    m_switch->setChecked(record.Status == 1);
    m_text->setPlainText(shell::GetWide(record.Msg));
    const QDateTime alarm = platform::FromSystemTime(record.Alarm);
    // An invalid alarm leaves the pickers on the current time set by the constructor.
    const bool validAlarm = alarm.isValid();
    if (validAlarm) {
        m_date->setDate(alarm.date());
        m_time->setTime(alarm.time());
    }
    // Each digit ticks one box: "135" gives Monday, Wednesday and Friday.
    const QString days = shell::GetWide(record.AddMsg);
    for (int i = 0; i < 7; ++i)
        m_weekdays[i]->setChecked(days.contains(QChar(u'0' + i)));

    m_month->setCurrentIndex(CurrentMonth() - 1);
    FillDays(m_month->currentIndex() + 1, 1);
    // A type outside 0 to 4 becomes -1, which selects no interval and makes ApplyType hide the
    // date, month, day and weekday controls.
    const int type = record.Type >= 0 && record.Type <= 4 ? record.Type : -1;
    m_type->setCurrentIndex(type);
    ApplyType(type);
    // A stored yearly or monthly reminder opens on its own month and day, so that changing
    // another field keeps its date.
    const SYSTEMTIME& a = record.Alarm;
    // Must follow ApplyType, which puts the lists back to the current month and day 1. The month
    // is set for a monthly reminder too: its list is hidden, but accept still writes it into the
    // alarm.
    if ((type == YEARLY || type == MONTHLY) && a.wMonth >= 1 && a.wMonth <= 12 && a.wDay >= 1 && a.wDay <= 31) {
        m_month->setCurrentIndex(a.wMonth - 1);
        FillDays(type == YEARLY ? a.wMonth : 1, std::min<int>(a.wDay, type == YEARLY ? DaysOfMonth(a.wMonth) : 31));
    }

    if (m_option) {
        m_otherMobile->show();
        m_askChange->hide();
        const QString other = shell::GetWide(record.AddMobile);
        // A stored number counts from 10 characters up, the same limit accept applies to the
        // mobile field.
        m_otherMobile->setChecked(other.size() > 9);
        if (other.size() > 9)
            m_mobile->setText(platform::WholeCharacters(other, 12));
        // With the box ticked this just unlocks the field and keeps the number set above;
        // unticked, it restores the user's own number and locks the field.
        OnOtherMobileClicked();
    } else {
        m_otherMobile->hide();
        m_otherMobile->setChecked(false);
        m_askChange->show();
        m_mobile->setReadOnly(true);
    }
}

void DLG_Calendar_Add::FillDays(int month, int select)
{
    m_day->clear();
    const int days = DaysOfMonth(month);
    for (int d = 1; d <= days; ++d)
        m_day->addItem(QString::number(d));
    // The day is clamped to the month: 31 asked for in April selects 30. Day 1 is index 0.
    m_day->setCurrentIndex(std::clamp(select, 1, days) - 1);
}

void DLG_Calendar_Add::ApplyType(int type)
{
    const bool weekly = type == WEEKLY;
    m_weekLabel->setVisible(weekly);
    for (QCheckBox* box : m_weekdays)
        box->setVisible(weekly);
    m_date->setVisible(type == ONCE);
    m_month->setVisible(type == YEARLY);
    m_day->setVisible(type == YEARLY || type == MONTHLY);
    // Weekly and daily reminders show no date, so the time field moves into the date picker's
    // place.
    m_time->setGeometry(weekly || type == DAILY ? m_dateRect : m_timeRect);
    if (type == YEARLY) {
        m_month->setCurrentIndex(CurrentMonth() - 1);
        FillDays(m_month->currentIndex() + 1, 1);
    } else if (type == MONTHLY) {
        // Month 1 stands for a month of 31 days, so a monthly reminder can be set on any day up to
        // 31.
        FillDays(1, 1);
    }
}

void DLG_Calendar_Add::OnOtherMobileClicked()
{
    if (m_otherMobile->isChecked()) {
        m_mobile->setReadOnly(false);
    } else {
        m_mobile->setReadOnly(true);
        m_mobile->setText(platform::WholeCharacters(m_ownMobile, 12));
    }
}

void DLG_Calendar_Add::OnAskChange()
{
    const int answer = Prompts::MessageBox(
        this,
        QStringLiteral("如果需要更改日程提醒的号码，可以在\"意见/建议\"中向我们反馈，\r\n管理员设置后即可自由更改号码。现在是否立即提申请？"),
        QStringLiteral("信息"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    // The second button is the default, so pressing Enter at once does not send the request.
    if (answer == platform::IDYES && g_pMainFrame)
        g_pMainFrame->SubmitFeedback(QStringLiteral("申请改日程号码"));
}

void DLG_Calendar_Add::accept()
{
    const QString mobile = m_mobile->text();
    // Returning without QDialog::accept keeps the dialog open. Nine characters are refused, ten
    // pass.
    if (mobile.size() <= 9) {
        Prompts::MessageBox(this, QStringLiteral("手机号码有误，请联系管理员修改你的资料！"), kError, platform::MB_ICONWARNING);
        return;
    }
    const QString text = m_text->toPlainText();
    if (text.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("提示信息不能为空，请输入!"), kError, platform::MB_ICONWARNING);
        m_text->setFocus();
        return;
    }
    // A copy of the loaded record, so fields without a control here keep their values.
    CalendarItemRecord item = m_item;
    // Unticked, the field is cleared, which on the next load leaves the box unticked and shows the
    // user's own number.
    shell::SetWide(item.AddMobile, m_otherMobile->isChecked() ? mobile : QString());
    item.Type = m_type->currentIndex();
    item.Status = m_switch->isChecked() ? 1 : 0;
    shell::SetWide(item.Msg, text);

    const QTime time = m_time->time();
    QDate date = m_date->date();
    int month = date.month(), day = date.day();
    // The year still comes from the date picker, which is hidden for these types but holds the
    // stored alarm's date, or today's if that was invalid.
    if (item.Type == YEARLY || item.Type == MONTHLY) {
        month = m_month->currentIndex() + 1;
        day = m_day->currentIndex() + 1;
    }
    SYSTEMTIME alarm{};
    alarm.wYear = uint16_t(date.year());
    alarm.wMonth = uint16_t(month);
    alarm.wDay = uint16_t(day);
    alarm.wHour = uint16_t(time.hour());
    alarm.wMinute = uint16_t(time.minute());
    alarm.wSecond = uint16_t(time.second());
    const QDate chosen(date.year(), month, day);
    // Qt counts Monday as 1 to Sunday as 7, so the remainder turns Sunday into 0. A date that does
    // not exist, such as 31 in a 30-day month, keeps its day number and gets weekday 0.
    alarm.wDayOfWeek = uint16_t(chosen.isValid() ? chosen.dayOfWeek() % 7 : 0);
    item.Alarm = alarm;

    QString days;
    // The ticks are saved whatever the type, so they come back if the reminder is later made
    // weekly.
    for (int i = 0; i < 7; ++i)
        if (m_weekdays[i]->isChecked())
            days += QChar(u'0' + i);
    shell::SetWide(item.AddMsg, days);

    // This check and the next apply to a switched-on reminder; one switched off can be saved
    // without weekdays or with a past time.
    if (item.Status == 1 && item.Type == WEEKLY && days.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("你已设置了周提醒，但你没设置提醒的星期，请检查！"), kError,
                            platform::MB_ICONWARNING);
        m_weekdays[0]->setFocus();
        return;
    }
    if (item.Status == 1 && item.Type == ONCE) {
        // Within half a second of now counts as now.
        const QDateTime when(chosen, QTime(time.hour(), time.minute(), time.second()));
        // Milliseconds are dropped from the chosen time, as the alarm does not store them. For
        // 10:00:00, OK at 09:59:59.500 leaves 500 ms and is refused; one millisecond earlier
        // passes.
        if (!when.isValid() || when.toMSecsSinceEpoch() - platform::Clock::Now().toMSecsSinceEpoch() <= 500) {
            Prompts::MessageBox(this, QStringLiteral("所设置的提醒时间小于当前时间，请检查！"), kError, platform::MB_ICONWARNING);
            m_date->setFocus();
            return;
        }
    }
    m_item = item;
    QDialog::accept();
}
