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
    const Case cases[] = {
        {100000, QStringLiteral("ab/c"), QStringLiteral("100000_ab_c")},
        {100000, QStringLiteral("ab\\c"), QStringLiteral("100000_ab_c")},   // the same file as ab/c
        {100000, QStringLiteral("/\\"), QStringLiteral("100000___")},
        {7, QStringLiteral("张三"), QStringLiteral("7_张三")},
        {7, QString(), QStringLiteral("7_")},
        {7, QStringLiteral(".."), std::nullopt},
        {7, QStringLiteral("../x"), std::nullopt},
        {7, QStringLiteral("a") + QChar(0) + QStringLiteral("b"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        EXPECT_EQ(AccountFileStem(c.corp, c.user), c.stem);
        const auto live = LiveDatabasePath(QStringLiteral("/data"), c.corp, c.user);
        const auto bak = LogBackupFolder(QStringLiteral("/data/"), c.corp, c.user);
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
    EXPECT_EQ(AutoLogBackupFileName(QDateTime(QDate(2024, 3, 7), QTime(8, 5))),
              QStringLiteral("SmsLog_自动备份20240307 08_05.bak"));
    EXPECT_EQ(AutoBookCopyPath(QStringLiteral("/d/AutoBackAddress"), QStringLiteral("GAddress"), QDate(2024, 1, 2)),
              QStringLiteral("/d/AutoBackAddress/GAddress_20240102.dat"));
    EXPECT_EQ(AutoBackupFolder(QStringLiteral("/d/")), QStringLiteral("/d/AutoBackAddress"));

    const QString first = testenv::Path(QStringLiteral("SmsLog_x.bak"));
    EXPECT_EQ(FreeFileName(first), first);
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = FreeFileName(first);
    EXPECT_EQ(second, testenv::Path(QStringLiteral("SmsLog_x_2.bak")));
    QFile(second).open(QIODevice::WriteOnly);
    EXPECT_EQ(FreeFileName(first), testenv::Path(QStringLiteral("SmsLog_x_3.bak")));
}

TEST(LocalFiles, TemplateCopyReplacesOnlyWhenAsked)
{
    const QString source = testenv::Path(QStringLiteral("source"));
    const QString target = testenv::Path(QStringLiteral("target"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 << 20, 'T'));   // more than one read
    }
    ASSERT_TRUE(CopyTemplateTo(source, target, false));
    EXPECT_EQ(ReadFile(target), ReadFile(source));

    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    EXPECT_FALSE(CopyTemplateTo(source, target, false));
    EXPECT_EQ(ReadFile(target), QByteArray("kept"));
    EXPECT_TRUE(CopyTemplateTo(source, target, true));
    EXPECT_EQ(ReadFile(target), ReadFile(source));

    EXPECT_FALSE(CopyTemplateTo(testenv::Path(QStringLiteral("missing")), testenv::Path(QStringLiteral("t2")), true));
    EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("t2"))));
}

TEST(LocalFiles, KeepAsideTakesTheJournalAlong)
{
    const QString db = testenv::Path(QStringLiteral("1_u.dat"));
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
    EXPECT_EQ(ReadFile(kept + QStringLiteral("-journal")), QByteArray("journal"));

    // A second damaged file of the same second gets a name of its own.
    QFile(db).open(QIODevice::WriteOnly);
    const QString again = KeepDatabaseAside(db);
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, kept);
    EXPECT_EQ(KeepDatabaseAside(testenv::Path(QStringLiteral("none.dat"))), QString());
}
