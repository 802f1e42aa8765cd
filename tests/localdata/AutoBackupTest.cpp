#include "DiskFault.h"
#include "LocalDataTestUtil.h"

#include "foundation/localdata/AutoBackup.h"
#include "foundation/localdata/LocalFiles.h"
#include "platform/Clock.h"
#include "shell/ConnectionSettings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

using namespace localdata;
using namespace localtest;

namespace {

const QDate kToday(2024, 6, 10);
const QString kBookColumns = QStringLiteral(
    "UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, Addr, Job, Tel, Fax, Email, Mobile, QQ, CreateTime, BZ");

class AutoBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::Freeze(QDateTime(kToday, QTime(12, 0)));
        ConnectionSettings settings{};
        shell::SetDefaultSettings(settings);
        CAdoRecordSet rsA, rsB;
        ASSERT_TRUE(OpenAccountDatabase(Files(), live, rsA, rsB, settings, {}).Ok());
        // A public book of 1203 rows (more than two batches) and a personal book of 3; the
        // remarks are longer than any width.
        ASSERT_TRUE(Exec(live, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1203) "
                                              "INSERT INTO gaddress (UserID, UserType, GroupID, Name, Mobile, Birthday, CreateTime, BZ) "
                                              "SELECT i*10, '1', 'A', '公' || i, '139' || i, NULL, '2024-01-01 08:00:00', "
                                              "printf('%0300d', i) FROM n")));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(Exec(live, QStringLiteral("insert into paddress (UserType, GroupID, Name, Ltd, Addr, Mobile, Birthday) "
                                                  "values ('1', 'B', ?, 'ltd', 'addr', '138', '1980-02-03 00:00:00')"),
                             {QStringLiteral("私%1").arg(i)}));
        live.Close();
    }

    QString CopyPath(const QString& book, const QDate& date) const
    {
        return AutoBookCopyPath(AutoBackupFolder(testenv::Home()), book, date);
    }

    QStringList Book(const QString& path, const QString& table)
    {
        CAdoConnection c;
        if (!Connect(c, path))
            return {QStringLiteral("<cannot open>")};
        return Query(c, QStringLiteral("select %1 from %2 order by rowid").arg(kBookColumns, table));
    }

    CAdoConnection live;
};

}  // namespace

