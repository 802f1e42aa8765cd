// The calendar reminders page and its editor against the stand-in: the list and table
// calendar rebuilt from reply 2043, the add, change and delete requests and their replies, and
// the editor's checks on the program clock.
#include "RemindersFixture.h"

#include "platform/OleDateTime.h"
#include "shell/login/Rights.h"
#include "services/reminders/ui/CFCalendar.h"
#include "services/reminders/ui/DLG_Calendar_Add.h"
#include "ui/NextModal.h"
#include "ui/PageChecks.h"
#include "platform/RecordBytes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

using standin::ReminderServer;
using namespace reminders;

namespace remindertest {
namespace {

// 16 March 2026 is a Monday and the first of the weekdays in "135", so the weekly reminder built
// on it has a date that fits its own pattern. The yearly one needs its month and day, 3 and 12, as
// well as its time.
const QDateTime kMonday(QDate(2026, 3, 16), QTime(8, 30));
const QDateTime kAnniversary(QDate(2026, 3, 12), QTime(9, 0));

// Tests the page inside a logged-in client. ShowWith fills the server's list and brings the page
// up, and the tests then drive it by key presses and compare three views of one change: the
// request body, the list rows and the local calendar table.
class Calendar : public LoggedIn {
protected:
    // The own mobile and the server's rows are set before the page is shown, because showing it
    // sends the list request. The wait on IsListed means a caller can read rows straight away. The
    // page is returned without ownership; the frame's page host keeps it.
    CFCalendar* ShowWith(std::vector<CalendarItemRecord> rows)
    {
        frame()->m_strOwnMobile = QStringLiteral("13800138000");
        store->SetReminders(100000, std::move(rows));
        auto* page = Page<CFCalendar>(5);
        EXPECT_NE(page, nullptr);
        frame()->GetBaseView()->ShowPage(5);
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->IsListed(); }));
        return page;
    }
    std::vector<CalendarItemRecord> ThreeReminders() const
    {
        // Each row covers a different display case. Reminder 11 has weekdays and no other mobile.
        // Reminder 12 has an eleven-character other mobile, which is shown. Reminder 13 has a type
        // with no schedule wording, is off, and has a nine-character mobile, one short of the ten
        // needed to be shown.
        return {ReminderServer::Reminder(11, WEEKLY, QStringLiteral("135"), kMonday, QStringLiteral("晨会")),
                ReminderServer::Reminder(12, YEARLY, {}, kAnniversary, QStringLiteral("结婚纪念日"), 1, QStringLiteral("13912345678")),
                ReminderServer::Reminder(13, 5, {}, kAnniversary, QStringLiteral("未知类型"), 0, QStringLiteral("139123456"))};
    }
};

