// The reminder and query-service records on the wire: the recurrence texts the list shows,
// replies whose counts promise more than their bodies hold, and the request layouts.
#include "services/reminders/CalendarRecords.h"
#include "services/reminders/QueryRecords.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace reminders;

namespace {

// Starts from a zeroed record, so fields a case does not set are 0. The weekdays travel as digits
// in AddMsg.
CalendarItemRecord Reminder(int type, const QString& weekdays, SYSTEMTIME alarm)
{
    auto r = platform::ZeroRecord<CalendarItemRecord>();
    r.Type = type;
    shell::SetWide(r.AddMsg, weekdays);
    r.Alarm = alarm;
    return r;
}

// The four bytes as they lie in memory, which is how the counts and ids stand in the messages
// below.
QByteArray Int(int32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

TEST(Recurrence, EachTypeShowsItsOwnText)
{
    // The third member of SYSTEMTIME is the day of the week and the fourth the day, so this is 12
    // March, a Thursday.
    const SYSTEMTIME alarm{2026, 3, 4, 12, 8, 30, 5, 0};
    // The weekdays come from the digits of the text, not from the alarm's own day: "135" gives
    // 1、3、5 and an empty text gives none. Types outside 0 to 4 give an empty text.
    const struct {
        int type;
        const char16_t* weekdays;
        const char16_t* text;
    } cases[] = {
        {0, u"", u"每年3月12日 08:30:05 提醒"},
        {1, u"", u"每月12日 08:30:05 提醒"},
        {2, u"135", u"每周1、3、5 08:30:05 提醒"},
        {2, u"06", u"每周0、6 08:30:05 提醒"},
        {2, u"", u"每周 08:30:05 提醒"},
        {3, u"", u"每日08:30:05 提醒"},
        {4, u"", u"2026年3月12日 08:30:05 提醒一次"},
        {5, u"1", u""},
        {-1, u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecurrenceText(Reminder(c.type, QString::fromUtf16(c.weekdays), alarm)), QString::fromUtf16(c.text))
            << "type " << c.type;
}

TEST(ListReplies, CountsAreBoundedByTheBody)
{
    // A reminder list promising three records but holding two whole ones and a part.
    auto one = platform::ZeroRecord<CalendarItemRecord>();
    one.CalendarID = 7;
    // The records start after the count and a block of 256 bytes. The 100 bytes at the end are too
    // few for a third record and are left out.
    QByteArray body = Int(3) + QByteArray(256, '\0') + platform::RecordBytes(one) + platform::RecordBytes(one)
                      + QByteArray(100, '\x01');
    EXPECT_EQ(ReadReminderList(body).size(), 2u);
    EXPECT_EQ(ReadReminderList(body).at(1).CalendarID, 7);
    // A negative count gives an empty list, however many bytes follow.
    EXPECT_TRUE(ReadReminderList(Int(-5) + QByteArray(2000, '\0')).empty());
    EXPECT_TRUE(ReadReminderList(Int(1)).empty());

    auto command = platform::ZeroRecord<QueryCommandEntry>();
    EXPECT_EQ(ReadQueryCommandList(Int(1000) + platform::RecordBytes(command)).size(), 1u);
    auto entry = platform::ZeroRecord<_ANS_QueryFilt_Data>();
    EXPECT_EQ(ReadQueryFiltList(Int(2) + platform::RecordBytes(entry) + QByteArray(675, '\0')).size(), 1u);

    // A delete reply naming four pairs with room for three.
    const QByteArray deleted = Int(0) + Int(4) + Int(0) + Int(11) + Int(2) + Int(12) + Int(5) + Int(13) + Int(9);
    const std::vector<RowRef> refs = ReadDeleteReply(deleted);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[2].row, 5);
    EXPECT_EQ(refs[2].id, 13);
    // Replies too short for their record are dropped.
    EXPECT_FALSE(ReadAddReminderReply(Int(1) + QByteArray(1699, '\0')));
    // The entry takes 660 bytes after three numbers, so this body is one byte short.
    EXPECT_FALSE(ReadQueryFiltChanged(Int(1) + Int(0) + Int(0) + QByteArray(659, '\0')));
}

TEST(Requests, LayoutsOfListModifyAndDelete)
{
    const QByteArray list = MakeListRemindersRequest(100000, 1001);
    // Two numbers and 256 zero bytes: 8 + 256 = 264. The plain list request below is the two
    // numbers alone.
    ASSERT_EQ(list.size(), 264);
    EXPECT_EQ(list.first(8), Int(100000) + Int(1001));
    EXPECT_EQ(list.sliced(8), QByteArray(256, '\0'));
    EXPECT_EQ(MakeListRequest(100000, 1001), Int(100000) + Int(1001));

    auto reminder = platform::ZeroRecord<CalendarItemRecord>();
    reminder.CalendarID = 44;
    EXPECT_EQ(ReadInt(MakeAddReminderRequest(reminder), 0), 0);
    const QByteArray modify = MakeModifyReminderRequest(6, reminder);
    // 8 bytes for the two leading numbers and 1700 for the record, which begins with its
    // CalendarID.
    ASSERT_EQ(modify.size(), 1708);
    EXPECT_EQ(modify.first(12), Int(0) + Int(6) + Int(44));

    auto filt = platform::ZeroRecord<_ANS_QueryFilt_Data>();
    filt.FiltID = 9;
    filt.Type = 1;
    shell::SetWide(filt.Mobile, u"所有");
    // ToRecord puts the two numbers into the record right behind FiltID. The record starts at byte
    // 8, so FiltID is at 8, the two numbers at 12 and 16, Type at 24 and Mobile at 92.
    const QByteArray changeFilt = MakeModifyRequest(2, ToRecord(filt, 100000, 1001));
    ASSERT_EQ(changeFilt.size(), 668);
    EXPECT_EQ(changeFilt.first(20), Int(0) + Int(2) + Int(9) + Int(100000) + Int(1001));
    EXPECT_EQ(ReadInt(changeFilt, 24), 1);
    EXPECT_EQ(platform::ReadWide(changeFilt.constData() + 92, 32), QStringLiteral("所有"));
    EXPECT_EQ(MakeModifyRequest(0, ToRecord(platform::ZeroRecord<QueryCommandEntry>(), 1, 2)).size(), 1176);

    // Two zeros and the count come first, so deleting nothing still sends 12 bytes. The count is
    // the third number here but the second in the reply.
    EXPECT_EQ(MakeDeleteRequest({}), QByteArray(12, '\0'));
    EXPECT_EQ(MakeDeleteRequest({{0, 11}, {4, 15}}), Int(0) + Int(0) + Int(2) + Int(0) + Int(11) + Int(4) + Int(15));
}

}  // namespace
