// The tree's book commands carried out by the personal page: keys on the personal groups,
// public renames through the server, backup and restore, the copy of a public group, the
// region refresh and the personal menus.
#include "lib/ThreadLock.h"
#include "ui/NextModal.h"
#include "session/ui/BookTree.h"

#include "books/PAddress.h"
#include "books/backup/BookBackup.h"
#include "books/personal/PersonalBook.h"
#include "books/ui/BookTestUtil.h"
#include "books/ui/CFPAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoEngine.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

using platform::Prompts;
using session::Node;
using namespace UserRights;

namespace {

// Sends keys and command numbers to a tree over a small book database and checks what the attached
// personal page makes of them. Requests end in a callback that records them, and the test plays
// the platform by passing replies to OnGroupReply or OnRegionReply. RegionRefresh answers each
// request by itself, so a whole refresh runs inside one RunCommand. Answers and paths for prompts
// have to be queued before the command, and results are read from the table, the tree's outline
// and the recorded prompts.
constexpr uint32_t kAll = RIGHT_PERSONAL_BOOK | RIGHT_PUBLIC_BOOK | RIGHT_SEND | RIGHT_SEND_ACCOUNTS | RIGHT_ADD
                          | RIGHT_MODIFY | RIGHT_DELETE | RIGHT_ACCOUNTS;

// Copies the bytes, so the offset need not be aligned. Nothing checks the range: at + 4 must lie
// within the body.
int32_t IntAt(const QByteArray& body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

// The length counts two-byte characters, so 16 of them read 32 bytes from the offset. As in IntAt,
// the caller has to keep within the body.
QString WideAt(const QByteArray& body, qsizetype at, size_t chars)
{
    return platform::ReadWide(body.constData() + at, chars);
}

// Adds to the base fixture a page attached to its tree. The tests depend on the ids and codes set
// here, such as three groups and four contacts in the personal book.
class PersonalTree : public booktree::BookTree {
protected:
    void SetUp() override
    {
        BookTree::SetUp();
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        books.Group("paddress", QStringLiteral("("), QStringLiteral("销售"), 1);
        // A subgroup's code begins with its parent's code, so this group lies under the one coded
        // "(" and is sent or deleted along with it.
        books.Group("paddress", QStringLiteral("(("), QStringLiteral("北区"), 2);
        books.Group("paddress", QStringLiteral(")"), QStringLiteral("技术"), 3);
        books.Contact("paddress", QStringLiteral("("), QStringLiteral("张三"), 10, QStringLiteral("13900000001"));
        books.Contact("paddress", QStringLiteral("(("), QStringLiteral("李四"), 11, QStringLiteral("13900000002"));
        books.Contact("paddress", QStringLiteral(")"), QStringLiteral("王五"), 12, QStringLiteral("13900000003"));
        books.Contact("paddress", QString(), QStringLiteral("赵六"), 13, QStringLiteral("13900000004"));
        // The first two public groups have ids from 100000 up and can be renamed through the
        // server; the third, with id 99, cannot.
        books.Group("gaddress", QStringLiteral("("), QStringLiteral("公用组"), 100011);
        books.Group("gaddress", QStringLiteral("(("), QStringLiteral("公用子组"), 100012);
        books.Group("gaddress", QStringLiteral(")"), QStringLiteral("旧组"), 99);
        books.Contact("gaddress", QStringLiteral("(("), QStringLiteral("公用甲"), 100013, QStringLiteral("1381"));
        // The rows go in first, so that the tree built here already has nodes for the groups the
        // tests look up.
        Build(kAll);
        page = std::make_unique<CFPAddress>();
        page->SetDatabase(&books.db);
        page->AttachTree(tree.get());
        // The sender is shared by the class and holds this fixture's address, so TearDown has to
        // clear it.
        CFPAddress::SetRequestSender([this](uint32_t code, QByteArray body) {
            sent.push_back({code, std::move(body)});
            return true;
        });
    }
    void TearDown() override
    {
        CFPAddress::SetRequestSender({});
        Prompts::ResetScript();
        // Destroyed before the base fixture is torn down, because the page was given both the tree
        // and the database connection.
        page.reset();
        BookTree::TearDown();
    }

    // The tree's keys act on the current item, so the node is made current before the key is sent.
    void Key(int key, QTreeWidgetItem* node)
    {
        tree->setCurrentItem(node);
        QTest::keyClick(tree.get(), Qt::Key(key));
    }

    // Questions count as messages too. After a confirmed command the question is at index 0 and
    // the result at index 1.
    QStringList Messages() const
    {
        QStringList texts;
        for (const platform::PromptRecord& r : Prompts::Recorded())
            if (r.kind == platform::PromptKind::Message)
                texts << r.text;
        return texts;
    }

    std::unique_ptr<CFPAddress> page;
    std::vector<booktree::Request> sent;
};

TEST_F(PersonalTree, KeysOnThePersonalRootAndGroups)
{
    QTreeWidgetItem* root = Root(Node::PersonalBook);
    const QStringList before = books.Rows("paddress");
    // Delete on the root: the root text, no question.
    Key(Qt::Key_Delete, root);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("对不起，不能直接删除根目录！")});
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("提示"));
    // Space on the root opens nothing.
    Key(Qt::Key_Space, root);
    // Still the one prompt from the Delete key, so Space added none.
    EXPECT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(books.Rows("paddress"), before);

    // S on a group: its subtree into the SMS list.
    Key(Qt::Key_S, Group(Node::PersonalBook, 1));
    QStringList names;
    // One contact is in the group itself and the other in its subgroup, which shows that the whole
    // subtree is taken.
    for (const RecipientRecord& r : List(0)->Rows())
        names << PRAVLEN_WIDE(r, RecipientRecord, Name);
    // Sorted because the order in which the subtree is read is not part of the check.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));

    // Delete on a group: asked, No keeps it; Yes takes its subtree, the root's contacts stay.
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDNO);
    Key(Qt::Key_Delete, Group(Node::PersonalBook, 1));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("确实要删除选中的用户组吗？")});
    EXPECT_EQ(books.Rows("paddress"), before);
    Prompts::QueueAnswer(platform::IDYES);
    Key(Qt::Key_Delete, Group(Node::PersonalBook, 1));
    // Four of the seven rows go: groups 1 and 2 with contacts 10 and 11. Contact 13 has an empty
    // code and must not be taken for part of the subtree.
    EXPECT_EQ(books.Rows("paddress"),
              (QStringList{QStringLiteral("3|0|)|技术"), QStringLiteral("12|1|)|王五"), QStringLiteral("13|1||赵六")}));
    EXPECT_EQ(booktree::Outline(root), QStringLiteral("技术=3"));
}

