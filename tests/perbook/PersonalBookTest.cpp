// The personal book's records and book operations: region requests and replies, group
// requests to the server, the copy of a public group and the group texts.
#include "PersonalBookTestUtil.h"

#include "books/personal/PersonalBook.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"

#include <cstring>

using namespace perbook;

namespace {

// Checks the byte layouts of the server requests and the book operations behind them: copying a
// public group into the personal book and working with the texts set on groups. The record tests
// build a body and read it back at fixed offsets through IntAt and WideAt, so a moved field fails
// them. The database tests seed a fresh set of books, run one operation and compare the rows.
// Group codes tie these together: a code that starts with another lies in that group's subtree.
int32_t IntAt(const QByteArray& body, qsizetype at)
{
    int32_t v = 0;
    // Copying the bytes works at offsets of any alignment. The value is taken in the byte order of
    // the machine.
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

QString WideAt(const QByteArray& body, qsizetype at, size_t chars)
{
    // chars counts 16-bit units, not bytes, and is the full width of the field: 16 units at offset
    // 140 end at 172.
    return platform::ReadWide(body.constData() + at, chars);
}

TEST(RegionRecords, RequestLayoutAndRepliesCheckedAgainstTheirBody)
{
    const QByteArray body = MakeRegionRequest(7, 8, 150, 250, {{41, QStringLiteral("13900000001"), {}}});
    // A head of 148 bytes and 264 for each entry. The count stands at offset 16, and the entry's
    // user id and number follow at 152 and 156.
    ASSERT_EQ(body.size(), 148 + 264);
    EXPECT_EQ(IntAt(body, 0), 7);
    EXPECT_EQ(IntAt(body, 8), 150);
    EXPECT_EQ(IntAt(body, 12), 250);
    EXPECT_EQ(IntAt(body, 16), 1);
    EXPECT_EQ(IntAt(body, 148), 0);
    EXPECT_EQ(IntAt(body, 152), 41);
    EXPECT_EQ(WideAt(body, 156, 32), QStringLiteral("13900000001"));

    QByteArray reply = MakeRegionReply(1, 2, 3, {{41, {}, QStringLiteral("北京")}, {42, {}, QStringLiteral("上海")}});
    // The reply's head is 152 bytes, four more than the request's, so two entries make 680.
    ASSERT_EQ(reply.size(), 152 + 2 * 264);
    const auto parsed = ParseRegionReply(reply);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->done, 2);
    EXPECT_EQ(parsed->total, 3);
    ASSERT_EQ(parsed->entries.size(), 2);
    EXPECT_EQ(parsed->entries[1].userId, 42);
    EXPECT_EQ(parsed->entries[1].region, QStringLiteral("上海"));
    // A count the body does not hold, or a negative one, refuses the reply.
    EXPECT_FALSE(ParseRegionReply(reply.left(reply.size() - 1)));
    int32_t negative = -1;
    // Offset 20 is where the reply keeps its entry count. A negative one has to be caught before
    // it is used to work out a size.
    std::memcpy(reply.data() + 20, &negative, 4);
    EXPECT_FALSE(ParseRegionReply(reply));
    // One byte less than the head, so there is no complete count to read.
    EXPECT_FALSE(ParseRegionReply(QByteArray(151, '\0')));
}

TEST(GroupRequests, RenameAndDeleteBodies)
{
    GroupRecord group = platform::ZeroRecord<GroupRecord>();
    PRAVLEN_SET_WIDE(group, GroupRecord, GroupID, QStringLiteral("(("));
    PRAVLEN_SET_WIDE(group, GroupRecord, Name, QStringLiteral("新名"));
    PRAVLEN_SET_WIDE(group, GroupRecord, BZ, QStringLiteral("备注"));
    PRAVLEN_SET_WIDE(group, GroupRecord, CreateUser, QStringLiteral("admin"));
    group.UserID = 100123;

    const QByteArray pub = MakePublicGroupModifyRequest(5, 77, group);
    // The fields follow one another without gaps: the code at 140 takes 32 bytes, the name at 172
    // another 32, the id at 204 takes 4, and the remark at 208 takes 100 and ends at 308.
    ASSERT_EQ(pub.size(), 484);
    EXPECT_EQ(IntAt(pub, 0), 5);
    EXPECT_EQ(IntAt(pub, 4), 77);
    EXPECT_EQ(IntAt(pub, 8), 1);
    EXPECT_EQ(WideAt(pub, 140, 16), QStringLiteral("(("));
    EXPECT_EQ(WideAt(pub, 172, 16), QStringLiteral("新名"));
    EXPECT_EQ(IntAt(pub, 204), 100123);
    EXPECT_EQ(WideAt(pub, 208, 50), QStringLiteral("备注"));
    EXPECT_EQ(WideAt(pub, 308, 16), QString());   // a public group's creator is not sent

    const QByteArray users = MakeUserGroupModifyRequest(5, 78, group);
    // The same record goes into a shorter body with offsets of its own, and here the creator is
    // sent.
    ASSERT_EQ(users.size(), 228);
    EXPECT_EQ(WideAt(users, 44, 16), QStringLiteral("新名"));
    EXPECT_EQ(IntAt(users, 76), 100123);
    EXPECT_EQ(WideAt(users, 180, 16), QStringLiteral("admin"));

    const QByteArray del = MakePublicGroupDeleteRequest(5, 79, 100123, QStringLiteral("(("));
    ASSERT_EQ(del.size(), 304);
    EXPECT_EQ(IntAt(del, 140), 100123);
    EXPECT_EQ(WideAt(del, 144, 16), QStringLiteral("(("));
    const QByteArray udel = MakeUserGroupDeleteRequest(5, 80, 100124, QStringLiteral(")"));
    // The code is the last field: 16 units from offset 16 end exactly at 48.
    ASSERT_EQ(udel.size(), 48);
    EXPECT_EQ(IntAt(udel, 4), 80);
    EXPECT_EQ(IntAt(udel, 12), 100124);
    EXPECT_EQ(WideAt(udel, 16, 16), QStringLiteral(")"));
}

class DownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The prompt script is shared by the whole process, so it is cleared before each test here
        // and again after it.
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
        // The personal book already has the wanted name and its first numbered form, so a copy has
        // to take number 2. Codes "(" and ")" are in use, which makes "*" the next one at the top.
        books.Group("paddress", QStringLiteral("("), QStringLiteral("销售"), 1);
        books.Group("paddress", QStringLiteral(")"), QStringLiteral("销售1"), 2);
        books.Group("gaddress", QStringLiteral("("), QStringLiteral("销售"), 100001, "2023-03-04 05:06:07",
                    QStringLiteral("公用备注"));
        books.Group("gaddress", QStringLiteral("(("), QStringLiteral("子组"), 100002);
        books.Group("gaddress", QStringLiteral("((("), QStringLiteral("孙组"), 100003);
        books.Group("gaddress", QStringLiteral("()"), QStringLiteral("子组2"), 100004);
        // This group and its contact lie outside the subtree of "(" and must not be copied.
        books.Group("gaddress", QStringLiteral(")"), QStringLiteral("别的"), 100005);
        books.Contact("gaddress", QStringLiteral("(("), QStringLiteral("甲"), 100010, QStringLiteral("139"));
        books.Contact("gaddress", QStringLiteral("("), QStringLiteral("乙"), 100011, QStringLiteral("138"));
        books.Contact("gaddress", QStringLiteral(")"), QStringLiteral("丙"), 100012, QStringLiteral("137"));
    }
    void TearDown() override { platform::Prompts::ResetScript(); }
    grouptest::Books books;
};

