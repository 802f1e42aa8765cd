#include "LocalDataTestUtil.h"

#include "foundation/localdata/UsersTable.h"
#include "platform/SystemTime.h"
#include "shell/ConnectionSettings.h"
#include "shell/login/LoginRecords.h"
#include "standin/StandinLogin.h"
#include "standin/StandinUsers.h"

#include <cstring>

using namespace localdata;
using namespace localtest;

namespace {

// The settings are needed only while the database is opened, so they stay local to SetUp. The
// record sets are declared after the connection and so go before it.
class UsersTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConnectionSettings settings{};
        shell::SetDefaultSettings(settings);
        ASSERT_TRUE(OpenAccountDatabase(Files(), connection, rsA, rsB, settings, {}).Ok());
    }

    CAdoConnection connection;
    CAdoRecordSet rsA;
    CAdoRecordSet rsB;
};

// Gives each column a value of its own, so that two swapped columns show up in the expected row.
// Tests that need several accounts change only UserID.
UserRecord FullRecord()
{
    UserRecord r = EmptyUserRecord();
    // Neither this nor Reserved557 reaches a column; nonzero values let the byte round trip cover
    // them too.
    r.Reserved0 = 0x55;
    r.UserID = 4711;
    r.CorpID = 100000;
    PRAVLEN_SET_WIDE(r, UserRecord, UserType, QStringLiteral("1"));
    PRAVLEN_SET_WIDE(r, UserRecord, GroupID, QStringLiteral("AB"));
    PRAVLEN_SET_WIDE(r, UserRecord, LoginName, QStringLiteral("zhang"));
    PRAVLEN_SET_WIDE(r, UserRecord, Passwd, QStringLiteral("0123456789ABCDEF"));
    PRAVLEN_SET_WIDE(r, UserRecord, SMSNum, QStringLiteral("1234567"));
    PRAVLEN_SET_WIDE(r, UserRecord, Name, QStringLiteral("张三"));
    PRAVLEN_SET_WIDE(r, UserRecord, NickName, QStringLiteral("小张"));
    PRAVLEN_SET_WIDE(r, UserRecord, Sex, QStringLiteral("男"));
    r.Birthday = platform::ToSystemTime(QDateTime(QDate(1990, 2, 3), QTime(0, 0)));
    PRAVLEN_SET_WIDE(r, UserRecord, Job, QStringLiteral("经理"));
    PRAVLEN_SET_WIDE(r, UserRecord, Tel, QStringLiteral("010-1"));
    PRAVLEN_SET_WIDE(r, UserRecord, Fax, QStringLiteral("010-2"));
    PRAVLEN_SET_WIDE(r, UserRecord, Mobile, QStringLiteral("13900000000"));
    PRAVLEN_SET_WIDE(r, UserRecord, Email, QStringLiteral("zhang@example.com"));
    PRAVLEN_SET_WIDE(r, UserRecord, QQ, QStringLiteral("10001"));
    PRAVLEN_SET_WIDE(r, UserRecord, CreateUser, QStringLiteral("admin"));
    r.AccessGroup = 17;
    r.CreateTime = platform::ToSystemTime(QDateTime(QDate(2021, 4, 5), QTime(6, 7, 8)));
    r.PurviewType = 2;
    r.Purview = 0x3C583;
    // Negative on purpose: the sign has to survive both the bytes and the table.
    r.SMSUsed = -100;
    r.SMSSendAll = 12;
    r.MmsUsed = 5;
    r.MmsSendAll = 6;
    r.Reserved557 = 99;
    r.LoginCount = 31;
    r.LoginTime = platform::ToSystemTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // A remark that fills its field without a terminator.
    login::WriteWide(reinterpret_cast<char*>(&r) + offsetof(UserRecord, BZ), 50, QString(50, QLatin1Char('x')), false);
    return r;
}

// Builds a reply: a zeroed head with three 4-byte numbers at offsets 16, 20 and 24, then the
// records back to back. `count` is given apart from `records` so that a head can claim more or
// fewer than the body holds, and `extraBytes` adds the beginning of a record that was cut off.
QByteArray Body(int done, int total, int count, const QList<UserRecord>& records, int extraBytes = 0)
{
    QByteArray body(kUserListHeadSize, '\0');
    std::memcpy(body.data() + 16, &done, 4);
    std::memcpy(body.data() + 20, &total, 4);
    std::memcpy(body.data() + 24, &count, 4);
    for (const UserRecord& r : records)
        body += ToBytes(r);
    body += QByteArray(extraBytes, 'z');
    return body;
}

}  // namespace

