// The personal book's contact record and the contact rows both books share: the masked mobile
// number, the list's birthday text, and storing a contact with every value bound.
#include "groups/GroupTestUtil.h"

#include "books/PAddress.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

namespace {

// Masking keeps the first four characters, puts four stars, and adds whatever follows the eighth
// character: "13800001234" gives "1380", the stars and "234". From four to eight characters
// nothing follows the stars, so "1234" comes out longer than it went in. Fewer than four are
// returned unchanged.
TEST(ContactRows, MobileMaskedAsHiddenNumbersShowIt)
{
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"13800001234", "1380****234"}, {"12345", "1234****"}, {"1234", "1234****"}, {"1234567", "1234****"},
        {"12345678", "1234****"},       {"123", "123"},        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(books::MaskMobile(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown)) << c.given;
}

TEST(ContactRows, BirthdayTextOnlyForRealDates)
{
    // The third member of SYSTEMTIME is the day of the week, so the day is the fourth value, here
    // 12.
    EXPECT_EQ(books::BirthdayText(SYSTEMTIME{1985, 3, 0, 12, 0, 0, 0, 0}), QStringLiteral("1985.03.12"));
    EXPECT_EQ(books::BirthdayText(SYSTEMTIME{}), QString());
    // 2023 is not a leap year, so 29 February must give no text instead of rolling over to 1
    // March.
    EXPECT_EQ(books::BirthdayText(SYSTEMTIME{2023, 2, 0, 29, 0, 0, 0, 0}), QString());
    EXPECT_EQ(books::SexImage(u"男"), books::IMAGE_MALE);
    EXPECT_EQ(books::SexImage(u"女"), books::IMAGE_FEMALE);
    // The match is exact: a trailing blank already makes the sex unknown.
    EXPECT_EQ(books::SexImage(u"男 "), books::IMAGE_UNKNOWN);
}

// A contact with quotes, brackets and statement ends in its text fields. Pasted into an SQL string
// they would break the statement or change its meaning; bound as values they must return character
// for character. The mark tells two contacts apart by name, and the mobile stays empty.
_PAddress Quoted(const QString& mark)
{
    _PAddress c = books::EmptyPAddress();
    shell::SetWide(c.UserType, u"1");
    shell::SetWide(c.GroupID, u"(')");
    shell::SetWide(c.Name, QStringLiteral("O'Brien") + mark);
    shell::SetWide(c.NickName, u"'小'");
    shell::SetWide(c.Sex, u"男'); --");
    shell::SetWide(c.Ltd, u"Smith's & Co");
    shell::SetWide(c.Addr, u"1 King's Road");
    shell::SetWide(c.Job, u"'');");
    shell::SetWide(c.Tel, u"010-'1'");
    shell::SetWide(c.Fax, u"'");
    shell::SetWide(c.Email, u"a'b@c.d");
    shell::SetWide(c.QQ, u"12'34");
    shell::SetWide(c.BZ, u"it's \"quoted\"; drop table paddress; --");
    c.Birthday = SYSTEMTIME{1990, 2, 0, 28, 0, 0, 0, 0};
    return c;
}

TEST(ContactRows, InsertStoresEveryValueAsGivenAndGivesItsOwnKey)
{
    grouptest::Books books;
    // Two contacts without a mobile, stored within the same second.
    const _PAddress first = Quoted(QStringLiteral("1"));
    const _PAddress second = Quoted(QStringLiteral("2"));
    const auto a = books::InsertPAddress(books.db, first);
    const auto b = books::InsertPAddress(books.db, second);
    // Both inserts must have given a key before either is dereferenced.
    ASSERT_TRUE(a && b);
    // Neither the mobile nor the time of storing can tell these two apart, so the key must not be
    // derived from them alone.
    EXPECT_NE(*a, *b);

    for (const auto& [id, given] : {std::pair{*a, first}, std::pair{*b, second}}) {
        const _PAddress back = books::ReadPAddress(books.db, id);
        EXPECT_EQ(back.UserID, id);
        EXPECT_EQ(shell::GetWide(back.UserType), QStringLiteral("1"));
        EXPECT_EQ(shell::GetWide(back.GroupID), QStringLiteral("(')"));
        EXPECT_EQ(shell::GetWide(back.Name), shell::GetWide(given.Name));
        EXPECT_EQ(shell::GetWide(back.NickName), shell::GetWide(given.NickName));
        EXPECT_EQ(shell::GetWide(back.Sex), QStringLiteral("男'); --"));
        EXPECT_EQ(shell::GetWide(back.Ltd), shell::GetWide(given.Ltd));
        EXPECT_EQ(shell::GetWide(back.Addr), shell::GetWide(given.Addr));
        EXPECT_EQ(shell::GetWide(back.Job), shell::GetWide(given.Job));
        EXPECT_EQ(shell::GetWide(back.Tel), shell::GetWide(given.Tel));
        EXPECT_EQ(shell::GetWide(back.Fax), shell::GetWide(given.Fax));
        EXPECT_EQ(shell::GetWide(back.Mobile), QString());
        EXPECT_EQ(shell::GetWide(back.Email), shell::GetWide(given.Email));
        EXPECT_EQ(shell::GetWide(back.QQ), shell::GetWide(given.QQ));
        EXPECT_EQ(shell::GetWide(back.BZ), shell::GetWide(given.BZ));
        EXPECT_EQ(books::BirthdayText(back.Birthday), QStringLiteral("1990.02.28"));
        // Quoted() sets no creation time, yet the stored row must have a real one.
        EXPECT_TRUE(books::IsValidDate(back.CreateTime));
    }
    EXPECT_EQ(books.Rows("paddress").size(), 2);
}

TEST(ContactRows, ContactWithoutBirthdayStoresNoDate)
{
    grouptest::Books books;
    _PAddress c = books::EmptyPAddress();
    shell::SetWide(c.UserType, u"1");
    shell::SetWide(c.Name, u"张三");
    const auto id = books::InsertPAddress(books.db, c);
    ASSERT_TRUE(id);
    CAdoRecordSet rs(&books.db);
    // Asks the database itself, since a made-up date in the column might also read back as no
    // birthday.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("select Birthday is null from paddress where UserID=?"), {CAdoVariant(*id)}));
    int32_t isNull = 0;
    rs.GetCollect(0, isNull);
    EXPECT_EQ(isNull, 1);
    EXPECT_EQ(books::ReadPAddress(books.db, *id + 1).UserID, 0);   // no such row: all zero
}

TEST(ContactRows, RecordsMoveByNameBetweenTheBooks)
{
    _PAddress c = Quoted(QStringLiteral("x"));
    c.UserID = 77;
    const GAddressRecord g = books::ToGAddress(c);
    EXPECT_EQ(shell::GetWide(g.LTD), QStringLiteral("Smith's & Co"));
    EXPECT_EQ(shell::GetWide(g.Addr), QStringLiteral("1 King's Road"));
    const _PAddress back = books::FromGAddress(g);
    // Compares all bytes, including those after the end of each text. Both conversions must
    // therefore carry the key 77 and the dates across and leave the unused part of each field as
    // it was in the original.
    EXPECT_EQ(std::memcmp(&back, &c, sizeof c), 0);
}

}  // namespace
