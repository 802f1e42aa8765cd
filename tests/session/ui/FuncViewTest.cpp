// The function tree as the user meets it: built from rights and flags, and what selecting,
// double-clicking and the log-backup entries show in the page host.
#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/session/ui/Page.h"

#include "TestEnv.h"

#include "platform/ControlId.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using session::Node;

namespace {

// The low 22 bits are set.
constexpr uint32_t kAllRights = 0x3FFFFF;

// Build makes a fresh page host and tree, and the tests then click nodes by their text path and
// read back the selected path and the host's page number. A page number of -1 means no page is
// shown, and a shown group of -1 means the book's root.
class Tree : public testing::Test {
protected:
    void SetUp() override { CBaseView::ClearPageRegistrations(); }

    // May be called again within a test, replacing both views. The ASSERT inside leaves only this
    // helper, so a test carries on after a failed Setup.
    void Build(uint32_t rights, uint32_t flags = 0, int publicRoot = -1)
    {
        host = std::make_unique<CBaseView>();
        tree = std::make_unique<CFuncView>();
        TreeSession s;
        s.rights = rights;
        s.companyFlags = flags;
        // This number and the login name below make up the backup folder name the tests create,
        // Bak_901_李四.
        s.enterpriseId = 901;
        s.loginName = QStringLiteral("李四");
        s.role = 0;
        s.publicRootUserId = publicRoot;
        s.publicRootName = publicRoot > 0 ? QStringLiteral("总部") : QString();
        // The last argument asks for the nodes to be built. With false, Setup applies the session
        // to the tree that is already there.
        ASSERT_TRUE(tree->Setup(s, host.get(), true));
        tree->resize(240, 600);
        host->resize(600, 600);
        tree->show();
        host->show();
    }

    // The node at a path of texts such as "信息查询/短信日志/当天记录".
    QTreeWidgetItem* At(const QString& path)
    {
        // Null stands for the top level. For "信息查询/短信日志" the first pass searches the top-level
        // items and the second the children of 信息查询. Texts must match exactly, the first match
        // wins, and a part that isn't found gives null.
        QTreeWidgetItem* item = nullptr;
        for (const QString& part : path.split(QLatin1Char('/'))) {
            QTreeWidgetItem* found = nullptr;
            const int count = item ? item->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < count && !found; ++i) {
                QTreeWidgetItem* child = item ? item->child(i) : tree->topLevelItem(i);
                if (child->text(0) == part)
                    found = child;
            }
            if (!found)
                return nullptr;
            item = found;
        }
        return item;
    }

    // Climbs from the node to its top-level ancestor, putting each text in front. A null node
    // gives an empty string, which is also what Selected() returns when nothing is selected.
    QString PathOf(const QTreeWidgetItem* item)
    {
        QStringList parts;
        for (; item; item = item->parent())
            parts.prepend(item->text(0));
        return parts.join(QLatin1Char('/'));
    }

    QString Selected() { return PathOf(tree->SelectedNode()); }

    // Null if the page is of another class. SetUp clears the page registrations before a host is
    // made, so the tests can expect placeholders.
    CPlaceholderPage* Page(int number) { return dynamic_cast<CPlaceholderPage*>(host->Page(number)); }

    void Click(QTreeWidgetItem* item)
    {
        // Scrolling also opens collapsed parents. Without it a nested or distant node has no
        // rectangle inside the viewport to click on.
        tree->scrollToItem(item);
        const QRect rect = tree->visualItemRect(item);
        // Item views take mouse events on their viewport, and visualItemRect is in its
        // coordinates, so the click goes there and not to the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void DoubleClick(QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        // The point is taken once, before the first click, so both clicks land on the same spot as
        // a user's would, even if the first one changes the tree. The first click selects the
        // node, as it does for a real double-click.
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }

    // Declared before the tree, so at the end of a test the tree is destroyed first, while the
    // host it was given still exists.
    std::unique_ptr<CBaseView> host;
    std::unique_ptr<CFuncView> tree;
};

}  // namespace

