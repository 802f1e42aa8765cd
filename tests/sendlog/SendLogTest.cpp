// The send log's wire records, its row statements and the move of chosen rows into a backup
// file, on a local database of the test.
#include "localdata/LocalDataTestUtil.h"
#include "support/BodyFields.h"
#include "sendlog/SqlcipherShell.h"

#include "foundation/localdata/LocalFiles.h"
#include "foundation/localdata/SmsLogArchive.h"
#include "platform/RecordBytes.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/SendLogStore.h"

#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace sendlog;
using namespace localtest;

namespace {

using testbody::Int;

// The tests build request and reply bodies with the Make functions and check them at fixed byte
// offsets or through the Parse functions, then run the row functions on a real database file. The
// SendLogDb fixture opens a new copy of the template for each test, Row fills it and Listed reads
// it back in page order. Dates are constants and today is passed in as an argument, so the results
// do not depend on the day of the run. The two move tests also create a backup file from the
// template before they ask for the move.
SYSTEMTIME Time(const QByteArray& b, qsizetype at)
{
    SYSTEMTIME t{};
    // The bytes are copied rather than cast because an offset in a byte array promises no
    // alignment. The caller must know that sixteen bytes follow the offset, which is why the size
    // is asserted first.
    std::memcpy(&t, b.constData() + at, sizeof t);
    return t;
}

// Seconds are always zero here, so a time built from 9 and 5 is stored in the table as 09:05:00.
SYSTEMTIME St(int y, int mo, int d, int h, int mi)
{
    return platform::ToSystemTime(QDateTime(QDate(y, mo, d), QTime(h, mi)));
}

}  // namespace

