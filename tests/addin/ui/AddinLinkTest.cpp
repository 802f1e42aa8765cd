// The spreadsheet add-in's link as the add-in sees it: another program on the local socket
// that opens, hears how the login goes, asks for the personal groups and hands over numbers
// and contacts; other connections and silent or vanished add-ins.
#include "AddinPeer.h"
#include "addin/ContactsBlock.h"
#include "postlogin/ui/SessionFixture.h"

#include "platform/Prompt.h"
#include "shell/ShellMessages.h"
#include "shell/WideField.h"
#include "addin/ui/AddinLinkHost.h"
#include "addin/ui/AddinStatus.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/service/AddinRegistration.h"
#include "shell/session/ui/FuncView.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinSms.h"
#include "ui/NextModal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTreeWidgetItemIterator>
#include <QtEndian>

#include <sys/stat.h>

#include <cstring>

using addin::AddinFrame;
using addintest::AddinPeer;
using sessiontest::Client;
using testlink::WaitUntil;

namespace {

constexpr uint32_t kOpen = addin::kMsgOpen;

// Gives each test a client of its own, a scripted SMS platform and a listening link, but no login:
// tests call LogIn themselves, because several of them need an add-in that opens first. The add-in
// side is an AddinPeer on its own thread, while the client runs on the test's thread, so waiting
// for the peer must keep the client's events going.
class AddinLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Send list registrations and the prompt script outlive a single client, so they are reset
        // before each test as well as after it; otherwise one test's leftovers would reach the
        // next.
        sendlist::ClearSendListRegistrations();
        sms::RegisterSmsSendList();
        platform::Prompts::ResetScript();
        client = std::make_unique<Client>();
        script = std::make_shared<standin::SmsSubmitScript>();
        standin::InstallSmsSubmit(client->server, script);
        addin::RegisterAddinStatus(client->frame);
        link = addin::RegisterAddinLink(client->frame);
        // The link listens from registration on, before any login, which is what lets a peer
        // connect to a client that is still logged out.
        ASSERT_TRUE(link->IsListening());
        // The test add-in answers at once; a loaded machine may still take it a while.
        link->SetSendWait(20000);
    }
    void TearDown() override
    {
        // The client is destroyed while the send list registrations still stand; they are cleared
        // only afterwards.
        client.reset();
        sendlist::ClearSendListRegistrations();
        platform::Prompts::ResetScript();
    }
    void LogIn(const char* user = "Admin", const char* password = "demo123")
    {
        ASSERT_TRUE(client->LogInSettled(100000, QString::fromUtf8(user), QString::fromUtf8(password)));
        ASSERT_TRUE(client->LoginRepliesTaken());
    }
    DLG_Send* SmsList() const
    {
        // Null when the frame has no SMS list or the list is of another type.
        return dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS));
    }
    int Count(const QString& sql) const { return client->Count(sql); }
    static void ExpectMessage(const AddinFrame& f, uint32_t message, int64_t lParam)
    {
        EXPECT_EQ(f.message, message);
        // The client runs inside the test process, so the process id it puts in wParam is the
        // test's own.
        EXPECT_EQ(f.wParam, QCoreApplication::applicationPid());
        EXPECT_EQ(f.lParam, lParam);
        EXPECT_EQ(f.data.size(), 0);
    }

    // The add-in's group request and the block the client sent it for it.
    static AddinFrame AskGroups(AddinPeer& peer, int64_t window)
    {
        // The client sends the block while it is still handling the request, so the block is
        // recorded before the request's answer comes back. That is why the count is compared right
        // after Call, with no waiting.
        const size_t before = peer.Received().size();
        EXPECT_EQ(peer.Call(WM_ADDIN_GET_GROUPS, window), 1);
        const std::vector<AddinFrame> received = peer.Received();
        EXPECT_EQ(received.size(), before + 1);
        // EXPECT_EQ does not stop the helper, and back() on an empty vector is undefined, so a
        // wrong count returns an empty frame here.
        if (received.size() != before + 1)
            return {};
        EXPECT_EQ(received.back().message, addin::kMsgCopyData);
        EXPECT_EQ(received.back().dwData, addin::ADDIN_DATA_GROUPS);
        return received.back();
    }

    std::unique_ptr<Client> client;
    std::shared_ptr<standin::SmsSubmitScript> script;
    // Not deleted by the fixture; it comes from RegisterAddinLink and is used only while the
    // client lives.
    addin::AddinLink* link = nullptr;
};

