// The bodies of the scheduled-SMS and SMS-task requests and the reading of their replies, the
// number column's masking and the state commands a task offers.
#include "platform/OleDateTime.h"
#include "support/BodyFields.h"
#include "platform/RecordBytes.h"
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/SmsTasks.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace sms::boxes;

namespace {

using testbody::Int;

// Builds a listing body whose header can disagree with its content: claimed goes into the header,
// while present is the number of records that really follow. Ids start at 100 and the last digit
// of each number is its index, so present has to stay at 10 or below to keep the numbers at 11
// digits.
QByteArray Listing(int done, int total, int claimed, int present)
{
    const ScheduledListReplyHeader head{done, total, claimed};
    QByteArray body = platform::RecordBytes(head);
    for (int i = 0; i < present; ++i) {
        auto r = platform::ZeroRecord<ScheduledSmsRecord>();
        r.ID = 100 + i;
        PRAVLEN_SET_WIDE(r, ScheduledSmsRecord, Mobile, QStringLiteral("1380013800%1").arg(i));
        body += platform::RecordBytes(r);
    }
    return body;
}

TEST(ScheduledSms, ListingRepliesHoldOnlyTheRowsTheBodyCarries)
{
    const auto whole = ReadScheduledListReply(Listing(200, 450, 2, 2));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->done, 200);
    EXPECT_EQ(whole->total, 450);
    ASSERT_EQ(whole->rows.size(), 2u);
    // Row 1 has to carry the number made from index 1, which shows that the second record was read
    // from its own offset.
    EXPECT_EQ(PRAVLEN_WIDE(whole->rows[1], ScheduledSmsRecord, Mobile), QStringLiteral("13800138001"));
    // A count beyond the body, a negative count, a torn record, a body without its head.
    EXPECT_EQ(ReadScheduledListReply(Listing(5, 5, 9, 2))->rows.size(), 2u);
    EXPECT_EQ(ReadScheduledListReply(Listing(5, 5, -3, 2))->rows.size(), 0u);
    // Cutting one byte leaves the second record incomplete, so only the first one counts although
    // the header claims 2.
    EXPECT_EQ(ReadScheduledListReply(Listing(5, 5, 2, 2).chopped(1))->rows.size(), 1u);
    // 11 bytes are one short of the three 4-byte numbers in front of the rows, so there is no
    // reply at all, not even an empty list.
    EXPECT_FALSE(ReadScheduledListReply(QByteArray(11, '\0')));
}

TEST(ScheduledSms, DeleteRequestAndReply)
{
    const QByteArray body = MakeScheduledDeleteRequest(100000, 1001, {{501, 0}, {502, 3}});
    // Three 4-byte numbers come first, the last being the count of pairs, then 8 bytes for each
    // pair: 12 + 2 * 8 = 28.
    ASSERT_EQ(body.size(), 12 + 16);
    EXPECT_EQ(Int(body, 0), 100000);
    EXPECT_EQ(Int(body, 4), 1001);
    EXPECT_EQ(Int(body, 8), 2);
    EXPECT_EQ(Int(body, 12), 501);
    EXPECT_EQ(Int(body, 16), 0);
    EXPECT_EQ(Int(body, 20), 502);
    EXPECT_EQ(Int(body, 24), 3);
    // The reply: n, then pairs; n is cut to the pairs present.
    QByteArray reply = body.mid(8);
    const std::vector<ScheduledRef> refs = ReadScheduledRefs(reply);
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].id, 502);
    EXPECT_EQ(refs[1].row, 3);
    EXPECT_EQ(ReadScheduledRefs(reply.chopped(4)).size(), 1u);
    EXPECT_TRUE(ReadScheduledRefs(QByteArray(3, '\0')).empty());
}

