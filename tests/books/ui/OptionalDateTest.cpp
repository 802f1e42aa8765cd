// The optional date of the contact, account and customer editors, empty and set: Tab and
// Shift+Tab pass it; its calendar opens on today when it is empty (and leaving the calendar
// keeps it empty) and on its date when set; a set date is cleared by keys and by the mouse;
// what it stores.
#include "books/ui/EditorFields.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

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

// The ways a user empties a set date, each followed by Tab out of it: the date is stored
// empty and shows blank, and the clear button goes with it.
TEST_P(OptionalDate, ASetDateIsClearedByKeysAndByTheMouse)
{
    if (!GetParam().date.isValid())
        GTEST_SKIP() << "nothing to clear";
    QLineEdit* text = date->findChild<QLineEdit*>();
    ASSERT_TRUE(text);
    const auto clearButton = [this]() -> QToolButton* {
        for (QToolButton* b : date->findChildren<QToolButton*>()) {
            if (b->isVisible())
                return b;
        }
        return nullptr;
    };
    const auto keys = [this](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
        // The list's array lives only as long as the expression that made it: keep a copy.
        return [this, presses = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>(presses)] {
            date->setFocus(Qt::TabFocusReason);
            for (const auto& [key, modifiers] : presses)
                QTest::keyClick(date, key, modifiers);
        };
    };
    const struct {
        const char* name;
        std::function<void()> clear;
    } ways[] = {
        {"Ctrl+A, Delete", keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, {}}})},
        {"Ctrl+A, Backspace", keys({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Backspace, {}}})},
        {"the clear button", [&] {
             QToolButton* button = clearButton();
             ASSERT_TRUE(button);
             QTest::mouseClick(button, Qt::LeftButton);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        books::SetOptionalDate(date, platform::ToSystemTime(GetParam().date.startOfDay()));
        ASSERT_EQ(Stored(), Expected());
        ASSERT_TRUE(clearButton());
        way.clear();
        date->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
        EXPECT_EQ(Stored(), QString());
        EXPECT_EQ(text->text().trimmed(), QString());
        EXPECT_EQ(clearButton(), nullptr);
    }
    // Deleting one part of the date and leaving it keeps the date.
    books::SetOptionalDate(date, platform::ToSystemTime(GetParam().date.startOfDay()));
    keys({{Qt::Key_Delete, {}}})();
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(Stored(), Expected());
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionalDate,
                         testing::Values(DateCase{"Empty", QDate(), kToday},
                                         DateCase{"Set", QDate(1985, 3, 12), QDate(1985, 3, 12)}),
                         [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

}  // namespace