TEST(AutoBackupPruning, WhichCopiesGo)
{
    struct Case {
        int daysBack;
        QDate date;
        bool pruned;
    };
    const Case cases[] = {
        {0, QDate(2024, 6, 10), true},    // today's copy is made anew
        {5, QDate(2024, 6, 5), false},
        {6, QDate(2024, 6, 4), true},
        {9, QDate(2024, 6, 1), false},    // the 1st of a month
        {100, QDate(2024, 3, 1), false},
        {101, QDate(2024, 3, 1), true},
        {6, QDate(2024, 5, 15), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPrunedCopy(c.daysBack, c.date), c.pruned) << c.daysBack;
}

TEST_F(AutoBackupTest, CopiesTheBookAndPrunesOldCopies)
{
    const QString folder = AutoBackupFolder(testenv::Home());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QList<int> daysBack = {0, 1, 5, 6, 9, 40, 41, 100, 101, 199, 200};
    for (int d : daysBack) {
        QFile f(CopyPath(QStringLiteral("GAddress"), kToday.addDays(-d)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // Copies of the other book are not touched.
    QFile(CopyPath(QStringLiteral("PAddress"), kToday.addDays(-6))).open(QIODevice::WriteOnly);

    const std::atomic<int> running{1};
    ASSERT_TRUE(AutoBackupBook(Files(), QStringLiteral("GAddress"), running, kToday));

    // Left: today's new copy, 1 and 5 (the last five days), 9 and 40 (2024-06-01, 2024-05-01),
    // 200 (never looked at); 101 days back is 2024-03-01 but beyond 100 days.
    QStringList left;
    for (int d : daysBack) {
        if (QFileInfo::exists(CopyPath(QStringLiteral("GAddress"), kToday.addDays(-d))))
            left << QString::number(d);
    }
    EXPECT_EQ(left, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("9"),
                                 QStringLiteral("40"), QStringLiteral("200")}));
    EXPECT_TRUE(QFileInfo::exists(CopyPath(QStringLiteral("PAddress"), kToday.addDays(-6))));

    // Today's copy: the public book's rows in table paddress, each value whole, numbered anew.
    const QString copy = CopyPath(QStringLiteral("GAddress"), kToday);
    const QStringList rows = Book(copy, QStringLiteral("paddress"));
    ASSERT_TRUE(Connect(live, LivePath()));
    EXPECT_EQ(rows, Query(live, QStringLiteral("select %1 from gaddress order by rowid").arg(kBookColumns)));
    EXPECT_EQ(rows.size(), 1203);
    CAdoConnection c;
    ASSERT_TRUE(Connect(c, copy));
    EXPECT_EQ(Query(c, QStringLiteral("select min(UserID), max(UserID), max(length(BZ)) from paddress")),
              QStringList{QStringLiteral("1|1203|300")});
    EXPECT_EQ(dbtest::Mode(copy), 0600);
    EXPECT_EQ(dbtest::Mode(folder), 0700);
}

// A copy of the book killed midway left its temporary files under that day's name, which no
// later copy takes: the next copy of the book removes them, and leaves every other file.
TEST_F(AutoBackupTest, ACopyRemovesWhatKilledCopiesOfItsBookLeft)
{
    const QString folder = AutoBackupFolder(testenv::Home());
    const QStringList leftovers{QStringLiteral("GAddress_20240601.dat.new"), QStringLiteral("GAddress_20240601.dat.new-journal"),
                                QStringLiteral("GAddress_20240509.dat.new")};
    const QStringList others{QStringLiteral("GAddress_20240601.dat"), QStringLiteral("PAddress_20240601.dat.new"),
                             QStringLiteral("GAddress_backup.dat.new"), QStringLiteral("GAddress_20240601.dat.old")};
    MakeFiles(folder, leftovers + others);
    const std::atomic<int> running{1};
    ASSERT_TRUE(AutoBackupBook(Files(), QStringLiteral("GAddress"), running, kToday));
    EXPECT_EQ(FilesLeft(folder, leftovers), QStringList());
    EXPECT_EQ(FilesLeft(folder, others), others);
    EXPECT_TRUE(QFileInfo::exists(CopyPath(QStringLiteral("GAddress"), kToday)));
}

TEST_F(AutoBackupTest, WorkerCopiesBothBooks)
{
    std::atomic<int> running{1};
    AutoBackupWorker worker;
    ASSERT_TRUE(worker.Start(Files(), running, 1, 10));
    EXPECT_FALSE(worker.Start(Files(), running));
    ASSERT_TRUE(worker.Wait(60000));
    EXPECT_EQ(worker.Result(), 0);
    EXPECT_EQ(Book(CopyPath(QStringLiteral("GAddress"), kToday), QStringLiteral("paddress")).size(), 1203);
    const QStringList personal = Book(CopyPath(QStringLiteral("PAddress"), kToday), QStringLiteral("paddress"));
    ASSERT_EQ(personal.size(), 3);
    EXPECT_EQ(personal[0], QStringLiteral("1|B|私1|||1980-02-03 00:00:00|ltd|addr|||||138|||"));
}

TEST_F(AutoBackupTest, ClosingDuringTheWaitMakesNoCopy)
{
    std::atomic<int> running{1};
    AutoBackupWorker worker;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(worker.Start(Files(), running));   // ten steps of a second
    QThread::msleep(100);
    running = 0;
    ASSERT_TRUE(worker.Wait(5000));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(worker.Result(), 0);
    EXPECT_FALSE(QFileInfo::exists(AutoBackupFolder(testenv::Home())));
}

TEST_F(AutoBackupTest, StoppedFlagEndsTheCopyEarly)
{
    // Today's copy of an earlier login, and a copy the pruning would remove.
    const QString folder = AutoBackupFolder(testenv::Home());
    const QStringList earlier{QStringLiteral("GAddress_20240610.dat"), QStringLiteral("GAddress_20240604.dat")};
    MakeFiles(folder, earlier);
    const std::atomic<int> stopped{0};
    // Nothing is pruned, and the copy begun is not whole: it does not take today's name.
    EXPECT_FALSE(AutoBackupBook(Files(), QStringLiteral("GAddress"), stopped, kToday));
    EXPECT_EQ(FilesLeft(folder, earlier), earlier);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{earlier[1], earlier[0]}));
    EXPECT_FALSE(AutoBackupBook(Files(), QStringLiteral("Other"), stopped, kToday));
    // Closing is no failure: nothing is logged.
    EXPECT_TRUE(testenv::LogLines(QStringLiteral("AppError")).isEmpty());
}