TEST_F(DownloadTest, ANewTopGroupTakesTheSubtreeReCodedAndANumberedName)
{
    int asked = -1;
    const DownloadResult r = DownloadPublicGroup(books.db, 100001, [&](int n) { asked = n; return true; }, nullptr);
    EXPECT_FALSE(r.stopped);
    // The question counts what lies under the group, three groups and two contacts, without the
    // group itself. The book still gains six rows.
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.newCode, QStringLiteral("*"));
    const QStringList rows = books.Rows("paddress");
    ASSERT_EQ(rows.size(), 2 + 6);
    QStringList copied;
    // The new ids are cut off. What remains shows the leading "(" of each code replaced by "*", so
    // "(((" becomes "*((" and the subtree keeps its shape.
    for (const QString& row : rows.mid(2))
        copied << row.section(QLatin1Char('|'), 1);
    EXPECT_EQ(copied, (QStringList{QStringLiteral("0|*|销售2"), QStringLiteral("1|*|乙"), QStringLiteral("0|*(|子组"),
                                   QStringLiteral("1|*(|甲"), QStringLiteral("0|*((|孙组"), QStringLiteral("0|*)|子组2")}))
        << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.newUserId, rows[2].section(QLatin1Char('|'), 0, 0).toInt());
}

TEST_F(DownloadTest, NoWritesNothing)
{
    const QStringList before = books.Rows("paddress");
    // The callback is the user's answer; a refusal must come back as stopped with no row written.
    const DownloadResult r = DownloadPublicGroup(books.db, 100001, [](int) { return false; }, nullptr);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(books.Rows("paddress"), before);
}

TEST_F(DownloadTest, AFailedRowUndoesTheWholeCopy)
{
    const QStringList before = books.Rows("paddress");
    // The trigger stops one contact deep in the subtree, so other copied rows may already be in.
    // The count has to be 0, because none of them may stay.
    ASSERT_TRUE(books.Run(QStringLiteral("create trigger stop before insert on paddress when new.Name='甲' "
                                         "begin select raise(abort, 'stopped'); end")));
    const DownloadResult r = DownloadPublicGroup(books.db, 100001, [](int) { return true; }, nullptr);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(books.Rows("paddress"), before);
}