TEST_F(PersonalTree, ARenameWithAnApostropheIsStored)
{
    // Has to be in place before the key press, which blocks while the modal dialog is open.
    testui::OnNextModal([](QDialog* opened) {
        auto* dialog = qobject_cast<DLG_Group_Modify*>(opened);
        ASSERT_NE(dialog, nullptr);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Group_Modify::IDC_GROUP_NAME)->setText(QStringLiteral("O'Neil组"));
        dialog->accept();
    });
    Key(Qt::Key_Space, Group(Node::PersonalBook, 3));
    EXPECT_EQ(Group(Node::PersonalBook, 3)->text(0), QStringLiteral("O'Neil组"));
    // An apostrophe would end a quoted SQL text early, so the stored row is compared as well as
    // the node.
    EXPECT_TRUE(books.Rows("paddress").contains(QStringLiteral("3|0|)|O'Neil组")));
}

TEST_F(PersonalTree, APublicRenameGoesToTheServerAndItsReplyRenames)
{
    testui::OnNextModal([](QDialog* opened) {
        auto* dialog = qobject_cast<DLG_Group_Modify*>(opened);
        ASSERT_NE(dialog, nullptr);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Group_Modify::IDC_GROUP_NAME)->setText(QStringLiteral("新公用"));
        dialog->accept();
    });
    QTreeWidgetItem* node = Group(Node::PublicBook, 100012);
    ASSERT_NE(node, nullptr);
    Key(Qt::Key_Space, node);
    ASSERT_EQ(sent.size(), 1u);
    const QByteArray body = sent[0].body;
    EXPECT_EQ(sent[0].code, CMD_MODIFY_PUBLIC_GROUP);
    ASSERT_EQ(body.size(), 484);
    EXPECT_EQ(IntAt(body, 0), 100000);
    // The request carries the handle of the tree node, which comes back in the reply and tells the
    // tree which node to rename.
    EXPECT_EQ(uint32_t(IntAt(body, 4)), CFuncView::NodeHandle(node));
    // The code sits at 140 and the name at 172, each with 16 two-byte characters, so the user id
    // follows at 172 + 32 = 204.
    EXPECT_EQ(WideAt(body, 140, 16), QStringLiteral("(("));
    EXPECT_EQ(WideAt(body, 172, 16), QStringLiteral("新公用"));
    EXPECT_EQ(IntAt(body, 204), 100012);
    EXPECT_EQ(node->text(0), QStringLiteral("公用子组"));   // nothing changes before the reply

    // The platform's reply is the request from its node id on. While another connection
    // writes the book past the busy time, the tree keeps the name the book holds and says why.
    ASSERT_TRUE(books.db.SetBusyTimeout(50));
    testenv::ThreadLock writer(books.db.Object()->Path(), QStringLiteral("pw"), "BEGIN IMMEDIATE");
    ASSERT_TRUE(writer.Holding());
    // The view drops the first four bytes without copying, so the body has to stay alive during
    // the call.
    tree->OnGroupReply({CMD_MODIFY_PUBLIC_GROUP, nullptr, QByteArrayView(body).sliced(4)});
    EXPECT_EQ(node->text(0), QStringLiteral("公用子组"));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_TRUE(Prompts::Recorded()[0].text.startsWith(QStringLiteral("分组的修改未能保存到本地数据库，请稍后再试！\r\n错误原因："))
                && Prompts::Recorded()[0].text.contains(QLatin1String("database is locked")))
        << Prompts::Recorded()[0].text.toStdString();
    writer.Release();
    // The same reply is handed over again once the lock is gone; the earlier failure must not keep
    // it from being applied.
    tree->OnGroupReply({CMD_MODIFY_PUBLIC_GROUP, nullptr, QByteArrayView(body).sliced(4)});
    EXPECT_EQ(node->text(0), QStringLiteral("新公用"));
    EXPECT_TRUE(books.Rows("gaddress").contains(QStringLiteral("100012|0|((|新公用")));

    // A group below 100000 sends nothing.
    Key(Qt::Key_Space, Group(Node::PublicBook, 99));
    // The count stays at the one request of the first rename.
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PersonalTree, BackupChangeRestoreThroughTheTreeAndARefusedFile)
{
    testenv::EnsureShippedTemplate();
    const QString path = testenv::Path(QStringLiteral("mine.bak"));
    const QStringList before = books.Rows("paddress");
    // The command takes its file from this queue instead of opening a file dialog.
    Prompts::QueuePath(path);
    tree->RunCommand(4255);
    // The seven rows are the three personal groups and the four contacts.
    EXPECT_EQ(Messages().value(0), books::backup::kBackupDone.arg(path).arg(7));

    // Removes the subgroup and its contact, leaving five rows for the restore to bring back to
    // seven.
    books.Run(QStringLiteral("delete from paddress where UserID in (2, 11)"));
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    Prompts::QueuePath(path);
    tree->RunCommand(4256);
    // The count is again seven, the rows in the file, and not just the two that were missing.
    // Index 0 holds the question.
    EXPECT_EQ(Messages().value(1), books::backup::kRestoreDone.arg(path).arg(7));
    // The UserID is cut off each row and both lists are sorted, because restored rows need not
    // keep their ids or their order.
    QStringList names, restored;
    for (const QString& row : before)
        names << row.section(QLatin1Char('|'), 1);
    for (const QString& row : books.Rows("paddress"))
        restored << row.section(QLatin1Char('|'), 1);
    names.sort();
    restored.sort();
    EXPECT_EQ(restored, names);
    // The outline writes each group as name=id, so three equals signs mean three group nodes: the
    // tree was reloaded along with the table.
    EXPECT_EQ(booktree::Outline(Root(Node::PersonalBook)).count(QLatin1Char('=')), 3);

    // A car-dealer backup is refused by the personal restore, and nothing changes.
    const QString dealer = testenv::Path(QStringLiteral("dealer.bak"));
    Prompts::ResetScript();
    Prompts::QueuePath(dealer);
    tree->RunCommand(3344);
    // Taken after the dealer backup has run, so the comparison below covers the refused restore
    // alone.
    const QStringList now = books.Rows("paddress");
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    Prompts::QueuePath(dealer);
    tree->RunCommand(4256);
    // The question was answered with Yes, so the refusal comes from reading the file and is the
    // second message.
    EXPECT_EQ(Messages().value(1), books::backup::kNoRows);
    EXPECT_EQ(books.Rows("paddress"), now);
}

