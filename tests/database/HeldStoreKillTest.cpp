// A client killed while another program holds its database, with submit results and received
// messages waiting to be stored: whatever moment the kill comes, what was handed over and put on
// the disk before it is stored by the next login, and nothing is stored twice.
#include "DbTestUtil.h"

#include "foundation/database/GroupWriter.h"
#include "foundation/database/KeptResults.h"
#include "foundation/database/Schema.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"
#include "sms/SubmitStore.h"
#include "sms/inbox/IncomingWriter.h"

#include <QFile>

#include <chrono>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kBatches = 3;    // hand-overs while the database is held
constexpr int kResults = 5;    // submit results of a hand-over
constexpr int kMessages = 2;   // received messages of a hand-over

sms::SaveItemStatus Result(int i)
{
    sms::SaveItemStatus r;
    r.sendId = 10000 + i;
    r.state = QStringLiteral("1");
    r.itemId = i + 1;
    r.sendNum = QStringLiteral("10690001");
    r.mobile = QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
    r.text = QStringLiteral("通知");
    r.log = true;
    return r;
}

inbox::ReceivedSms Message(int i)
{
    inbox::ReceivedSms m{};
    m.sms.msgId = 500 + i;
    m.sms.sendNum = QStringLiteral("13900001111");
    m.sms.msg = QStringLiteral("收到%1").arg(i);
    return m;
}

// The rows of the kept store beside the database, whoever's they are.
int KeptRows(const QString& path)
{
    const QString kept = foundation::KeptResultsPath(path);
    if (!QFile::exists(kept))
        return 0;
    CAdoConnection store;
    if (!store.ConnectAccess(kept, dbtest::kPassword))
        return 0;
    CAdoRecordSet rs(&store);
    const QStringList n = dbtest::Rows(rs, QStringLiteral("select count(*) from keptresult"));
    return n.size() == 1 ? n[0].toInt() : 0;
}

// The client, once told the database is held: hands over kBatches batches, each followed by an event once the kept store holds
// it; once told the lock is gone, an event for each write of results (before its commit) and
// each commit of messages, and one when all is stored. Runs until killed.
[[noreturn]] void RunClient(const QString& path, int events, int go)
{
    const auto event = [events] {
        const char e = 'e';
        (void)!::write(events, &e, 1);
    };
    const auto wait = [go] {
        char g = 0;
        if (::read(go, &g, 1) != 1)
            ::_exit(3);
    };
    wait();
    foundation::GroupWriter<sms::SaveItemStatus> results(
        [&](CAdoConnection& db, const std::vector<sms::SaveItemStatus>& r) {
            const bool ok = sms::WriteResults(db, r);
            if (ok)
                event();
            return ok;
        });
    results.SetKeptKind(sms::kKeptKind);
    inbox::IncomingWriter messages(inbox::kKeptKind, inbox::StoreMessages, [&](std::vector<inbox::StoredSms>) { event(); });
    if (!results.Start(path, dbtest::kPassword) || !messages.Start(path, dbtest::kPassword))
        ::_exit(2);
    for (int b = 0; b < kBatches; ++b) {
        std::vector<sms::SaveItemStatus> r;
        for (int i = 0; i < kResults; ++i)
            r.push_back(Result(b * kResults + i));
        std::vector<inbox::ReceivedSms> m;
        for (int i = 0; i < kMessages; ++i)
            m.push_back(Message(b * kMessages + i));
        results.Push(std::move(r));
        messages.Push(std::move(m));
        // Until the store holds the batch (a guard ends the wait: the test then finds it lost).
        for (int tries = 0; tries < 2000 && KeptRows(path) < (b + 1) * (kResults + kMessages); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        event();
    }
    wait();
    (void)results.WaitIdle(60000);
    (void)messages.WaitIdle(60000);
    event();
    for (;;)
        ::pause();
}

class HeldStoreKill : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        sms::RegisterKeptResults();
        inbox::RegisterKeptMessages();
    }
    void TearDown() override
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
    }
    static QString NewAccount(int n)
    {
        QStringList ddl;
        for (const char* table : {"smsitem", "smslog", "smsrecv"})
            ddl << dbschema::CreateTableSql(*dbschema::FindTable(QString::fromLatin1(table)));
        return dbtest::NewDatabase(QStringLiteral("account%1.dat").arg(n), ddl);
    }
    // Rows and distinct keys of the stored results and messages, and how many of those handed
    // over in the first `batches` batches are among them.
    static QString Stored(const QString& path, int batches)
    {
        CAdoConnection db;
        EXPECT_TRUE(db.ConnectAccess(path, dbtest::kPassword));
        CAdoRecordSet rs(&db);
        const QStringList rows = dbtest::Rows(
            rs, QStringLiteral("select (select count(*) from smslog), (select count(distinct SendID) from smslog),"
                               " (select count(distinct SendID) from smslog where SendID<?),"
                               " (select count(*) from smsrecv), (select count(distinct Msg) from smsrecv),"
                               " (select count(distinct Msg) from smsrecv where cast(substr(Msg, 3) as integer)<?)"),
            {CAdoVariant(int32_t(10000 + batches * kResults)), CAdoVariant(int32_t(batches * kMessages))});
        return rows.value(0);
    }
};

