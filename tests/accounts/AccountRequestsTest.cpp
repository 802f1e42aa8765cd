/*
 * Checks the accounts layer at two levels. The plain tests build request bodies and read them back
 * at fixed byte offsets, feed whole and cut-short replies to the parsers, and try the number
 * allocation on lists in memory. The AccountsTable tests open a local database through the
 * fixture, insert accounts and groups into its users table, and compare what the row functions and
 * the rule queries give. Accounts and groups share that table, which is why the capacity and
 * sub-group tests insert group rows as well.
 */
#include "AccountsFixture.h"

#include "accounts/AccountRequests.h"
#include "accounts/AccountRules.h"
#include "foundation/localdata/UsersTable.h"
#include "platform/RecordBytes.h"
#include "shell/ConnectionSettings.h"

#include <cstring>

using namespace accounts;
using namespace localtest;

namespace {

// Copies the four bytes instead of casting the pointer, because offsets such as 4 + 1 are not
// aligned for an int32_t. It does no bounds check, so the callers assert the size of the body
// first.
int32_t IntAt(const QByteArray& bytes, int offset)
{
    int32_t value;
    std::memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

// The offset is in bytes but the length is in wide characters of two bytes: 64 characters cover
// 128 bytes.
QString WideAt(const QByteArray& bytes, int offset, int chars)
{
    return platform::ReadWide(bytes.constData() + offset, chars);
}

using accountstest::Account;

// Starts from a zeroed record, so a field not set here reads as zero or as empty text. The code
// and the name each have room for 16 characters.
GroupRecord Group(int32_t id, const QString& code, const QString& name)
{
    auto g = platform::ZeroRecord<GroupRecord>();
    g.UserID = id;
    platform::WriteWide(g.GroupID, 16, code);
    platform::WriteWide(g.Name, 16, name);
    platform::WriteWide(g.CreateUser, 16, QStringLiteral("admin"));
    return g;
}

TEST(AccountRequests, BodiesCarryTheirFieldsAtTheirOffsets)
{
    // The non-zero UserID 77 shows the difference between the requests: the add body must carry 0
    // in its place, the modify body must keep 77.
    UserRecord user = Account(77, QStringLiteral("zhangsan99"), QStringLiteral("张三"));
    PRAVLEN_SET_WIDE(user, UserRecord, Passwd, EncipherPassword(QStringLiteral("Ab3dE6gH"), QStringLiteral("zhangsan99")));

    const QByteArray add = MakeAddUserRequest(user);
    // 4 bytes in front of a 685-byte user record. The record is packed: its UserID starts at byte
    // 1, hence the odd offset 4 + 1 below.
    ASSERT_EQ(add.size(), 689);
    EXPECT_EQ(IntAt(add, 0), 1);
    EXPECT_EQ(IntAt(add, 4 + 1), 0) << "an account to add carries no UserID";
    // The key is the first 8 ANSI bytes of the login name: a name differing after them
    // deciphers the same.
    EXPECT_EQ(DecipherPassword(WideAt(add, 4 + 77, 40), QStringLiteral("zhangsanXY")), QStringLiteral("Ab3dE6gH"));
    // The login name is the key, so another name must not give the password back.
    EXPECT_NE(DecipherPassword(WideAt(add, 4 + 77, 40), QStringLiteral("lisi")), QStringLiteral("Ab3dE6gH"));

    // Three integers stand before the record here: the enterprise, the caller's row and a 1. The
    // record therefore starts at byte 12, and the size is 12 + 685 = 697.
    const QByteArray modify = MakeModifyUserRequest(kCorp, 5, user);
    ASSERT_EQ(modify.size(), 697);
    EXPECT_EQ(IntAt(modify, 0), kCorp);
    EXPECT_EQ(IntAt(modify, 4), 5);
    EXPECT_EQ(IntAt(modify, 8), 1);
    EXPECT_EQ(IntAt(modify, 12 + 1), 77);
    EXPECT_EQ(WideAt(modify, 12 + 173, 16), QStringLiteral("张三"));

    // After the count come slots of 8 bytes, UserID then Row, so slot i starts at 4 + 8 * i. The
    // second slot, at byte 12, is a declined one (0, -1) and must still take its place; the third
    // starts at byte 20.
    const QByteArray del = MakeDeleteUsersRequest({{11, 0}, {0, -1}, {13, 2}});
    ASSERT_EQ(del.size(), 4 + 3 * 8);
    EXPECT_EQ(IntAt(del, 0), 3);
    EXPECT_EQ(IntAt(del, 12), 0);
    EXPECT_EQ(IntAt(del, 16), -1);
    EXPECT_EQ(IntAt(del, 20), 13);
    EXPECT_EQ(IntAt(del, 24), 2);

    const QByteArray group = MakeAddGroupRequest(kCorp, Group(9, QStringLiteral("AB"), QStringLiteral("销售")));
    // 8 bytes in front of a 216-byte group record.
    ASSERT_EQ(group.size(), 224);
    EXPECT_EQ(IntAt(group, 4), 1);
    EXPECT_EQ(WideAt(group, 8, 16), QStringLiteral("AB"));
    EXPECT_EQ(IntAt(group, 8 + 64), 0);

    // The count takes 4 bytes and the group code 64 wide characters, so the entries start at 4 +
    // 128 = 132. Each entry is 20 bytes long, an id and 16 zero bytes, which puts the second id at
    // 152 and the end at 172.
    const QByteArray move = MakeMoveUsersRequest(QStringLiteral("AC"), {21, 22});
    ASSERT_EQ(move.size(), 172);
    EXPECT_EQ(IntAt(move, 0), 2);
    EXPECT_EQ(WideAt(move, 4, 64), QStringLiteral("AC"));
    EXPECT_EQ(IntAt(move, 132), 21);
    EXPECT_EQ(IntAt(move, 152), 22);
    EXPECT_EQ(move.mid(136, 16), QByteArray(16, '\0'));

    // The code at byte 12 again takes 128 bytes, which puts the two quotas at 140 and 144. The
    // last 256 bytes, from 148 to 404, stay zero.
    const QByteArray quotas = MakeSetQuotasRequest(kCorp, 3, 0x10007, QStringLiteral("ABC"), -1, 0);
    ASSERT_EQ(quotas.size(), 404);
    EXPECT_EQ(IntAt(quotas, 4), 3);
    EXPECT_EQ(IntAt(quotas, 8), 0x10007);
    EXPECT_EQ(WideAt(quotas, 12, 64), QStringLiteral("ABC"));
    EXPECT_EQ(IntAt(quotas, 140), -1);
    EXPECT_EQ(IntAt(quotas, 144), 0);
    EXPECT_EQ(quotas.mid(148), QByteArray(256, '\0'));
}

TEST(AccountRequests, RepliesAreReadOnlyWhenWhole)
{
    // With UserID 0 the reply can be parsed but not accepted, so a caller has to test both.
    const UserRecord user = Account(0, QStringLiteral("a"), QStringLiteral("A"));
    QByteArray add(4, '\0');
    add[0] = 1;
    add += ToBytes(user);
    ASSERT_TRUE(ParseAddUserReply(add));
    EXPECT_FALSE(ParseAddUserReply(add)->Accepted()) << "result 1 with UserID 0 adds nothing";
    EXPECT_FALSE(ParseAddUserReply(add.chopped(1)));

    // A modify reply starts with the row and the result, 8 bytes in all, before the record. The
    // row 4 must come back unchanged, as it tells the client which request was answered.
    QByteArray modify(8, '\0');
    modify[0] = 4;
    modify[4] = 1;
    modify += ToBytes(Account(5, QStringLiteral("b"), QStringLiteral("B")));
    ASSERT_TRUE(ParseModifyUserReply(modify));
    EXPECT_EQ(ParseModifyUserReply(modify)->row, 4);
    EXPECT_TRUE(ParseModifyUserReply(modify)->Accepted());
    EXPECT_FALSE(ParseModifyUserReply(modify.chopped(1)));

    // One byte short of the 4 + 216 bytes an add-group reply needs; the quota reply below likewise
    // lacks one byte of its integer.
    EXPECT_FALSE(ParseAddGroupReply(QByteArray(4 + 215, '\0')));
    EXPECT_FALSE(ParseSetQuotasReply(QByteArray(3, '\0')));

    // A delete reply promising more slots than it holds gives the whole ones only.
    QByteArray del = MakeDeleteUsersRequest({{11, 0}, {12, 1}});
    // Sets the low byte of the count, so it promises 9 slots while 2 follow. Without its last 3
    // bytes the body is 17 long: 4 for the count, 8 for one whole slot and 5 left over, which must
    // be dropped.
    std::memset(del.data(), 9, 1);
    EXPECT_EQ(ParseDeleteUsersReply(del.chopped(3)).size(), 1);
    EXPECT_EQ(ParseDeleteUsersReply(del).size(), 2);
    // All bits set make the count -1, which must give an empty list and not a huge one.
    std::memset(del.data(), 0xFF, 4);
    EXPECT_TRUE(ParseDeleteUsersReply(del).isEmpty());
}

// Adds a short form of Query for the tests below. A result row comes back as one string with its
// columns joined by '|', so an empty column shows as two bars side by side.
class AccountsTable : public accountstest::AccountsDb {
protected:
    QStringList Rows(const QString& sql, const AdoParams& params = {}) { return Query(connection, sql, params); }
};

TEST_F(AccountsTable, RepliesChangeOnlyTheirRowsAndColumns)
{
    UserRecord a = Account(1, QStringLiteral("a"), QStringLiteral("甲"));
    a.LoginCount = 7;
    Add(a);
    Add(Account(2, QStringLiteral("b"), QStringLiteral("乙")));

    UserRecord changed = Account(1, QStringLiteral("a2"), QStringLiteral("甲甲"), QStringLiteral("12"), QStringLiteral("A"));
    changed.LoginCount = 0;   // not a column a modification writes
    changed.SMSUsed = -100;
    ASSERT_TRUE(UpdateUserRow(connection, changed));
    // Row 1 takes the new names, number, group and quota but keeps LoginCount 7, although the
    // changed record says 0. Row 2 proves that the update is limited to one UserID.
    EXPECT_EQ(Rows(QStringLiteral("select UserID, LoginName, Name, SMSNum, GroupID, SMSUsed, LoginCount from users order by UserID")),
              QStringList({QStringLiteral("1|a2|甲甲|12|A|-100|7"), QStringLiteral("2|b|乙|||0|0")}));

    // A group becomes a row of users with UserType 0, its code standing in the same GroupID column
    // that holds an account's group.
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, Group(30, QStringLiteral("A"), QStringLiteral("销售"))));
    EXPECT_EQ(Rows(QStringLiteral("select CorpID, UserType, GroupID, Name, CreateUser from users where UserID=30")),
              QStringList({QStringLiteral("100000|0|A|销售|admin")}));

