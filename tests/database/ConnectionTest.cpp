#include "DbTestUtil.h"

#include "platform/Config.h"
#include "public/ado/AdoConvert.h"
#include "public/ado/AdoKey.h"
#include "public/ado/AdoStatement.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace dbtest;

namespace {

const QStringList kSecretRow = {
    QStringLiteral("CREATE TABLE notes (ID INTEGER PRIMARY KEY, Body VARCHAR(64) COLLATE NOCASE)"),
    QStringLiteral("INSERT INTO notes (Body) VALUES ('TOP-SECRET-MARKER 13800138000')"),
};

class Connection : public testing::Test {
protected:
    void SetUp() override { platform::Clock::Freeze(kNow); }
};

int CountNotes(CAdoConnection& c)
{
    CAdoRecordSet rs(&c);
    return rs.Open(QStringLiteral("select * from notes")) ? int(rs.GetRecordCount()) : -1;
}

TEST_F(Connection, TheFileOpensWithItsKeyOnlyAndHoldsNoPlainText)
{
    const QString path = NewDatabase(QStringLiteral("a.dat"), kSecretRow);
    const QByteArray bytes = ReadFile(path);
    EXPECT_FALSE(bytes.contains("TOP-SECRET-MARKER"));
    EXPECT_FALSE(bytes.contains("13800138000"));
    EXPECT_FALSE(bytes.contains("CREATE TABLE"));
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));

    CAdoConnection c;
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(c.GetKind(), CAdoConnection::KindNone);
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    EXPECT_EQ(c.GetKind(), CAdoConnection::KindAccess);
    EXPECT_TRUE(c.IsOpen());
    EXPECT_EQ(CountNotes(c), 1);
    c.Close();
    EXPECT_FALSE(c.IsOpen());

    EXPECT_FALSE(c.ConnectAccess(path, QStringLiteral("wrong")));
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(c.ConnectAccess(path, QString()));
    EXPECT_EQ(ReadFile(path), bytes);   // refused keys change nothing

    // the log names the file but never the password
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + path
                              + QStringLiteral("; Jet OLEDB:Database Password=******;"));
    EXPECT_EQ(entries[1], QStringLiteral("Warning: 连接数据库发生异常. 错误信息: file is encrypted or is not a database; 文件: "
                                         "AdoConnection.cpp; 行: ")
                              + entries[1].section(QStringLiteral("行: "), 1).section(QLatin1Char(' '), 0, 0)
                              + QStringLiteral(" ERR:Description: file is encrypted or is not a database\r\n"
                                               "State: HY000, Native: 26, Source: SQLCipher\r\n\r\n"));
    EXPECT_EQ(entries[2], QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + path);
    for (const QString& e : entries)
        EXPECT_FALSE(e.contains(QLatin1String("wrong")) || e.contains(kPassword));
}

TEST_F(Connection, DamagedOrForeignFilesFailAndStayAsTheyWere)
{
    const QString good = NewDatabase(QStringLiteral("good.dat"), kSecretRow);
    QByteArray damaged = ReadFile(good);
    for (int i = 0; i < 64; ++i)
        damaged[i] = char(damaged[i] ^ 0x5a);   // the first page no longer decrypts
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.dat", QByteArray()},
        {"text.dat", QByteArray("just some text, not a database\r\n")},
        {"plain.dat", QByteArray("SQLite format 3").append(4096 - 15, '\0')},
        {"damaged.dat", damaged},
        {"short.dat", ReadFile(good).left(700)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testenv::Path(QLatin1String(c.name));
        WriteFile(path, c.bytes);
        CAdoConnection connection;
        EXPECT_FALSE(connection.ConnectAccess(path, kPassword));
        EXPECT_FALSE(connection.IsOpen());
        EXPECT_FALSE(CAdoConnection::CompDB(path, kPassword));
        EXPECT_EQ(ReadFile(path), c.bytes);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("t")));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
    // a missing file is a failed open, and nothing is created
    CAdoConnection connection;
    EXPECT_FALSE(connection.ConnectAccess(testenv::Path(QStringLiteral("missing.dat")), kPassword));
    EXPECT_FALSE(QFile::exists(testenv::Path(QStringLiteral("missing.dat"))));
    EXPECT_FALSE(CAdoConnection::CreateDB(good, kPassword));   // never over an existing file
    EXPECT_TRUE(connection.ConnectAccess(good, kPassword));
}

