// Backup files of the books: what a backup holds, what a restore brings back, and the files a
// restore refuses without touching the book.
#include "PersonalBookTestUtil.h"
#include "SanitizerReports.h"
#include "TestPaths.h"

#include "books/backup/BookBackup.h"
#include "foundation/jet/JetReader.h"
#include "foundation/jet/JetWriter.h"
#include "public/ado/AdoEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <sqlcipher/sqlite3.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace books::backup;
using perbooktest::BookRows;
using perbooktest::kPassword;

namespace {

// Writes address books to encrypted files and restores them, checking the rows that come back. The
// fixture seeds a small personal book; a test typically lists its rows with BookRows, writes a
// file to the shared path, alters the book, restores and compares the lists. A file has to be at
// that path before ChangeAndRestore runs. The failure tests check the returned status and that the
// old rows are still there, even after the restoring process is killed inside its transaction. The
// last tests feed Jet files to the same restore call.
class BookBackupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Five rows in all: two groups and three contacts. A group's code is its parent's code
        // plus one character, so "((" lies under "(". The third contact has an empty code and
        // belongs to no group, which covers rows at the root.
        books.Group("paddress", QStringLiteral("("), QStringLiteral("销售"), 1, "2024-01-01 08:00:00",
                    QStringLiteral("组短信"));
        books.Group("paddress", QStringLiteral("(("), QStringLiteral("北区"), 2);
        perbooktest::FullContact(books, QStringLiteral("("), QStringLiteral("张三"), QStringLiteral("13900000001"));
        perbooktest::FullContact(books, QStringLiteral("(("), QStringLiteral("李四"), QStringLiteral("13900000002"));
        perbooktest::FullContact(books, QString(), QStringLiteral("王五"), QStringLiteral("13900000003"));
        path = testenv::Path(QStringLiteral("Address.bak"));
    }

    // The result of SpecOfBook is dereferenced unchecked, so the number must be one it knows. In
    // these tests 1 is the book in paddress, 2 the one in kaddress and 6 the one in gaddress. An
    // empty confinement writes the book whole.
    Result Backup(int book = 1, const Confinement& confinement = {})
    {
        return WriteBackup(books.db, *SpecOfBook(book), path, kPassword, perbooktest::TemplatePath(), confinement);
    }

    // Changes the book after its backup, then restores the file over it.
    Result ChangeAndRestore()
    {
        // One seeded row goes and one foreign row comes, so a restore that merely adds rows and
        // one that merely keeps them both show up in the comparison. The id 900 lies far above the
        // seeded group ids, which lets a caller tell new numbering from old.
        books.Run(QStringLiteral("delete from paddress where Name='李四'"));
        books.Contact("paddress", QStringLiteral(")"), QStringLiteral("新来的"), 900, QStringLiteral("1"));
        return RestoreBackup(books.db, *SpecOfBook(1), path, kPassword);
    }

    grouptest::Books books;
    QString path;
};

TEST_F(BookBackupTest, RestoreBringsBackEveryColumnWithNewIdsAndNothingOfTheChangesSince)
{
    const QStringList before = BookRows(books.db);
    const Result written = Backup();
    ASSERT_EQ(written.status, Status::Done);
    EXPECT_EQ(written.rows, 5);   // groups and contacts alike
    // The name carries this process's id. Once the backup is done, no working file of that name
    // may be left beside the finished one.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid())));

    const Result restored = ChangeAndRestore();
    ASSERT_EQ(restored.status, Status::Done);
    EXPECT_EQ(restored.rows, 5);
    // This comparison can hold only because BookRows leaves out UserID: the ids differ after the
    // restore, as checked below.
    EXPECT_EQ(BookRows(books.db), before);
    // The rows are numbered anew by the book.
    EXPECT_EQ(books.Rows("paddress").filter(QStringLiteral("|1|")).size(), 3);
    // Rows keeping their saved ids would include the groups' 1 and 2, and numbering restarted from
    // the beginning would also give low values. A lowest id above 900 shows that the numbering
    // went on past the row added after the backup.
    CAdoRecordSet rs(&books.db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select min(UserID) from paddress")));
    int32_t lowest = 0;
    rs.GetCollect(0, lowest);
    EXPECT_GT(lowest, 900);
}

TEST_F(BookBackupTest, BackupReplacesAnOldFileAndOpensWithTheKeyInTheCommandLineTool)
{
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();
    // The old content is no database at all, so this succeeds only if the backup replaces the file
    // rather than opening it.
    ASSERT_EQ(Backup().status, Status::Done);

    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    // The replacement is already checked by now; only the reading by a foreign tool depends on the
    // program being installed.
    if (cli.isEmpty())
        GTEST_SKIP() << "no sqlcipher command-line tool";
    QProcess tool;
    tool.start(cli, {path});
    // The key written here has to equal kPassword, with which Backup wrote the file. The sum
    // counts the rows of type 0, the groups, so the seeded book gives 5 rows and 2 groups.
    tool.write("PRAGMA key='pw';\nselect count(*), sum(UserType='0') from paddress;\n");
    // The end of input is what makes the tool quit. With the channel left open, the wait without a
    // time limit below would not return.
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(-1));
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last(),
              QStringLiteral("5|2"));
    // Without the key the file is not readable.
    QProcess noKey;
    noKey.start(cli, {path});
    noKey.write("select count(*) from paddress;\n");
    noKey.closeWriteChannel();
    ASSERT_TRUE(noKey.waitForFinished(-1));
    EXPECT_FALSE(QString::fromUtf8(noKey.readAllStandardOutput()).contains(QLatin1Char('5')));
}

