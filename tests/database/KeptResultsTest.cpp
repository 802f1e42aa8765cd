// Results kept beside the account database for the next login: what the kept store reveals
// without the key, and how the next login stores what it keeps (once, whatever ends it, and
// without one refused result holding back the others).
#include "DbTestUtil.h"

#include "faxmms/fax/FaxStore.h"
#include "faxmms/mms/MmsStore.h"
#include "foundation/database/KeptResults.h"
#include "foundation/database/Schema.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoKey.h"
#include "services/groupmsg/ReceivedWriter.h"
#include "services/querylog/RecordWriter.h"
#include "sms/SubmitStore.h"
#include "sms/inbox/IncomingWriter.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kItems = 600;   // more than one transaction's piece of the apply
const QString kName = QStringLiteral("联系人");
const QString kText = QStringLiteral("关闭测试");

QString Mobile(int i)
{
    return QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
}

class KeptResults : public testing::Test {
protected:
    void SetUp() override
    {
        QStringList ddl;
        for (const char* table : {"smsitem", "smslog", "faxitem", "faxlog", "mmsitem", "mmslog"})
            ddl << dbschema::CreateTableSql(*dbschema::FindTable(QString::fromLatin1(table)));
        path = dbtest::NewDatabase(QStringLiteral("account.dat"), ddl);
        CAdoConnection db;
        ASSERT_TRUE(db.ConnectAccess(path, dbtest::kPassword));
        ASSERT_GE(db.BeginTrans(), 1);
        for (int i = 1; i <= kItems; ++i) {
            for (const char* table : {"smsitem", "faxitem", "mmsitem"}) {
                ASSERT_TRUE(db.Execute(QStringLiteral("insert into %1 (ItemID, BoxID, Status) values (?, 1, '0')")
                                           .arg(QLatin1String(table)),
                                       {CAdoVariant(int32_t(i))}));
            }
        }
        ASSERT_TRUE(db.CommitTrans());
        foundation::RegisterKeptResultsOf<sms::SaveItemStatus>(sms::kKeptKind, sms::WriteKeptResults);
        foundation::RegisterKeptResultsOf<faxmms::FaxStatus>(faxmms::kFaxKeptKind, faxmms::WriteKeptFaxStatuses);
        foundation::RegisterKeptResultsOf<faxmms::FaxStatus>(faxmms::kMmsKeptKind, faxmms::WriteKeptMmsStatuses);
    }
    void TearDown() override { foundation::SetKeptResultsCommitHook({}); }

    // The results of items `from`..`to` of each kind; SendIDs 10000+ (SMS), 20000+ (fax), 30000+ (MMS).
    static QList<QByteArray> SmsRecords(int from, int to)
    {
        QList<QByteArray> records;
        for (int i = from; i <= to; ++i) {
            sms::SaveItemStatus r;
            r.sendId = 10000 + i;
            r.state = QStringLiteral("1");
            r.itemId = i;
            r.sendNum = QStringLiteral("10690001");
            r.name = kName;
            r.mobile = Mobile(i);
            r.text = kText;
            r.log = true;
            records << foundation::KeptRecordOf(r);
        }
        return records;
    }
    // Item `i`'s SMS result as a later build would keep it: its stream under format 2.
    static QByteArray SmsRecordOfFormat2(int i)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(2);
        return bytes + SmsRecords(i, i).front().mid(4);
    }
    static QList<QByteArray> MediaRecords(int base, int from, int to)
    {
        QList<QByteArray> records;
        for (int i = from; i <= to; ++i) {
            faxmms::FaxStatus r;
            r.sendId = base + i;
            r.status = QStringLiteral("1");
            r.itemId = i;
            r.fileId = 77;
            r.sendNum = QStringLiteral("10690001");
            r.recver = kName;
            r.recvNum = Mobile(i);
            r.title = kText;
            r.log = true;
            records << foundation::KeptRecordOf(r);
        }
        return records;
    }
    void KeepAllKinds()
    {
        ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, kItems), nullptr));
        ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, faxmms::kFaxKeptKind, MediaRecords(20000, 1, kItems),
                                            nullptr));
        ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, faxmms::kMmsKeptKind, MediaRecords(30000, 1, kItems),
                                            nullptr));
    }
    foundation::KeptResultsOutcome Apply()
    {
        CAdoConnection login;
        EXPECT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
        return foundation::ApplyKeptResults(login);
    }
    // A login's apply in a child process, killed right after its first commit.
    void ApplyKilledAfterItsFirstCommit()
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            foundation::SetKeptResultsCommitHook([] { ::_exit(3); });
            Apply();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 3);   // ended by the hook, after a commit
    }
    // A store at `file` made by another program: its statements run on it.
    static void MakeStore(const QString& file, const QStringList& statements)
    {
        ASSERT_TRUE(CAdoConnection::CreateDB(file, dbtest::kPassword));
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
        for (const QString& sql : statements)
            ASSERT_TRUE(store.Execute(sql)) << sql.toStdString();
    }
    // A store of ours at `file` that also holds a table of another program's, keeping the SMS
    // results of items `from`..`to`.
    static void MakeOursWithANote(const QString& file, int from, int to)
    {
        ASSERT_NO_FATAL_FAILURE(MakeStore(
            file, {QStringLiteral("CREATE TABLE keptresult (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
                                  " record BLOB NOT NULL, headed INTEGER NOT NULL DEFAULT 0)"),
                   QStringLiteral("CREATE TABLE notes (body TEXT)")}));
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
        for (const QByteArray& headed : SmsRecords(from, to))
            ASSERT_TRUE(store.Execute(QStringLiteral("insert into keptresult (kind, record, headed) values (?, ?, 1)"),
                                      {sms::kKeptKind, headed}));
    }
    void Exec(const QString& sql) const
    {
        CAdoConnection db;
        ASSERT_TRUE(db.ConnectAccess(path, dbtest::kPassword));
        ASSERT_TRUE(db.Execute(sql)) << sql.toStdString();
    }
    QStringList Rows(const QString& sql) const
    {
        CAdoConnection db;
        EXPECT_TRUE(db.ConnectAccess(path, dbtest::kPassword));
        CAdoRecordSet rs(&db);
        return dbtest::Rows(rs, sql);
    }
    // Per log: its rows, its distinct SendIDs; and the items marked submitted.
    QStringList Stored() const
    {
        return Rows(QStringLiteral(
            "select (select count(*) from smslog), (select count(distinct SendID) from smslog),"
            " (select count(*) from faxlog), (select count(distinct SendID) from faxlog),"
            " (select count(*) from mmslog), (select count(distinct SendID) from mmslog),"
            " (select count(*) from smsitem where Status='1' and SendID=10000+ItemID),"
            " (select count(*) from faxitem where Status='1' and SendID=20000+ItemID),"
            " (select count(*) from mmsitem where Status='1' and SendID=30000+ItemID)"));
    }
    static QString AllStored(int n) { return QStringLiteral("%1|%1|%1|%1|%1|%1|%1|%1|%1").arg(n); }

    QString path;
};

