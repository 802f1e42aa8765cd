// The car-dealer page: its lists, whole-book finds, copy, cut and paste between groups, the
// delete question and what it shows.
#include "groups/GroupTestUtil.h"

#include "books/customer/ui/CFKAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"

#include <QCoreApplication>
#include <QMenu>

using platform::Prompts;

namespace {

// Exercises the dealer page on a scratch database with two groups and three contacts, inserted
// through the page itself. The tests move between groups with ShowGroup, where -1 means the
// contacts without a group, and read the names from the list. Copy and cut fill a clipboard that
// outlives a change of group, so the order of show, select, copy, show and paste matters. Prompts
// are scripted and reset around each test, with answers queued before the call that asks.
class DealerPage : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        books.Group("kaddress", QStringLiteral("("), QStringLiteral("一店"), 1);
        books.Group("kaddress", QStringLiteral(")"), QStringLiteral("二店"), 2);
        page = std::make_unique<CFKAddress>();
        page->SetDatabase(&books.db);
        // O'Neil 100% holds a quote and a percent sign, both of which have a meaning in SQL, so
        // inserting and finding it also tests the escaping.
        for (const auto& [code, name, mobile] :
             {std::tuple{"(", u"张三", "13800000001"}, std::tuple{"(", u"O'Neil 100%", "13800000002"},
              std::tuple{")", u"李四", "13800000003"}}) {
            KAddressRecord k = custbook::EmptyKAddress();
            shell::SetWide(k.UserType, u"1");
            shell::SetWide(k.GroupID, QString::fromLatin1(code));
            shell::SetWide(k.Name, QStringView(name));
            shell::SetWide(k.Mobile, QString::fromLatin1(mobile));
            shell::SetWide(k.CarNum, u"京A12345");
            k.Birthday.wYear = 2001;
            k.Birthday.wMonth = 2;
            k.Birthday.wDay = 3;
            ASSERT_TRUE(page->InsertContact(k, false));
        }
    }
    void TearDown() override { Prompts::ResetScript(); }

    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < page->List()->GetItemCount(); ++row)
            names << page->List()->GetItemText(row, 1);
        return names;
    }

    grouptest::Books books;
    std::unique_ptr<CFKAddress> page;
};

TEST_F(DealerPage, ListsAGroupWithItsColumnsAndPath)
{
    ASSERT_TRUE(page->ShowGroup(1));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("张三"), QStringLiteral("O'Neil 100%")}));
    EXPECT_EQ(page->List()->GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(page->List()->GetItemText(0, 4), QStringLiteral("2001.02.03"));
    EXPECT_EQ(page->List()->GetItemText(0, 6), QStringLiteral("京A12345"));
    EXPECT_EQ(page->List()->GetColumnCount(), 8);
    EXPECT_EQ(page->GroupPath(), QStringLiteral("客户通讯录\\一店"));
    EXPECT_FALSE(page->ShowGroup(99));
    // Showing an unknown group fails and also empties the list, so the rows of the group before it
    // do not stay on screen.
    EXPECT_TRUE(Names().isEmpty());

    page->resize(760, 260);
    page->ShowGroup(1);
    page->show();
    QCoreApplication::processEvents();
    if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
        page->grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QStringLiteral("/dealer_page.png"));
}

TEST_F(DealerPage, WholeBookFindRefusesPasteAndCopy)
{
    KAddressRecord terms = custbook::EmptyKAddress();
    shell::SetWide(terms.Name, u"'Neil 100%");
    // Group 2 is passed, but the match lies in group 1, so the find covers the whole book. The
    // term lacks the leading O, which shows that part of a name is enough.
    ASSERT_TRUE(page->ShowGroup(2, custbook::DealerFindFilter(terms), true));
    EXPECT_EQ(Names(), QStringList{QStringLiteral("O'Neil 100%")});
    EXPECT_TRUE(page->IsWholeBook());
    page->List()->SelectAll();
    page->OnCopy(false);
    EXPECT_EQ(page->ClipboardCount(), 0);
    std::unique_ptr<QMenu> menu(page->BuildContextMenu());
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral(" 复 制 ") || action->text() == QStringLiteral(" 粘 贴 ")) {
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        }
    }
    // A refresh drops the find and returns to the group passed along with it, here group 2 with
    // its single contact.
    page->OnRefresh();
    EXPECT_FALSE(page->IsWholeBook());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("李四")});
}

TEST_F(DealerPage, CopyPastesTwiceCutMovesOnce)
{
    page->ShowGroup(1);
    page->List()->SelectItem(0);
    page->OnCopy(false);
    page->OnPaste();   // into its own group: nothing
    EXPECT_EQ(Names().size(), 2);
    page->ShowGroup(2);
    page->OnPaste();
    page->ShowGroup(-1);
    page->OnPaste();
    // The list is read without another ShowGroup, so the paste itself must have updated it.
    EXPECT_EQ(Names(), QStringList{QStringLiteral("张三")});
    page->ShowGroup(2);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("李四"), QStringLiteral("张三")}));
    EXPECT_EQ(page->ClipboardCount(), 1);

    // Row 0 is 李四. The cut takes it from group 2 into group 1 and empties the clipboard, leaving
    // only the pasted 张三 behind.
    page->List()->SelectItem(0);
    page->OnCopy(true);
    page->ShowGroup(1);
    page->OnPaste();
    EXPECT_EQ(page->ClipboardCount(), 0);
    page->ShowGroup(1);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("张三"), QStringLiteral("O'Neil 100%"), QStringLiteral("李四")}));
    page->ShowGroup(2);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("张三")});
}

TEST_F(DealerPage, AddGroupUnderAFullParentIsRefused)
{
    books.Group("kaddress", QStringLiteral("((((((((((((("), QStringLiteral("深"), 30);
    ASSERT_TRUE(page->ShowGroup(30));
    page->OnAddGroup();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("对不起，组的数量已满，此目录下已不能新建用户组!"));
    // Groups and contacts share the table: three contacts, the two groups of the fixture and the
    // one added here make six. A seventh row would mean that the refused group was stored after
    // all.
    EXPECT_EQ(books.Rows("kaddress").size(), 6);
}

TEST_F(DealerPage, DeleteAsksAndRemovesTheSelectedRows)
{
    page->ShowGroup(1);
    page->List()->SelectAll();
    Prompts::QueueAnswer(platform::IDNO);
    page->OnDeleteContacts();
    EXPECT_EQ(Names().size(), 2);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("确实要删除选中的用户吗？"));
    // The "no" left the selection in place, so the second call works on the same rows.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnDeleteContacts();
    EXPECT_TRUE(Names().isEmpty());
    // The list was already empty; loading the group again proves that the records are gone from
    // the table too.
    page->ShowGroup(1);
    EXPECT_TRUE(Names().isEmpty());
}

}  // namespace
