// Right clicks and keys on the nodes of the function tree: the node is selected first, its
// book's menu offers the commands, a chosen entry or a key runs the command registered for it.
#include "session/ui/BookTree.h"

#include "platform/ControlId.h"
#include "shell/login/Rights.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTest>

using session::Node;

namespace {

constexpr uint32_t kMenuRights = 0x3FFFFF;

// Adds one group per book and one log backup to the base fixture, and gives the tree handlers that
// only note their command number in ran. The tests compare ran with the commands they expect, so a
// missing, extra or misordered command shows.
class TreeMenu : public booktree::BookTree {
protected:
    void Fill(uint32_t rights = kMenuRights)
    {
        // Rows and the backup file come before Build, because the tree reads them while it is
        // built. The handlers come after it, since they are set on the tree that Build makes.
        books.Group("users", QStringLiteral("("), QStringLiteral("销售部"), 41);
        books.Group("gaddress", QStringLiteral("("), QStringLiteral("客户"), 31);
        books.Group("paddress", QStringLiteral("("), QStringLiteral("朋友"), 1);
        const QString backups = testenv::Path(QStringLiteral("Bak_100000_Admin"));
        QDir().mkpath(backups);
        QFile(backups + QStringLiteral("/SmsLog_0101.bak")).open(QIODevice::WriteOnly);
        Build(rights);
        // Every command of the books records that it ran.
        for (int command = 1200; command < 7000; ++command)
            tree->SetCommandHandler(command, [this, command] { ran.push_back(command); });
    }

    // The texts of the menu's entries, "-" for a separator and "!" after a greyed one.
    static QStringList Texts(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("!")));
        return out;
    }

    std::vector<int> ran;
};

// Null if no popup is open or if it isn't a menu. It can be called right after a click because the
// menu opens without blocking. It must be closed before the next one is looked up, or the old menu
// would be found.
QMenu* OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace

TEST_F(TreeMenu, ARightClickSelectsTheNodeAndOpensItsBooksMenu)
{
    // Without the delete right the entry stays in its place but greyed, which Texts marks with
    // "!".
    Fill(kMenuRights & ~UserRights::RIGHT_DELETE);
    QTreeWidgetItem* group = Group(Node::PublicBook, 31);
    // Starts on another node, so that the selection checked below must come from the right click.
    tree->setCurrentItem(Root(Node::SmsBox));
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(group).center());
    EXPECT_EQ(tree->SelectedNode(), group);
    EXPECT_EQ(host->CurrentPage(), 34);
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Texts(menu).join(QLatin1Char('/')),
              QStringLiteral(" 添加通讯录 / 添加用户组 /-/ 修 改 / 删 除 !/-/ 发送短信 / 发送传真 / 发送彩信 /-/ 备份通讯录 / "
                             "恢复通讯录 /-/ 导入通讯录 / 导出通讯录 /-/ 下载到私人通迅录 /-/ 刷 新 "));
    QAction* modify = nullptr;
    // The entry is found by its control ID, which is also the number of the command it runs, so
    // the lookup doesn't depend on the text.
    for (QAction* a : menu->actions())
        if (platform::GetControlId(a) == 1527)
            modify = a;
    ASSERT_NE(modify, nullptr);
    modify->trigger();
    menu->close();
    EXPECT_EQ(ran, std::vector<int>({1527}));

    // Function nodes have no menu; the log backups have theirs.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(Root(Node::SmsBox)).center());
    // Also shows that the public book's menu was really closed above.
    EXPECT_EQ(OpenMenu(), nullptr);
    QTreeWidgetItem* backup = Root(Node::LogBackups)->child(0);
    tree->scrollToItem(backup);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(backup).center());
    ASSERT_NE(OpenMenu(), nullptr);
    EXPECT_EQ(Texts(OpenMenu()), QStringList({QStringLiteral(" 删除备份 ")}));
    OpenMenu()->close();
}

