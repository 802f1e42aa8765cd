/*
 * Tests the size check of the sending log and the row move beneath it. A test fills smslog in a
 * newly opened account database, runs CheckSmsLogSize through Check or calls MoveSmsLogRows
 * directly, then compares the live table, the backup file, the recorded prompts and the settings.
 * The clock is frozen before the check, so the backup's name is known in advance. Where the
 * question is expected, its answer has to be queued before the check. The failure tests share one
 * rule: rows move whole, or both files stay as they were.
 */
#include "LocalDataTestUtil.h"

#include "foundation/localdata/LocalFiles.h"
#include "public/ado/AdoEngine.h"
#include "foundation/localdata/SmsLogArchive.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/ConnectionSettings.h"

#include <QDir>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

using namespace localdata;
using namespace localtest;
using platform::Prompts;

namespace {

// The backup's name carries this time down to the minute: 07:08:09 becomes "07_08" in BackupPath,
// and the seconds are dropped.
const QDateTime kSmsLogNow(QDate(2024, 5, 6), QTime(7, 8, 9));
// SmsID stands first because the comparison after a move takes it from the first "|" field, and
// the order by SmsID makes lists from different moments directly comparable.
const QString kRowSql = QStringLiteral(
    "select SmsID, SendID, Sender, SendNum, Recver, RecvNum, Msg, Status, SubTime, SendTime, RecvTime, KF "
    "from smslog order by SmsID");

// The record sets are declared after the connection, so they are destroyed before it.
class SmsLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::Freeze(kSmsLogNow);
        shell::SetDefaultSettings(settings);
        ASSERT_TRUE(OpenAccountDatabase(Files(), live, rsA, rsB, settings, {}).Ok());
    }

    // n rows; SubTime runs in another order than SmsID, and every SendID is shared by rows
    // all through the log (so by kept and by moved rows).
    void Fill(int n)
    {
        // Both parameters are n: the row limit and the modulus that spreads SubTime. With n =
        // 50000, row 1 lies 7919 seconds after the start and row 7 only 55433 % 50000 = 5433, so
        // the later row is the older one. 7919 is prime and divides none of the sizes used here,
        // so no two rows share a SubTime and "the newest 7500" has one answer. A new size must
        // keep that property.
        ASSERT_TRUE(Exec(live,
                         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                                        "INSERT INTO smslog (SendID, Sender, SendNum, Recver, RecvNum, Msg, Status, SubTime, "
                                        "SendTime, KF) SELECT i % 1000, '张' || i, '106' || i, 'r', '139' || (i*7), "
                                        "printf('message %d', i), i % 5, datetime('2023-01-01', '+' || ((i*7919) % ?) || ' seconds'), "
                                        "NULL, 1 FROM n"),
                         {int32_t(n), int32_t(n)}));
        // The count equals n only if the table was empty before, so the tests can derive the moved
        // number from n alone.
        ASSERT_EQ(Count(live, QStringLiteral("smslog")), n);
    }

    // Returns the number of rows moved. Zero stands for a log within the limit, for a refused
    // question and for a failed move alike, so the tests look at prompts and tables to tell these
    // apart. The callback stands in for saving the settings, reports success and counts its calls.
    int Check()
    {
        return CheckSmsLogSize(Files(), live, rsA, settings, [this] {
            ++saves;
            return true;
        });
    }

    // The slash of "ab/c" cannot be part of a file name, so the account appears as ab_c, as it
    // does in kLiveName.
    QString BackupFolder() const { return testenv::Path(QStringLiteral("Bak_100000_ab_c")); }
    QString BackupPath() const { return BackupFolder() + QStringLiteral("/SmsLog_自动备份20240506 07_08.bak"); }

    ConnectionSettings settings{};
    CAdoConnection live;
    CAdoRecordSet rsA;
    CAdoRecordSet rsB;
    int saves = 0;
};

}  // namespace