TEST_F(Connection, OpenWithoutAStoredStringAndReconnect)
{
    CAdoConnection c;
    EXPECT_FALSE(c.Open(QString()));
    EXPECT_TRUE(LogEntries().isEmpty());
    const QString path = NewDatabase(QStringLiteral("r.dat"), kSecretRow);
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    CAdoRecordSet rs(&c);
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from notes")));
    ASSERT_TRUE(c.Open(QString()));    // reopens with the stored string
    EXPECT_FALSE(rs.IsOpen());         // sets of the old connection are closed
    EXPECT_EQ(CountNotes(c), 1);
    EXPECT_FALSE(c.Open(QStringLiteral("Provider=SQLOLEDB.1; Data Source=server; PWD=topsecret")));
    EXPECT_FALSE(c.IsOpen());
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], "Provider=SQLOLEDB.1; Data Source=server; PWD=******");
    EXPECT_FALSE(c.ConnectExcel(QStringLiteral("book.xls")));
    EXPECT_EQ(c.GetKind(), CAdoConnection::KindExcel);
}

TEST_F(Connection, MaskingCoversEveryForm)
{
    EXPECT_EQ(CAdoConnection::MaskPassword(CAdoConnection::AccessConnectionString(QStringLiteral("/x/a.dat"), QStringLiteral("a;b=c;"))),
              "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/x/a.dat; Jet OLEDB:Database Password=******;");
    EXPECT_EQ(CAdoConnection::MaskPassword(QStringLiteral("DSN=x; Uid=u; Pwd=p")), "DSN=x; Uid=u; Pwd=******");
    EXPECT_EQ(CAdoConnection::AccessConnectionString(QStringLiteral("/x/a.dat"), QString()),
              "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/x/a.dat");
}

TEST_F(Connection, TransactionsCommitAndRollBack)
{
    const QString path = NewDatabase(QStringLiteral("t.dat"), kSecretRow);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    CAdoRecordSet rs(&c);
    EXPECT_EQ(c.BeginTrans(), 1);
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into notes (Body) values ('two')")));
    EXPECT_EQ(c.BeginTrans(), 2);
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into notes (Body) values ('three')")));
    EXPECT_TRUE(c.RollbackTrans());
    EXPECT_TRUE(c.CommitTrans());
    EXPECT_FALSE(c.CommitTrans());
    EXPECT_EQ(CountNotes(c), 2);
}

TEST_F(Connection, CompactionKeepsDataAndKeyAndRefusesAFileInUse)
{
    QStringList statements = kSecretRow;
    statements << QStringLiteral("CREATE TABLE big (ID INTEGER PRIMARY KEY AUTOINCREMENT, Pad LONGTEXT)");
    for (int i = 0; i < 50; ++i)
        statements << QStringLiteral("INSERT INTO big (Pad) VALUES (hex(randomblob(2000)))");
    statements << QStringLiteral("DELETE FROM big WHERE ID > 10");
    const QString path = NewDatabase(QStringLiteral("c.dat"), statements);
    const qint64 before = QFileInfo(path).size();
    {
        CAdoConnection open;
        ASSERT_TRUE(open.ConnectAccess(path, kPassword));
        EXPECT_FALSE(CAdoConnection::CompDB(path, kPassword));   // still open here
    }
    EXPECT_EQ(QFileInfo(path).size(), before);
    EXPECT_FALSE(CAdoConnection::CompDB(path, QStringLiteral("wrong")));
    EXPECT_EQ(QFileInfo(path).size(), before);

    ASSERT_TRUE(CAdoConnection::CompDB(path, kPassword));
    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("t")));
    EXPECT_FALSE(ReadFile(path).contains("TOP-SECRET-MARKER"));
    CAdoConnection c;
    EXPECT_FALSE(c.ConnectAccess(path, QStringLiteral("wrong")));
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    EXPECT_EQ(CountNotes(c), 1);
    CAdoRecordSet rs(&c);
    ASSERT_TRUE(rs.Open(QStringLiteral("big"), adCmdTable));
    EXPECT_EQ(rs.GetRecordCount(), 10);
    ASSERT_TRUE(rs.AddNew());
    ASSERT_TRUE(rs.Update());
    int32_t id = 0;
    rs.GetCollect(QStringLiteral("ID"), id);
    EXPECT_EQ(id, 51);   // the counter does not reuse numbers
}