// The disk refuses one write or flush of the copy, at each in turn, once (EIO) or from then on
// (a full disk): today's copy of an earlier login stays byte for byte and the log names the
// copy, or the new copy is in place whole; nothing else of it is left in the folder.
TEST_F(AutoBackupTest, ACopyTheDiskRefusesLeavesTodaysCopyAsItWas)
{
    using testenv::DiskFault;
    const std::atomic<int> running{1};
    const QString folder = AutoBackupFolder(testenv::Home());
    const QString today = CopyPath(QStringLiteral("PAddress"), kToday);
    ASSERT_TRUE(AutoBackupBook(Files(), QStringLiteral("PAddress"), running, kToday));
    const QByteArray earlier = dbtest::ReadFile(today);
    ASSERT_TRUE(Connect(live, LivePath()));
    ASSERT_TRUE(Exec(live, QStringLiteral("insert into paddress (UserType, GroupID, Name) values ('1', 'B', '私4')")));
    const QStringList rows = Query(live, QStringLiteral("select %1 from paddress order by rowid").arg(kBookColumns));
    live.Close();
    ASSERT_EQ(rows.size(), 4);

    for (const testenv::Refusal& f : testenv::kRefusals) {
        int calls = 0;
        {
            const DiskFault count(folder, f.call, DiskFault::kNever, f.error, f.lasting);
            ASSERT_TRUE(AutoBackupBook(Files(), QStringLiteral("PAddress"), running, kToday));
            calls = count.Seen();
        }
        ASSERT_GT(calls, 0);
        int refused = 0;
        int tried = 0;
        // The template's export writes its pages one by one (some 160 writes, alike): one in 32 of
        // them is refused; every write and flush of the last 24 (the fill, its journal, the
        // put in place) is.
        for (int at = 0; at < calls; at += calls - at > 24 ? 32 : 1) {
            ++tried;
            SCOPED_TRACE(testing::Message() << int(f.call) << " " << std::strerror(f.error) << " at " << at);
            dbtest::WriteFile(today, earlier);
            const qsizetype logged = testenv::LogLines(QStringLiteral("AppError")).size();
            bool made = false;
            {
                const DiskFault fault(folder, f.call, at, f.error, f.lasting);
                made = AutoBackupBook(Files(), QStringLiteral("PAddress"), running, kToday);
                ASSERT_TRUE(fault.Struck());
            }
            const QList<QByteArray> log = testenv::LogLines(QStringLiteral("AppError"));
            if (made) {
                EXPECT_EQ(Book(today, QStringLiteral("paddress")), rows);
                EXPECT_EQ(log.size(), logged);
            } else {
                ++refused;
                EXPECT_TRUE(dbtest::ReadFile(today) == earlier);
                ASSERT_EQ(log.size(), logged + 1) << log.join('\n').toStdString();
                EXPECT_TRUE(log.last().contains("PAddress_20240610.dat")) << log.last().toStdString();
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("PAddress_20240610.dat")});
        }
        // Every write of the copy is one it needs.
        if (f.call == DiskFault::Call::Write) {
            EXPECT_EQ(refused, tried);
        }
    }
}
