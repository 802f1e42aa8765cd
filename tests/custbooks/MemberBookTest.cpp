// The member book beneath its page: members stored and read back whole, the list texts of
// their dates, finds that match their terms literally, the editor's checks and the SMS entries
// of a selection.
#include "groups/GroupTestUtil.h"
#include "custbooks/CustomerBookTestUtil.h"

#include "books/customer/SAddress.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using custbook::EmptySAddress;

using custbooktest::Day;

// Takes member records through storing, reading, changing, listing and searching, and finally into
// SMS recipients. Member builds the starting record and leaves empty whatever its caller does not
// pass. The find test uses the same record type in two roles: as rows in the table, and as terms
// whose filled fields become a filter, which BookListQuery joins with one group or the whole book.
// Some rows are changed by direct SQL, to hold values that the book's own insert and update would
// not leave there.
SAddressRecord Member(const QString& code, const QString& name, const QString& mobile = {}, const QString& sex = {})
{
    SAddressRecord s = EmptySAddress();
    shell::SetWide(s.UserType, u"1");
    shell::SetWide(s.GroupID, code);
    shell::SetWide(s.Name, name);
    shell::SetWide(s.Mobile, mobile);
    shell::SetWide(s.Sex, sex);
    return s;
}

// Rows keep the order of the query, so the expected lists also test the sorting. A query that does
// not open gives "<failed>", which no expected list contains.
QStringList MemberNames(CAdoConnection& db, const custbook::Query& q)
{
    QStringList names;
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql, q.params))
        return {QStringLiteral("<failed>")};
    for (; !rs.IsEOF(); rs.MoveNext())
        names << shell::GetWide(custbook::ReadSAddressRow(rs).Name);
    return names;
}

TEST(MemberBook, StoresReadsAndListsAMemberWhole)
{
    grouptest::Books books;
    SAddressRecord s = Member(QStringLiteral("("), QStringLiteral("张三"), QStringLiteral("13800000001"), QStringLiteral("男"));
    shell::SetWide(s.BH, u"B0001");
    shell::SetWide(s.NickName, u"小张");
    shell::SetWide(s.Tel, u"010-88886666");
    shell::SetWide(s.Email, u"z@example.com");
    shell::SetWide(s.Addr, u"北京市");
    shell::SetWide(s.YWY, u"王五");
    shell::SetWide(s.Price, u"1200");
    shell::SetWide(s.BZ, u"备注");
    // Birthday and start date carry a time of day so that its removal on storing can be seen.
    s.Birthday = Day(1980, 5, 6, 13, 14);
    s.InDate = Day(2020, 1, 2, 8, 30);   // no end date
    const std::optional<int32_t> id = custbook::InsertSAddress(books.db, s);
    // Ends the test when the insert fails, since *id is used from here on.
    ASSERT_TRUE(id);

    // Not const: this record is edited below and written back, its UserID naming the row to
    // change.
    SAddressRecord back = custbook::ReadSAddress(books.db, *id);
    EXPECT_EQ(back.UserID, *id);
    // The time of day of every date is cleared when stored; the end date stays empty.
    EXPECT_EQ(custbook::MemberListTexts(back),
              (QStringList{QStringLiteral("B0001"), QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("男"),
                           QStringLiteral("1980.05.06"), QStringLiteral("2020.01.02"), QString(),
                           QStringLiteral("010-88886666"), QStringLiteral("13800000001"), QStringLiteral("z@example.com"),
                           QStringLiteral("北京市"), QStringLiteral("王五"), QStringLiteral("1200"), QStringLiteral("备注")}));
    EXPECT_EQ(back.Birthday.wHour, 0);
    EXPECT_GT(back.CreateTime.wYear, 2000);

    // Only an end date: the start column is the empty one. The change keeps the row's
    // CreateTime and clears the time of day again.
    back.InDate = SYSTEMTIME{};
    // The hour 23:59 must come back as 0. Unlike the dealer book, an update here clears the time
    // just as an insert does.
    back.OutDate = Day(2030, 12, 31, 23, 59);
    shell::SetWide(back.Name, u"张三丰");
    ASSERT_TRUE(custbook::UpdateSAddress(books.db, back));
    const SAddressRecord changed = custbook::ReadSAddress(books.db, *id);
    // Compares the whole time, down to the milliseconds, so even a creation time rewritten within
    // the same second would show.
    EXPECT_EQ(std::memcmp(&changed.CreateTime, &back.CreateTime, sizeof(SYSTEMTIME)), 0);
    const QStringList texts = custbook::MemberListTexts(changed);
    EXPECT_EQ(texts[1], QStringLiteral("张三丰"));
    // Positions 5 and 6 are the start and end date. Their roles are swapped against the first
    // read, which would reveal one column being filled from the other.
    EXPECT_EQ(texts[5], QString());
    EXPECT_EQ(texts[6], QStringLiteral("2030.12.31"));
    EXPECT_EQ(changed.OutDate.wHour, 0);

    // A stored value longer than its field is cut to the field, never past it.
    ASSERT_TRUE(books.Run(QStringLiteral("update saddress set Mobile=?, Price=? where UserID=?"),
                          {CAdoVariant(QString(40, u'9')), CAdoVariant(QString(40, u'7')), CAdoVariant(*id)}));
    // Both columns now hold 40 characters, put there by direct SQL; the read keeps the first 15 of
    // each.
    const SAddressRecord cut = custbook::ReadSAddress(books.db, *id);
    EXPECT_EQ(shell::GetWide(cut.Mobile), QString(15, u'9'));
    EXPECT_EQ(shell::GetWide(cut.Price), QString(15, u'7'));
    // The memo was not touched by that update, so it must still read back unchanged beside the two
    // cut fields.
    EXPECT_EQ(shell::GetWide(cut.BZ), QStringLiteral("备注"));
    EXPECT_EQ(custbook::ReadSAddress(books.db, *id + 100).UserID, 0);
}

