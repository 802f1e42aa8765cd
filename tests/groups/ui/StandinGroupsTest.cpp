// Group changes of a logged-in client against the platform stand-in: moving groups by
// dragging them in the function tree, the server's replies to group renames and deletes, and
// its answer to a batch quota change.
#include "groups/GroupTestUtil.h"
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/CUserDropTarget.h"
#include "platform/Prompt.h"
#include "shell/groups/GroupRecord.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/FuncView.h"
#include "standin/StandinGroups.h"

#include <QDrag>
#include <QMimeData>
#include <QRegularExpression>
#include <QtEndian>

using platform::Prompts;
using session::Node;

namespace {

const QByteArray kBook = R"json({"enterprises": [
  {"corpId": 100000,
   "publicBook": {"pieceSize": 100,
     "groups": [{"userId": 11, "code": "(", "name": "销售部"}, {"userId": 12, "code": "((", "name": "华北区"},
                {"userId": 14, "code": ")", "name": "技术部"}, {"userId": 15, "code": ")(", "name": "开发组"},
                {"userId": 16, "code": "))", "name": "测试组"}, {"userId": 17, "code": ")+", "name": "运维组"},
                {"userId": 18, "code": "*", "name": "市场部"},
                {"userId": 20, "code": "+", "name": "深1"}, {"userId": 21, "code": "+(", "name": "深2"},
                {"userId": 22, "code": "+((", "name": "深3"}, {"userId": 23, "code": "+(((", "name": "深4"},
                {"userId": 24, "code": "+((((", "name": "深5"}, {"userId": 25, "code": "+(((((", "name": "深6"},
                {"userId": 26, "code": "+((((((", "name": "深7"}, {"userId": 27, "code": "+(((((((", "name": "深8"},
                {"userId": 28, "code": "+((((((((", "name": "深9"}, {"userId": 29, "code": "+(((((((((", "name": "深10"},
                {"userId": 30, "code": "+((((((((((", "name": "深11"}, {"userId": 31, "code": "+(((((((((((", "name": "深12"},
                {"userId": 32, "code": "+((((((((((((", "name": "深13"},
                {"userId": 33, "code": "+(((((((((((((", "name": "深14"},
                {"userId": 34, "code": "+((((((((((((((", "name": "深15"}],
     "contacts": [{"userId": 101, "group": "((", "name": "张伟", "mobile": "13800138001"},
                  {"userId": 102, "group": "(", "name": "王芳", "mobile": "13800138002"},
                  {"userId": 103, "group": ")(", "name": "赵磊", "mobile": "13600136006"},
                  {"userId": 104, "group": "", "name": "吴敏", "mobile": "13500135009"},
                  {"userId": 105, "group": "*", "name": "孙丽", "mobile": "13500135010"}]},
   "accounts": [
     {"user": "Admin", "password": "demo123", "userId": 1001, "role": 0, "rights": "0x1BF7FF",
      "enterpriseCredit": 10000, "userCredit": -1},
     {"user": "staff", "password": "s1", "userId": 1002, "role": 2, "rights": "0x3C583", "userCredit": -1}]}]})json";

