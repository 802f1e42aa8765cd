// Group messaging on the wire and in table WLLog: request bytes as the platform reads them,
// replies whose counts promise more than they hold, the state texts read back, and the log
// rows as the pages read them.
#include "TestEnv.h"
#include "support/BodyFields.h"
#include "foundation/database/Schema.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "services/groupmsg/GroupMsgRecords.h"
#include "services/groupmsg/WLLogStore.h"
#include "shell/WideField.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>

using namespace groupmsg;

namespace {

using testbody::Int;

// The position is in bytes but the length is in 16-bit units, so 24 characters span 48 bytes. The
// range is not checked against the body here; callers must keep inside it.
QString Wide(const QByteArray& b, qsizetype at, int chars)
{
    return platform::ReadWide(b.constData() + at, size_t(chars));
}

// Starting from a zeroed record keeps the unset bytes of the entry at zero, so request bytes are
// the same on each run.
WLMemberEntry Member(const QString& name, const QString& number)
{
    WLMemberEntry m = platform::ZeroRecord<WLMemberEntry>();
    shell::SetWide(m.Name, name);
    shell::SetWide(m.Mobile, number);
    return m;
}

// Carries the group twice, as a number and as text: 501 also gives "G501". Timer is left at zero,
// meaning no scheduled time, unless a test sets it.
WLMessageRecord Message(int32_t taskId, int32_t groupId, const QString& sender, const QDateTime& at)
{
    WLMessageRecord r = platform::ZeroRecord<WLMessageRecord>();
    r.Rtx_GroupTaskID = taskId;
    r.Rtx_GroupID = groupId;
    PRAVLEN_SET_WIDE(r, WLMessageRecord, Sender, sender);
    PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupID, QStringLiteral("G%1").arg(groupId));
    PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupName, QStringLiteral("销售群"));
    r.SubTime = platform::ToSystemTime(at);
    return r;
}

}  // namespace

// The sizes and offsets are written as plain numbers rather than taken from the structs, so a
// change in a struct's layout fails here instead of moving both sides together.
TEST(GroupMsgRequests, BodiesCarryTheirFieldsAtTheirOffsets)
{
    _ANS_WLBox_Group_SeeData g = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
    g.Kind = 1;
    shell::SetWide(g.GroupName, QStringLiteral("讨论组一"));
    const std::vector<WLMemberEntry> three = {Member(QStringLiteral("张三"), QStringLiteral("13800000001")),
                                              Member(QStringLiteral("李四"), QStringLiteral("13800000002")),
                                              Member(QStringLiteral("王五"), QStringLiteral("13800000003"))};
    const QByteArray add = MakeAddRequest(100000, 1001, g, three, QByteArray("PIC"));
    // A fixed part of 1312 bytes, then 136 bytes for each member, then the picture: 1312 + 408 + 3
    // = 1723.
    EXPECT_EQ(add.size(), 1312 + 3 * 136 + 3);
    EXPECT_EQ(Int(add, 8), 3);
    // The group record starts at byte 12 and its name lies 68 bytes into it, so the text is read
    // at byte 80.
    EXPECT_EQ(Wide(add, 12 + 68, 64), QStringLiteral("讨论组一"));
    // Reading the second member checks the step between entries as well: 1312 + 136 is its start,
    // and the number follows 64 bytes later.
    EXPECT_EQ(Wide(add, 1312 + 136 + 64, 24), QStringLiteral("13800000002"));
    EXPECT_EQ(add.right(3), QByteArray("PIC"));

    // kKeepPicture goes out as -100 in the size field and no picture bytes follow, so the body
    // ends with its last member.
    g.PictureSize = kKeepPicture;
    const QByteArray modify = MakeModifyRequest(100000, 1001, 7, true, three, ModifyOperation::Change, g, {});
    EXPECT_EQ(modify.size(), 1324 + 3 * 136);
    EXPECT_EQ(Int(modify, 8), 7);
    EXPECT_EQ(Int(modify, 12), 1);
    EXPECT_EQ(Int(modify, 16), 3);
    // The group record starts at byte 24 in this request, not at 12 as in the add request, which
    // puts the picture size at byte 1188.
    EXPECT_EQ(Int(modify, 24 + 1164), -100);

    const QByteArray del = MakeDeleteRequest(100000, 1001, 3, {{0, 501}, {2, 503}});
    // The body has room for three entries of 40 bytes after the first 76, though two are given: 76
    // + 120 = 196. The count field says 2 and the third entry stays zero.
    EXPECT_EQ(del.size(), 196);
    EXPECT_EQ(Int(del, 8), 2);
    EXPECT_EQ(Int(del, 76 + 40 + 4), 503);
    EXPECT_EQ(del.mid(76 + 80), QByteArray(40, '\0'));

    WLMessageRecord m = platform::ZeroRecord<WLMessageRecord>();
    // Ten characters and a closing zero, two bytes each, make 22 bytes. The content length
    // therefore includes the terminator.
    const QByteArray text = TextContent(QStringLiteral("0123456789"));
    m.ChunkBytes = int32_t(text.size());
    const QByteArray send = MakeSendRequest(100000, 1001, m, text);
    EXPECT_EQ(text.size(), 22);
    EXPECT_EQ(send.size(), 670);
    // The message record starts at byte 8 and ChunkBytes lies 424 bytes into it. The text itself
    // follows the first 648 bytes, giving 670.
    EXPECT_EQ(Int(send, 8 + 424), 22);

    const QByteArray query = MakeQueryRequest(100000, {{9001, 4, 10}, {9002, 5, 0}});
    EXPECT_EQ(query.size(), 44 + 88);
    EXPECT_EQ(Int(query, 4), 0);
    EXPECT_EQ(Int(query, 8), 2);
    // Entries are 44 bytes long and start at byte 44, so the second begins at 88 and its second
    // number is at 92.
    EXPECT_EQ(Int(query, 44 + 44 + 4), 5);

    const QByteArray chunk = MakeChunkRequest(9001, 307201, true, QByteArray(1, 'x'));
    // Eighty bytes come before the data, and one byte of data makes 81.
    EXPECT_EQ(chunk.size(), 81);
    EXPECT_EQ(Int(chunk, 8), 1);
    EXPECT_EQ(Int(chunk, 12), 1);
}