// Packs the records back to back with no head; unlike a contacts block, the count travels only in
// the frame's wParam.
QByteArray Numbers(const std::vector<QString>& numbers)
{
    QByteArray block;
    for (const QString& n : numbers) {
        const RecipientRecord r = MakeRecipient(QStringLiteral("客户"), {}, n, {}, {});
        block.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    return block;
}

}  // namespace

TEST_F(AddinLinkTest, AnOpenBeforeLoginHearsNotReadyAtOnceAndReadyWithTheMaskAtTheEnd)
{
    AddinPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    EXPECT_EQ(peer.Call(kOpen, 0), 0);   // no window: nothing kept, nothing sent
    EXPECT_EQ(peer.Call(kOpen, 77), 1);
    // No wait is needed: the not-ready message goes out while the open is being handled, so it is
    // in the record before Call returns.
    ASSERT_EQ(peer.Received().size(), 1u);
    ExpectMessage(peer.Received()[0], WM_ADDIN_NOT_READY, 0);

    LogIn("pub", "p1");   // an account without the personal book
    // This message follows the login and not a call of the peer, so the test has to wait for it.
    ASSERT_TRUE(WaitUntil([&] { return peer.Received().size() == 2; }));
    ExpectMessage(peer.Received()[1], WM_ADDIN_READY, addin::kAddinNoPersonalBook);

    // Its group request: count 0 and no data.
    const AddinFrame groups = AskGroups(peer, 77);
    EXPECT_EQ(groups.wParam, 0);
    EXPECT_TRUE(groups.data.isEmpty());
}

TEST_F(AddinLinkTest, ACancelledLoginTellsTheAddin)
{
    AddinPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    EXPECT_EQ(peer.Call(kOpen, 78), 1);
    // Must be set up before OnTimer(1), which brings up the login dialog; the rejection stands for
    // the user cancelling it.
    testui::OnNextModal([](QDialog* dialog) { dialog->reject(); });
    client->frame->OnTimer(1);
    // Objects handed to deleteLater would otherwise wait for the event loop; this deletes them
    // now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(WaitUntil([&] { return peer.Received().size() == 2; }));
    ExpectMessage(peer.Received()[1], WM_ADDIN_CANCELLED, 0);
    EXPECT_TRUE(WaitUntil([&] { return peer.Closed(); }));   // the program ended
}

TEST_F(AddinLinkTest, AnOpenWhileLoggedInShowsTheWindowAndTheMaskHasTheSendingList)
{
    LogIn();
    DLG_Send* list = SmsList();
    ASSERT_NE(list, nullptr);
    // With no answer from the platform the submit stays open, so the list is still sending when
    // the add-in opens and the mask has something to show.
    script->SetSilent(true);
    const RecipientRecord row = MakeRecipient(QStringLiteral("客户"), {}, QStringLiteral("13800000009"), {}, {});
    list->AddRecipients(1, &row);
    list->SetMessageText(QStringLiteral("通知"));
    list->OnSendButton();
    ASSERT_TRUE(list->IsSending());
    // Hidden on purpose, so that the visibility check at the end proves that the open brought the
    // window back.
    client->frame->hide();   // in the tray

    AddinPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    EXPECT_EQ(peer.Call(kOpen, 90), 1);
    ASSERT_EQ(peer.Received().size(), 1u);
    ExpectMessage(peer.Received()[0], WM_ADDIN_READY, addin::kAddinSmsListSending);
    EXPECT_TRUE(client->frame->isVisible());
}

