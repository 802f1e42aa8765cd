#include "DbTestUtil.h"

#include "platform/Config.h"
#include "public/ado/AdoConvert.h"

#include <QFileInfo>

#include <thread>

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

// Another connection holds the file's write lock: each attempt times out, the set reconnects
// and tries again, three attempts in all.
TEST_F(Connection, TimeOutsReconnectAndRetryThreeTimes)
{
    platform::Config::Set(QStringLiteral("LocalDatabase/BusyTimeoutMs"), 30);
    const QString path = NewDatabase(QStringLiteral("busy.dat"), kSecretRow);
    CAdoConnection holder;
    ASSERT_TRUE(holder.ConnectAccess(path, kPassword));
    CAdoRecordSet hold(&holder);
    ASSERT_TRUE(hold.Open(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(hold.Open(QStringLiteral("insert into notes (Body) values ('held')")));

    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    CAdoRecordSet rs(&c);
    EXPECT_TRUE(rs.Open(QStringLiteral("select * from notes")));   // reading is not blocked
    EXPECT_FALSE(rs.Open(QStringLiteral("delete from notes")));
    QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 12);
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(entries[attempt * 4], "delete from notes");
        EXPECT_TRUE(entries[attempt * 4 + 1].contains(QLatin1String("State: HYT00, Native: 5")));
        EXPECT_EQ(entries[attempt * 4 + 2], QStringLiteral("超时状态，重新连接数据库..."));
        EXPECT_EQ(entries[attempt * 4 + 3], QStringLiteral("超时重连，重新连接数据库成功！"));
    }
    EXPECT_TRUE(c.IsOpen());

    // once the lock is gone the same statement runs
    ASSERT_TRUE(hold.Open(QStringLiteral("COMMIT")));
    EXPECT_TRUE(rs.Open(QStringLiteral("delete from notes where Body='held'")));
    EXPECT_EQ(CountNotes(c), 1);

    // a reconnect that fails ends the retries at once
    CAdoConnection lost;
    const QString copy = testenv::Path(QStringLiteral("gone.dat"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(lost.ConnectAccess(copy, kPassword));
    CAdoRecordSet onLost(&lost);
    CAdoConnection lockCopy;
    ASSERT_TRUE(lockCopy.ConnectAccess(copy, kPassword));
    CAdoRecordSet lockIt(&lockCopy);
    ASSERT_TRUE(lockIt.Open(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_TRUE(lockIt.Open(QStringLiteral("insert into notes (Body) values ('held')")));
    ASSERT_TRUE(QFile::rename(copy, copy + QStringLiteral(".moved")));
    const int before = int(LogEntries().size());
    EXPECT_FALSE(onLost.Open(QStringLiteral("delete from notes")));
    entries = LogEntries().mid(before);
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries[2], QStringLiteral("超时状态，重新连接数据库..."));
    EXPECT_EQ(entries.last(), QStringLiteral("超时重连，重新连接数据库失败，放弃！"));
}
}  // namespace
