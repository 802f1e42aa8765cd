// Groups into the send lists: the gateway, a group's contacts sent by the book commands, the
// drag of a group, drops on a send list, and the personal groups for the add-in.
#include "session/ui/BookTree.h"

#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/UserDragMime.h"

#include <QCheckBox>
#include <QDropEvent>

using platform::Prompts;
using session::Node;

namespace {

constexpr uint32_t kSendRights = UserRights::RIGHT_PERSONAL_BOOK | UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_ACCOUNTS
                             | UserRights::RIGHT_SEND | UserRights::RIGHT_SEND_ACCOUNTS;

// Joins the fixed-size wide fields as Name|NickName|Mobile|GroupID|BZ. An empty field leaves its
// bars side by side, as in "客0||13900000000|销售部|", where NickName and BZ are empty.
QString Entry(const RecipientRecord& r)
{
    return QStringList{shell::GetWide(r.Name), shell::GetWide(r.NickName), shell::GetWide(r.Mobile),
                       shell::GetWide(r.GroupID), shell::GetWide(r.BZ)}
        .join(QLatin1Char('|'));
}

QStringList Entries(const std::vector<RecipientRecord>& rows, size_t from = 0)
{
    QStringList out;
    for (size_t i = from; i < rows.size(); ++i)
        out << Entry(rows[i]);
    return out;
}

// The tests lean on the sizes of these groups: 朋友 has 30 contacts with 同学 counted in, 同学 has 10,
// 销售部 has 5 with the 2 of 华北区, 空组 and 空部 have none.
class TreeSend : public booktree::BookTree {
protected:
    void Fill()
    {
        // Personal: 朋友 '(' with 30 contacts below it (10 of them in 同学 '((').
        books.Group("paddress", QStringLiteral("("), QStringLiteral("朋友"), 1);
        books.Group("paddress", QStringLiteral("(("), QStringLiteral("同学"), 2);
        // For i = 7 this writes 友7 with UserID 17, mobile 13800000007 and fax 010-7. The first ten
        // go into the inner group, so sending the outer one shows whether nested contacts are
        // taken along.
        for (int i = 0; i < 30; ++i)
            books.Contact("paddress", i < 10 ? QStringLiteral("((") : QStringLiteral("("), QStringLiteral("友%1").arg(i),
                          10 + i, QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                          QStringLiteral("010-%1").arg(i), QStringLiteral("昵%1").arg(i), QStringLiteral("备%1").arg(i));
        books.Group("paddress", QStringLiteral(")"), QStringLiteral("空组"), 3);
        // Public: 销售部 '(' with 5 contacts, 华北区 '((' inside it.
        books.Group("gaddress", QStringLiteral("("), QStringLiteral("销售部"), 31);
        books.Group("gaddress", QStringLiteral("(("), QStringLiteral("华北区"), 32);
        for (int i = 0; i < 5; ++i)
            books.Contact("gaddress", i < 2 ? QStringLiteral("((") : QStringLiteral("("), QStringLiteral("客%1").arg(i),
                          100 + i, QStringLiteral("1390000000%1").arg(i));
        books.Group("gaddress", QStringLiteral(")"), QStringLiteral("空部"), 33);
        // Accounts: two at the top, one in 财务部.
        books.Group("users", QStringLiteral("("), QStringLiteral("财务部"), 41);
        books.Contact("users", QString(), QStringLiteral("张总"), 42, QStringLiteral("13700000001"));
        books.Contact("users", QString(), QStringLiteral("李总"), 43, QStringLiteral("13700000002"));
        books.Contact("users", QStringLiteral("("), QStringLiteral("会计"), 44, QStringLiteral("13700000003"));
        Build(kSendRights);
    }

    // The command works on the current node, so the selection comes first. RunCommand returning
    // true says that the command was taken, not that anything was sent: the tests that expect no
    // entries pass through here too.
    void Send(QTreeWidgetItem* node, int command)
    {
        tree->setCurrentItem(node);
        ASSERT_TRUE(tree->RunCommand(command));
    }