TEST(ScheduledSms, SearchRequestCarriesTimesOnlyForAPeriod)
{
    ScheduledSearch s;
    s.start = QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0));
    s.end = QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59));
    // Both texts are longer than the request takes: 16 digits are cut to 12 and 22 characters to
    // 20.
    s.mobile = QStringLiteral("1380013800012345");
    s.msg = QStringLiteral("一二三四五六七八九十一二三四五六七八九十多余");
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        s.timeType = type;
        const QByteArray body = MakeFindScheduledRequest(100000, 1001, s);
        // The fields add up to the size: three numbers to 12, two times of 16 bytes to 44, 32 wide
        // characters to 108 and 160 more to 428.
        ASSERT_EQ(body.size(), 428);
        EXPECT_EQ(Int(body, 8), type);
        SYSTEMTIME start, end;
        // Copied out instead of cast, because bytes inside a QByteArray need not be aligned for a
        // SYSTEMTIME.
        std::memcpy(&start, body.constData() + 12, 16);
        std::memcpy(&end, body.constData() + 28, 16);
        if (type == 0) {
            // The start and end are set in s for every type, yet type 0 has to send 32 zero bytes
            // in their place.
            EXPECT_EQ(body.mid(12, 32), QByteArray(32, '\0'));
        } else {
            EXPECT_EQ(platform::FromSystemTime(start), s.start);
            EXPECT_EQ(platform::FromSystemTime(end), s.end);
        }
        EXPECT_EQ(platform::ReadWide(body.constData() + 44, 32), QStringLiteral("138001380001"));
        EXPECT_EQ(platform::ReadWide(body.constData() + 108, 160), s.msg.left(20));
    }
}

TEST(ScheduledSms, NumberColumn)
{
    // Masking starts at 10 digits: the fifth to eighth become stars, so 1380013800 turns into
    // 1380****00, while 9 digits stay readable even with hide set. A name follows after a dash,
    // and an empty name leaves no dash behind.
    struct Case {
        const char* mobile;
        const char16_t* name;
        bool hide;
        const char16_t* shown;
    } cases[] = {
        {"1380013800", u"", true, u"1380****00"},
        {"13800138000", u"张三", true, u"1380****000-张三"},
        {"138001380", u"", true, u"138001380"},
        {"13800138000", u"张三", false, u"13800138000-张三"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mobile);
        EXPECT_EQ(ScheduledNumberText(QLatin1String(c.mobile), QString::fromUtf16(c.name), c.hide), QString::fromUtf16(c.shown));
    }
    // A zeroed SYSTEMTIME is no valid date, so its parts have to be printed as they are, padded
    // with zeros.
    EXPECT_EQ(FormatRawTime(SYSTEMTIME{}), QStringLiteral("0000.00.00 00:00"));
}

// Makes a zeroed task with only the fields the tests look at. Echo0 and Echo4 get different
// values, so a request that swaps the two is noticed.
_ANS_PLTaskSms_SeeData Task(int id, int state, int numbers = 100, int sent = 0)
{
    auto t = platform::ZeroRecord<_ANS_PLTaskSms_SeeData>();
    t.TaskID = id;
    t.State = state;
    t.Echo0 = 71;
    t.Echo4 = 72;
    t.Numbers = numbers;
    t.Sent = sent;
    return t;
}

TEST(SmsTasks, ListRequestAndReply)
{
    const QByteArray request = MakeListSmsTasksRequest(100000);
    // Three numbers in 12 bytes, followed by 292 bytes that have to stay zero: 304.
    ASSERT_EQ(request.size(), 304);
    EXPECT_EQ(Int(request, 0), 100000);
    EXPECT_EQ(Int(request, 4), 0);
    EXPECT_EQ(Int(request, 8), -1);
    EXPECT_EQ(request.mid(12), QByteArray(292, '\0'));

    // The records start after a head of 260 bytes whose first 4 hold the count. The count says 3
    // while two records are appended.
    QByteArray reply(260, '\0');
    const int32_t n = 3;
    std::memcpy(reply.data(), &n, 4);
    reply += platform::RecordBytes(Task(1, 1)) + platform::RecordBytes(Task(2, 7));
    const auto tasks = ReadSmsTaskList(reply);
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->size(), 2u);   // the third is not in the body
    EXPECT_EQ((*tasks)[1].TaskID, 2);
    EXPECT_FALSE(ReadSmsTaskList(QByteArray(3, '\0')));
    // 100 bytes hold the count but not the whole head, which gives an empty list. The 3 bytes
    // above cannot even hold the count and give no list.
    EXPECT_TRUE(ReadSmsTaskList(reply.left(100))->empty());
}