// The kept store holds numbers, names and texts that the account database keeps encrypted:
// none of them shows in its bytes, in any of the encodings they could be written in, and
// another key reads nothing from it.
TEST_F(KeptResults, NoNumberOrTextIsReadableWithoutTheKey)
{
    KeepAllKinds();
    const QString file = foundation::KeptResultsPath(path);
    const QByteArray bytes = dbtest::ReadFile(file);
    ASSERT_FALSE(bytes.isEmpty());
    for (const QString& secret : {Mobile(123), kName, kText, QStringLiteral("10690001")}) {
        SCOPED_TRACE(secret.toStdString());
        const QByteArray utf16le(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
        QByteArray utf16be = utf16le;
        for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2)
            std::swap(utf16be[i], utf16be[i + 1]);
        EXPECT_FALSE(bytes.contains(secret.toUtf8()));
        EXPECT_FALSE(bytes.contains(utf16le));
        EXPECT_FALSE(bytes.contains(utf16be));
    }
    EXPECT_EQ(dbtest::Mode(file), 0600);
    EXPECT_EQ(foundation::KeptResultCount(path, QStringLiteral("another key")), 0);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 3 * kItems);
}

// The login is killed right after the apply's first commit, before anything else it does; the
// next login stores the rest. Then the kept store is found again as it was before any of this
// (its clean-up lost): storing it again changes nothing. Each log ends with one row per SendID.
TEST_F(KeptResults, EachResultIsStoredOnceWhateverEndsTheApply)
{
    KeepAllKinds();
    const QString file = foundation::KeptResultsPath(path);
    const QByteArray before = dbtest::ReadFile(file);

    ASSERT_NO_FATAL_FAILURE(ApplyKilledAfterItsFirstCommit());
    const QStringList cut = Stored();
    ASSERT_EQ(cut.size(), 1);
    EXPECT_NE(cut[0], AllStored(0));
    EXPECT_NE(cut[0], AllStored(kItems));
    // The results stored by the commit left the kept store in it: it keeps exactly the rest.
    const QStringList logged =
        Rows(QStringLiteral("select (select count(*) from smslog) + (select count(*) from faxlog) + (select count(*) from mmslog)"));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 3 * kItems - logged[0].toInt());

    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.left, 0);
    EXPECT_TRUE(outcome.stuck.isEmpty()) << outcome.error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Stored(), QStringList{AllStored(kItems)});

    dbtest::WriteFile(file, before);
    outcome = Apply();
    EXPECT_EQ(outcome.left, 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Stored(), QStringList{AllStored(kItems)});
    EXPECT_EQ(Apply().stored, 0);
    EXPECT_EQ(Stored(), QStringList{AllStored(kItems)});
}

// The database refuses the fax results (their log is gone) and one SMS record that is not a
// result: the other SMS results are stored all the same, the refused ones stay kept, and the
// outcome names why; once the log is back, the next login stores the fax results.
TEST_F(KeptResults, ARefusedResultHoldsBackNoOther)
{
    Exec(QStringLiteral("drop table faxlog"));
    QList<QByteArray> sms = SmsRecords(1, 3);
    sms.insert(1, QByteArray("\x01\x02", 2));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, sms, nullptr));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, faxmms::kFaxKeptKind, MediaRecords(20000, 1, 2), nullptr));

    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 3);
    EXPECT_EQ(outcome.left, 2);
    EXPECT_EQ(outcome.setAside, 1);   // the record that is no result
    EXPECT_TRUE(outcome.error.contains(QLatin1String("faxlog"))) << outcome.error.toStdString();
    EXPECT_EQ(outcome.leftNumbers, (QStringList{Mobile(1), Mobile(2)}));
    // The login names the numbers whose results stay kept.
    const QStringList told = foundation::KeptResultsMessages(outcome);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().contains(Mobile(1)) && told.last().contains(Mobile(2))) << told.last().toStdString();
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 2);
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct SendID) from smslog")), QStringList{QStringLiteral("3|3")});

    Exec(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("faxlog"))));
    outcome = Apply();
    EXPECT_EQ(outcome.stored, 2);
    EXPECT_EQ(outcome.left, 0);
    EXPECT_EQ(outcome.setAside, 0);   // named once
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from faxitem where Status='1'")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from faxlog")), QStringList{QStringLiteral("2")});
}

