// Moving a group within its book by dragging it in the function tree, and what the drop target
// does over the tree and elsewhere.
#include "session/ui/BookTree.h"

#include "platform/Prompt.h"
#include "shell/groups/GroupRecord.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/UserDragMime.h"

#include <QScrollBar>

using booktree::Outline;
using platform::Prompts;
using session::Node;

namespace {

constexpr uint32_t kRights = UserRights::RIGHT_PERSONAL_BOOK | UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_ACCOUNTS
                             | UserRights::RIGHT_SEND | UserRights::RIGHT_SEND_ACCOUNTS | UserRights::RIGHT_MODIFY;

// Fill writes the rows first and Build then makes the tree from them; a row deleted after Build
// leaves its node in the tree. The numbers passed to Group() in the tests are the UserIDs given
// here.
class TreeMove : public booktree::BookTree {
protected:
    // Personal book: 甲 '(' with 甲一 '((' and contacts; 乙 ')' whose groups use '(' ')' '+';
    // 丙 '*' with a group of 13 characters deep below it.
    void Fill()
    {
        // A group's code is its parent's code plus one character, so 甲 '(' holds 甲一 '((', and a
        // contact carries the code of the group it lies in.
        books.Group("paddress", QStringLiteral("("), QStringLiteral("甲"), 1, "2024-01-01 08:00:00");
        books.Group("paddress", QStringLiteral("(("), QStringLiteral("甲一"), 2);
        books.Contact("paddress", QStringLiteral("(("), QStringLiteral("张三"), 3, QStringLiteral("13800000003"));
        books.Contact("paddress", QStringLiteral("("), QStringLiteral("李四"), 4, QStringLiteral("13800000004"));
        books.Group("paddress", QStringLiteral(")"), QStringLiteral("乙"), 5, "2024-01-02 08:00:00");
        books.Group("paddress", QStringLiteral(")("), QStringLiteral("乙一"), 6, "2024-01-02 08:00:00");
        books.Group("paddress", QStringLiteral("))"), QStringLiteral("乙二"), 7, "2024-01-03 08:00:00");
        // The children of 乙 use ')(', '))' and ')+', which leaves ')*' as the first free code; the
        // first test expects a moved group to land exactly there.
        books.Group("paddress", QStringLiteral(")+"), QStringLiteral("乙三"), 8, "2024-01-04 08:00:00");
        books.Contact("paddress", QStringLiteral(")"), QStringLiteral("王五"), 9, QStringLiteral("13800000009"));
        books.Group("paddress", QStringLiteral("*"), QStringLiteral("丙"), 10, "2024-01-03 08:00:00");
        // Builds one chain under 丙. The level equals the code length, so the loop ends with 14
        // characters and UserID 114. Moved below 乙三 ')+', 丙 would become ')+(' and that last code
        // 3 + 13 = 16 characters, which is the refused "codes too long" case.
        QString deep = QStringLiteral("*");
        for (int level = 2; level <= 14; ++level) {
            deep += QLatin1Char('(');
            books.Group("paddress", deep, QStringLiteral("层%1").arg(level), 100 + level);
        }
        books.Contact("paddress", QString(), QStringLiteral("赵六"), 20, QStringLiteral("13800000020"));
        Build(kRights);
    }
};

}  // namespace

