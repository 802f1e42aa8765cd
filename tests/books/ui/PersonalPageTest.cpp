// The personal book's page: one group at a time, the preview-rows limit with its one-shot
// " 显示所有记录 ", the top of the book, a group that vanished, the path text and storing
// contacts from the page.
#include "books/ui/BookTestUtil.h"

#include "books/ui/CFPAddress.h"
#include "platform/ControlId.h"
#include "platform/WindowTimers.h"
#include "shell/WideField.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using booktest::Column;
using booktest::ItemData;

namespace {

// Drives a real personal book page over a test database and checks what lands in its list. Each
// test first writes group and contact rows through the books fixture, then calls ShowGroup with a
// group's UserID, or -1 for the top, and reads back the list's cells, item data and images. Rows
// must exist before ShowGroup, because the list is filled by that call. The frame supplies the
// settings and the function tree that the page uses.
class PersonalPage : public testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<CFPAddress>();
        page->SetDatabase(&books.db);
        page->resize(800, 600);
        page->show();
    }
    void SetPreviewRows(int rows) { frame->Settings().PreviewRows = rows; }
    CReportCtrl* List() const { return page->List(); }
    QAction* ShowAllAction() const
    {
        QMenu* menu = page->ShowAllMenu();
        return menu ? platform::GetDlgItem<QAction>(menu, CFPAddress::ID_SHOW_ALL) : nullptr;
    }
    // Closing a menu only posts its deletion, and processEvents called outside a running event
    // loop may leave DeferredDelete events queued. Sending them explicitly is what lets a test see
    // ShowAllMenu() turn null.
    void SettleMenus()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declaration order matters: members are destroyed in reverse, so the page goes before the
    // database it was given a pointer to, and the frame goes last.
    booktest::Frame frame;
    grouptest::Books books;
    std::unique_ptr<CFPAddress> page;
};

TEST_F(PersonalPage, PreviewRowsLimitTheListUntilShowAllIsChosenOnce)
{
    books.Group("paddress", QStringLiteral("("), QStringLiteral("销售部"), 10);
    // The contacts get the ids 100 to 1599, so the row at index 999 holds id 1099 while its
    // running number in column 0, counted from one, is 1000.
    booktest::AddContacts(books, "paddress", QStringLiteral("("), 100, 1500);
    SetPreviewRows(1000);

    ASSERT_TRUE(page->ShowGroup(10));
    EXPECT_EQ(List()->GetItemCount(), 1000);
    EXPECT_EQ(List()->GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(List()->GetItemText(999, 0), QStringLiteral("1000"));
    EXPECT_EQ(List()->GetItemText(999, 1), QStringLiteral("联系人1099"));
    EXPECT_EQ(int(List()->GetItemData(999)), 1099);
    QAction* all = ShowAllAction();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->text(), QStringLiteral(" 显示所有记录 "));
    EXPECT_TRUE(page->ShowAllMenu()->isVisible());

    all->trigger();
    // trigger() runs the action without a click in the popup, so the popup stays open until it is
    // closed here.
    page->ShowAllMenu()->close();
    SettleMenus();
    EXPECT_EQ(List()->GetItemCount(), 1500);
    EXPECT_EQ(List()->GetItemText(1499, 0), QStringLiteral("1500"));
    EXPECT_EQ(page->ShowAllMenu(), nullptr);

    // The next listing is limited again.
    ASSERT_TRUE(page->ShowGroup(10));
    EXPECT_EQ(List()->GetItemCount(), 1000);
    EXPECT_NE(ShowAllAction(), nullptr);
}