TEST(SendLogRecords, FailedQueryCarriesTheWindowTheNumberAndTheReportFlag)
{
    const QDateTime start(QDate(2026, 3, 11), QTime(9, 55, 0));
    const QDateTime end(QDate(2026, 3, 12), QTime(10, 0, 30));
    // The value 10 at offset 176 appears only when the box is ticked and the number is empty. With
    // a number the ticked box sets the flag at 44 instead, and without one the text FAIL takes the
    // number's place.
    const struct {
        const char* name;
        QString number;
        bool noReport;
        int32_t flag;
        QString field;
        int32_t at176;
    } cases[] = {
        {"a number, box ticked", QStringLiteral("13912345678"), true, 1, QStringLiteral("13912345678"), -1},
        {"no number, box ticked", {}, true, 0, QStringLiteral("FAIL"), 10},
        {"no number, box clear", {}, false, 0, QStringLiteral("FAIL"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray b = MakeFailedQuery(100000, start, end, c.number, c.noReport);
        // This has to stop the test on failure, since the last read below takes bytes 180 to 183,
        // the very end of the body.
        ASSERT_EQ(b.size(), 184);
        EXPECT_EQ(Int(b, 0), 100000);
        EXPECT_EQ(platform::FromSystemTime(Time(b, 4)), start);
        // The end time carries 30 seconds, so a conversion that dropped seconds would show here.
        // Each time takes 16 bytes: 4 to 19 for the start and 20 to 35 for the end.
        EXPECT_EQ(platform::FromSystemTime(Time(b, 20)), end);
        EXPECT_EQ(Int(b, 36), -1);
        EXPECT_EQ(Int(b, 40), -1);
        EXPECT_EQ(Int(b, 44), c.flag);
        EXPECT_EQ(Int(b, 48), 0);
        EXPECT_EQ(Int(b, 52), 0);
        // Sixty wide characters of two bytes each run from 56 to 175, which is why the next
        // integer is read at 176.
        EXPECT_EQ(platform::ReadWide(b.constData() + 56, 60), c.field);
        EXPECT_EQ(Int(b, 176), c.at176);
        EXPECT_EQ(Int(b, 180), 0);
    }
}

TEST(SendLogRecords, StatusQueryHoldsAtMostTwoHundredItems)
{
    std::vector<StatusAsk> asks;
    // There are fifty more asks than a body takes. SendID, row and code all follow from i, so item
    // 3 must read 1003, 3 and 10.
    for (int i = 0; i < 250; ++i)
        asks.push_back({1000 + i, i, i % 2 ? 10 : 0});
    const QByteArray b = MakeStatusQuery(100000, asks);
    // An 8-byte head and 200 items of 44 bytes make 8808 bytes. The count at offset 4 must agree
    // with the items written, not with the 250 asked for.
    ASSERT_EQ(b.size(), 8 + 44 * 200);
    EXPECT_EQ(Int(b, 4), 200);
    // item 3: SendID, row, code, zero times
    EXPECT_EQ(Int(b, 8 + 44 * 3), 1003);
    EXPECT_EQ(Int(b, 8 + 44 * 3 + 4), 3);
    EXPECT_EQ(Int(b, 8 + 44 * 3 + 8), 10);
    // The three integers use 12 of the item's 44 bytes and the two times the other 32. Both stay
    // zero in a question.
    EXPECT_EQ(b.mid(8 + 44 * 3 + 12, 32), QByteArray(32, '\0'));
}

TEST(SendLogRecords, RepliesAreReadOnlyAsFarAsTheirBodiesReach)
{
    FailedSms f;
    f.status = 11;
    f.sendNum = QStringLiteral("106575");
    f.recvNum = QStringLiteral("13900000001");
    f.msg = QStringLiteral("会议改到三点");
    f.sendTime = St(2026, 3, 12, 9, 30);
    QByteArray failed = MakeFailedReply({f, f, f});
    failed.chop(10);   // the third entry is cut short, the count still says 3
    const std::vector<FailedSms> read = ParseFailedReply(failed);
    // Only whole entries count, so the body's length overrules the count of three. The assertion
    // also guards the read[1] accesses below.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].status, 11);
    EXPECT_EQ(read[1].sendNum, f.sendNum);
    EXPECT_EQ(read[1].recvNum, f.recvNum);
    EXPECT_EQ(read[1].msg, f.msg);
    EXPECT_EQ(ListTimeText(read[1].sendTime), QStringLiteral("2026.03.12 09:30"));

    QByteArray status = MakeStatusReply({{7, 0, 12, St(2026, 3, 12, 9, 0), St(2026, 3, 12, 9, 1)}});
    // Only the lowest byte of the count is overwritten, which turns 1 into 5 on a little-endian
    // machine.
    std::memset(status.data(), 5, 1);   // count 5, one item present
    ASSERT_EQ(ParseStatusReply(status).size(), 1u);
    EXPECT_EQ(ParseStatusReply(status)[0].status, 12);
    // A negative count must give an empty list; read as unsigned it would be a huge number of
    // entries.
    const int32_t negative = -3;
    std::memcpy(status.data(), &negative, 4);
    EXPECT_TRUE(ParseStatusReply(status).empty());
    // Three bytes are too short even for the four-byte count, and the eleven bytes of the next
    // line hold no whole entry whatever count they spell.
    EXPECT_TRUE(ParseStatusReply(QByteArray(3, '\0')).empty());
    EXPECT_TRUE(ParseFailedReply(QByteArray(11, '\x7f')).empty());
}

TEST(SendLogRecords, OnlyRecentRowsWhoseStateCanChangeAreAsked)
{
    const QDateTime now(QDate(2026, 3, 12), QTime(10, 0));
    // The calendar day decides, not the hours passed. The rows of 2 March 23:59 and 3 March 00:00
    // are one minute apart, yet the first plus ten days is 12 March and gives 15, while the second
    // reaches 13 March and keeps its code.
    const struct {
        const char* state;
        const char* time;
        int code;
    } cases[] = {
        {"发送成功", "2026.03.11 18:00", 10},   // yesterday
        {"发送成功", "2026.03.01 18:00", 15},   // eleven days ago
        {"发送成功", "2026.03.02 23:59", 15},   // ten days ago: its day plus ten is past
        {"提交成功", "2026.03.03 00:00", 0},
        {"审核中", "", 1},                      // no date: today
        {"发送失败", "2026.13.40 00:00", 11},   // no such date: today
        {"接收成功", "2026.03.12 09:00", 12},
        {"未知状态", "2026.03.12 09:00", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const int code = RowStatusCode(QString::fromUtf8(c.state), QString::fromUtf8(c.time), now);
        // The trace shows only the time, and two cases share 09:00 of 12 March, so the state is
        // printed as well.
        EXPECT_EQ(code, c.code) << c.state;
    }
    EXPECT_TRUE(IsAskable(0) && IsAskable(1) && IsAskable(10) && IsAskable(11));
    // Code 12 is what a received row gives and 15 what an unknown or too old row gives, so neither
    // is asked about again.
    EXPECT_FALSE(IsAskable(12) || IsAskable(2) || IsAskable(15));
}

// ---- Rows and backups on an account database.

namespace {

// Holds one open connection to a database file that is replaced from the template before each
// test, so row ids and counts start afresh.
class SendLogDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running, so no test works on a
        // connection that did not open.
        ASSERT_TRUE(localdata::CopyTemplateTo(TemplatePath(), LivePath(), false));
        ASSERT_TRUE(Connect(live, LivePath()));
    }
    // Inserts one row and returns its SmsID, found as the highest id in the table. That holds
    // because this connection is the only writer and ids grow with each insert. A failed insert is
    // reported with EXPECT, as ASSERT cannot be used in a method that returns a value.
    int32_t Row(int32_t sendId, const QString& recvNum, const QString& msg, const QString& subTime, int status = 0)
    {
        EXPECT_TRUE(Exec(live,
                         QStringLiteral("insert into smslog (SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime, KF) "
                                        "values (?, '106575', '', ?, ?, ?, ?, 1)"),
                         {CAdoVariant(sendId), CAdoVariant(recvNum), CAdoVariant(msg), CAdoVariant(int32_t(status)),
                          CAdoVariant(subTime)}));
        return localtest::Query(live, QStringLiteral("select max(SmsID) from smslog")).value(0).toInt();
    }

    // Renders each row as serial and text, for example "4:same minute", so one comparison checks
    // order, numbering and content. Today is always 12 March 2026 here.
    QStringList Listed(bool today, int limit, const std::optional<LogSearch>& search = {})
    {
        QStringList out;
        ForEachListRow(live, ListQuery(today, QDate(2026, 3, 12), limit, search), [&](const CAdoSmsLog& r, int serial) {
            out << QStringLiteral("%1:%2").arg(serial).arg(QString::fromUtf16(r.m_Msg));
        });
        return out;
    }

    QString Backup() const { return testenv::Path(QStringLiteral("SmsLog_five.bak")); }

    CAdoConnection live;
};

}  // namespace

TEST_F(SendLogDb, TheListIsNewestFirstCutToTheLimitAndNarrowedByTheSearch)
{
    Row(1, QStringLiteral("13900000001"), QStringLiteral("昨天"), QStringLiteral("2026-03-11 09:00:00"));
    Row(2, QStringLiteral("13900000002"), QStringLiteral("it's 50% off"), QStringLiteral("2026-03-12 08:00:00"), 10);
    Row(3, QStringLiteral("13900000003"), QStringLiteral("500 off"), QStringLiteral("2026-03-12 09:00:00"));
    // This row has the same SubTime as the one before it, so only the insertion order can separate
    // the two: the later one is listed first.
    Row(4, QStringLiteral("13900000004"), QStringLiteral("same minute"), QStringLiteral("2026-03-12 09:00:00"));

    EXPECT_EQ(Listed(false, 0), (QStringList{QStringLiteral("4:same minute"), QStringLiteral("3:500 off"),
                                            QStringLiteral("2:it's 50% off"), QStringLiteral("1:昨天")}));
    EXPECT_EQ(Listed(true, 0).size(), 3);
    // Serials are counted within the cut list. With a limit of two the newest row is 2 and not 4.
    EXPECT_EQ(Listed(false, 2), (QStringList{QStringLiteral("2:same minute"), QStringLiteral("1:500 off")}));

    LogSearch search;
    search.start = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    search.end = QDateTime(QDate(2026, 3, 12), QTime(23, 59, 59));
    // As a LIKE wildcard this would also find "500 off".
    search.msg = QStringLiteral("50%");   // "%" is a character here, not a wildcard
    EXPECT_EQ(Listed(false, 0, search), QStringList{QStringLiteral("1:it's 50% off")});
    search.msg = QStringLiteral("it's");
    EXPECT_EQ(Listed(false, 0, search), QStringList{QStringLiteral("1:it's 50% off")});
    search.msg.clear();
    search.state = 10;
    EXPECT_EQ(Listed(false, 0, search), QStringList{QStringLiteral("1:it's 50% off")});
    // A state of -1 switches the state condition off again, as clearing a text does for the texts.
    search.state = -1;
    // As a wildcard it would match the "00" found in all four numbers.
    search.recvNum = QStringLiteral("0_");   // "_" matches itself only
    EXPECT_TRUE(Listed(false, 0, search).isEmpty());
    search.recvNum.clear();
    // One second before 09:00:00 leaves out the two newest rows and keeps the other two.
    search.end = QDateTime(QDate(2026, 3, 12), QTime(8, 59, 59));
    EXPECT_EQ(Listed(false, 0, search).size(), 2);
}

TEST_F(SendLogDb, StatesGoToEveryRowOfTheirSendIdAndDeletesTakeOneRow)
{
    const int32_t a = Row(70, QStringLiteral("13900000001"), QStringLiteral("a"), QStringLiteral("2026-03-12 09:00:00"));
    const int32_t b = Row(70, QStringLiteral("13900000002"), QStringLiteral("b"), QStringLiteral("2026-03-12 09:01:00"));
    Row(71, QStringLiteral("13900000003"), QStringLiteral("c"), QStringLiteral("2026-03-12 09:02:00"));
    // The empty receive time must end up as null in the table, which the query below checks with
    // "is null".
    ASSERT_TRUE(ApplyStatus(live, 70, 12, St(2026, 3, 12, 9, 5), SYSTEMTIME{}));
    EXPECT_EQ(localtest::Query(live, QStringLiteral("select Status, SendTime, RecvTime is null from smslog order by SmsID")),
              (QStringList{QStringLiteral("12|2026-03-12 09:05:00|1"), QStringLiteral("12|2026-03-12 09:05:00|1"),
                           QStringLiteral("0||1")}));
    ASSERT_TRUE(DeleteRow(live, a));
    EXPECT_FALSE(ReadBySmsId(live, a));
    ASSERT_TRUE(ReadBySmsId(live, b));
    // With row a gone, a lookup by the shared SendID 70 finds the remaining row b.
    EXPECT_EQ(ReadBySendId(live, 70)->smsId, b);
}

TEST_F(SendLogDb, ReplyMatchingTakesTheFirstReplyOfTheNumberInTheWindow)
{
    // The replies go in latest first, so taking the first stored row would give the wrong one. The
    // window of 7200 seconds ends at 11:00 and shuts out the reply of 11:30.
    ASSERT_TRUE(Exec(live, QStringLiteral("insert into smsrecv (SendNum, Msg, RecvTime) values "
                                          "('13900000001', 'late', '2026-03-12 11:30:00'),"
                                          "('13900000001', 'second', '2026-03-12 10:50:00'),"
                                          "('13900000001', 'first', '2026-03-12 10:40:00'),"
                                          "('1390000000', 'other', '2026-03-12 10:00:00')")));
    const QDateTime start(QDate(2026, 3, 12), QTime(9, 0));
    const auto found = FirstReply(live, QStringLiteral("13900000001"), start, start.addSecs(7200));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->msg, QStringLiteral("first"));
    EXPECT_EQ(found->time.ToDbText(), QStringLiteral("2026-03-12 10:40:00"));
    // The number is compared as a whole; as a pattern this one would match all four replies.
    EXPECT_FALSE(FirstReply(live, QStringLiteral("1390000000%"), start, start.addSecs(7200)));
    // 3000 seconds end the window at 09:50, before the earliest reply at 10:40.
    EXPECT_FALSE(FirstReply(live, QStringLiteral("13900000001"), start, start.addSecs(3000)));
}