// Follows one list through its life: three rows listed, one added to make four, three selected for
// deletion and two really removed. Later steps rely on the rows the earlier ones left, so they
// cannot be reordered.
TEST_F(Calendar, ListAddAndDeleteGoThroughTheServer)
{
    // A stale row of an earlier listing disappears with the rebuild.
    ASSERT_TRUE(frame()->GetDatabase()->Execute(QStringLiteral("insert into calendar (CalendarID, Msg) values (99, 'old')")));
    CFCalendar* page = ShowWith(ThreeReminders());
    CReportCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from calendar")), 3);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from calendar where CalendarID=12 and Type=0 and Status=1 "
                                           "and AddMobile='13912345678' and Msg='结婚纪念日'")),
              1);
    // The weekday digits "135" are spelled out as 1、3、5, and the yearly row takes month and day
    // from its alarm. Type 5 matches no wording and gives an empty cell, not an error.
    EXPECT_EQ(Column(list, 4), (QStringList{"每周1、3、5 08:30:00 提醒", "每年3月12日 09:00:00 提醒", ""}));
    EXPECT_EQ(Column(list, 1), (QStringList{" 启用 ", " 启用 ", "未启用"}));
    // Another mobile shows only when it has ten characters or more.
    EXPECT_EQ(Column(list, 2), (QStringList{"13800138000", "13912345678", "13800138000"}));
    EXPECT_EQ(page->MobileNote()->text(), QStringLiteral("<!!注意:你的手机号码是:13800138000，请核对，需要修改请联系管理员!!>"));

    // A new reminder: weekly on Monday and Wednesday at the time set.
    testui::OnNextModal([](QDialog* d) {
        auto* type = platform::GetDlgItem<QComboBox>(d, DLG_Calendar_Add::IDC_TYPE);
        EXPECT_EQ(type->currentIndex(), int(DAILY));
        type->setCurrentIndex(WEEKLY);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits
        // it by hand to let the dialog react to the new type.
        Q_EMIT type->activated(WEEKLY);
        // The index into kWeekdayIds is the weekday digit itself: boxes 1 and 3 come out as "13"
        // in the request below.
        platform::GetDlgItem<QCheckBox>(d, DLG_Calendar_Add::kWeekdayIds[1])->setChecked(true);
        platform::GetDlgItem<QCheckBox>(d, DLG_Calendar_Add::kWeekdayIds[3])->setChecked(true);
        platform::GetDlgItem<QTimeEdit>(d, DLG_Calendar_Add::IDC_TIME)->setTime(QTime(7, 45, 0));
        platform::GetDlgItem<QPlainTextEdit>(d, DLG_Calendar_Add::IDC_TEXT)->setPlainText(QStringLiteral("交周报"));
        d->accept();
    });
    page->OnListKey(Qt::Key_Insert);
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->GetItemCount() == 4; }));
    // value(0) gives an empty array when no request was recorded, so the size assertion stops the
    // test before any field is read out of range.
    const QByteArray add = Bodies(CMD_ADD_REMINDER).value(0);
    // The size follows from the layout: text starts at byte 164 and holds 768 two-byte characters,
    // 164 + 1536 = 1700. Likewise the weekday field at 16 holds 32 characters, which puts the
    // mobile at 80 and the alarm at 144.
    ASSERT_EQ(add.size(), 1700);
    EXPECT_EQ(Int(add, 0), 0);
    EXPECT_EQ(Int(add, 4), 100000);
    EXPECT_EQ(Int(add, 8), 1001);
    EXPECT_EQ(Int(add, 12), int(WEEKLY));
    EXPECT_EQ(platform::ReadWide(add.constData() + 16, 32), QStringLiteral("13"));
    EXPECT_EQ(platform::ReadWide(add.constData() + 80, 32), QString());
    SYSTEMTIME alarm{};
    std::memcpy(&alarm, add.constData() + 144, 16);
    EXPECT_EQ(alarm.wHour, 7);
    EXPECT_EQ(alarm.wMinute, 45);
    EXPECT_EQ(Int(add, 160), 1);
    EXPECT_EQ(platform::ReadWide(add.constData() + 164, 768), QStringLiteral("交周报"));
    // The first column numbers rows from 1, so the row appended at index 3 reads "4".
    EXPECT_EQ(list->GetItemText(3, 0), QStringLiteral("4"));
    EXPECT_EQ(list->GetItemText(3, 4), QStringLiteral("每周1、3 07:45:00 提醒"));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from calendar where Msg='交周报' and AddMsg='13'")), 1);

    // Deleting three rows: the server keeps one of them, and only the two it names go.
    store->KeepOnDelete(12);
    // The new reminder's id comes from the server, so it has to be read from its row now, while
    // the row still exists.
    const int32_t added = page->RowId(3);
    list->SelectItem(3);
    list->SelectItem(0);
    list->SelectItem(1);
    const auto key = [list](int row) { return int32_t(list->GetRowKey(row)); };
    // Keys are collected before the delete too, since the remaining rows move up afterwards. The
    // rows were selected in the order 3, 0, 1, but the request is expected to name them from the
    // top down.
    const QList<int32_t> keys{key(0), key(1), key(3)};
    page->OnListKey(Qt::Key_Delete);
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->GetItemCount() == 2; }));
    const QByteArray del = Bodies(CMD_DELETE_REMINDERS).value(0);
    // Twelve header bytes, with the row count 3 in the last four, then a pair of row key and
    // reminder id for each row: 12 + 3 * 8 = 36.
    ASSERT_EQ(del.size(), 36);
    EXPECT_EQ(del.first(12), QByteArray(8, '\0') + QByteArray("\x03\0\0\0", 4));
    EXPECT_EQ((QList<int32_t>{Int(del, 12), Int(del, 16), Int(del, 20), Int(del, 24), Int(del, 28), Int(del, 32)}),
              (QList<int32_t>{keys[0], 11, keys[1], 12, keys[2], added}))
        << "each row's key";
    // Reminder 12 stays because the server kept it, and 13 was not selected. The list follows the
    // ids in the reply rather than the selection, and the table count below agrees.
    EXPECT_EQ(Column(list, 3), (QStringList{"结婚纪念日", "未知类型"}));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from calendar")), 2);
    EXPECT_TRUE(Prompted().isEmpty());
}