TEST_F(PersonalPage, ShowAllIsOfferedExactlyWhenTheLimitIsReached)
{
    // The offer depends on the number of rows listed, not on whether any were left out: 1000
    // contacts at a limit of 1000 hide nothing and still bring the menu, 999 do not. Zero and
    // negative limits list everything and offer nothing.
    const struct {
        int contacts;
        int previewRows;
        int listed;
        bool offered;
    } cases[] = {{999, 1000, 999, false}, {1000, 1000, 1000, true}, {1500, 0, 1500, false}, {1500, -5, 1500, false}};
    int id = 1000;
    int group = 10;
    for (const auto& c : cases) {
        // Every case gets its own group code, '(' for group 10 up to '+' for group 13, so contacts
        // from earlier cases stay out of the listing being counted.
        const QString code(QChar(u'(' + (group - 10)));
        books.Group("paddress", code, QStringLiteral("组%1").arg(group), group);
        booktest::AddContacts(books, "paddress", code, id, c.contacts);
        // Moves past the ids just used: the first case takes 1000 to 1998 and the second starts at
        // 1999.
        id += c.contacts;
        SetPreviewRows(c.previewRows);
        ASSERT_TRUE(page->ShowGroup(group));
        EXPECT_EQ(List()->GetItemCount(), c.listed) << c.contacts << " at " << c.previewRows;
        EXPECT_EQ(ShowAllAction() != nullptr, c.offered) << c.contacts << " at " << c.previewRows;
        if (page->ShowAllMenu())
            page->ShowAllMenu()->close();
        SettleMenus();
        ++group;
    }
}

TEST_F(PersonalPage, TopOfTheBookListsContactsWithoutAGroup)
{
    books.Group("paddress", QStringLiteral("("), QStringLiteral("销售部"), 10);
    books.Contact("paddress", QString(), QStringLiteral("无组"), 21, QStringLiteral("1"));
    books.Contact("paddress", QStringLiteral(""), QStringLiteral("空组"), 22, QStringLiteral("2"));
    books.Contact("paddress", QStringLiteral("("), QStringLiteral("组内"), 23, QStringLiteral("3"));
    ASSERT_TRUE(page->ShowGroup(-1));
    EXPECT_EQ(Column(List(), 1), (QStringList{QStringLiteral("无组"), QStringLiteral("空组")}));
    // Contact 23 carries the group code "(" and so must not appear at the top.
    EXPECT_EQ(ItemData(List()), (QList<int>{21, 22}));
    EXPECT_EQ(page->GroupPath(), QStringLiteral("私人通讯录"));
    EXPECT_EQ(page->GroupName(), QStringLiteral("私人通讯录"));
}

TEST_F(PersonalPage, AGroupWhoseRowVanishedLeavesTheListEmpty)
{
    books.Group("paddress", QStringLiteral("("), QStringLiteral("销售部"), 10);
    books.Contact("paddress", QStringLiteral("("), QStringLiteral("张伟"), 21, QStringLiteral("1"));
    ASSERT_TRUE(page->ShowGroup(10));
    EXPECT_EQ(List()->GetItemCount(), 1);
    EXPECT_EQ(page->GroupPath(), QStringLiteral("私人通讯录\\销售部"));

    // Groups and contacts share the paddress table. This removes only the group's row; contact 21
    // stays in the table with its group code.
    ASSERT_TRUE(books.Run(QStringLiteral("delete from paddress where UserID=10")));
    // A failed ShowGroup must also drop the rows of the previous listing. The group code is
    // emptied, while the UserID and the path still name the group that was shown before.
    EXPECT_FALSE(page->ShowGroup(10));
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_TRUE(List()->isVisibleTo(page.get()));
    EXPECT_EQ(page->CurrentGroupCode(), QString());
    EXPECT_EQ(page->CurrentGroupUserID(), 10);
    EXPECT_EQ(page->GroupPath(), QStringLiteral("私人通讯录\\销售部"));
}

