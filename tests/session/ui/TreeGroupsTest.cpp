// Group nodes of the books, filled from the local tables users, paddress and gaddress.
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/session/ui/Page.h"

#include "TestEnv.h"
#include "session/ui/BookTree.h"

#include <gtest/gtest.h>

#include <memory>

using session::Node;

namespace {

// The subtree below a node, one line per node ("name=UserID"), indented by depth.
using booktree::Outline;

// Makes a local database with the three book tables for each test. A test inserts its rows with
// Row, then Build hands the database to the tree, which reads the groups while setting up. Rows
// added after that show up only after a refresh.
class TreeGroups : public testing::Test {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        const QString path = testenv::Path(QStringLiteral("local.dat"));
        ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        for (const char* table : {"users", "paddress", "gaddress"})
            ASSERT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
    }

    // Each statement gets its own record set, which is gone on return, so a statement isn't left
    // open when a later one deletes from or drops the table.
    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }

    // A row of a book: '0' a group, '1' a contact or account.
    void Row(const char* table, const QString& code, const QString& name, int userId, const char* type = "0",
             const char* created = "2024-01-01 08:00:00")
    {
        // The table name is put into the text because SQL can't bind a name as a parameter. The
        // values are bound, so codes such as "(" or "%" need no quoting.
        ASSERT_TRUE(Run(QStringLiteral("insert into %1 (UserID, UserType, GroupID, Name, CreateTime) values (?, ?, ?, ?, ?)")
                            .arg(QLatin1String(table)),
                        {CAdoVariant(int32_t(userId)), CAdoVariant(type), CAdoVariant(code), CAdoVariant(name),
                         CAdoVariant(created)}));
    }

    void Build(uint32_t rights, int publicRoot = -1, const QString& publicCode = QString())
    {
        host = std::make_unique<CBaseView>();
        tree = std::make_unique<CFuncView>();
        TreeSession s;
        s.rights = rights;
        s.database = &db;
        s.publicRootUserId = publicRoot;
        s.publicRootCode = publicCode;
        ASSERT_TRUE(tree->Setup(s, host.get(), true));
    }

    // Declared first and so destroyed last, because the tree's session holds a pointer to it.
    CAdoConnection db;
    std::unique_ptr<CBaseView> host;
    std::unique_ptr<CFuncView> tree;
};

constexpr uint32_t kBooks = UserRights::RIGHT_ACCOUNTS | UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_PERSONAL_BOOK;

}  // namespace

// A group lies below the group whose code is its own without the last character: "(((" is below
// "((", which is below "(". Groups with the same parent are ordered by creation time, so 财务部 from
// January 1 precedes 销售部 from January 2, although it was inserted second.
TEST_F(TreeGroups, EachBookShowsItsGroupsNestedByCodeOldestFirst)
{
    Row("users", "(", "销售部", 11, "0", "2024-01-02 08:00:00");
    Row("users", ")", "财务部", 12, "0", "2024-01-01 08:00:00");   // older: listed first
    Row("users", "((", "华东区", 13);
    Row("users", "(((", "上海", 14);
    Row("users", "(", "张三", 15, "1");                               // an account, not a group
    Row("paddress", "A", "朋友", 21);
    Row("paddress", "AB", "同学", 22);
    Row("gaddress", "R", "总部", 30);                                 // the public root group itself
    Row("gaddress", "R(", "客户", 31);
    Row("gaddress", "R)", "供应商", 32);
    Row("gaddress", "S(", "别家", 33);                                // below another root: not shown

    // The public book starts at code "R", so "R(" and "R)" become its first level and "S(" is left
    // out. Row 30 is the root itself and must not appear again as its own child.
    Build(kBooks, 30, QStringLiteral("R"));
    EXPECT_EQ(Outline(tree->NodeItem(Node::Accounts)),
              QStringLiteral("财务部=12\n销售部=11\n 华东区=13\n  上海=14"));
    EXPECT_EQ(Outline(tree->NodeItem(Node::PersonalBook)), QStringLiteral("朋友=21\n 同学=22"));
    EXPECT_EQ(Outline(tree->NodeItem(Node::PublicBook)), QStringLiteral("客户=31\n供应商=32"));
    EXPECT_TRUE(tree->NodeItem(Node::PublicBook)->isExpanded());

    // Group nodes show their book's page on their group.
    QTreeWidgetItem* east = tree->FindNodeByData(tree->NodeItem(Node::Accounts), 13);
    ASSERT_NE(east, nullptr);
    // Selecting from code shows the page just as a click does.
    tree->setCurrentItem(east);
    EXPECT_EQ(host->CurrentPage(), 1);
    EXPECT_EQ(dynamic_cast<CPlaceholderPage*>(host->Page(1))->ShownGroup(), 13);
    EXPECT_EQ(tree->GetBookKind(east), session::BOOK_ACCOUNTS);
    EXPECT_EQ(tree->GetBookKind(tree->FindNodeByData(tree->NodeItem(Node::PublicBook), 32)), session::BOOK_PUBLIC);
    EXPECT_EQ(tree->GetBookKind(tree->NodeItem(Node::SmsBox)), session::BOOK_NONE);
}

