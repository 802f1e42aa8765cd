// The car-dealer book beneath its page: rows stored and read back whole, the lists of a group,
// the root and the whole book, finds that match their terms literally, and the editor's checks.
#include "groups/GroupTestUtil.h"
#include "custbooks/CustomerBookTestUtil.h"

#include "books/customer/KAddress.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

namespace {

using custbook::EmptyKAddress;

using custbooktest::Day;

// Checks the dealer book's storage, queries and editor rules against a database, with one Books
// object per test. Records start from Contact, which fills type, group, name and mobile on top of
// an empty record, and go in through InsertKAddress. Queries come as SQL text plus parameters;
// Names runs them and returns the names in row order, to be compared with an expected list. Editor
// checks are compared by position, because their order matters. Several tables hold pointers into
// a record, so each pointer travels with its field's capacity.
KAddressRecord Contact(const QString& code, const QString& name, const QString& mobile = {})
{
    KAddressRecord k = EmptyKAddress();
    shell::SetWide(k.UserType, u"1");
    shell::SetWide(k.GroupID, code);
    shell::SetWide(k.Name, name);
    shell::SetWide(k.Mobile, mobile);
    return k;
}

// Returns "<failed>" when the query does not open, so an SQL error cannot pass for an empty result
// in a case that expects no rows.
QStringList Names(CAdoConnection& db, const custbook::Query& q)
{
    QStringList names;
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql, q.params))
        return {QStringLiteral("<failed>")};
    for (; !rs.IsEOF(); rs.MoveNext())
        names << shell::GetWide(custbook::ReadKAddressRow(rs).Name, 32);
    return names;
}

// The length is passed because a pointer into a record no longer knows the size of its array.
QString W(const char16_t* field, size_t n)
{
    return shell::GetWide(field, n);
}