// Starts from a reply that reads well, then cuts or alters replies. The readers must return an
// empty optional, not the part that did arrive.
TEST(GroupMsgReplies, CountsBeyondTheBodyDropTheReply)
{
    _ANS_WLBox_Group_SeeData g = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
    g.Rtx_GroupID = 501;
    const QByteArray one = MakeListReply(501, 3, {g}, {Member(QStringLiteral("甲"), QStringLiteral("13800000001"))});
    const auto read = ReadListReply(one);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->oneGroup);
    ASSERT_EQ(read->members.size(), 1u);
    EXPECT_EQ(shell::GetWide(read->members[0].Mobile), QStringLiteral("13800000001"));

    using Reader = bool (*)(QByteArrayView);
    // Lambdas without captures convert to plain function pointers. Reducing each reader to
    // has_value() lets readers with different result types share one table.
    const Reader list = [](QByteArrayView b) { return ReadListReply(b).has_value(); };
    // Four 0xFF bytes are the 32-bit number -1. A test on the needed length alone would let it
    // pass, since any body is longer than a negative size, so the sign needs a check of its own.
    QByteArray negative(80, '\0');
    negative[0] = negative[1] = negative[2] = negative[3] = char(0xFF);
    // The cuts are chosen to fall inside a record or entry, or to take away one that the count
    // still promises. The text in the first column names the case when it fails.
    const struct {
        const char* what;
        QByteArray body;
        Reader read;
    } cases[] = {
        {"list cut inside its record", one.left(80 + 1235), list},
        {"member entry cut short", one.chopped(1), list},
        {"negative group count", negative, list},
        {"status entry missing", MakeQueryReply({{1, 0, 10, 5, 4}}).chopped(1),
         [](QByteArrayView b) { return ReadQueryReply(b).has_value(); }},
        {"number entry missing", MakeNumbersReply(1, 1, {{QStringLiteral("甲"), QStringLiteral("1")}}).chopped(120),
         [](QByteArrayView b) { return ReadNumbersReply(b).has_value(); }},
        {"send reply without its whole record", MakeSendReply(1, platform::ZeroRecord<WLMessageRecord>(), {}).left(579),
         [](QByteArrayView b) { return ReadSendReply(b).has_value(); }},
        {"modify reply without its whole record", MakeModifyReply(1, -100, g, {}).left(1255),
         [](QByteArrayView b) { return ReadModifyReply(b).has_value(); }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.read(c.body)) << c.what;
    // A refusal is still a complete reply: the optional is set and the reason is in its error
    // text. An empty optional is kept for bodies that cannot be read.
    const auto error = ReadAddReply(MakeAddReply(0, g, QStringLiteral("名称重复")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, QStringLiteral("名称重复"));
}

// Each record is followed by content of its own length, here 4, 12 and 16 bytes. The message with
// task id 0 is left out of the result, but its 12 bytes must still be stepped over or the third
// would be read from the wrong place.
TEST(GroupMsgReplies, FetchedMessagesAreWalkedByTheirOwnLengths)
{
    const QDateTime at(QDate(2026, 3, 12), QTime(9, 30));
    const std::vector<IncomingMessage> three = {{Message(9001, 501, QStringLiteral("甲"), at), QStringLiteral("短")},
                                                {Message(0, 501, QStringLiteral("乙"), at), QStringLiteral("跳过的消息")},
                                                {Message(9003, 502, QStringLiteral("丙"), at), QStringLiteral("第三条，长一些")}};
    const QByteArray body = MakeFetchReply(three);
    const auto read = ReadFetchReply(body);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);   // the task id 0 is walked over
    EXPECT_EQ((*read)[0].text, QStringLiteral("短"));
    EXPECT_EQ((*read)[1].text, QStringLiteral("第三条，长一些"));
    EXPECT_EQ((*read)[1].record.Rtx_GroupID, 502);

    // No messages is a valid reply: the optional is set and holds an empty list.
    EXPECT_TRUE(ReadFetchReply(MakeFetchReply({}))->empty());
}

