// The car-owner book beneath its page: a car stored and read back whole with day-only dates,
// the list columns, finds that match literally (contact 2's birthday among the terms), the
// editor's checks with the plate and mobile lookups, the send entries and the text import.
#include "groups/GroupTestUtil.h"
#include "custbooks/CustomerBookTestUtil.h"

#include "books/customer/CAddress.h"
#include "books/customer/CustomerText.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using custbook::EmptyCAddress;

using custbooktest::Day;

// Starts from an empty record, so the fields not passed in stay empty. An empty code puts the car
// outside every group.
CAddressRecord Car(const QString& code, const QString& owner, const QString& plate, const QString& mobile = {},
                   const QString& mobile2 = {})
{
    CAddressRecord c = EmptyCAddress();
    shell::SetWide(c.UserType, u"1");
    shell::SetWide(c.GroupID, code);
    shell::SetWide(c.Name, owner);
    shell::SetWide(c.CarNum, plate);
    shell::SetWide(c.Mobile, mobile);
    shell::SetWide(c.Mobile2, mobile2);
    return c;
}

QStringList Owners(CAdoConnection& db, const custbook::Query& q)
{
    QStringList names;
    CAdoRecordSet rs(&db);
    // A failed query returns a marker and not an empty list, so it cannot pass for a search that
    // found nothing.
    if (!rs.OpenWith(q.sql, q.params))
        return {QStringLiteral("<failed>")};
    for (; !rs.IsEOF(); rs.MoveNext())
        names << custbook::FieldText(custbook::ReadCAddressRow(rs).Name);
    return names;
}

TEST(CarOwnerBook, StoredCarReadsBackWholeWithDayOnlyDates)
{
    grouptest::Books books;
    CAddressRecord c = Car(QStringLiteral("("), QStringLiteral("张三"), QStringLiteral("粤A123456"),
                           QStringLiteral("13800000001"), QStringLiteral("13900000002"));
    // Each row points into c and is used twice: to fill the field now and to find the same field
    // in the record read back. The pointer has lost the array's size, so n repeats it for SetWide
    // and GetWide.
    const struct { char16_t* field; size_t n; const char16_t* text; } texts[] = {
        {c.CarType, 32, u"轿车"},   {c.FDJNum, 32, u"E1234567"},  {c.DPNum, 32, u"LSVAA4182E2123456"},
        {c.BZ, 258, u"O'Neil"},     {c.LXR, 32, u"李一"},          {c.Addr, 50, u"路1号"},
        {c.Corp, 50, u"公司一"},     {c.Postcode, 10, u"510000"},  {c.Tel, 32, u"020-1"},
        {c.LXR2, 32, u"王二"},       {c.Addr2, 50, u"路2号"},       {c.Corp2, 50, u"公司二"},
        {c.Postcode2, 10, u"510001"}, {c.Tel2, 32, u"020-2"}};
    for (const auto& t : texts)
        shell::SetWide(t.field, t.n, QStringView(t.text));
    c.BuyDate = Day(2008, 5, 1, 9);
    c.BXDate = Day(2009, 6, 2, 10);
    c.Birthday = Day(1980, 1, 2, 11);
    c.Birthday2 = Day(1981, 3, 4, 12);

    const std::optional<int32_t> id = custbook::InsertCAddress(books.db, c);
    ASSERT_TRUE(id.has_value());
    const CAddressRecord back = custbook::ReadCAddress(books.db, *id);
    EXPECT_EQ(back.UserID, *id);
    for (const auto& t : texts) {
        // The field's distance from the start of c is applied to back, which has the same type and
        // so the same layout. A field 100 bytes into c is read 100 bytes into back.
        const size_t offset = size_t(reinterpret_cast<char*>(t.field) - reinterpret_cast<char*>(&c));
        const auto* read = reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(&back) + offset);
        EXPECT_EQ(shell::GetWide(read, t.n), QString::fromUtf16(t.text));
    }
    for (const SYSTEMTIME& d : {back.BuyDate, back.BXDate, back.Birthday, back.Birthday2})
        EXPECT_EQ(d.wHour, 0);
    EXPECT_EQ(back.Birthday2.wDay, 4);
    EXPECT_EQ(back.BXDate.wMonth, 6);
    EXPECT_GT(back.CreateTime.wYear, 2000);
    EXPECT_EQ(custbook::CarOwnerListTexts(back),
              (QStringList{QStringLiteral("粤A123456"), QStringLiteral("张三"), QStringLiteral("轿车"), QStringLiteral("李一"),
                           QStringLiteral("13800000001"), QStringLiteral("王二"), QStringLiteral("13900000002")}));

    // A car without dates keeps them empty; a changed car rewrites every column.
    CAddressRecord bare = Car({}, QStringLiteral("无日期"), QStringLiteral("粤B0000000"));
    const std::optional<int32_t> bareId = custbook::InsertCAddress(books.db, bare);
    ASSERT_TRUE(bareId.has_value());
    // Asked in SQL, since a record with empty dates does not tell whether the columns hold null.
    // The four conditions are joined by and, so a count of 1 means that all four are null.
    CAdoRecordSet nulls(&books.db);
    ASSERT_TRUE(nulls.OpenWith(QStringLiteral("select count(*) from caddress where UserID=? and BuyDate is null and "
                                              "BXDate is null and Birthday is null and Birthday2 is null"),
                               {CAdoVariant(*bareId)}));
    int32_t count = 0;
    nulls.GetCollect(0, count);
    EXPECT_EQ(count, 1);
    // The copy keeps the stored row's UserID, the one thing that ties the update to that row.
    CAddressRecord changed = back;
    shell::SetWide(changed.LXR2, u"赵三");
    changed.Birthday2 = SYSTEMTIME{};
    ASSERT_TRUE(custbook::UpdateCAddress(books.db, changed));
    const CAddressRecord again = custbook::ReadCAddress(books.db, *id);
    EXPECT_EQ(custbook::FieldText(again.LXR2), QStringLiteral("赵三"));
    EXPECT_EQ(again.Birthday2.wYear, 0);
    EXPECT_EQ(again.CreateTime.wYear, back.CreateTime.wYear);
    // An unknown id gives a record with UserID 0, the sign that no car was found.
    EXPECT_EQ(custbook::ReadCAddress(books.db, 9999).UserID, 0);
}