// The kill comes after each event in turn: while the database is held, once a batch is on the
// disk; after the lock goes, as results and messages are being stored. The next login stores
// every record of the batches on the disk by then, each once, and nothing else twice.
TEST_F(HeldStoreKill, TheNextLoginHasEachRecordOnDiskOnceWhateverMomentTheKillCame)
{
    for (int killAt = 1; killAt <= kBatches + 3; ++killAt) {
        SCOPED_TRACE(killAt);
        const QString path = NewAccount(killAt);
        int events[2], go[2];
        ASSERT_EQ(::pipe(events), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(events[0]);
            ::close(go[1]);
            RunClient(path, events[1], go[0]);
        }
        ::close(events[1]);
        ::close(go[0]);
        const auto tell = [&] {
            const char g = 'g';
            return ::write(go[1], &g, 1) == 1;
        };
        // The other program holds the database before the client opens it (and the client holds
        // none of its ends).
        auto held = std::make_unique<dbtest::LockHolder>(path, dbtest::kPassword, "BEGIN IMMEDIATE");
        ASSERT_TRUE(held->Holding());
        ASSERT_TRUE(tell());
        int seen = 0;
        char e = 0;
        while (seen < killAt && ::read(events[0], &e, 1) == 1) {
            if (++seen == kBatches && killAt > kBatches) {
                held->Release();
                ASSERT_TRUE(tell());
            }
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the client ended on its own: " << status;
        ::close(events[0]);
        ::close(go[1]);
        held->Release();

        const int onDisk = std::min(seen, kBatches);
        CAdoConnection login;
        ASSERT_TRUE(login.ConnectAccess(path, dbtest::kPassword));
        const foundation::KeptResultsOutcome outcome = foundation::ApplyKeptResults(login);
        EXPECT_EQ(outcome.left, 0);
        const QStringList got = Stored(path, onDisk).split(QLatin1Char('|'));
        ASSERT_EQ(got.size(), 6);
        EXPECT_EQ(got[0], got[1]) << "results stored twice";
        EXPECT_EQ(got[2].toInt(), onDisk * kResults) << "results on the disk lost";
        EXPECT_EQ(got[3], got[4]) << "messages stored twice";
        EXPECT_EQ(got[5].toInt(), onDisk * kMessages) << "messages on the disk lost";
        EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
        // A second login stores nothing more.
        EXPECT_EQ(foundation::ApplyKeptResults(login).stored, 0);
        EXPECT_EQ(Stored(path, onDisk).split(QLatin1Char('|')), got);
    }
}

}  // namespace
