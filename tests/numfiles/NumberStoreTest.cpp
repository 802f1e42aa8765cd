// What an import keeps in a number file under each filter.
#include "numfiles/NumberStore.h"
#include "foundation/database/TemplateDatabase.h"
#include "public/ado/AdoConnection.h"
#include "services/blacklist/BackTable.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace numfiles;

// Runs the same five rows through each set of filters and compares the numbers kept, in order.
// 12345 is missing from all the expected lists, because an invalid number is dropped whatever the
// filters say.
TEST(NumberStore, FiltersDecideWhichRowsAreKept)
{
    // Compares with the bare number, so it relies on Add cleaning the number before asking.
    const auto blacklisted = [](const QString& n) { return n == QStringLiteral("13900139000"); };
    struct Case {
        const char* name;
        ImportFilters filters;
        std::vector<QString> expected;
    } cases[] = {
        {"none", {false, false, {}}, {"13800138000", "13800138000", "13900139000", "13700137000"}},
        {"duplicates", {true, false, {}}, {"13800138000", "13900139000", "13700137000"}},
        {"blacklist", {false, false, blacklisted}, {"13800138000", "13800138000", "13700137000"}},
        {"messages", {true, true, blacklisted}, {"13800138000"}},
    };
    for (const Case& c : cases) {
        NumberStore store;
        store.Add(QStringLiteral("+8613800138000"), QStringLiteral(" 你好 "), c.filters);
        // Cleans to the same number as the row before but has another message: duplicates are
        // judged by number alone, and the first row wins.
        store.Add(QStringLiteral("0086 13800138000"), QStringLiteral("再见"), c.filters);
        store.Add(QStringLiteral("13900139000"), QStringLiteral("x"), c.filters);
        store.Add(QStringLiteral("12345"), QStringLiteral("x"), c.filters);
        // A message of blanks and a tab counts as empty, so the "messages" case drops this row.
        store.Add(QStringLiteral("13700137000"), QStringLiteral(" \t "), c.filters);
        std::vector<QString> kept;
        for (const NumberRow& r : store.Rows())
            kept.push_back(r.mobile);
        EXPECT_EQ(kept, c.expected) << c.name;
        EXPECT_EQ(store.Count(), int(c.expected.size())) << c.name;
    }

    NumberStore store;
    // Blanks around the message are trimmed, while the quotes inside it stay, unlike quotes in a
    // number.
    store.Add(QStringLiteral("13800138000"), QStringLiteral("  价格'优惠'  "), {false, true, {}});
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Rows()[0].msg, QStringLiteral("价格'优惠'"));

    // The file's column holds 16 characters: a longer number is skipped like an invalid one.
    EXPECT_TRUE(store.Add(QStringLiteral("9876543210987654"), QStringLiteral("x"), {false, true, {}}));
    EXPECT_FALSE(store.Add(QStringLiteral("98765432109876543"), QStringLiteral("x"), {false, true, {}}));
    EXPECT_EQ(store.Count(), 2);
}

TEST(NumberStore, BlacklistFilterSkipsOnlyEnabledEntries)
{
    const QString path = testenv::Path(QStringLiteral("local.dat"));
    ASSERT_TRUE(foundation::CreateTemplateDatabase(path, QStringLiteral("pw")));
    // The filter below is given a pointer to this connection, which is declared first and so
    // outlives it.
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
    // The second argument is the entry's enabled flag: 1 here, 0 for the next number, which must
    // therefore still be imported.
    ASSERT_TRUE(blacklist::Insert(&db, 1, QStringLiteral("13900139000"), QString()));
    ASSERT_TRUE(blacklist::Insert(&db, 0, QStringLiteral("13700137000"), QString()));
    NumberStore store;
    const ImportFilters filters{false, false, BlacklistFilter(&db)};
    // The single entry for 13900139000 stops both of its spellings. With the duplicate filter off,
    // their absence can come from the blacklist alone.
    for (const char* n : {"13900139000", "+8613900139000", "13700137000", "13800138000"})
        store.Add(QString::fromLatin1(n), QString(), filters);
    std::vector<QString> kept;
    for (const NumberRow& r : store.Rows())
        kept.push_back(r.mobile);
    EXPECT_EQ(kept, (std::vector<QString>{QStringLiteral("13700137000"), QStringLiteral("13800138000")}));
}