TEST_F(AddinLinkTest, TheGroupListStartsWithTheRootInPreOrder)
{
    LogIn();
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        // The group codes carry the nesting: "((" begins with "(", so 同学 lies under 朋友, while ")"
        // starts a second branch directly under the root.
        for (const auto& [id, code, name] : std::vector<std::tuple<int, const char*, const char*>>{
                 {11, "(", "朋友"}, {12, "((", "同学"}, {13, ")", "客户"}})
            ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into paddress (UserID, UserType, GroupID, Name) values (?, '0', ?, ?)"),
                                    {CAdoVariant(int32_t(id)), CAdoVariant(QString::fromUtf8(code)),
                                     CAdoVariant(QString::fromUtf8(name))}));
    }
    CFuncView* tree = client->frame->GetFuncView();
    tree->BuildTree();
    // Counts every item of the whole tree, not only the personal groups. The block has room for
    // that many entries, while its wParam gives just the 4 that are filled: the root and three
    // groups.
    int items = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++items;

    AddinPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_EQ(peer.Call(kOpen, 91), 1);
    const AddinFrame block = AskGroups(peer, 91);
    ASSERT_EQ(block.wParam, 4);
    ASSERT_EQ(block.data.size(), qsizetype(items * sizeof(TreeGroupEntry)));
    std::vector<TreeGroupEntry> entries(static_cast<size_t>(items));
    std::memcpy(entries.data(), block.data.constData(), size_t(block.data.size()));
    struct Seen {
        int parent;   // index of the parent entry, -1 for none
        int32_t data;
        QString text;
    };
    // Pre-order means that a parent comes before its children, so each parent index points back.
    // Entry 2, 同学, names entry 1 as its parent, and its ParentNode must equal the Node of entry 1.
    // The root carries -1 as its data, the others their UserID.
    const Seen expected[] = {{-1, -1, QStringLiteral("私人通讯录")},
                             {0, 11, QStringLiteral("朋友")},
                             {1, 12, QStringLiteral("同学")},
                             {0, 13, QStringLiteral("客户")}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Node values are not fixed, so they are compared only with each other; 0 is kept for "no
        // parent", which is why no entry may have 0 as its own Node.
        const uint32_t parent = expected[i].parent < 0 ? 0u : entries[size_t(expected[i].parent)].Node;
        EXPECT_EQ(entries[size_t(i)].ParentNode, parent);
        EXPECT_NE(entries[size_t(i)].Node, 0u);
        EXPECT_EQ(entries[size_t(i)].ItemData, expected[i].data);
        EXPECT_EQ(shell::GetWide(entries[size_t(i)].Text), expected[i].text);
    }
    // The entries past the filled ones are zero.
    EXPECT_EQ(block.data.mid(4 * qsizetype(sizeof(TreeGroupEntry))), QByteArray(block.data.size() - 4 * 140, '\0'));
}

