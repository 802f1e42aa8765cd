// The send list's mirror table: a batch keeps its changes without holding a transaction and
// writes them in one at its end (or before a question), through the writer given; a try the
// lock refused writes nothing, so a writer that tries again stores each number once; a write
// that fails in the end leaves the mirror stale until it is made again.
#include "TestEnv.h"

#include "faxmms/FaxSendTemp.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/Config.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList Numbers(CAdoConnection& db)
{
    QStringList out;
    CAdoRecordSet rs(&db);
    if (!rs.Open(QStringLiteral("select Mobile from faxsendtemp order by ItemID")))
        return {QStringLiteral("<failed>")};
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString number;
        rs.GetValueString(0, number);
        out << number;
    }
    return out;
}

class FaxSendTemp : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        const QString path = testenv::Path(QStringLiteral("mirror.dat"));
        ASSERT_TRUE(foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword()));
        ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
        ASSERT_TRUE(other.ConnectAccess(path, foundation::LocalDatabasePassword()));
        mirror.SetDatabase(&db);
        ASSERT_TRUE(mirror.Clear());
    }
    void TearDown() override { platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50); }

    CAdoConnection db;
    CAdoConnection other;   // another program's
    faxmms::FaxSendTemp mirror;
};

const QString kA = QStringLiteral("01088880001");
const QString kB = QStringLiteral("01088880002");
const QString kC = QStringLiteral("01088880003");

TEST_F(FaxSendTemp, ABatchWritesItsChangesInOrderInOneTransactionAtItsEnd)
{
    int writes = 0;
    mirror.SetWriter([&](const std::function<bool()>& write) {
        ++writes;
        EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);   // the writer may let a loop run
        return write();
    });
    mirror.BeginBatch();
    ASSERT_TRUE(mirror.Insert(kA));
    ASSERT_TRUE(mirror.Insert(kB));
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
    EXPECT_EQ(Numbers(other), QStringList());
    EXPECT_TRUE(mirror.PauseBatch());   // a question comes: the table holds what was added
    EXPECT_EQ(Numbers(other), (QStringList{kA, kB}));
    ASSERT_TRUE(mirror.Insert(kA));
    ASSERT_TRUE(mirror.Rename(kA, kC));   // the first row of kA
    ASSERT_TRUE(mirror.Remove(kB));
    mirror.BeginBatch();   // nested: written with the outer one
    ASSERT_TRUE(mirror.Insert(kB));
    EXPECT_TRUE(mirror.EndBatch());
    EXPECT_EQ(Numbers(other), (QStringList{kA, kB}));
    EXPECT_TRUE(mirror.EndBatch());
    EXPECT_EQ(Numbers(other), (QStringList{kC, kA, kB}));
    EXPECT_EQ(writes, 2);   // at the question and at the end
    EXPECT_FALSE(mirror.Stale());
}

TEST_F(FaxSendTemp, ATryTheLockRefusedWritesNothingAndAWriteThatFailsLeavesTheMirrorStale)
{
    // Another program holds the write lock: each try fails on it; the writer lets it go after
    // the first and tries again.
    ASSERT_TRUE(other.Execute(QStringLiteral("BEGIN IMMEDIATE")));
    int tries = 0;
    bool release = true;
    mirror.SetWriter([&](const std::function<bool()>& write) {
        for (;;) {
            ++tries;
            if (write())
                return true;
            if (!db.LastFailureIsLock() || !release)
                return false;
            release = false;
            EXPECT_TRUE(other.Execute(QStringLiteral("COMMIT")));
        }
    });
    mirror.BeginBatch();
    ASSERT_TRUE(mirror.Insert(kA));
    ASSERT_TRUE(mirror.Insert(kB));
    EXPECT_TRUE(mirror.EndBatch());
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(Numbers(other), (QStringList{kA, kB}));
    EXPECT_FALSE(mirror.Stale());

    // A reader past the busy time: the write of the next change fails in the end.
    ASSERT_TRUE(other.Execute(QStringLiteral("BEGIN")));
    auto held = std::make_unique<CAdoRecordSet>(&other);
    ASSERT_TRUE(held->Open(QStringLiteral("select count(*) from faxsendtemp")));
    EXPECT_FALSE(mirror.Insert(kC));
    EXPECT_TRUE(mirror.Stale());
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
    held.reset();
    ASSERT_TRUE(other.Execute(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(Numbers(other), (QStringList{kA, kB}));

    // Made again from the list's rows, it is whole and no longer stale.
    mirror.BeginBatch();
    ASSERT_TRUE(mirror.Clear());
    for (const QString& n : {kA, kB, kC})
        ASSERT_TRUE(mirror.Insert(n));
    EXPECT_TRUE(mirror.EndBatch());
    EXPECT_FALSE(mirror.Stale());
    EXPECT_EQ(Numbers(other), (QStringList{kA, kB, kC}));
}

}  // namespace

namespace {

TEST_F(FaxSendTemp, ABatchOfAThousandNumbersCommitsOnce)
{
    const uint64_t before = db.Object()->Commits();
    mirror.BeginBatch();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(mirror.Insert(QStringLiteral("0108%1").arg(i, 7, 10, QLatin1Char('0'))));
    EXPECT_EQ(db.Object()->Commits(), before);   // kept until the batch ends
    EXPECT_TRUE(mirror.EndBatch());
    EXPECT_EQ(db.Object()->Commits() - before, 1u);
    EXPECT_EQ(Numbers(other).size(), 1000);
}

}  // namespace
