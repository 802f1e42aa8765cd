// Group codes of the books: the code of a new group, the queries that find children and
// subtrees, the path text, moving and deleting a subtree; and the wire records of groups and
// recipients.
#include "groups/GroupTestUtil.h"

#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/sendlist/RecipientRecord.h"

#include <QtEndian>

using platform::Prompts;

namespace {

// Joins the codes with single spaces, as the children lambda below does, so a whole list is
// compared as one string and its order counts too.
QString Codes(std::initializer_list<const char*> codes)
{
    QStringList list;
    for (const char* c : codes)
        list << QString::fromLatin1(c);
    return list.join(QLatin1Char(' '));
}

}  // namespace

// Each case fills a fresh book, asks for a code below the parent and compares both the code and
// the prompts. The last character runs from '(' (40) to 'Y' (89), which gives 50 places under one
// parent.
TEST(GroupCodes, ANewGroupTakesTheLowestFreeCharacterUnderItsParent)
{
    struct Case {
        const char* what;
        QString parent;
        QStringList existing;   // group codes in the book
        QString expected;       // empty: refused as full
    };
    QStringList fortyNine, fifty;
    // The first 49 codes, P( to PX, go into fortyNine and leave only PY free. At this point fifty
    // holds just PY; the next statement puts the other 49 in front of it.
    for (int i = 0; i < 50; ++i)
        (i < 49 ? fortyNine : fifty) << QStringLiteral("P") + QChar(u'(' + i);
    fifty = fortyNine + fifty;
    // The length limit is tested from both sides: below twelve characters a 13-character code is
    // still made, while a parent that already has 13 gets no child.
    const QString twelve = QStringLiteral("((((((((((((");
    const std::vector<Case> cases = {
        {"first group of an empty book", {}, {}, QStringLiteral("(")},
        {"second group", {}, {QStringLiteral("(")}, QStringLiteral(")")},
        {"a gap is filled again", {}, {QStringLiteral(")")}, QStringLiteral("(")},
        {"P( and P* give P)", QStringLiteral("P"), {QStringLiteral("P"), QStringLiteral("P("), QStringLiteral("P*")},
         QStringLiteral("P)")},
        {"grandchildren do not count", QStringLiteral("P"), {QStringLiteral("P(("), QStringLiteral("P()")},
         QStringLiteral("P(")},
        {"49 children give Y", QStringLiteral("P"), fortyNine, QStringLiteral("PY")},
        {"50 children refuse", QStringLiteral("P"), fifty, {}},
        {"a 12-character parent still gets children", twelve, {}, twelve + QLatin1Char('(')},
        {"a 13-character parent refuses", twelve + QLatin1Char('('), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grouptest::Books books;
        int id = 1;
        for (const QString& code : c.existing)
            books.Group("paddress", code, QStringLiteral("组"), id++);
        // Two of the cases refuse and each expects exactly one prompt, so what an earlier case
        // recorded must not be counted here.
        Prompts::ResetScript();
        const std::optional<QString> made = groups::MakeChildGroupCode(books.db, QStringLiteral("paddress"), c.parent);
        // A refusal returns no value, which value_or turns into the empty string that marks a
        // refusing case. The prompt checks below then confirm that the user was told.
        EXPECT_EQ(made.value_or(QString()), c.expected);
        const QList<platform::PromptRecord> prompts = Prompts::Recorded();
        if (c.expected.isEmpty()) {
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts[0].text, QStringLiteral("对不起，组的数量已满，此目录下已不能新建用户组!"));
            EXPECT_EQ(prompts[0].caption, QStringLiteral("错误"));
            // The mask keeps only the icon bits, so the button choice in the same value is not
            // tested.
            EXPECT_EQ(prompts[0].type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
        } else {
            EXPECT_TRUE(prompts.isEmpty());
        }
    }
}

// A child starts with the parent's code and is exactly one character longer. The book holds codes
// made of % and _, which are wildcards in an SQL LIKE: taken as a pattern, "_" would match the
// first character of every longer code.
TEST(GroupCodes, ChildrenAreOneCharacterLongerAndCodesAreNoPatterns)
{
    grouptest::Books books;
    int id = 1;
    for (const char* code : {"(", "((", "()", "(((", ")", ")(", "%", "%(", "_", "_x", "ab"})
        books.Group("gaddress", QString::fromLatin1(code), QStringLiteral("组"), id++);
    // The contact shares the code "((" with a group row. It must not make that code appear a
    // second time among the children of "(".
    books.Contact("gaddress", QStringLiteral("(("), QStringLiteral("张三"), 50, QStringLiteral("13800000001"));

    const auto children = [&](const char* code) {
        return groups::ChildGroupCodes(books.db, QStringLiteral("gaddress"), QString::fromLatin1(code))
            .value_or(QStringList{QStringLiteral("<failed>")})
            .join(QLatin1Char(' '));
    };
    EXPECT_EQ(children("("), Codes({"((", "()"}));
    // With an empty parent the one-character codes are the children. They come sorted by code, not
    // in the order stored: "(" went in first, yet "%" leads.
    EXPECT_EQ(children(""), Codes({"%", "(", ")", "_"}));
    EXPECT_EQ(children("%"), Codes({"%("}));
    EXPECT_EQ(children("_"), Codes({"_x"}));
    EXPECT_EQ(children("A"), QString());   // "ab" is not below "A": codes keep their case
    // A string that is more than a table name gives no result at all, which callers can tell from
    // an empty list.
    EXPECT_FALSE(groups::ChildGroupCodes(books.db, QStringLiteral("users; drop table paddress"), {}));
}

// The path is the root text followed by the name of each prefix of the code. For "((()" style
// codes the levels are the first character, the first two and so on; a level without a row is left
// out and leaves no empty step between backslashes.
TEST(GroupCodes, ThePathNamesEveryLevelThatHasARow)
{
    grouptest::Books books;
    books.Group("gaddress", QStringLiteral("("), QStringLiteral("a"), 1);
    books.Group("gaddress", QStringLiteral("(("), QStringLiteral("b"), 2);
    books.Group("gaddress", QStringLiteral("((()"), QStringLiteral("d"), 3);   // "(((" has no row
    const QString table = QStringLiteral("gaddress");
    EXPECT_EQ(groups::GroupPathText(books.db, table, QStringLiteral("公用通讯录"), QStringLiteral("((")),
              QStringLiteral("公用通讯录\\a\\b"));
    EXPECT_EQ(groups::GroupPathText(books.db, table, QStringLiteral("公用通讯录"), QStringLiteral("((()")),
              QStringLiteral("公用通讯录\\a\\b\\d"));
    // An empty code has no levels, so the root text stands alone without a trailing backslash.
    EXPECT_EQ(groups::GroupPathText(books.db, QStringLiteral("users"), QStringLiteral("帐号管理"), QString()),
              QStringLiteral("帐号管理"));
}

// Moving swaps the leading old code for the new one and keeps the rest, so "((" becomes ")*(" when
// "(" moves to ")*". Groups and contacts move alike, and the result counts both: rows 1 to 4 here.
// Row 7, a contact without a code, stays as it is.
TEST(GroupCodes, MovingASubtreeRewritesItsRowsOnly)
{
    grouptest::Books books;
    books.Group("paddress", QStringLiteral("("), QStringLiteral("甲"), 1);
    books.Group("paddress", QStringLiteral("(("), QStringLiteral("甲一"), 2);
    books.Contact("paddress", QStringLiteral("(("), QStringLiteral("张三"), 3, QStringLiteral("1"));
    books.Contact("paddress", QStringLiteral("("), QStringLiteral("李四"), 4, QStringLiteral("2"));
    books.Group("paddress", QStringLiteral(")"), QStringLiteral("乙"), 5);
    books.Group("paddress", QStringLiteral(")("), QStringLiteral("乙一"), 6);
    books.Contact("paddress", QString(), QStringLiteral("王五"), 7, QStringLiteral("3"));

    EXPECT_EQ(groups::MoveSubtree(books.db, QStringLiteral("paddress"), QStringLiteral("("), QStringLiteral(")*")), 4);
    // Each row reads id|0 for a group or 1 for a contact|code|name.
    EXPECT_EQ(books.Rows("paddress"),
              QStringList({QStringLiteral("1|0|)*|甲"), QStringLiteral("2|0|)*(|甲一"), QStringLiteral("3|1|)*(|张三"),
                           QStringLiteral("4|1|)*|李四"), QStringLiteral("5|0|)|乙"), QStringLiteral("6|0|)(|乙一"),
                           QStringLiteral("7|1||王五")}));
    // The longest code below ")*" is ")*(", and the length counts from the root, hence 3 and not
    // 1.
    EXPECT_EQ(groups::LongestSubtreeCode(books.db, QStringLiteral("paddress"), QStringLiteral(")*")), 3);

    // An empty code would match every row: nothing happens.
    EXPECT_EQ(groups::MoveSubtree(books.db, QStringLiteral("paddress"), QString(), QStringLiteral("(")), -1);
    EXPECT_EQ(groups::DeleteSubtree(books.db, QStringLiteral("paddress"), QString()), -1);
    // Only rows 1 to 4 go. The parent ")" and the sibling ")(" share just the first character with
    // ")*" and stay.
    EXPECT_EQ(groups::DeleteSubtree(books.db, QStringLiteral("paddress"), QStringLiteral(")*")), 4);
    EXPECT_EQ(books.Rows("paddress"), QStringList({QStringLiteral("5|0|)|乙"), QStringLiteral("6|0|)(|乙一"),
                                                   QStringLiteral("7|1||王五")}));
}

// Row 12 carries the same code as group 11, so the lookup has to check the kind of row as well as
// the id. A group with an empty code gives no value, since an empty code would stand for the whole
// book in the subtree calls.
TEST(GroupCodes, GroupRowsAreFoundByIdOnly)
{
    grouptest::Books books;
    books.Group("users", QStringLiteral("("), QStringLiteral("销售部"), 11);
    books.Contact("users", QStringLiteral("("), QStringLiteral("张三"), 12, QStringLiteral("1"));
    books.Group("users", QString(), QStringLiteral("无代码"), 13);
    EXPECT_EQ(groups::GroupRowCode(books.db, QStringLiteral("users"), 11).value_or(QString()), QStringLiteral("("));
    EXPECT_FALSE(groups::GroupRowCode(books.db, QStringLiteral("users"), 12));   // an account, not a group
    EXPECT_FALSE(groups::GroupRowCode(books.db, QStringLiteral("users"), 13));   // no code
    EXPECT_FALSE(groups::GroupRowCode(books.db, QStringLiteral("users"), 99));
}

// The two books use different layouts and command codes: 35 and 36 for the private one, 46 and 47
// for the public one. Each reply is built, checked for size and parsed back, so builder and parser
// must change together.
TEST(GroupRecords, RepliesAreReadWhereTheyStandAndShortOnesRefused)
{
    auto group = platform::ZeroRecord<GroupRecord>();
    group.UserID = 31;
    shell::SetWide(group.Name, u"新名称");
    shell::SetWide(group.BZ, u"备注");
    for (bool publicBook : {false, true}) {
        SCOPED_TRACE(publicBook);
        const QByteArray modify = MakeGroupModifyReply(publicBook, 77, group);
        ASSERT_EQ(modify.size(), publicBook ? 480 : 224);
        // The id is read at a fixed offset, 128 bytes further on in the public layout. This
        // catches a shift that builder and parser would share and the round trip would hide.
        EXPECT_EQ(qFromLittleEndian<int32_t>(modify.constData() + (publicBook ? 200 : 72)), 31);
        const auto m = ParseGroupReply(publicBook ? 46 : 35, modify);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->node, 77u);
        EXPECT_EQ(m->userId, 31);
        EXPECT_EQ(m->name, QStringLiteral("新名称"));
        EXPECT_EQ(m->remark, QStringLiteral("备注"));

        const QByteArray remove = MakeGroupDeleteReply(publicBook, 78, 32, QStringLiteral("()"));
        ASSERT_EQ(remove.size(), publicBook ? 300 : 44);
        const auto d = ParseGroupReply(publicBook ? 47 : 36, remove);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->node, 78u);
        EXPECT_EQ(d->userId, 32);
        EXPECT_EQ(d->groupCode, QStringLiteral("()"));
        EXPECT_TRUE(d->IsDelete());

        // Private replies are refused when a single byte is missing, 223 of 224 and 43 of 44. The
        // public ones are cut by 129 bytes, 480 to 351 and 300 to 171; smaller cuts are not tried
        // here.
        EXPECT_FALSE(ParseGroupReply(publicBook ? 46 : 35, modify.left(publicBook ? 351 : 223)));
        EXPECT_FALSE(ParseGroupReply(publicBook ? 47 : 36, remove.left(publicBook ? 171 : 43)));
    }
    // 500 bytes are more than any of the replies above, so it is the command code 34 that gets
    // this one refused.
    EXPECT_FALSE(ParseGroupReply(34, QByteArray(500, '\0')));

    // The request is a 4-byte number and two 64-byte UTF-16 fields: 4 + 64 = 68 is where the
    // second starts, and 68 + 64 = 132 is the size. The reads below pass no length, so each text
    // must end with a zero.
    const QByteArray move = MakeGroupMoveRequest(100000, QStringLiteral("("), QStringLiteral(")*"));
    ASSERT_EQ(move.size(), 132);
    EXPECT_EQ(qFromLittleEndian<int32_t>(move.constData()), 100000);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(move.constData() + 4)), QStringLiteral("("));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(move.constData() + 68)), QStringLiteral(")*"));
}

