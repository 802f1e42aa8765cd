// The send list's mirror table: a batch holds its writes in one transaction, committed before
// a question (and begun again at the next write), and a batch whose commit fails leaves the
// mirror stale until it is made again.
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

TEST(FaxSendTemp, ABatchCommitsBeforeAQuestionAndAFailedCommitLeavesTheMirrorStale)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QString path = testenv::Path(QStringLiteral("mirror.dat"));
    ASSERT_TRUE(foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword()));
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
    CAdoConnection other;
    ASSERT_TRUE(other.ConnectAccess(path, foundation::LocalDatabasePassword()));

    faxmms::FaxSendTemp mirror;
    mirror.SetDatabase(&db);
    ASSERT_TRUE(mirror.Clear());
    mirror.BeginBatch();
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);   // begun by the first write
    ASSERT_TRUE(mirror.Insert(QStringLiteral("01088880001")));
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 1);
    EXPECT_EQ(Numbers(other), QStringList());
    EXPECT_TRUE(mirror.PauseBatch());   // a question comes
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
    EXPECT_EQ(Numbers(other), QStringList{QStringLiteral("01088880001")});
    ASSERT_TRUE(mirror.Insert(QStringLiteral("01088880002")));
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 1);

    // Another connection reads the file past the busy time: the batch cannot be committed.
    ASSERT_TRUE(other.Execute(QStringLiteral("BEGIN")));
    auto held = std::make_unique<CAdoRecordSet>(&other);
    ASSERT_TRUE(held->Open(QStringLiteral("select count(*) from faxsendtemp")));
    EXPECT_FALSE(mirror.EndBatch());
    EXPECT_TRUE(mirror.Stale());
    EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
    held.reset();
    ASSERT_TRUE(other.Execute(QStringLiteral("ROLLBACK")));
    EXPECT_EQ(Numbers(other), QStringList{QStringLiteral("01088880001")});

    // Made again from the list's rows, it is whole and no longer stale.
    ASSERT_TRUE(mirror.Clear());
    EXPECT_FALSE(mirror.Stale());
    mirror.BeginBatch();
    ASSERT_TRUE(mirror.Insert(QStringLiteral("01088880001")));
    ASSERT_TRUE(mirror.Insert(QStringLiteral("01088880002")));
    EXPECT_TRUE(mirror.EndBatch());
    EXPECT_EQ(Numbers(other), (QStringList{QStringLiteral("01088880001"), QStringLiteral("01088880002")}));
}

}  // namespace
