// The public-book download's pieces and how they land in gaddress.
#include "TestEnv.h"
#include "lib/ThreadLock.h"
#include "shell/postlogin/GAddressRecord.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/postlogin/PublicBook.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

using namespace postlogin;

namespace {

// Starts from the empty record, so fields a test does not set keep that record's defaults.
// UserType "1" marks the row as a contact, and `group` is the code of the group it belongs to.
GAddressRecord Contact(int32_t userId, const QString& group, const QString& name, const QString& mobile)
{
    GAddressRecord r = EmptyGAddressRecord();
    r.UserID = userId;
    shell::SetWide(r.UserType, u"1");
    shell::SetWide(r.GroupID, group);
    shell::SetWide(r.Name, name);
    shell::SetWide(r.Mobile, mobile);
    return r;
}

// A group is a row of the same layout with UserType "0"; its GroupID is its own code. A piece
// names its allowed group by this UserID.
GAddressRecord Group(int32_t userId, const QString& code, const QString& name)
{
    GAddressRecord r = EmptyGAddressRecord();
    r.UserID = userId;
    shell::SetWide(r.UserType, u"0");
    shell::SetWide(r.GroupID, code);
    shell::SetWide(r.Name, name);
    return r;
}

// Each test gets a database file made from the template, so gaddress has its real columns. `path`
// is kept beside the connection so that a test can open a second connection to the same file.
class PublicBookDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testenv::Path(QStringLiteral("book.dat"));
        ASSERT_TRUE(foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword()));
        ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
    }
    // `where` is pasted into the statement as it stands, so pass only literal conditions. The
    // count starts at -1, so a failed read cannot pass for an empty table. The check is EXPECT
    // because ASSERT needs a function returning void.
    int Count(const QString& where = QStringLiteral("1=1"))
    {
        CAdoRecordSet rs(&db);
        EXPECT_TRUE(rs.Open(QStringLiteral("select count(*) as n from gaddress where ") + where));
        int32_t n = -1;
        rs.GetCollect(QStringLiteral("n"), n);
        return n;
    }
    QString path;
    CAdoConnection db;
};

}  // namespace

TEST(PublicBookRecord, RequestAndPieceLayouts)
{
    const QByteArray request = MakePublicBookSyncRequest(100000, kPublicBookMigrate);
    ASSERT_EQ(request.size(), 136);
    // Both numbers are little-endian: 100000 is 0x000186A0, sent as a0 86 01 00, followed by the
    // migrate code as 01 00 00 00. The other 128 bytes stay zero.
    EXPECT_EQ(request.mid(0, 8), QByteArray::fromHex("a086010001000000"));
    EXPECT_EQ(request.mid(8), QByteArray(128, '\0'));

    GAddressRecord g = Group(7, QStringLiteral("("), QStringLiteral("销售部"));
    const QByteArray body = MakePublicBookPiece(2, 3, 7, QStringLiteral("("), ToBytes(g));
    // A piece is a 224-byte head followed by records of 1316 bytes each, so one record makes 1540
    // bytes. The record count is not passed in; the parsed count of 1 shows that it follows from
    // the length of the records.
    ASSERT_EQ(body.size(), 224 + 1316);
    const auto piece = ParsePublicBookPiece(body);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->piecesDone, 2);
    EXPECT_EQ(piece->piecesTotal, 3);
    EXPECT_EQ(piece->count, 1);
    EXPECT_FALSE(piece->isResult);
    EXPECT_EQ(piece->allowedGroupUserId, 7);
    EXPECT_EQ(piece->allowedGroupCode, QStringLiteral("("));
    ASSERT_EQ(piece->recordCount, 1);
    // The record's name at +44 of the record, the code at +32 of the head.
    EXPECT_EQ(body.mid(224 + 44, 6), QByteArray::fromRawData(reinterpret_cast<const char*>(u"销售部"), 6));
    // The code is UTF-16, so "(" takes the bytes 28 00 and the next two zero bytes end the text.
    EXPECT_EQ(body.mid(32, 4), QByteArray("(\0\0\0", 4));
}

