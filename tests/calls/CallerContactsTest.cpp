// The caller's contact in the local books and the contact the call window writes.
#include "calls/CallerContacts.h"
#include "groups/GroupTestUtil.h"

#include <gtest/gtest.h>

TEST(CallerContacts, FindsByMobileOrTelephoneAndTreatsTheNumberAsData)
{
    grouptest::Books books;
    // The arguments are table, group code, name, user id and mobile. The remaining columns the
    // lookup returns are filled by the update that follows.
    books.Contact("paddress", QStringLiteral("AB"), QStringLiteral("李雷"), 7, QStringLiteral("13912345678"));
    ASSERT_TRUE(books.Run(QStringLiteral("update paddress set Tel='02588886666', Ltd='星河', Job='经理', BZ='老客户' where UserID=7")));

    auto byMobile = calls::FindContactByNumber(books.db, QStringLiteral("paddress"), QStringLiteral("13912345678"));
    ASSERT_TRUE(byMobile);
    EXPECT_EQ(byMobile->userId, 7);
    EXPECT_EQ(byMobile->name, QStringLiteral("李雷"));
    EXPECT_EQ(byMobile->company, QStringLiteral("星河"));
    EXPECT_EQ(byMobile->job, QStringLiteral("经理"));
    EXPECT_EQ(byMobile->notes, QStringLiteral("老客户"));
    EXPECT_EQ(byMobile->groupCode, QStringLiteral("AB"));
    // The same person is reached through the Tel column, so the number may match either field.
    auto byTel = calls::FindContactByNumber(books.db, QStringLiteral("paddress"), QStringLiteral("02588886666"));
    ASSERT_TRUE(byTel);
    EXPECT_EQ(byTel->userId, 7);

    // The contact exists only in the private book; a lookup in the public one must not fall
    // through to it.
    EXPECT_FALSE(calls::FindContactByNumber(books.db, QStringLiteral("gaddress"), QStringLiteral("13912345678")));
    // Pasted into the SQL text, this number would make the condition true for every row. Bound as
    // a value it matches no one.
    EXPECT_FALSE(calls::FindContactByNumber(books.db, QStringLiteral("paddress"), QStringLiteral("' or '1'='1")));
    // A table other than the two address books yields no contact, even for a number that exists.
    EXPECT_FALSE(calls::FindContactByNumber(books.db, QStringLiteral("users"), QStringLiteral("13912345678")));
}

TEST(CallerContacts, GroupPathNamesEachLevelThatExists)
{
    grouptest::Books books;
    // Each further letter of a code is one level deeper, so AB lies beneath A.
    books.Group("gaddress", QStringLiteral("A"), QStringLiteral("销售部"), 1);
    books.Group("gaddress", QStringLiteral("AB"), QStringLiteral("华北区"), 2);
    books.Group("paddress", QStringLiteral("A"), QStringLiteral("朋友"), 3);
    // Groups and contacts share a table. This contact has the code of group A, and its name must
    // not turn up as a level of the path.
    books.Contact("gaddress", QStringLiteral("A"), QStringLiteral("张伟"), 4, QStringLiteral("1"));

    EXPECT_EQ(calls::GroupPath(books.db, QStringLiteral("gaddress"), QStringLiteral("公用通讯录"), QStringLiteral("AB")),
              QStringLiteral("公用通讯录\\销售部\\华北区"));
    // There is no group ABC, so the path ends at the deepest level found, AB.
    EXPECT_EQ(calls::GroupPath(books.db, QStringLiteral("gaddress"), QStringLiteral("公用通讯录"), QStringLiteral("ABC")),
              QStringLiteral("公用通讯录\\销售部\\华北区"));
    // AB exists only in the public book. Its name must not leak into the private path, which stops
    // at A.
    EXPECT_EQ(calls::GroupPath(books.db, QStringLiteral("paddress"), QStringLiteral("私人通讯录"), QStringLiteral("AB")),
              QStringLiteral("私人通讯录\\朋友"));
    // An empty code means the contact is in no group, and the root name stands alone.
    EXPECT_EQ(calls::GroupPath(books.db, QStringLiteral("paddress"), QStringLiteral("私人通讯录"), QString()),
              QStringLiteral("私人通讯录"));
}

TEST(CallerContacts, ANewContactKeepsItsOwnIdWhenAnotherRowIsAddedInTheSameBreath)
{
    grouptest::Books books;
    books.Contact("paddress", QStringLiteral("A"), QStringLiteral("已有"), 50, QStringLiteral("13000000000"));
    // Every insert brings another row with a higher id right behind it.
    ASSERT_TRUE(books.Run(QStringLiteral(
        "create trigger shadow after insert on paddress when new.Name <> 'shadow' begin "
        "insert into paddress (UserID, UserType, GroupID, Name) values (new.UserID + 100, '1', 'Z', 'shadow'); end")));

    // The trigger above adds a row with an id higher by 100 after the insert, so taking the
    // highest UserID as the new id would return the shadow's. Its condition on the name keeps it
    // from firing for its own row.
    calls::CallerContact c;
    // The apostrophe would end a quoted SQL literal, so the name must reach the database as a
    // bound value.
    c.name = QStringLiteral("O'Brien");
    c.mobile = QStringLiteral("13912345678");
    const auto id = calls::InsertPersonalContact(books.db, c);
    ASSERT_TRUE(id);
    CAdoRecordSet rs(&books.db);
    // The shadow row has no mobile, so this finds the inserted contact alone. typeof is selected
    // as well because an empty text and a NULL could both read back as an empty string.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("select UserID, GroupID, typeof(GroupID), UserType from paddress where Mobile=?"),
                            {CAdoVariant(QStringLiteral("13912345678"))}));
    ASSERT_FALSE(rs.IsEOF());
    int32_t stored = 0;
    QString code, codeType, userType;
    rs.GetCollect(0, stored);
    rs.GetValueString(1, code);
    rs.GetValueString(2, codeType);
    rs.GetValueString(3, userType);
    EXPECT_EQ(*id, stored);
    EXPECT_EQ(code, QString());
    // The group code of an ungrouped contact is stored as empty text, not as NULL.
    EXPECT_EQ(codeType, QStringLiteral("text"));
    EXPECT_EQ(userType, QStringLiteral("1"));
    EXPECT_EQ(calls::PersonalGroupCode(books.db, stored), QString());

    c.name = QStringLiteral("改名");
    c.notes = QStringLiteral("备注");
    ASSERT_TRUE(calls::UpdatePersonalContact(books.db, *id, c));
    // The row reads id, user type, group code and name. The gap between the bars shows that the
    // update left the group empty and hit the row whose id the insert returned.
    EXPECT_TRUE(books.Rows("paddress").contains(QStringLiteral("%1|1||改名").arg(*id)));
}