TEST_F(PersonalTree, DownloadOfAPublicGroupAsksThenCopies)
{
    QTreeWidgetItem* node = Group(Node::PublicBook, 100011);
    tree->setCurrentItem(node);
    const QStringList before = books.Rows("paddress");
    Prompts::QueueAnswer(platform::IDNO);
    tree->RunCommand(6167);
    EXPECT_EQ(Messages(), QStringList{perbook::kDownloadQuestion.arg(2)});
    EXPECT_EQ(books.Rows("paddress"), before);

    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    // Made current again because the command works on the tree's current node.
    tree->setCurrentItem(node);
    tree->RunCommand(6167);
    EXPECT_EQ(Messages().value(1), perbook::kDownloadDone.arg(2));
    // The id after the equals sign is left open, since the copied group gets one of its own in the
    // personal book.
    EXPECT_TRUE(booktree::Outline(Root(Node::PersonalBook)).contains(QStringLiteral("公用组=")));
}

// Replaces the recording sender with one that also answers, and the sample rows with numbered
// contacts. AddContacts and AnswerRequests both have to run before the refresh command.
class RegionRefresh : public PersonalTree {
protected:
    // Answers each 2133 as the platform would, after the request has gone, failing the
    // `failAt`-th (from 1) when set.
    void AnswerRequests(int failAt = 0)
    {
        CFPAddress::SetRequestSender([this, failAt](uint32_t code, QByteArray body) {
            sent.push_back({code, body});
            // Counted from 1 when the request is sent, so the default failAt of 0 matches no
            // request and each one succeeds.
            const int n = int(sent.size());
            // The zero timer runs the reply from the event loop, after the sender has returned to
            // the page. With the page as context, the reply is dropped if the page is gone by
            // then. The body is captured by value, as the vector may move its entries in the
            // meantime.
            QTimer::singleShot(0, page.get(), [this, body, n, failAt] {
                const auto asked = perbook::ParseRegionRequest(body);
                QList<perbook::RegionEntry> entries = asked->entries;
                for (auto& e : entries)
                    e.region = QStringLiteral("北京");
                // The first argument is the result: 1 for success, 0 for failure. Done and total
                // are handed back as the request gave them.
                page->OnRegionReply(CMD_LOOKUP_REGIONS,
                                    perbook::MakeRegionReply(n == failAt ? 0 : 1, asked->done, asked->total, entries));
            });
            return true;
        });
    }
    // Clears the groups as well as the contacts. The ids run from 1000, so the count must not
    // exceed 4000, or they would meet the 5000 used below.
    void AddContacts(int count)
    {
        books.Run(QStringLiteral("delete from paddress"));
        for (int i = 0; i < count; ++i)
            books.Contact("paddress", QStringLiteral("("), QStringLiteral("人%1").arg(i), 1000 + i,
                          QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        // A six-digit number which the refresh has to leave out: with 250 contacts added, the
        // total it reports is 250 and not 251.
        books.Contact("paddress", QStringLiteral("("), QStringLiteral("短号"), 5000, QStringLiteral("123456"));
    }
    // Returns -1 when the query cannot be opened, which no expected count equals.
    int PlacesWritten()
    {
        CAdoRecordSet rs(&books.db);
        int32_t n = -1;
        if (rs.Open(QStringLiteral("select count(*) from paddress where Place='北京'")))
            rs.GetCollect(0, n);
        return n;
    }
};

TEST_F(RegionRefresh, BatchesOfAHundredUntilDone)
{
    AddContacts(250);
    AnswerRequests();
    tree->RunCommand(4262);
    // The command returns when the last reply has been handled, so the requests can be counted
    // without waiting.
    ASSERT_EQ(sent.size(), 3u);
    QList<int> counts, done;
    for (const auto& r : sent) {
        EXPECT_EQ(r.code, CMD_LOOKUP_REGIONS);
        counts << IntAt(r.body, 16);
        // Done already includes the batch being sent, so the first request says 100 rather than 0,
        // and the last one equals the total.
        done << IntAt(r.body, 8);
        EXPECT_EQ(IntAt(r.body, 12), 250);
        // A fixed part of 148 bytes and 264 for each number: a full batch takes 148 + 26400 =
        // 26548 bytes.
        EXPECT_EQ(r.body.size(), 148 + 264 * IntAt(r.body, 16));
    }
    EXPECT_EQ(counts, (QList<int>{100, 100, 50}));
    EXPECT_EQ(done, (QList<int>{100, 200, 250}));
    EXPECT_EQ(PlacesWritten(), 250);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("读取手机号码归属地数据完成，共刷新250条数据。\r\n请刷新后查看号段数据。")});
    EXPECT_FALSE(page->IsRegionRefreshing());
}