TEST(PublicBookRecord, BodiesFromOutsideAreCheckedBeforeReading)
{
    const QByteArray records = ToBytes(Contact(1, {}, QStringLiteral("甲"), QStringLiteral("13800000001")))
                               + ToBytes(Contact(2, {}, QStringLiteral("乙"), QStringLiteral("13800000002")));
    QByteArray body = MakePublicBookPiece(1, 1, 0, {}, records);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool parses;
        int records;
        bool shortBody;
    };
    // The count is the four bytes at offset 24. Only these are overwritten, so the body still
    // carries two whole records while its head claims a million, or minus one.
    QByteArray overCount = body;
    const int32_t many = 1000000;
    std::memcpy(overCount.data() + 24, &many, 4);
    QByteArray negative = body;
    const int32_t minusOne = -1;
    std::memcpy(negative.data() + 24, &minusOne, 4);
    // The fixed numbers end at byte 28, so 27 bytes cut the count itself. With 600 bytes of a
    // second record, only the first is kept and the body is marked short. A claimed million is
    // likewise reduced to the two records present. A negative count yields no records and is not
    // short, and a result parses from its 28 bytes of numbers without the rest of the head.
    const Case cases[] = {
        {"empty", {}, false, 0, false},
        {"numbers cut", body.left(27), false, 0, false},
        {"head cut", body.left(223), false, 0, false},
        {"head only", body.left(224), true, 0, true},
        {"one and a half records", body.left(224 + 1316 + 600), true, 1, true},
        {"whole", body, true, 2, false},
        {"count beyond the body", overCount, true, 2, true},
        {"negative count", negative, true, 0, false},
        {"result in a short body", MakePublicBookResult(kMigrationNeeded).left(28), true, 0, false},
    };
    for (const Case& c : cases) {
        const auto piece = ParsePublicBookPiece(c.bytes);
        ASSERT_EQ(piece.has_value(), c.parses) << c.what;
        if (!piece)
            continue;
        EXPECT_EQ(piece->recordCount, c.records) << c.what;
        EXPECT_EQ(piece->shortBody, c.shortBody) << c.what;
        // The records' bytes are trimmed to whole records, so a reader stepping by 1316 for
        // recordCount steps stays inside them.
        EXPECT_EQ(piece->records.size(), qsizetype(c.records) * 1316) << c.what;
    }
    const auto result = ParsePublicBookPiece(MakePublicBookResult(kAllowedGroupDeleted));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isResult);
    EXPECT_EQ(result->count, kAllowedGroupDeleted);
}

TEST_F(PublicBookDb, RowsLandWithEveryColumnAndTheAllowedGroupsName)
{
    // The allowed group's own row travels in the piece with UserID 70, the id given in the head.
    // That is where the store finds the name it reports.
    GAddressRecord group = Group(70, QStringLiteral("("), QStringLiteral("销售部"));
    group.CreateTime = SYSTEMTIME{2023, 5, 0, 6, 7, 8, 9, 0};
    GAddressRecord c = Contact(71, QStringLiteral("("), QStringLiteral("张三"), QStringLiteral("13912345678"));
    shell::SetWide(c.NickName, u"小张");
    shell::SetWide(c.Sex, u"男");
    // SYSTEMTIME's third member is the day of the week, so the day of the month, 28, comes fourth.
    c.Birthday = SYSTEMTIME{1990, 2, 0, 28, 0, 0, 0, 0};
    shell::SetWide(c.LTD, u"某公司");
    shell::SetWide(c.Job, u"经理");
    shell::SetWide(c.Addr, u"北京市");
    shell::SetWide(c.Tel, u"010-1234");
    shell::SetWide(c.Fax, u"010-5678");
    shell::SetWide(c.Email, u"z@example.com");
    shell::SetWide(c.QQ, QString(47, QLatin1Char('9')));        // wider than the column: kept whole
    shell::SetWide(c.BZ, QString(223, QChar(u'备')));
    c.CreateTime = SYSTEMTIME{2024, 1, 0, 2, 3, 4, 5, 0};
    // Text that looks like SQL is only ever a value.
    shell::SetWide(c.Tel, u"1');delete from gaddress;--");

    // The Tel set last replaces the number set earlier, so the row is stored with the SQL-like
    // text.
    const QByteArray body = MakePublicBookPiece(1, 1, 70, QStringLiteral("("), ToBytes(group) + ToBytes(c));
    const auto piece = ParsePublicBookPiece(body);
    ASSERT_TRUE(piece);
    const StoreResult r = StorePublicBookRows(db, *piece, piece->allowedGroupUserId);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.failed, 0);
    EXPECT_TRUE(r.committed);
    EXPECT_TRUE(r.allowedGroupSeen);
    EXPECT_EQ(r.allowedGroupName, QStringLiteral("销售部"));

    CAdoRecordSet rs(&db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from gaddress where UserID=71")));
    ASSERT_FALSE(rs.IsEOF());
    // Reads from whatever row `rs` stands on. After the record set is opened again for UserID 70,
    // the same lambda reads the group's row.
    auto text = [&](const char* name) {
        QString v;
        rs.GetValueString(QString::fromLatin1(name), v);
        return v;
    };
    EXPECT_EQ(text("UserType"), QStringLiteral("1"));
    EXPECT_EQ(text("GroupID"), QStringLiteral("("));
    EXPECT_EQ(text("Name"), QStringLiteral("张三"));
    EXPECT_EQ(text("NickName"), QStringLiteral("小张"));
    EXPECT_EQ(text("Sex"), QStringLiteral("男"));
    EXPECT_EQ(text("Birthday"), QStringLiteral("1990-02-28 00:00:00"));
    EXPECT_EQ(text("Ltd"), QStringLiteral("某公司"));
    EXPECT_EQ(text("Job"), QStringLiteral("经理"));
    EXPECT_EQ(text("Addr"), QStringLiteral("北京市"));
    // The quote and semicolon come back unchanged, and the count of 2 at the end shows that the
    // delete inside the text never ran.
    EXPECT_EQ(text("Tel"), QStringLiteral("1');delete from gaddress;--"));
    EXPECT_EQ(text("Fax"), QStringLiteral("010-5678"));
    EXPECT_EQ(text("Mobile"), QStringLiteral("13912345678"));
    EXPECT_EQ(text("Email"), QStringLiteral("z@example.com"));
    EXPECT_EQ(text("QQ"), QString(47, QLatin1Char('9')));
    EXPECT_EQ(text("BZ"), QString(223, QChar(u'备')));
    EXPECT_EQ(text("CreateTime"), QStringLiteral("2024-01-02 03:04:05"));
    // A column the record gives no value for is null, not an empty text.
    EXPECT_TRUE(rs.IsFieldNull(QStringLiteral("Place")));

    // A group row with no birthday stores none.
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from gaddress where UserID=70")));
    EXPECT_TRUE(rs.IsFieldNull(QStringLiteral("Birthday")));
    EXPECT_EQ(text("UserType"), QStringLiteral("0"));
    EXPECT_EQ(Count(), 2);
}

