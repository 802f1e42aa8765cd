/*
 * Checks how account records turn into list rows and how server replies change the list and the
 * users table together. The tests store records through the fixture, load them with
 * GroupAccounts() or ReadAccount(), and feed hand-built reply bodies to AccountList. The replies
 * name rows by number, so several tests pass a function that turns a row number into the user id
 * shown there, and a mismatch with the record's id must leave the row alone.
 */
#include "AccountsFixture.h"

#include "accounts/AccountList.h"
#include "accounts/AccountRequests.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "shell/ConnectionSettings.h"

#include <cstring>

using namespace accounts;
using namespace localtest;

namespace {

// Name is the login in upper case, so a test can tell the two columns apart: "zhang" gives
// "ZHANG".
UserRecord ListAccount(int32_t id, const QString& login, const QString& group = {}, const QString& type = QStringLiteral("1"))
{
    UserRecord r = EmptyUserRecord();
    r.UserID = id;
    r.CorpID = kCorp;
    PRAVLEN_SET_WIDE(r, UserRecord, UserType, type);
    PRAVLEN_SET_WIDE(r, UserRecord, GroupID, group);
    PRAVLEN_SET_WIDE(r, UserRecord, LoginName, login);
    PRAVLEN_SET_WIDE(r, UserRecord, Name, login.toUpper());
    return r;
}

// Builds a reply body: the head numbers as 4 bytes each in the machine's byte order, then the
// whole record. An add reply has one number, the result; a modify reply has two, the row and then
// the result, so {1, 0} means row 1, refused.
QByteArray Reply(std::initializer_list<int32_t> head, const UserRecord& user)
{
    QByteArray body;
    for (int32_t v : head)
        body.append(reinterpret_cast<const char*>(&v), 4);
    return body + ToBytes(user);
}

class AccountListTest : public accountstest::AccountsDb {
protected:
    QStringList Ids() { return Query(connection, QStringLiteral("select UserID from users order by UserID")); }
};

TEST_F(AccountListTest, RowsShowTheRecordAndReadBackWhole)
{
    UserRecord u = ListAccount(5, QStringLiteral("zhang"));
    PRAVLEN_SET_WIDE(u, UserRecord, Sex, QStringLiteral("女"));
    PRAVLEN_SET_WIDE(u, UserRecord, SMSNum, QStringLiteral("012"));
    // SMSUsed -100 must show as the text for "no limit", while the 0 in MmsUsed stays a number,
    // padded with blanks to eight characters.
    u.SMSUsed = -100;
    u.MmsUsed = 0;
    u.PurviewType = 7;
    u.LoginCount = 3;
    u.Birthday = platform::ToSystemTime(QDateTime(QDate(1990, 2, 3), QTime(0, 0)));
    Add(u);
    const auto back = ReadAccount(connection, 5);
    ASSERT_TRUE(back);
    // The second argument is the row's number and comes back as the first text. The birthday is
    // the text at index 11, which the check for a missing date below relies on.
    EXPECT_EQ(RowTexts(*back, 1),
              QStringList({"1", "zhang", "012", "  无限制", "       0", "纯通讯录", "       3", "ZHANG", "", "", "",
                           "1990.02.03", "", ""}));
    EXPECT_EQ(ImageOf(*back), kImageFemale);

    UserRecord noDate = ListAccount(6, QStringLiteral("li"));
    Add(noDate);
    const auto none = ReadAccount(connection, 6);
    ASSERT_TRUE(none);
    EXPECT_EQ(RowTexts(*none, 2)[11], QString()) << "no birthday stays no birthday";
    // Looks at the raw bytes as well, so a date filled in on the way through the database would be
    // noticed even if the text hid it.
    EXPECT_EQ(ToBytes(*none).mid(253, 16), QByteArray(16, '\0'));
}

TEST_F(AccountListTest, TopLevelKeepsItsOperatorPrecedence)
{
    Add(ListAccount(1, QStringLiteral("top")));
    Add(ListAccount(2, QStringLiteral("inA"), QStringLiteral("A")));
    Add(ListAccount(3, QStringLiteral("inAB"), QStringLiteral("AB")));
    UserRecord emptyGroupRow = ListAccount(4, QStringLiteral(""), QStringLiteral(""), QStringLiteral("0"));
    Add(emptyGroupRow);   // a group row without a code: listed, as every row without one is
    // Makes sure that account 1 holds an empty string as its group code, whatever Add() stored for
    // it.
    ASSERT_TRUE(Query(connection, QStringLiteral("update users set GroupID='' where UserID=1")).isEmpty());
    QList<int32_t> top;
    for (const UserRecord& u : GroupAccounts(connection, {}))
        top << u.UserID;
    EXPECT_EQ(top, QList<int32_t>({1, 4}));
    // Account 3 is in "AB", which begins with "A"; matching by prefix would give 2 here.
    ASSERT_EQ(GroupAccounts(connection, QStringLiteral("A")).size(), 1) << "a group lists its direct accounts only";
}

TEST_F(AccountListTest, ModifyReplyUnlocksItsRowAndRewritesItOnlyWhileItShowsTheAccount)
{
    Add(ListAccount(10, QStringLiteral("a")));
    Add(ListAccount(11, QStringLiteral("b")));
    accounts::AccountList list;
    for (const UserRecord& u : GroupAccounts(connection, {}))
        list.Append(u);
    // The page echoes row keys; here the echoed field names a place in load order.
    const auto echoed = [&list](int32_t r) { return r >= 0 && r < list.Count() ? list.Rows()[r].userId : 0; };
    // Account 10 is at row 0 and 11 at row 1, so the head {1, ...} below points at the locked
    // account.
    list.Lock(11);
    EXPECT_TRUE(list.IsLocked(11));

    UserRecord changed = ListAccount(11, QStringLiteral("b2"));
    // The result is true although the change was refused: it tells that the body could be read,
    // not that the change was agreed to. Only the body that is one byte short gives false below.
    EXPECT_TRUE(list.ApplyModifyReply(connection, echoed, Reply({1, 0}, changed)));
    EXPECT_FALSE(list.IsLocked(11));
    EXPECT_EQ(list.Rows()[1].texts[1], QStringLiteral("b")) << "a refusal keeps the old texts";

    list.Lock(11);
    EXPECT_TRUE(list.ApplyModifyReply(connection, echoed, Reply({1, 1}, changed)));
    // The rewritten row keeps its place, and its number is that place plus one: row 1 shows "2".
    EXPECT_EQ(list.Rows()[1].texts[0], QStringLiteral("2"));
    EXPECT_EQ(list.Rows()[1].texts[1], QStringLiteral("b2"));

    // The row now shows another account: only the table changes.
    UserRecord other = ListAccount(10, QStringLiteral("a2"));
    list.Lock(11);
    // Row 1 shows 11 but the record is for 10. The row must keep "b2" and end with the neutral
    // image, while the table takes "a2" for account 10.
    EXPECT_TRUE(list.ApplyModifyReply(connection, echoed, Reply({1, 1}, other)));
    EXPECT_EQ(list.Rows()[1].texts[1], QStringLiteral("b2"));
    EXPECT_EQ(list.Rows()[1].image, kImageNeutral);
    EXPECT_EQ(Query(connection, QStringLiteral("select LoginName from users where UserID=10")), QStringList({"a2"}));

    // Row indexes outside the list and short bodies change nothing in it.
    EXPECT_TRUE(list.ApplyModifyReply(connection, echoed, Reply({99, 1}, changed)));
    EXPECT_TRUE(list.ApplyModifyReply(connection, echoed, Reply({-5, 0}, changed)));
    EXPECT_FALSE(list.ApplyModifyReply(connection, echoed, Reply({1, 1}, changed).chopped(1)));
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(AccountListTest, AddReplyNeedsResultOneAndAUserId)
{
    accounts::AccountList list;
    // Each of the first two replies breaks one condition: result 1 with user id 0, then result 0
    // with user id 7. Unlike in a modify reply, a refusal gives false here, and neither may leave
    // a row in the table.
    EXPECT_FALSE(list.ApplyAddReply(connection, Reply({1}, ListAccount(0, QStringLiteral("x")))));
    EXPECT_FALSE(list.ApplyAddReply(connection, Reply({0}, ListAccount(7, QStringLiteral("x")))));
    EXPECT_TRUE(Ids().isEmpty());
    EXPECT_TRUE(list.ApplyAddReply(connection, Reply({1}, ListAccount(7, QStringLiteral("x")))));
    EXPECT_EQ(Ids(), QStringList({"7"}));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Rows()[0].texts[0], QStringLiteral("1"));
}

TEST_F(AccountListTest, DeleteReplyRemovesConfirmedRowsAndUnlocksTheRest)
{
    for (int32_t id : {20, 21, 22})
        Add(ListAccount(id, QStringLiteral("u%1").arg(id)));
    accounts::AccountList list;
    for (const UserRecord& u : GroupAccounts(connection, {}))
        list.Append(u);
    // Rows 0 and 2 agreed to (row 1 declined, an administrator); the platform deletes 20 only.
    const QList<DeleteSlot> sent = DeleteSlots({{20, 0}, {22, 2}}, 3);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2].UserID, 0);
    EXPECT_EQ(sent[2].Row, -1);
    const auto echoed = [&list](int32_t r) { return r >= 0 && r < list.Count() ? list.Rows()[r].userId : 0; };
    list.Lock(20);
    list.Lock(22);
    // {20, 0} confirms a deletion, {0, 2} names a row whose account stays, and {0, -1} is the
    // unused slot. The function echoed reads the live list: before the removal place 2 gives 22,
    // afterwards it gives 0, because 22 has moved to place 1.
    list.ApplyDeleteReply(connection, echoed, MakeDeleteUsersRequest({{20, 0}, {0, 2}, {0, -1}}));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Rows()[0].userId, 21);
    EXPECT_EQ(list.Rows()[1].userId, 22);
    EXPECT_EQ(list.Rows()[1].image, kImageNeutral);
    EXPECT_EQ(Ids(), QStringList({"21", "22"}));

    // A slot whose row now shows another account deletes nothing.
    list.ApplyDeleteReply(connection, echoed, MakeDeleteUsersRequest({{22, 0}}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Ids(), QStringList({"21", "22"}));
}

TEST_F(AccountListTest, GroupPathNamesEachPrefixThatHasAGroup)
{
    // Only "A" gets a group row. The path for "AB" tries its prefixes, finds a name for "A" and
    // none for "AB", and so ends with that one name after the root label.
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, [] {
        auto g = platform::ZeroRecord<GroupRecord>();
        g.UserID = 40;
        platform::WriteWide(g.GroupID, 16, QStringLiteral("A"));
        platform::WriteWide(g.Name, 16, QStringLiteral("销售部"));
        return g;
    }()));
    QString last;
    EXPECT_EQ(GroupPath(connection, QStringLiteral("AB"), &last), QStringLiteral("帐号管理\\销售部"));
    EXPECT_EQ(last, QStringLiteral("销售部"));
    EXPECT_EQ(GroupCodeOf(connection, 40), QStringLiteral("A"));
    // An id without a group row gives no code at all, which differs from an empty code.
    EXPECT_FALSE(GroupCodeOf(connection, 41));
}

}  // namespace
