#include "DbTestUtil.h"
#include "lib/ThreadLock.h"

#include "platform/Config.h"
#include "platform/NestedLoops.h"
#include "platform/Prompt.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoKey.h"
#include "public/ado/AdoTransaction.h"
#include "public/ado/OpenWork.h"

#include <gtest/gtest-spi.h>

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>

using namespace dbtest;

namespace {

const QStringList kNotes = {
    QStringLiteral("CREATE TABLE notes (ID INTEGER PRIMARY KEY, Body VARCHAR(64))"),
    QStringLiteral("INSERT INTO notes (Body) VALUES ('before')"),
};

QStringList StoredNotes(const QString& path)
{
    CAdoConnection check;
    EXPECT_TRUE(check.ConnectAccess(path, kPassword));
    CAdoRecordSet rs(&check);
    return Rows(rs, QStringLiteral("select Body from notes order by ID"));
}

bool Note(CAdoConnection& c, const char* body)
{
    return c.Execute(QStringLiteral("insert into notes (Body) values (?)"), {CAdoVariant(QString::fromLatin1(body))})
           != nullptr;
}

TEST(Transaction, CommitsWhatItHoldsAndRollsBackWhatLeavesScopeUncommitted)
{
    const QString path = NewDatabase(QStringLiteral("t.dat"), kNotes);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    {
        CAdoTransaction t(c);
        EXPECT_TRUE(t.IsOpen());
        EXPECT_EQ(t.Level(), 1);
        EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 1);
        ASSERT_TRUE(Note(c, "committed"));
        EXPECT_TRUE(t.Commit());
        EXPECT_FALSE(t.IsOpen());
        EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
        EXPECT_FALSE(t.Commit());   // once only
    }
    {
        CAdoTransaction t(c);
        ASSERT_TRUE(Note(c, "left"));
    }
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
    EXPECT_EQ(c.Object()->TransactionLevel(), 0);
    {
        CAdoTransaction t(c);
        ASSERT_TRUE(Note(c, "rolled back"));
        EXPECT_TRUE(t.Rollback());
        EXPECT_FALSE(t.Rollback());
    }
    EXPECT_EQ(StoredNotes(path), (QStringList{"before", "committed"}));
}

// The inner transaction's commit fails (its savepoint was taken away under it): it ends its
// own level only, and the caller's transaction stays open, holds what follows and commits it.
TEST(Transaction, AFailedInnerCommitLeavesTheOuterOpenAndCommittable)
{
    const QString path = NewDatabase(QStringLiteral("t.dat"), kNotes);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    CAdoTransaction outer(c);
    ASSERT_TRUE(Note(c, "outer"));
    {
        CAdoTransaction inner(c);
        ASSERT_EQ(inner.Level(), 2);
        EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 2);
        ASSERT_TRUE(Note(c, "inner"));
        ASSERT_EQ(sqlite3_exec(c.Object()->Db(), "ROLLBACK TO level2; RELEASE level2", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_FALSE(inner.Commit());
        EXPECT_FALSE(inner.IsOpen());
    }
    EXPECT_TRUE(outer.IsOpen());
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 1);
    EXPECT_EQ(c.Object()->TransactionLevel(), 1);
    EXPECT_FALSE(sqlite3_get_autocommit(c.Object()->Db()));
    ASSERT_TRUE(Note(c, "after"));
    EXPECT_TRUE(outer.Commit());
    EXPECT_EQ(StoredNotes(path), (QStringList{"before", "outer", "after"}));
}

TEST(Transaction, ATransactionThatCannotBeginIsNeitherOpenNorCounted)
{
    CAdoConnection closed;
    CAdoTransaction t(closed);
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(t.Level(), 0);
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
    EXPECT_FALSE(t.Commit());
    EXPECT_FALSE(t.Rollback());
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
}