    // Starts a drag from the node and asks for its data in the role of a receiver. The callback is
    // set before OnBeginDrag and runs inside it, so bytes is filled by the time that call returns.
    QByteArray Dragged(QTreeWidgetItem* node, int* produced = nullptr)
    {
        QByteArray bytes;
        OnDrag([&](QDrag& drag) {
            auto* mime = qobject_cast<CUserDragMime*>(drag.mimeData());
            EXPECT_NE(mime, nullptr);
            EXPECT_EQ(mime ? mime->ProducedCount() : -1, 0);   // nothing made before a receiver asks
            EXPECT_TRUE(drag.mimeData()->hasFormat(kUserDragMimeType));
            bytes = drag.mimeData()->data(kUserDragMimeType);
            if (produced)
                *produced = mime ? mime->ProducedCount() : -1;
            return Qt::CopyAction;
        });
        tree->setCurrentItem(node);
        tree->OnBeginDrag();
        return bytes;
    }
};

}  // namespace

TEST_F(TreeSend, TaskModeTakesAtMostAHundredNumbersWithAWarning)
{
    Fill();
    // Ninety rows leave room for ten of the hundred. 朋友 has 30 contacts, so 10 are added and 20
    // are dropped, with one warning.
    std::vector<RecipientRecord> ninety(90, MakeRecipient(QStringLiteral("旧"), {}, QStringLiteral("1"), {}, {}));
    ASSERT_EQ(tree->AddToSmsList(90, ninety.data()), 90);
    List(ISendList::SMS)->TaskModeBox()->setChecked(true);
    Send(Group(Node::PersonalBook, 1), 1340);

    const QList<platform::PromptRecord> prompts = Prompts::Recorded();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, QStringLiteral("当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！"));
    EXPECT_EQ(prompts[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(prompts[0].type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    EXPECT_EQ(List(ISendList::SMS)->RowCount(), 100);
    EXPECT_EQ(List(ISendList::SMS)->Calls().back().value, 10);
    // Row 90 is the first new one. 友0 lies in 同学, yet its group is given as 朋友: an entry carries
    // the name of the group that was sent.
    EXPECT_EQ(Entry(List(ISendList::SMS)->Rows()[90]), QStringLiteral("友0|昵0|13800000000|朋友|备0"));
    EXPECT_TRUE(tree->SmsList()->isVisible());

    // Full: the warning again and nothing added.
    Prompts::ResetScript();
    Send(Group(Node::PersonalBook, 2), 1340);
    EXPECT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(List(ISendList::SMS)->RowCount(), 100);
}

TEST_F(TreeSend, APublicGroupInTaskModeIsOneReferenceEntry)
{
    Fill();
    for (int kind : {ISendList::SMS, ISendList::MMS}) {
        SCOPED_TRACE(kind);
        List(kind)->TaskModeBox()->setChecked(true);
        Send(Group(Node::PublicBook, 31), kind == ISendList::SMS ? 1531 : 1533);
        ASSERT_EQ(List(kind)->RowCount(), 1);
        // The single entry stands for the group: its name, a fixed nickname, the number of
        // contacts in place of a phone number, the book's name and the group's code. The 5
        // includes the two contacts of 华北区.
        EXPECT_EQ(Entry(List(kind)->Rows()[0]), QStringLiteral("销售部|任务号码组|5|公用通讯录|("));
    }
    // Without contacts nothing is sent.
    Send(Group(Node::PublicBook, 33), 1531);
    EXPECT_EQ(List(ISendList::SMS)->RowCount(), 1);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST_F(TreeSend, TheFaxListTakesTheFaxNumbersAndHasNoTaskMode)
{
    Fill();
    // Task mode is switched on in the other two lists so that the fax list would show it if it
    // followed their boxes.
    List(ISendList::SMS)->TaskModeBox()->setChecked(true);
    List(ISendList::MMS)->TaskModeBox()->setChecked(true);
    Send(Group(Node::PersonalBook, 2), 1341);
    EXPECT_EQ(Entries(List(ISendList::FAX)->Rows()).first(), QStringLiteral("友0|昵0|010-0|同学|备0"));
    EXPECT_EQ(List(ISendList::FAX)->RowCount(), 10);
    Send(Group(Node::PublicBook, 31), 1532);
    // Fill passes no fax number for the public contacts, and the five still get a row each: 10 + 5
    // = 15.
    EXPECT_EQ(List(ISendList::FAX)->RowCount(), 15);   // every contact, no reference entry
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_FALSE(tree->SmsList()->isVisible());
    EXPECT_TRUE(tree->FaxList()->isVisible());
}

TEST_F(TreeSend, ARootSendsTheWholeBookUnderTheGroupNameRoot)
{
    Fill();
    // The entries get 根 as their group, even 会计, who lies in 财务部.
    Send(Root(Node::Accounts), 1231);
    EXPECT_EQ(Entries(List(ISendList::SMS)->Rows()),
              QStringList({QStringLiteral("张总||13700000001|根|"), QStringLiteral("李总||13700000002|根|"),
                           QStringLiteral("会计||13700000003|根|")}));
    // The public root of an account that sees the whole book is its root too.
    Send(Root(Node::PublicBook), 1533);
    EXPECT_EQ(List(ISendList::MMS)->RowCount(), 5);
    EXPECT_EQ(shell::GetWide(List(ISendList::MMS)->Rows()[0].GroupID), QStringLiteral("根"));
}

TEST_F(TreeSend, NothingIsSentWithoutASendRightOrAGroupRow)
{
    Fill();
    // The row goes after the tree was built, so the node can still be selected and the command has
    // to cope with finding no group.
    books.Run(QStringLiteral("delete from paddress where UserID=1"));
    Send(Group(Node::PersonalBook, 1), 1340);
    EXPECT_TRUE(List(ISendList::SMS)->Calls().isEmpty());
    EXPECT_FALSE(tree->SmsList()->isVisible());
    // With both send rights cleared the public book can still be opened, but the command and the
    // New calls must leave the lists untouched and hidden.
    Build(kSendRights & ~(UserRights::RIGHT_SEND | UserRights::RIGHT_SEND_ACCOUNTS));
    Send(Group(Node::PublicBook, 31), 1531);
    EXPECT_EQ(tree->NewSmsList(), 0);
    EXPECT_EQ(tree->NewFaxList(), 0);
    EXPECT_EQ(tree->NewMmsList(), 0);
    for (int kind : {ISendList::SMS, ISendList::FAX, ISendList::MMS}) {
        EXPECT_TRUE(List(kind)->Calls().isEmpty());
        EXPECT_FALSE(List(kind)->Window()->isVisible());
    }
}

TEST_F(TreeSend, TheGatewayShowsTheListAndCallsItsOperation)
{
    Build(UserRights::RIGHT_SEND);
    // Minimized at first, so that the check at the end proves the gateway restores the window
    // rather than merely showing it.
    tree->SmsList()->showMinimized();
    EXPECT_EQ(tree->OpenSmsBox(7), 1);
    EXPECT_EQ(tree->ResendFaxBox(8), 1);
    EXPECT_EQ(tree->NewMmsList(), 1);
    EXPECT_EQ(tree->OpenMmsBox(9), 1);
    EXPECT_EQ(tree->NewSmsList(), 1);
    const RecipientRecord one = MakeRecipient(QStringLiteral("甲"), {}, QStringLiteral("1"), {}, {});
    EXPECT_EQ(tree->AddToFaxList(1, &one), 1);
    const auto calls = [&](int kind) {
        QStringList out;
        for (const CSendListPlaceholder::Call& c : List(kind)->Calls())
            out << c.op + QLatin1Char(' ') + QString::number(c.value);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(calls(ISendList::SMS), QStringLiteral("LoadList 7,NewList 0"));
    EXPECT_EQ(calls(ISendList::FAX), QStringLiteral("ResendList 8,AddRecipients 1"));
    EXPECT_EQ(calls(ISendList::MMS), QStringLiteral("NewList 0,LoadList 9"));
    for (int kind : {ISendList::SMS, ISendList::FAX, ISendList::MMS}) {
        EXPECT_TRUE(List(kind)->Window()->isVisible());
        EXPECT_FALSE(List(kind)->Window()->isMinimized());
    }
    // The main frame's close asks every list.
    EXPECT_EQ(tree->QuerySaveSmsList(), 1);
    EXPECT_EQ(calls(ISendList::SMS), QStringLiteral("LoadList 7,NewList 0,QuerySaveList 0"));
}

TEST_F(TreeSend, ADraggedGroupCarriesItsContactsMadeOnlyWhenAsked)
{
    Fill();
    int produced = 0;
    // One reference entry in front and the five contacts give 6. The personal group below has no
    // reference entry, just its 10 contacts.
    const auto publicGroup = DecodeUserDragData(Dragged(Group(Node::PublicBook, 31), &produced));
    EXPECT_EQ(produced, 1);
    ASSERT_TRUE(publicGroup);
    ASSERT_EQ(publicGroup->size(), 6u);
    EXPECT_EQ(Entry((*publicGroup)[0]), QStringLiteral("销售部|任务号码组|5|公用通讯录|("));
    EXPECT_EQ(Entry((*publicGroup)[1]), QStringLiteral("客0||13900000000|销售部|"));

    const auto personal = DecodeUserDragData(Dragged(Group(Node::PersonalBook, 2)));
    ASSERT_TRUE(personal);
    ASSERT_EQ(personal->size(), 10u);
    EXPECT_EQ(Entry((*personal)[0]), QStringLiteral("友0|昵0|13800000000|同学|备0"));

    // The receiver of an empty group gets a list of length zero, not missing data, and an empty
    // public group has no reference entry either.
    for (int empty : {3, 33}) {
        const QByteArray bytes = Dragged(Group(empty == 3 ? Node::PersonalBook : Node::PublicBook, empty));
        EXPECT_EQ(bytes, QByteArray(4, '\0'));   // the count 0 alone
    }
    // The drag marks its node as the drop target while it runs.
    EXPECT_EQ(tree->DropHighlight(), nullptr);
}

TEST_F(TreeSend, NoDragWithoutTheRightOrFromAFunctionNode)
{
    Fill();
    // With this set of rights the personal group can be dragged and the public one cannot.
    Build(UserRights::RIGHT_PERSONAL_BOOK | UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_SEND);
    int drags = 0;
    OnDrag([&](QDrag&) {
        ++drags;
        return Qt::IgnoreAction;
    });
    for (QTreeWidgetItem* node : {Group(Node::PublicBook, 31), Root(Node::SmsBox), Root(Node::SmsLogToday)}) {
        tree->setCurrentItem(node);
        tree->OnBeginDrag();
    }
    EXPECT_EQ(drags, 0);
    tree->setCurrentItem(Group(Node::PersonalBook, 1));
    tree->OnBeginDrag();
    // The one drag that does start proves that the callback is in place, so the 0 above means
    // something.
    EXPECT_EQ(drags, 1);
}

TEST_F(TreeSend, ADropOnASendListReachesItsHandler)
{
    Fill();
    QWidget* sms = tree->SmsList();
    sms->show();
    OnDrag([&](QDrag& drag) {
        // As the platform delivers it: enter, move, drop on the list's window.
        const QPointF at(10, 10);
        // The events go to the window itself, so the link from the window to its drop handling is
        // tested too, not just the methods of the drop target.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton,
                              Qt::ShiftModifier);
        QCoreApplication::sendEvent(sms, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
        QDropEvent dropEvent(at, Qt::CopyAction | Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(sms, &dropEvent);
        EXPECT_TRUE(dropEvent.isAccepted());
        return dropEvent.dropAction();
    });
    tree->setCurrentItem(Group(Node::PublicBook, 32));
    tree->OnBeginDrag();
    const CSendListPlaceholder* list = List(ISendList::SMS);
    ASSERT_FALSE(list->Calls().isEmpty());
    EXPECT_EQ(list->Calls().back().op, QStringLiteral("Drop"));
    EXPECT_EQ(list->Calls().back().value, 3);   // the reference entry and two contacts
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(Entry(list->Rows()[0]), QStringLiteral("华北区|任务号码组|2|公用通讯录|(("));
}

TEST_F(TreeSend, ThePersonalGroupsForTheAddinInPreOrder)
{
    books.Group("paddress", QStringLiteral("("), QStringLiteral("朋友"), 1);
    // Seventy characters are too long for the text field: 63 come back, the last place being kept
    // for the terminator.
    books.Group("paddress", QStringLiteral("(("), QString(70, QChar(0x540D)), 2);
    books.Group("paddress", QStringLiteral(")"), QStringLiteral("同事"), 3);
    books.Group("users", QStringLiteral("("), QStringLiteral("财务部"), 41);
    Build(kSendRights);
    int capacity = -1, count = -1;
    const std::vector<TreeGroupEntry> entries = tree->ListPersonalGroups(&capacity, &count);
    int total = 0;
    for (QTreeWidgetItemIterator it(tree.get()); *it; ++it)
        ++total;
    // The result has room for every node of the tree, not just for the personal ones; count tells
    // how many are filled, here the root and three groups.
    EXPECT_EQ(capacity, total);
    ASSERT_EQ(entries.size(), size_t(total));
    ASSERT_EQ(count, 4);
    QTreeWidgetItem* root = Root(Node::PersonalBook);
    const uint32_t rootHandle = CFuncView::NodeHandle(root);
    EXPECT_EQ(entries[0].ParentNode, 0u);
    EXPECT_EQ(entries[0].Node, rootHandle);
    // -1 marks the root, while groups carry their UserID here. In pre-order a parent comes before
    // its children, so ParentNode refers to an earlier entry, or is 0 for the root.
    EXPECT_EQ(entries[0].ItemData, -1);
    EXPECT_EQ(shell::GetWide(entries[0].Text), QStringLiteral("私人通讯录"));
    EXPECT_EQ(entries[1].ParentNode, rootHandle);
    EXPECT_EQ(entries[1].ItemData, 1);
    EXPECT_EQ(entries[2].ParentNode, entries[1].Node);
    EXPECT_EQ(shell::GetWide(entries[2].Text), QString(63, QChar(0x540D)));
    EXPECT_EQ(entries[3].ParentNode, rootHandle);
    EXPECT_EQ(entries[3].ItemData, 3);
    EXPECT_EQ(entries[4].Node, 0u);   // zero-filled behind the last one

    Build(UserRights::RIGHT_PUBLIC_BOOK);
    // Without the personal book the result is empty and both outputs are set to 0, overwriting the
    // values from the call before.
    EXPECT_TRUE(tree->ListPersonalGroups(&capacity, &count).empty());
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(TreeSend, NodeHandlesAreNeverGivenTwice)
{
    Fill();
    QTreeWidgetItem* group = Group(Node::PersonalBook, 1);
    const uint32_t handle = CFuncView::NodeHandle(group);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(tree->NodeFromHandle(handle), group);
    QTreeWidgetItem* root = Root(Node::PersonalBook);
    // The nodes are deleted, and the handle must stop resolving at once instead of leading to
    // freed memory.
    qDeleteAll(root->takeChildren());
    EXPECT_EQ(tree->NodeFromHandle(handle), nullptr);
    tree->FillPAddressGroups(root, QString());
    QTreeWidgetItem* again = Group(Node::PersonalBook, 1);
    ASSERT_NE(again, nullptr);
    // The same group, read again from the same row, gets a new and larger handle. The old one
    // stays dead, so whoever still holds it cannot reach a different node by it.
    EXPECT_GT(CFuncView::NodeHandle(again), handle);
    EXPECT_EQ(tree->NodeFromHandle(handle), nullptr);
}