// Unlike the list and status replies, a fetch reply that is cut short is not dropped whole. The
// messages before the cut are kept.
TEST(GroupMsgReplies, AShortFetchReplyGivesItsWholeMessages)
{
    const QDateTime at(QDate(2026, 3, 12), QTime(9, 30));
    const std::vector<IncomingMessage> three = {{Message(9001, 501, QStringLiteral("甲"), at), QStringLiteral("第一条")},
                                                {Message(9002, 501, QStringLiteral("乙"), at), QStringLiteral("第二条")},
                                                {Message(9003, 502, QStringLiteral("丙"), at), QStringLiteral("第三条")}};
    const QByteArray body = MakeFetchReply(three);
    // Finds where the last message starts by counting back from the end: 576 bytes of record and 8
    // of content, which is three characters and a terminator at two bytes each.
    const qsizetype third = body.size() - (576 + 8);   // the third record and its content
    // The count says 3: the third is cut in its content, in its record, or missing.
    for (const qsizetype size : {body.size() - 1, third + 575, third}) {
        // The three sizes take away the last content byte, leave the record one byte short, and
        // leave nothing of the third message. The result must be the same for all three.
        SCOPED_TRACE(size);
        const auto read = ReadFetchReply(body.left(size));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), 2u);
        EXPECT_EQ((*read)[0].record.Rtx_GroupTaskID, 9001);
        EXPECT_EQ((*read)[1].record.Rtx_GroupTaskID, 9002);
        EXPECT_EQ((*read)[1].text, QStringLiteral("第二条"));
    }
    // A content length that runs past the body cuts the first message: nothing is taken.
    QByteArray lying = body;
    // This lies 15 below the largest 32-bit signed number, so adding even one record size to it in
    // 32 bits would overflow. The bounds check has to hold without such a sum.
    const int32_t huge = 0x7FFFFFF0;
    // The first record follows a head of 48 bytes, and its content length is 412 bytes into the
    // record.
    std::memcpy(lying.data() + 48 + 412, &huge, 4);
    ASSERT_TRUE(ReadFetchReply(lying));
    // Empty but set, unlike the 47-byte body below: a whole head makes it a reply, even when no
    // message in it can be taken.
    EXPECT_TRUE(ReadFetchReply(lying)->empty());
    EXPECT_FALSE(ReadFetchReply(body.left(47))) << "a head cut short is no reply";
}