// A kept record that cannot be read, and one of another format (a later build's), name no row
// that can be trusted: Send on other rows goes while they are kept; the login sets them aside
// (kept, still encrypted), names them once, and stores the rest.
TEST_F(KeptResults, UnusableRecordsHoldBackNoRowAndAreNamedOnce)
{
    const QByteArray otherFormat = SmsRecordOfFormat2(9);
    QList<QByteArray> records = SmsRecords(7, 7);
    records << QByteArray("\x01\x02", 2) << otherFormat;
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, records, nullptr));
    const QString file = foundation::KeptResultsPath(path);

    CAdoConnection window;
    ASSERT_TRUE(window.ConnectAccess(path, dbtest::kPassword));
    uint64_t derived = 0;
    for (int press = 0; press < 3; ++press) {
        const foundation::KeptForItems send = foundation::KeptResultsForItems(window, sms::kKeptKind, {500, 501, 502});
        EXPECT_FALSE(send.unknown);
        EXPECT_EQ(send.found, 0);
        EXPECT_EQ(send.left, 0);
        if (press > 0) {
            EXPECT_EQ(ado::KeyDerivations(), derived);   // the kept store is attached with its raw key
        }
        derived = ado::KeyDerivations();
    }

    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 1);
    EXPECT_EQ(outcome.left, 0);
    EXPECT_EQ(outcome.setAside, 2);
    EXPECT_EQ(outcome.setAsideIn, file);
    EXPECT_EQ(foundation::KeptResultsMessages(outcome), QStringList{foundation::kKeptResultsSetAsideText.arg(2).arg(file)});
    EXPECT_EQ(Rows(QStringLiteral("select SendID from smslog")), QStringList{QStringLiteral("10007")});
    EXPECT_TRUE(QFile::exists(file));   // it keeps them
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 0);

    outcome = Apply();
    EXPECT_EQ(outcome.setAside, 0);
    EXPECT_TRUE(foundation::KeptResultsMessages(outcome).isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(foundation::KeptResultsForItems(window, sms::kKeptKind, {500, 501, 502}).found, 0);
}

// Latin letters in what the login tells, once the files it names are taken out: an English
// reason (a driver's detail names no file here, and none is expected).
bool HasLatinWords(QStringList told, QStringList files)
{
    QString text = told.join(u'\n');
    // The longest first: a file's name may begin with another's.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& file : files)
        text.remove(file);
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// A record of a kind this build has no writer for (kept by a build that stores voice results)
// is set aside like one of another format: named once, in Chinese, holding back nothing; a
// build that stores its kind stores it.
TEST_F(KeptResults, ARecordOfAKindThisBuildDoesNotStoreIsSetAsideAndNamedOnce)
{
    // A kind of its own at each run: a writer, once registered, stays for the whole program.
    static int runs = 0;
    const QString kind = QStringLiteral("voice-unknown-%1").arg(++runs);
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, kind, {QByteArray("\0\0\0\1voice", 9)}, nullptr));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, 2), nullptr));
    const QString file = foundation::KeptResultsPath(path);

    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 2);
    EXPECT_EQ(outcome.left, 0);
    const QStringList told = foundation::KeptResultsMessages(outcome);
    EXPECT_EQ(told, QStringList{foundation::kKeptResultsSetAsideText.arg(1).arg(file)});
    EXPECT_FALSE(HasLatinWords(told, {file})) << told.join(u'|').toStdString();
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 0);

    outcome = Apply();
    EXPECT_EQ(outcome.left, 0);
    EXPECT_TRUE(foundation::KeptResultsMessages(outcome).isEmpty()) << foundation::KeptResultsMessages(outcome).join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(file));   // it keeps the record

    int written = 0;
    foundation::RegisterKeptResults(kind, [&](CAdoConnection&, const QList<QByteArray>& records) {
        written += int(records.size());
        return true;
    });
    outcome = Apply();
    EXPECT_EQ(outcome.stored, 1);
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(foundation::KeptResultsMessages(outcome).isEmpty());
    EXPECT_FALSE(QFile::exists(file));
}

// Records kept before records carried their format (no `headed` column, no version at their
// head) are the present format: they are stored. A kept store of another shape is left as it
// is and named; its file survives every login.
TEST_F(KeptResults, StoresOfEarlierAndOtherShapes)
{
    const QString file = foundation::KeptResultsPath(path);
    ASSERT_TRUE(CAdoConnection::CreateDB(file, dbtest::kPassword));
    {
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
        ASSERT_TRUE(store.Execute(QStringLiteral(
            "CREATE TABLE keptresult (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, record BLOB NOT NULL)")));
        for (const QByteArray& headed : SmsRecords(1, 3))
            ASSERT_TRUE(store.Execute(QStringLiteral("insert into keptresult (kind, record) values (?, ?)"),
                                      {sms::kKeptKind, headed.mid(4)}));
    }
    CAdoConnection window;
    ASSERT_TRUE(window.ConnectAccess(path, dbtest::kPassword));
    const foundation::KeptForItems look = foundation::KeptResultsForItems(window, sms::kKeptKind, {2, 500});
    EXPECT_EQ(look.found, 1);   // the record names its row
    EXPECT_EQ(look.left, 0);    // stored by the look, with the others
    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 0);
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct SendID) from smslog")), QStringList{QStringLiteral("3|3")});
    EXPECT_FALSE(QFile::exists(file));

    // A store of ours that also holds a table of another program's: its records are read and
    // stored, and it is not named; the other table stays as it was.
    ASSERT_NO_FATAL_FAILURE(MakeStore(
        file, {QStringLiteral("CREATE TABLE keptresult (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
                              " record BLOB NOT NULL, headed INTEGER NOT NULL DEFAULT 0)"),
               QStringLiteral("CREATE TABLE notes (body TEXT)"), QStringLiteral("insert into notes values ('mine')")}));
    {
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
        for (const QByteArray& headed : SmsRecords(4, 5))
            ASSERT_TRUE(store.Execute(QStringLiteral("insert into keptresult (kind, record, headed) values (?, ?, 1)"),
                                      {sms::kKeptKind, headed}));
    }
    for (int login = 0; login < 2; ++login) {
        outcome = Apply();
        EXPECT_EQ(outcome.stored, login == 0 ? 2 : 0);
        EXPECT_TRUE(foundation::KeptResultsMessages(outcome).isEmpty()) << foundation::KeptResultsMessages(outcome).join(u'|').toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct SendID) from smslog")), QStringList{QStringLiteral("5|5")});
    CAdoConnection store;
    ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
    CAdoRecordSet rs(&store);
    EXPECT_EQ(dbtest::Rows(rs, QStringLiteral("select body from notes")), QStringList{QStringLiteral("mine")});
}