TEST(DealerBook, StoredContactReadsBackWholeWithDayOnlyDates)
{
    grouptest::Books books;
    KAddressRecord k = Contact(QStringLiteral("("), QStringLiteral("张三"), QStringLiteral("13800000001"));
    // Each entry points into k itself. The same table first fills k and later gives the place of
    // each field in the record read back, so a new text field needs only one more entry.
    const struct { char16_t* field; size_t n; const char16_t* text; } texts[] = {
        {k.CarNum, 16, u"京A12345"}, {k.Province, 16, u"北京"}, {k.Addr, 50, u"长安街1号"},
        {k.Corp, 50, u"公司's"},     {k.Postcode, 10, u"100000"}, {k.Tel, 20, u"010-1"},
        {k.SFZ, 20, u"110101199001011234"}, {k.BuyProvince, 16, u"河北"}, {k.BuyCity, 16, u"石家庄"},
        {k.CarType, 16, u"轿车"}, {k.FDJNum, 32, u"E1234567"}, {k.DPNum, 32, u"LSVAA4182E2123456"},
        {k.SCNum, 32, u"SC0001"}, {k.FWNum, 16, u"12345"}, {k.FWName, 32, u"第一服务站名称十二字"}, {k.BZ, 130, u"备注"}};
    for (const auto& t : texts)
        shell::SetWide(t.field, t.n, QStringView(t.text));
    // All three dates get a time of day other than midnight, so the reads below can tell which
    // columns drop it. RegDate is left unset on purpose.
    k.Birthday = Day(1990, 1, 2, 13, 14, 15);
    k.BuyDate = Day(2008, 5, 1, 9, 0, 0);
    k.SCDate = Day(2007, 12, 31, 10, 11, 12);

    const std::optional<int32_t> id = custbook::InsertKAddress(books.db, k);
    ASSERT_TRUE(id.has_value());
    const KAddressRecord back = custbook::ReadKAddress(books.db, *id);
    EXPECT_EQ(back.UserID, *id);
    for (size_t i = 0; i < std::size(texts); ++i) {
        // The field's byte offset within k, applied to back, reaches the same field there, because
        // both are KAddressRecord.
        const auto offset = reinterpret_cast<const char*>(texts[i].field) - reinterpret_cast<const char*>(&k);
        EXPECT_EQ(W(reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(&back) + offset), texts[i].n),
                  QString::fromUtf16(texts[i].text));
    }
    EXPECT_EQ(W(back.Name, 32), QStringLiteral("张三"));
    EXPECT_EQ(W(back.GroupID, 16), QStringLiteral("("));
    // Birthday and purchase lose their time of day, the production date keeps it; no
    // registration date stays none.
    EXPECT_EQ(back.Birthday.wYear, 1990);
    EXPECT_EQ(back.Birthday.wHour, 0);
    EXPECT_EQ(back.BuyDate.wDay, 1);
    EXPECT_EQ(back.BuyDate.wHour, 0);
    EXPECT_EQ(back.SCDate.wHour, 10);
    EXPECT_EQ(back.SCDate.wSecond, 12);
    EXPECT_EQ(back.RegDate.wYear, 0);
    // The test never sets CreateTime, so a year here comes from the book's own code.
    EXPECT_NE(back.CreateTime.wYear, 0);

    EXPECT_EQ(custbook::DealerListTexts(back),
              (QStringList{QStringLiteral("张三"), QStringLiteral("010-1"), QStringLiteral("13800000001"),
                           QStringLiteral("1990.01.02"), QStringLiteral("北京"), QStringLiteral("京A12345"),
                           QStringLiteral("轿车")}));

    // A change keeps the creation time and writes dates as given.
    KAddressRecord changed = back;
    shell::SetWide(changed.Name, u"李四");
    // The insert above turned 13:14:15 into hour 0, but the update is expected to keep hour 5: the
    // two paths treat the birthday differently.
    changed.Birthday = Day(1991, 3, 4, 5, 6, 7);
    // An all-zero date clears the purchase date; it reads back with year 0.
    changed.BuyDate = SYSTEMTIME{};
    ASSERT_TRUE(custbook::UpdateKAddress(books.db, changed));
    const KAddressRecord again = custbook::ReadKAddress(books.db, *id);
    EXPECT_EQ(W(again.Name, 32), QStringLiteral("李四"));
    EXPECT_EQ(again.Birthday.wHour, 5);
    EXPECT_EQ(again.BuyDate.wYear, 0);
    EXPECT_EQ(std::memcmp(&again.CreateTime, &back.CreateTime, sizeof(SYSTEMTIME)), 0);

    // An id without a row gives a record whose UserID is 0, which is how a caller recognises a
    // missing contact.
    EXPECT_EQ(custbook::ReadKAddress(books.db, *id + 100).UserID, 0);
    // Entry 3 is the birthday; without a year it is an empty text rather than zeros with dots.
    EXPECT_TRUE(custbook::DealerListTexts(EmptyKAddress())[3].isEmpty());
}

// Five rows cover the ways a contact can be placed: two in "(", one in "((", one with an empty
// code and one with a null code.
TEST(DealerBook, ListsOfAGroupTheRootAndTheWholeBook)
{
    grouptest::Books books;
    books.Group("kaddress", QStringLiteral("("), QStringLiteral("A组"), 1);
    for (const auto& [code, name] : {std::pair{QStringLiteral("("), QStringLiteral("甲")},
                                     std::pair{QString(), QStringLiteral("乙")},
                                     std::pair{QStringLiteral("(("), QStringLiteral("丙")},
                                     std::pair{QStringLiteral("("), QStringLiteral("丁")}})
        ASSERT_TRUE(custbook::InsertKAddress(books.db, Contact(code, name)));
    // Direct SQL is needed here, since a record's text field can hold an empty code but not a
    // null.
    ASSERT_TRUE(books.Run(QStringLiteral("insert into kaddress (UserType, GroupID, Name) values ('1', null, '戊')")));

    // The code is compared as a whole: 丙 in "((" stays out although its code starts with the same
    // character.
    EXPECT_EQ(Names(books.db, custbook::DealerListQuery(QStringLiteral("("), false)),
              (QStringList{QStringLiteral("甲"), QStringLiteral("丁")}));
    // The root holds both 乙, with an empty code, and 戊, with null. A plain comparison with ''
    // would lose 戊, as null equals nothing in SQL.
    EXPECT_EQ(Names(books.db, custbook::DealerListQuery(QString(), false)).size(), 2);
    EXPECT_EQ(Names(books.db, custbook::DealerListQuery(QString(), true)).size(), 5);
}

