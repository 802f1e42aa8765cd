// The public book page against the platform stand-in: a contact added and contacts deleted
// reach the server's book, and the client's list and table follow the replies.
#include "books/ui/BookTestUtil.h"
#include "postlogin/ui/SessionFixture.h"

#include "books/ui/CFGAddress2.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "shell/session/FuncTree.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "standin/StandinPublicBookServer.h"

using booktest::ItemData;
using platform::Prompts;
using session::Node;

namespace {

// The contacts name their group by its code "(" and not by its userId 11. The highest id here is
// 103, which the check on the new contact's id relies on.
const QByteArray kServerBook = R"json({"enterprises": [
  {"corpId": 100000,
   "publicBook": {
     "groups": [{"userId": 11, "code": "(", "name": "销售部"}],
     "contacts": [{"userId": 101, "group": "(", "name": "张伟", "mobile": "13800001234"},
                  {"userId": 102, "group": "(", "name": "王芳", "mobile": "13800001235"},
                  {"userId": 103, "group": "(", "name": "赵磊", "mobile": "13800001236"}]},
   "accounts": [
     {"user": "Admin", "password": "demo123", "userId": 1001, "role": 0, "rights": "0x1BF7FF", "userCredit": -1}]}]})json";

TEST(PublicBookServer, AddedAndDeletedContactsReachTheServersBookAndTheList)
{
    books::RegisterBookPages();
    auto client = std::make_unique<sessiontest::Client>(kServerBook);
    ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // The limit must leave room for a fourth contact beside the three downloaded ones.
    client->frame->m_loginExt.PublicBookCapacity = 100;
    auto changes = std::make_shared<standin::PublicBookChanges>();
    // The server will refuse to delete 102, so one run covers both a deletion that succeeds and
    // one that fails.
    changes->refused.insert(102);
    standin::InstallPublicBookChanges(client->server, client->books, changes);
    CFuncView* tree = client->frame->GetFuncView();
    tree->expandAll();
    // Selecting the node whose data is 11 brings up that group, so the list starts with its three
    // contacts.
    tree->setCurrentItem(tree->FindNodeByData(tree->NodeItem(Node::PublicBook), 11));
    auto* page = client->frame->GetBaseView()->PageAs<CFGAddress2>(34);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->List()->GetItemCount(), 3);

    GAddressRecord typed = EmptyGAddressRecord();
    shell::SetWide(typed.Name, u"孙丽");
    shell::SetWide(typed.Mobile, u"13900000001");
    ASSERT_TRUE(page->AddContact(typed));
    // The new row appears only once the reply has been handled in the event loop, so the test has
    // to wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->List()->GetItemCount() == 4; }, 20000));
    const int newId = ItemData(page->List()).back();
    EXPECT_GT(newId, 103);

    Prompts::SetScripted(true);
    Prompts::ResetScript();
    page->List()->SelectAll();
    // Row 3 is the contact just added, which leaves 101, 102 and 103 selected.
    page->List()->UnselectItem(3);   // keep the new contact
    ASSERT_EQ(page->List()->GetSelectedCount(), 3);
    // The answer has to be queued before DeleteSelected, which asks for confirmation.
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(page->DeleteSelected());
    // Four rows less 101 and 103 make two: 102 was refused and the new contact was never selected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->List()->GetItemCount() == 2; }, 20000));
    EXPECT_EQ(ItemData(page->List()), (QList<int>{102, newId}));
    // Row 0 is 102, and a refused row must not be left showing the locked image.
    EXPECT_NE(page->List()->GetItemImage(0), books::IMAGE_LOCKED);

    // A new download gives the same book.
    ASSERT_TRUE(client->frame->SyncPublicBook(true));
    // Reading the table after the download shows that the server's own book changed, not just the
    // client's copy.
    CAdoRecordSet rs(client->frame->GetDatabase());
    ASSERT_TRUE(rs.Open(QStringLiteral("select UserID from gaddress where UserType='1' order by UserID")));
    QList<int> ids;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int32_t id = 0;
        rs.GetCollect(QStringLiteral("UserID"), id);
        ids << id;
    }
    EXPECT_EQ(ids, (QList<int>{102, newId}));
    Prompts::ResetScript();
    // The client and its pages go first, then the page registrations made at the start, which
    // would otherwise outlive this test.
    client.reset();
    CBaseView::ClearPageRegistrations();
}

}  // namespace