// A kept store of another shape (a keptresult without our columns, or a table of another
// program's) is never written, not even altered: a close keeps its results in our own store
// beside it, and the next login stores them, names both, and leaves the other store byte for
// byte as it was. The other store is named once, and once more when its bytes change; once it
// is gone, so is ours.
TEST_F(KeptResults, AStoreOfAnotherShapeIsNeverWrittenAndResultsAreKeptBesideIt)
{
    const QString file = foundation::KeptResultsPath(path);
    const QString own = foundation::OwnKeptResultsPath(path);
    const struct {
        const char* name;
        QStringList statements;
    } cases[] = {
        {"keptresult without our columns",
         {QStringLiteral("CREATE TABLE keptresult (id INTEGER PRIMARY KEY, body BLOB)"),
          QStringLiteral("insert into keptresult (body) values (x'0102')")}},
        {"a table of its own",
         {QStringLiteral("CREATE TABLE results2 (k TEXT, body BLOB)"), QStringLiteral("insert into results2 values ('sms', x'0102')")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeStore(file, c.statements));
        const QByteArray before = dbtest::ReadFile(file);
        QString error;
        ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, 10), &error))
            << error.toStdString();
        ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, faxmms::kFaxKeptKind, MediaRecords(20000, 1, 10), &error))
            << error.toStdString();
        EXPECT_EQ(dbtest::ReadFile(file), before);
        EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 20);

        foundation::KeptResultsOutcome outcome = Apply();
        EXPECT_EQ(outcome.stored, 20);
        EXPECT_EQ(outcome.left, 0);
        EXPECT_EQ(foundation::KeptResultsMessages(outcome),
                  (QStringList{foundation::kKeptResultsOtherShapeText.arg(file), foundation::kKeptResultsBesideText.arg(20).arg(own)}));
        EXPECT_EQ(Rows(QStringLiteral("select (select count(distinct SendID) from smslog), (select count(*) from smslog),"
                                      " (select count(*) from faxlog), (select count(*) from smsitem where Status='1')")),
                  QStringList{QStringLiteral("10|10|10|10")});
        EXPECT_EQ(dbtest::ReadFile(file), before);
        EXPECT_TRUE(foundation::KeptResultsMessages(Apply()).isEmpty());

        // Its program changes it: named once more.
        {
            CAdoConnection store;
            ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
            ASSERT_TRUE(store.Execute(c.statements.last()));
        }
        const QByteArray changed = dbtest::ReadFile(file);
        EXPECT_EQ(foundation::KeptResultsMessages(Apply()), QStringList{foundation::kKeptResultsOtherShapeText.arg(file)});
        EXPECT_TRUE(foundation::KeptResultsMessages(Apply()).isEmpty());
        EXPECT_EQ(dbtest::ReadFile(file), changed);

        ASSERT_TRUE(QFile::remove(file));
        EXPECT_TRUE(foundation::KeptResultsMessages(Apply()).isEmpty());
        EXPECT_FALSE(QFile::exists(own));
        EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 0);
    }
}

// Our own store, when it is itself of another shape (another program's file by that name), is
// no store of ours: a close moves it aside as a damaged one is, byte for byte, and keeps its
// results in a fresh one; the login stores them and names the file moved aside. Found at a
// login, it is moved aside and named the same, and nothing is written into it.
TEST_F(KeptResults, OurOwnStoreOfAnotherShapeIsMovedAsideAndKeepingGoesOn)
{
    const QString file = foundation::KeptResultsPath(path);
    const QString own = foundation::OwnKeptResultsPath(path);
    const QStringList otherProgram = {QStringLiteral("CREATE TABLE mine (body TEXT)"),
                                      QStringLiteral("insert into mine values ('not yours')")};
    ASSERT_NO_FATAL_FAILURE(MakeStore(file, {QStringLiteral("CREATE TABLE results2 (body BLOB)")}));
    ASSERT_NO_FATAL_FAILURE(MakeStore(own, otherProgram));
    const QByteArray before = dbtest::ReadFile(own);

    QString error;
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, 10), &error))
        << error.toStdString();
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(11, 12), &error))
        << error.toStdString();
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 12);
    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 12);
    EXPECT_EQ(outcome.left, 0);
    ASSERT_FALSE(outcome.damagedKeptAs.isEmpty());
    EXPECT_FALSE(outcome.damagedKeptAs.contains(u'\n'));   // one file moved aside
    EXPECT_EQ(dbtest::ReadFile(outcome.damagedKeptAs), before);
    QStringList told = foundation::KeptResultsMessages(outcome);
    EXPECT_EQ(told, (QStringList{foundation::kKeptResultsDamagedText.arg(outcome.damagedKeptAs),
                                 foundation::kKeptResultsOtherShapeText.arg(file),
                                 foundation::kKeptResultsBesideText.arg(12).arg(own)}));
    EXPECT_FALSE(HasLatinWords(told, {file, own, outcome.damagedKeptAs})) << told.join(u'|').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct SendID) from smslog")), QStringList{QStringLiteral("12|12")});

    // Found by the login, with no results to keep.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_NO_FATAL_FAILURE(MakeStore(own, otherProgram));
    const QByteArray found = dbtest::ReadFile(own);
    outcome = Apply();
    ASSERT_FALSE(outcome.damagedKeptAs.isEmpty());
    EXPECT_EQ(dbtest::ReadFile(outcome.damagedKeptAs), found);
    EXPECT_FALSE(QFile::exists(own));
    EXPECT_EQ(foundation::KeptResultsMessages(outcome), QStringList{foundation::kKeptResultsDamagedText.arg(outcome.damagedKeptAs)});
    EXPECT_TRUE(foundation::KeptResultsMessages(Apply()).isEmpty());
}