TEST_F(RegionRefresh, AFailedReplyShowsTheErrorAndSendsNoMore)
{
    AddContacts(250);
    AnswerRequests(2);
    tree->RunCommand(4262);
    EXPECT_EQ(sent.size(), 2u);
    // The first batch was stored before the second failed, and it stays; the third is never sent.
    EXPECT_EQ(PlacesWritten(), 100);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("读取手机号码归属地数据异常，请检查！")});
    // A late reply changes nothing.
    page->OnRegionReply(CMD_LOOKUP_REGIONS, perbook::MakeRegionReply(1, 250, 250, {{1000, {}, QStringLiteral("x")}}));
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PersonalTree, PersonalMenus)
{
    ASSERT_TRUE(page->ShowGroup(1));
    page->resize(640, 400);
    page->List()->SelectItem(0);
    // The caller owns the menu that BuildContextMenu returns.
    std::unique_ptr<QMenu> menu(page->BuildContextMenu());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Compared as one text, so the order, the separators and the spaces around each label are all
    // fixed here.
    EXPECT_EQ(texts.join(QLatin1Char(',')),
              QStringLiteral(" 添加用户 , 添加用户组 ,-, 修 改 , 删 除 ,-, 发送短信 , 发送传真 , 发送彩信 , 拨打电话,-,"
                             " 复 制 , 剪 切 , 粘 贴 ,-, 查找... , 收发日志... ,-, 导入通讯录 , 导出通讯录 ,-, 刷 新 "));
    // Unlike exec, popup returns at once, so the picture can be taken while the menu is open.
    menu->popup(page->mapToGlobal(QPoint(20, 20)));
    booktest::Shot(menu.get(), QStringLiteral("personal_list_menu"));
    menu->close();

    std::unique_ptr<QMenu> treeMenu(tree->BuildContextMenu(Group(Node::PersonalBook, 1)));
    ASSERT_NE(treeMenu, nullptr);
    treeMenu->popup(tree->mapToGlobal(QPoint(40, 40)));
    booktest::Shot(treeMenu.get(), QStringLiteral("personal_tree_menu"));
    treeMenu->close();
}

}  // namespace