TEST_F(Connection, SchemaListsTablesAndColumns)
{
    const QString path = NewDatabase(QStringLiteral("s.dat"), kSecretRow);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    CAdoRecordSet rs;
    rs.SetAdoConnection(&c);
    ASSERT_TRUE(rs.Attach(c.OpenSchema(adSchemaColumns)));
    QStringList columns;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        QString table;
        QString column;
        QString size;
        rs.GetValueString(QStringLiteral("TABLE_NAME"), table);
        rs.GetValueString(QStringLiteral("COLUMN_NAME"), column);
        rs.GetValueString(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), size);
        columns << table + QLatin1Char('.') + column + QLatin1Char(':') + size;
    }
    EXPECT_EQ(columns, (QStringList{"notes.ID:", "notes.Body:64"}));
    EXPECT_FALSE(c.OpenSchema(99));
    CAdoRecordSet empty;
    EXPECT_FALSE(empty.Attach(nullptr));
}

// Another connection holds the write lock. The statement that meets it fails alone, after the
// busy time-out, with its two log entries: no reconnect, the open sets and the transaction of
// the connection stay as they were.
TEST_F(Connection, ALockFailsTheStatementAloneAndKeepsSetsAndTransaction)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 100);
    QStringList statements = kSecretRow;
    for (int i = 2; i <= 10; ++i)
        statements << QStringLiteral("INSERT INTO notes (Body) VALUES ('note %1')").arg(i);
    const QString path = NewDatabase(QStringLiteral("busy.dat"), statements);

    CAdoConnection holder;
    ASSERT_TRUE(holder.ConnectAccess(path, kPassword));
    CAdoRecordSet hold(&holder);
    ASSERT_TRUE(hold.Open(QStringLiteral("BEGIN IMMEDIATE")));

    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    ASSERT_EQ(c.BeginTrans(false), 1);
    CAdoRecordSet first(&c);
    CAdoRecordSet second(&c);
    ASSERT_TRUE(first.Open(QStringLiteral("select * from notes order by ID")));   // reading is not blocked
    ASSERT_TRUE(second.Open(QStringLiteral("select Body from notes where ID > 5")));
    ASSERT_TRUE(first.MoveNext());
    ASSERT_TRUE(first.MoveNext());

    CAdoRecordSet writer(&c);
    EXPECT_FALSE(writer.Open(QStringLiteral("insert into notes (Body) values ('blocked')")));
    int32_t affected = -1;
    EXPECT_FALSE(c.Execute(QStringLiteral("delete from notes"), &affected));
    EXPECT_EQ(affected, 0);
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], "insert into notes (Body) values ('blocked')");
    EXPECT_TRUE(entries[1].startsWith(QStringLiteral("0 Warning: 打开记录集发生异常. 行: 288 错误信息: Description: database is locked")));
    EXPECT_TRUE(entries[1].contains(QLatin1String("State: HYT00, Native: 5")));
    EXPECT_EQ(entries[2], "delete from notes");
    EXPECT_TRUE(entries[3].startsWith(QStringLiteral("0 Warning2: Execute 方法发生异常. 错误信息: database is locked")));

    // both sets walk on to their real ends
    QStringList rest;
    for (; !first.IsEOF(); first.MoveNext()) {
        QString body;
        first.GetValueString(QStringLiteral("Body"), body);
        rest << body;
    }
    EXPECT_EQ(rest.size(), 8);
    EXPECT_EQ(rest.first(), "note 3");
    EXPECT_EQ(rest.last(), "note 10");
    EXPECT_EQ(second.GetRecordCount(), 5);

    // the transaction is still the one begun: what it adds once the lock is gone rolls back
    ASSERT_TRUE(hold.Open(QStringLiteral("ROLLBACK")));
    ASSERT_TRUE(writer.Open(QStringLiteral("insert into notes (Body) values ('inside')")));
    EXPECT_TRUE(c.RollbackTrans());
    EXPECT_EQ(CountNotes(c), 10);
    EXPECT_EQ(CountNotes(holder), 10);
}

