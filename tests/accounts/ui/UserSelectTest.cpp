/*
 * Checks a dialog that picks a group or an account out of a tree read from the database. The
 * fixture fills two tables with fixed rows and switches prompts to scripted, so that a refusal can
 * be read back as recorded text. Each test passes the fixture's connection to Init before it loads
 * or shows the dialog, then drives the dialog and reads its tree, selection or recorded prompts.
 * The expected orders follow from the rows' codes and creation times, so changing one row can
 * affect several tests.
 */
#include "accounts/AccountsFixture.h"

#include "accounts/ui/DLG_UserSelect.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using platform::Prompts;

namespace {

// In a row of type 0, code is the group's own code; in a row of type 1 it is the code of the group
// holding the account, and an empty one puts the account directly under the root. A group's parent
// is found by dropping the last letter, so AB lies under A. login is stored for users rows only.
struct Row {
    int id;
    const char* table;
    const char* type;
    const char* code;
    const char16_t* name;
    const char* login;
    const char* created;
};

// A group tree whose creation order differs from its id order: 销售部 (A) holds 华北区 (AB)
// and 华南区 (AA, created later), then two accounts; 技术部 (B) is created first.
const Row kRows[] = {
    {10, "users", "0", "B", u"技术部", "", "2024-01-01 08:00:00"},
    {11, "users", "0", "A", u"销售部", "", "2024-01-02 08:00:00"},
    {12, "users", "0", "AA", u"华南区", "", "2024-01-04 08:00:00"},
    {13, "users", "0", "AB", u"华北区", "", "2024-01-03 08:00:00"},
    {20, "users", "1", "A", u"王华", "wang", "2024-02-02 08:00:00"},
    {21, "users", "1", "A", u"李明", "li", "2024-02-01 08:00:00"},
    {22, "users", "1", "", u"张三", "zhang", "2024-02-03 08:00:00"},
    {23, "users", "1", "AB", u"赵华", "zhao", "2024-02-04 08:00:00"},
    {30, "gaddress", "0", "A", u"总部", "", "2024-01-01 08:00:00"},
    {31, "gaddress", "1", "A", u"联系人", "", "2024-01-01 09:00:00"},
};

class UserSelect : public accountstest::AccountsDb {
protected:
    void SetUp() override
    {
        AccountsDb::SetUp();
        Prompts::SetScripted(true);
        // Tests count the recorded prompts from zero, so anything left by an earlier test has to
        // go first.
        Prompts::ResetScript();
        for (const Row& row : kRows) {
            const bool users = QLatin1String(row.table) == QLatin1String("users");
            // A users row also needs CorpID, fixed at 1, and LoginName. The other table's name is
            // put in with arg because an SQL placeholder can stand for a value but not for a
            // table.
            const QString sql = users ? QStringLiteral("insert into users (UserID, CorpID, UserType, GroupID, Name, LoginName, "
                                                       "CreateTime) values (?, 1, ?, ?, ?, ?, ?)")
                                      : QStringLiteral("insert into %1 (UserID, UserType, GroupID, Name, CreateTime) "
                                                       "values (?, ?, ?, ?, ?)")
                                            .arg(QLatin1String(row.table));
            AdoParams params{row.id, QString::fromLatin1(row.type), QString::fromLatin1(row.code),
                             QString::fromUtf16(row.name)};
            // Parameters bind by position: the login must follow the name and precede the time, as
            // in the users statement's column list.
            if (users)
                params.push_back(QString::fromLatin1(row.login));
            const QDateTime at = QDateTime::fromString(QString::fromLatin1(row.created), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            params.push_back(COleDateTime(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                          at.time().minute(), at.time().second()));
            // A fatal failure here ends SetUp, and the test body is then not run on half-filled
            // tables; the id tells which row failed.
            ASSERT_TRUE(connection.Execute(sql, params)) << row.id;
        }
    }
    void TearDown() override { Prompts::ResetScript(); }

    // Every node's text, indented by depth, in tree order.
    static QStringList Outline(QTreeWidgetItem* item, int depth = 0)
    {
        QStringList lines{QString(depth * 2, QLatin1Char(' ')) + item->text(0)};
        for (int i = 0; i < item->childCount(); ++i)
            lines += Outline(item->child(i), depth + 1);
        return lines;
    }
    // The whole text must match, so an account is found only with its login, as in "赵华 [zhao]",
    // while a group is found by its bare name.
    QTreeWidgetItem* Find(DLG_UserSelect& dialog, const QString& text)
    {
        const auto found = dialog.Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Setting the text the box already holds changes nothing in it, so repeated calls with one key
    // continue the search instead of restarting it.
    void Type(DLG_UserSelect& dialog, const QString& key)
    {
        platform::GetDlgItem<QLineEdit>(&dialog, DLG_UserSelect::IDC_KEY)->setText(key);
        dialog.Search();
    }
};

TEST_F(UserSelect, ListsSubGroupsBeforeAccountsEachInCreationOrder)
{
    DLG_UserSelect dialog;
    dialog.Init(&connection, QStringLiteral("Users"), QStringLiteral("所有人员"), 1);
    dialog.Load();
    // 技术部 (January 1) precedes 销售部 (January 2), and 华北区 (January 3) precedes 华南区 (January 4)
    // although its id is higher. 李明 likewise precedes 王华 by one day. 张三 has an empty code, so he
    // comes under the root, after both groups.
    EXPECT_EQ(Outline(dialog.Tree()->topLevelItem(0)),
              (QStringList{QStringLiteral("所有人员"), QStringLiteral("  技术部"), QStringLiteral("  销售部"),
                           QStringLiteral("    华北区"), QStringLiteral("      赵华 [zhao]"), QStringLiteral("    华南区"),
                           QStringLiteral("    李明 [li]"), QStringLiteral("    王华 [wang]"),
                           QStringLiteral("  张三 [zhang]")}));
}

TEST_F(UserSelect, GroupsOnlyAndTheRootAnswersMinusOne)
{
    DLG_UserSelect dialog;
    // The last argument 0 leaves accounts out: 联系人 is in the table under 总部 but must not appear.
    // With 1, as in the other tests, accounts are listed too.
    dialog.Init(&connection, QStringLiteral("gaddress"), QStringLiteral("所有用户组"), 0);
    dialog.show();
    EXPECT_EQ(Outline(dialog.Tree()->topLevelItem(0)), (QStringList{QStringLiteral("所有用户组"), QStringLiteral("  总部")}));
    // Nothing is selected by hand, so this accept relies on the root being selected once the
    // dialog is shown. The root has no row of its own and answers -1, yet counts as a group.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    QString text;
    EXPECT_EQ(dialog.GetSelection(text), -1);
    EXPECT_EQ(text, QStringLiteral("所有用户组"));
    EXPECT_TRUE(dialog.SelectionIsGroup());
}

TEST_F(UserSelect, AnUnknownTableShowsTheRootOnly)
{
    DLG_UserSelect dialog;
    dialog.Init(&connection, QStringLiteral("users where 1=1; --"), QStringLiteral("所有人员"), 1);
    dialog.Load();
    // The root must exist even when no rows are read, since topLevelItem(0) is dereferenced here.
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->childCount(), 0);
}

TEST_F(UserSelect, QueryModeRefusesAGroupAndTakesAnAccountWithItsPath)
{
    DLG_UserSelect dialog;
    dialog.Init(&connection, QStringLiteral("Users"), QStringLiteral("所有人员"), 1);
    dialog.SetQueryMode(1);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请选择需要查询的用户"));

    // 华北区 is a group, which query mode must refuse with one prompt while the dialog stays open;
    // the same dialog is then used for the accepted choice.
    dialog.Tree()->setCurrentItem(Find(dialog, QStringLiteral("华北区")));
    dialog.accept();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("你必须从左边的树状列表中选择一个用户!"));
    EXPECT_TRUE(dialog.isVisible());