// A kept record's id (the pages know a record by it) names one record only, in the session:
// the store beside the database and ours beside it never share one, and a store made anew after
// an apply emptied and removed the last one gives none of the ids given before.
TEST_F(KeptResults, AKeptIdIsNeverGivenTwice)
{
    std::vector<int64_t> applied;
    foundation::KeptApplyObserver observer;
    observer.stored = [&](const QString&, const std::vector<int64_t>& ids) { applied.insert(applied.end(), ids.begin(), ids.end()); };
    foundation::ObserveKeptApply(sms::kKeptKind, observer);
    const auto distinct = [](std::vector<int64_t> ids) {
        std::sort(ids.begin(), ids.end());
        return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
    };
    // A store of ours beside the database that also holds a table of another program's: its
    // records are stored, but a close keeps new ones in our own store.
    const QString file = foundation::KeptResultsPath(path);
    const QString own = foundation::OwnKeptResultsPath(path);
    ASSERT_NO_FATAL_FAILURE(MakeOursWithANote(file, 1, 3));
    std::vector<int64_t> given, again;
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(4, 6), nullptr, &given));
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(Apply().stored, 6);
    ASSERT_EQ(applied.size(), 6u);
    EXPECT_TRUE(distinct(applied));
    for (int64_t id : given)
        EXPECT_NE(std::find(applied.begin(), applied.end(), id), applied.end()) << id;   // known by the id it was given
    EXPECT_FALSE(QFile::exists(own));

    // Our store made anew, then the one beside the database.
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(7, 9), nullptr, &again));
    ASSERT_TRUE(QFile::remove(file));
    std::vector<int64_t> beside;
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(10, 12), nullptr, &beside));
    again.insert(again.end(), beside.begin(), beside.end());
    EXPECT_EQ(Apply().stored, 6);
    for (int64_t id : again)
        EXPECT_EQ(std::count(applied.begin(), applied.end(), id), 1) << id;
    EXPECT_EQ(applied.size(), 12u);
    EXPECT_TRUE(distinct(applied));
    foundation::ObserveKeptApply(sms::kKeptKind, {});
}

// A Send asks for its rows' kept results in both stores: the one beside the database (here a
// store of ours that also holds another program's table) and ours beside it.
TEST_F(KeptResults, ASendLooksAtTheRecordsOfBothStores)
{
    const QString file = foundation::KeptResultsPath(path);
    ASSERT_NO_FATAL_FAILURE(MakeOursWithANote(file, 1, 2));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(3, 4), nullptr));
    ASSERT_TRUE(QFile::exists(foundation::OwnKeptResultsPath(path)));

    CAdoConnection window;
    ASSERT_TRUE(window.ConnectAccess(path, dbtest::kPassword));
    const foundation::KeptForItems look = foundation::KeptResultsForItems(window, sms::kKeptKind, {1, 3, 9});
    EXPECT_FALSE(look.unknown);
    EXPECT_EQ(look.found, 2);   // item 1 beside the database, item 3 in ours
    EXPECT_EQ(look.left, 0);    // stored by the look
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smslog")), QStringList{QStringLiteral("4")});
}

// An empty file in place of the kept store (a move of the previous build's file that failed
// leaves one), or a store that holds nothing: no damage. The login removes it without a word,
// and a close before it keeps its results as usual.
TEST_F(KeptResults, AnEmptyKeptStoreIsRemovedQuietly)
{
    const QString file = foundation::KeptResultsPath(path);
    const char* const kinds[] = {"empty file", "empty file and a journal left by a kill", "store without records"};
    for (bool closeFirst : {false, true}) {
        for (const char* kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind << (closeFirst ? ", a close keeps 3 results" : ""));
            if (kind == kinds[2]) {
                ASSERT_NO_FATAL_FAILURE(MakeStore(file, {}));
            } else {
                dbtest::WriteFile(file, {});
                if (kind == kinds[1])
                    dbtest::WriteFile(file + QStringLiteral("-journal"), QByteArray(512, '\0'));
            }
            if (closeFirst) {
                ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, 3), nullptr));
            }
            const foundation::KeptResultsOutcome outcome = Apply();
            EXPECT_EQ(foundation::KeptResultsMessages(outcome), QStringList{});
            EXPECT_EQ(outcome.stored, closeFirst ? 3 : 0);
            EXPECT_EQ(QFileInfo(path).dir().entryList({QStringLiteral("*.kept*")}, QDir::Files), QStringList{});
        }
    }
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct SendID) from smslog")), QStringList{QStringLiteral("3|3")});
}

// A build that reads a format the records set aside were kept in stores them at its login,
// once; until then they hold back no row.
namespace {
struct SmsResultV2 : sms::SaveItemStatus {
    static constexpr uint32_t kKeptFormat = 2;
};
}  // namespace