// The text has to be enough to recover the state, so two of these codes must not share a wording.
TEST(GroupMsgTexts, EveryStateReadsBackFromItsText)
{
    for (int code : {0, 2, 6, 7, 10, 11, 12, 20}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(TaskStateOfText(TaskStateText(code)), code);
    }
    EXPECT_EQ(TaskStateOfText(TaskStateText(99)), kFinalState);
    EXPECT_EQ(TaskStateOfText(u" 未读"), kFinalState);
    // The range runs past the listed states at both ends, so unknown codes are compared too. Code
    // 12 is the one exception, with icon 1 at load and 2 after a refresh.
    for (int code = -1; code <= 21; ++code) {
        if (code != 12) {
            EXPECT_EQ(TaskIconAtLoad(code), TaskIconAfterRefresh(code)) << code;
        }
    }
    EXPECT_EQ(TaskIconAtLoad(12), 1);
    EXPECT_EQ(TaskIconAfterRefresh(12), 2);
    EXPECT_EQ(GroupIcon(1, 1), 1);
    EXPECT_EQ(GroupIcon(1, 2), 2);
    EXPECT_EQ(GroupStateText(1), QString());
    EXPECT_EQ(KindText(7), QStringLiteral("未知群"));
}

// Gives each test a new database holding just an empty WLLog. The table is created from the
// program's own schema, so a changed column reaches these tests without an edit here.
class WLLogTable : public testing::Test {
protected:
    void SetUp() override
    {
        // The counter lives across tests in the process, so the files are wllog1.dat, wllog2.dat
        // and so on, and no test sees the rows of another.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("wllog%1.dat").arg(++made));
        ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        CAdoRecordSet rs(&db);
        ASSERT_TRUE(rs.Open(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("WLLog")))));
    }
    // Returns the first cell of the first row. A null cell gives "<null>", which keeps it apart
    // from an empty text, but a failed statement and a result without rows both give an empty
    // string.
    QString Value(const QString& sql)
    {
        CAdoRecordSet rs(&db);
        QString v;
        if (rs.Open(sql) && !rs.IsEOF() && !rs.GetValueString(0, v))
            v = QStringLiteral("<null>");
        return v;
    }
    CAdoConnection db;
};

TEST_F(WLLogTable, RowsKeepTheirValuesAndUnreadCountsReceivedRowsOnly)
{
    // The quotes and the SQL inside these values must come back unchanged. Pasting them into the
    // statement text would break the insert or run the drop.
    WLMessageRecord sent = Message(9001, 501, QStringLiteral("O'Brien"), QDateTime(QDate(2026, 3, 12), QTime(9, 0, 5)));
    PRAVLEN_SET_WIDE(sent, WLMessageRecord, GroupName, QStringLiteral("a'); drop table WLLog; --"));
    ASSERT_TRUE(InsertSent(db, sent, QStringLiteral("it's 你好")));
    // The zero Timer of an unscheduled message is stored as null, not as some very early date.
    EXPECT_EQ(Value(QStringLiteral("select Timer is null from WLLog")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("select SubTime from WLLog")), QStringLiteral("2026-03-12 09:00:05"));
    EXPECT_EQ(Value(QStringLiteral("select GroupName from WLLog")), QStringLiteral("a'); drop table WLLog; --"));
    EXPECT_EQ(Value(QStringLiteral("select MsgData from WLLog")), QStringLiteral("it's 你好"));
    // A sent row is never an unread message.
    EXPECT_FALSE(HasUnread(db));

    WLMessageRecord got = Message(9002, 501, QStringLiteral("张三"), QDateTime(QDate(2026, 3, 12), QTime(9, 1)));
    // A set Timer must survive the trip through the table, and it differs from SubTime so that a
    // mix-up of the two columns would show.
    got.Timer = platform::ToSystemTime(QDateTime(QDate(2026, 3, 13), QTime(8, 0)));
    ASSERT_TRUE(InsertReceived(db, got, QStringLiteral("收到"), 0));
    EXPECT_TRUE(HasUnread(db));
    const auto oldest = OldestUnread(db);
    ASSERT_TRUE(oldest);
    EXPECT_EQ(oldest->taskId, 9002);
    EXPECT_EQ(oldest->msgType, kReceived);
    EXPECT_EQ(oldest->timer, COleDateTime(2026, 3, 13, 8, 0, 0));
    // Rows are marked by their own log id, not by task id, so the id has to come from a row that
    // was read first.
    ASSERT_TRUE(MarkRead(db, {oldest->logId}));
    EXPECT_FALSE(HasUnread(db));
}