    dialog.Tree()->setCurrentItem(Find(dialog, QStringLiteral("赵华 [zhao]")));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QString text;
    EXPECT_EQ(dialog.GetSelection(text), 23);
    // The path runs from the top group down to the account, joined by single backslashes, and
    // leaves out the root's text.
    EXPECT_EQ(text, QStringLiteral("销售部\\华北区\\赵华 [zhao]"));
    EXPECT_FALSE(dialog.SelectionIsGroup());
}

TEST_F(UserSelect, NothingSelectedIsRefused)
{
    DLG_UserSelect dialog;
    dialog.Init(&connection, QStringLiteral("Users"), QStringLiteral("所有人员"), 1);
    dialog.show();
    // In Qt this deselects the items but leaves the current item as it was, so the refusal has to
    // rest on the selection.
    dialog.Tree()->clearSelection();
    dialog.accept();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("你必须从左边的树状列表中选择一个查询对象!"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(UserSelect, RepeatedSearchWalksEveryMatchInTreeOrderThenStartsAgain)
{
    DLG_UserSelect dialog;
    dialog.Init(&connection, QStringLiteral("Users"), QStringLiteral("所有人员"), 1);
    dialog.show();
    QStringList found;
    for (int i = 0; i < 4; ++i) {
        Type(dialog, QStringLiteral("华"));
        found << dialog.Tree()->currentItem()->text(0);
    }
    // 华北区, 赵华, 华南区, 王华, then the end is reported and the next search starts at the top.
    EXPECT_EQ(found, (QStringList{QStringLiteral("华北区"), QStringLiteral("赵华 [zhao]"), QStringLiteral("华南区"),
                                  QStringLiteral("王华 [wang]")}));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    // The fifth search finds nothing after 王华 and records the prompt; the sixth wraps round to
    // 华北区.
    Type(dialog, QStringLiteral("华"));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("搜索关键字:华，已到末尾。"));
    Type(dialog, QStringLiteral("华"));
    EXPECT_EQ(dialog.Tree()->currentItem()->text(0), QStringLiteral("华北区"));

    // Typing restarts the search; an empty key is refused.
    Type(dialog, QStringLiteral("华"));
    // The search just before this stood at 赵华, so without a restart the next match would be 华南区.
    // The keystroke changes the text, and the following search has to begin at 华北区 again.
    QTest::keyClick(platform::GetDlgItem<QLineEdit>(&dialog, DLG_UserSelect::IDC_KEY), Qt::Key_A);
    Type(dialog, QStringLiteral("华"));
    EXPECT_EQ(dialog.Tree()->currentItem()->text(0), QStringLiteral("华北区"));
    Type(dialog, QString());
    EXPECT_EQ(Prompts::Recorded().last().text, QStringLiteral("请输入需要查询的关键字！"));
}

TEST_F(UserSelect, EnterInTheKeyBoxSearchesInsteadOfClosing)
{
    DLG_UserSelect dialog;
    dialog.Init(&connection, QStringLiteral("Users"), QStringLiteral("所有人员"), 1);
    dialog.show();
    auto* key = platform::GetDlgItem<QLineEdit>(&dialog, DLG_UserSelect::IDC_KEY);
    key->setText(QStringLiteral("李"));
    // Return in a dialog commonly triggers its default button, so the test checks both that the
    // dialog is still open and that the search moved to 李明, the only entry containing the key.
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Tree()->currentItem()->text(0), QStringLiteral("李明 [li]"));
}

}  // namespace