// A change reply carries both a row key and a reminder. The first half lets a matching pair
// rewrite its row; the second half pairs a key with the wrong reminder, and then only the table
// may change.
TEST_F(Calendar, AChangeReplyRewritesOnlyTheRowThatStillShowsItsReminder)
{
    CFCalendar* page = ShowWith(ThreeReminders());
    // Modifying the yearly reminder on another month keeps its own month and day.
    platform::Clock::Freeze(QDateTime(QDate(2026, 7, 1), QTime(10, 0)));
    // With the clock in July, an editor that filled its month and day from the current date would
    // show 7 and 1. The expected 3月 and 12 can therefore only come from the stored alarm.
    page->List()->SelectItem(1);
    const auto key1 = int32_t(page->List()->GetRowKey(1));
    testui::OnNextModal([](QDialog* d) {
        EXPECT_EQ(platform::GetDlgItem<QComboBox>(d, DLG_Calendar_Add::IDC_MONTH)->currentText(), QStringLiteral("3月"));
        EXPECT_EQ(platform::GetDlgItem<QComboBox>(d, DLG_Calendar_Add::IDC_DAY)->currentText(), QStringLiteral("12"));
        platform::GetDlgItem<QPlainTextEdit>(d, DLG_Calendar_Add::IDC_TEXT)->setPlainText(QStringLiteral("纪念日订花"));
        d->accept();
    });
    page->OnListKey(Qt::Key_Space);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(1, 3) == QStringLiteral("纪念日订花"); }));
    const QByteArray change = Bodies(CMD_MODIFY_REMINDER).value(0);
    // A change is the 1700-byte record behind an eight-byte prefix of four zero bytes and the row
    // key. The record opens with the reminder id, so bytes 8 to 11 hold 12, and the alarm moves
    // from 144 to 152.
    ASSERT_EQ(change.size(), 1708);
    EXPECT_EQ(change.first(12), QByteArray(4, '\0') + platform::RecordBytes(key1) + QByteArray("\x0c\0\0\0", 4));
    SYSTEMTIME alarm{};
    std::memcpy(&alarm, change.constData() + 8 + 144, 16);
    EXPECT_EQ(alarm.wMonth, 3);
    EXPECT_EQ(alarm.wDay, 12);
    EXPECT_EQ(page->List()->GetItemText(1, 4), QStringLiteral("每年3月12日 09:00:00 提醒"));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from calendar where CalendarID=12 and Msg='纪念日订花'")), 1);

    // A reply naming row 0's key for reminder 12 (the list was rebuilt meanwhile) leaves row 0 alone
    // but still updates the stored reminder.
    auto record = ReminderServer::Reminder(12, DAILY, {}, kAnniversary, QStringLiteral("改过"));
    // The reply is built by hand: a leading 1, four zero bytes, the row key, then the whole
    // record. Row 0 shows reminder 11 while the record names 12, which is the mismatch under test.
    QByteArray reply = QByteArray("\x01\0\0\0", 4) + QByteArray(4, '\0')
                       + platform::RecordBytes(int32_t(page->List()->GetRowKey(0))) + platform::RecordBytes(record);
    client->server.Push(standin::Reply::Packet(CMD_MODIFY_REMINDER, reply));
    // Waiting for the table shows that the reply has been handled. Without the wait, the check on
    // row 0 would pass simply because nothing had arrived yet.
    ASSERT_TRUE(testlink::WaitUntil([&] { return client->Count(QStringLiteral("select count(*) from calendar where Msg='改过'")) == 1; }));
    EXPECT_EQ(page->List()->GetItemText(0, 3), QStringLiteral("晨会"));
}