TEST_F(SmsLogTest, FiftyThousandRowsKeepTheNewest7500AndMoveTheRest)
{
    Fill(50000);
    const QStringList before = Query(live, kRowSql);
    // Read before the check, because afterwards the older rows are gone from the live table and
    // the expected choice could no longer be worked out.
    const QStringList newest = Query(live, QStringLiteral("select SmsID from smslog order by SubTime desc limit 7500"));

    // 50000 rows less the 7500 kept.
    EXPECT_EQ(Check(), 42500);

    // No question at 50000; the result is told.
    auto prompts = Prompts::Recorded();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, QStringLiteral("自动备份发送日志成功，此次备份数量为:42500！"));
    EXPECT_EQ(prompts[0].caption, QStringLiteral("信息"));
    EXPECT_EQ(prompts[0].type & platform::MB_ICONMASK, platform::MB_ICONINFORMATION);
    // A successful move sets the flag and has the settings saved once; after a refusal or a failed
    // move the flag is still 0.
    EXPECT_EQ(settings.CompactPending, 1);
    EXPECT_EQ(saves, 1);

    // The live log holds exactly the newest 7500 ...
    QStringList kept = Query(live, QStringLiteral("select SmsID from smslog"));
    // Both lists are sorted as text, where "10" comes before "9". That is enough here, since only
    // equal content matters.
    std::sort(kept.begin(), kept.end());
    QStringList expectedKept = newest;
    std::sort(expectedKept.begin(), expectedKept.end());
    EXPECT_EQ(kept, expectedKept);

    // ... the backup every other row, each once and whole.
    CAdoConnection backup;
    ASSERT_TRUE(Connect(backup, BackupPath()));
    EXPECT_EQ(Count(backup, QStringLiteral("smslog")), 42500);
    // The backup holds messages and numbers, so file and folder are open to their owner alone.
    EXPECT_EQ(dbtest::Mode(BackupPath()), 0600);
    EXPECT_EQ(dbtest::Mode(QFileInfo(BackupPath()).path()), 0700);
    QStringList after = Query(live, kRowSql) + Query(backup, kRowSql);
    // Live and backup rows are joined into one list and put back in number order; a text sort
    // would not match the order SQL gave `before`. A lost or doubled row then changes the size,
    // and an altered cell breaks the equality.
    std::sort(after.begin(), after.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('|'), 0, 0).toInt() < b.section(QLatin1Char('|'), 0, 0).toInt();
    });
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);

    // Kept and moved rows share their SendIDs.
    EXPECT_EQ(Query(live, QStringLiteral("select count(distinct SendID) from smslog")), QStringList{QStringLiteral("1000")});
    // i % 1000 puts each SendID on 50 rows spread over the log. Seeing 1000 distinct values on
    // both sides shows that SendID cannot tell a kept row from a moved one.
    EXPECT_EQ(Query(backup, QStringLiteral("select count(distinct SendID) from smslog")), QStringList{QStringLiteral("1000")});
}

// Pins the lower limit: 15000 rows pass silently, one more brings the question. A refusal must
// leave no trace, not even the backup folder.
TEST_F(SmsLogTest, LimitsAndTheQuestion)
{
    Fill(15000);
    EXPECT_EQ(Check(), 0);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());

    // Dated before the start of the filled rows, this row is the oldest of the log. It lifts the
    // count to 15001 and must be among the rows moved after the yes.
    ASSERT_TRUE(Exec(live, QStringLiteral("insert into smslog (SendID, SubTime) values (1, '2020-01-01 00:00:00')")));
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_EQ(Check(), 0);
    auto prompts = Prompts::Recorded();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, kLogTooLargeQuestion);
    EXPECT_EQ(prompts[0].caption, QStringLiteral("问题"));
    EXPECT_EQ(prompts[0].type, platform::MB_YESNO | platform::MB_ICONQUESTION);
    EXPECT_EQ(Count(live, QStringLiteral("smslog")), 15001);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
    EXPECT_EQ(settings.CompactPending, 0);

    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    // 15001 - 7500 = 7501: the move goes down to the kept number, not just below the limit.
    EXPECT_EQ(Check(), 7501);
    EXPECT_EQ(Count(live, QStringLiteral("smslog")), 7500);
    // The oldest row went.
    EXPECT_TRUE(Query(live, QStringLiteral("select SmsID from smslog where SubTime<'2021-01-01'")).isEmpty());
}

