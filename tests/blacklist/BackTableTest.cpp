// The local blacklist table and the status of imported rows.
#include "services/blacklist/BackTable.h"

#include "TestEnv.h"
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <gtest/gtest.h>

namespace {

// Leading white space and a sign are passed over and digits are read up to the first other
// character; any value but 0 gives status 1. So "+7x" reads as 7 and gives 1, "0x1" stops at the x
// and gives 0, and text without digits counts as 0. Only wholly empty text departs from this and
// gives 1.
TEST(BackImport, StatusTextReadAsACIntegerConversion)
{
    const struct {
        const char16_t* text;
        int status;
    } cases[] = {
        {u"", 1},     {u"1", 1},      {u"0", 0},     {u"禁用", 0}, {u"启用", 0}, {u"00", 0},   {u" -0", 0},
        {u"+7x", 1},  {u"\t 3", 1},   {u"0x1", 0},   {u"  ", 0},   {u"-2", 1},   {u"000000000000000000001", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blacklist::ImportedStatus(QStringView(c.text)), c.status) << QString::fromUtf16(c.text).toStdString();
}

TEST(BackTable, RowsComeOrderedByNumberAndEveryValueIsBound)
{
    const QString path = testenv::Path(QStringLiteral("back.dat"));
    ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
    ASSERT_NE(db.Execute(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("Back")))), nullptr);

    // Inserted second but expected first: after "1390" the apostrophe sorts before the "0" of the
    // other number. Pasted into the SQL text, it would break the statement.
    const QString quoted = QStringLiteral("1390'; drop table Back; --");
    const auto a = blacklist::Insert(&db, 1, QStringLiteral("13900000002"), QStringLiteral("b"));
    const auto b = blacklist::Insert(&db, 0, quoted, QStringLiteral("it's"));
    // Both ids are dereferenced below, so a failed insert has to end the test here.
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(blacklist::IsBlacklisted(&db, QStringLiteral("13900000002")));
    EXPECT_FALSE(blacklist::IsBlacklisted(&db, quoted));   // disabled

    std::vector<blacklist::BackRow> rows = blacklist::LoadAll(&db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mobile, quoted);
    EXPECT_EQ(rows[0].remark, QStringLiteral("it's"));
    EXPECT_EQ(rows[0].status, 0);
    EXPECT_EQ(rows[1].backId, *a);

    // Changes number, status and remark of the row in one go, so the disabled entry now blocks
    // under its new number.
    EXPECT_TRUE(blacklist::Update(&db, *b, 1, QStringLiteral("13900000001"), QString()));
    EXPECT_TRUE(blacklist::IsBlacklisted(&db, QStringLiteral("13900000001")));
    // An id that matches no row is reported as false and adds nothing, as the single row left at
    // the end confirms.
    EXPECT_FALSE(blacklist::Update(&db, 99999, 1, QStringLiteral("13900000003"), QString()));
    EXPECT_TRUE(blacklist::Remove(&db, *a));
    rows = blacklist::LoadAll(&db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mobile, QStringLiteral("13900000001"));
}

}  // namespace