class StandinGroups : public testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<sessiontest::Client>(kBook);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        tree = client->frame->GetFuncView();
        ASSERT_NE(tree, nullptr);
        // An item below a collapsed parent has no rectangle in the view, and DragOnto aims at the
        // middle of the target's rectangle.
        tree->expandAll();
        // Forgets the prompts of the login, so that tests see only their own.
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        // The drag loop is set outside the fixture and refers to this fixture's tree, so it is
        // taken away before the client that owns the tree goes.
        SetUserDragLoop({});
        client.reset();
    }

    // Searches only below the given root, since the same id may occur in more than one book. The
    // result is null when the group is not there, which tests use to wait for a deletion.
    QTreeWidgetItem* Group(Node root, int userId) { return tree->FindNodeByData(tree->NodeItem(root), userId); }

    // Drags `node` onto `target` through the tree's drop target, answering Yes.
    void DragOnto(QTreeWidgetItem* node, QTreeWidgetItem* target)
    {
        ASSERT_TRUE(node && target);
        // Queued before the drag starts, because the question comes up while the drop is being
        // handled.
        Prompts::QueueAnswer(platform::IDYES);
        // Stands in for the blocking mouse loop of a drag. The function refers to DragOnto's own
        // parameter, so it must run before DragOnto returns.
        SetUserDragLoop([&](QDrag& drag) {
            tree->scrollToItem(target);
            const QPoint at = tree->visualItemRect(target).center();
            // Hovers before dropping, at the same point, as a real drag does; the outcome of the
            // drop is handed back as the drag's action.
            tree->DropTarget()->OnDragOver(tree, drag.mimeData(), Qt::NoModifier, at);
            return tree->DropTarget()->OnDrop(tree, drag.mimeData(), Qt::CopyAction, at) ? Qt::CopyAction
                                                                                         : Qt::IgnoreAction;
        });
        // OnBeginDrag takes no argument, so the node to drag is passed to it as the current item.
        tree->setCurrentItem(node);
        tree->OnBeginDrag();
    }

    // "UserID|GroupID" of every row of a table, by UserID.
    QStringList Codes(const char* table)
    {
        QStringList rows;
        CAdoRecordSet rs(client->frame->GetDatabase());
        if (!rs.Open(QStringLiteral("select UserID, GroupID from %1 order by UserID").arg(QLatin1String(table))))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString id, code;
            rs.GetValueString(0, id);
            rs.GetValueString(1, code);
            rows << id + QLatin1Char('|') + code;
        }
        return rows;
    }

    // The requests with `code` the stand-in received from `from` on.
    QList<standin::Request> Received(uint32_t code, int from = 0)
    {
        // Pass an earlier RequestCount() as `from` to see only what came after that moment.
        QList<standin::Request> found;
        const QList<standin::Request> all = client->server.Requests();
        for (qsizetype i = from; i < all.size(); ++i) {
            if (all[i].head.Command == code)
                found.append(all[i]);
        }
        return found;
    }

    // Reads UTF-16 text at a byte offset up to the first zero character, so the field must be
    // terminated; callers check the size of the body first.
    static QString Wide(const QByteArray& body, int at)
    {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData() + at));
    }

    std::unique_ptr<sessiontest::Client> client;
    CFuncView* tree = nullptr;
};

}  // namespace