TEST_F(TreeMove, AGroupDroppedOnAnotherTakesTheFreeCodeWithItsSubtree)
{
    Fill();
    const QStringList before = books.Rows("paddress");
    Prompts::QueueAnswer(platform::IDYES);
    EXPECT_EQ(DragOnto(Group(Node::PersonalBook, 1), Group(Node::PersonalBook, 5)), Qt::CopyAction);

    const QList<platform::PromptRecord> prompts = Prompts::Recorded();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, QStringLiteral("此操作会将通讯录中的用户组拖动到另一位置，是否确认？"));
    EXPECT_EQ(prompts[0].caption, QStringLiteral("提问"));
    EXPECT_EQ(prompts[0].type, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);

    // The expected rows are the old ones with just the code changed: '(' becomes ')*' and '(('
    // becomes ')*(' for groups and contacts alike. The patterns include the UserID and the bars,
    // so each hits one row.
    QStringList after = before;
    after.replaceInStrings(QStringLiteral("1|0|(|"), QStringLiteral("1|0|)*|"));
    after.replaceInStrings(QStringLiteral("2|0|((|"), QStringLiteral("2|0|)*(|"));
    after.replaceInStrings(QStringLiteral("3|1|((|"), QStringLiteral("3|1|)*(|"));
    after.replaceInStrings(QStringLiteral("4|1|(|"), QStringLiteral("4|1|)*|"));
    EXPECT_EQ(books.Rows("paddress"), after);
    // 甲 stands last below 乙 although its code ')*' sorts before 乙三's ')+': the moved node goes
    // behind the children already there.
    EXPECT_TRUE(Outline(Root(Node::PersonalBook)).startsWith(QStringLiteral("乙=5\n 乙一=6\n 乙二=7\n 乙三=8\n 甲=1\n  甲一=2\n丙=10")));
    EXPECT_EQ(tree->SelectedNode(), Group(Node::PersonalBook, 1));
    EXPECT_EQ(tree->DropHighlight(), nullptr);
    EXPECT_TRUE(requests.empty());   // the personal book is only local
    // The drag is over: the drag source is forgotten.
    EXPECT_EQ(g_hDragSourceWnd, nullptr);
    EXPECT_EQ(g_nDragSourceKind, -1);
}