// The list reads its cells as a record set does, whatever a cell holds: the conversation of the
// same rows, read through a record set, is the measure.
TEST_F(WLLogTable, ListCellsReadAsARecordSetReadsThem)
{
    // The table takes values of other types than its columns expect. These rows mix nulls, numbers
    // stored as text, text stored as numbers, a blob, bare numbers as dates, and 2147483648, one
    // more than a 32-bit signed number can hold.
    const char* rows[] = {
        "1, 'Admin', 777, '群', 12, 0, 0, 30, 28, '2026-03-12 08:00:00', '正文', 1, '13800000001'",
        "2, NULL, 777, NULL, NULL, 4, 1, NULL, NULL, NULL, NULL, 0, NULL",
        "3, 123, 777, 4.5, '15', '4', 1, 2147483648, -7, 'not a date', x'4142', 0, 13800000002",
        "4, 'b', 777, 'g', 10, 0, 0, 1, 1, 45000.5, 't', 1, ''",
        "5, 'c', 777, 'g', 10, 0, 0, 1, 1, '2026-03-12', 't', '1', 'm'",
        "6, 'd', 777, 'g', 10, 0, 0, 1, 1, '2026/3/12 8:05', 't', 1, 'm'",
        "7, 'e', 777, 'g', 10, 0, 0, 1, 1, 46000, 't', 1, 'm'",
    };
    for (const char* values : rows) {
        const QString sql = QStringLiteral("insert into WLLog (Rtx_GroupTaskID,Sender,Rtx_GroupID,GroupName,Status,"
                                           "MsgType,MsgDataType,MobileAll,MobileSent,SubTime,MsgData,Reader,Mobile) "
                                           "values (%1)")
                                .arg(QString::fromUtf8(values));
        ASSERT_TRUE(db.Execute(sql)) << values;
    }
    std::vector<LogRow> listed;
    // No day filter and a cap of 0, which means no limit, so all seven rows arrive. The callback
    // gets each row as an rvalue and may move it out.
    ASSERT_TRUE(ForEachLogRow(db, false, {}, 0, [&](LogRow&& r) { listed.push_back(std::move(r)); }));
    // All rows share group 777 and the limit of 10 exceeds their number, so both ways of reading
    // cover the same rows.
    const std::vector<LogRow> read = ConversationRows(db, 777, {}, 10);
    ASSERT_EQ(listed.size(), std::size(rows));
    ASSERT_EQ(read.size(), listed.size());
    // Rows are paired by position, which needs both functions to return the same order. The task
    // id is compared first, so a difference in order shows up as such.
    for (size_t i = 0; i < read.size(); ++i) {
        const LogRow& a = listed[i];
        const LogRow& b = read[i];
        SCOPED_TRACE(b.taskId);
        EXPECT_EQ(a.taskId, b.taskId);
        EXPECT_EQ(a.sender, b.sender);
        EXPECT_EQ(a.groupName, b.groupName);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.msgType, b.msgType);
        EXPECT_EQ(a.msgDataType, b.msgDataType);
        EXPECT_EQ(a.mobileAll, b.mobileAll);
        EXPECT_EQ(a.mobileSent, b.mobileSent);
        // The status is compared besides the text, so that a null date and an invalid one do not
        // pass as equal through what they display.
        EXPECT_EQ(a.subTime.GetStatus(), b.subTime.GetStatus());
        EXPECT_EQ(a.subTime.ListText(), b.subTime.ListText());
        EXPECT_EQ(a.msgData, b.msgData);
        EXPECT_EQ(a.reader, b.reader);
        EXPECT_EQ(a.mobile, b.mobile);
    }
    // The stored texts come through as they are.
    const auto first = std::find_if(listed.begin(), listed.end(), [](const LogRow& r) { return r.taskId == 1; });
    ASSERT_NE(first, listed.end());
    EXPECT_EQ(first->msgData, QStringLiteral("正文"));
    EXPECT_EQ(first->subTime, COleDateTime(2026, 3, 12, 8, 0, 0));
}