TEST(MemberBook, FindTermsMatchLiterallyInTheGroupOrTheWholeBook)
{
    grouptest::Books books;
    // Two members share the group "(", one is in ")" and one at the root. 王五 has no sex stored,
    // which matters for the filter check further down.
    for (const SAddressRecord& s :
         {Member(QStringLiteral("("), QStringLiteral("O'Neil 100%"), QStringLiteral("13800000001"), QStringLiteral("女")),
          Member(QStringLiteral("("), QStringLiteral("O'Neil 1000"), QStringLiteral("13800000002"), QStringLiteral("男")),
          Member(QStringLiteral(")"), QStringLiteral("李四"), QStringLiteral("13900000003"), QStringLiteral("女")),
          Member(QString(), QStringLiteral("王五"), QStringLiteral("13900000004"))})
        ASSERT_TRUE(custbook::InsertSAddress(books.db, s));

    struct Case {
        const char* what;
        SAddressRecord terms;
        QString code;
        bool wholeBook;
        QStringList expected;
    };
    // Each terms record fills one field at most, so a wrong result points to a single condition.
    SAddressRecord quote = EmptySAddress();
    shell::SetWide(quote.Name, u"'Neil 100%");
    SAddressRecord woman = EmptySAddress();
    shell::SetWide(woman.Sex, u"女");
    SAddressRecord nothing = EmptySAddress();
    SAddressRecord number = EmptySAddress();
    // Part of a number is enough: "139" finds 13900000003 and 13900000004 but neither of the
    // numbers starting with 138.
    shell::SetWide(number.Mobile, u"139");
    // The first two cases differ only in wholeBook. The matching row is in "(", so it is found
    // when the code ")" is ignored and lost when the code applies.
    const Case cases[] = {
        {"quote and percent literally, whole book", quote, QStringLiteral(")"), true, {QStringLiteral("O'Neil 100%")}},
        {"the same term in another group finds nothing", quote, QStringLiteral(")"), false, {}},
        {"sex", woman, QString(), true, {QStringLiteral("O'Neil 100%"), QStringLiteral("李四")}},
        {"no term in a group", nothing, QStringLiteral("("), false, {QStringLiteral("O'Neil 100%"), QStringLiteral("O'Neil 1000")}},
        {"no term at the root", nothing, QString(), false, {QStringLiteral("王五")}},
        {"mobile part", number, QString(), true, {QStringLiteral("李四"), QStringLiteral("王五")}},
    };
    for (const Case& c : cases) {
        const custbook::Query filter = custbook::MemberFindFilter(c.terms);
        EXPECT_EQ(MemberNames(books.db, custbook::BookListQuery(QStringLiteral("saddress"), c.code, c.wholeBook, filter)),
                  c.expected)
            << c.what;
    }
    // An empty term must add no condition at all. A comparison with an empty sex would drop the
    // members who have one stored.
    EXPECT_FALSE(custbook::MemberFindFilter(nothing).sql.contains(QStringLiteral("Sex")));

    // A date term matches the day, whatever time of day the row holds.
    ASSERT_TRUE(books.Run(QStringLiteral("update saddress set InDate='2021-03-04 10:00:00' where Name='李四'")));
    // The row was given 10:00 by direct SQL, because an insert would have cleared it. The term is
    // midnight of the same day, so comparing full times would find nothing.
    SAddressRecord day = EmptySAddress();
    day.InDate = Day(2021, 3, 4);
    EXPECT_EQ(MemberNames(books.db, custbook::BookListQuery(QStringLiteral("saddress"), {}, true, custbook::MemberFindFilter(day))),
              QStringList{QStringLiteral("李四")});
}