TEST_F(BookBackupTest, EmptyTextsAndDatesThatAreNotDatesComeBackEmpty)
{
    books.Run(QStringLiteral("delete from paddress"));
    // The empty argument is the mobile number and the last one the birthday; both are values that
    // the file is to hold as empty.
    perbooktest::FullContact(books, QStringLiteral("("), QStringLiteral("甲"), QString(),
                             QStringLiteral("not a date"));
    ASSERT_EQ(Backup().status, Status::Done);
    ASSERT_EQ(RestoreBackup(books.db, *SpecOfBook(1), path, kPassword).status, Status::Done);
    CAdoRecordSet rs(&books.db);
    // typeof tells a real NULL from an empty string, which would read as "text". Reading the
    // values alone would not show the difference.
    ASSERT_TRUE(rs.Open(QStringLiteral("select typeof(Mobile), typeof(Birthday), Name from paddress")));
    QString mobile, birthday, name;
    rs.GetValueString(0, mobile);
    rs.GetValueString(1, birthday);
    rs.GetValueString(2, name);
    EXPECT_EQ(mobile, QStringLiteral("null"));
    EXPECT_EQ(birthday, QStringLiteral("null"));
    EXPECT_EQ(name, QStringLiteral("甲"));
}

// A date is one the calendar has: a day past the month's end is written as empty.
TEST_F(BookBackupTest, DaysTheCalendarDoesNotHaveAreWrittenEmpty)
{
    books.Run(QStringLiteral("delete from paddress"));
    // 2023 is no leap year and 2024 is, so 29 February is dropped for one and kept for the other.
    // Hour 24 is refused while 23:59:59 passes, and a date without a time is kept as it stands.
    const struct {
        const char* birthday;
        bool kept;
    } cases[] = {
        {"2023-02-30 00:00:00", false}, {"2023-02-29 00:00:00", false}, {"2023-04-31 08:00:00", false},
        {"2023-13-01 00:00:00", false}, {"2023-01-01 24:00:00", false}, {"2024-02-29 00:00:00", true},
        {"2023-12-31 23:59:59", true},  {"2023-01-31", true},
    };
    // Each contact is named after its own birthday text. The name survives even where the date is
    // emptied, so it can serve as the map key below; the texts in the table must therefore differ
    // from one another.
    for (const auto& c : cases)
        perbooktest::FullContact(books, QStringLiteral("("), QString::fromLatin1(c.birthday), QString(),
                                 QString::fromLatin1(c.birthday));
    ASSERT_EQ(Backup().status, Status::Done);
    const auto birthdays = [](CAdoConnection& db) {
        QMap<QString, QString> out;
        CAdoRecordSet rs(&db);
        // A NULL becomes the word NULL, so that an emptied date cannot be mistaken for an empty
        // string.
        EXPECT_TRUE(rs.Open(QStringLiteral("select Name, ifnull(cast(Birthday as text), 'NULL') from paddress")));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString name, birthday;
            rs.GetValueString(0, name);
            rs.GetValueString(1, birthday);
            out.insert(name, birthday);
        }
        return out;
    };
    QMap<QString, QString> expected;
    for (const auto& c : cases)
        expected.insert(QString::fromLatin1(c.birthday), c.kept ? QString::fromLatin1(c.birthday) : QStringLiteral("NULL"));
    {
        // The file itself is read before the restore. This shows that the bad dates are dropped on
        // writing, not merely on the way back in.
        CAdoConnection file;
        ASSERT_TRUE(file.ConnectAccess(path, kPassword));
        EXPECT_EQ(birthdays(file), expected);
        file.Close();
    }
    ASSERT_EQ(RestoreBackup(books.db, *SpecOfBook(1), path, kPassword).status, Status::Done);
    EXPECT_EQ(birthdays(books.db), expected);
}