TEST_F(StandinGroups, APublicGroupMovesWithItsSubtreeAndTheServerIsTold)
{
    // Taken before the move and then edited by hand, so the comparison also proves that the other
    // 23 rows stayed as they were.
    QStringList expected = Codes("gaddress");
    ASSERT_EQ(expected.size(), 27);
    DragOnto(Group(Node::PublicBook, 11), Group(Node::PublicBook, 14));

    // Below 技术部, whose groups use '(' ')' '+', 销售部 takes '*'; only its own rows change.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^(11|102)\\|\\($")), QStringLiteral("\\1|)*"));
    // The subtree keeps its tail: "((" loses the old prefix "(" and gets the new one ")*", which
    // gives ")*(". The contact 101 follows its group 华北区.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^(12|101)\\|\\(\\($")), QStringLiteral("\\1|)*("));
    EXPECT_EQ(Codes("gaddress"), expected);
    // The local rows are already changed at this point, but the request still has to reach the
    // server.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !Received(CMD_MOVE_PUBLIC_GROUP).isEmpty(); }));
    const QByteArray body = Received(CMD_MOVE_PUBLIC_GROUP).first().body;
    // The body is a 4-byte enterprise id and two code fields of 64 bytes each, the old code at
    // offset 4 and the new one at 68. The size is asserted first because the reads below rely on
    // these offsets.
    ASSERT_EQ(body.size(), 132);
    EXPECT_EQ(qFromLittleEndian<int32_t>(body.constData()), 100000);
    EXPECT_EQ(Wide(body, 4), QStringLiteral("("));
    EXPECT_EQ(Wide(body, 68), QStringLiteral(")*"));
    // "(" and its terminator take 4 bytes, so the remaining 60 bytes of the first field, from
    // offset 8, must be zero.
    EXPECT_EQ(body.mid(4 + 2 * 2, 64 - 4), QByteArray(60, '\0'));   // zero behind the codes
    // The stand-in keeps the move: the next download brings the group where it now is.
    const auto moved = client->books->Book(100000)->FindGroup(11);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(QString::fromUtf16(moved->GroupID), QStringLiteral(")*"));

    // The server deletes 测试组 ')' below 技术部: the next group moved there gets ')'.
    QTreeWidgetItem* tests = Group(Node::PublicBook, 16);
    ASSERT_NE(tests, nullptr);
    // The first argument selects the public book; the tests of accounts pass false. The reply
    // names the node by its handle together with the group's id and code.
    client->server.Push(standin::GroupDeleteReply(true, CFuncView::NodeHandle(tests), 16, QStringLiteral("))")));
    // The deletion has to be complete before the next move, because the freed code is what that
    // move is expected to pick.
    ASSERT_TRUE(testlink::WaitUntil([&] { return Group(Node::PublicBook, 16) == nullptr; }));
    EXPECT_FALSE(Codes("gaddress").contains(QStringLiteral("16|))")));
    DragOnto(Group(Node::PublicBook, 18), Group(Node::PublicBook, 14));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Received(CMD_MOVE_PUBLIC_GROUP).size() == 2; }));
    const QByteArray second = Received(CMD_MOVE_PUBLIC_GROUP).last().body;
    EXPECT_EQ(Wide(second, 4), QStringLiteral("*"));
    // 技术部 now has children ending in '(', '*' and '+', so the lowest free character is ')': a gap
    // is filled before a new one is added at the end.
    EXPECT_EQ(Wide(second, 68), QStringLiteral("))"));
    // The contact of 市场部 moved along with its group.
    EXPECT_TRUE(Codes("gaddress").contains(QStringLiteral("105|))")));
    // The drag source is cleared again once a drag is over.
    EXPECT_EQ(g_hDragSourceWnd, nullptr);
}

TEST_F(StandinGroups, RefusedPublicMovesChangeNothingAndSendNothing)
{
    struct Case {
        const char* what;
        QTreeWidgetItem* node;
        QTreeWidgetItem* target;
        int answer;
        const char* message;
    };
    // An answer of 0 means that none is queued. A null message means that the move must be refused
    // without an error, as when a group is dropped on itself or the user says No. In the last case
    // "+" would become ")*", and the 15 characters of the deepest group would become 16. The items
    // stay valid through the loop because no case changes the tree.
    const Case cases[] = {
        {"the root", tree->NodeItem(Node::PublicBook), Group(Node::PublicBook, 14), 0, "对不起，根节点是不允许拖动的！"},
        {"onto itself", Group(Node::PublicBook, 11), Group(Node::PublicBook, 11), 0, nullptr},
        {"onto its own child", Group(Node::PublicBook, 11), Group(Node::PublicBook, 12), 0, "对不起，不能拖向自己的子节点！"},
        {"answered No", Group(Node::PublicBook, 11), Group(Node::PublicBook, 14), platform::IDNO, nullptr},
        {"codes over 15 characters", Group(Node::PublicBook, 20), Group(Node::PublicBook, 14), platform::IDYES,
         "对不起，拖到此处后用户组的层次太深，不能拖动！"},
    };
    const QStringList rows = Codes("gaddress");
    const int requests = client->server.RequestCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prompts::ResetScript();
        if (c.answer)
            Prompts::QueueAnswer(c.answer);
        // Calls the move directly, without a drag, so that its return value can be checked.
        EXPECT_FALSE(tree->MoveGroup(c.node, c.target, session::BOOK_PUBLIC));
        QStringList errors;
        for (const platform::PromptRecord& p : Prompts::Recorded()) {
            // The confirming question is recorded too, so only prompts with the error caption are
            // collected.
            if (p.caption == QStringLiteral("错误"))
                errors << p.text;
        }
        // Joining the texts also catches a second error, or any error where none is expected.
        EXPECT_EQ(errors.join(QLatin1Char('/')), c.message ? QString::fromUtf8(c.message) : QString());
    }
    EXPECT_EQ(Codes("gaddress"), rows);
    // Gives a request sent by mistake time to arrive before the count is compared with the one
    // taken before the first case.
    testlink::Pump(200);
    EXPECT_EQ(client->server.RequestCount(), requests);
}