    ASSERT_TRUE(MoveUserRows(connection, QStringLiteral("A"), {2}));
    ASSERT_TRUE(DeleteUserRow(connection, 1));
    // The UserType filter leaves out group row 30, so only the moved account 2 remains.
    EXPECT_EQ(Rows(QStringLiteral("select UserID, GroupID from users where UserType='1'")), QStringList({QStringLiteral("2|A")}));
}

TEST_F(AccountsTable, CapacityCountsEveryRowAgainstTheTier)
{
    // Nine accounts are one short of the ten rows allowed for a tier outside 1 to 3. The group
    // added next is the tenth row and fills the table, while tier 1 still has room.
    for (int i = 1; i <= 9; ++i)
        Add(Account(i, QStringLiteral("u%1").arg(i), QStringLiteral("n%1").arg(i)));
    EXPECT_FALSE(CapacityFull(connection, 0));
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, Group(100, QStringLiteral("A"), QStringLiteral("g"))));
    for (int tier : {0, 4, -1})
        EXPECT_TRUE(CapacityFull(connection, tier)) << tier;
    EXPECT_FALSE(CapacityFull(connection, 1));
    EXPECT_EQ(MaxAccounts(3), 1050);
}

// A new number must neither start with a taken one nor be the start of one, and the lowest such
// number wins.
TEST(AccountRules, AllocatesTheFirstNumberNoneIsAPrefixOf)
{
    struct Case {
        QStringList taken;
        int digits;
        std::optional<QString> expected;
    };
    // Every three-digit number from 000 to 999, to leave nothing to allocate.
    QStringList all;
    for (int i = 0; i < 1000; ++i)
        all << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    // In the second case a taken 0 rules out 000 to 099, so the answer is 100. In the third the
    // empty text must be ignored: as a prefix of every number it would block them all.
    const Case cases[] = {
        {{QStringLiteral("000"), QStringLiteral("001"), QStringLiteral("1")}, 3, QStringLiteral("002")},
        {{QStringLiteral("0")}, 3, QStringLiteral("100")},
        {{QStringLiteral("1"), QStringLiteral(""), QStringLiteral("000")}, 3, QStringLiteral("001")},
        {{}, 2, QStringLiteral("00")},
        {{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")},
         1, std::nullopt},
        {all, 3, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllocateSmsNumber(c.taken, c.digits), c.expected) << qPrintable(c.taken.join(u','));
}

TEST_F(AccountsTable, SpecialNumbersMustBePrefixFree)
{
    struct Case {
        QString existing;
        QString number;
        bool free;
    };
    // Both directions count: 123 blocks 12 and 1 blocks 12. Numbers that only share a first digit,
    // like 123 and 13, can stand together.
    const Case cases[] = {
        {QStringLiteral("123"), QStringLiteral("12"), false},
        {QStringLiteral("1"), QStringLiteral("12"), false},
        {QStringLiteral("12"), QStringLiteral("12"), false},
        {QStringLiteral("123"), QStringLiteral("13"), true},
        {QStringLiteral("12"), QStringLiteral("13"), true},
    };
    for (const Case& c : cases) {
        // Empties the table so that each case meets just its own existing number.
        ASSERT_TRUE(Query(connection, QStringLiteral("delete from users")).isEmpty());
        Add(Account(1, QStringLiteral("x"), QStringLiteral("X"), c.existing));
        EXPECT_EQ(SmsNumberPrefixFree(connection, c.number, 0), c.free) << qPrintable(c.existing + u' ' + c.number);
        EXPECT_TRUE(SmsNumberPrefixFree(connection, c.number, 1)) << "the edited account's own number does not count";
    }
}

TEST_F(AccountsTable, NamesAreUniqueWithoutCase)
{
    Add(Account(1, QStringLiteral("Zhang"), QStringLiteral("Li Si")));
    EXPECT_TRUE(LoginNameTaken(connection, QStringLiteral("zHANG"), 0));
    // The last argument is the account being edited, whose own row is left out; 0 leaves out
    // nobody.
    EXPECT_FALSE(LoginNameTaken(connection, QStringLiteral("zhang"), 1));
    EXPECT_TRUE(NameTaken(connection, QStringLiteral("li si"), 0));
    // An underscore taken as a pattern would match the space in "Li Si".
    EXPECT_FALSE(NameTaken(connection, QStringLiteral("li_si"), 0));
}

TEST_F(AccountsTable, FindMatchesTypedTextLiterally)
{
    // Accounts 1 and 2 differ only in the last character, so a '%' read as a wildcard would find
    // both. Account 3 ends like account 1 but has another name before it.
    Add(Account(1, QStringLiteral("a"), QStringLiteral("O'Neil 50%"), {}, QStringLiteral("A")));
    Add(Account(2, QStringLiteral("b"), QStringLiteral("O'Neil 500"), {}, QStringLiteral("A")));
    Add(Account(3, QStringLiteral("c"), QStringLiteral("x'y 50%"), {}));
    const QString text = QStringLiteral("'Neil 50%");
    FindFields fields;
    AdoParams params;
    // The values are bound as parameters, so the quote in the text cannot end a string in the SQL.
    // FindParams and FindSql must get the same flag and fields, or values and placeholders would
    // not fit together.
    for (const QString& p : FindParams(true, {}, fields, text))
        params << CAdoVariant(p);
    EXPECT_EQ(Query(connection, QStringLiteral("select UserID from (%1)").arg(FindSql(true, fields)), params),
              QStringList({QStringLiteral("1")}));

    params.clear();
    for (const QString& p : FindParams(false, {}, fields, QStringLiteral("50%")))
        params << CAdoVariant(p);
    EXPECT_EQ(Query(connection, QStringLiteral("select UserID from (%1)").arg(FindSql(false, fields)), params),
              QStringList({QStringLiteral("3")})) << "the top level holds only account 3";
}

TEST_F(AccountsTable, SubGroupsAreCountedByExactCode)
{
    // Only codes exactly one character longer than the parent's count: A has AB and AC, while ABC
    // lies a level deeper. Read as a pattern, "_" would take in AB and AC besides _B and give 3.
    // The empty code stands for the top level, where only A qualifies.
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, Group(1, QStringLiteral("A"), QStringLiteral("g"))));
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, Group(2, QStringLiteral("AB"), QStringLiteral("g"))));
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, Group(3, QStringLiteral("AC"), QStringLiteral("g"))));
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, Group(4, QStringLiteral("ABC"), QStringLiteral("g"))));
    ASSERT_TRUE(InsertGroupRow(connection, kCorp, Group(5, QStringLiteral("_B"), QStringLiteral("g"))));
    EXPECT_EQ(SubGroupCount(connection, QStringLiteral("A")), 2);
    EXPECT_EQ(SubGroupCount(connection, QStringLiteral("_")), 1);
    EXPECT_EQ(SubGroupCount(connection, QString()), 1);
}

}  // namespace