TEST_F(Tree, OnlyThePersonalBookSelectsItAndShowsPage2)
{
    Build(UserRights::RIGHT_PERSONAL_BOOK);
    EXPECT_TRUE(tree->IsReady());
    EXPECT_EQ(tree->NodeItem(Node::Accounts), nullptr);
    EXPECT_EQ(tree->NodeItem(Node::PublicBook), nullptr);
    QTreeWidgetItem* personal = At(QStringLiteral("私人通讯录"));
    ASSERT_NE(personal, nullptr);
    EXPECT_EQ(tree->topLevelItem(0), personal);
    EXPECT_EQ(Selected(), QStringLiteral("私人通讯录"));
    EXPECT_TRUE(personal->isExpanded());
    EXPECT_EQ(host->CurrentPage(), 2);
    // The root's own data, -1, is what the page receives as its group.
    EXPECT_EQ(Page(2)->ShownGroup(), -1);
    EXPECT_EQ(CFuncView::ItemData(personal), -1);
}

// The rights here cover sending and receiving but no address book, so Setup leaves the selection
// empty and the host without a page.
TEST_F(Tree, NoBookRightShowsNoPageUntilANodeIsChosen)
{
    Build(UserRights::RIGHT_SEND | UserRights::RIGHT_RECEIVE);
    EXPECT_EQ(tree->SelectedNode(), nullptr);
    EXPECT_EQ(host->CurrentPage(), -1);
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    // The order counts as well as the texts. 号码文件 is missing with these rights, though it is there
    // with kAllRights.
    EXPECT_EQ(tops, (QStringList{QStringLiteral("短信箱"), QStringLiteral("彩信箱"), QStringLiteral("Welo箱"),
                                 QStringLiteral("传真箱"), QStringLiteral("扩展应用"), QStringLiteral("移动商务"),
                                 QStringLiteral("信息查询")}));
    Click(At(QStringLiteral("短信箱")));
    EXPECT_EQ(host->CurrentPage(), 7);
    EXPECT_EQ(Selected(), QStringLiteral("短信箱/未发短信"));
}