TEST_F(AddinLinkTest, ContactsAndNumbersReachTheBookAndTheSendList)
{
    LogIn();
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        // Has the same mobile as the first person handed over below, so with skip existing set
        // that person is left out and only O'Neil is added.
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into paddress (UserID, UserType, Name, Mobile) values (5, '1', ?, ?)"),
                                {CAdoVariant(QStringLiteral("旧")), CAdoVariant(QStringLiteral("13900000001"))}));
    }
    AddinPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    ASSERT_EQ(peer.Call(kOpen, 92), 1);

    const std::vector<addintest::Person> people{{u"甲", u"13900000001"}, {u"O'Neil", u"13900000002"}};
    EXPECT_EQ(peer.Call(addin::kMsgCopyData, 2, addin::ADDIN_DATA_CONTACTS, addintest::ContactsBlock(2, -1, true, people)), 1);
    // The block says UserType "0", UserID 999 and a junk group, yet the row is stored with
    // UserType '1': for target -1 the client sets the type itself. The apostrophe in the name must
    // arrive unchanged.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from paddress where Name='O''Neil' and Mobile='13900000002' "
                                   "and UserType='1'")),
              1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from paddress where Mobile='13900000001'")), 1);
    // A count unlike wParam, an unknown group, a short block: 0 and no row.
    const int before = Count(QStringLiteral("select count(*) from paddress"));
    // Skip existing is off in these three calls, so a block that was accepted by mistake would add
    // both people and change the row count.
    EXPECT_EQ(peer.Call(addin::kMsgCopyData, 3, addin::ADDIN_DATA_CONTACTS, addintest::ContactsBlock(2, -1, false, people)), 0);
    EXPECT_EQ(peer.Call(addin::kMsgCopyData, 2, addin::ADDIN_DATA_CONTACTS, addintest::ContactsBlock(2, 4242, false, people)), 0);
    EXPECT_EQ(peer.Call(addin::kMsgCopyData, 2, addin::ADDIN_DATA_CONTACTS,
                        addintest::ContactsBlock(2, -1, false, people).chopped(1)),
              0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from paddress")), before);

    // Numbers go through the send list's own checks: a bad number stays out, a repeat is asked
    // about and left out when refused.
    const QByteArray numbers = Numbers({QStringLiteral("13800138000"), QStringLiteral("13800138000"), QStringLiteral("123")});
    // One byte short refuses the whole block: not even the complete first record gets into the
    // list.
    EXPECT_EQ(peer.Call(addin::kMsgCopyData, 3, addin::ADDIN_DATA_NUMBERS, numbers.chopped(1)), 0);
    EXPECT_EQ(SmsList()->RowCount(), 0);
    // Answers the question about the repeated number with a refusal. It has to be in place before
    // the call, since the question comes up while the block is being handled.
    testui::OnNextModal([](QDialog* dialog) { dialog->reject(); });
    // The answer is 0 although one of the three numbers went in, so the row count is what shows
    // the result.
    EXPECT_EQ(peer.Call(addin::kMsgCopyData, 3, addin::ADDIN_DATA_NUMBERS, numbers), 0);
    ASSERT_EQ(SmsList()->RowCount(), 1);
    EXPECT_EQ(shell::GetWide(SmsList()->GetRecipientAt(0).Mobile), QStringLiteral("13800138000"));
    EXPECT_TRUE(SmsList()->isVisible());
    EXPECT_EQ(peer.Call(addin::kMsgCopyData, 1, 4711, numbers.left(2260)), 0);   // unknown block
    EXPECT_EQ(SmsList()->RowCount(), 1);
}

TEST_F(AddinLinkTest, OnlyTheConnectionThatOpenedIsServed)
{
    LogIn();
    AddinPeer first;
    ASSERT_TRUE(first.WaitConnected());
    ASSERT_EQ(first.Call(kOpen, 93), 1);
    AddinPeer second;
    ASSERT_TRUE(second.WaitConnected());
    const std::vector<addintest::Person> one{{u"乙", u"13900000003"}};
    const int rows = Count(QStringLiteral("select count(*) from paddress"));
    // The second peer names the same window, 93, as the first, so the refusal depends on the
    // connection and not on the window number.
    EXPECT_EQ(second.Call(WM_ADDIN_GET_GROUPS, 93), 0);
    EXPECT_EQ(second.Call(addin::kMsgCopyData, 1, addin::ADDIN_DATA_CONTACTS, addintest::ContactsBlock(1, -1, false, one)), 0);
    EXPECT_EQ(second.Call(addin::kMsgCopyData, 1, addin::ADDIN_DATA_NUMBERS, Numbers({QStringLiteral("13800138001")})), 0);
    EXPECT_TRUE(second.Received().empty());
    EXPECT_EQ(first.Received().size(), 1u);   // its ready message only
    EXPECT_EQ(Count(QStringLiteral("select count(*) from paddress")), rows);
    EXPECT_EQ(SmsList()->RowCount(), 0);

    // A later open takes the add-in over; the first connection is no longer answered.
    EXPECT_EQ(second.Call(kOpen, 93), 1);
    EXPECT_EQ(first.Call(WM_ADDIN_GET_GROUPS, 93), 0);
    EXPECT_EQ(AskGroups(second, 93).wParam, 1);   // the root alone: the book has no groups
}

