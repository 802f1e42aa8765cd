// The optional date of the contact, account and customer editors, empty and set: Tab and
// Shift+Tab pass it; its calendar opens on today when it is empty (and leaving the calendar
// keeps it empty) and on its date when set; what it stores.
#include "books/ui/EditorFields.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QDate kToday(2026, 12, 15);

struct DateCase {
    const char* name;
    QDate date;                // null: left empty
    QDate calendarOpensOn;     // the page and the day the calendar shows first
};

void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.name;
}

class OptionalDate : public testing::TestWithParam<DateCase> {
protected:
    void SetUp() override
    {
        platform::Clock::Freeze(QDateTime(kToday, QTime(10, 0)));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before = new QLineEdit(&window));
        layout->addWidget(date = books::MakeOptionalDateEdit(&window));
        layout->addWidget(after = new QLineEdit(&window));
        const QDate set = GetParam().date;
        books::SetOptionalDate(date, set.isValid() ? platform::ToSystemTime(set.startOfDay()) : SYSTEMTIME{});
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { platform::Clock::UseSystem(); }

    // The stored date, "" when empty.
    QString Stored() const
    {
        const SYSTEMTIME st = books::OptionalDate(date);
        return st.wYear == 0 ? QString() : QDate(st.wYear, st.wMonth, st.wDay).toString(Qt::ISODate);
    }
    QString Expected() const { return GetParam().date.isValid() ? GetParam().date.toString(Qt::ISODate) : QString(); }

    QWidget window;
    QLineEdit* before = nullptr;
    QDateEdit* date = nullptr;
    QLineEdit* after = nullptr;
};

TEST_P(OptionalDate, TabAndShiftTabPassIt)
{
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), date);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), date);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(Stored(), Expected());
}

TEST_P(OptionalDate, CalendarOpensOnTodayWhenEmptyAndOnTheDateWhenSet)
{
    date->setFocus();
    QTest::keyClick(date, Qt::Key_F4);
    QCalendarWidget* calendar = date->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    const QDate opensOn = GetParam().calendarOpensOn;
    EXPECT_EQ(calendar->yearShown(), opensOn.year());
    EXPECT_EQ(calendar->monthShown(), opensOn.month());
    EXPECT_EQ(calendar->selectedDate(), opensOn);
    // Looking is not choosing: Esc closes the calendar and keeps what was stored.
    EXPECT_EQ(Stored(), Expected());
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(Stored(), Expected());
    // Enter chooses the day the calendar shows.
    QTest::keyClick(date, Qt::Key_F4);
    ASSERT_TRUE(calendar->isVisible());
    QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(Stored(), opensOn.toString(Qt::ISODate));
}

TEST_P(OptionalDate, UpStepsASetDateAndStartsAnEmptyOneOnToday)
{
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Up);
    if (GetParam().date.isValid()) {
        EXPECT_NE(Stored(), Expected());
        EXPECT_NE(Stored(), kToday.toString(Qt::ISODate));
    } else {
        EXPECT_EQ(Stored(), kToday.toString(Qt::ISODate));
    }
    books::ClearOptionalDate(date);
    EXPECT_EQ(Stored(), QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionalDate,
                         testing::Values(DateCase{"Empty", QDate(), kToday},
                                         DateCase{"Set", QDate(1985, 3, 12), QDate(1985, 3, 12)}),
                         [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

}  // namespace
