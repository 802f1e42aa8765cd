// The phrase and category tables: bound texts, ids of new rows, a category going with its
// phrases, and changes that report whether they ran.
#include "BoxDb.h"

#include "sms/boxes/Phrases.h"

using namespace sms::boxes;

namespace {

// A read that failed and a list that is empty both give no texts, so this helper tells them apart
// only where the test expects some text. Where the difference matters, the optional itself is
// checked.
QStringList Texts(const std::optional<std::vector<PhraseEntry>>& entries)
{
    QStringList out;
    if (entries)
        for (const PhraseEntry& e : *entries)
            out << e.text;
    return out;
}

TEST(Phrases, TextsWithApostrophesAreKeptThroughAddAndChange)
{
    boxtest::BoxDb d;
    const auto category = AddCategory(d.db, QStringLiteral("客户's"));
    ASSERT_TRUE(category);
    EXPECT_EQ(Texts(ReadCategories(d.db)), QStringList{QStringLiteral("客户's")});
    const auto phrase = AddPhrase(d.db, *category, QStringLiteral("it's ok"));
    ASSERT_TRUE(phrase);
    EXPECT_EQ(Texts(ReadPhrases(d.db, *category)), QStringList{QStringLiteral("it's ok")});
    // The quotes, the comment marker and the semicolon come back unchanged only if the text is
    // bound as a parameter and never becomes part of the statement.
    ASSERT_TRUE(ChangePhrase(d.db, *phrase, QStringLiteral("'quoted' -- ; drop")));
    EXPECT_EQ(Texts(ReadPhrases(d.db, *category)), QStringList{QStringLiteral("'quoted' -- ; drop")});
    ASSERT_TRUE(RenameCategory(d.db, *category, QStringLiteral("O'Neil")));
    EXPECT_EQ(Texts(ReadCategories(d.db)), QStringList{QStringLiteral("O'Neil")});
}

TEST(Phrases, DeletingACategoryDeletesItsPhrasesOnly)
{
    boxtest::BoxDb d;
    const int32_t a = *AddCategory(d.db, QStringLiteral("A"));
    const int32_t b = *AddCategory(d.db, QStringLiteral("B"));
    AddPhrase(d.db, a, QStringLiteral("a1"));
    AddPhrase(d.db, a, QStringLiteral("a2"));
    AddPhrase(d.db, b, QStringLiteral("b1"));
    ASSERT_TRUE(DeleteCategory(d.db, a));
    EXPECT_EQ(Texts(ReadCategories(d.db)), QStringList{QStringLiteral("B")});
    // Counts in the table itself, because the category is gone from the lists by now. The
    // parameter is the category's id as decimal text.
    EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsdy where Type=?"), {CAdoVariant(QString::number(a))}), 0);
    EXPECT_EQ(Texts(ReadPhrases(d.db, b)), QStringList{QStringLiteral("b1")});
}

TEST(Phrases, ChangesToRowsThatAreGoneReportFailure)
{
    boxtest::BoxDb d;
    const int32_t a = *AddCategory(d.db, QStringLiteral("A"));
    const int32_t p = *AddPhrase(d.db, a, QStringLiteral("x"));
    ASSERT_TRUE(DeletePhrase(d.db, p));
    // The statement itself can run here, but it finds no row. Touching nothing counts as failure,
    // and the same holds for the change of the phrase below.
    EXPECT_FALSE(DeletePhrase(d.db, p));
    EXPECT_FALSE(ChangePhrase(d.db, p, QStringLiteral("y")));
    // Only one category was added to this new database, so 999 is an id without a row.
    EXPECT_FALSE(RenameCategory(d.db, 999, QStringLiteral("y")));
    EXPECT_FALSE(DeleteCategory(d.db, 999));
    // A table that cannot be read gives no list at all.
    ASSERT_TRUE(d.Run(QStringLiteral("drop table smsdy")));
    // Tests the optional and not the list in it: an unreadable table has to differ from a category
    // without phrases, which would be an empty list.
    EXPECT_FALSE(ReadPhrases(d.db, a));
    EXPECT_FALSE(AddPhrase(d.db, a, QStringLiteral("z")));
}

}  // namespace