TEST_F(PublicBookDb, PiecesAddUpAndOthersRowsStay)
{
    // Three pieces of a 2500-row book; the table already holds a row from elsewhere.
    ASSERT_TRUE(db.Execute(QStringLiteral("insert into gaddress (UserID, UserType, Name) values (1, '1', 'x')")));
    // Ids run on across the pieces, from 1000 to 3499, so no row repeats another or the id 1
    // already in the table.
    int32_t next = 1000;
    int stored = 0;
    for (int done = 1; done <= 3; ++done) {
        QByteArray records;
        const int rows = done < 3 ? 1000 : 500;
        for (int i = 0; i < rows; ++i, ++next)
            records += ToBytes(Contact(next, QStringLiteral("(("), QStringLiteral("客户%1").arg(next), QStringLiteral("139%1").arg(next)));
        const QByteArray body = MakePublicBookPiece(done, 3, -1, {}, records);
        const auto piece = ParsePublicBookPiece(body);
        ASSERT_TRUE(piece);
        // The head's group id is -1, which none of the rows has, so no piece may report the
        // allowed group as seen.
        const StoreResult r = StorePublicBookRows(db, *piece, piece->allowedGroupUserId);
        EXPECT_FALSE(r.allowedGroupSeen);
        stored += r.stored;
    }
    EXPECT_EQ(stored, 2500);
    // The 2500 new rows plus the one inserted first: storing a piece, even the first, does not
    // empty the table.
    EXPECT_EQ(Count(), 2501);
    EXPECT_EQ(Count(QStringLiteral("GroupID='((' and UserType='1'")), 2500);
}