TEST_F(TreeMove, RefusedMovesChangeNothing)
{
    // With answer 0 no reply is queued; a null message means that no prompt with the caption 错误
    // may appear. prepare changes the rows the tree will show, while after makes the rows and the
    // finished tree disagree.
    struct Case {
        const char* what;
        int node, target;          // UserIDs; -1: the book's root
        int answer;                // to the question, when it is asked
        const char* message;       // the refusal shown, if any
        std::function<void(grouptest::Books&)> prepare;   // before the tree is built
        std::function<void(grouptest::Books&)> after = {};   // once it is built
        uint32_t rights = kRights;
        Node book = Node::PersonalBook;
    };
    // Uses up the codes '+(' to '+Y', fifty characters from 0x28 to 0x59, below the group '+' that
    // the case adds first. A further child then finds no free code.
    const auto fiftyBelowTwo = [](grouptest::Books& b) {
        for (int i = 0; i < 50; ++i)
            b.Group("paddress", QStringLiteral("+") + QChar(u'(' + i), QStringLiteral("满%1").arg(i), 200 + i);
    };
    const Case cases[] = {
        {"the root", -1, 5, 0, "对不起，根节点是不允许拖动的！", {}},
        {"onto itself", 1, 1, 0, nullptr, {}},
        {"onto its own child", 1, 2, 0, "对不起，不能拖向自己的子节点！", {}},
        {"answered No", 1, 5, platform::IDNO, nullptr, {}},
        {"codes too long", 10, 8, platform::IDYES, "对不起，拖到此处后用户组的层次太深，不能拖动！", {}},
        {"target full", 1, 30, platform::IDYES, nullptr,
         [&](grouptest::Books& b) {
             b.Group("paddress", QStringLiteral("+"), QStringLiteral("满"), 30);
             fiftyBelowTwo(b);
         }},
        {"dragged row gone", 1, 5, platform::IDYES, nullptr, {},
         [](grouptest::Books& b) { b.Run(QStringLiteral("delete from paddress where UserID=1")); }},
        {"target row gone", 1, 5, platform::IDYES, nullptr, {},
         [](grouptest::Books& b) { b.Run(QStringLiteral("delete from paddress where UserID=5")); }},
        {"accounts without the right to modify", 41, 42, platform::IDYES, nullptr,
         [](grouptest::Books& b) {
             b.Group("users", QStringLiteral("("), QStringLiteral("销售部"), 41);
             b.Group("users", QStringLiteral(")"), QStringLiteral("技术部"), 42);
         },
         {}, kRights & ~UserRights::RIGHT_MODIFY, Node::Accounts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are emptied because the cases share one database; otherwise the rows of
        // "target full" would stay for the cases after it.
        books.Run(QStringLiteral("delete from paddress"));
        books.Run(QStringLiteral("delete from users"));
        Fill();
        if (c.prepare)
            c.prepare(books);
        // Fill has already built a tree, but without the rows of prepare and with the full rights,
        // so it is built again for the case.
        Build(c.rights);
        if (c.after)
            c.after(books);
        // Taken after c.after has run, so a row deleted on purpose does not count as a change made
        // by the move.
        const QStringList rows = books.Rows("paddress") + books.Rows("users");
        const QString outline = Outline(Root(c.book));
        Prompts::ResetScript();
        if (c.answer)
            Prompts::QueueAnswer(c.answer);
        QTreeWidgetItem* node = c.node < 0 ? Root(c.book) : Group(c.book, c.node);
        QTreeWidgetItem* target = Group(c.book, c.target);
        ASSERT_TRUE(node && target);
        EXPECT_FALSE(tree->MoveGroup(node, target, session::BookOfRoot(c.book)));
        EXPECT_EQ(books.Rows("paddress") + books.Rows("users"), rows);
        EXPECT_EQ(Outline(Root(c.book)), outline);
        EXPECT_TRUE(requests.empty());
        QStringList shown;
        for (const platform::PromptRecord& p : Prompts::Recorded()) {
            // The question is recorded too, under another caption, so just the prompts with the
            // error caption are compared.
            if (p.caption == QStringLiteral("错误"))
                shown << p.text;
        }
        EXPECT_EQ(shown.join(QLatin1Char('/')), c.message ? QString::fromUtf8(c.message) : QString());
    }
}

TEST_F(TreeMove, TheHighlightFollowsTheSameBookOnly)
{
    books.Group("gaddress", QStringLiteral("("), QStringLiteral("客户"), 31);
    books.Group("gaddress", QStringLiteral(")"), QStringLiteral("供应商"), 32);
    books.Group("gaddress", QStringLiteral("*"), QStringLiteral("代理"), 33);
    books.Group("paddress", QStringLiteral("("), QStringLiteral("朋友"), 1);
    Build(kRights);
    const QStringList before = books.Rows("paddress");
    // Passing over 供应商, then over a personal group, the drop lands on 供应商.
    Prompts::QueueAnswer(platform::IDYES);
    // The third argument names nodes passed on the way. The highlight stays on 供应商 when the
    // pointer reaches the personal book, and since 供应商 ')' has no children, the first free code
    // below it is ')('.
    DragOnto(Group(Node::PublicBook, 33), Group(Node::PersonalBook, 1), {Group(Node::PublicBook, 32)});
    EXPECT_EQ(Outline(Root(Node::PublicBook)), QStringLiteral("客户=31\n供应商=32\n 代理=33"));
    EXPECT_EQ(books.Rows("gaddress").join(QLatin1Char(',')), QStringLiteral("31|0|(|客户,32|0|)|供应商,33|0|)(|代理"));
    EXPECT_EQ(books.Rows("paddress"), before);
    // The public book tells the server: request 48 with the old and the new code.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, 48u);
    EXPECT_EQ(requests[0].body, MakeGroupMoveRequest(100000, QStringLiteral("*"), QStringLiteral(")(")));
}

TEST_F(TreeMove, NearAnEdgeEachDragOverScrollsOneLine)
{
    // The first fifty groups take the one-character codes; numbers 50 to 79 start again at '(' and
    // get a second character, so they are children of the first thirty.
    for (int i = 0; i < 80; ++i)
        books.Group("paddress", QString(QChar(u'(' + i % 50)) + (i < 50 ? QString() : QStringLiteral("(")),
                    QStringLiteral("组%1").arg(i), 1 + i);
    Build(kRights);
    // The new size must be settled by the event loop before the scroll range and the viewport
    // height are read.
    tree->resize(200, 200);
    QCoreApplication::processEvents();
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 5);
    const int height = tree->viewport()->height();
    std::vector<int> seen;
    OnDrag([&](QDrag& drag) {
        CUserDropTarget* drop = tree->DropTarget();
        const int x = tree->viewport()->width() / 2;
        seen.push_back(bar->value());
        for (int i = 0; i < 3; ++i) {
            drop->OnDragOver(tree.get(), drag.mimeData(), Qt::NoModifier, QPoint(x, height - 5));
            seen.push_back(bar->value());
        }
        drop->OnDragOver(tree.get(), drag.mimeData(), Qt::NoModifier, QPoint(x, height / 2));
        seen.push_back(bar->value());
        drop->OnDragOver(tree.get(), drag.mimeData(), Qt::NoModifier, QPoint(x, 10));
        seen.push_back(bar->value());
        return Qt::IgnoreAction;
    });
    tree->scrollToTop();
    tree->setCurrentItem(Group(Node::PersonalBook, 1));
    tree->OnBeginDrag();
    const int step = bar->singleStep();
    // Three calls near the bottom go from 0 to 3 steps, the one in the middle leaves the bar
    // alone, and the one near the top takes a step back to 2.
    EXPECT_EQ(seen, std::vector<int>({0, step, 2 * step, 3 * step, 3 * step, 2 * step}));
    // Qt's own auto-scroll would move the bar in addition to the drop target.
    EXPECT_FALSE(tree->hasAutoScroll());
}