TEST_F(PersonalPage, DeepPathsAreKeptWhole)
{
    QString code;
    QString wanted = QStringLiteral("私人通讯录");
    for (int level = 0; level < 13; ++level) {
        // A group's code is its parent's code plus one character, so the prefixes of the innermost
        // code are the codes of all its ancestors.
        code += QChar(u'(' + level);
        const QString name = QStringLiteral("第%1层部门名称很长很长的组名").arg(level, 2, 10, QLatin1Char('0')).left(15);
        books.Group("paddress", code, name, 10 + level);
        wanted += QLatin1Char('\\') + name;
    }
    // The root name has 5 characters and each of the 13 levels adds a backslash and 15 more: 5 +
    // 13 * 16 = 213.
    ASSERT_EQ(wanted.size(), 213);
    QString path;
    page->GetGroupPath(path, code);
    EXPECT_EQ(path, wanted);
    // No group has been shown yet, so this name comes from the GetGroupPath call above, which also
    // sets the group name to the innermost level.
    EXPECT_TRUE(page->GroupName().startsWith(QStringLiteral("第12层")));
    ASSERT_TRUE(page->ShowGroup(22));
    EXPECT_EQ(page->GroupPath(), wanted);
}

TEST_F(PersonalPage, StoredContactsAreListedWithTheirOwnKeys)
{
    books.Contact("paddress", QString(), QStringLiteral("已有"), 5, QStringLiteral("1"));
    ASSERT_TRUE(page->ShowGroup(-1));
    // The two contacts differ in nothing but the name, so reading them back by key below would
    // expose a shared or swapped key.
    for (const char16_t* name : {u"甲", u"乙"}) {
        _PAddress c = books::EmptyPAddress();
        shell::SetWide(c.UserType, u"1");
        shell::SetWide(c.Name, name);
        shell::SetWide(c.Sex, u"女");
        shell::SetWide(c.Mobile, u"13800138000");
        shell::SetWide(c.Ltd, u"北京星辰贸易有限公司");
        shell::SetWide(c.Job, u"采购经理");
        shell::SetWide(c.Email, u"buyer@xingchen.cn");
        // SYSTEMTIME puts the day of the week between month and day; the 0 is that weekday and 31
        // is the day.
        c.Birthday = SYSTEMTIME{1999, 12, 0, 31, 0, 0, 0, 0};
        // The second argument decides whether the stored contact also gets a row in the list at
        // once. With false it is stored silently, which is why three rows follow here and four
        // after the next ShowGroup.
        ASSERT_TRUE(page->InsertContact(c, true));
    }
    _PAddress quiet = books::EmptyPAddress();
    shell::SetWide(quiet.UserType, u"1");
    shell::SetWide(quiet.Name, u"导入");
    ASSERT_TRUE(page->InsertContact(quiet, false));

    EXPECT_EQ(Column(List(), 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(Column(List(), 1), (QStringList{QStringLiteral("已有"), QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(List()->GetItemText(1, 5), QStringLiteral("1999.12.31"));
    EXPECT_EQ(List()->GetItemImage(1), books::IMAGE_FEMALE);
    const QList<int> ids = ItemData(List());
    for (int row = 1; row < 3; ++row) {
        _PAddress back{};
        // The key comes from the row's item data, since the test never sets one itself; it must
        // lead back to the contact whose name that row shows.
        ASSERT_TRUE(page->ReadContact(back, ids[row]));
        EXPECT_EQ(shell::GetWide(back.Name), List()->GetItemText(row, 1));
    }
    booktest::Shot(page.get(), QStringLiteral("personal-page"));
    // A refresh lists the contact stored without a row too.
    ASSERT_TRUE(page->ShowGroup(-1));
    EXPECT_EQ(List()->GetItemCount(), 4);
}

TEST_F(PersonalPage, TakesTheFunctionTreeOnce)
{
    // The page takes the function tree 200 ms after it was made.
    EXPECT_EQ(page->Timers().Interval(CBookPage::TIMER_TAKE_TREE), 200);
    // Calls the handler directly instead of waiting for the interval. It must disarm its own
    // timer, or the tree would be taken again on every tick.
    page->OnTimer(CBookPage::TIMER_TAKE_TREE);
    EXPECT_FALSE(page->Timers().IsArmed(CBookPage::TIMER_TAKE_TREE));
    EXPECT_EQ(page->FuncView(), frame->GetFuncView());
}

}  // namespace