// SQLite rolls the whole transaction back when the file is full. Until its owner ends it,
// nothing more is stored: not through Execute, a record set's AddNew and Update (its cached
// statement), nor a statement prepared before the loss and stepped by hand; nor can a new
// transaction begin inside it. Its commit reports that nothing was committed.
TEST(Transaction, ALostTransactionRefusesEveryStatementUntilItsOwnerEndsIt)
{
    const QString path = NewDatabase(QStringLiteral("full.dat"), kNotes);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    ado::ConnectionObject& db = *c.Object();
    const QString insertSql = QStringLiteral("insert into notes (Body) values (?)");
    sqlite3_stmt* raw = db.Prepare(insertSql);
    CAdoRecordSet rs(&c);
    ASSERT_TRUE(rs.Open(QStringLiteral("select ID, Body from notes where 0=1"), adCmdText, adOpenStatic,
                        adLockOptimistic));
    ASSERT_EQ(sqlite3_exec(db.Db(), "PRAGMA max_page_count=40", nullptr, nullptr, nullptr), SQLITE_OK);

    CAdoTransaction t(c);
    ASSERT_TRUE(t.IsOpen());
    ASSERT_TRUE(rs.AddNew() && rs.PutCollect(1, CAdoVariant(QStringLiteral("set row"))) && rs.Update());
    int stored = 0;
    for (; stored < 200 && c.Execute(QStringLiteral("insert into notes (Body) values (hex(zeroblob(3000)))")); ++stored) {
    }
    ASSERT_LT(stored, 200) << "the file never filled";
    ASSERT_TRUE(db.TransactionLost());
    EXPECT_TRUE(t.IsOpen());   // its owner has not ended it yet

    EXPECT_FALSE(Note(c, "execute"));
    EXPECT_TRUE(c.GetLastError().contains(QLatin1String("rolled back by the database"))) << c.GetLastError().toStdString();
    EXPECT_FALSE(rs.AddNew() && rs.PutCollect(1, CAdoVariant(QStringLiteral("record set"))) && rs.Update());
    rs.CancelUpdate();
    ASSERT_EQ(sqlite3_bind_text(raw, 1, "raw step", -1, SQLITE_STATIC), SQLITE_OK);
    EXPECT_NE(sqlite3_step(raw), SQLITE_DONE);
    EXPECT_EQ(sqlite3_extended_errcode(db.Db()), SQLITE_CONSTRAINT_COMMITHOOK);
    sqlite3_reset(raw);
    {
        CAdoTransaction inner(c);
        EXPECT_FALSE(inner.IsOpen());
    }

    EXPECT_FALSE(t.Commit());
    EXPECT_EQ(db.TransactionLevel(), 0);
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
    EXPECT_EQ(StoredNotes(path), QStringList{"before"});

    // Ended, the connection works as before.
    sqlite3_clear_bindings(raw);
    ASSERT_EQ(sqlite3_bind_text(raw, 1, "next", -1, SQLITE_STATIC), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(raw), SQLITE_DONE);
    db.Release(raw);
    EXPECT_EQ(StoredNotes(path), (QStringList{"before", "next"}));
}

// The check the test programs install at every prompt and nested loop: a transaction open
// then fails the running test, naming what ran.
TEST(Transaction, AQuestionOrANestedLoopInsideATransactionFailsTheTest)
{
    const QString path = NewDatabase(QStringLiteral("t.dat"), kNotes);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    {
        CAdoTransaction t(c);
        EXPECT_NONFATAL_FAILURE(platform::Prompts::MessageBox(nullptr, QStringLiteral("继续吗?"), QStringLiteral("提问"),
                                                              platform::MB_YESNO),
                                "message box \"提问\": 继续吗?");
        EXPECT_NONFATAL_FAILURE(platform::Prompts::GetOpenFileName(nullptr, QStringLiteral("打开")),
                                "file chooser \"打开\"");
        EXPECT_NONFATAL_FAILURE(platform::NestedLoop(QStringLiteral("local event loop")), "local event loop");
        EXPECT_TRUE(t.Commit());
    }
    // Asked once the transaction has ended: nothing to report.
    platform::Prompts::MessageBox(nullptr, QStringLiteral("继续吗?"), QStringLiteral("提问"), platform::MB_YESNO);
    { const platform::NestedLoop loop; }
}

void Ask()
{
    platform::Prompts::MessageBox(nullptr, QStringLiteral("确实要删除选中的用户吗？"), QStringLiteral("提问"),
                                  platform::MB_YESNO);
}