TEST_F(TreeMenu, KeysRunTheCommandsOfTheSelectedNodesBook)
{
    Fill();
    struct Case {
        QTreeWidgetItem* node;
        std::vector<int> expected;   // Delete, Insert, Space, S
    };
    // The nodes all belong to the one tree that Fill built and that isn't rebuilt in the loop, so
    // the pointers stay valid. The personal book is tested on its root, the other two books on a
    // group.
    const Case cases[] = {
        {Group(Node::Accounts, 41), {1228, 1226, 1227, 1231}},
        {Group(Node::PublicBook, 31), {1528, 1526, 1527, 1531}},
        {Root(Node::PersonalBook), {1337, 1335, 1336, 1340}},
        {Root(Node::LogBackups)->child(0), {}},
        {Root(Node::SmsBox), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node->text(0).toStdString());
        tree->setCurrentItem(c.node);
        ran.clear();
        for (int key : {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Space, Qt::Key_S})
            QTest::keyClick(tree.get(), Qt::Key(key));
        // These two come after the four keys in the table. Shift+S repeats the command of S, and
        // F4 must run nothing. For the accounts the full result is 1228, 1226, 1227, 1231, 1231.
        QTest::keyClick(tree.get(), Qt::Key_S, Qt::ShiftModifier);
        QTest::keyClick(tree.get(), Qt::Key_F4);
        std::vector<int> expected = c.expected;
        // back() on an empty vector is undefined, and the nodes without commands have an empty
        // list.
        if (!expected.empty())
            expected.push_back(expected.back());   // S with Shift acts as well
        EXPECT_EQ(ran, expected);
    }
    // Other keys still move through the tree.
    tree->setCurrentItem(Root(Node::Accounts));
    QTest::keyClick(tree.get(), Qt::Key_Down);
    EXPECT_EQ(tree->SelectedNode(), Group(Node::Accounts, 41));
}

TEST_F(TreeMenu, EachBooksMenuOnScreen)
{
    Fill();
    tree->resize(260, 700);
    const QString shots = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    struct Shot {
        const char* name;
        QTreeWidgetItem* node;
        // Separators count as well. The public book's 19 are 13 commands and 6 separators.
        int entries;
    };
    for (const Shot& s : {Shot{"accounts", Group(Node::Accounts, 41), 15}, Shot{"public", Group(Node::PublicBook, 31), 19},
                          Shot{"personal", Group(Node::PersonalBook, 1), 20}}) {
        SCOPED_TRACE(s.name);
        tree->setCurrentItem(s.node);
        tree->scrollToItem(s.node);
        const QPoint at = tree->visualItemRect(s.node).center();
        // Opens the menu by calling the handler directly, with a point in viewport coordinates as
        // visualItemRect gives it.
        tree->OnRButtonDown(at);
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        // The menu has to be on screen before its rows are measured and its picture is taken.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_EQ(menu->actions().size(), s.entries);
        // Every entry's text fits its row.
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator()) {
                EXPECT_LE(menu->fontMetrics().horizontalAdvance(a->text()), menu->actionGeometry(a).width());
            }
        }
        if (!shots.isEmpty()) {
            const QImage treeImage = tree->grab().toImage();
            const QImage menuImage = menu->grab().toImage();
            // Tree and menu go side by side in one picture, as tall as the taller of the two.
            QImage both(treeImage.width() + menuImage.width(), std::max(treeImage.height(), menuImage.height()),
                        QImage::Format_ARGB32);
            both.fill(Qt::white);
            QPainter p(&both);
            p.drawImage(0, 0, treeImage);
            // The menu is drawn at the height of the click but moved up if it would run over the
            // bottom. With a picture 700 high, a menu of 400 and a click at 450, it starts at 300.
            // If the menu is the taller one, it starts at 0 or at the click, whichever is higher
            // up.
            p.drawImage(treeImage.width(), std::min(at.y(), both.height() - menuImage.height()), menuImage);
            // Painting must be finished before the image is saved.
            p.end();
            both.save(shots + QStringLiteral("/tree-menu-%1.png").arg(QLatin1String(s.name)));
        }
        menu->close();
    }
}