// The statements of a long run of rows: what an insert changed and the key it gave, whether a
// look-up finds its row, and a failure told (logged, its cause kept on the connection) without
// spoiling the next statement of the same text; a lock another connection holds is a failure
// of the store, and reading goes on beside it.
TEST_F(Connection, StatementsOfARunOfRowsTellWhatTheyDidAndWhyTheyFailed)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 100);
    const QString path = NewDatabase(QStringLiteral("run.dat"), kSecretRow);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    const QString insert = QStringLiteral("insert into notes (ID, Body) values (?, ?)");
    const QString lookUp = QStringLiteral("select 1 from notes where Body=? limit 1");

    EXPECT_EQ(ado::RunStatement(c, insert, {int32_t(7), CAdoVariant(QStringLiteral("seven"))}), std::optional<int64_t>(1));
    EXPECT_EQ(c.GetLastInsertId(), 7);
    EXPECT_EQ(ado::RunStatement(c, QStringLiteral("update notes set Body=Body"), {}), std::optional<int64_t>(2));
    EXPECT_EQ(ado::StatementHasRow(c, lookUp, {CAdoVariant(QStringLiteral("seven"))}), std::optional<bool>(true));
    EXPECT_EQ(ado::StatementHasRow(c, lookUp, {CAdoVariant(QStringLiteral("eight"))}), std::optional<bool>(false));

    // The key is taken: nothing inserted, the cause kept and logged; the text runs again.
    EXPECT_EQ(ado::RunStatement(c, insert, {int32_t(7), CAdoVariant(QStringLiteral("again"))}), std::nullopt);
    EXPECT_FALSE(c.LastFailureIsStore());
    EXPECT_TRUE(c.GetLastError().contains(QLatin1String("UNIQUE")));
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], insert);
    EXPECT_TRUE(entries[1].contains(QLatin1String("UNIQUE")));
    EXPECT_EQ(ado::RunStatement(c, insert, {int32_t(8), CAdoVariant(QStringLiteral("eight"))}), std::optional<int64_t>(1));
    EXPECT_EQ(ado::StatementHasRow(c, QStringLiteral("select 1 from nowhere"), {}), std::nullopt);
    EXPECT_EQ(CountNotes(c), 3);

    CAdoConnection holder;
    ASSERT_TRUE(holder.ConnectAccess(path, kPassword));
    CAdoRecordSet hold(&holder);
    ASSERT_TRUE(hold.Open(QStringLiteral("BEGIN IMMEDIATE")));
    EXPECT_EQ(ado::RunStatement(c, insert, {int32_t(9), CAdoVariant(QStringLiteral("nine"))}), std::nullopt);
    EXPECT_TRUE(c.LastFailureIsStore());
    EXPECT_EQ(ado::StatementHasRow(c, lookUp, {CAdoVariant(QStringLiteral("eight"))}), std::optional<bool>(true));
    ASSERT_TRUE(hold.Open(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(ado::RunStatement(c, insert, {int32_t(9), CAdoVariant(QStringLiteral("nine"))}), std::optional<int64_t>(1));
    EXPECT_EQ(CountNotes(holder), 4);
}

// Every connection waits for a lock up to the busy time-out (five seconds by default).
TEST_F(Connection, AShortLockIsWaitedFor)
{
    const QString path = NewDatabase(QStringLiteral("wait.dat"), kSecretRow);
    auto holder = std::make_unique<CAdoConnection>();
    ASSERT_TRUE(holder->ConnectAccess(path, kPassword));
    ASSERT_TRUE(holder->Execute(QStringLiteral("BEGIN IMMEDIATE")));
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(holder->Execute(QStringLiteral("insert into notes (Body) values ('first')")));
        EXPECT_TRUE(holder->Execute(QStringLiteral("COMMIT")));
    });
    CAdoRecordSet rs(&c);
    EXPECT_TRUE(rs.Open(QStringLiteral("insert into notes (Body) values ('second')")));
    release.join();
    EXPECT_TRUE(LogEntries().isEmpty());
    CAdoRecordSet check(&c);
    EXPECT_EQ(Rows(check, QStringLiteral("select Body from notes order by ID")),
              (QStringList{"TOP-SECRET-MARKER 13800138000", "first", "second"}));
}