TEST(RecipientRecords, FieldsAreCutAndTheDragBlockIsCheckedAgainstItsCount)
{
    // Texts too long for their fields are cut, not refused: 30 characters to 23, 25 to 19 and 1100
    // to 1023.
    const RecipientRecord r = MakeRecipient(QString(30, QLatin1Char('n')), QStringLiteral("昵称"),
                                            QStringLiteral("13800000001"), QString(25, QLatin1Char('g')),
                                            QString(1100, QLatin1Char('m')));
    EXPECT_EQ(shell::GetWide(r.Name), QString(23, QLatin1Char('n')));
    EXPECT_EQ(shell::GetWide(r.GroupID), QString(19, QLatin1Char('g')));
    EXPECT_EQ(shell::GetWide(r.BZ), QString(1023, QLatin1Char('m')));
    EXPECT_EQ(r.Status[0], 0);
    EXPECT_EQ(r.SendID, 0);

    // A task group travels in the same record as a person: the number 5000 becomes text in Mobile,
    // the group code goes into BZ, and GroupID holds the book's name instead of a code.
    const RecipientRecord task = MakeTaskGroupEntry(QStringLiteral("销售部"), 5000, QStringLiteral("(("));
    EXPECT_EQ(shell::GetWide(task.NickName), QStringLiteral("任务号码组"));
    EXPECT_EQ(shell::GetWide(task.Mobile), QStringLiteral("5000"));
    EXPECT_EQ(shell::GetWide(task.GroupID), QStringLiteral("公用通讯录"));
    EXPECT_EQ(shell::GetWide(task.BZ), QStringLiteral("(("));

    const RecipientRecord two[] = {r, task};
    const QByteArray block = EncodeUserDragData(two, 2);
    // The block is a 4-byte count followed by the records at 2260 bytes each, 4524 bytes for two.
    ASSERT_EQ(block.size(), 4 + 2 * 2260);
    EXPECT_EQ(qFromLittleEndian<int32_t>(block.constData()), 2);
    const auto back = DecodeUserDragData(block);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    // Compares the whole record byte by byte, so unused space behind the texts must survive the
    // trip as well.
    EXPECT_EQ(std::memcmp(&(*back)[1], &task, sizeof task), 0);

    // An empty block is valid and decodes to an empty list. The fallback has one element, so a
    // refusal would fail the check instead of passing as empty.
    EXPECT_EQ(DecodeUserDragData(EncodeUserDragData(nullptr, 0)).value_or(std::vector<RecipientRecord>(1)).size(), 0u);
    EXPECT_FALSE(DecodeUserDragData(block.left(block.size() - 1)));   // shorter than its count
    QByteArray negative = block;
    // Only the count changes; both records are still there, so the refusal comes from the negative
    // count alone.
    qToLittleEndian<int32_t>(-1, negative.data());
    EXPECT_FALSE(DecodeUserDragData(negative));
    // Three bytes cannot hold the count itself, so the length has to be checked before the count
    // is read.
    EXPECT_FALSE(DecodeUserDragData(QByteArray(3, '\0')));
}
