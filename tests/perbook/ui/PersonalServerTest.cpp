// The personal book's and the tree's book commands against the platform stand-in: a public
// group renamed through the server, and the number regions refreshed in batches.
#include "ui/NextModal.h"
#include "books/ui/BookTestUtil.h"
#include "postlogin/ui/SessionFixture.h"
#include "lib/ThreadLock.h"

#include "books/ui/CFPAddress.h"
#include "foundation/database/DatabasePassword.h"
#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "standin/StandinPersonalBook.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using platform::Prompts;
using session::Node;

namespace {

const QByteArray kBook = R"json({"enterprises": [
  {"corpId": 100000,
   "publicBook": {
     "groups": [{"userId": 100011, "code": "(", "name": "销售部"}, {"userId": 99, "code": ")", "name": "技术部"}],
     "contacts": [{"userId": 100101, "group": "(", "name": "张伟", "mobile": "13800001234"}]},
   "accounts": [
     {"user": "Admin", "password": "demo123", "userId": 1001, "role": 0, "rights": "0x1BF7FF", "userCredit": -1}]}]})json";

class PersonalServer : public testing::Test {
protected:
    void SetUp() override
    {
        books::RegisterBookPages();
        client = std::make_unique<sessiontest::Client>(kBook);
        // A failed login ends SetUp here, and the test body is then not run, so no test works with
        // an unset tree or page.
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        tree = client->frame->GetFuncView();
        tree->expandAll();
        // The personal page carries the tree's book commands.
        page = client->frame->GetBaseView()->PageAs<CFPAddress>(2);
        ASSERT_NE(page, nullptr);
        Prompts::SetScripted(true);
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        Prompts::ResetScript();
        // The client goes first, so the page registrations outlast the frame that uses them.
        client.reset();
        CBaseView::ClearPageRegistrations();
    }

    // Gives the matching requests in the order recorded. They pile up until ClearRecord, so a
    // later count includes earlier commands.
    QList<standin::Request> Received(uint32_t code)
    {
        QList<standin::Request> found;
        for (const standin::Request& r : client->server.Requests())
            if (r.head.Command == code)
                found.append(r);
        return found;
    }

    std::unique_ptr<sessiontest::Client> client;
    // Both pointers refer to objects inside the client's frame and are dead once the client is
    // reset.
    CFuncView* tree = nullptr;
    CFPAddress* page = nullptr;
};

TEST_F(PersonalServer, APublicGroupRenamedThroughTheServer)
{
    QTreeWidgetItem* node = tree->FindNodeByData(tree->NodeItem(Node::PublicBook), 100011);
    ASSERT_NE(node, nullptr);
    // Set up before the key press, because the dialog is modal and the key press does not return
    // until it is closed.
    testui::OnNextModal([](QDialog* opened) {
        auto* dialog = qobject_cast<DLG_Group_Modify*>(opened);
        ASSERT_NE(dialog, nullptr);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Group_Modify::IDC_GROUP_NAME)->setText(QStringLiteral("销售中心"));
        dialog->accept();
    });
    tree->setCurrentItem(node);
    QTest::keyClick(tree, Qt::Key_Space);
    // The new name comes with the server's reply, so the node text is polled for up to 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return node->text(0) == QStringLiteral("销售中心"); }, 20000));
    const QList<standin::Request> sent = Received(CMD_MODIFY_PUBLIC_GROUP);
    ASSERT_EQ(sent.size(), 1);
    const QByteArray& body = sent[0].body;
    // Code and name are fields of 16 two-byte characters: 140 + 32 = 172 and 172 + 32 = 204, where
    // the user id stands.
    ASSERT_EQ(body.size(), 484);
    int32_t nodeId = 0, userId = 0;
    std::memcpy(&nodeId, body.constData() + 4, 4);
    std::memcpy(&userId, body.constData() + 204, 4);
    EXPECT_EQ(uint32_t(nodeId), CFuncView::NodeHandle(node));
    EXPECT_EQ(platform::ReadWide(body.constData() + 140, 16), QStringLiteral("("));
    EXPECT_EQ(platform::ReadWide(body.constData() + 172, 16), QStringLiteral("销售中心"));
    EXPECT_EQ(userId, 100011);
    // The rename must also reach the local table, not just the node's text.
    CAdoRecordSet rs(client->frame->GetDatabase());
    ASSERT_TRUE(rs.Open(QStringLiteral("select Name from gaddress where UserID=100011")));
    QString name;
    rs.GetValueString(0, name);
    EXPECT_EQ(name, QStringLiteral("销售中心"));

    // A group below 100000 is not renamed.
    tree->setCurrentItem(tree->FindNodeByData(tree->NodeItem(Node::PublicBook), 99));
    QTest::keyClick(tree, Qt::Key_Space);
    QTest::qWait(50);
    // The list still holds the first rename, so one request means that this key press added none.
    EXPECT_EQ(Received(CMD_MODIFY_PUBLIC_GROUP).size(), 1);
}