TEST_F(AddinLinkTest, ASilentOrVanishedAddinDoesNotHoldTheClient)
{
    auto peer = std::make_unique<AddinPeer>();
    ASSERT_TRUE(peer->WaitConnected());
    // The open comes before the silence because the client sends its not-ready message during the
    // open and waits for the reply to it.
    ASSERT_EQ(peer->Call(kOpen, 94), 1);
    peer->SetSilent(true);
    // SetUp raised the wait to 20 seconds; going back to kSendWaitMs lets Send give up after the
    // usual time.
    link->SetSendWait(addin::kSendWaitMs);
    AddinFrame ready;
    ready.message = WM_ADDIN_READY;
    EXPECT_EQ(link->Send(94, ready), std::nullopt);
    EXPECT_EQ(link->ConnectionCount(), 0);   // closed: a late answer cannot be mistaken
    EXPECT_TRUE(WaitUntil([&] { return peer->Closed(); }));

    peer = std::make_unique<AddinPeer>();
    ASSERT_TRUE(peer->WaitConnected());
    ASSERT_EQ(peer->Call(kOpen, 95), 1);
    // Ends the peer's thread, and its socket, a local of that thread, closes with it. The client
    // sees only a lost connection, with no farewell frame.
    peer.reset();
    EXPECT_TRUE(WaitUntil([&] { return link->ConnectionCount() == 0; }));
    EXPECT_EQ(link->Send(95, ready), std::nullopt);
    EXPECT_EQ(link->Send(12345, ready), std::nullopt);   // nobody has that window

    // The login still ends as usual and tells nobody.
    LogIn();
}

TEST_F(AddinLinkTest, ItListensOnlyWhileTheAddinIsOnInAPrivateFolder)
{
    // "run/addin" in the data folder names the socket, which lies in a folder of its own.
    const QFileInfo name(addin::AddinSocketPath());
    EXPECT_EQ(QFileInfo(name.absolutePath()).fileName(), QStringLiteral("run"));
    EXPECT_TRUE(name.isSymLink());
    // The target of the link, which must be the very path the client listens on.
    const QString path = addintest::AddinSocket();
    EXPECT_EQ(path, addin::AddinListenPath());
    for (const QString& folder : {name.absolutePath(), QFileInfo(path).absolutePath()}) {
        SCOPED_TRACE(folder.toStdString());
        struct stat st {};
        // lstat does not follow links, so a link that points to a directory would not pass as one.
        // Mode 0700 leaves both folders to their owner alone.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }

    AddinPeer peer;
    ASSERT_TRUE(peer.WaitConnected());
    // Switching off takes effect on a running client: it stops listening, drops the connected peer
    // and removes both the name and the socket.
    service::RegisterAddin(false);
    EXPECT_FALSE(link->IsListening());
    EXPECT_TRUE(WaitUntil([&] { return peer.Closed(); }));
    // Asks for the link itself, because QFileInfo::exists follows it and would also report false
    // for a leftover link whose target is gone.
    EXPECT_FALSE(QFileInfo(addin::AddinSocketPath()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path));
    AddinPeer refused;
    EXPECT_FALSE(refused.WaitConnected());
    service::RegisterAddin(true);
    EXPECT_TRUE(link->IsListening());
    AddinPeer again;
    EXPECT_TRUE(again.WaitConnected());
    service::ResetAddinRegistration();

    // A frame that claims more than a block may hold closes its connection.
    QByteArray huge = addin::EncodeFrame(AddinFrame{});
    huge[0] = 1;
    // The length at byte 24 claims one byte more than the limit, and none of that data is ever
    // sent, so the connection has to close on the claim alone.
    qToLittleEndian<uint32_t>(addin::kMaxFrameData + 1, huge.data() + 24);
    QLocalSocket raw;
    // The path was read before the switch off and on, so connecting by it also shows that the
    // socket came back in the same place.
    raw.connectToServer(path);
    ASSERT_TRUE(raw.waitForConnected(5000));
    // The two are `again` and this raw socket; the first peer was dropped at the switch-off. Going
    // down to 1 afterwards means that only the offending connection is closed.
    ASSERT_TRUE(WaitUntil([&] { return link->ConnectionCount() == 2; }));
    raw.write(huge);
    raw.flush();
    EXPECT_TRUE(WaitUntil([&] { return link->ConnectionCount() == 1; }));
}

TEST(AddinLinkSettings, TheAddinSwitchedOffMeansNoSocket)
{
    Client c;
    // Set before the link is registered, so registration itself must heed the setting and create
    // nothing.
    c.frame->Settings().AddinOff = 1;
    addin::AddinLink* link = addin::RegisterAddinLink(c.frame);
    EXPECT_FALSE(link->IsListening());
    EXPECT_FALSE(QFileInfo::exists(addin::AddinSocketPath()));
}