TEST_F(KeptResults, ASetAsideRecordIsStoredByABuildThatReadsItsFormat)
{
    const QByteArray later = SmsRecordOfFormat2(8);
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, {later}, nullptr));
    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.setAside, 1);
    EXPECT_EQ(outcome.stored, 0);
    CAdoConnection window;
    ASSERT_TRUE(window.ConnectAccess(path, dbtest::kPassword));
    EXPECT_EQ(foundation::KeptResultsForItems(window, sms::kKeptKind, {8}).found, 0);

    // The build that reads format 2.
    foundation::RegisterKeptResultsOf<SmsResultV2>(
        sms::kKeptKind, [](CAdoConnection& db, const std::vector<SmsResultV2>& results) {
            return sms::WriteKeptResults(db, std::vector<sms::SaveItemStatus>(results.begin(), results.end()));
        });
    outcome = Apply();
    EXPECT_EQ(outcome.stored, 1);
    EXPECT_EQ(outcome.setAside, 0);
    EXPECT_TRUE(foundation::KeptResultsMessages(outcome).isEmpty());
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
    EXPECT_EQ(Apply().stored, 0);
    EXPECT_EQ(Rows(QStringLiteral("select SendID from smslog")), QStringList{QStringLiteral("10008")});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smsitem where Status='1' and ItemID=8")), QStringList{QStringLiteral("1")});
}

// A store still locked by another program at the login: the results stay kept at once, the
// rows they belong to may not be sent, other rows may; once the lock is gone the next look
// stores them and lets every row go.
TEST_F(KeptResults, RowsWhoseResultsAreStillKeptAreHeldBack)
{
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, 5), nullptr));
    {
        // The lock's process starts before this one opens the file.
        dbtest::LockHolder lock(path, dbtest::kPassword, "BEGIN IMMEDIATE");
        ASSERT_TRUE(lock.Holding());
        CAdoConnection login;
        ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
        const foundation::KeptResultsOutcome outcome = foundation::ApplyKeptResults(login);
        EXPECT_EQ(outcome.stored, 0);
        EXPECT_EQ(outcome.left, 5);
        EXPECT_TRUE(outcome.error.contains(QLatin1String("locked"))) << outcome.error.toStdString();
        const foundation::KeptForItems held = foundation::KeptResultsForItems(login, sms::kKeptKind, {4, 5, 6, 7});
        EXPECT_EQ(held.found, 2);
        EXPECT_EQ(held.left, 2);
        EXPECT_TRUE(held.error.contains(QLatin1String("locked"))) << held.error.toStdString();
        EXPECT_EQ(foundation::KeptResultsForItems(login, sms::kKeptKind, {6, 7}).found, 0);
        EXPECT_EQ(foundation::KeptResultsForItems(login, faxmms::kFaxKeptKind, {4, 5}).found, 0);
    }
    CAdoConnection login;
    ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
    const foundation::KeptForItems stored = foundation::KeptResultsForItems(login, sms::kKeptKind, {4, 5, 6, 7});
    EXPECT_EQ(stored.found, 2);   // stored by this look: the rows on show are sent once reloaded
    EXPECT_EQ(stored.left, 0);
    EXPECT_EQ(foundation::KeptResultsForItems(login, sms::kKeptKind, {4, 5, 6, 7}).found, 0);
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smslog")), QStringList{QStringLiteral("5")});
}

// The previous build's clear file "<database>.unsaved", in its own format: the login moves its
// results into the kept store and stores them once (also when killed right after the move),
// and removes it; a copy of it found damaged by that build, and a file that does not read back,
// are named and removed. Nothing of them stays on disk in clear text.
class OldKeptFile : public KeptResults {
protected:
    static QByteArray OldFileBytes(const QList<std::pair<QString, QList<QByteArray>>>& sections)
    {
        QByteArray body;
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(sections.size());
        for (const auto& [kind, records] : sections) {
            out << kind << quint32(records.size());
            for (const QByteArray& r : records)
                out << r.mid(4);   // that build's records carried no format version
        }
        QByteArray bytes = QByteArrayLiteral("PRAVLEN-UNSAVED\n");
        QDataStream head(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        head << quint32(1) << quint32(body.size());
        return bytes + QCryptographicHash::hash(body, QCryptographicHash::Sha256) + body;
    }
    QByteArray OldFile() const
    {
        return OldFileBytes({{sms::kKeptKind, SmsRecords(1, 3)}, {faxmms::kFaxKeptKind, MediaRecords(20000, 1, 2)}});
    }
    QString Logs() const
    {
        return Rows(QStringLiteral("select (select count(*) from smslog), (select count(distinct SendID) from smslog),"
                                   " (select count(*) from faxlog), (select count(distinct SendID) from faxlog),"
                                   " (select count(*) from smsitem where Status='1' and SendID=10000+ItemID),"
                                   " (select count(*) from faxitem where Status='1' and SendID=20000+ItemID)"))
            .value(0);
    }
};

TEST_F(OldKeptFile, ItsResultsAreStoredOnceAndItIsRemoved)
{
    const QString old = foundation::OldKeptResultsPath(path);
    EXPECT_EQ(old, path + QStringLiteral(".unsaved"));
    const QString damagedCopy = old + QStringLiteral(".damaged-20260101120000000");
    dbtest::WriteFile(old, OldFile());
    dbtest::WriteFile(damagedCopy, OldFile().left(40));

    // Killed right after the results were moved: the file is found again, and moved no more.
    ASSERT_NO_FATAL_FAILURE(ApplyKilledAfterItsFirstCommit());
    EXPECT_EQ(Logs(), QStringLiteral("0|0|0|0|0|0"));

    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 5);
    EXPECT_EQ(outcome.left, 0);
    EXPECT_EQ(Logs(), QStringLiteral("3|3|2|2|3|2"));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
    EXPECT_EQ(outcome.oldUnreadable, QStringList{damagedCopy});
    EXPECT_EQ(foundation::KeptResultsMessages(outcome), QStringList{foundation::kKeptResultsOldUnreadableText.arg(damagedCopy)});
    foundation::ForgetOldKeptFiles(outcome);
    EXPECT_FALSE(QFile::exists(damagedCopy));