TEST_F(BookBackupTest, FilesThatCannotBeRestoredLeaveTheBookAsItWas)
{
    // The row put into kaddress next does not disturb the final comparison, since BookRows does
    // not list that table.
    const QStringList before = BookRows(books.db);
    // A car-dealer backup: its paddress table is empty.
    books.Run(QStringLiteral("insert into kaddress (UserType, GroupID, Name) values ('1', '', '车主')"));
    ASSERT_EQ(Backup(2).status, Status::Done);
    // The file opens with the right key, so the status is Empty and not OpenFailed. Accepting it
    // would replace five rows with none.
    EXPECT_EQ(RestoreBackup(books.db, *SpecOfBook(1), path, kPassword).status, Status::Empty);

    const QString garbage = testenv::Path(QStringLiteral("garbage.bak"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    // The third case reuses the book 2 file, which gives Empty with the right key. With a wrong
    // one it must fail earlier, at opening, hence OpenFailed for all three.
    const struct {
        QString path;
        QString password;
    } refused[] = {
        {garbage, kPassword},
        {testenv::Path(QStringLiteral("missing.bak")), kPassword},
        {path, QStringLiteral("another key")},
    };
    for (const auto& c : refused)
        EXPECT_EQ(RestoreBackup(books.db, *SpecOfBook(1), c.path, c.password).status, Status::OpenFailed) << c.path.toStdString();
    // SQLite creates a missing database by default when it opens one, so a refused restore could
    // otherwise leave a new file behind.
    EXPECT_FALSE(QFile::exists(testenv::Path(QStringLiteral("missing.bak"))));
    EXPECT_EQ(BookRows(books.db), before);
}

TEST_F(BookBackupTest, AFailureWhileRowsGoInLeavesTheOldBook)
{
    ASSERT_EQ(Backup().status, Status::Done);
    // This row is in the live book but not in the backup. If the deletion of the old rows were
    // kept after the failure, it would be missing from the list.
    books.Run(QStringLiteral("insert into paddress (UserType, GroupID, Name) values ('1', ')', '留下')"));
    const QStringList before = BookRows(books.db);
    // raise(abort) undoes just the failing insert and leaves earlier changes of the transaction in
    // place. The old book is back only if the restore rolls the whole transaction back itself.
    ASSERT_TRUE(books.Run(QStringLiteral("create trigger stop_restore before insert on paddress when new.Name='李四' "
                                         "begin select raise(abort, 'stopped'); end")));
    EXPECT_EQ(RestoreBackup(books.db, *SpecOfBook(1), path, kPassword).status, Status::WriteFailed);
    EXPECT_EQ(BookRows(books.db), before);
}

TEST_F(BookBackupTest, AProcessKilledDuringTheRestoreLeavesTheOldBook)
{
    ASSERT_EQ(Backup().status, Status::Done);
    // The book the other process restores into: the backup's rows and one more.
    const QString livePath = testenv::Path(QStringLiteral("live.dat"));
    {
        // A separate database file is used because the other process needs a connection of its
        // own. This one closes at the end of the block, so no connection to live.dat is carried
        // across the fork, which SQLite does not allow.
        CAdoConnection live;
        ASSERT_TRUE(CAdoConnection::CreateDB(livePath, kPassword));
        ASSERT_TRUE(live.ConnectAccess(livePath, kPassword));
        ASSERT_TRUE(live.Execute(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("paddress")))));
        ASSERT_EQ(RestoreBackup(live, *SpecOfBook(1), path, kPassword).status, Status::Done);
        ASSERT_TRUE(live.Execute(QStringLiteral("insert into paddress (UserType, GroupID, Name) values ('1', ')', '留下')")));
    }
    QStringList before;
    {
        CAdoConnection live;
        ASSERT_TRUE(live.ConnectAccess(livePath, kPassword));
        before = BookRows(live);
    }
    // Five rows from the backup and the one added after it.
    ASSERT_EQ(before.size(), 6);
    // The gate: the restoring process tells this one when its first row has gone in, inside the
    // restore's transaction, and then waits there until it is killed.
    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(toParent[0]);
        CAdoConnection live;
        if (!live.ConnectAccess(livePath, QStringLiteral("pw")))
            _exit(2);
        // A lambda turned into a plain C function pointer cannot capture, so the descriptor
        // reaches it through a static variable.
        static int gateWrite = -1;
        gateWrite = toParent[1];
        const auto atGate = [](sqlite3_context*, int, sqlite3_value**) {
            const char reached = 'g';
            // _exit ends the child without running the test framework's or Qt's cleanup a second
            // time. The codes 2, 3 and 4 tell the failed steps apart in the status printed by the
            // parent; 0 means the restore returned without being held.
            if (write(gateWrite, &reached, 1) != 1)
                _exit(3);
            // pause returns after a handled signal, so the loop is what keeps the child inside the
            // insert, with its transaction open.
            for (;;)
                pause();
        };
        // Function and temp trigger belong to this connection alone and are not stored in the
        // book. The parent can therefore reopen the file without knowing at_gate.
        if (sqlite3_create_function(live.Object()->Db(), "at_gate", 0, SQLITE_UTF8, nullptr, atGate, nullptr, nullptr)
                != SQLITE_OK
            || !live.Execute(QStringLiteral("create temp trigger wait_gate after insert on main.paddress "
                                            "begin select at_gate(); end")))
            _exit(4);
        RestoreBackup(live, *SpecOfBook(1), path, kPassword);
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early ends the pipe: poll
    // wakes, read returns 0 and atGate is false at once. Otherwise the full 60 seconds would pass.
    close(toParent[1]);
    pollfd gateRead{toParent[0], POLLIN, 0};
    char reached = 0;
    const bool atGate = poll(&gateRead, 1, 60000) == 1 && read(toParent[0], &reached, 1) == 1;
    close(toParent[0]);
    EXPECT_TRUE(atGate) << "the restoring process did not reach its first row";
    // Its transaction has begun writing the book.
    EXPECT_TRUE(QFile::exists(livePath + QStringLiteral("-journal")));
    // SIGKILL cannot be caught, so no destructor and no rollback runs in the child. Only the
    // journal on disk can bring the old rows back.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure that the child is gone and its file locks are released before the book is
    // opened again. A child that had already exited by itself shows up here as not signalled.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;

    CAdoConnection reopened;
    ASSERT_TRUE(reopened.ConnectAccess(livePath, QStringLiteral("pw")));
    // SQLite rolls a leftover journal back when the database is next read, so the list has the six
    // rows again.
    EXPECT_EQ(BookRows(reopened), before);
}