// Five chosen rows, two of them sharing a SendID with each other and one with SendID 0 (a
// refused submit, like another row that stays): the backup holds exactly them, as the
// command-line shell reads the file, and the log holds every other row.
TEST_F(SendLogDb, ChosenRowsMoveByTheirOwnIdsIntoTheBackup)
{
    std::vector<int32_t> chosen;
    chosen.push_back(Row(80, QStringLiteral("13900000001"), QStringLiteral("m1"), QStringLiteral("2026-03-12 09:00:00")));
    chosen.push_back(Row(80, QStringLiteral("13900000002"), QStringLiteral("m2"), QStringLiteral("2026-03-12 09:00:00")));
    // This row shares SendID 81 with a chosen one, so a move that went by SendID would wrongly
    // take it along.
    const int32_t staysShared = Row(81, QStringLiteral("13900000003"), QStringLiteral("s1"), QStringLiteral("2026-03-12 09:01:00"));
    chosen.push_back(Row(81, QStringLiteral("13900000004"), QStringLiteral("m3"), QStringLiteral("2026-03-12 09:01:00")));
    chosen.push_back(Row(0, QStringLiteral("13900000005"), QStringLiteral("m4"), QStringLiteral("2026-03-12 09:02:00"), 3));
    const int32_t staysRefused = Row(0, QStringLiteral("13900000006"), QStringLiteral("s2"), QStringLiteral("2026-03-12 09:02:00"), 3);
    chosen.push_back(Row(82, QStringLiteral("13900000007"), QStringLiteral("m5"), QStringLiteral("2026-03-12 09:03:00")));
    ASSERT_TRUE(localdata::CopyTemplateTo(TemplatePath(), Backup(), false));

    const localdata::LogMoveResult moved = localdata::MoveSmsLogRowsById(live, Backup(), foundation::LocalDatabasePassword(), chosen);
    ASSERT_TRUE(moved.ok);
    EXPECT_EQ(moved.moved, 5);
    EXPECT_EQ(localtest::Query(live, QStringLiteral("select SmsID from smslog order by SmsID")),
              (QStringList{QString::number(staysShared), QString::number(staysRefused)}));

    const QStringList lines = sendlogtest::ShellRows(
        Backup(), "select SmsID || '|' || SendID || '|' || RecvNum || '|' || Msg from smslog order by SmsID;");
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    const char* msgs[] = {"m1", "m2", "m3", "m4", "m5"};
    // The rows keep their SmsID in the backup. The chosen ids were collected in insertion order,
    // so they rise just as the query sorts them.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].startsWith(QString::number(chosen[size_t(i)]) + QLatin1Char('|'))) << lines[i].toStdString();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].endsWith(QLatin1Char('|') + QLatin1String(msgs[i])));
}