// The names come in pairs that differ only where a LIKE pattern has its wildcards. Unescaped,
// "100%" would also find "O'Neil 1000", and "b_" would also find "Bobx1" through its "bx".
TEST(DealerBook, FindTermsMatchLiterally)
{
    grouptest::Books books;
    for (const char16_t* name : {u"O'Neil 100%", u"O'Neil 1000", u"Bob_1", u"Bobx1"})
        ASSERT_TRUE(custbook::InsertKAddress(books.db, Contact(QStringLiteral("("), QString::fromUtf16(name))));
    KAddressRecord other = Contact(QStringLiteral(")"), QStringLiteral("O'Neil 100% 别组"));
    other.BuyDate = Day(2008, 5, 1);
    ASSERT_TRUE(custbook::InsertKAddress(books.db, other));

    // The leading quote would end an SQL string if the term were pasted into the statement. Terms
    // match inside the name, and an empty term does not restrict the list.
    const struct { const char16_t* term; bool wholeBook; QStringList expected; } cases[] = {
        {u"'Neil 100%", false, {QStringLiteral("O'Neil 100%")}},
        {u"'Neil 100%", true, {QStringLiteral("O'Neil 100%"), QStringLiteral("O'Neil 100% 别组")}},
        {u"b_", false, {QStringLiteral("Bob_1")}},
        {u"", false, {QStringLiteral("O'Neil 100%"), QStringLiteral("O'Neil 1000"), QStringLiteral("Bob_1"),
                      QStringLiteral("Bobx1")}},
        {u"无此人", true, {}},
    };
    for (const auto& c : cases) {
        // The terms also carry the group code "(", yet the whole-book case finds a row in ")". The
        // filter therefore leaves the group alone, and DealerListQuery decides the scope.
        KAddressRecord terms = Contact(QStringLiteral("("), QString::fromUtf16(c.term));
        const custbook::Query filter = custbook::DealerFindFilter(terms);
        EXPECT_EQ(Names(books.db, custbook::DealerListQuery(QStringLiteral("("), c.wholeBook, filter)), c.expected)
            << QString::fromUtf16(c.term).toStdString();
    }

    // A date term compares the day, whatever time of day was stored.
    KAddressRecord byDate = EmptyKAddress();
    byDate.BuyDate = Day(2008, 5, 1, 17, 30, 0);
    EXPECT_EQ(Names(books.db, custbook::DealerListQuery(QString(), true, custbook::DealerFindFilter(byDate))),
              QStringList{QStringLiteral("O'Neil 100% 别组")});
    // With true as second argument the day is passed as eight digits. The date is the only term
    // set, so it is the first parameter.
    EXPECT_EQ(custbook::DealerFindFilter(byDate, true).params.front().Text(), QStringLiteral("20080501"));
}

