// The public book's page on a client logged in to the platform stand-in: the tree's selection
// reaches both book pages, hidden numbers are listed masked, and the capacity check counts
// every row of the downloaded book.
#include "books/ui/BookTestUtil.h"
#include "postlogin/ui/SessionFixture.h"

#include "books/ui/CFGAddress2.h"
#include "books/ui/CFPAddress.h"
#include "platform/Prompt.h"
#include "shell/session/FuncTree.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"

using booktest::Column;
using booktest::ItemData;
using platform::Prompts;
using session::Node;

namespace {

// Logs a test client in against this JSON book, selects nodes in the function tree and checks
// which page the base view shows and what that page lists. The book arrives through the login, so
// LogIn has to run before anything touches the tree, a page or the database. The two accounts see
// the same contacts but differ in whether numbers are masked. The capacity test then adds and
// deletes rows directly in the client's database, the same one the page counts.
const QByteArray kBook = R"json({"enterprises": [
  {"corpId": 100000,
   "publicBook": {"pieceSize": 2,
     "groups": [{"userId": 11, "code": "(", "name": "销售部"}, {"userId": 12, "code": "((", "name": "华北区"}],
     "contacts": [{"userId": 101, "group": "(", "name": "张伟", "sex": "女", "mobile": "13800001234",
                   "company": "北京星辰贸易", "birthday": "1985-03-12"},
                  {"userId": 102, "group": "(", "name": "王芳", "sex": "男", "mobile": "12345"},
                  {"userId": 103, "group": "(", "name": "赵磊", "mobile": "123"},
                  {"userId": 104, "group": "((", "name": "吴敏", "mobile": "13500135009"},
                  {"userId": 105, "group": "", "name": "孙丽", "mobile": "13500135010"}]},
   "accounts": [
     {"user": "Admin", "password": "demo123", "userId": 1001, "role": 0, "rights": "0x1BF7FF", "userCredit": -1},
     {"user": "hide", "password": "h1", "userId": 1005, "role": 2, "rights": "0x7C583", "userCredit": -1}]}]})json";

class PublicPage : public testing::Test {
protected:
    // The pages are registered before the client is created so that its base view can find them.
    // The prompt record is reset last, so that Recorded() holds only what the test itself causes.
    void LogIn(const QString& user, const QString& password)
    {
        books::RegisterBookPages();
        client = std::make_unique<sessiontest::Client>(kBook);
        ASSERT_TRUE(client->LogInSettled(100000, user, password));
        tree = client->frame->GetFuncView();
        ASSERT_NE(tree, nullptr);
        tree->expandAll();
        Prompts::ResetScript();
    }
    // Page registrations are static and outlive a test, so they are cleared here; the client and
    // its views go first, and the next LogIn registers the pages again.
    void TearDown() override
    {
        client.reset();
        CBaseView::ClearPageRegistrations();
    }
    CBaseView* Host() const { return client->frame->GetBaseView(); }
    // Changing the current item is all a test does to switch pages; the tree's selection handling
    // does the rest.
    void Select(QTreeWidgetItem* node)
    {
        ASSERT_NE(node, nullptr);
        tree->setCurrentItem(node);
    }
    bool Run(const QString& sql)
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        return rs.Open(sql);
    }
    // Adds rows under the group code ')', which no downloaded group has, so they count towards the
    // capacity without belonging to a listed group. A single transaction spares a commit for each
    // of several hundred inserts.
    void AddRows(int count)
    {
        client->frame->GetDatabase()->BeginTrans();
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(Run(QStringLiteral("insert into gaddress (UserID, UserType, GroupID, Name) values (%1, '1', ')', 'x')")
                                .arg(5000 + ++added)));
        client->frame->GetDatabase()->CommitTrans();
    }

    std::unique_ptr<sessiontest::Client> client;
    CFuncView* tree = nullptr;
    // Kept across AddRows calls so that UserIDs do not repeat: 492 rows take 5001 to 5492 and the
    // next call starts at 5493.
    int added = 0;
};