TEST_F(WLLogTable, ListIsCappedWithoutCountingAndConversationsTakeTheNewest)
{
    // Sixty rows one minute apart, from 9000 at 08:00 to 9059 at 08:59. Even numbers go to group
    // 501 and odd ones to 502, thirty each.
    const QDateTime start(QDate(2026, 3, 12), QTime(8, 0));
    for (int i = 0; i < 60; ++i) {
        WLMessageRecord r = Message(9000 + i, i % 2 ? 502 : 501, QStringLiteral("s"), start.addSecs(60 * i));
        ASSERT_TRUE(InsertSent(db, r, QString::number(i)));
    }
    // Each case holds the cap, the rows expected and whether more remain. With a cap of 60 on 60
    // rows the answer must be no, so reaching the cap does not by itself mean that rows were left
    // out.
    for (const auto& [cap, rows, capped] : {std::tuple{25, 25, true}, {60, 60, false}, {0, 60, false}}) {
        SCOPED_TRACE(cap);
        std::vector<int> tasks;
        // Starts as the opposite of the expected answer, so the check passes only if ForEachLogRow
        // writes the flag in both cases.
        bool more = !capped;
        ASSERT_TRUE(ForEachLogRow(db, false, {}, cap, [&](const LogRow& r) { tasks.push_back(r.taskId); }, &more));
        EXPECT_EQ(int(tasks.size()), rows);
        EXPECT_EQ(more, capped);
        EXPECT_EQ(tasks.front(), 9059);   // newest first
    }
    std::vector<int> today;
    // With the day filter on, just the given day counts. The rows are all from 12 March, so asking
    // for the 13th finds none.
    ForEachLogRow(db, true, QDate(2026, 3, 13), 0, [&](const LogRow& r) { today.push_back(r.taskId); });
    EXPECT_TRUE(today.empty());

    const std::vector<LogRow> talk = ConversationRows(db, 501, {}, 20);
    ASSERT_EQ(talk.size(), 20u);
    EXPECT_EQ(talk.front().taskId, 9058);
    // Group 501 has the even tasks, so the twenty newest run from 9058 down in steps of two: 9058
    // - 2 * 19 = 9020.
    EXPECT_EQ(talk.back().taskId, 9020);
    EXPECT_TRUE(ConversationRows(db, 501, QStringLiteral("13800000001"), 20).empty());
    ASSERT_TRUE(DeleteTask(db, 9058));
    // With 9058 gone, the next newest task of the group is 9056, since 9057 belongs to 502.
    EXPECT_EQ(ConversationRows(db, 501, {}, 1).front().taskId, 9056);
}

// A refresh window's task states are stored with one commit, however many tasks it holds; a
// state of -1 (not known) leaves its row as it was.
TEST_F(WLLogTable, AWindowsTaskStatesAreStoredWithOneCommit)
{
    for (int task = 1; task <= 6; ++task)
        ASSERT_TRUE(db.Execute(QStringLiteral("insert into WLLog (Rtx_GroupTaskID, Status, MobileAll, MobileSent) "
                                              "values (?, 0, 0, 0)"),
                               {CAdoVariant(int32_t(task))}));
    std::vector<TaskStatus> window;
    // Task n is given state 10 + n and a sent count of n. Task 4 gets -1 as its state but still
    // offers a count of 4.
    for (int task = 1; task <= 6; ++task)
        window.push_back({task, task - 1, task == 4 ? -1 : 10 + task, 100, task});
    // The inserts above may have raised the counter already, so the difference is what counts: one
    // commit for six tasks.
    const uint64_t before = db.Object()->Commits();
    ASSERT_TRUE(UpdateTaskStatuses(db, window));
    EXPECT_EQ(db.Object()->Commits() - before, 1u);
    // The inner query sorts the rows so that the joined text follows task order, as state:sent.
    // Task 4 reads 0:0, which shows that an unknown state holds back the sent count too.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(Status || ':' || MobileSent, ' ') from "
                                   "(select Status, MobileSent from WLLog order by Rtx_GroupTaskID)")),
              QStringLiteral("11:1 12:2 13:3 0:0 15:5 16:6"));
}