// A commit that another connection's read lock holds up past the busy time-out is rolled back
// and reported: the connection is out of the transaction, the next BeginTrans opens a new one
// (not a savepoint in the failed one), and its commit stores only its own work.
TEST_F(Connection, ACommitHeldUpByAReadLockIsRolledBackAndTheNextTransactionStandsAlone)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 100);
    const QString path = NewDatabase(QStringLiteral("commit.dat"), kSecretRow);
    CAdoConnection reader;
    ASSERT_TRUE(reader.ConnectAccess(path, kPassword));
    ASSERT_EQ(reader.BeginTrans(false), 1);
    auto held = std::make_unique<CAdoRecordSet>(&reader);
    ASSERT_TRUE(held->Open(QStringLiteral("select count(*) from notes")));

    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    ASSERT_EQ(c.BeginTrans(), 1);
    ASSERT_TRUE(c.Execute(QStringLiteral("insert into notes (Body) values ('lost')")));
    EXPECT_FALSE(c.CommitTrans());
    EXPECT_TRUE(c.LastFailureIsStore());
    EXPECT_TRUE(c.GetLastError().contains(QLatin1String("database is locked"))) << c.GetLastError().toStdString();
    EXPECT_EQ(c.Object()->TransactionLevel(), 0);
    EXPECT_FALSE(c.RollbackTrans());   // nothing left to roll back, and the cause stays reported
    EXPECT_TRUE(c.GetLastError().contains(QLatin1String("database is locked")));

    EXPECT_EQ(c.BeginTrans(), 1);
    ASSERT_TRUE(c.Execute(QStringLiteral("insert into notes (Body) values ('kept')")));
    held.reset();
    ASSERT_TRUE(reader.RollbackTrans());
    EXPECT_TRUE(c.CommitTrans());
    EXPECT_EQ(c.Object()->TransactionLevel(), 0);

    CAdoConnection check;
    ASSERT_TRUE(check.ConnectAccess(path, kPassword));
    CAdoRecordSet rs(&check);
    EXPECT_EQ(Rows(rs, QStringLiteral("select Body from notes order by ID")),
              (QStringList{"TOP-SECRET-MARKER 13800138000", "kept"}));
}

// A connection whose file was moved away is really gone: the statement reconnects to the
// file now at the path and runs there; with no file there the reconnect fails at once.
TEST_F(Connection, AConnectionReallyGoneReconnects)
{
    const QString path = NewDatabase(QStringLiteral("gone.dat"), kSecretRow);
    const QString moved = path + QStringLiteral(".moved");
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    EXPECT_FALSE(c.IsGone());
    ASSERT_TRUE(QFile::rename(path, moved));
    ASSERT_TRUE(QFile::copy(moved, path));   // another file under the same name
    EXPECT_TRUE(c.IsGone());
    CAdoRecordSet rs(&c);
    EXPECT_TRUE(rs.Open(QStringLiteral("insert into notes (Body) values ('after the move')")));
    QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[2], QStringLiteral("超时状态，重新连接数据库..."));
    EXPECT_EQ(entries[3], QStringLiteral("超时重连，重新连接数据库成功！"));
    EXPECT_FALSE(c.IsGone());
    EXPECT_EQ(CountNotes(c), 2);
    CAdoConnection old;
    ASSERT_TRUE(old.ConnectAccess(moved, kPassword));
    EXPECT_EQ(CountNotes(old), 1);

    ASSERT_TRUE(QFile::remove(path));
    const int before = int(LogEntries().size());
    EXPECT_FALSE(c.Execute(QStringLiteral("insert into notes (Body) values ('nowhere')")));
    entries = LogEntries().mid(before);
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[2], QStringLiteral("超时状态2，重新连接数据库..."));
    EXPECT_EQ(entries.last(), QStringLiteral("超时重连2，重新连接数据库失败，放弃！"));
}

