#pragma once
// The reminder editor "编辑日程提醒项目" (dialog 187): the notification mobile, the recurrence
// with the date and time controls each type needs, the weekdays, the text and the switch.
// OK checks the item on the program clock and keeps the dialog open on a refusal.
#include "services/reminders/CalendarRecords.h"
#include "platform/ui/ModalRun.h"

#include <QDateTime>
#include <QDialog>
#include <QRect>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class DLG_Calendar_Add : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 187,
        IDC_MOBILE = 1263,
        IDC_ASK_CHANGE = 1553,
        IDC_OTHER_MOBILE = 1554,
        IDC_TYPE = 1251,
        IDC_MONTH = 1267,
        IDC_DAY = 1269,
        IDC_DATE = 1253,
        IDC_TIME = 1255,
        IDC_WEEK_LABEL = 1265,
        IDC_TEXT = 1252,
        IDC_SWITCH = 1264,
    };
    // The weekday boxes 日, 一 ... 六 (Sunday to Saturday).
    static constexpr int kWeekdayIds[7] = {1256, 1257, 1258, 1262, 1259, 1260, 1261};

    explicit DLG_Calendar_Add(QWidget* page = nullptr);

    // Before DoModal: the user's own mobile, the reminder, and whether the enterprise lets a
    // reminder notify another mobile.
    void SetItem(const QString& userMobile, const reminders::CalendarItemRecord& record, bool otherMobileOption);
    // After IDOK: the edited reminder (type, switch, text, alarm, weekdays, other mobile).
    const reminders::CalendarItemRecord& GetItem() const { return m_item; }
    int DoModal() { return platform::RunModal(*this); }

    void accept() override;

private:
    void ApplyType(int type);
    void FillDays(int month, int select);
    void OnOtherMobileClicked();
    void OnAskChange();

    reminders::CalendarItemRecord m_item{};
    QString m_ownMobile;
    bool m_option = false;
    QLineEdit* m_mobile;
    QPushButton* m_askChange;
    QCheckBox* m_otherMobile;
    QComboBox* m_type;
    QComboBox* m_month;
    QComboBox* m_day;
    QDateEdit* m_date;
    QTimeEdit* m_time;
    QLabel* m_weekLabel;
    QCheckBox* m_weekdays[7];
    QPlainTextEdit* m_text;
    QCheckBox* m_switch;
    QRect m_dateRect, m_timeRect;
};