// The public book wins the first selection even though 帐号管理 is present too. Its root carries the
// group's user ID, 5001, and passes it to the page, while the accounts root passes -1.
TEST_F(Tree, ThePublicBookIsSelectedFirstAndNamedAfterItsRootGroup)
{
    Build(kAllRights, 0, 5001);
    QTreeWidgetItem* root = At(QStringLiteral("公用通讯录(总部)"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CFuncView::ItemData(root), 5001);
    EXPECT_EQ(Selected(), QStringLiteral("公用通讯录(总部)"));
    EXPECT_EQ(host->CurrentPage(), 34);
    EXPECT_EQ(Page(34)->ShownGroup(), 5001);

    Click(At(QStringLiteral("帐号管理")));
    EXPECT_EQ(host->CurrentPage(), 1);
    EXPECT_EQ(Page(1)->ShownGroup(), -1);
}

TEST_F(Tree, SelectingANodeShowsItsPageAndSelectsTheChildItNames)
{
    // One click and its outcome: the company flags to build with, the path clicked, the page
    // number then shown and the path then selected. The last differs from the clicked path where a
    // folder hands the selection on to a child.
    struct Case {
        uint32_t flags;
        const char16_t* click;
        int page;
        const char16_t* selected;
    };
    // Flags can change the outcome of the same click. Without COMPANY_SMS_QUERY, 移动商务 stops at
    // 短信查询系统 on page 29. With it, that node has children of its own, so the selection goes one
    // level deeper to 设置查询指令 on page 23. For 短信注册系统 the flag COMPANY_RECEIVE_SERVICES changes just
    // the page, from 31 to 32.
    const Case cases[] = {
        {0, u"短信箱", 7, u"短信箱/未发短信"},
        {0, u"短信箱/已发短信", 15, u"短信箱/已发短信/当天记录"},
        {0, u"短信箱/接收短信/全部记录", 18, u"短信箱/接收短信/全部记录"},
        {0, u"短信箱/短信任务", 63, u"短信箱/短信任务"},
        {0, u"彩信箱/接收彩信", 56, u"彩信箱/接收彩信/当天记录"},
        {0, u"Welo箱", 65, u"Welo箱/群组管理"},
        {0, u"Welo箱/Welo日志", 66, u"Welo箱/Welo日志/当天记录"},
        {0, u"传真箱/已发传真", 41, u"传真箱/已发传真/当天记录"},
        {0, u"传真箱/定时传真", 38, u"传真箱/定时传真"},
        {0, u"扩展应用", 4, u"扩展应用/短信邮差"},
        {0, u"扩展应用/本地黑名单", 35, u"扩展应用/本地黑名单"},
        {0, u"移动商务", 29, u"移动商务/短信查询系统"},
        {CompanyFlags::COMPANY_SMS_QUERY, u"移动商务", 23, u"移动商务/短信查询系统/设置查询指令"},
        {CompanyFlags::COMPANY_SMS_QUERY, u"移动商务/短信查询系统/短信查询日志", 24, u"移动商务/短信查询系统/短信查询日志/当天记录"},
        {0, u"移动商务/短信注册系统", 31, u"移动商务/短信注册系统"},
        {CompanyFlags::COMPANY_RECEIVE_SERVICES, u"移动商务/短信注册系统", 32, u"移动商务/短信注册系统"},
        {0, u"移动商务/短信抽奖系统", 30, u"移动商务/短信抽奖系统"},
        {0, u"信息查询", 11, u"信息查询/帐单查询"},
        {0, u"信息查询/短信日志", 19, u"信息查询/短信日志/当天记录"},
        {0, u"信息查询/彩信日志/全部记录", 59, u"信息查询/彩信日志/全部记录"},
        {0, u"信息查询/通话日志", 60, u"信息查询/通话日志"},
        {0, u"信息查询/传真日志", 45, u"信息查询/传真日志/当天记录"},
        {0, u"信息查询/通告信息", 14, u"信息查询/通告信息"},
        {0, u"号码文件", 62, u"号码文件"},
    };
    for (const Case& c : cases) {
        // The checks below are shared by the rows, so the clicked path is added to a failure to
        // tell which row it was.
        SCOPED_TRACE(QString::fromUtf16(c.click).toStdString());
        // A new tree for each row keeps the selection and open folders of the previous row from
        // influencing this one.
        Build(kAllRights, c.flags);
        QTreeWidgetItem* item = At(QString::fromUtf16(c.click));
        ASSERT_NE(item, nullptr);
        Click(item);
        EXPECT_EQ(host->CurrentPage(), c.page);
        EXPECT_EQ(Selected(), QString::fromUtf16(c.selected));
        EXPECT_TRUE(host->Page(c.page)->isVisible());
    }
}

// With the receive right alone the folders still open pages 7 and 11, as they do with kAllRights.
// What gets selected is left unchecked.
TEST_F(Tree, AFolderShowsItsFirstPageEvenWithoutThatChild)
{
    Build(UserRights::RIGHT_RECEIVE);
    Click(At(QStringLiteral("短信箱")));
    EXPECT_EQ(host->CurrentPage(), 7);
    Click(At(QStringLiteral("信息查询")));
    EXPECT_EQ(host->CurrentPage(), 11);
}

TEST_F(Tree, GroupsShowTheirBookPageAndADoubleClickRenamesThem)
{
    Build(kAllRights, 0, 5001);
    // The arguments are the text, the parent's user ID and the group's own ID. A parent of -1 is
    // the root here, and 31 in the next line puts 华东区 below 销售部.
    ASSERT_TRUE(tree->AddUserGroup(QStringLiteral("销售部"), -1, 31));
    ASSERT_TRUE(tree->AddUserGroup(QStringLiteral("华东区"), 31, 32));
    ASSERT_TRUE(tree->AddPAddressGroup(QStringLiteral("朋友"), -1, 41));
    // The public root is found by its own ID, 5001, since that is its node data in this build. No
    // node in the book carries 999, so the next call fails and adds nothing.
    ASSERT_TRUE(tree->AddGAddressGroup(QStringLiteral("客户"), 5001, 51));
    EXPECT_FALSE(tree->AddGAddressGroup(QStringLiteral("孤儿"), 999, 52));

    std::vector<int> commands;
    // Each handler copies its command number, because the loop variable is gone by the time it
    // runs, and refers to the shared vector, which records the order of the calls.
    for (int command : {1227, 1336, 1527})
        tree->SetCommandHandler(command, [&commands, command] { commands.push_back(command); });

    Click(At(QStringLiteral("帐号管理/销售部/华东区")));
    EXPECT_EQ(host->CurrentPage(), 1);
    EXPECT_EQ(Page(1)->ShownGroup(), 32);
    Click(At(QStringLiteral("私人通讯录/朋友")));
    EXPECT_EQ(host->CurrentPage(), 2);
    EXPECT_EQ(Page(2)->ShownGroup(), 41);
    Click(At(QStringLiteral("公用通讯录(总部)/客户")));
    EXPECT_EQ(host->CurrentPage(), 34);
    EXPECT_EQ(Page(34)->ShownGroup(), 51);
    // The three single clicks above must not have started a rename.
    EXPECT_TRUE(commands.empty());

    DoubleClick(At(QStringLiteral("帐号管理/销售部")));
    DoubleClick(At(QStringLiteral("私人通讯录/朋友")));
    DoubleClick(At(QStringLiteral("公用通讯录(总部)/客户")));
    // One entry per double-click, in the order they were made: accounts, personal book, public
    // book. The single click that DoubleClick sends first adds none.
    EXPECT_EQ(commands, (std::vector<int>{1227, 1336, 1527}));

    // On a root a double-click only shows the book.
    commands.clear();
    DoubleClick(At(QStringLiteral("帐号管理")));
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(host->CurrentPage(), 1);
    EXPECT_EQ(Page(1)->ShownGroup(), -1);
}

// User IDs are unique only within a book, so a parent must be looked up below the right root. The
// personal group is selected on purpose, to show that the selection doesn't decide where a group
// goes.
TEST_F(Tree, GroupsOfOneBookAreNotAddedToAnotherWithTheSameUserId)
{
    Build(kAllRights, 0, 5001);
    ASSERT_TRUE(tree->AddPAddressGroup(QStringLiteral("朋友"), -1, 41));
    Click(At(QStringLiteral("私人通讯录/朋友")));
    // 41 exists in the personal book but not among the accounts, so the call must return false.
    ASSERT_TRUE(tree->AddUserGroup(QStringLiteral("同号"), 41, 77) == false);
    Click(At(QStringLiteral("私人通讯录")));
    ASSERT_TRUE(tree->AddUserGroup(QStringLiteral("新组"), -1, 78));
    EXPECT_NE(At(QStringLiteral("帐号管理/新组")), nullptr);
    EXPECT_EQ(At(QStringLiteral("私人通讯录/新组")), nullptr);
}

TEST_F(Tree, LogBackupsAppearAndShowTheLogOnTheirFile)
{
    // The folder and its files must be there before Build, since the tree lists the backups while
    // it is built. SmsLog_20240101.bak becomes the node 备份_20240101.
    const QString folder = testenv::Path(QStringLiteral("Bak_901_李四"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"SmsLog_20240101.bak", "SmsLog_20240202.bak"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Build(kAllRights);
    QTreeWidgetItem* backups = At(QStringLiteral("信息查询/短信日志/备份日志"));
    ASSERT_NE(backups, nullptr);
    EXPECT_EQ(backups->parent()->indexOfChild(backups), 2);   // after 当天记录 and 全部记录
    ASSERT_EQ(backups->childCount(), 2);
    EXPECT_EQ(backups->child(0)->text(0), QStringLiteral("备份_20240101"));
    EXPECT_EQ(backups->child(1)->text(0), QStringLiteral("备份_20240202"));

    // Kept across the clicks below to show that one page object is reused. Its file is cleared
    // when the live log shows as page 19 and set again when the backup shows as page 10.
    CPlaceholderPage* log = Page(10);
    Click(backups->child(1));
    EXPECT_EQ(host->CurrentPage(), 10);
    EXPECT_EQ(log->BackupFile(), folder + QStringLiteral("/SmsLog_20240202.bak"));
    EXPECT_FALSE(log->IsTodayOnly());
    // Taken with the backup already loaded. Going to the live log and back to the same backup is
    // then two more loads, so neither step may be skipped as already loaded.
    const int loads = log->LoadCount();

    // Back to the live log, then the backup again: it reloads.
    Click(At(QStringLiteral("信息查询/短信日志/当天记录")));
    EXPECT_EQ(host->CurrentPage(), 19);
    EXPECT_TRUE(log->BackupFile().isEmpty());
    Click(At(QStringLiteral("信息查询/短信日志/备份日志/备份_20240202")));
    EXPECT_EQ(host->CurrentPage(), 10);
    EXPECT_EQ(log->LoadCount(), loads + 2);

    // The folder node opens its first entry.
    Click(backups);
    EXPECT_EQ(Selected(), QStringLiteral("信息查询/短信日志/备份日志/备份_20240101"));
    EXPECT_EQ(log->BackupFile(), folder + QStringLiteral("/SmsLog_20240101.bak"));
    EXPECT_EQ(host->CurrentPage(), 10);

    // A new backup written by the log page.
    EXPECT_TRUE(tree->AddLogBackupNode(QStringLiteral("备份_20240303")));
    EXPECT_EQ(backups->child(2)->text(0), QStringLiteral("备份_20240303"));
}

// 备份日志 is missing while there is nothing to list, and AddLogBackupNode creates it together with
// its first entry.
TEST_F(Tree, NoBackupFolderNoBackupNodeUntilTheFirstBackup)
{
    Build(kAllRights);
    EXPECT_EQ(At(QStringLiteral("信息查询/短信日志/备份日志")), nullptr);
    Click(At(QStringLiteral("信息查询/短信日志")));
    EXPECT_TRUE(tree->AddLogBackupNode(QStringLiteral("备份_x")));
    QTreeWidgetItem* backups = At(QStringLiteral("信息查询/短信日志/备份日志"));
    ASSERT_NE(backups, nullptr);
    EXPECT_EQ(backups->childCount(), 1);

    // Without a send right there is no SMS log to hang backups on.
    Build(UserRights::RIGHT_PERSONAL_BOOK);
    // The rebuilt tree has only the personal book right, so the call has no 短信日志 to add below and
    // reports false.
    EXPECT_FALSE(tree->AddLogBackupNode(QStringLiteral("备份_x")));
}

TEST_F(Tree, SelectPageNodeChoosesTheBillOrClearsTheSelection)
{
    Build(kAllRights);
    tree->SelectPageNode(11);
    EXPECT_EQ(Selected(), QStringLiteral("信息查询/帐单查询"));
    EXPECT_EQ(host->CurrentPage(), 11);
    // A number that leaves the page as it is: 11 from the call before still shows.
    tree->SelectPageNode(12);
    EXPECT_EQ(host->CurrentPage(), 11);
    // Here the selection is cleared and the host goes back to showing no page, the state a tree
    // without book rights starts in.
    tree->SelectPageNode(33);
    EXPECT_EQ(tree->SelectedNode(), nullptr);
    EXPECT_EQ(host->CurrentPage(), -1);
}

// This session has no database, so the refresh finds no groups to put back and the one added by
// hand disappears. It was the selected node, so the selection has to move, and it goes to the root
// with the page on group -1.
TEST_F(Tree, RefreshingTheAccountsRebuildsTheirGroupsAndShowsTheRoot)
{
    Build(kAllRights);
    ASSERT_TRUE(tree->AddUserGroup(QStringLiteral("销售部"), -1, 31));
    Click(At(QStringLiteral("帐号管理/销售部")));
    tree->RefreshUserTree();
    EXPECT_EQ(At(QStringLiteral("帐号管理"))->childCount(), 0);
    EXPECT_EQ(Selected(), QStringLiteral("帐号管理"));
    EXPECT_EQ(host->CurrentPage(), 1);
    EXPECT_EQ(Page(1)->ShownGroup(), -1);
}

TEST_F(Tree, SendListsExistHiddenAndNodesHaveTheirPictures)
{
    Build(kAllRights);
    ASSERT_NE(tree->SmsList(), nullptr);
    ASSERT_NE(tree->FaxList(), nullptr);
    ASSERT_NE(tree->MmsList(), nullptr);
    EXPECT_FALSE(tree->SmsList()->isVisible());
    EXPECT_FALSE(tree->FaxList()->isVisible());
    EXPECT_FALSE(tree->MmsList()->isVisible());
    for (int i = 0; i < session::kTreeImageCount; ++i) {
        SCOPED_TRACE(i);
        // QIcon doesn't enlarge a picture beyond its source, so a smaller one would come back at
        // its own size and fail the size check.
        const QImage image = tree->Image(i).pixmap(20, 20).toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(20, 20));
    }
    EXPECT_FALSE(At(QStringLiteral("短信箱"))->icon(0).isNull());
    ASSERT_TRUE(tree->AddUserGroup(QStringLiteral("组"), -1, 3));
    const QIcon group = At(QStringLiteral("帐号管理/组"))->icon(0);
    // A group uses picture 0 normally and picture 1 when selected. Without a picture set for the
    // selected state, QIcon would derive one by tinting the normal picture, and the next
    // comparison would fail.
    EXPECT_EQ(group.pixmap(20, 20, QIcon::Normal).toImage(), tree->Image(0).pixmap(20, 20).toImage());
    EXPECT_EQ(group.pixmap(20, 20, QIcon::Selected).toImage(), tree->Image(1).pixmap(20, 20).toImage());
}

TEST_F(Tree, TheAccountsLongSmsModeFixesTheSmsListsBoxes)
{
    struct Case {
        int mode;
        bool longChecked, longEnabled, marksEnabled;
    };
    // Mode 0 leaves both boxes to the user. Mode 1 ticks the long SMS box and locks both. Mode 2
    // unticks and locks the long SMS box but leaves the marks box free.
    for (const Case& c : {Case{0, false, true, true}, Case{1, true, false, false}, Case{2, false, false, true}}) {
        SCOPED_TRACE(c.mode);
        Build(UserRights::RIGHT_SEND);
        // The list owns the boxes as their parent. Setup finds them by the control IDs given
        // below, and since they don't exist yet during Build, it has to run a second time.
        auto* longSms = new QCheckBox(tree->SmsList());
        auto* marks = new QCheckBox(tree->SmsList());
        platform::SetControlId(longSms, 1124);
        platform::SetControlId(marks, 1127);
        // A copy, so that only the mode differs from the session the tree was built with.
        TreeSession s = tree->Session();
        s.longSmsMode = c.mode;
        tree->Setup(s, host.get(), false);
        EXPECT_EQ(longSms->isChecked(), c.longChecked);
        EXPECT_EQ(longSms->isEnabled(), c.longEnabled);
        EXPECT_EQ(marks->isEnabled(), c.marksEnabled);
        EXPECT_TRUE(tree->IsReady());   // set up again without building: the tree stays
    }
}

TEST_F(Tree, TheNodeChosenWithTheKeyboardIsScrolledIntoView)
{
    // Setting every flag gives a long tree, and the height of 160 below makes sure it doesn't fit
    // once expanded.
    Build(kAllRights, 0xFFFFFFFF);
    tree->resize(240, 160);
    tree->expandAll();
    tree->setFocus();
    const auto visible = [&] {
        QTreeWidgetItem* current = tree->currentItem();
        // The whole row has to be inside the viewport, so a row cut off at the edge counts as not
        // visible.
        return current && tree->viewport()->rect().contains(tree->visualItemRect(current));
    };
    QTest::keyClick(tree.get(), Qt::Key_End);
    // Makes sure End moved at all. Otherwise the first row, visible from the start, would pass the
    // check.
    ASSERT_NE(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_TRUE(visible()) << PathOf(tree->currentItem()).toStdString();
    QTest::keyClick(tree.get(), Qt::Key_Home);
    EXPECT_TRUE(visible()) << PathOf(tree->currentItem()).toStdString();
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(tree.get(), Qt::Key_Down);
    EXPECT_TRUE(visible()) << PathOf(tree->currentItem()).toStdString();
}

// Unlike a click, an arrow key that reaches a folder leaves it selected and only shows its child's
// page. If Up jumped from 短信箱 back to 未发短信, the selection could never get past the folder, and the
// walk would end there with too few nodes.
TEST_F(Tree, TheArrowsVisitEveryNodeDownAndUpAndAFolderKeepsTheSelection)
{
    const QString folder = testenv::Path(QStringLiteral("Bak_901_李四"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile backup(folder + QStringLiteral("/SmsLog_20240101.bak"));
    ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
    backup.close();
    Build(kAllRights, CompanyFlags::COMPANY_SMS_QUERY);
    tree->setFocus();
    QTest::keyClick(tree.get(), Qt::Key_Home);
    ASSERT_EQ(tree->SelectedNode(), tree->topLevelItem(0));

    // Presses `key` until the selection stops moving; the nodes selected on the way. At each
    // folder the selection stays while its child's page shows.
    const auto walk = [&](Qt::Key key) {
        QStringList visited{Selected()};
        // The limit ends a walk that goes round in circles. The comparison with the full list then
        // fails instead of the test hanging.
        for (int press = 0; press < 200; ++press) {
            QTest::keyClick(tree.get(), key);
            if (Selected() == visited.last())
                break;
            visited << Selected();
            if (Selected() == QStringLiteral("短信箱")) {
                EXPECT_EQ(host->CurrentPage(), 7);
            }
            if (Selected() == QStringLiteral("移动商务")) {
                EXPECT_EQ(host->CurrentPage(), 23);
            }
            if (Selected() == QStringLiteral("信息查询/短信日志/备份日志")) {
                EXPECT_EQ(host->CurrentPage(), 10);
                EXPECT_EQ(Page(10)->BackupFile(), folder + QStringLiteral("/SmsLog_20240101.bak"));
            }
        }
        return visited;
    };
    const QStringList down = walk(Qt::Key_Down);
    QStringList all;
    // The iterator also visits children of closed folders, while Down moves through open rows
    // only. Equal lists therefore also show that the folders are open when the walk reaches them.
    for (QTreeWidgetItemIterator it(tree.get()); *it; ++it)
        all << PathOf(*it);
    EXPECT_EQ(down, all);
    QStringList up = walk(Qt::Key_Up);
    // The upward walk starts on the last node, where the downward one stopped, and includes it, so
    // reversed it must equal the full list.
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(up, all);

    // Left from a child goes to its folder and stays there.
    tree->setCurrentItem(At(QStringLiteral("短信箱/未发短信")));
    QTest::keyClick(tree.get(), Qt::Key_Left);
    EXPECT_EQ(Selected(), QStringLiteral("短信箱"));
    EXPECT_EQ(host->CurrentPage(), 7);
    QTest::keyClick(tree.get(), Qt::Key_Up);
    // Up has to start from the folder itself. The row above 短信箱 is 号码文件.
    EXPECT_EQ(Selected(), QStringLiteral("号码文件"));
    // A later tree for the same ID and login name would list this backup if the folder stayed at
    // that path.
    QDir(folder).removeRecursively();
}