TEST_F(StandinGroups, APersonalMoveStaysLocal)
{
    CAdoConnection& db = *client->frame->GetDatabase();
    CAdoRecordSet rs(&db);
    for (const auto& [id, code, name] : {std::tuple{1, "(", "朋友"}, std::tuple{2, ")", "同事"}})
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into paddress (UserID, UserType, GroupID, Name) values (?, '0', ?, ?)"),
                                {CAdoVariant(int32_t(id)), CAdoVariant(code), CAdoVariant(name)}));
    QTreeWidgetItem* root = tree->NodeItem(Node::PersonalBook);
    // The rows were inserted behind the tree's back, so the nodes have to be filled in from the
    // table and expanded before they can be dragged.
    tree->FillPAddressGroups(root, QString());
    tree->expandAll();
    const int before = client->server.RequestCount();
    DragOnto(Group(Node::PersonalBook, 1), Group(Node::PersonalBook, 2));
    // 同事 had no children, so 朋友 gets the first character, '(', behind the code ")".
    EXPECT_EQ(Codes("paddress"), QStringList({QStringLiteral("1|)("), QStringLiteral("2|)")}));
    testlink::Pump(200);
    EXPECT_EQ(client->server.RequestCount(), before);
    EXPECT_FALSE(client->frame->Timers().IsArmed(3));
}