TEST(CarOwnerBook, FindMatchesTypedTextLiterallyAndContactTwosBirthday)
{
    grouptest::Books books;
    // The first two owners differ only in their last character. If % were a wildcard, the term
    // 'Neil 100% would match both; taken literally it matches only the first. The quote also has
    // to reach the query as text.
    CAddressRecord a = Car(QStringLiteral("("), QStringLiteral("O'Neil 100%"), QStringLiteral("粤A1"));
    a.Birthday2 = Day(1981, 3, 4, 15);
    CAddressRecord b = Car(QStringLiteral(")"), QStringLiteral("O'Neil 1000"), QStringLiteral("粤A2"));
    b.Birthday = Day(1981, 3, 4);
    CAddressRecord c = Car({}, QStringLiteral("Neil_x"), QStringLiteral("粤A3"));
    for (const CAddressRecord& r : {a, b, c})
        ASSERT_TRUE(custbook::InsertCAddress(books.db, r));

    CAddressRecord terms = EmptyCAddress();
    shell::SetWide(terms.Name, u"'Neil 100%");
    // The empty code with true searches all groups: this car is in group ( and is still found.
    EXPECT_EQ(Owners(books.db, custbook::CarOwnerListQuery({}, true, custbook::CarOwnerFindFilter(terms))),
              QStringList{QStringLiteral("O'Neil 100%")});
    // With _ as a wildcard, l_ would also match the l and the space in the O'Neil names; taken as
    // typed it is found in Neil_x alone.
    shell::SetWide(terms.Name, u"l_");
    EXPECT_EQ(Owners(books.db, custbook::CarOwnerListQuery({}, true, custbook::CarOwnerFindFilter(terms))),
              QStringList{QStringLiteral("Neil_x")});

    // Car a has this date as Birthday2 and car b has it as Birthday, so finding a alone proves
    // that the two birthdays are searched apart.
    CAddressRecord birthday2 = EmptyCAddress();
    birthday2.Birthday2 = Day(1981, 3, 4);
    EXPECT_EQ(Owners(books.db, custbook::CarOwnerListQuery({}, true, custbook::CarOwnerFindFilter(birthday2))),
              QStringList{QStringLiteral("O'Neil 100%")});
    // Within a group only that group's cars; the root holds the cars outside every group.
    CAddressRecord plate = EmptyCAddress();
    shell::SetWide(plate.CarNum, u"粤A");
    EXPECT_EQ(Owners(books.db, custbook::CarOwnerListQuery(QStringLiteral(")"), false, custbook::CarOwnerFindFilter(plate))),
              QStringList{QStringLiteral("O'Neil 1000")});
    EXPECT_EQ(Owners(books.db, custbook::CarOwnerListQuery({}, false)), QStringList{QStringLiteral("Neil_x")});
}