TEST_F(BookBackupTest, AConfinedPublicBackupHoldsTheSubtreeAtTheTopWithoutTheGroupRow)
{
    books.Group("gaddress", QStringLiteral("(("), QStringLiteral("受限组"), 100500);
    books.Group("gaddress", QStringLiteral("((("), QStringLiteral("下级"), 100501);
    books.Group("gaddress", QStringLiteral("((()"), QStringLiteral("再下级"), 100502);
    books.Contact("gaddress", QStringLiteral("(("), QStringLiteral("组内"), 100600, QStringLiteral("1"));
    // The confinement names the group by id and by code. Its code is cut from the front of each
    // row: "(((" becomes "(", "((()" becomes "()", and the contact directly in the group gets an
    // empty code. The group's own row is left out, which leaves three of four.
    const Result written = Backup(6, {100500, QStringLiteral("((")});
    ASSERT_EQ(written.status, Status::Done);
    EXPECT_EQ(written.rows, 3);
    CAdoConnection file;
    ASSERT_TRUE(file.ConnectAccess(path, kPassword));
    EXPECT_EQ(BookRows(file).size(), 3);
    QStringList codes;
    for (const QString& row : BookRows(file))
        codes << row.section(QLatin1Char('|'), 1, 2);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("|组内"), QStringLiteral("(|下级"), QStringLiteral("()|再下级")}));
}

}  // namespace