// The key of a file is the password's bytes: any byte string can be one, and a file under an
// earlier password of the same key gets the present one at its next opening, nothing lost.
TEST_F(Connection, KeysAreBytesAndEarlierKeysAreReplacedOnOpening)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(ado::KeyBytes(ado::PasswordFromKeyBytes(all)), all);
    EXPECT_EQ(ado::KeyBytes(QStringLiteral("pa;ss 密码")), QStringLiteral("pa;ss 密码").toUtf8());
    EXPECT_EQ(ado::KeyBytes(QString::fromUtf16(u"\U00010080")), QString::fromUtf16(u"\U00010080").toUtf8());

    // a file keyed with raw bytes that are no UTF-8 opens with the password standing for them
    const QByteArray raw("Im\x9a\xcb@~`\xa5\xf6\x9c", 10);
    const QString rawPassword = ado::PasswordFromKeyBytes(raw);
    const QString path = NewDatabase(QStringLiteral("raw.dat"), kSecretRow, rawPassword);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_key(db, raw.constData(), int(raw.size()));
    EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM notes", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    // a file under an earlier password
    const QString earlier = QStringLiteral("earlier ☃");
    const QString old = NewDatabase(QStringLiteral("old.dat"), kSecretRow, earlier);
    ado::SetEarlierPasswords(rawPassword, {QStringLiteral("other"), earlier});
    {
        CAdoConnection inUse;   // held open here: it cannot be rewritten now, but it opens
        ASSERT_TRUE(inUse.ConnectAccess(old, earlier));
        CAdoConnection c;
        ASSERT_TRUE(c.ConnectAccess(old, rawPassword));
        EXPECT_EQ(CountNotes(c), 1);
    }
    CAdoConnection probe;
    EXPECT_TRUE(probe.ConnectAccess(old, earlier));
    probe.Close();
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(old, rawPassword));
    EXPECT_EQ(CountNotes(c), 1);
    c.Close();
    ado::SetEarlierPasswords(rawPassword, {});
    EXPECT_FALSE(probe.ConnectAccess(old, earlier));
    ASSERT_TRUE(probe.ConnectAccess(old, rawPassword));
    CAdoRecordSet rs(&probe);
    EXPECT_EQ(Rows(rs, QStringLiteral("select Body from notes")), QStringList{"TOP-SECRET-MARKER 13800138000"});
    EXPECT_FALSE(QFile::exists(old + QStringLiteral("t")));
    EXPECT_EQ(Mode(old), 0600);
}