TEST_F(PersonalServer, RegionsRefreshedInBatchesOrStoppedByAFailure)
{
    // Shared with the server, so the test can switch it to failing later without installing it
    // again.
    auto regions = std::make_shared<standin::RegionTable>();
    regions->prefixes.insert(QStringLiteral("139"), QStringLiteral("北京移动"));
    regions->prefixes.insert(QStringLiteral("1391"), QStringLiteral("北京联通"));
    standin::InstallPersonalBook(client->server, regions);
    CAdoConnection* db = client->frame->GetDatabase();
    ASSERT_GE(db->BeginTrans(), 0);
    // The first 100 numbers start with 1391 and match both prefixes, for example 13910000000. The
    // other 150 start with 1390, for example 13900000100, and match only 139.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(db->Execute(QStringLiteral("insert into paddress (UserType, GroupID, Name, Mobile) values ('1', '', ?, ?)"),
                                {CAdoVariant(QStringLiteral("人%1").arg(i)),
                                 CAdoVariant(QStringLiteral("139%1%2").arg(i < 100 ? 1 : 0).arg(i, 7, 10, QLatin1Char('0')))}));
    ASSERT_TRUE(db->CommitTrans());

    tree->RunCommand(4262);
    const QList<standin::Request> sent = Received(CMD_LOOKUP_REGIONS);
    // 250 numbers go out as 100, 100 and 50. The last body is 148 + 264 * 50 = 13348 bytes.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2].body.size(), 148 + 264 * 50);
    CAdoRecordSet rs(db);
    // The table holds just the 250 inserted contacts, so a row left without a region would show up
    // as an extra group.
    ASSERT_TRUE(rs.Open(QStringLiteral("select Place, count(*) from paddress group by Place order by Place")));
    QStringList places;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString place, count;
        rs.GetValueString(0, place);
        rs.GetValueString(1, count);
        places << place + QLatin1Char('=') + count;
    }
    // The longest prefix names the region.
    EXPECT_EQ(places, (QStringList{QStringLiteral("北京移动=150"), QStringLiteral("北京联通=100")}));
    EXPECT_EQ(Prompts::Recorded().value(0).text,
              QStringLiteral("读取手机号码归属地数据完成，共刷新250条数据。\r\n请刷新后查看号段数据。"));

    {
        // The server reads this table while answering, so the flag is changed under the table's
        // lock.
        std::lock_guard guard(regions->lock);
        regions->fail = true;
    }
    Prompts::ResetScript();
    // Clearing both records makes the next counts start from zero: one request, refused, with no
    // second batch after it.
    client->server.ClearRecord();
    tree->RunCommand(4262);
    EXPECT_EQ(Received(CMD_LOOKUP_REGIONS).size(), 1);
    EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("读取手机号码归属地数据异常，请检查！"));
}


// Another connection reads the file past the busy time (the first batch of regions cannot be
// committed) or writes it (no update of the batch runs). The refresh stops there and the user
// is told why; nothing of it was stored.
TEST_F(PersonalServer, RegionsThatCannotBeStoredStopTheRefreshWithTheirCause)
{
    auto regions = std::make_shared<standin::RegionTable>();
    regions->prefixes.insert(QStringLiteral("139"), QStringLiteral("北京移动"));
    standin::InstallPersonalBook(client->server, regions);
    // Stored before the database is opened again, because the open connection keeps the busy time
    // it started with. A short time lets each blocked write fail quickly.
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    CAdoConnection* db = client->frame->GetDatabase();
    ASSERT_TRUE(db->Open(QString()));   // with the short busy time
    // 150 contacts make two batches, so a refresh that carried on after the failure would show as
    // an extra request. Their numbers all match the prefix 139, so the lookup itself has an answer
    // for each.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(db->Execute(QStringLiteral("insert into paddress (UserType, GroupID, Name, Mobile) values ('1', '', ?, ?)"),
                                {CAdoVariant(QStringLiteral("人%1").arg(i)),
                                 CAdoVariant(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')))}));
    for (const bool writeLock : {false, true}) {
        SCOPED_TRACE(writeLock ? "write lock" : "read lock");
        // In SQLite a plain BEGIN takes no lock; the SELECT after it takes the read lock, which is
        // then held until the transaction ends.
        testenv::ThreadLock lock(db->Object()->Path(), foundation::LocalDatabasePassword(),
                                 writeLock ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM paddress");
        ASSERT_TRUE(lock.Holding());

        // Prompts are not cleared between the passes, so the position splits off those of this
        // pass.
        const qsizetype before = Prompts::Recorded().size();
        tree->RunCommand(4262);
        lock.Release();
        // The count runs over both passes: one request in the first, and one more in the second
        // makes two.
        EXPECT_EQ(Received(CMD_LOOKUP_REGIONS).size(), writeLock ? 2 : 1);
        const QList<platform::PromptRecord> shown = Prompts::Recorded().mid(before);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("手机号码归属地数据未能保存到数据库，刷新已停止。\r\n错误原因：")))
            << shown[0].text.toStdString();
        EXPECT_TRUE(shown[0].text.contains(QLatin1String("database is locked"))) << shown[0].text.toStdString();
        EXPECT_EQ(shown[0].caption, QStringLiteral("错误"));
        CAdoRecordSet rs(db);
        ASSERT_TRUE(rs.Open(QStringLiteral("select count(*) from paddress where length(Place)>0")));
        QString placed;
        rs.GetValueString(0, placed);
        EXPECT_EQ(placed, QStringLiteral("0"));
        // A transaction left open by the failed batch would keep the next refresh from starting
        // its own.
        EXPECT_EQ(db->Object()->TransactionLevel(), 0);
    }
}

}  // namespace
