/*
 * Checks a status log that writes one stamped line per message into a file named after the prefix
 * and the day. The clock is frozen so that stamps and file names are exact, and the files are read
 * back as raw bytes to pin down line ends and encoding. A log needs Init before its first write,
 * and a line that cannot be written is reported by a false result.
 */
#include "TestEnv.h"

#include "platform/Clock.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a missing log fails the comparison.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(SAStatusLog, LineFormatDailyFilesAndCodePage)
{
    platform::Clock::Freeze(QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)));
    SAStatusLog log;
    EXPECT_FALSE(log.WriteText(QStringLiteral("before init")));
    log.Init(QStringLiteral("Log"), QStringLiteral("SqlError_U"));
    EXPECT_TRUE(log.Write("%s=%d", "a", 5));
    EXPECT_TRUE(log.WriteText(QStringLiteral("短信 100%s")));   // literal, '%' kept
    EXPECT_TRUE(log.WriteText(QString()));
    const QString day1 = testenv::Path(QStringLiteral("Log/SqlError_U_20240105.log"));
    // The two Chinese characters take two bytes each, as in the ANSI code page, where UTF-8 would
    // need three. An empty message still gets its stamped line.
    EXPECT_EQ(ReadAll(day1), QByteArray("2024-01-05 09:03:07 : a=5\r\n"
                                        "2024-01-05 09:03:07 : \xB6\xCC\xD0\xC5 100%s\r\n"
                                        "2024-01-05 09:03:07 : \r\n"));

    // There is no second Init: the same object must move to the new day's file by itself.
    platform::Clock::Freeze(QDateTime(QDate(2024, 1, 6), QTime(0, 0, 1)));
    EXPECT_TRUE(log.WriteText(QStringLiteral("next")));
    EXPECT_EQ(ReadAll(testenv::Path(QStringLiteral("Log/SqlError_U_20240106.log"))),
              QByteArray("2024-01-06 00:00:01 : next\r\n"));
}

TEST(SAStatusLog, WithSourceAndLongMessages)
{
    platform::Clock::Freeze(QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)));
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    EXPECT_TRUE(log.WriteWithSource(QStringLiteral("T"), "src/public/des/Des.cpp", "Decrypt", 120));
    EXPECT_TRUE(log.WriteText(QString(5000, QLatin1Char('x'))));
    const QByteArray all = ReadAll(testenv::Path(QStringLiteral("Log/AppError_20240105.log")));
    const QList<QByteArray> lines = all.split('\n');
    // Splitting at the line feed leaves the carriage return on each line.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QByteArray("2024-01-05 09:03:07 : T src/public/des/Des.cpp,Decrypt,120\r"));
    // The 22 is 19 characters of date and time plus " : ", so the 5000 characters are cut to 2999
    // and the line totals 3022.
    EXPECT_EQ(lines[1].size(), qsizetype(22 + 2999 + 1));   // stamp, cut message, CR
}

TEST(SAStatusLog, FolderThatCannotBeCreatedLosesTheLine)
{
    // A plain file already holding the name Log keeps the folder from being created.
    QFile blocker(testenv::Path(QStringLiteral("Log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    blocker.close();
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    EXPECT_FALSE(log.WriteText(QStringLiteral("lost")));
}