TEST(SmsTasks, StateChangeRequestAndReply)
{
    // The request carries the old state at offset 12 and the new one at 16. Approving a task in
    // state 9 leads to 2, and the last argument, the row 5, lands at offset 20.
    const QByteArray body = MakeSetSmsTaskStateRequest(Task(42, 9), TaskCommandState(ID_TASK_APPROVE, Task(42, 9)), 5);
    ASSERT_EQ(body.size(), 4268);
    EXPECT_EQ(Int(body, 0), 71);
    EXPECT_EQ(Int(body, 4), 72);
    EXPECT_EQ(Int(body, 8), 42);
    EXPECT_EQ(Int(body, 12), 9);
    EXPECT_EQ(Int(body, 16), 2);
    EXPECT_EQ(Int(body, 20), 5);
    // After six numbers, 24 bytes, the rest up to 4268 has to be zero: 4268 - 24 = 4244.
    EXPECT_EQ(body.mid(24), QByteArray(4244, '\0'));
    // The new state depends on the current one as well as on the command: approving leads from 8
    // to 1, but from 9 to 2.
    EXPECT_EQ(TaskCommandState(ID_TASK_APPROVE, Task(1, 8)), 1);
    EXPECT_EQ(TaskCommandState(ID_TASK_REJECT, Task(1, 8)), 10);
    EXPECT_EQ(TaskCommandState(ID_TASK_STOP, Task(1, 4)), 6);
    EXPECT_EQ(TaskCommandState(ID_TASK_RESTART, Task(1, 6)), 1);

    SetSmsTaskStateReplyHeader head{0, 42, 0, 2, 5};
    QByteArray reply = platform::RecordBytes(head);
    const QString reason = QStringLiteral("余额不足");
    // UTF-16 takes two bytes a unit, so the 4 characters add 8 bytes. Without a terminator, the
    // reader has to stop where the body ends.
    reply.append(reinterpret_cast<const char*>(reason.utf16()), reason.size() * 2);   // no terminator
    const auto read = ReadSetSmsTaskStateReply(reply);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->result, 0);
    EXPECT_EQ(read->reason, reason);
    EXPECT_EQ(read->row, 5);
    // The header is five 4-byte numbers, so 19 bytes are one too few.
    EXPECT_FALSE(ReadSetSmsTaskStateReply(reply.left(19)));
}

TEST(SmsTasks, StatesAndTheirCommands)
{
    const std::vector<int> none;
    const std::vector<int> stop{ID_TASK_STOP};
    const std::vector<int> restart{ID_TASK_RESTART};
    const std::vector<int> review{ID_TASK_APPROVE, ID_TASK_REJECT};
    // State 7 is listed twice because restart depends on the counts: 99 of 100 sent still offers
    // it, 100 of 100 does not. The approve flag matters in states 8 and 9, where false takes away
    // both review commands. States outside 0 to 10 get the unknown text, icon -1 and no command.
    struct Case {
        int state, numbers, sent;
        bool approve;
        const char16_t* text;
        int icon;
        std::vector<int> commands;
    } cases[] = {
        {0, 100, 0, true, u"正在上传", -1, none},
        {1, 100, 0, true, u"待发送", 0, stop},
        {2, 100, 0, true, u"管理员审核", 0, stop},
        {3, 100, 0, true, u"审核失败", 2, none},
        {4, 100, 10, true, u"正在发送", 1, stop},
        {5, 100, 10, true, u"余额不足", 2, {ID_TASK_STOP, ID_TASK_RESTART}},
        {6, 100, 10, true, u"强制停止", 2, restart},
        {7, 100, 99, true, u"发送完成", 3, restart},
        {7, 100, 100, true, u"发送完成", 3, none},
        {8, 100, 0, true, u"内部审核", 0, review},
        {9, 100, 0, false, u"内部审核", 0, none},
        {10, 100, 0, true, u"内部审核失败", 2, none},
        {11, 100, 0, true, u"未知状态", -1, none},
        {-1, 100, 0, true, u"未知状态", -1, none},
    };
    for (const Case& c : cases) {
        // Names the state and the counts in a failure, since the state alone would not tell the
        // two rows for 7 apart.
        SCOPED_TRACE(testing::Message() << c.state << " " << c.sent << "/" << c.numbers);
        EXPECT_EQ(TaskStateText(c.state), QString::fromUtf16(c.text));
        EXPECT_EQ(TaskStateIcon(c.state), c.icon);
        EXPECT_EQ(TaskCommands(Task(1, c.state, c.numbers, c.sent), c.approve), c.commands);
    }
}

}  // namespace
