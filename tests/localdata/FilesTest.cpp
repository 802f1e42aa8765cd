/*
 * Checks how account and backup files are named and how database files are copied or moved aside.
 * The naming tests compare strings, apart from the search for a free name, which looks at the
 * disk. The others create real files in the test folder and look at the contents, the permissions
 * and what is left after a failure.
 */
#include "LocalDataTestUtil.h"

#include "foundation/localdata/LocalFiles.h"

#include <QDateTime>
#include <QFileInfo>

using namespace localdata;
using namespace localtest;

TEST(LocalFiles, AccountFileNames)
{
    struct Case {
        int32_t corp;
        QString user;
        std::optional<QString> stem;
    };
    // Each slash or backslash becomes one underscore, so "/\" gives two after the one that follows
    // the number. An empty name or one with a NUL character has no stem at all.
    const Case cases[] = {
        {100000, QStringLiteral("ab/c"), QStringLiteral("100000_ab_c")},
        {100000, QStringLiteral("ab\\c"), QStringLiteral("100000_ab_c")},   // the same file as ab/c
        {100000, QStringLiteral("/\\"), QStringLiteral("100000___")},
        {7, QStringLiteral("张三"), QStringLiteral("7_张三")},
        // dots cannot leave the folder behind "<corp>_"
        {7, QStringLiteral("li..wei"), QStringLiteral("7_li..wei")},
        {7, QStringLiteral(".."), QStringLiteral("7_..")},
        {7, QStringLiteral("../x"), QStringLiteral("7_.._x")},
        {7, QStringLiteral("..\\.."), QStringLiteral("7_.._..")},
        {7, QString(), std::nullopt},
        {7, QStringLiteral("a") + QChar(0) + QStringLiteral("b"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        EXPECT_EQ(AccountFileStem(c.corp, c.user), c.stem);
        // The folder is passed once without and once with a trailing slash; both must give a path
        // with a single separator.
        const auto live = LiveDatabasePath(QStringLiteral("/data"), c.corp, c.user);
        const auto bak = LogBackupFolder(QStringLiteral("/data/"), c.corp, c.user);
        // Both paths must be missing exactly when the stem is. The check stops the test, because
        // the values are dereferenced below.
        ASSERT_EQ(live.has_value(), c.stem.has_value());
        ASSERT_EQ(bak.has_value(), c.stem.has_value());
        if (c.stem) {
            EXPECT_EQ(*live, QStringLiteral("/data/") + *c.stem + QStringLiteral(".dat"));
            EXPECT_EQ(*bak, QStringLiteral("/data/Bak_") + *c.stem);
        }
    }
}

TEST(LocalFiles, BackupNames)
{
    // Hour and minute are padded to two digits and joined by an underscore, so 8:05 becomes 08_05.
    EXPECT_EQ(AutoLogBackupFileName(QDateTime(QDate(2024, 3, 7), QTime(8, 5))),
              QStringLiteral("SmsLog_自动备份20240307 08_05.bak"));
    EXPECT_EQ(AutoBookCopyPath(QStringLiteral("/d/AutoBackAddress"), QStringLiteral("GAddress"), QDate(2024, 1, 2)),
              QStringLiteral("/d/AutoBackAddress/GAddress_20240102.dat"));
    EXPECT_EQ(AutoBackupFolder(QStringLiteral("/d/")), QStringLiteral("/d/AutoBackAddress"));

    const QString first = testenv::Path(QStringLiteral("SmsLog_x.bak"));
    EXPECT_EQ(FreeFileName(first), first);
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough to make the name taken.
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = FreeFileName(first);
    EXPECT_EQ(second, testenv::Path(QStringLiteral("SmsLog_x_2.bak")));
    QFile(second).open(QIODevice::WriteOnly);
    // The question is again about the first name, so the count goes on to _3 and does not yield
    // _2_2.
    EXPECT_EQ(FreeFileName(first), testenv::Path(QStringLiteral("SmsLog_x_3.bak")));
}

// Every copy of the template is a fresh keyed export: the same tables and rows, a salt of its
// own, readable by the user alone.
TEST(LocalFiles, TemplateCopiesAreFreshKeyedExports)
{
    const QString source = TemplatePath();
    {
        // The scope closes this connection before the template is copied, with the extra row
        // already in the file.
        CAdoConnection t;
        ASSERT_TRUE(Connect(t, source));
        ASSERT_TRUE(Exec(t, QStringLiteral("insert into smsdy (Msg, Type) values ('shipped', '1')")));
    }
    const QString target = testenv::Path(QStringLiteral("target.dat"));
    const QString other = testenv::Path(QStringLiteral("other.dat"));
    // The last argument says whether an existing target may be replaced. Neither target exists
    // yet, so false does not stop these copies.
    ASSERT_TRUE(CopyTemplateTo(source, target, false));
    ASSERT_TRUE(CopyTemplateTo(source, other, false));
    // SQLCipher keeps a file's salt in its first 16 bytes
    EXPECT_NE(ReadFile(target).left(16), ReadFile(source).left(16));
    EXPECT_NE(ReadFile(target).left(16), ReadFile(other).left(16));
    EXPECT_EQ(dbtest::Mode(target), 0600);
    CAdoConnection copy;
    ASSERT_TRUE(Connect(copy, target));
    CAdoConnection shipped;
    ASSERT_TRUE(Connect(shipped, source));
    // The stored SQL text is compared as well, so columns and indexes must match, not just table
    // names.
    const QString tables = QStringLiteral("select type, name, sql from sqlite_master order by name");
    EXPECT_EQ(Query(copy, tables), Query(shipped, tables));
    EXPECT_EQ(Query(copy, QStringLiteral("select Msg from smsdy")), QStringList{"shipped"});
    // The connection has to let go of the file before its contents are overwritten below.
    copy.Close();

    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    // Without leave to replace, the call fails and the existing bytes stay. With it, the four
    // bytes give way to a full database holding the one row again.
    EXPECT_FALSE(CopyTemplateTo(source, target, false));
    EXPECT_EQ(ReadFile(target), QByteArray("kept"));
    EXPECT_TRUE(CopyTemplateTo(source, target, true));
    ASSERT_TRUE(Connect(copy, target));
    EXPECT_EQ(Count(copy, QStringLiteral("smsdy")), 1);

    // no template, or one that does not open with the password: no file
    const QString garbage = testenv::Path(QStringLiteral("garbage.dat"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // Replacing is allowed here, so a failure can only come from the source. Neither the target
    // nor its .new file may remain.
    for (const QString& bad : {testenv::Path(QStringLiteral("missing")), garbage}) {
        EXPECT_FALSE(CopyTemplateTo(bad, testenv::Path(QStringLiteral("t2")), true));
        EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("t2"))));
        EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("t2.new"))));
    }
}