// As SQL LIKE patterns, "_" would match any one character and "%" any run, so "ax" could land
// below "_" as well as below "a". Compared literally, "_x" belongs to "_" and "ax" to "a". Case
// counts too: "Ay" needs a group "A", and as there is only "a", it isn't shown.
TEST_F(TreeGroups, CodesAreComparedAsTheyAreNotAsPatterns)
{
    Row("paddress", "_", "下划线", 1);
    Row("paddress", "%", "百分号", 2);
    Row("paddress", "_x", "下一级", 3);
    Row("paddress", "ax", "别人的", 4);
    Row("paddress", "a", "小写", 5);
    Row("paddress", "Ay", "大写下", 6);
    Build(UserRights::RIGHT_PERSONAL_BOOK);
    EXPECT_EQ(Outline(tree->NodeItem(Node::PersonalBook)),
              QStringLiteral("下划线=1\n 下一级=3\n百分号=2\n小写=5\n 别人的=4"));
}

TEST_F(TreeGroups, RefreshesReadTheTablesAgain)
{
    Row("users", "(", "销售部", 11);
    Row("gaddress", "R(", "客户", 31);
    Build(kBooks, 30, QStringLiteral("R"));
    // The tables change behind the tree's back. Group 11 must go and 16 must appear, which a
    // refresh working from remembered rows would miss.
    ASSERT_TRUE(Run(QStringLiteral("delete from users")));
    Row("users", "*", "研发部", 16);
    Row("gaddress", "R)", "供应商", 32);

    tree->RefreshUserTree();
    EXPECT_EQ(Outline(tree->NodeItem(Node::Accounts)), QStringLiteral("研发部=16"));
    EXPECT_EQ(host->CurrentPage(), 1);
    tree->RefreshGAddressTree();
    EXPECT_EQ(Outline(tree->NodeItem(Node::PublicBook)), QStringLiteral("客户=31\n供应商=32"));
    // Each refresh selects the root of the book it reloads, so the selection moves here from the
    // accounts to the public book.
    EXPECT_EQ(tree->SelectedNode(), tree->NodeItem(Node::PublicBook));
    EXPECT_EQ(host->CurrentPage(), 34);
}

TEST_F(TreeGroups, WithoutTablesOrDatabaseTheBooksStayEmpty)
{
    // The query for this book now fails. Setup must still succeed, which Build asserts, and leave
    // the root without children.
    ASSERT_TRUE(Run(QStringLiteral("drop table users")));
    Build(kBooks);
    EXPECT_EQ(tree->NodeItem(Node::Accounts)->childCount(), 0);
    EXPECT_FALSE(tree->FillUserGroups(tree->NodeItem(Node::Accounts), QString()));
    tree->SetDatabase(nullptr);
    // The paddress table still exists, so this false comes from the missing database and not from
    // a failing query.
    EXPECT_FALSE(tree->FillPAddressGroups(tree->NodeItem(Node::PersonalBook), QString()));
}
