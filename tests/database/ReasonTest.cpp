// What the user reads after "错误原因：" (and in a row's "未能保存：" cell) when the database
// refuses a step: the cause in Chinese words, the driver's own text after it, on one line.
#include "DbTestUtil.h"

#include "platform/Config.h"
#include "public/ado/AdoReason.h"

#include <QFile>

#include <functional>

using namespace dbtest;

namespace {

// One way to make a step fail. The failing step has to be the last thing `fail` does on `c`,
// because the reason is read from the connection afterwards.
struct Cause {
    const char* name;
    // Makes a step on `c` fail; `path` is a database with a table "notes".
    std::function<void(CAdoConnection& c, const QString& path)> fail;
    QString reason;
};

void Connect(CAdoConnection& c, const QString& path)
{
    ASSERT_TRUE(c.ConnectAccess(path, kPassword)) << c.GetLastError().toStdString();
}

TEST(Reasons, EachCommonCauseReadsInChineseWithTheDriversDetailOnOneLine)
{
    // Set before any case connects. In the first case the lock is still held when the insert is
    // tried, so a long wait could not help it.
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const std::vector<Cause> causes = {
        {"another connection holds the database",
         [](CAdoConnection& c, const QString& path) {
             Connect(c, path);
             // BEGIN IMMEDIATE takes SQLite's write lock without changing anything. The holder
             // lives to the end of the lambda, so the lock outlasts the insert below.
             LockHolder other(path, kPassword, "BEGIN IMMEDIATE");
             ASSERT_TRUE(other.Holding());
             EXPECT_FALSE(c.Execute(QStringLiteral("insert into notes (Body) values ('x')")));
         },
         QStringLiteral("数据库正被其他程序占用或已锁定（database is locked）")},
        {"a file beside it cannot be made",
         [](CAdoConnection& c, const QString& path) {
             // The journal's name leads into a folder that is not there.
             ASSERT_TRUE(QFile::link(path + QStringLiteral("-gone/journal"), path + QStringLiteral("-journal")));
             // Connecting still succeeds, because SQLite makes the journal at the first write and
             // not on opening.
             Connect(c, path);
             EXPECT_FALSE(c.Execute(QStringLiteral("insert into notes (Body) values ('x')")));
         },
         QStringLiteral("数据库文件无法打开或创建（unable to open database file）")},
        {"the connection may only read",
         [](CAdoConnection& c, const QString& path) {
             Connect(c, path);
             ASSERT_TRUE(c.Execute(QStringLiteral("PRAGMA query_only=1")));
             EXPECT_FALSE(c.Execute(QStringLiteral("insert into notes (Body) values ('x')")));
         },
         QStringLiteral("数据库为只读，不能写入（attempt to write a readonly database）")},
        {"a trigger refuses the record",
         [](CAdoConnection& c, const QString& path) {
             Connect(c, path);
             // The text given to RAISE becomes the driver's message, so it comes back unchanged
             // between the brackets.
             ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON notes "
                                                  "BEGIN SELECT RAISE(ABORT, 'refused by the check'); END")));
             EXPECT_FALSE(c.Execute(QStringLiteral("insert into notes (Body) values ('x')")));
         },
         QStringLiteral("数据库的规则拒绝了该记录（refused by the check）")},
        {"a constraint refuses the record",
         [](CAdoConnection& c, const QString& path) {
             Connect(c, path);
             // ID 1 is taken by the row each database starts with.
             EXPECT_FALSE(c.Execute(QStringLiteral("insert into notes (ID, Body) values (1, 'again')")));
         },
         QStringLiteral("数据库的规则拒绝了该记录（UNIQUE constraint failed: notes.ID）")},
        {"the disk is full",
         [](CAdoConnection& c, const QString& path) {
             Connect(c, path);
             CAdoRecordSet rs(&c);
             ASSERT_TRUE(rs.Open(QStringLiteral("PRAGMA max_page_count=8")));
             rs.Close();
             EXPECT_FALSE(c.Execute(QStringLiteral("insert into notes (Body) values (zeroblob(100000))")));
         },
         QStringLiteral("磁盘已满（database or disk is full）")},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.name);
        // Each cause gets its own file, such as "the-disk-is-full.dat", so a trigger or journal
        // link left by one case cannot disturb the next.
        const QString path = NewDatabase(QString::fromLatin1(cause.name).replace(QLatin1Char(' '), QLatin1Char('-')) + ".dat",
                                         {QStringLiteral("CREATE TABLE notes (ID INTEGER PRIMARY KEY, Body BLOB)"),
                                          QStringLiteral("INSERT INTO notes (ID, Body) VALUES (1, 'first')")});
        CAdoConnection c;
        cause.fail(c, path);
        EXPECT_EQ(ado::ReasonOf(c), cause.reason);
    }
    // The driver's text is kept on the reason's one line.
    EXPECT_EQ(ado::Reason(SQLITE_IOERR_WRITE, QStringLiteral("disk I/O error\r\nState: 08S01\n")),
              QStringLiteral("读写数据库文件出错（disk I/O error State: 08S01）"));
}

}  // namespace
