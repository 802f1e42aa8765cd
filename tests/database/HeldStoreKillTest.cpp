// A client killed while another program holds its database, with submit results and received
// messages waiting to be stored: whatever moment the kill comes, what was handed over and put on
// the disk before it is stored by the next login, and nothing is stored twice.
#include "HandOverRecords.h"

#include "foundation/database/GroupWriter.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"

#include <vector>

namespace {

constexpr int kBatches = 3;    // hand-overs while the database is held
constexpr int kResults = 5;    // submit results of a hand-over
constexpr int kMessages = 2;   // received messages of a hand-over

using handover::Message;
using handover::Result;

// The client, once told the database is held: hands over kBatches batches, each followed by an event once the kept store holds
// it; once told the lock is gone, an event for each write of results (before its commit) and
// each commit of messages, and one when all is stored. Runs until killed.
void RunClient(const QString& path, const handover::ClientSide& side)
{
    const auto event = [&side] { side.Event(); };
    side.Wait();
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
        (void)handover::WaitForKeptRows(path, (b + 1) * (kResults + kMessages));
        event();
    }
    side.Wait();
    (void)results.WaitIdle(60000);
    (void)messages.WaitIdle(60000);
    event();
}

class HeldStoreKill : public handover::HandOverTest {
protected:
    static QString NewAccount(int n) { return handover::NewAccount(QStringLiteral("account%1.dat").arg(n)); }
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
        handover::ClientProcess client([&](const handover::ClientSide& side) { RunClient(path, side); });
        ASSERT_TRUE(client.Started());
        // The other program holds the database before the client opens it (and the client holds
        // none of its ends).
        auto held = std::make_unique<dbtest::LockHolder>(path, dbtest::kPassword, "BEGIN IMMEDIATE");
        ASSERT_TRUE(held->Holding());
        ASSERT_TRUE(client.Tell());
        int seen = 0;
        while (seen < killAt && client.Await()) {
            if (++seen == kBatches && killAt > kBatches) {
                held->Release();
                ASSERT_TRUE(client.Tell());
            }
        }
        ASSERT_TRUE(client.Kill()) << "the client ended on its own";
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