TEST(UserRecordBytes, LengthIsCheckedBeforeReading)
{
    const QByteArray bytes = ToBytes(FullRecord());
    ASSERT_EQ(bytes.size(), 685);
    // One byte short of a record is refused outright, not read in part.
    EXPECT_FALSE(ReadUserRecord(QByteArrayView(bytes).first(684)).has_value());
    const auto back = ReadUserRecord(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(ToBytes(*back), bytes);
    EXPECT_EQ(PRAVLEN_WIDE(*back, UserRecord, Name), QStringLiteral("张三"));
    // Field bytes where the wire puts them.
    int32_t id;
    // The number starts at the odd offset 1, so it is copied out instead of being read through an
    // int pointer.
    std::memcpy(&id, bytes.constData() + 1, 4);
    EXPECT_EQ(id, 4711);
    // U+5F20 and U+4E09, low byte first: 20 5F, 09 4E.
    EXPECT_EQ(bytes.mid(173, 4), QByteArray("\x20\x5F\x09\x4E", 4));   // "张三" UTF-16LE
}

TEST(UserListReply, CountsAreCheckedAgainstTheBody)
{
    const UserRecord r = FullRecord();
    // The count field ends at byte 28, so 27 bytes cannot hold a head.
    EXPECT_FALSE(ParseUserListReply(QByteArray(27, '\0')).has_value());

    struct Case {
        int count;
        int held;
        int extra;
        int taken;
    };
    // The records taken are the smaller of the claimed count and the whole records present, and
    // none for a negative count. In {3, 2, 684, 2} the records fill 2 * 685 + 684 = 2054 bytes,
    // one short of three, so two are taken.
    const Case cases[] = {{2, 2, 0, 2}, {5, 2, 0, 2}, {2, 2, 684, 2}, {1, 2, 0, 1}, {-3, 2, 0, 0}, {3, 2, 684, 2}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        const QByteArray body = Body(1, 3, c.count, QList<UserRecord>(c.held, r), c.extra);
        const auto piece = ParseUserListReply(body);
        ASSERT_TRUE(piece.has_value());
        EXPECT_EQ(piece->piecesDone, 1);
        EXPECT_EQ(piece->piecesTotal, 3);
        // The claimed count is reported as sent, even -3; code that walks the records must go by
        // RecordCount.
        EXPECT_EQ(piece->count, c.count);
        EXPECT_EQ(piece->RecordCount(), c.taken) << c.count << "/" << c.held;
    }
}

TEST_F(UsersTableTest, EveryColumnOfTheRecordIsWritten)
{
    // A sparse second record: the fields left unset here are the ones checked for NULL at the end.
    UserRecord group = EmptyUserRecord();
    group.UserID = 9;
    group.CorpID = 100000;
    PRAVLEN_SET_WIDE(group, UserRecord, UserType, QStringLiteral("0"));
    PRAVLEN_SET_WIDE(group, UserRecord, GroupID, QStringLiteral("A"));
    PRAVLEN_SET_WIDE(group, UserRecord, Name, QStringLiteral("销售部"));

    // WriteUsers takes bare records without the reply's head.
    const QByteArray records = ToBytes(FullRecord()) + ToBytes(group);
    EXPECT_EQ(WriteUsers(connection, records), 2);

    // The select uses the list of UserColumns itself, so the expected text fixes the column order
    // as well as the values.
    const QString columns = UserColumns().join(QLatin1Char(','));
    const QStringList rows = Query(connection, QStringLiteral("select %1 from users order by UserID desc").arg(columns));
    ASSERT_EQ(rows.size(), 2);
    // The descending order puts 4711 before 9. Purview 0x3C583 appears in decimal as 247171, and
    // the remark comes back with its full 50 characters although no terminator follows it.
    EXPECT_EQ(rows[0], QStringLiteral("4711|100000|1|AB|张三|小张|男|1990-02-03 00:00:00|经理|010-1|010-2|13900000000|"
                                      "zhang@example.com|10001|zhang|0123456789ABCDEF|2|247171|1234567|-100|12|5|6|31|"
                                      "2024-01-02 03:04:05|admin|2021-04-05 06:07:08|")
                           + QString(50, QLatin1Char('x')) + QStringLiteral("|17"));
    // Empty texts and all-zero dates are NULL.
    EXPECT_EQ(Query(connection, QStringLiteral("select count(*) from users where UserID=9 and Sex is null and Birthday is null "
                                               "and LoginTime is null and CreateTime is null and BZ is null and Name='销售部'")),
              QStringList{QStringLiteral("1")});
}

TEST_F(UsersTableTest, RepliesOutsideTheWaitWriteNothing)
{
    // The same body is sent twice, so the last argument, whether a wait is on, alone decides
    // between the two outcomes.
    const QByteArray body = Body(1, 1, 1, {FullRecord()});
    UserListOutcome outcome = OnUserListReply(connection, body, false);
    EXPECT_FALSE(outcome.handled);
    EXPECT_EQ(Count(connection, QStringLiteral("users")), 0);

    outcome = OnUserListReply(connection, body, true);
    EXPECT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.Complete());
    EXPECT_EQ(outcome.written, 1);
    EXPECT_EQ(Count(connection, QStringLiteral("users")), 1);
}