namespace {

// A backup as earlier client versions wrote it: a Jet database with the book in paddress.
void WriteJetBackup(CAdoConnection& db, const QString& path)
{
    using jet::ColumnType;
    // The order matters: the list builds both the table's columns and the select below, and cells
    // are matched to columns by position.
    static const char* const kNames[] = {"UserType", "GroupID", "Name", "NickName", "Sex", "Birthday", "Ltd", "Addr",
                                         "Job", "Tel", "Fax", "Email", "Mobile", "QQ", "CreateTime", "BZ"};
    jet::TableDef def{QStringLiteral("paddress"), {}, {}};
    // UserID comes first here and in the select, so index 0 means the same column on both sides.
    def.columns.push_back({QStringLiteral("UserID"), ColumnType::Long});
    for (const char* n : kNames) {
        const QString name = QString::fromLatin1(n);
        const ColumnType type = name == QLatin1String("UserType")                                       ? ColumnType::Integer
                                : name == QLatin1String("Birthday") || name == QLatin1String("CreateTime") ? ColumnType::DateTime
                                : name == QLatin1String("BZ")                                           ? ColumnType::Memo
                                                                                                        : ColumnType::Text;
        def.columns.push_back({name, type, 100});
    }
    // A failed ASSERT leaves just this function, not the test that called it. The caller therefore
    // checks the file with IsJetFile before going on.
    jet::Writer w;
    ASSERT_TRUE(w.Open(path));
    const int table = w.AddTable(def);
    ASSERT_GT(table, 0) << w.Error().toStdString();
    CAdoRecordSet rs(&db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select UserID, %1 from paddress order by UserID")
                            .arg(QStringList(std::begin(kNames), std::end(kNames)).join(QLatin1Char(',')).remove(QLatin1Char('"')))));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        jet::Row row;
        for (int i = 0; i < int(def.columns.size()); ++i) {
            QString cell;
            rs.GetValueString(i, cell);
            // Empty cells are stored as Jet nulls; converted by type instead, an empty number
            // would turn into 0.
            if (cell.isEmpty())
                row.push_back(QVariant());
            else if (def.columns[size_t(i)].type == ColumnType::DateTime)
                row.push_back(QDateTime::fromString(cell, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            else if (def.columns[size_t(i)].type == ColumnType::Integer || def.columns[size_t(i)].type == ColumnType::Long)
                row.push_back(cell.toInt());
            else
                row.push_back(cell);
        }
        ASSERT_TRUE(w.AddRow(table, row)) << w.Error().toStdString();
    }
    ASSERT_TRUE(w.Finish()) << w.Error().toStdString();
}

}  // namespace

TEST_F(BookBackupTest, JetBackupOfAnEarlierVersionRestoresEveryColumn)
{
    const QStringList before = BookRows(books.db);
    WriteJetBackup(books.db, path);
    ASSERT_TRUE(jet::IsJetFile(path));

    // The restore's temporary copy goes to a temporary folder of this test's own.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QString tmp = testenv::Path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    // TMPDIR holds for the whole process. It is put back right after the restore and before the
    // next ASSERT, since a failing one would return and leave later tests with this folder.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const Result restored = ChangeAndRestore();
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    ASSERT_EQ(restored.status, Status::Done);
    EXPECT_EQ(restored.rows, 5);
    EXPECT_EQ(BookRows(books.db), before);
    // The temporary copy is gone and the file is untouched.
    EXPECT_TRUE(jet::IsJetFile(path));
    EXPECT_TRUE(QDir(tmp).isEmpty());
}

// A damaged backup that makes the Jet library fail is refused as a file that cannot be opened;
// the book stays as it was.
TEST_F(BookBackupTest, ADamagedJetBackupIsRefusedAndChangesNothing)
{
    const QString damaged = QStringLiteral(PRAVLEN_FUZZ_CORPUS "/jet/jet-catalog-tdef-10-bytes-zeroed.mdb");
    // The damaged file still passes as Jet, so the refusal must come from reading its contents and
    // not from the check of its type.
    ASSERT_TRUE(jet::IsJetFile(damaged));
    const QStringList before = BookRows(books.db);
    // The Jet helper's end on this file is meant; under a sanitizer it reports it, to this test.
    const testenv::ExpectedReports helperEnd;
    const Result restored = RestoreBackup(books.db, *SpecOfBook(1), damaged, kPassword);
    if (helperEnd.Active()) {
        EXPECT_EQ(helperEnd.Reports().size(), 1) << helperEnd.Reports().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(restored.status, Status::OpenFailed);
    EXPECT_EQ(BookRows(books.db), before);
}