TEST_F(SmsLogTest, FailedMoveChangesNothing)
{
    // Row 9000 gets second 9000 * 7919 % 20000 = 11000. The newest 7500 rows hold seconds 12500 to
    // 19999, so row 9000 is one of those to be deleted and the trigger below does fire. Another
    // row count or SmsID needs this worked out again.
    Fill(20000);
    const QStringList before = Query(live, kRowSql);
    // The delete fails half-way, after the copy into the backup.
    ASSERT_TRUE(Exec(live, QStringLiteral("CREATE TRIGGER stop_delete BEFORE DELETE ON smslog WHEN old.SmsID = 9000 "
                                          "BEGIN SELECT RAISE(ABORT, 'stop'); END")));
    Prompts::QueueAnswer(platform::IDYES);
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(Query(live, kRowSql), before);
    EXPECT_FALSE(QFileInfo::exists(BackupPath()));   // the empty copy went again
    EXPECT_EQ(settings.CompactPending, 0);
    const auto prompts = Prompts::Recorded();
    // The first prompt is the question answered with yes, the second the report of the failure.
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1].text, kLogBackupMoveFailedText);

    // The move itself, on a backup file that stays: nothing copied into it either.
    const QString backup = testenv::Path(QStringLiteral("b.bak"));
    ASSERT_TRUE(CopyTemplateTo(TemplatePath(), backup, false));
    // Called directly, the move asks nothing and leaves the backup file in place, so its content
    // can be examined after the failure.
    const LogMoveResult r = MoveSmsLogRows(live, backup, foundation::LocalDatabasePassword(), 7500);
    EXPECT_FALSE(r.ok);
    CAdoConnection b;
    ASSERT_TRUE(Connect(b, backup));
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 0);
    EXPECT_EQ(Query(live, kRowSql), before);

    // The live connection is usable afterwards, the backup detached.
    ASSERT_TRUE(Exec(live, QStringLiteral("DROP TRIGGER stop_delete")));
    const LogMoveResult again = MoveSmsLogRows(live, backup, foundation::LocalDatabasePassword(), 7500);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.moved, 12500);
    // b was opened before this second move and still sees its 12500 rows, 20000 - 7500, once they
    // are committed.
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 12500);
}

TEST_F(SmsLogTest, AnEarlierBackupOfTheSameMinuteStays)
{
    ASSERT_TRUE(QDir().mkpath(BackupFolder()));
    {
        QFile f(BackupPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier backup");
    }
    // At 50000 rows no question comes, so no answer has to be queued.
    Fill(50000);
    EXPECT_EQ(Check(), 42500);
    EXPECT_EQ(ReadFile(BackupPath()), QByteArray("earlier backup"));
    CAdoConnection b;
    // The taken name gets "_2" before its extension, and the earlier file keeps its bytes.
    ASSERT_TRUE(Connect(b, BackupFolder() + QStringLiteral("/SmsLog_自动备份20240506 07_08_2.bak")));
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 42500);
}