// The list sorted (a click on a heading) and a delete answered while a change is on its way:
// the change's reply rewrites the reminder's own row, wherever it stands now.
TEST_F(Calendar, AChangeReplyAfterASortAndADeleteRewritesTheRemindersOwnRow)
{
    CFCalendar* page = ShowWith(ThreeReminders());
    CReportCtrl* list = page->List();
    // Holds back the server's answer to the change, so the sort and the delete below happen while
    // it is outstanding. The answer is let through by Release.
    testui::HeldReplies held(client->server, CMD_MODIFY_REMINDER);
    list->SelectItem(1);   // 结婚纪念日, reminder 12
    testui::OnNextModal([](QDialog* d) {
        platform::GetDlgItem<QPlainTextEdit>(d, DLG_Calendar_Add::IDC_TEXT)->setPlainText(QStringLiteral("纪念日订花"));
        d->accept();
    });
    page->OnListKey(Qt::Key_Space);
    ASSERT_TRUE(testlink::WaitUntil([&] { return held.Count() == 1; }));
    // The heading is clicked as a user would click it, so the page needs a size and has to be on
    // screen first.
    page->resize(700, 300);
    page->show();
    testui::ClickHeading(list, 3);
    // The second click reverses the order of the first. Every row now stands elsewhere: reminder
    // 12 has gone from index 1 to 0, and 晨会 from 0 to 2, so a reply applied by the old index would
    // hit the wrong row.
    testui::ClickHeading(list, 3);
    ASSERT_EQ(Column(list, 3), (QStringList{"结婚纪念日", "未知类型", "晨会"}));
    // SelectItem adds to the selection, as the three-row delete above shows. Without clearing it,
    // the delete could take the reminder being changed along with 晨会.
    list->UnselectAll();
    list->SelectItem(2);   // 晨会
    page->OnListKey(Qt::Key_Delete);
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->GetItemCount() == 2; }));
    held.Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return Column(list, 3).contains(QStringLiteral("纪念日订花")); }));
    EXPECT_EQ(Column(list, 3), (QStringList{"纪念日订花", "未知类型"}));
}

TEST_F(Calendar, WithoutTheRightNothingIsSentAndNoMenuOpens)
{
    // The right is removed before the page is created and shown. ShowWith cannot be used here,
    // because it waits for a listing and no list request is sent without the right.
    frame()->m_nRights &= ~int(UserRights::RIGHT_REMINDERS);
    auto* page = Page<CFCalendar>(5);
    frame()->GetBaseView()->ShowPage(5);
    for (int key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_R, Qt::Key_F3, Qt::Key_Space})
        page->OnListKey(key);
    EXPECT_EQ(page->BuildContextMenu(), nullptr);
    // Lets events queued by the key presses run first, so that a request sent late would still be
    // seen by the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Bodies(CMD_LIST_REMINDERS).isEmpty());
    EXPECT_TRUE(Bodies(CMD_DELETE_REMINDERS).isEmpty());
}

TEST_F(Calendar, F3RefreshesAndTheMenuGreysRowCommands)
{
    CFCalendar* page = ShowWith(ThreeReminders());
    // Nothing is selected after a listing, so the commands that act on rows are greyed while add
    // and refresh stay available.
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 添加日程 ", "-", " 修 改 (off)", " 删 除 (off)", "-", " 刷 新 "}));
    page->OnListKey(Qt::Key_F3);
    // Two requests are expected because showing the page already sent the first.
    EXPECT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_LIST_REMINDERS).size() == 2; }));
}