TEST(CarOwnerBook, EditorChecksInOrderWithLookupsOnlyForChangedValues)
{
    grouptest::Books books;
    ASSERT_TRUE(custbook::InsertCAddress(books.db, Car({}, QStringLiteral("甲"), QStringLiteral("粤A123456"),
                                                       QStringLiteral("13800000001"), QStringLiteral("13900000002"))));
    // A default original is the case of a car not stored yet: it holds none of the entered values,
    // so a plate or mobile typed in counts as changed and is looked up.
    const custbook::CarOwnerOriginal fresh;
    // Flattens each check to its control, its text and a ? for a question. That is why the
    // expected questions end in two marks: the full-width one is in the text, the other is added
    // here.
    const auto checks = [&](const CAddressRecord& r, const custbook::CarOwnerOriginal& original) {
        QStringList out;
        for (const custbook::EditorCheck& c : custbook::CarOwnerChecks(&books.db, r, original))
            out << QStringLiteral("%1 %2%3").arg(c.control).arg(c.text, c.question ? QStringLiteral("?") : QString());
        return out;
    };
    const struct {
        // The first row lacks both owner and plate but expects one message, so an error ends the
        // checks. Questions do not: the last row expects two. A plate of 7 characters, 粤A12345, is
        // refused and one of 8, 粤A654321, is accepted.
        const char16_t *owner, *plate, *mobile, *mobile2;
        QStringList expected;
    } cases[] = {
        {u"", u"", u"", u"", {QStringLiteral("1442 车主不能为空，请重新输入!")}},
        {u"乙", u"", u"", u"", {QStringLiteral("1443 车牌号字段输入有误，请重新输入!")}},
        {u"乙", u"粤A12345", u"", u"", {QStringLiteral("1443 车牌号字段输入有误，请重新输入!")}},
        {u"乙", u"粤A654321", u"", u"", {}},
        {u"乙", u"粤A123456", u"", u"", {QStringLiteral("1443 此车牌号已有记录，是否继续？?")}},
        // A mobile known as a second contact's, and a second mobile known as a first's.
        {u"乙", u"粤A654321", u"13900000002", u"13800000001",
         {QStringLiteral("1451 此手机号码已有记录，是否继续？?"), QStringLiteral("1460 此手机号码已有记录，是否继续？?")}},
    };
    for (const auto& c : cases) {
        const CAddressRecord r = Car({}, QString::fromUtf16(c.owner), QString::fromUtf16(c.plate),
                                     QString::fromUtf16(c.mobile), QString::fromUtf16(c.mobile2));
        EXPECT_EQ(checks(r, fresh), c.expected) << QString::fromUtf16(c.plate).toStdString();
    }
    // The stored car changed without touching its plate or mobiles asks nothing.
    const CAddressRecord same = Car({}, QStringLiteral("甲乙"), QStringLiteral("粤A123456"),
                                    QStringLiteral("13800000001"), QStringLiteral("13900000002"));
    // The plate and both mobiles are in the book, yet they equal the original's, so no lookup
    // question comes up. Only the owner differs from the stored car.
    EXPECT_TRUE(checks(same, custbook::OriginalOf(same)).isEmpty());
}