TEST_F(SmsLogTest, BackupFileProblemsStopBeforeAnythingMoves)
{
    Fill(50000);
    AccountFiles files = Files();
    files.templatePath = testenv::Path(QStringLiteral("missing.dat"));
    EXPECT_EQ(CheckSmsLogSize(files, live, rsA, settings, {}), 0);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("系统文件丢失1，请重新安装!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("致命错误"));

    // Clears the recorded prompts, so the second check is again expected to show exactly one.
    Prompts::ResetScript();
    {
        QFile f(files.templatePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // a template that does not open with the password gives no copy
    EXPECT_EQ(CheckSmsLogSize(files, live, rsA, settings, {}), 0);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("系统文件丢失1，请重新安装!"));
    EXPECT_EQ(Count(live, QStringLiteral("smslog")), 50000);
}

// Copies into the backup folder that were killed midway left their temporary files (a copy's
// "<backup>.new", a rewrite's "<backup>t", their journals); no later copy has their names, so
// the next backup removes them. The backups and every other file stay as they were.
TEST_F(SmsLogTest, TheNextBackupRemovesWhatKilledCopiesLeft)
{
    // What is to be removed: names that start with "SmsLog_" and end in ".bak.new" or ".bakt",
    // with or without "-journal".
    const QStringList leftovers{QStringLiteral("SmsLog_自动备份20240101 10_00.bak.new"),
                                QStringLiteral("SmsLog_自动备份20240101 10_00.bak.new-journal"),
                                QStringLiteral("SmsLog_月底.bak.new"), QStringLiteral("SmsLog_月底.bakt"),
                                QStringLiteral("SmsLog_月底.bakt-journal")};
    // Near misses that must survive: a backup, its own journal (SQLite may need it to roll the
    // backup back), names without the prefix, a further ending after ".new", and a temporary name
    // not built on ".bak".
    const QStringList others{QStringLiteral("SmsLog_月底.bak"), QStringLiteral("SmsLog_月底.bak-journal"),
                             QStringLiteral("SmsLog_自动备份20240101 10_00.bak"), QStringLiteral("notes.new"),
                             QStringLiteral("SmsLog_月底.bak.new.txt"), QStringLiteral("SmsLog_月底.dat.new"),
                             QStringLiteral("月底.bakt")};
    MakeFiles(BackupFolder(), leftovers + others);
    Fill(15001);
    Prompts::QueueAnswer(platform::IDYES);
    EXPECT_EQ(Check(), 7501);
    // FilesLeft compares content as well as presence, so the next check also notices a file that
    // was overwritten.
    EXPECT_EQ(FilesLeft(BackupFolder(), leftovers), QStringList());
    EXPECT_EQ(FilesLeft(BackupFolder(), others), others);
    CAdoConnection b;
    ASSERT_TRUE(Connect(b, BackupPath()));
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 7501);
}

TEST_F(SmsLogTest, NoMoveWithoutARollbackJournal)
{
    Fill(16000);
    // With rollback journals SQLite commits a transaction over attached files as a whole. In WAL
    // mode that holds for each file singly, and a crash could leave rows in both files or in
    // neither, so the move has to refuse.
    ASSERT_TRUE(Exec(live, QStringLiteral("PRAGMA journal_mode=WAL")));
    const QString backup = testenv::Path(QStringLiteral("b.bak"));
    ASSERT_TRUE(CopyTemplateTo(TemplatePath(), backup, false));
    EXPECT_FALSE(MoveSmsLogRows(live, backup, foundation::LocalDatabasePassword(), 7500).ok);
    EXPECT_EQ(Count(live, QStringLiteral("smslog")), 16000);
    CAdoConnection b;
    ASSERT_TRUE(Connect(b, backup));
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 0);
}

// The process dies at the commit of the move (after the rows were copied and deleted, before
// either file committed): both files come back as they were before the move.
TEST_F(SmsLogTest, CrashAtTheCommitLeavesTheOldState)
{
    Fill(16000);
    const QStringList before = Query(live, kRowSql);
    const QString backup = testenv::Path(QStringLiteral("crash.bak"));
    ASSERT_TRUE(CopyTemplateTo(TemplatePath(), backup, false));
    // An open SQLite connection must not be carried across fork, so the parent closes its own and
    // the child opens a new one.
    live.Close();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit only, so it runs no destructors and none of the parent's
    // remaining tests. Its code tells the parent what happened: 3 the log did not open, 0 it died
    // in the commit hook, 4 the move returned without getting there.
    if (child == 0) {
        CAdoConnection c;
        if (!Connect(c, LivePath()))
            ::_exit(3);
        // SQLite calls the hook when a transaction is about to commit. Exiting inside it skips
        // both commit and rollback, which is what a killed process leaves on disk.
        sqlite3_commit_hook(c.Object()->Db(), [](void*) -> int { ::_exit(0); }, nullptr);
        MoveSmsLogRows(c, backup, foundation::LocalDatabasePassword(), 7500);
        ::_exit(4);   // the commit was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The interrupted transaction left its journals behind.
    EXPECT_TRUE(QFileInfo::exists(LivePath() + QStringLiteral("-journal")));

    CAdoConnection again;
    ASSERT_TRUE(Connect(again, LivePath()));
    // No repair step is needed: SQLite finds the leftover journal at the first read and rolls the
    // file back before it returns rows.
    EXPECT_EQ(Query(again, kRowSql), before);
    CAdoConnection b;
    ASSERT_TRUE(Connect(b, backup));
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 0);

    // The move then goes through.
    const LogMoveResult moved = MoveSmsLogRows(again, backup, foundation::LocalDatabasePassword(), 7500);
    EXPECT_TRUE(moved.ok);
    EXPECT_EQ(moved.moved, 8500);
    EXPECT_EQ(Count(b, QStringLiteral("smslog")), 8500);
}