TEST(LocalFiles, KeepAsideTakesTheJournalAlong)
{
    const QString db = testenv::Path(QStringLiteral("1_u.dat"));
    // The database and its journal get different contents, so a mix-up in the move would show.
    for (const auto& [path, bytes] : {std::pair{db, QByteArray("data")}, std::pair{db + QStringLiteral("-journal"), QByteArray("journal")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString kept = KeepDatabaseAside(db);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.startsWith(db + QStringLiteral(".bad-")));
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("-journal")));
    EXPECT_EQ(ReadFile(kept), QByteArray("data"));
    // SQLite finds a journal by the database's name plus "-journal", so the pair must keep
    // matching names after the move.
    EXPECT_EQ(ReadFile(kept + QStringLiteral("-journal")), QByteArray("journal"));
    EXPECT_EQ(dbtest::Mode(kept), 0600);
    EXPECT_EQ(dbtest::Mode(kept + QStringLiteral("-journal")), 0600);

    // A second damaged file of the same second gets a name of its own.
    QFile(db).open(QIODevice::WriteOnly);
    // This time there is no journal, and the move still works.
    const QString again = KeepDatabaseAside(db);
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, kept);
    // With no file to move, the result is an empty string.
    EXPECT_EQ(KeepDatabaseAside(testenv::Path(QStringLiteral("none.dat"))), QString());
}