// Opening a file derives its key from the password once: the next connection on the same file
// (a worker's, a reopening) opens with that key as it is, and the key is the one SQLCipher
// gives the password, so a connection keyed with the password reads what it wrote.
TEST_F(Connection, AFilesKeyIsDerivedOnceAndIsTheOneItsPasswordGives)
{
    const QString path = testenv::Path(QStringLiteral("once.dat"));
    ASSERT_TRUE(CAdoConnection::CreateDB(path, kPassword));
    const uint64_t start = ado::KeyDerivations();
    CAdoConnection first;
    ASSERT_TRUE(first.ConnectAccess(path, kPassword));
    EXPECT_EQ(ado::KeyDerivations() - start, 1u);
    {
        CAdoRecordSet rs(&first);
        ASSERT_TRUE(rs.Open(kSecretRow[0]));
    }
    CAdoConnection worker;
    worker.UseFileOf(first);
    ASSERT_TRUE(worker.Open(QString()));
    {
        CAdoRecordSet rs(&worker);
        ASSERT_TRUE(rs.Open(kSecretRow[1]));
    }
    first.Close();
    ASSERT_TRUE(first.Open(QString()));
    EXPECT_EQ(CountNotes(first), 1);
    EXPECT_EQ(ado::KeyDerivations() - start, 1u);
    first.Close();
    worker.Close();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const QByteArray key = ado::KeyBytes(kPassword);
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Body FROM notes", -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "TOP-SECRET-MARKER 13800138000");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// A file attached to a connection is keyed with its own raw key: derived once, then every
// attach (each Send press looks at the kept store so) derives nothing, and the attached file,
// made with the password, reads as written. A wrong key still fails the attach.
TEST_F(Connection, AnAttachedFileIsKeyedWithItsRawKey)
{
    const QString path = NewDatabase(QStringLiteral("main.dat"), {});
    // Made and written with the password, never opened through this layer: no key of it kept.
    const QString other = testenv::Path(QStringLiteral("attached.dat"));
    ASSERT_TRUE(CAdoConnection::CreateDB(other, kPassword));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(other).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const QByteArray key = ado::KeyBytes(kPassword);
        sqlite3_key(db, key.constData(), int(key.size()));
        for (const QString& sql : kSecretRow)
            EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
    }
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    const uint64_t start = ado::KeyDerivations();
    for (int attach = 0; attach < 3; ++attach) {
        ASSERT_TRUE(c.AttachKeyed(other, QStringLiteral("k"))) << c.GetLastError().toStdString();
        CAdoRecordSet rs(&c);
        EXPECT_EQ(Rows(rs, QStringLiteral("select Body from k.notes")), QStringList{"TOP-SECRET-MARKER 13800138000"});
        rs.Close();
        ASSERT_TRUE(c.Detach(QStringLiteral("k")));
        EXPECT_EQ(ado::KeyDerivations() - start, 1u);
    }
    const QString foreign = NewDatabase(QStringLiteral("foreign.dat"), kSecretRow, QStringLiteral("another key"));
    EXPECT_FALSE(c.AttachKeyed(foreign, QStringLiteral("k")));
    EXPECT_TRUE(c.GetLastError().contains(QLatin1String("not a database"))) << c.GetLastError().toStdString();
    EXPECT_TRUE(c.AttachKeyed(other, QStringLiteral("k")));
}

// A first read refused by another program's lock has not tried the key: the raw key made for
// it is not kept, and the next opening derives it again and keeps it once a read succeeds.
TEST_F(Connection, ARawKeyIsKeptOnlyOnceAReadThroughItSucceeded)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = testenv::Path(QStringLiteral("busy.dat"));
    ASSERT_TRUE(CAdoConnection::CreateDB(path, kPassword));   // no key of it kept
    const uint64_t start = ado::KeyDerivations();
    CAdoConnection first;
    {
        LockHolder other(path, kPassword, "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.Holding());
        ASSERT_TRUE(first.ConnectAccess(path, kPassword));   // its key is tried at its first statement
        EXPECT_EQ(ado::KeyDerivations() - start, 1u);
    }
    EXPECT_TRUE(first.Execute(kSecretRow[0]));
    CAdoConnection second;
    ASSERT_TRUE(second.ConnectAccess(path, kPassword));
    EXPECT_EQ(ado::KeyDerivations() - start, 2u);
    CAdoConnection third;
    ASSERT_TRUE(third.ConnectAccess(path, kPassword));
    EXPECT_EQ(ado::KeyDerivations() - start, 2u);
    EXPECT_EQ(CountNotes(third), 0);
}

// Compaction takes an exclusive lock on the file before its copy: another program holding it
// (reading or writing) makes it fail with the file as it was; once released it goes through.
TEST_F(Connection, CompactionNeedsTheFileToItself)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 100);
    const QString path = NewDatabase(QStringLiteral("held.dat"), kSecretRow);
    const QByteArray before = ReadFile(path);
    for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN; SELECT count(*) FROM notes"}) {
        SCOPED_TRACE(begin);
        LockHolder other(path, kPassword, begin);
        ASSERT_TRUE(other.Holding());
        EXPECT_FALSE(CAdoConnection::CompDB(path, kPassword));
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("t")));
    }
    EXPECT_TRUE(CAdoConnection::CompDB(path, kPassword));
    EXPECT_NE(ReadFile(path), before);
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    EXPECT_EQ(CountNotes(c), 1);
}
// A buffer that held a derived key is zeroed before it is given back, whichever way the key
// goes: dropped, replaced by another, emptied, or grown out of by a copy into it.
std::vector<QByteArray> g_released;

void Observe(const char* bytes, size_t size)
{
    g_released.emplace_back(bytes, qsizetype(size));
}