// The check asks the connection, not the objects of this layer: a transaction begun as SQL
// text, through the database library itself or by a bare BeginTrans fails the test at a
// question as one of CAdoTransaction does, a read as much as a write (it holds the file
// against writers); and once it has ended that way, nothing is reported.
TEST(Transaction, ATransactionBegunAnyWayFailsTheTestAtAQuestion)
{
    const QString path = NewDatabase(QStringLiteral("t.dat"), kNotes);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    sqlite3* raw = c.Object()->Db();
    const auto sql = [&](const char* text) { return c.Execute(QLatin1String(text)) != nullptr; };
    const auto rawSql = [&](const char* text) { return sqlite3_exec(raw, text, nullptr, nullptr, nullptr) == SQLITE_OK; };
    struct Way {
        const char* name;
        std::function<bool()> begin;
        std::function<bool()> end;
    };
    const Way ways[] = {
        {"Execute BEGIN around a write", [&] { return sql("BEGIN") && Note(c, "text"); }, [&] { return sql("COMMIT"); }},
        {"Execute BEGIN, a read only", [&] { return sql("BEGIN") && sql("select count(*) from notes"); },
         [&] { return sql("END"); }},
        {"SAVEPOINT through the library", [&] { return rawSql("SAVEPOINT del") && Note(c, "raw"); },
         [&] { return rawSql("RELEASE del"); }},
        {"a bare BeginTrans", [&] { return c.BeginTrans() == 1 && Note(c, "bare"); }, [&] { return c.CommitTrans(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(way.begin());
        EXPECT_EQ(ado::OpenOnThisThread(), QStringList{QStringLiteral("t.dat: transaction open")});
        EXPECT_NONFATAL_FAILURE(Ask(), "t.dat: transaction open, while this runs: message box \"提问\"");
        EXPECT_NONFATAL_FAILURE(platform::NestedLoop(QStringLiteral("local event loop")), "local event loop");
        ASSERT_TRUE(way.end());
        EXPECT_EQ(ado::OpenOnThisThread(), QStringList{});
        Ask();
    }
    EXPECT_EQ(StoredNotes(path), (QStringList{"before", "text", "raw", "bare"}));
}

// Only the connections in use on the thread answer for it: another thread's transaction, on a
// connection of its own or on one it was handed, is that thread's (its own check sees it).
TEST(Transaction, AnotherThreadsTransactionIsNotThisThreads)
{
    const QString path = NewDatabase(QStringLiteral("t.dat"), kNotes);
    CAdoConnection handed;
    ASSERT_TRUE(handed.ConnectAccess(path, kPassword));
    for (const bool ownConnection : {true, false}) {
        SCOPED_TRACE(ownConnection ? "its own connection" : "a connection handed to it");
        std::promise<QStringList> begun;
        std::promise<void> asked;
        std::thread worker([&] {
            CAdoConnection own;
            CAdoConnection* db = &handed;
            if (ownConnection) {
                own.UseFileOf(handed);
                db = own.Open(QString()) ? &own : nullptr;
            }
            const bool open = db && db->Execute(QStringLiteral("BEGIN")) && Note(*db, "worker");
            begun.set_value(open ? ado::OpenOnThisThread() : QStringList{QStringLiteral("not begun")});
            asked.get_future().wait();
            EXPECT_TRUE(!db || db->Execute(QStringLiteral("ROLLBACK")));
        });
        EXPECT_EQ(begun.get_future().get(), QStringList{QStringLiteral("t.dat: transaction open")});
        EXPECT_EQ(ado::OpenOnThisThread(), QStringList{});
        Ask();
        asked.set_value();
        worker.join();
    }
    // Back on this thread, the connection it handed on is its own again.
    ASSERT_TRUE(handed.Execute(QStringLiteral("BEGIN")));
    EXPECT_EQ(ado::OpenOnThisThread(), QStringList{QStringLiteral("t.dat: transaction open")});
    ASSERT_TRUE(handed.Execute(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(StoredNotes(path), QStringList{"before"});
}

// A statement in progress holds the file's shared lock as a read transaction does, in
// autocommit: a record set walked a chunk at a time (a join has no row ids to key it by) and
// left open refuses another connection's commit, so a question or nested loop then fails the
// test, naming the file and the statement. A set read to its end, one whose rows fit in one
// chunk and a closed one hold nothing, and nothing is named.
TEST(Transaction, ARecordSetLeftOpenAcrossAQuestionFailsTheTest)
{
    QStringList setup = kNotes;
    for (int i = 0; i < 9; ++i)   // 512 notes, two chunks of the walk and more
        setup << QStringLiteral("INSERT INTO notes (Body) SELECT Body FROM notes");
    setup << QStringLiteral("CREATE TABLE tags (Note INTEGER, Tag VARCHAR(16))")
          << QStringLiteral("INSERT INTO tags (Note, Tag) SELECT ID, 'tag' FROM notes");
    const QString path = NewDatabase(QStringLiteral("t.dat"), setup);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    const auto otherCommits = [&] { return testenv::ThreadLock(path, kPassword, "INSERT INTO notes (Body) VALUES ('other')").Holding(); };
    const QString join = QStringLiteral("select notes.Body, tags.Tag from notes inner join tags on tags.Note = notes.ID");
    struct Case {
        const char* name;
        QString sql;
        int read;       // rows walked past; -1: to the end
        bool close;
        bool holds;
    };
    const Case cases[] = {
        {"a join of 512 rows, its first row read", join, 0, false, true},
        {"the same, 300 rows read", join, 300, false, true},
        {"the same, read to its end", join, -1, false, false},
        {"the same, closed after its first row", join, 0, true, false},
        {"a join of 10 rows, its first row read", join + QStringLiteral(" where notes.ID <= 10"), 0, false, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        CAdoRecordSet rs(&c);
        ASSERT_TRUE(rs.Open(each.sql));
        for (int i = 0; !rs.IsEOF() && (each.read < 0 || i < each.read); ++i)
            rs.MoveNext();
        ASSERT_EQ(rs.IsEOF(), each.read < 0);
        if (each.close)
            rs.Close();
        EXPECT_EQ(otherCommits(), !each.holds);
        if (each.holds) {
            const QString named = QStringLiteral("t.dat: statement in progress (") + join;
            EXPECT_EQ(ado::OpenOnThisThread(), QStringList{named + QLatin1Char(')')});
            EXPECT_NONFATAL_FAILURE(Ask(), (named + QStringLiteral("), while this runs: message box \"提问\"")).toStdString());
            EXPECT_NONFATAL_FAILURE(platform::NestedLoop(QStringLiteral("local event loop")), "local event loop");
            rs.Close();
            EXPECT_TRUE(otherCommits());
        }
        EXPECT_EQ(ado::OpenOnThisThread(), QStringList{});
        Ask();
    }
}

// A transaction that writes holds the write lock from its start: another connection that
// wants to write meanwhile waits (here: gives up after the busy time), and the transaction's own
// write after a read is never refused for it. One that only reads leaves the write lock free.
TEST(Transaction, AWriteTransactionThatReadsFirstKeepsItsRightToWrite)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 100);
    const QString path = NewDatabase(QStringLiteral("t.dat"), kNotes);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    {
        CAdoTransaction read(c, false);
        CAdoRecordSet rs(&c);
        EXPECT_EQ(Rows(rs, QStringLiteral("select count(*) from notes")), QStringList{"1"});
        testenv::ThreadLock other(path, kPassword, "BEGIN IMMEDIATE");
        EXPECT_TRUE(other.Holding());
    }
    {
        CAdoTransaction write(c);
        CAdoRecordSet rs(&c);
        EXPECT_EQ(Rows(rs, QStringLiteral("select count(*) from notes")), QStringList{"1"});
        testenv::ThreadLock other(path, kPassword, "BEGIN IMMEDIATE");
        EXPECT_FALSE(other.Holding());
        EXPECT_TRUE(Note(c, "after the read")) << c.GetLastError().toStdString();
        EXPECT_TRUE(write.Commit()) << c.GetLastError().toStdString();
    }
    EXPECT_EQ(StoredNotes(path), (QStringList{"before", "after the read"}));
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
}

// A file that cannot be written, not even by the tests' root user: immutable for as long as the
// object lives. Holds() is false where the file system has no such flag.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY))
    {
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_holds = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFile()
    {
        int flags = 0;
        if (m_holds && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Holds() const { return m_holds; }

private:
    int m_fd = -1;
    bool m_holds = false;
};

// A backup attached from a file that cannot be written (a read-only copy) is read inside a
// write transaction: the transaction still begins and its rows reach the live file.
TEST(Transaction, AWriteTransactionReadsAnAttachedReadOnlyFile)
{
    const QString path = NewDatabase(QStringLiteral("live.dat"), kNotes);
    const QString copy = NewDatabase(QStringLiteral("copy.dat"),
                                     {QStringLiteral("CREATE TABLE notes (ID INTEGER PRIMARY KEY, Body VARCHAR(64))"),
                                      QStringLiteral("INSERT INTO notes (Body) VALUES ('from the copy')")});
    ImmutableFile readOnly(copy);
    if (!readOnly.Holds())
        GTEST_SKIP() << "this file system cannot make a file read-only for root";
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    ASSERT_TRUE(c.Execute(QStringLiteral("ATTACH DATABASE ? AS copy KEY ?"),
                          {CAdoVariant(copy), CAdoVariant(ado::KeyBytes(kPassword))}));
    {
        CAdoTransaction restore(c);
        ASSERT_TRUE(restore.IsOpen()) << c.GetLastError().toStdString();
        EXPECT_TRUE(c.Execute(QStringLiteral("INSERT INTO main.notes (Body) SELECT Body FROM copy.notes")));
        EXPECT_TRUE(restore.Commit()) << c.GetLastError().toStdString();
    }
    EXPECT_TRUE(c.Execute(QStringLiteral("DETACH DATABASE copy")));
    EXPECT_EQ(StoredNotes(path), (QStringList{"before", "from the copy"}));
}

}  // namespace