TEST(CarOwnerBook, SendEntriesAreBothContactsWithTheRemark)
{
    CAddressRecord c = Car({}, QStringLiteral("车主"), QStringLiteral("粤A123456"), QStringLiteral("13800000001"));
    shell::SetWide(c.LXR, u"一");
    shell::SetWide(c.BZ, u"备注");
    RecipientRecord first{}, second{};
    custbook::CarOwnerRecipients(c, first, second);
    // The entry takes the contact's name from LXR, not the owner's from Name.
    EXPECT_EQ(shell::GetWide(first.Name), QStringLiteral("一"));
    EXPECT_EQ(shell::GetWide(first.Mobile), QStringLiteral("13800000001"));
    // The second contact has no name or mobile here, but its entry still carries the car's remark,
    // and its mobile stays empty and is not filled from the first.
    EXPECT_EQ(shell::GetWide(second.BZ), QStringLiteral("备注"));
    EXPECT_TRUE(shell::GetWide(second.Mobile).isEmpty());
}

TEST(CarOwnerBook, TextImportFillsEveryFieldInTheGroup)
{
    grouptest::Books books;
    const QString path = testenv::Path(QStringLiteral("cars.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // GBK, the fields in id order; a line of commas; a car without an owner.
        file.write(QByteArray::fromHex("d5c5c8fd") + ",A1234567,car,E1,D1,2008.5.1,2009-06-02,L1,13800000001,T1,"
                   "Addr1,510000,Corp1,1980.1.2,L2,13900000002,T2,Addr2,510001,Corp2,1981-3-4,memo\r\n");
        // Counted as a line but not imported: lines becomes 3 and imported 2.
        file.write(",,,\r\n");
        // Seven commas after the plate lead to the ninth field, the first mobile.
        file.write(",B7654321,,,,,,,13800000009\r\n");
    }
    custbook::TextImportSettings s;
    s.path = path;
    // The ids name the field for each column of a line, so their order must be that of the text
    // written above.
    for (const custbook::TextField& f : custbook::TextFields(custbook::TextBook::CarOwner))
        s.ids << f.id;
    s.groupCode = QStringLiteral("(");
    std::vector<CAddressRecord> stored;
    const custbook::TextImportResult r = custbook::ImportCarOwnerText(books.db, s, [&](const CAddressRecord& c) {
        stored.push_back(c);
        return true;
    });
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.lines, 3);
    ASSERT_EQ(stored.size(), 2u);
    const CAddressRecord& c = stored[0];
    EXPECT_EQ(custbook::FieldText(c.Name), QStringLiteral("张三"));
    EXPECT_EQ(custbook::FieldText(c.GroupID), QStringLiteral("("));
    EXPECT_EQ(QStringList({custbook::FieldText(c.CarNum), custbook::FieldText(c.CarType), custbook::FieldText(c.FDJNum),
                           custbook::FieldText(c.DPNum), custbook::FieldText(c.LXR), custbook::FieldText(c.Mobile),
                           custbook::FieldText(c.Tel), custbook::FieldText(c.Addr), custbook::FieldText(c.Postcode),
                           custbook::FieldText(c.Corp), custbook::FieldText(c.LXR2), custbook::FieldText(c.Mobile2),
                           custbook::FieldText(c.Tel2), custbook::FieldText(c.Addr2), custbook::FieldText(c.Postcode2),
                           custbook::FieldText(c.Corp2), custbook::FieldText(c.BZ)})
                  .join(u'|'),
              QStringLiteral("A1234567|car|E1|D1|L1|13800000001|T1|Addr1|510000|Corp1|L2|13900000002|T2|Addr2|510001|"
                             "Corp2|memo"));
    // The file writes dates with dots or hyphens and with or without leading zeros; %d prints the
    // parsed numbers in one form, so 2009-06-02 is expected as 2009-6-2.
    EXPECT_EQ(QString::asprintf("%d-%d-%d %d-%d-%d %d-%d-%d %d-%d-%d", c.BuyDate.wYear, c.BuyDate.wMonth, c.BuyDate.wDay,
                                c.BXDate.wYear, c.BXDate.wMonth, c.BXDate.wDay, c.Birthday.wYear, c.Birthday.wMonth,
                                c.Birthday.wDay, c.Birthday2.wYear, c.Birthday2.wMonth, c.Birthday2.wDay),
              QStringLiteral("2008-5-1 2009-6-2 1980-1-2 1981-3-4"));
    // A car without an owner is not skipped: it is stored under the name IP1.
    EXPECT_EQ(custbook::FieldText(stored[1].Name), QStringLiteral("IP1"));
}

}  // namespace