TEST_F(StandinGroups, RepliesChangeOnlyTheNodeTheyNameWhileItHoldsTheGroup)
{
    CAdoConnection& db = *client->frame->GetDatabase();
    CAdoRecordSet rs(&db);
    const auto row = [&](int id, const char* type, const char* code, const char* name) {
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into users (UserID, UserType, GroupID, Name) values (?, ?, ?, ?)"),
                                {CAdoVariant(int32_t(id)), CAdoVariant(type), CAdoVariant(code), CAdoVariant(name)}));
    };
    row(51, "0", "(", "销售部");
    row(52, "0", "((", "华北区");
    row(61, "1", "((", "李雷");
    // Builds the nodes from the rows just inserted; the items and handles below are taken only
    // after this.
    tree->RefreshUserTree();
    tree->expandAll();
    QTreeWidgetItem* sales = Group(Node::Accounts, 51);
    QTreeWidgetItem* north = Group(Node::Accounts, 52);
    ASSERT_TRUE(sales && north);
    const uint32_t salesNode = CFuncView::NodeHandle(sales);
    const uint32_t northNode = CFuncView::NodeHandle(north);
    const QStringList users = Codes("users");

    // A node that holds another group now, and deletes with no code or a pattern for a code.
    client->server.Push(standin::GroupModifyReply(false, salesNode, 52, QStringLiteral("错名"), {}));
    client->server.Push(standin::GroupDeleteReply(false, salesNode, 51, QString()));
    // In an SQL LIKE pattern "%" matches every code, so taking this as a prefix would empty the
    // whole table.
    client->server.Push(standin::GroupDeleteReply(false, salesNode, 51, QStringLiteral("%")));
    // The id and code are right, but the handle is not the one 华北区 has.
    client->server.Push(standin::GroupDeleteReply(false, northNode + 1000, 52, QStringLiteral("((")));
    // Then a rename that holds.
    client->server.Push(standin::GroupModifyReply(false, northNode, 52, QStringLiteral("华北大区"), QStringLiteral("新")));
    // This reply was pushed last, so once it shows, the four before it have been handled too and
    // the checks below need no wait of their own.
    ASSERT_TRUE(testlink::WaitUntil([&] { return north->text(0) == QStringLiteral("华北大区"); }));
    EXPECT_EQ(sales->text(0), QStringLiteral("销售部"));
    EXPECT_EQ(Codes("users"), users);
    QStringList named;
    ASSERT_TRUE(rs.Open(QStringLiteral("select Name, BZ from users where UserID in (51, 52) order by UserID")));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString name, bz;
        rs.GetValueString(0, name);
        rs.GetValueString(1, bz);
        named << name + QLatin1Char('/') + bz;
    }
    // 销售部 was inserted without a remark, which reads back as empty text, hence nothing after the
    // slash. 华北大区 has both its new name and its new remark.
    EXPECT_EQ(named, QStringList({QStringLiteral("销售部/"), QStringLiteral("华北大区/新")}));

    // The delete of 销售部 takes its subtree and its accounts, nothing else.
    client->server.Push(standin::GroupDeleteReply(false, salesNode, 51, QStringLiteral("(")));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Group(Node::Accounts, 51) == nullptr; }));
    EXPECT_EQ(Group(Node::Accounts, 52), nullptr);
    // Starts from the rows before the replies and takes out the group "(", its child "((" and the
    // account 61 in that child. Whatever else was in the table must remain.
    QStringList rest = users;
    rest.removeAll(QStringLiteral("51|("));
    rest.removeAll(QStringLiteral("52|(("));
    rest.removeAll(QStringLiteral("61|(("));
    EXPECT_EQ(Codes("users"), rest);
    EXPECT_FALSE(rest.isEmpty());   // the accounts of the download stay
}

TEST_F(StandinGroups, AQuotaReplyShowsItsResultAndDownloadsTheAccountsAgain)
{
    struct Case {
        int32_t result;
        const char* text;
        const char* caption;
        unsigned icon;
    };
    // A result of 0 is a success; another value is a failure, and its number appears in the
    // message, as 7 does here.
    for (const Case& c : {Case{0, "批量修改短/彩信量成功，确定后刷新！", "信息", platform::MB_ICONINFORMATION},
                          Case{7, "批量修改短/彩信量失败：7，确定后刷新！", "错误", platform::MB_ICONWARNING}}) {
        SCOPED_TRACE(c.result);
        Prompts::ResetScript();
        // Marks the requests sent so far, since the login and the previous round may have sent the
        // same command already.
        const int from = client->server.RequestCount();
        client->server.Push(standin::QuotaReply(c.result));
        ASSERT_TRUE(testlink::WaitUntil([&] { return !Received(CMD_SYNC_USERS, from).isEmpty(); }));
        // The request only starts the download, so the accounts can be counted only after the
        // client has settled.
        ASSERT_TRUE(client->Settled());
        bool shown = false;
        // Looks for the text among all prompts, because others may be recorded in the same round.
        for (const platform::PromptRecord& p : Prompts::Recorded()) {
            if (p.text == QString::fromUtf8(c.text)) {
                shown = true;
                EXPECT_EQ(p.caption, QString::fromUtf8(c.caption));
                EXPECT_EQ(p.type & platform::MB_ICONMASK, c.icon);
            }
        }
        EXPECT_TRUE(shown);
        // The two accounts of the book: the second download has neither lost nor doubled them.
        EXPECT_EQ(client->Count(QStringLiteral("select count(*) from users where UserType='1'")), 2);
    }
}