TEST(DealerBook, EditorChecksInTheirOrder)
{
    grouptest::Books books;
    ASSERT_TRUE(custbook::InsertKAddress(books.db, Contact(QString(), QStringLiteral("甲"), QStringLiteral("13800000001"))));
    KAddressRecord k = Contact(QString(), QStringLiteral("乙"), QStringLiteral("13800000001"));
    // The second argument is compared with the record's mobile: a different number needs a check,
    // an equal one does not.
    EXPECT_TRUE(custbook::MobileNeedsCheck(k, QString()));
    EXPECT_FALSE(custbook::MobileNeedsCheck(k, QStringLiteral("13800000001")));
    EXPECT_TRUE(custbook::MobileTaken(books.db, QStringLiteral("kaddress"), QStringLiteral("13800000001")));
    EXPECT_FALSE(custbook::MobileTaken(books.db, QStringLiteral("kaddress"), QStringLiteral("13800000002")));
    // The lookup is limited to the named table, so the same number in another book does not count
    // as taken.
    EXPECT_FALSE(custbook::MobileTaken(books.db, QStringLiteral("caddress"), QStringLiteral("13800000001")));

    // Only name and mobile are filled, which shows that empty optional fields raise no format
    // error.
    EXPECT_TRUE(custbook::DealerChecks(k, false).empty());
    // Most pairs sit at a length limit: 16 against 15 characters for the identity number, 7
    // against 8 for the engine number, 16 against 17 for the chassis number, 10 against 11 for the
    // mobile.
    const struct { char16_t* field; size_t n; const char16_t* bad; const char16_t* good; int control; const char* text; }
        fields[] = {
            {k.CarNum, 16, u"京A1234", u"京A123456", 1376, "车牌号字段输入有误，请重新输入!"},
            {k.SFZ, 20, u"1101011990010112", u"110101900101123", 1170, "身份证输入有误，请重新输入!"},
            {k.FWNum, 16, u"1234", u"12345", 1177, "服务站代码字段输入有误，请重新输入!"},
            {k.FWName, 32, u"服务站", u"一二三四五六七八九十一二", 1180, "服务站名称字段输入有误，请重新输入!"},
            {k.FDJNum, 32, u"1234567", u"12345678", 1187, "发动机号字段输入有误，请重新输入!"},
            {k.DPNum, 32, u"1234567890123456", u"12345678901234567", 1188, "底盘号字段输入有误，请重新输入!"},
            {k.Mobile, 20, u"1380000000", u"13800000001", 1384, "手机字段输入有误，请重新输入!"},
            {k.Postcode, 10, u"10000", u"100000", 1387, "邮编字段输入有误，请重新输入!"},
        };
    for (const auto& f : fields) {
        // A new copy for each entry keeps one bad value from adding its error to the next, so
        // exactly one check is expected.
        KAddressRecord one = k;
        auto* field = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(&one) +
                                                  (reinterpret_cast<char*>(f.field) - reinterpret_cast<char*>(&k)));
        shell::SetWide(field, f.n, QStringView(f.bad));
        std::vector<custbook::EditorCheck> checks = custbook::DealerChecks(one, false);
        // Must stop the test on a mismatch, because checks[0] is read next.
        ASSERT_EQ(checks.size(), 1u) << f.text;
        EXPECT_EQ(checks[0].control, f.control);
        EXPECT_EQ(checks[0].text, QString::fromUtf8(f.text));
        EXPECT_FALSE(checks[0].question);
        shell::SetWide(field, f.n, QStringView(f.good));
        EXPECT_TRUE(custbook::DealerChecks(one, false).empty()) << f.text;
    }
    // An 18-character identity number passes; an empty name comes first, then the mobile
    // question, then the formats.
    shell::SetWide(k.SFZ, u"110101199001011234");
    EXPECT_TRUE(custbook::DealerChecks(k, false).empty());
    shell::SetWide(k.Name, u"");
    shell::SetWide(k.CarNum, u"京A1");
    // The true argument stands for a mobile already taken and adds the question. An empty name
    // does not end the checks early: the three-character plate is still reported, third.
    const std::vector<custbook::EditorCheck> all = custbook::DealerChecks(k, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].text, QStringLiteral("用户姓名不能为空，请重新输入!"));
    EXPECT_EQ(all[1].text, QStringLiteral("此手机号码已有记录，是否继续？"));
    EXPECT_TRUE(all[1].question);
    EXPECT_EQ(all[2].control, 1376);
}

}  // namespace