    outcome = Apply();
    EXPECT_EQ(outcome.stored, 0);
    EXPECT_TRUE(foundation::KeptResultsMessages(outcome).isEmpty());
    EXPECT_EQ(Logs(), QStringLiteral("3|3|2|2|3|2"));
}

// A Send before any login has moved the file moves and stores it first.
TEST_F(OldKeptFile, ASendMovesItFirst)
{
    dbtest::WriteFile(foundation::OldKeptResultsPath(path), OldFile());
    CAdoConnection window;
    ASSERT_TRUE(window.ConnectAccess(path, dbtest::kPassword));
    EXPECT_EQ(foundation::KeptResultsForItems(window, faxmms::kFaxKeptKind, {5, 6}).found, 0);
    EXPECT_EQ(Logs(), QStringLiteral("3|3|2|2|3|2"));   // moved and stored by that look
    EXPECT_FALSE(QFile::exists(foundation::OldKeptResultsPath(path)));
}

TEST_F(OldKeptFile, OneThatCannotBeReadIsNamedThenRemoved)
{
    const QString old = foundation::OldKeptResultsPath(path);
    for (const QByteArray& bytes : {OldFile().left(50), QByteArray(OldFile()).replace(90, 1, "Z"), QByteArray("text")}) {
        dbtest::WriteFile(old, bytes);
        const foundation::KeptResultsOutcome outcome = Apply();
        EXPECT_EQ(outcome.stored, 0);
        EXPECT_EQ(foundation::KeptResultsMessages(outcome), QStringList{foundation::kKeptResultsOldUnreadableText.arg(old)});
        EXPECT_TRUE(QFile::exists(old));   // until the user was told
        foundation::ForgetOldKeptFiles(outcome);
        EXPECT_FALSE(QFile::exists(old));
        EXPECT_EQ(Logs(), QStringLiteral("0|0|0|0|0|0"));
    }
}

}  // namespace

namespace {

// Received records kept at a close: incoming SMS, group messages and query records.
class ReceivedKept : public KeptResults {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KeptResults::SetUp());
        for (const char* table : {"smsrecv", "WLLog", "QueryLog"})
            ASSERT_NO_FATAL_FAILURE(Exec(dbschema::CreateTableSql(*dbschema::FindTable(QString::fromLatin1(table)))));
        inbox::RegisterKeptMessages();
        groupmsg::RegisterKeptReceived();
        querylog::RegisterKeptRecords();
    }
    static QDateTime When() { return QDateTime(QDate(2026, 3, 12), QTime(9, 30)); }
    static QByteArray Sms(const QString& from, const QString& text)
    {
        inbox::ReceivedSms r;
        r.sms.msgId = 7;
        r.sms.sendNum = from;
        r.sms.recvNum = QStringLiteral("106570011");
        r.sms.msg = text;
        r.sms.recvTime = platform::ToSystemTime(When());
        return foundation::KeptRecordOf(r);
    }
    static QByteArray Group(int task, const QString& sender, const QString& mobile, const QString& text)
    {
        groupmsg::ReceivedMessage m;
        m.record.Rtx_GroupTaskID = task;
        PRAVLEN_SET_WIDE(m.record, WLMessageRecord, Sender, sender);
        PRAVLEN_SET_WIDE(m.record, WLMessageRecord, Mobile, mobile);
        m.record.MsgType = 4;
        m.record.SubTime = platform::ToSystemTime(When());
        m.text = text;
        return foundation::KeptRecordOf(m);
    }
    static QByteArray Query(int32_t id, const QString& from, const QString& text)
    {
        querylog::ReceivedRecord r;
        r.record = querylog::MakeRecord(500 + id, from, text, QStringLiteral("答复"), When());
        r.record.QueryLogID = id;
        return foundation::KeptRecordOf(r);
    }
    // Each received text the database holds, with how many rows hold it.
    QStringList ReceivedTexts() const
    {
        return Rows(QStringLiteral("select 'sms', Msg, count(*) from smsrecv group by Msg"
                                   " union all select 'group', MsgData, count(*) from WLLog group by MsgData"
                                   " union all select 'query', RecvMsg, count(*) from QueryLog group by RecvMsg order by 1, 2"));
    }
};