// ---- The editor on its own, on a frozen clock.
class Editor : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Prompts::ResetScript();
        platform::Clock::Freeze(QDateTime(QDate(2026, 3, 12), QTime(9, 0, 0)));
    }
    void TearDown() override
    {
        platform::Prompts::ResetScript();
        platform::Clock::UseSystem();
    }
};

// Each case expects either no prompt and an accepted dialog, or exactly one prompt and a dialog
// that stays unaccepted. A single prompt also proves that checking stops at the first failure:
// with a bad mobile and empty text, only the mobile is reported.
TEST_F(Editor, OkChecksInOrder)
{
    const QDateTime now = platform::Clock::Now();
    const struct {
        const char* what;
        QString mobile;
        int type;
        int status;
        QString weekdays;
        QDateTime alarm;
        QString text;
        QString refusal;   // empty: accepted
    } cases[] = {
        {"one-time a minute ago, on", "13800138000", ONCE, 1, {}, now.addSecs(-60), "x", "所设置的提醒时间小于当前时间，请检查！"},
        {"one-time now, on", "13800138000", ONCE, 1, {}, now, "x", "所设置的提醒时间小于当前时间，请检查！"},
        {"one-time a minute ago, off", "13800138000", ONCE, 0, {}, now.addSecs(-60), "x", {}},
        {"one-time in a minute, on", "13800138000", ONCE, 1, {}, now.addSecs(60), "x", {}},
        {"weekly without a weekday, on", "13800138000", WEEKLY, 1, {}, now, "x", "你已设置了周提醒，但你没设置提醒的星期，请检查！"},
        {"weekly without a weekday, off", "13800138000", WEEKLY, 0, {}, now, "x", {}},
        {"nine-character mobile", "138001380", DAILY, 1, {}, now, "x", "手机号码有误，请联系管理员修改你的资料！"},
        {"mobile before text", "138001380", DAILY, 1, {}, now, "", "手机号码有误，请联系管理员修改你的资料！"},
        {"empty text", "13800138000", DAILY, 1, {}, now, "", "提示信息不能为空，请输入!"},
    };
    for (const auto& c : cases) {
        // Recorded prompts add up over the process, so they are cleared for each case before
        // counting.
        platform::Prompts::ResetScript();
        DLG_Calendar_Add dialog;
        dialog.SetItem(c.mobile, ReminderServer::Reminder(0, c.type, c.weekdays, c.alarm, c.text, c.status), false);
        dialog.accept();
        const QList<platform::PromptRecord> prompts = platform::Prompts::Recorded();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(prompts.isEmpty()) << c.what;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
        } else {
            ASSERT_EQ(prompts.size(), 1) << c.what;
            EXPECT_EQ(prompts[0].text, c.refusal) << c.what;
            EXPECT_EQ(prompts[0].caption, QStringLiteral("错误")) << c.what;
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
        }
    }
}