TEST_F(UsersTableTest, AFailingPieceLeavesNoPartialRows)
{
    // Rows 1 and 2 are accepted before the third of five is stopped. The empty table below
    // therefore shows a rollback, not merely an early end.
    ASSERT_TRUE(Exec(connection, QStringLiteral("CREATE TRIGGER stop_user BEFORE INSERT ON users WHEN new.UserID = 3 "
                                                "BEGIN SELECT RAISE(ABORT, 'stop'); END")));
    QList<UserRecord> records;
    for (int id = 1; id <= 5; ++id) {
        UserRecord r = FullRecord();
        r.UserID = id;
        records << r;
    }
    const UserListOutcome outcome = OnUserListReply(connection, Body(1, 2, 5, records), true);
    EXPECT_TRUE(outcome.handled);
    // -1 marks a failed write and stays distinct from a piece that held no records.
    EXPECT_EQ(outcome.written, -1);
    EXPECT_FALSE(outcome.Complete());
    EXPECT_EQ(Count(connection, QStringLiteral("users")), 0);
}

TEST_F(UsersTableTest, StandInPiecesFillTheTable)
{
    standin::Enterprise enterprise;
    enterprise.corpId = 100000;
    for (int i = 0; i < 250; ++i) {
        standin::LoginAccount a;
        a.user = QStringLiteral("user%1").arg(i);
        a.password = QStringLiteral("pw%1").arg(i);
        a.userId = 1000 + i;
        // User 7 has UserID 1007 and role 7 % 4 = 3, the values the query on UserID 1007 looks
        // for.
        a.role = i % 4;
        a.rights = 0x20;
        a.displayName = QStringLiteral("员工%1").arg(i);
        enterprise.accounts << a;
    }
    QList<UserRecord> records;
    for (const standin::LoginAccount& a : enterprise.accounts)
        records << standin::ToUserRecord(enterprise, a);
    const QList<QByteArray> bodies = standin::UserListBodies(enterprise.corpId, records, 100);
    // 250 records at 100 a piece: 100, 100 and 50.
    ASSERT_EQ(bodies.size(), 3);
    int done = 0;
    for (const QByteArray& body : bodies) {
        const UserListOutcome outcome = OnUserListReply(connection, body, true);
        // Pieces are numbered from 1 and arrive in order; the download is complete with the third,
        // not before.
        EXPECT_EQ(outcome.piecesDone, ++done);
        EXPECT_EQ(outcome.piecesTotal, 3);
        EXPECT_EQ(outcome.written, done < 3 ? 100 : 50);
        EXPECT_EQ(outcome.Complete(), done == 3);
    }
    EXPECT_EQ(Count(connection, QStringLiteral("users")), 250);
    // Passwd holds the hex text that LoginPasswordHex makes from name and password, not the
    // password itself.
    EXPECT_EQ(Query(connection, QStringLiteral("select LoginName, Name, PurviewType, Passwd from users where UserID=1007")),
              QStringList{QStringLiteral("user7|员工7|3|") + login::LoginPasswordHex(QStringLiteral("user7"), QStringLiteral("pw7"))});

    // An enterprise without accounts: one empty piece.
    const QList<QByteArray> empty = standin::UserListBodies(5, {}, 100);
    // An empty list still makes one piece, numbered 1 of 1, so a receiver counting pieces has a
    // last one to see.
    ASSERT_EQ(empty.size(), 1);
    const auto piece = ParseUserListReply(empty[0]);
    ASSERT_TRUE(piece.has_value());
    EXPECT_EQ(piece->piecesDone, 1);
    EXPECT_EQ(piece->piecesTotal, 1);
    EXPECT_EQ(piece->RecordCount(), 0);
}