TEST_F(TreeMove, DropsThatTheTreeDidNotStartMoveNothing)
{
    Fill();
    const QStringList rows = books.Rows("paddress");
    QTreeWidgetItem* dragged = Group(Node::PersonalBook, 1);
    tree->setCurrentItem(dragged);
    // Selection and highlight are set as in a real move, so the missing drag source is what must
    // stop the drop.
    tree->SetDropHighlight(Group(Node::PersonalBook, 5));
    CUserDropTarget* drop = tree->DropTarget();
    const QPoint at = tree->visualItemRect(Group(Node::PersonalBook, 5)).center();

    // Data from elsewhere, with no drag of ours under way.
    QMimeData foreign;
    foreign.setText(QStringLiteral("x"));
    EXPECT_FALSE(drop->OnDrop(tree.get(), &foreign, Qt::CopyAction, at));

    // Entries dragged from a page: handed to the tree as WM_USER_DROP, which it does not take.
    QWidget page;
    // Starts as true so that the test fails if the callback never runs.
    bool dropped = true;
    OnDrag([&](QDrag& drag) {
        EXPECT_EQ(drop->OnDragOver(tree.get(), drag.mimeData(), Qt::NoModifier, at), Qt::CopyAction);
        dropped = drop->OnDrop(tree.get(), drag.mimeData(), Qt::CopyAction, at);
        return Qt::IgnoreAction;
    });
    RunUserDrag(&page, new CUserDragMime([] { return EncodeUserDragData(nullptr, 0); }), nullptr, -1);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(books.Rows("paddress"), rows);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST_F(TreeMove, AnyRegisteredWindowShowsCopyOrWithShiftMoveWhateverTheData)
{
    Build(kRights);
    CUserDropTarget* drop = tree->DropTarget();
    QMimeData nothing;
    // The tree's drop target serves the send list's window as well. Shift decides between copy and
    // move, and the data may even be null.
    for (QWidget* window : {tree->SmsList(), static_cast<QWidget*>(tree.get())}) {
        EXPECT_EQ(drop->OnDragEnter(window, &nothing, Qt::NoModifier, {}), Qt::CopyAction);
        EXPECT_EQ(drop->OnDragEnter(window, &nothing, Qt::ShiftModifier, {}), Qt::MoveAction);
        EXPECT_EQ(drop->OnDragOver(window, &nothing, Qt::ShiftModifier, {5, 5}), Qt::MoveAction);
        EXPECT_EQ(drop->OnDragOver(window, nullptr, Qt::ControlModifier, {5, 5}), Qt::CopyAction);
    }
}
