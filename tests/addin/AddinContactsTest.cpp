/*
 * Checks how a block of contacts sent by the add-in is stored in the paddress table. Each case
 * starts from a new set of books filled with three known rows, hands a built block to AddContacts,
 * and compares the returned count with the rows that were really added. The cases cover skipping
 * known numbers, refusing inconsistent blocks and running out of database space midway.
 */
#include "addin/ContactsBlock.h"
#include "groups/GroupTestUtil.h"

#include "public/ado/AdoEngine.h"

#include <sqlcipher/sqlite3.h>

#include <string>

namespace {

using addintest::Person;

// The count is passed apart from the people so that a test can build a block whose stated number
// differs from its contents. A target of -1 means no group.
QByteArray Block(int32_t count, int32_t target, bool skip, const std::vector<Person>& people)
{
    return addintest::ContactsBlock(count, target, skip, people);
}

// The rows added after the fixture's three, as "UserType|GroupID|Name|Mobile|Job".
QStringList Added(grouptest::Books& b)
{
    QStringList rows;
    CAdoRecordSet rs(&b.db);
    EXPECT_TRUE(rs.Open(QStringLiteral("select UserType, GroupID, Name, Mobile, Job from paddress "
                                       "where UserID > 3 order by UserID")));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList cells;
        for (const char* f : {"UserType", "GroupID", "Name", "Mobile", "Job"}) {
            QString cell;
            rs.GetValueString(QLatin1String(f), cell);
            cells << cell;
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// The ids 1 to 3 matter: Added takes every row above 3 as new, and the tests name the group by its
// id 1. One number is stored outside the groups and the other inside, which lets the skip test
// tell the two places apart.
void Fill(grouptest::Books& b)
{
    b.Group("paddress", QStringLiteral("("), QStringLiteral("客户"), 1);
    b.Contact("paddress", QString(), QStringLiteral("无组"), 2, QStringLiteral("13800000001"));
    b.Contact("paddress", QStringLiteral("("), QStringLiteral("组内"), 3, QStringLiteral("13800000002"));
}

}  // namespace

TEST(AddinContacts, SkipExistingLooksOnlyInTheTargetGroup)
{
    const std::vector<Person> people{{u"甲", u"13800000001"}, {u"乙", u"13800000002"}, {u"O'Neil", u"13800000003"}};
    {
        grouptest::Books b;
        Fill(b);
        // Without a target group, 甲 is skipped because 无组 has the same number there, while 乙 is
        // added although 组内 has that number inside the group. With target 1 the outcome is
        // reversed.
        EXPECT_EQ(addin::AddContacts(b.db, 3, Block(3, -1, true, people)), 2);
        EXPECT_EQ(Added(b), (QStringList{QStringLiteral("1||乙|13800000002|经理"),
                                         QStringLiteral("1||O'Neil|13800000003|经理")}));
    }
    {
        grouptest::Books b;
        Fill(b);
        EXPECT_EQ(addin::AddContacts(b.db, 3, Block(3, 1, true, people)), 2);
        EXPECT_EQ(Added(b), (QStringList{QStringLiteral("1|(|甲|13800000001|经理"),
                                         QStringLiteral("1|(|O'Neil|13800000003|经理")}));
    }
    {
        grouptest::Books b;
        Fill(b);
        EXPECT_EQ(addin::AddContacts(b.db, 3, Block(3, -1, false, people)), 3);
        EXPECT_EQ(Added(b).size(), 3);
    }
}

TEST(AddinContacts, ABlockThatDoesNotAddUpIsRefusedWhole)
{
    // Neither number is in the books and skipping is off, so a result of 0 below can come only
    // from a refusal.
    const std::vector<Person> two{{u"甲", u"13900000001"}, {u"乙", u"13900000002"}};
    grouptest::Books b;
    Fill(b);
    const QStringList before = b.Rows("paddress");
    EXPECT_EQ(addin::AddContacts(b.db, 3, Block(2, -1, false, two)), 0);    // count unlike wParam
    EXPECT_EQ(addin::AddContacts(b.db, 3, Block(3, -1, false, two)), 0);    // short block
    EXPECT_EQ(addin::AddContacts(b.db, 2, Block(2, 77, false, two)), 0);    // unknown group
    EXPECT_EQ(addin::AddContacts(b.db, 2, Block(2, -1, false, two).left(600)), 0);
    // Both counts say -1 and so agree; comparing them is not enough, and a negative count must be
    // refused as such.
    EXPECT_EQ(addin::AddContacts(b.db, -1, Block(-1, -1, false, {})), 0);
    EXPECT_EQ(b.Rows("paddress"), before);
}

// The file fills part way through a block: the database rolls the whole block back, no later
// contact of it is stored outside that transaction, and the add-in is told that none was
// added (so that a second try adds none twice).
TEST(AddinContacts, ABlockThatFillsTheFileAddsNoneAndSaysSo)
{
    grouptest::Books b;
    Fill(b);
    constexpr int kPeople = 2000;
    std::vector<std::u16string> texts;
    // people keeps pointers into these strings. Without room for all 4000, a growing vector would
    // move them and leave earlier pointers dangling.
    texts.reserve(2 * kPeople);
    std::vector<Person> people;
    for (int i = 0; i < kPeople; ++i) {
        texts.push_back(QStringLiteral("联系人%1").arg(i).toStdU16String());
        // Padding to seven digits keeps each number distinct and eleven digits long: 5 gives
        // 13900000005.
        texts.push_back(QStringLiteral("1390%1").arg(i, 7, 10, QLatin1Char('0')).toStdU16String());
        people.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
    }
    sqlite3* raw = b.db.Object()->Db();
    sqlite3_stmt* pages = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA page_count", -1, &pages, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(pages), SQLITE_ROW);
    const int used = sqlite3_column_int(pages, 0);
    sqlite3_finalize(pages);
    // Only four more pages are allowed, too few for 2000 contacts, so SQLite reports a full
    // database partway. The limit belongs to this connection, hence the use of its raw handle.
    ASSERT_EQ(sqlite3_exec(raw, QStringLiteral("PRAGMA max_page_count=%1").arg(used + 4).toLatin1().constData(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    EXPECT_EQ(addin::AddContacts(b.db, kPeople, Block(kPeople, -1, false, people)), 0);
    EXPECT_EQ(Added(b), QStringList());
    EXPECT_EQ(b.db.Object()->TransactionLevel(), 0);
}