// The process dies as the move commits: both files come back whole, the rows in the log and
// none in the backup; the move then goes through.
TEST_F(SendLogDb, AKilledBackupLeavesBothFilesAsTheyWere)
{
    std::vector<int32_t> chosen;
    // SendIDs run over 90, 91 and 92 while every odd i is chosen. That gives 25 chosen rows, and
    // each SendID has rows on both sides.
    for (int i = 0; i < 50; ++i) {
        const int32_t id = Row(90 + i % 3, QStringLiteral("139%1").arg(i), QStringLiteral("m%1").arg(i),
                               QStringLiteral("2026-03-12 09:00:00"));
        if (i % 2)
            chosen.push_back(id);
    }
    ASSERT_TRUE(localdata::CopyTemplateTo(TemplatePath(), Backup(), false));
    const QStringList before = localtest::Query(live, QStringLiteral("select SmsID, SendID, Msg from smslog order by SmsID"));
    // An SQLite connection must not be carried across a fork, so the log is closed here and the
    // child opens its own.
    live.Close();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CAdoConnection c;
        // The child leaves with _exit, so it never runs the parent's test cleanup. Codes 3 and 4
        // mean it ended without being killed.
        if (!Connect(c, LivePath()))
            ::_exit(3);
        // SQLite calls the hook just before a commit takes effect. SIGKILL cannot be caught, so no
        // rollback and no close run in the child.
        sqlite3_commit_hook(c.Object()->Db(), [](void*) -> int { ::kill(::getpid(), SIGKILL); return 0; }, nullptr);
        localdata::MoveSmsLogRowsById(c, Backup(), foundation::LocalDatabasePassword(), chosen);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the kill really happened; an exit with code 3 or 4 fails here.
    ASSERT_TRUE(WIFSIGNALED(status));

    CAdoConnection again;
    ASSERT_TRUE(Connect(again, LivePath()));
    EXPECT_EQ(localtest::Query(again, QStringLiteral("select SmsID, SendID, Msg from smslog order by SmsID")), before);
    // This connection stays open during the second move, and the last count reads the moved rows
    // through it.
    CAdoConnection b;
    ASSERT_TRUE(Connect(b, Backup()));
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 0);

    const localdata::LogMoveResult moved = localdata::MoveSmsLogRowsById(again, Backup(), foundation::LocalDatabasePassword(), chosen);
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.moved, 25);
    EXPECT_EQ(Count(again, QStringLiteral("smslog")), 25);
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 25);
}