TEST_F(Editor, MobileChoiceFollowsTheCompanyOption)
{
    const auto stored = ReminderServer::Reminder(5, DAILY, {}, platform::Clock::Now(), QStringLiteral("x"), 1,
                                                 QStringLiteral("13912345678"));
    {
        // Without the option the own mobile stays, read-only, and no other mobile is sent.
        DLG_Calendar_Add dialog;
        dialog.SetItem(QStringLiteral("13800138000"), stored, false);
        auto* mobile = platform::GetDlgItem<QLineEdit>(&dialog, DLG_Calendar_Add::IDC_MOBILE);
        EXPECT_EQ(mobile->text(), QStringLiteral("13800138000"));
        EXPECT_TRUE(mobile->isReadOnly());
        // The dialog itself is not shown, so isVisible would be false for all its controls.
        // isHidden tells whether this one was hidden on its own account.
        EXPECT_TRUE(platform::GetDlgItem<QCheckBox>(&dialog, DLG_Calendar_Add::IDC_OTHER_MOBILE)->isHidden());
        dialog.accept();
        EXPECT_EQ(shell::GetWide(dialog.GetItem().AddMobile), QString());
    }
    {
        // With it the stored number shows ticked; unticking puts the own mobile back.
        DLG_Calendar_Add dialog;
        dialog.SetItem(QStringLiteral("13800138000"), stored, true);
        auto* mobile = platform::GetDlgItem<QLineEdit>(&dialog, DLG_Calendar_Add::IDC_MOBILE);
        auto* other = platform::GetDlgItem<QCheckBox>(&dialog, DLG_Calendar_Add::IDC_OTHER_MOBILE);
        EXPECT_TRUE(other->isChecked());
        EXPECT_EQ(mobile->text(), QStringLiteral("13912345678"));
        EXPECT_FALSE(mobile->isReadOnly());
        dialog.accept();
        EXPECT_EQ(shell::GetWide(dialog.GetItem().AddMobile), QStringLiteral("13912345678"));
        // Accepting leaves the dialog object and its controls usable, so the same instance serves
        // for the untick. click toggles the box and sends its signals, which setChecked would do
        // only in part.
        other->click();
        EXPECT_EQ(mobile->text(), QStringLiteral("13800138000"));
        EXPECT_TRUE(mobile->isReadOnly());
    }
}

TEST_F(Editor, MonthListOffersTheDaysOfEachMonth)
{
    DLG_Calendar_Add dialog;
    dialog.SetItem(QStringLiteral("13800138000"), ReminderServer::Reminder(0, YEARLY, {}, {}, QStringLiteral("x")), false);
    auto* month = platform::GetDlgItem<QComboBox>(&dialog, DLG_Calendar_Add::IDC_MONTH);
    auto* day = platform::GetDlgItem<QComboBox>(&dialog, DLG_Calendar_Add::IDC_DAY);
    // A reminder without a date opens on the current month and day 1.
    EXPECT_EQ(month->currentIndex(), 2);
    EXPECT_EQ(day->currentText(), QStringLiteral("1"));
    // The indexes count from 0: 1 is February, 3 April and 11 December. February offers 29 days
    // although the frozen year 2026 has 28, since a yearly reminder also has to cover leap years.
    for (auto [index, days] : {std::pair{1, 29}, std::pair{3, 30}, std::pair{11, 31}}) {
        month->setCurrentIndex(index);
        Q_EMIT month->activated(index);
        EXPECT_EQ(day->count(), days) << index;
    }
    // The loop ended on December, so index 28 means day 29 and the alarm is expected as 12 and 29.
    day->setCurrentIndex(28);
    dialog.accept();
    EXPECT_EQ(dialog.GetItem().Alarm.wMonth, 12);
    EXPECT_EQ(dialog.GetItem().Alarm.wDay, 29);
}

TEST_F(Editor, AskingForAnotherNumberAsksWithNoAsTheDefault)
{
    DLG_Calendar_Add dialog;
    dialog.SetItem(QStringLiteral("13800138000"), ReminderServer::Reminder(0, DAILY, {}, {}, QStringLiteral("x")), false);
    // The answer is queued before the click, because the prompt is raised and answered inside it.
    platform::Prompts::QueueAnswer(platform::IDNO);
    platform::GetDlgItem<QPushButton>(&dialog, DLG_Calendar_Add::IDC_ASK_CHANGE)->click();
    const QList<platform::PromptRecord> prompts = platform::Prompts::Recorded();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].caption, QStringLiteral("信息"));
    // The mask leaves only the default-button bits, so the check does not depend on the icon or
    // the button set. Button 2 is No, which keeps a stray Enter from agreeing.
    EXPECT_EQ(prompts[0].type & platform::MB_DEFMASK, unsigned(platform::MB_DEFBUTTON2));
    EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("如果需要更改日程提醒的号码")));
}

}  // namespace
}  // namespace remindertest