// An incoming SMS, a group message and a query record the database refuses (a rule of its
// own) stay kept, each told at the login as what it is, with its sender and the start of its
// text, apart from send results; the page can list them as kept. Once the database takes them,
// the next login stores them.
TEST_F(ReceivedKept, ARecordTheDatabaseRefusesIsNamedAsWhatItIs)
{
    for (const char* trigger :
         {"CREATE TRIGGER refuse_sms BEFORE INSERT ON smsrecv WHEN new.SendNum='13900000002' BEGIN SELECT RAISE(ABORT, 'no'); END",
          "CREATE TRIGGER refuse_group BEFORE INSERT ON WLLog WHEN new.Rtx_GroupTaskID=2 BEGIN SELECT RAISE(ABORT, 'no'); END",
          "CREATE TRIGGER refuse_query BEFORE INSERT ON QueryLog WHEN new.QueryLogID=2 BEGIN SELECT RAISE(ABORT, 'no'); END"})
        ASSERT_NO_FATAL_FAILURE(Exec(QString::fromLatin1(trigger)));
    const QString longText = QStringLiteral("明天上午九点在三楼会议室开会，\n请带上季度报表和预算草案，谢谢");
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, inbox::kKeptKind,
                                        {Sms(QStringLiteral("13900000001"), QStringLiteral("好的")),
                                         Sms(QStringLiteral("13900000002"), longText)},
                                        nullptr));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, groupmsg::kKeptKind,
                                        {Group(1, QStringLiteral("张三"), QStringLiteral("13800000011"), QStringLiteral("收到")),
                                         Group(2, QStringLiteral("王五"), QStringLiteral("13800000012"), QStringLiteral("周五聚餐"))},
                                        nullptr));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, querylog::kKeptKind,
                                        {Query(1, QStringLiteral("13700000001"), QStringLiteral("查询")),
                                         Query(2, QStringLiteral("13700000002"), QStringLiteral("余额查询"))},
                                        nullptr));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, 1), nullptr));

    for (int login = 0; login < 2; ++login) {
        const foundation::KeptResultsOutcome outcome = Apply();
        EXPECT_EQ(outcome.stored, login == 0 ? 4 : 0);
        EXPECT_EQ(outcome.left, 3);
        const QStringList told = foundation::KeptResultsMessages(outcome);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("上次退出时未保存的3条收到的短信、群消息或查询记录仍无法保存到本地数据库")))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith(QStringLiteral("涉及的记录：\r\n"
                                                    "收到的短信，来自13900000002：明天上午九点在三楼会议室开会， 请带上季…\r\n"
                                                    "收到的群消息，来自王五 13800000012：周五聚餐\r\n"
                                                    "收到的查询记录，来自13700000002：余额查询")))
            << told[0].toStdString();
        EXPECT_FALSE(told[0].contains(QStringLiteral("提交结果")));
    }
    CAdoConnection page;
    ASSERT_TRUE(page.ConnectAccess(path, dbtest::kPassword));
    const std::optional<std::vector<foundation::KeptReceived>> kept = foundation::KeptReceivedRecords(page, inbox::kKeptKind);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().what, QStringLiteral("收到的短信"));
    EXPECT_EQ(kept->front().sender, QStringLiteral("13900000002"));
    EXPECT_EQ(kept->front().text, longText);

    for (const char* trigger : {"refuse_sms", "refuse_group", "refuse_query"})
        ASSERT_NO_FATAL_FAILURE(Exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger))));
    const foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 3);
    EXPECT_TRUE(foundation::KeptResultsMessages(outcome).isEmpty());
    EXPECT_EQ(foundation::KeptReceivedRecords(page, inbox::kKeptKind)->size(), 0u);
    EXPECT_EQ(ReceivedTexts(), (QStringList{QStringLiteral("group|周五聚餐|1"), QStringLiteral("group|收到|1"),
                                            QStringLiteral("query|余额查询|1"), QStringLiteral("query|查询|1"),
                                            QStringLiteral("sms|好的|1"),
                                            QStringLiteral("sms|") + longText + QStringLiteral("|1")}));
}

// The kept store refuses to give up one record of each kind (a rule of its own on its table):
// the apply stores a record and takes it out of the kept store in one transaction, so that
// record is neither stored nor removed, the others are; the next login stores it, and nothing
// is stored twice, results and received records alike.
TEST_F(ReceivedKept, ARecordTheKeptStoreWillNotGiveUpIsNeitherStoredNorRemoved)
{
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, sms::kKeptKind, SmsRecords(1, 3), nullptr));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, inbox::kKeptKind,
                                        {Sms(QStringLiteral("13900000001"), QStringLiteral("s1")),
                                         Sms(QStringLiteral("13900000002"), QStringLiteral("s2")),
                                         Sms(QStringLiteral("13900000003"), QStringLiteral("s3"))},
                                        nullptr));
    ASSERT_TRUE(foundation::KeepResults(path, dbtest::kPassword, groupmsg::kKeptKind,
                                        {Group(1, QStringLiteral("张三"), {}, QStringLiteral("g1")),
                                         Group(2, QStringLiteral("张三"), {}, QStringLiteral("g2")),
                                         Group(3, QStringLiteral("张三"), {}, QStringLiteral("g3"))},
                                        nullptr));
    const QString file = foundation::KeptResultsPath(path);
    {
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
        CAdoRecordSet rs(&store);
        // The middle record of each kind.
        const QStringList held = dbtest::Rows(rs, QStringLiteral("select id from keptresult k where (select count(*) from"
                                                                 " keptresult o where o.kind=k.kind and o.id<k.id)=1"));
        ASSERT_EQ(held.size(), 3);
        ASSERT_TRUE(store.Execute(QStringLiteral("CREATE TRIGGER hold BEFORE DELETE ON keptresult WHEN old.id IN (%1)"
                                                 " BEGIN SELECT RAISE(ABORT, 'held'); END")
                                      .arg(held.join(u','))));
    }
    foundation::KeptResultsOutcome outcome = Apply();
    EXPECT_EQ(outcome.stored, 6);
    EXPECT_EQ(outcome.left, 3);
    EXPECT_EQ(foundation::KeptResultCount(path, dbtest::kPassword), 3);
    EXPECT_EQ(Rows(QStringLiteral("select SendID from smslog order by SendID")),
              (QStringList{QStringLiteral("10001"), QStringLiteral("10003")}));
    EXPECT_EQ(ReceivedTexts(), (QStringList{QStringLiteral("group|g1|1"), QStringLiteral("group|g3|1"),
                                            QStringLiteral("sms|s1|1"), QStringLiteral("sms|s3|1")}));

    {
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(file, dbtest::kPassword));
        ASSERT_TRUE(store.Execute(QStringLiteral("DROP TRIGGER hold")));
    }
    outcome = Apply();
    EXPECT_EQ(outcome.stored, 3);
    EXPECT_EQ(outcome.left, 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Apply().stored, 0);
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct SendID) from smslog")), QStringList{QStringLiteral("3|3")});
    EXPECT_EQ(ReceivedTexts(), (QStringList{QStringLiteral("group|g1|1"), QStringLiteral("group|g2|1"),
                                            QStringLiteral("group|g3|1"), QStringLiteral("sms|s1|1"),
                                            QStringLiteral("sms|s2|1"), QStringLiteral("sms|s3|1")}));
}

}  // namespace