// The file fills part way through a piece: the database rolls the piece's transaction back,
// no later row of it is stored outside that transaction, and every row is counted as not
// written.
TEST_F(PublicBookDb, APieceThatFillsTheFileKeepsNoneAndCountsThemAll)
{
    constexpr int kRows = 1000;
    QByteArray records;
    for (int i = 0; i < kRows; ++i) {
        GAddressRecord c = Contact(100 + i, QStringLiteral("(("), QStringLiteral("客户%1").arg(i), QStringLiteral("139%1").arg(i));
        // The long text makes the rows bulky: 200 of these characters take 600 bytes in UTF-8, so
        // 1000 rows need about 600,000 bytes. Eight more pages of 4096 bytes would hold only
        // 32,768, so the file fills well before the last row.
        shell::SetWide(c.BZ, QString(200, QChar(u'备')));
        records += ToBytes(c);
    }
    const QByteArray body = MakePublicBookPiece(1, 1, -1, {}, records);
    const auto piece = ParsePublicBookPiece(body);
    ASSERT_TRUE(piece);
    sqlite3* raw = db.Object()->Db();
    sqlite3_stmt* pages = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA page_count", -1, &pages, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(pages), SQLITE_ROW);
    const int used = sqlite3_column_int(pages, 0);
    // A statement that has returned a row stays active and keeps its read open, so it is finalized
    // before the limit is set and the store begins.
    sqlite3_finalize(pages);
    // SQLite keeps this limit per connection and not in the file, so it has to be set on the very
    // connection the store writes through.
    ASSERT_EQ(sqlite3_exec(raw, QStringLiteral("PRAGMA max_page_count=%1").arg(used + 8).toLatin1().constData(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    const StoreResult r = StorePublicBookRows(db, *piece, piece->allowedGroupUserId);
    EXPECT_FALSE(r.committed);
    // Rows inserted before the file filled are undone with the rest, so they count as failed too
    // and not as stored.
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.failed, kRows);
    EXPECT_EQ(Count(), 0);
    // SQLite can end a transaction by itself when the file is full. The connection's own level
    // must then be back at 0, or the next begin would count as nested.
    EXPECT_EQ(db.Object()->TransactionLevel(), 0);
}

TEST_F(PublicBookDb, AFailingTableLosesNothingElse)
{
    // Without the table nothing can be stored, and the failure is counted, not hidden.
    ASSERT_TRUE(db.Execute(QStringLiteral("drop table gaddress")));
    const QByteArray body = MakePublicBookPiece(1, 1, 0, {}, ToBytes(Contact(5, {}, QStringLiteral("a"), {})));
    const auto piece = ParsePublicBookPiece(body);
    ASSERT_TRUE(piece);
    const StoreResult r = StorePublicBookRows(db, *piece, 0);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.failed, 1);
    // The connection is usable afterwards (no transaction left open).
    EXPECT_TRUE(db.Execute(QStringLiteral("create table t (a int)")));
    // BeginTrans returns the new nesting level; 1 means that the failed store left none open.
    EXPECT_EQ(db.BeginTrans(), 1);
    db.RollbackTrans();
}

// While another connection holds the write lock, a piece stores none of its rows and meets the
// lock once (its transaction), not once per row: each wait would be the busy time on the
// window's thread. Once the lock goes, the same piece is stored whole.
TEST_F(PublicBookDb, APieceBesideAHeldLockMeetsTheLockOnceAndStoresNothing)
{
    QByteArray records;
    for (int i = 0; i < 5; ++i)
        records += ToBytes(Contact(10 + i, {}, QStringLiteral("c%1").arg(i), {}));
    // The piece reads its records from the body: the body lives as long as it.
    const QByteArray body = MakePublicBookPiece(1, 1, 0, {}, records);
    const auto piece = ParsePublicBookPiece(body);
    ASSERT_TRUE(piece);
    // Taken before the lock, as the base for both later counts.
    const int before = Count();
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything, and the holder keeps
    // it until it is reset.
    auto held = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
    ASSERT_TRUE(held->Holding());
    // Each wait for the lock is counted once and given up at once.
    int waits = 0;
    // A connection has a single busy handler, so this one replaces the wait that was set before.
    sqlite3_busy_handler(
        db.Object()->Db(),
        [](void* counted, int tries) {
            // SQLite passes 0 on the first call for a given lock, so this counts separate meetings
            // with the lock and not retries of one.
            if (tries == 0)
                ++*static_cast<int*>(counted);
            // Zero tells SQLite to stop waiting, and the statement fails as busy without a delay.
            return 0;
        },
        &waits);
    const StoreResult r = StorePublicBookRows(db, *piece, 0);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.failed, 5);
    EXPECT_EQ(waits, 1);
    held.reset();
    // The counting handler points at a local of this test while the connection belongs to the
    // fixture, so the ordinary timeout is put back before the connection is used again.
    db.SetBusyTimeout(-1);
    EXPECT_EQ(Count(), before);
    // The refused store left the piece untouched, so the same object can be stored again without
    // being parsed anew.
    EXPECT_EQ(StorePublicBookRows(db, *piece, 0).stored, 5);
    EXPECT_EQ(Count(), before + 5);
}