TEST_F(PublicPage, HiddenNumbersAreListedMaskedFromTheDownloadedBook)
{
    LogIn(QStringLiteral("hide"), QStringLiteral("h1"));
    ASSERT_TRUE(client->frame->IsNumberHidden());
    Select(tree->FindNodeByData(tree->NodeItem(Node::PublicBook), 11));
    EXPECT_EQ(Host()->CurrentPage(), 34);
    auto* page = Host()->PageAs<CFGAddress2>(34);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(Column(page->List(), 1), (QStringList{QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("赵磊")}));
    // The mask keeps the first four digits, puts four stars and then shows what follows the eighth
    // digit: 13800001234 becomes 1380****234. A number of five digits still gets all four stars,
    // and one of three digits has nothing to hide.
    EXPECT_EQ(Column(page->List(), 3),
              (QStringList{QStringLiteral("1380****234"), QStringLiteral("1234****"), QStringLiteral("123")}));
    EXPECT_EQ(Column(page->List(), 5), (QStringList{QStringLiteral("1985.03.12"), QString(), QString()}));
    EXPECT_EQ(Column(page->List(), 6), (QStringList{QStringLiteral("北京星辰贸易"), QString(), QString()}));
    // Contact 104 belongs to the subgroup "((" and is left out: selecting a group lists its own
    // contacts, not those of the groups below it.
    EXPECT_EQ(ItemData(page->List()), (QList<int>{101, 102, 103}));
    QList<int> images;
    for (int row = 0; row < 3; ++row)
        images << page->List()->GetItemImage(row);
    // The image follows the sex field; contact 103 has none in the book and gets the unknown
    // image.
    EXPECT_EQ(images, (QList<int>{books::IMAGE_FEMALE, books::IMAGE_MALE, books::IMAGE_UNKNOWN}));
    EXPECT_EQ(page->GroupPath(), QStringLiteral("公用通讯录\\销售部"));
    booktest::Shot(page, QStringLiteral("public-page"));

    // A row waiting for its reply shows the lock, then its own image again.
    ASSERT_TRUE(page->SetRowLocked(0, true));
    EXPECT_EQ(page->List()->GetItemImage(0), books::IMAGE_LOCKED);
    ASSERT_TRUE(page->SetRowLocked(0, false));
    EXPECT_EQ(page->List()->GetItemImage(0), books::IMAGE_FEMALE);

    // The personal book's root reaches its own page.
    Select(tree->NodeItem(Node::PersonalBook));
    EXPECT_EQ(Host()->CurrentPage(), 2);
    auto* personal = Host()->PageAs<CFPAddress>(2);
    ASSERT_NE(personal, nullptr);
    // -1 is the UserID that stands for the top of a book, as opposed to one of its groups.
    EXPECT_EQ(personal->CurrentGroupUserID(), -1);
    EXPECT_FALSE(page->isVisible());
}

TEST_F(PublicPage, NumbersAreShownWholeToAnAccountThatMayModify)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    Select(tree->FindNodeByData(tree->NodeItem(Node::PublicBook), 11));
    auto* page = Host()->PageAs<CFGAddress2>(34);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Column(page->List(), 3),
              (QStringList{QStringLiteral("13800001234"), QStringLiteral("12345"), QStringLiteral("123")}));
    // The top of the book lists the contact without a group only.
    Select(tree->NodeItem(Node::PublicBook));
    // The page object is the same one as before, now listing the top of the book.
    EXPECT_EQ(ItemData(page->List()), (QList<int>{105}));
}

TEST_F(PublicPage, CapacityCountsEveryRowGroupsToo)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    auto* page = Host()->PageAs<CFGAddress2>(34);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(client->Count(QStringLiteral("select count(*) from gaddress")), 7);   // 2 groups, 5 contacts

    client->frame->m_loginExt.PublicBookCapacity = 500;
    // Brings the table to 499 rows, one below the capacity. The single row added next makes 500,
    // and reaching the capacity already counts as full.
    AddRows(499 - 7);
    EXPECT_FALSE(page->CheckCapacity(true));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    AddRows(1);
    // True means that the book is full. The argument asks for the message box; the calls with
    // false below give the same answer silently, so the record still holds one prompt at the end.
    EXPECT_TRUE(page->CheckCapacity(true));
    const QList<platform::PromptRecord> told = Prompts::Recorded();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].text, QStringLiteral("你的公用通讯录容量已达上限，不能继续添加，请联系服务提供商！"));
    EXPECT_EQ(told[0].caption, QStringLiteral("错误"));
    // The type also carries bits other than the icon, so the icon is masked out before comparing.
    EXPECT_EQ(told[0].type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));

    // A negative capacity from the server means 500; 0 refuses even an empty book.
    client->frame->m_loginExt.PublicBookCapacity = -1;
    // The table still holds exactly 500 rows here, so a capacity read as 500 is already used up.
    EXPECT_TRUE(page->CheckCapacity(false));
    ASSERT_TRUE(Run(QStringLiteral("delete from gaddress")));
    client->frame->m_loginExt.PublicBookCapacity = 0;
    EXPECT_TRUE(page->CheckCapacity(false));
    client->frame->m_loginExt.PublicBookCapacity = 1;
    // The table is empty by now, and 0 rows are below a capacity of 1, so adding is allowed again.
    EXPECT_FALSE(page->CheckCapacity(false));
    EXPECT_EQ(Prompts::Recorded().size(), 1);
}

}  // namespace