TEST(DownloadNames, NumberedNamesComparedExactlyAndCutToFit)
{
    grouptest::Books books;
    books.Group("paddress", QStringLiteral("("), QStringLiteral("销售部"), 1);
    // The only group so far merely begins with the wanted name, and that is enough to start the
    // numbering. A name that nothing resembles stays as it is.
    EXPECT_EQ(DownloadName(books.db, QStringLiteral("销售")), QStringLiteral("销售1"));
    EXPECT_EQ(DownloadName(books.db, QStringLiteral("市场")), QStringLiteral("市场"));
    books.Group("paddress", QStringLiteral(")"), QStringLiteral("Team"), 2);
    books.Group("paddress", QStringLiteral("*"), QStringLiteral("team1"), 3);
    // "team1" does not block "Team1", because upper and lower case count as different.
    EXPECT_EQ(DownloadName(books.db, QStringLiteral("Team")), QStringLiteral("Team1"));
    // The result keeps to 15 characters: the two digits push out the last two, leaving 13 and
    // "12".
    EXPECT_EQ(NumberedName(QStringLiteral("一二三四五六七八九十一二三四五"), 12),
              QStringLiteral("一二三四五六七八九十一二三12"));
    books.Group("paddress", QStringLiteral("+"), QStringLiteral("一二三四五六七八九十一二三四五"), 4);
    EXPECT_EQ(DownloadName(books.db, QStringLiteral("一二三四五六七八九十一二三四五")),
              QStringLiteral("一二三四五六七八九十一二三四1"));
}

TEST(GroupTexts, NearestTextAboveEachContactAndScopesThatStop)
{
    grouptest::Books books;
    // The spaces around the text are there on purpose: the summary trims them, while the text sent
    // to contacts keeps them.
    books.Group("paddress", QStringLiteral("("), QStringLiteral("总部"), 1, "2024-01-01 08:00:00", QStringLiteral(" 总部通知 "));
    books.Group("paddress", QStringLiteral("(("), QStringLiteral("一组"), 2);
    books.Group("paddress", QStringLiteral("()"), QStringLiteral("二组"), 3, "2024-01-01 08:00:00", QStringLiteral("ab"));
    books.Group("paddress", QStringLiteral(")"), QStringLiteral("外部"), 4, "2024-01-01 08:00:00", QStringLiteral("外部通知"));
    books.Contact("paddress", QStringLiteral("(("), QStringLiteral("甲"), 10, QStringLiteral("1391"));
    books.Contact("paddress", QStringLiteral("()"), QStringLiteral("乙"), 11, QStringLiteral("1392"));
    books.Contact("paddress", QStringLiteral("()"), QStringLiteral("无号"), 12, QString());
    books.Contact("paddress", QString(), QStringLiteral("根下"), 13, QStringLiteral("1393"));
    books.Contact("paddress", QStringLiteral(")"), QStringLiteral("丙"), 14, QStringLiteral("1394"));

    const std::optional<QString> one = GroupTextScope(books.db, false, 2);
    ASSERT_TRUE(one);
    // The summary lists texts set on the groups themselves, so the text that this group takes from
    // its parent is not shown.
    EXPECT_EQ(GroupTextSummary(books.db, *one), QString());   // 一组 has no text of its own
    EXPECT_EQ(GroupTextSummary(books.db, QStringLiteral("(")),
              QStringLiteral("总部\r\n总部通知\r\n"));   // "ab" is too short to show
    // The first contact's own group has no text, so the one of "(" above it is used. The second
    // gets "ab", the nearest text, although the summary hides it. The contact without a number is
    // left out.
    const auto sent = GroupTextRecipients(books.db, QStringLiteral("("));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(PRAVLEN_WIDE(sent[0], RecipientRecord, Name), QStringLiteral("甲"));
    EXPECT_EQ(PRAVLEN_WIDE(sent[0], RecipientRecord, BZ), QStringLiteral(" 总部通知 "));   // sent as stored
    EXPECT_EQ(PRAVLEN_WIDE(sent[1], RecipientRecord, BZ), QStringLiteral("ab"));
    EXPECT_EQ(GroupTextRecipients(books.db, QString()).size(), 3u);   // not the one under the root

    // A group whose row is gone stops the command instead of taking the whole book.
    EXPECT_FALSE(GroupTextScope(books.db, false, 999));
    EXPECT_EQ(GroupTextScope(books.db, true, -1), QString());

    // Clearing reaches the subgroups as well, so "ab" goes too, while the text of ")" stays.
    ASSERT_TRUE(ClearGroupTexts(books.db, QStringLiteral("(")));
    EXPECT_EQ(GroupTextSummary(books.db, QString()), QStringLiteral("外部\r\n外部通知\r\n"));
    CAdoRecordSet rs(&books.db);
    // Contacts keep their own remarks in the same BZ column. A contact with NULL there would mean
    // that the clearing had touched more than group rows.
    ASSERT_TRUE(rs.Open(QStringLiteral("select count(*) from paddress where UserType='1' and BZ is null")));
    int32_t untouched = 0;
    rs.GetCollect(0, untouched);
    EXPECT_EQ(untouched, 0);
}

}  // namespace