TEST(MemberBook, EditorChecksAndSmsEntries)
{
    grouptest::Books books;
    const std::optional<int32_t> first =
        custbook::InsertSAddress(books.db, Member(QString(), QStringLiteral("甲"), QStringLiteral("13800000001")));
    // "abc" is stored without complaint: the insert does not judge the mobile.
    const std::optional<int32_t> second =
        custbook::InsertSAddress(books.db, Member(QString(), QStringLiteral("乙"), QStringLiteral("abc")));
    const std::optional<int32_t> gone =
        custbook::InsertSAddress(books.db, Member(QString(), QStringLiteral("丙"), QStringLiteral("13800000003")));
    // All three ids are dereferenced below, so a failed insert has to end the test here.
    ASSERT_TRUE(first && second && gone);

    // No format checks: only the name, then the taken mobile as a question.
    EXPECT_TRUE(custbook::MemberChecks(Member({}, QStringLiteral("乙"), QStringLiteral("12-ab")), false).empty());
    // An empty name and a taken mobile are reported together; the first does not hide the second.
    // The one-digit number itself raises nothing.
    const std::vector<custbook::EditorCheck> both = custbook::MemberChecks(Member({}, {}, QStringLiteral("1")), true);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].text, QStringLiteral("用户姓名不能为空，请重新输入!"));
    EXPECT_FALSE(both[0].question);
    EXPECT_EQ(both[1].text, QStringLiteral("此手机号码已有记录，是否继续？"));
    EXPECT_TRUE(both[1].question);
    EXPECT_TRUE(custbook::MobileTaken(books.db, QStringLiteral("saddress"), QStringLiteral("13800000001")));
    // Taken means the whole number: the first ten digits of a stored mobile do not match, unlike
    // in a find.
    EXPECT_FALSE(custbook::MobileTaken(books.db, QStringLiteral("saddress"), QStringLiteral("1380000000")));

    // A row deleted after it was selected gives no entry.
    ASSERT_TRUE(books.Run(QStringLiteral("delete from saddress where UserID=?"), {CAdoVariant(*gone)}));
    // The deleted id and the 0 are both skipped, so four ids give two entries. The rest keep the
    // order of the selection.
    const std::vector<RecipientRecord> entries = custbook::MemberRecipients(books.db, {*first, *gone, *second, 0});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(shell::GetWide(entries[0].Name), QStringLiteral("甲"));
    EXPECT_EQ(shell::GetWide(entries[0].Mobile), QStringLiteral("13800000001"));
    // 乙 is kept although its mobile is "abc"; a caller must not take an entry as proof of a usable
    // number.
    EXPECT_EQ(shell::GetWide(entries[1].Name), QStringLiteral("乙"));
}

}  // namespace