TEST(KeyBuffers, AreZeroedBeforeTheyAreGivenBack)
{
    const auto filled = [](qsizetype size, char value) {
        ado::SecretBytes key(size);
        std::fill(key.Data(), key.Data() + size, value);
        return key;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"dropped", [&] { ado::SecretBytes key = filled(64, 'k'); }},
        {"replaced by a copy", [&] {
             ado::SecretBytes key = filled(64, 'k');
             const ado::SecretBytes other = filled(96, 'o');
             key = other;
         }},
        {"replaced by a move", [&] {
             ado::SecretBytes key = filled(64, 'k');
             key = filled(32, 'o');
         }},
        {"wiped", [&] {
             ado::SecretBytes key = filled(64, 'k');
             key.Wipe();
             EXPECT_TRUE(key.IsEmpty());
             EXPECT_EQ(g_released.size(), 1u);
         }},
    };
    ado::SetKeyReleaseObserver(&Observe);
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        g_released.clear();
        way();
        ASSERT_FALSE(g_released.empty());
        qsizetype bytes = 0;
        for (const QByteArray& buffer : g_released) {
            EXPECT_EQ(buffer, QByteArray(buffer.size(), '\0'));
            bytes += buffer.size();
        }
        EXPECT_GE(bytes, 64);
    }
    ado::SetKeyReleaseObserver(nullptr);
}

}  // namespace

TEST_F(Connection, StatementsRunAgainWithTheirOwnValuesAndSeeSchemaChanges)
{
    const QString path = NewDatabase(QStringLiteral("a.dat"), {QStringLiteral("CREATE TABLE t (ID INTEGER PRIMARY KEY, A TEXT)")});
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    EXPECT_EQ(c.GetLastInsertId(), 0);
    const QString insert = QStringLiteral("insert into t (A) values (?)");
    for (const char* a : {"one", "two", "three"}) {
        CAdoRecordSet rs(&c);
        EXPECT_TRUE(rs.OpenWith(insert, {CAdoVariant(QString::fromLatin1(a))}));
    }
    EXPECT_EQ(c.GetLastInsertId(), 3);

    // The same text open twice at once: each set walks its own rows.
    const QString select = QStringLiteral("select A from t where ID>=? order by ID");
    CAdoRecordSet first(&c);
    CAdoRecordSet second(&c);
    ASSERT_TRUE(first.OpenWith(select, {CAdoVariant(int32_t(1))}));
    ASSERT_TRUE(second.OpenWith(select, {CAdoVariant(int32_t(3))}));
    const auto text = [](CAdoRecordSet& rs, int column) {
        CAdoVariant v;
        rs.GetCollect(column, v);
        return v.Text();
    };
    EXPECT_EQ(text(first, 0), QStringLiteral("one"));
    EXPECT_EQ(text(second, 0), QStringLiteral("three"));
    first.MoveNext();
    EXPECT_EQ(text(first, 0), QStringLiteral("two"));
    second.MoveNext();
    EXPECT_TRUE(second.IsEOF());
    first.Close();
    second.Close();

    // A statement opened before a column was added describes the new column afterwards.
    {
        CAdoRecordSet rs(&c);
        ASSERT_TRUE(rs.Open(QStringLiteral("select * from t")));
        EXPECT_EQ(rs.GetFieldsCount(), 2);
    }
    EXPECT_TRUE(c.Execute(QStringLiteral("alter table t add column B text default 'b'")));
    {
        CAdoRecordSet rs(&c);
        ASSERT_TRUE(rs.Open(QStringLiteral("select * from t")));
        EXPECT_EQ(rs.GetFieldsCount(), 3);
        EXPECT_EQ(text(rs, 2), QStringLiteral("b"));
    }
    // A failed insert leaves the last key as it was.
    {
        CAdoRecordSet rs(&c);
        EXPECT_FALSE(rs.OpenWith(QStringLiteral("insert into t (ID, A) values (?, ?)"),
                                 {CAdoVariant(int32_t(1)), CAdoVariant(QStringLiteral("dup"))}));
    }
    EXPECT_EQ(c.GetLastInsertId(), 3);
    c.Close();
    EXPECT_EQ(c.GetLastInsertId(), 0);
}
