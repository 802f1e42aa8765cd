// The groups page (65) and the group log page (66, 67) in a logged-in client against the
// platform stand-in: the group list and the requests that change it, text and picture sends as
// the platform receives them, received messages with the chat windows and the blinking tray,
// the status refresh of a long log and the number download.
#include "lib/SmallDisk.h"
#include "ui/Shot.h"
#include <QHeaderView>
#include <QTableView>
#include "ui/PageChecks.h"
#include "support/BodyFields.h"
#include "postlogin/ui/SessionFixture.h"

#include "FakeGroupDialogs.h"
#include "foundation/Base64Coding.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoTransaction.h"
#include "services/groupmsg/WLLogStore.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "services/groupmsg/ui/CFWLBox_Log.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/TrayIcon.h"
#include "standin/StandinGroupMsg.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <cstring>

using platform::Prompts;

namespace {

constexpr int kCorp = 100000;
constexpr int kUser = 1001;

using testbody::Int;

// Starts from a zeroed record, so fields not set here are 0. The GroupID is the first four
// characters of the name: 销售群发组 gives 销售群发. The creation time is fixed, which lets a test compare
// the date column with 2026.03.01.
_ANS_WLBox_Group_SeeData Group(const QString& name, int kind, int state, int members)
{
    _ANS_WLBox_Group_SeeData g = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
    g.Kind = kind;
    g.State = state;
    g.MemberCount = members;
    shell::SetWide(g.GroupName, name);
    shell::SetWide(g.GroupID, name.left(4));
    shell::SetWide(g.Remark, QStringLiteral("备注：") + name);
    shell::SetWide(g.Creator, QStringLiteral("Admin"));
    g.CreateTime = platform::ToSystemTime(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    return g;
}

// The same length and seed give the same bytes again. Tests use a different seed for each picture,
// so bytes read from the wrong file show up in a comparison.
QByteArray RandomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, '\0');
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.generate() & 0xFF);
    return b;
}

// `name` in the test's data folder, or in `folder` when given.
QString WriteFile(const QString& name, const QByteArray& bytes, const QTemporaryDir* folder = nullptr)
{
    const QString path = folder ? folder->filePath(name) : testenv::Path(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

using testui::Shot;

// Each test gets its own logged-in client, its own desk holding the groups, tasks and messages on
// the server side, and the fake dialogs. The usual pattern is to take Mark(), act on a page, wait
// for the request or the reply, then check the request bytes, the list and the WLLog table.
class GroupPages : public testing::Test {
protected:
    void SetUp() override
    {
        // Page registrations, dialog makers and the prompt script are global, so they are set
        // before the client logs in and its pages are looked up. Clearing the registrations first
        // keeps a page from being registered on top of what an earlier test left.
        CBaseView::ClearPageRegistrations();
        groupmsg::RegisterGroupPages();
        grouptest::InstallFakeDialogs();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        desk = std::make_shared<standin::GroupMsgDesk>();
        standin::InstallGroupMsg(client->server, desk);
        // The waiting happens here: the pages are fetched after the login has settled and its
        // replies are taken, so login traffic does not mix with what a test counts from its first
        // Mark().
        ASSERT_TRUE(client->LogInSettled(kCorp, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        // Both pointers are borrowed from the client's frame and are dead once TearDown resets the
        // client.
        groups = client->frame->GetBaseView()->PageAs<CFWLBox_Group>(65);
        log = client->frame->GetBaseView()->PageAs<CFWLBox_Log>(66);
        ASSERT_TRUE(groups && log);
    }
    void TearDown() override
    {
        // Some tests freeze the clock. Giving back system time first means neither the client's
        // shutdown nor the next test runs on frozen time.
        platform::Clock::UseSystem();
        // The client goes before the chat windows that are still open. The loop takes the front
        // anew each time because the destructor of FakeChat removes the window from this very
        // list, which also ends the loop.
        client.reset();
        while (!grouptest::Chats().isEmpty())
            delete grouptest::Chats().front();
        CBaseView::ClearPageRegistrations();
        groupmsg::SetGroupDialogMakers({});
        Prompts::ResetScript();
    }

    // Bodies of the requests with this code received from `from` on.
    QList<QByteArray> Bodies(uint32_t code, int from = 0) const
    {
        QList<QByteArray> out;
        const QList<standin::Request> requests = client->server.Requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            if (requests[i].head.Command == code)
                out << requests[i].body;
        }
        return out;
    }
    int Mark() const { return client->server.RequestCount(); }
    bool WaitFor(uint32_t code, int count, int from)
    {
        // Waits up to 10 seconds for at least `count` requests. More than that also passes, so a
        // test that cares about the exact number checks the size of Bodies() afterwards.
        return testlink::WaitUntil([&] { return Bodies(code, from).size() >= count; }, 10000);
    }
    QStringList Column(CReportCtrl* list, int c) const
    {
        QStringList out;
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, c);
        return out;
    }
    QStringList Messages() const
    {
        QStringList out;
        for (const platform::PromptRecord& p : Prompts::Recorded()) {
            if (p.kind == platform::PromptKind::Message)
                out << p.text;
        }
        return out;
    }
    int Rows(const QString& where)
    {
        // The condition is pasted into the SQL text as it stands, so string values need their own
        // quotes.
        return client->Count(QStringLiteral("select count(*) from WLLog where ") + where);
    }
    // The groups page showing the seeded groups.
    void ShowGroups()
    {
        // The mark is taken before the page is shown, or a quick request could fall in front of it
        // and the wait would run out.
        const int from = Mark();
        client->frame->GetBaseView()->ShowPage(65);
        ASSERT_TRUE(WaitFor(CMD_LIST_CHAT_GROUPS, 1, from));
        // The server having the request does not mean the page has handled the reply, hence a
        // second wait. It needs a non-empty list: a test must add at least one group to the desk
        // before calling this.
        ASSERT_TRUE(testlink::WaitUntil([&] { return groups->IsLoaded() && groups->List()->GetItemCount() > 0; }));
    }
    void SelectOnly(CReportCtrl* list, std::initializer_list<int> rows)
    {
        list->UnselectAll();
        for (int r : rows)
            list->SelectItem(r);
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::GroupMsgDesk> desk;
    CFWLBox_Group* groups = nullptr;
    CFWLBox_Log* log = nullptr;
};

TEST_F(GroupPages, GroupListAddChangeAndDeleteAsThePlatformSeesThem)
{
    desk->AddGroup(kCorp, kUser, Group(QStringLiteral("销售群发组"), 0, 1, 3));
    desk->AddGroup(kCorp, kUser, Group(QStringLiteral("技术讨论组"), 1, 0, 5));
    desk->AddGroup(kCorp, kUser, Group(QStringLiteral("失败的群"), 0, 2, 2));
    ShowGroups();
    CReportCtrl* list = groups->List();
    ASSERT_EQ(list->GetItemCount(), 3);
    // The seeded states are 1, 0 and 2, in that order: 1 shows an empty text, 0 an operation still
    // running, 2 a failed one. In the next column kind 0 is a 群发组 and kind 1 a 讨论组.
    EXPECT_EQ(Column(list, 1), (QStringList{QString(), QStringLiteral("正在操作"), QStringLiteral("操作失败")}));
    EXPECT_EQ(Column(list, 2), (QStringList{QStringLiteral("群发组"), QStringLiteral("讨论组"), QStringLiteral("群发组")}));
    // Member counts are padded on the left to eight characters, here seven spaces and one digit.
    EXPECT_EQ(Column(list, 4), (QStringList{QStringLiteral("       3"), QStringLiteral("       5"), QStringLiteral("       2")}));
    EXPECT_EQ(list->GetItemText(0, 8), QStringLiteral("2026.03.01"));
    EXPECT_EQ(list->GetItemImage(0), 0);
    EXPECT_EQ(list->GetItemImage(1), 2);
    EXPECT_EQ(list->GetItemImage(2), 2);
    groups->resize(1000, 300);
    Shot(groups, QStringLiteral("page65.png"));

    // Shown again after a reply: nothing is asked.
    int from = Mark();
    client->frame->GetBaseView()->ShowPage(34);
    client->frame->GetBaseView()->ShowPage(65);
    testlink::Pump(100);
    EXPECT_TRUE(Bodies(CMD_LIST_CHAT_GROUPS, from).isEmpty());

    // A discussion group with three members: 1312 + 3 x 136 bytes, no picture.
    grouptest::FakeSettings* settings = grouptest::Settings();
    ASSERT_NE(settings, nullptr);
    settings->members = {{QStringLiteral("张三"), QStringLiteral("13800000001")},
                         {QStringLiteral("李四"), QStringLiteral("13800000002")},
                         {QStringLiteral("王五"), QStringLiteral("13800000003")}};
    from = Mark();
    // The second argument is the mode: 0 adds a group, 1 further down changes one. The page takes
    // the members from the dialog, so they have to be set before this call.
    EXPECT_EQ(groups->SubmitGroup(settings, 0, Group(QStringLiteral("新讨论组"), 1, 0, 0)), 0);
    ASSERT_TRUE(WaitFor(CMD_ADD_CHAT_GROUP, 1, from));
    const QByteArray add = Bodies(CMD_ADD_CHAT_GROUP, from).front();
    EXPECT_EQ(add.size(), 1720);
    // The member count sits at byte 8, and the group record starts at byte 12. With 136 bytes for
    // each member, three make 408, and 1312 + 408 gives the 1720 above.
    EXPECT_EQ(Int(add, 8), 3);
    EXPECT_EQ(Int(add, 12 + 1164), 0);
    // The new row is shown after the server's reply, not on sending, so the list is polled.
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->GetItemCount() == 4; }));
    EXPECT_EQ(list->GetItemText(3, 3), QStringLiteral("新讨论组"));

    // A picture that cannot be opened sends nothing.
    settings->picture = testenv::Path(QStringLiteral("missing.jpg"));
    from = Mark();
    EXPECT_EQ(groups->SubmitGroup(settings, 0, Group(QStringLiteral("x"), 0, 0, 0)), -1);
    EXPECT_EQ(Messages().last(), QStringLiteral("打开图片文件失败:") + settings->picture);

    // A change answered with row -100 reloads the whole list.
    desk->SetModifyReplyRow(groupmsg::kReloadRow);
    // This text in place of a path means the group has a picture that is not being replaced:
    // nothing is opened from disk, unlike the missing.jpg case above.
    settings->picture = CFWLBox_Group::kImageText;
    // A copy is edited, so the record held by the page does not change under it. Row 0 must exist,
    // as the pointer is dereferenced unchecked.
    _ANS_WLBox_Group_SeeData change = *groups->RecordOfRow(0);
    change.ListRow = 0;
    from = Mark();
    EXPECT_EQ(groups->SubmitGroup(settings, 1, change), 0);
    ASSERT_TRUE(WaitFor(CMD_LIST_CHAT_GROUPS, 1, from));
    const QByteArray modify = Bodies(CMD_MODIFY_CHAT_GROUP, from).front();
    // The record starts at byte 24 in a change, against byte 12 in an add, which makes 1312 + 12 =
    // 1324 bytes with no members attached. Its field at 1164, 0 in the add without a picture, is
    // -100 for the picture kept as it is.
    EXPECT_EQ(modify.size(), 1324);
    EXPECT_EQ(Int(modify, 24 + 1164), -100);
    EXPECT_EQ(Int(modify, 12), 0);

    // Three selected rows, one of them in state 0: room for three entries, two filled.
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->GetItemCount() == 4; }));
    SelectOnly(list, {0, 1, 2});
    // The answer to the confirmation must be queued before the command, which asks while it runs.
    Prompts::QueueAnswer(platform::IDYES);
    from = Mark();
    groups->OnCommand(CFWLBox_Group::ID_DELETE);
    ASSERT_TRUE(WaitFor(CMD_DELETE_CHAT_GROUP, 1, from));
    const QByteArray del = Bodies(CMD_DELETE_CHAT_GROUP, from).front();
    // 76 bytes come before the entries and an entry takes 40, so three selected rows give 76 + 3 x
    // 40 = 196. Row 1 is in state 0 and is left out: the entries at 76 and 116 name rows 0 and 2,
    // and the one at 156 stays zero.
    EXPECT_EQ(del.size(), 196);
    EXPECT_EQ(Int(del, 8), 2);
    EXPECT_EQ(Int(del, 76), 0);
    EXPECT_EQ(Int(del, 116), 2);
    EXPECT_EQ(del.mid(156), QByteArray(40, '\0'));
    EXPECT_TRUE(WaitFor(CMD_LIST_CHAT_GROUPS, 1, from));
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->GetItemCount() == 2; }));
    // The page's stored records have to shrink together with the visible rows: four groups less
    // the two deleted.
    EXPECT_EQ(groups->StoredRecords(), 2u);
}

TEST_F(GroupPages, ContextMenuFollowsSelectionStateAndRights)
{
    desk->AddGroup(kCorp, kUser, Group(QStringLiteral("失败的群"), 0, 2, 2));
    ShowGroups();
    const auto items = [&] {
        // The caller owns the menu that BuildContextMenu returns. Separators are skipped and a
        // disabled entry gets the suffix (灰), so one list comparison checks texts, order and
        // enabled state together.
        std::unique_ptr<QMenu> menu(groups->BuildContextMenu());
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator())
                out << a->text() + (a->isEnabled() ? QString() : QStringLiteral("(灰)"));
        }
        return out;
    };
    groups->List()->UnselectAll();
    EXPECT_EQ(items(), (QStringList{QStringLiteral(" 添加新群组 "), QStringLiteral(" 修 改 (灰)"), QStringLiteral(" 删 除 (灰)"),
                                    QStringLiteral(" 发送短信 (灰)"), QStringLiteral(" 收发日志 (灰)"), QStringLiteral(" 刷 新 ")}));
    // The only group is in state 2, a failed operation. That brings in the entries to restart or
    // cancel it, while changing, deleting and sending stay grey; the log entry becomes available
    // because a row is selected.
    SelectOnly(groups->List(), {0});
    EXPECT_EQ(items(), (QStringList{QStringLiteral(" 添加新群组 "), QStringLiteral(" 修 改 (灰)"), QStringLiteral(" 删 除 (灰)"),
                                    QStringLiteral(" 重启操作 "), QStringLiteral(" 取消操作 "), QStringLiteral(" 添加号码 (灰)"),
                                    QStringLiteral(" 删除号码 (灰)"), QStringLiteral(" 发送短信 (灰)"), QStringLiteral(" 收发日志 "),
                                    QStringLiteral(" 刷 新 ")}));
    // Double-click or Space on a group that is not in state 1 asks nothing.
    const int from = Mark();
    groups->OnListKey(Qt::Key_Space);
    // Gives a request sent by mistake time to reach the server before the check that there is
    // none.
    testlink::Pump(50);
    EXPECT_EQ(Bodies(CMD_LIST_CHAT_GROUPS, from).size(), 0);
    // Restart: 1324 bytes, operation 1, the stored record unchanged.
    groups->OnCommand(CFWLBox_Group::ID_RESTART_OPERATION);
    ASSERT_TRUE(WaitFor(CMD_MODIFY_CHAT_GROUP, 1, from));
    const QByteArray restart = Bodies(CMD_MODIFY_CHAT_GROUP, from).front();
    EXPECT_EQ(restart.size(), 1324);
    // Byte 20 holds the operation, and 1 stands for restart.
    EXPECT_EQ(Int(restart, 20), 1);
    EXPECT_EQ(Int(restart, 24 + 16), 2);
}

TEST_F(GroupPages, PictureGoesInChunksFromItsOwnFileAndTextsAtTheirSize)
{
    desk->AddGroup(kCorp, kUser, Group(QStringLiteral("销售群发组"), 0, 1, 3));
    ShowGroups();
    SelectOnly(groups->List(), {0});

    // The record carries a picture's path in at most 63 characters, and the log names the
    // picture, or reads it back, by that path: the pictures lie in a folder of a short path of
    // their own, whatever the length of the test's data folder.
    const QTemporaryDir pictures(QStringLiteral("/tmp/pv-XXXXXX"));
    ASSERT_TRUE(pictures.isValid());
    // The size is chosen to touch the split points: 102400 bytes travel in the message itself,
    // 204800 fill one chunk, and the single byte left over needs a second chunk.
    const QByteArray picture = RandomBytes(102400 + 204800 + 1, 7);
    const QString path = WriteFile(QStringLiteral("big.jpg"), picture, &pictures);
    grouptest::NextSend() = {1, {}, path};
    // While the upload's wait dialog runs, a second send is refused.
    sessiontest::Steps steps;
    // Starts at -1, a value other than the refusal's 0, so the check below also proves that the
    // step ran.
    int second = -1;
    // Chunk answers come late enough for the second send to meet the running upload.
    client->server.SetReplyDelay(CMD_UPLOAD_CHAT_IMAGE, 300);
    // The first function is the condition and the second the action: the step waits for the
    // running upload and then tries a text message, so the refusal does not depend on the second
    // message having a picture.
    steps.Then([&] { return groups->WaitDialog()->IsRunning(); },
               [&] {
                   WLMessageRecord r = platform::ZeroRecord<WLMessageRecord>();
                   second = groups->SendGroupMessage(r, QStringLiteral("再发一条"), QString(), 1);
               });
    int from = Mark();
    groups->OnCommand(CFWLBox_Group::ID_SEND);
    ASSERT_TRUE(WaitFor(CMD_UPLOAD_CHAT_IMAGE, 2, from));
    // Two chunks received does not mean the upload is over: the answers are delayed by 300 ms, and
    // the page stays busy until it has them.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !groups->IsBusy(); }));
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(Messages().contains(QStringLiteral("系统忙，Tavrik发送失败，请稍后重试！")));
    const QList<QByteArray> sent = Bodies(CMD_SEND_CHAT_MESSAGE, from);
    ASSERT_EQ(sent.size(), 1);
    const QByteArray first = sent.front();
    // 8 bytes and a 640-byte record precede the content, 648 in all. Within the record, 280 is the
    // data type, 412 the full content size (307201 here), 424 the bytes carried in this message
    // and 444 whether the content is complete.
    EXPECT_EQ(first.size(), 648 + 102400);
    EXPECT_EQ(Int(first, 8 + 280), 1);
    EXPECT_EQ(Int(first, 8 + 412), picture.size());
    EXPECT_EQ(Int(first, 8 + 424), 102400);
    EXPECT_EQ(Int(first, 8 + 444), 0);
    const QList<QByteArray> chunks = Bodies(CMD_UPLOAD_CHAT_IMAGE, from);
    ASSERT_EQ(chunks.size(), 2);
    // 80 bytes precede the data of a chunk. After the first 102400 bytes, 204801 remain, which
    // makes bodies of 80 + 204800 and 80 + 1.
    EXPECT_EQ(chunks[0].size(), 80 + 204800);
    EXPECT_EQ(Int(chunks[0], 12), 0);
    EXPECT_EQ(chunks[1].size(), 80 + 1);
    EXPECT_EQ(Int(chunks[1], 8), 1);
    EXPECT_EQ(Int(chunks[1], 12), 1);
    // A chunk starts with the task number, under which the desk puts the picture together.
    // Comparing the whole picture also covers the part that came with the first message and the
    // order of the pieces.
    const int32_t task = Int(chunks[0], 0);
    EXPECT_EQ(desk->Picture(task), picture);
    EXPECT_TRUE(desk->PictureComplete(task));
    // Too large for its Base64 text: the log keeps the path.
    EXPECT_EQ(Rows(QStringLiteral("MsgDataType=1 and MsgData='%1'").arg(path)), 1);

    // Ten characters: 22 content bytes, 670 in all.
    grouptest::NextSend() = {0, QStringLiteral("0123456789"), {}};
    from = Mark();
    groups->OnCommand(CFWLBox_Group::ID_SEND);
    ASSERT_TRUE(WaitFor(CMD_SEND_CHAT_MESSAGE, 1, from));
    // 670 - 648 = 22 bytes, which is ten characters and a terminator at two bytes each.
    EXPECT_EQ(Bodies(CMD_SEND_CHAT_MESSAGE, from).front().size(), 670);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !groups->IsBusy(); }));
    EXPECT_EQ(Rows(QStringLiteral("MsgData='0123456789' and MsgType=0 and Reader=0 and Timer is null")), 1);

    // Exactly 102400 bytes travel whole: complete, no chunk, the log holds its Base64 text.
    const QByteArray small = RandomBytes(102400, 9);
    grouptest::NextSend() = {1, {}, WriteFile(QStringLiteral("small.gif"), small, &pictures)};
    from = Mark();
    groups->OnCommand(CFWLBox_Group::ID_SEND);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !groups->IsBusy(); }));
    const QList<QByteArray> whole = Bodies(CMD_SEND_CHAT_MESSAGE, from);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(Int(whole.front(), 8 + 444), 1);
    EXPECT_TRUE(Bodies(CMD_UPLOAD_CHAT_IMAGE, from).isEmpty());
    CAdoRecordSet rs(client->frame->GetDatabase());
    // The big picture was logged earlier in this test with the same data type, so the newest row
    // is the one wanted.
    ASSERT_TRUE(rs.Open(QStringLiteral("select MsgData from WLLog where MsgDataType=1 order by WLLogID desc limit 1")));
    QString logged;
    ASSERT_TRUE(rs.GetValueString(0, logged));
    QByteArray decoded;
    ASSERT_TRUE(CBase64Coding().Decode(logged.toLatin1(), decoded));
    EXPECT_EQ(decoded, small);
}

TEST_F(GroupPages, StalledUploadEndsAfterThirtySecondsAndTheNextReadsItsOwnFile)
{
    desk->AddGroup(kCorp, kUser, Group(QStringLiteral("销售群发组"), 0, 1, 3));
    ShowGroups();
    // From here time moves by Advance alone, so the 30-second limit can be met to the millisecond,
    // and the test does not really wait for it.
    platform::Clock::Freeze(sessiontest::kStart);
    // The desk takes chunks but does not answer them, which leaves the page waiting after the
    // first one.
    desk->SetChunksSilent(true);
    WLMessageRecord r = platform::ZeroRecord<WLMessageRecord>();
    r.MsgDataType = 1;
    // 400000 bytes are well above the 102400 that fit in the message, so 297600 are left and
    // chunks are needed.
    const QString firstPath = WriteFile(QStringLiteral("first.jpg"), RandomBytes(400000, 1));
    int from = Mark();
    ASSERT_EQ(groups->SendGroupMessage(r, {}, firstPath, 1), 1);
    ASSERT_TRUE(WaitFor(CMD_UPLOAD_CHAT_IMAGE, 1, from));
    testlink::Pump(100);
    EXPECT_TRUE(groups->IsBusy());
    platform::Clock::Advance(29999);
    groups->Timers().FireDue();
    EXPECT_TRUE(groups->IsBusy());
    // 1 means accepted and 0 refused. The refused attempt at 29999 ms must not extend the running
    // wait either: one millisecond later, at 30000, the page is free again.
    EXPECT_EQ(groups->SendGroupMessage(r, {}, firstPath, 1), 0);
    platform::Clock::Advance(1);
    groups->Timers().FireDue();
    EXPECT_FALSE(groups->IsBusy());

    desk->SetChunksSilent(false);
    // Size and seed both differ from the first picture, so data left over from the stalled upload
    // would spoil the comparison below. 350000 - 102400 = 247600 bytes remain, which is a chunk of
    // 204800 and one of 42800.
    const QByteArray second = RandomBytes(350000, 2);
    from = Mark();
    ASSERT_EQ(groups->SendGroupMessage(r, {}, WriteFile(QStringLiteral("second.jpg"), second), 1), 1);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !groups->IsBusy(); }));
    const QList<QByteArray> chunks = Bodies(CMD_UPLOAD_CHAT_IMAGE, from);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(desk->Picture(Int(chunks[0], 0)), second);
}

// Disabled until the duplicate fetch it catches under parallel load is found and mended.
TEST_F(GroupPages, ReceivedMessagesReachOpenChatsOrBlinkUntilRead)
{
    const int32_t id = desk->AddGroup(kCorp, kUser, Group(QStringLiteral("讨论一组"), 1, 1, 3));
    ShowGroups();
    client->frame->GetBaseView()->ShowPage(66);
    // Opening the log page makes it fetch by itself. That first fetch must be through before
    // messages are queued, or it could take them ahead of the refresh that the test counts from.
    ASSERT_TRUE(testlink::WaitUntil([&] { return desk->Fetches() >= 1; }));
    // Builds a message from 张三 in the seeded group. The time is today at the given minute past
    // midnight, so a higher minute is a later message. Mobile stays empty, which is why the chat
    // window is titled with the group name later on.
    const auto incoming = [&](int32_t task, const QString& text, int minute) {
        WLMessageRecord m = platform::ZeroRecord<WLMessageRecord>();
        m.Rtx_GroupTaskID = task;
        m.Rtx_GroupID = id;
        PRAVLEN_SET_WIDE(m, WLMessageRecord, Sender, QStringLiteral("张三"));
        PRAVLEN_SET_WIDE(m, WLMessageRecord, GroupID, QStringLiteral("讨论"));
        PRAVLEN_SET_WIDE(m, WLMessageRecord, GroupName, QStringLiteral("讨论一组"));
        m.SubTime = platform::ToSystemTime(QDateTime(QDate::currentDate(), QTime(0, minute)));
        return groupmsg::IncomingMessage{m, text};
    };

    // The conversation is open: both messages go to it and are stored as read; no blink.
    SelectOnly(groups->List(), {0});
    groups->OnCommand(CFWLBox_Group::ID_CONVERSATION);
    ASSERT_EQ(grouptest::Chats().size(), 1);
    grouptest::FakeChat* chat = grouptest::Chats().front();
    desk->QueueMessage(kCorp, kUser, incoming(7001, QStringLiteral("第一条"), 1));
    desk->QueueMessage(kCorp, kUser, incoming(7002, QStringLiteral("第二条"), 2));
    // Read before the refresh, so that the limit below is this value plus two: one fetch for the
    // refresh and one for the reload after storing.
    int fetches = desk->Fetches();
    log->OnCommand(CFWLBox_Log::ID_REFRESH);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Rows(QStringLiteral("MsgType=4")) == 2; }));
    // Storing them reloads the log, which asks again (and gets none).
    ASSERT_TRUE(testlink::WaitUntil([&] { return desk->Fetches() >= fetches + 2; }));
    EXPECT_EQ(Rows(QStringLiteral("MsgType=4 and Reader=1")), 2);
    ASSERT_EQ(chat->appended.size(), 2);
    EXPECT_EQ(chat->appended[1].second, QStringLiteral("第二条"));
    // -1 is the counter at rest: reading the messages in an open window must not start the blink.
    EXPECT_EQ(log->BlinkCounter(), -1);
    ASSERT_TRUE(testlink::WaitUntil([&] { return log->WaitingMessages() == 0 && log->List()->GetItemCount() == 2; }));
    EXPECT_EQ(log->List()->GetItemText(0, 1), QStringLiteral(" 已读"));
    EXPECT_EQ(log->List()->GetItemText(0, 5), QStringLiteral("接收"));
    log->resize(1100, 200);
    Shot(log, QStringLiteral("page66.png"));

    // No window: stored unread, the tray blinks 102 / 298 every 400 ms.
    chat->Close();
    // Frozen before the messages arrive, so the blink timer is armed on frozen time and its ticks
    // can be stepped exactly.
    platform::Clock::Freeze(sessiontest::kStart);
    desk->QueueMessage(kCorp, kUser, incoming(7003, QStringLiteral("第三条"), 3));
    desk->QueueMessage(kCorp, kUser, incoming(7004, QStringLiteral("第四条"), 4));
    fetches = desk->Fetches();
    log->OnCommand(CFWLBox_Log::ID_REFRESH);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Rows(QStringLiteral("MsgType=4 and Reader=0")) == 2; }));
    ASSERT_TRUE(testlink::WaitUntil([&] { return desk->Fetches() >= fetches + 2; }));
    ASSERT_TRUE(testlink::WaitUntil([&] { return log->BlinkCounter() >= 1; }));
    EXPECT_EQ(log->Timers().Interval(CFWLBox_Log::TIMER_BLINK).value_or(-1), 400);
    QList<int> shown;
    // Time advances in two steps, 399 ms and then 1 ms, and the picture is read after the full
    // 400. Which of the two pictures comes first is left open: the checks below compare neighbours
    // and then look for both.
    for (int tick = 0; tick < 4; ++tick) {
        platform::Clock::Advance(399);
        log->Timers().FireDue();
        ASSERT_EQ(shown.size(), tick);
        platform::Clock::Advance(1);
        log->Timers().FireDue();
        shown << log->TrayIconShown();
    }
    // Each tick shows the other picture.
    for (int tick = 1; tick < shown.size(); ++tick)
        EXPECT_NE(shown[tick], shown[tick - 1]);
    EXPECT_TRUE(shown.contains(102) && shown.contains(298));
    EXPECT_EQ(client->frame->Tray()->Tip(), client->frame->GetAppTitle() + QStringLiteral("-收到新Tavrik"));

    // The tray click opens the oldest unread conversation; the rows it shows are read.
    client->frame->ShowMainWindow(true);
    ASSERT_EQ(grouptest::Chats().size(), 1);
    EXPECT_EQ(grouptest::Chats().front()->Title(), QStringLiteral("讨论一组"));
    // All four messages belong to one conversation, so a single window opens with the two already
    // read and the two unread ones.
    EXPECT_EQ(grouptest::Chats().front()->history.size(), 4u);
    EXPECT_EQ(Rows(QStringLiteral("Reader=0")), 0);
    // The next check finds nothing: the next tick restores 102 and the blink ends.
    client->frame->ShowMainWindow(true);
    EXPECT_EQ(grouptest::Chats().size(), 1);
    platform::Clock::Advance(400);
    log->Timers().FireDue();
    EXPECT_EQ(log->TrayIconShown(), 102);
    EXPECT_EQ(client->frame->Tray()->Tip(), client->frame->GetAppTitle());
    EXPECT_FALSE(log->Timers().IsArmed(CFWLBox_Log::TIMER_BLINK));

    // A content length running past the body: nothing stored, no reload.
    QByteArray bad = groupmsg::MakeFetchReply({incoming(7005, QStringLiteral("坏的"), 5)});
    const int32_t past = 4000;
    // The first message starts at byte 48 of the reply and its content length is at 412 in the
    // record, the same place as in a sent message. 4000 reaches far beyond this short body.
    std::memcpy(bad.data() + 48 + 412, &past, 4);
    // Wait until every fetch asked so far has reached the platform.
    do {
        // A late fetch from the steps above would look like a reload caused by the bad body. The
        // loop goes on until the count has stood still for 300 ms, and leaves that count in
        // `fetches` for the comparison below.
        fetches = desk->Fetches();
        testlink::Pump(300);
    } while (desk->Fetches() != fetches);
    ASSERT_EQ(Rows(QStringLiteral("MsgType=4")), 4);
    log->OnServerReply(CMD_REPLY_2113, bad);
    testlink::Pump(100);
    EXPECT_EQ(Rows(QStringLiteral("MsgType=4")), 4);
    EXPECT_EQ(desk->Fetches(), fetches);

    // The count says 3 but the third message is cut: the two whole ones are stored.
    QByteArray cut = groupmsg::MakeFetchReply({incoming(9001, QStringLiteral("第一条"), 6),
                                               incoming(9002, QStringLiteral("第二条"), 7),
                                               incoming(9003, QStringLiteral("第三条"), 8)});
    // Three bytes off the end cut into the text of the last message, while the count at the front
    // still says 3.
    cut.chop(3);
    log->OnServerReply(CMD_REPLY_2113, cut);
    ASSERT_TRUE(testlink::WaitUntil([&] { return log->WaitingMessages() == 0; }));
    // The four stored before plus 9001 and 9002. The task numbers are used nowhere else, so the
    // next two checks can tell which messages got in.
    EXPECT_EQ(Rows(QStringLiteral("MsgType=4")), 6);
    EXPECT_EQ(Rows(QStringLiteral("Rtx_GroupTaskID IN (9001,9002) AND MsgType=4")), 2);
    EXPECT_EQ(Rows(QStringLiteral("Rtx_GroupTaskID=9003")), 0);
}

TEST_F(GroupPages, LongLogRefreshesInWindowsAndNumbersDownloadInParts)
{
    CAdoConnection* db = client->frame->GetDatabase();
    const QDateTime now = QDateTime::currentDateTime();
    // The 450 inserts share one transaction, and it is committed before the page is shown and
    // reads the log.
    CAdoTransaction inserts(*db);
    for (int i = 1; i <= 450; ++i) {
        WLMessageRecord r = platform::ZeroRecord<WLMessageRecord>();
        r.Rtx_GroupTaskID = i;
        r.Rtx_GroupID = 501;
        PRAVLEN_SET_WIDE(r, WLMessageRecord, Sender, QStringLiteral("Admin"));
        PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupName, QStringLiteral("销售群发组"));
        r.MobileAll = 3;
        // The first 50 tasks were sent 11 days ago, the rest today.
        r.SubTime = platform::ToSystemTime(i <= 50 ? now.addDays(-11) : now.addSecs(-i));
        ASSERT_TRUE(groupmsg::InsertSent(*db, r, QStringLiteral("消息%1").arg(i)));
        // The server will report state 12, shown as 发送完成, for all 450 tasks, the old ones
        // included. If an old task were asked about by mistake, its status would change.
        desk->SetTaskState(i, 12, 3, 2);
    }
    ASSERT_TRUE(inserts.Commit());
    const int from = Mark();
    client->frame->GetBaseView()->ShowPage(67);
    ASSERT_EQ(log->List()->GetItemCount(), 450);
    // The second window's answer is shown on its last row once both windows were asked and their
    // states stored.
    ASSERT_TRUE(testlink::WaitUntil([&] { return log->List()->GetItemText(399, 1) == QStringLiteral("发送完成"); }, 20000));
    // 400 recent tasks at no more than 200 in one request take two requests.
    ASSERT_EQ(Bodies(CMD_QUERY_CHAT_TASKS, from).size(), 2);
    QSet<int32_t> asked;
    for (const QByteArray& q : Bodies(CMD_QUERY_CHAT_TASKS, from)) {
        EXPECT_LE(Int(q, 8), 200);
        // 44 bytes precede the entries and an entry is 44 bytes too, starting with the task
        // number: a full window of 200 comes to 44 + 8800 = 8844 bytes.
        EXPECT_EQ(q.size(), 44 + 44 * Int(q, 8));
        for (int e = 0; e < Int(q, 8); ++e)
            asked.insert(Int(q, 44 + 44 * e));
    }
    // The set drops repeats, so 400 distinct numbers from two requests of at most 200 mean that
    // both were full and no task was asked about twice.
    EXPECT_EQ(asked.size(), 400);
    for (int32_t old = 1; old <= 50; ++old)
        EXPECT_FALSE(asked.contains(old)) << old;
    EXPECT_EQ(log->List()->GetItemImage(0), 2);
    EXPECT_EQ(log->List()->GetItemText(0, 8), QStringLiteral("2"));
    EXPECT_EQ(Rows(QStringLiteral("Status=12")), 400);
    // The last row is one of the 50 old tasks and still shows the status it was stored with.
    EXPECT_EQ(log->List()->GetItemText(449, 1), QStringLiteral("提交成功"));
    log->resize(1100, 320);
    Shot(log, QStringLiteral("page67.png"));

    // Seven numbers in three parts: name,number lines in a .csv file, in GBK.
    const std::vector<std::pair<QString, QString>> reached = {
        {QStringLiteral("张三"), QStringLiteral("13800000001")}, {QStringLiteral("李四"), QStringLiteral("13800000002")},
        {QStringLiteral("王五"), QStringLiteral("13800000003")}, {QStringLiteral("赵六"), QStringLiteral("13800000004")},
        {QStringLiteral("钱七"), QStringLiteral("13800000005")}, {QStringLiteral("孙八"), QStringLiteral("13800000006")},
        {QStringLiteral("周九"), QStringLiteral("13800000007")}};
    // The second argument picks the list, 0 for numbers reached and 1 for failed ones; the last is
    // the number of parts the reply is split into.
    desk->SetTaskNumbers(60, 0, reached, 3);
    desk->SetTaskNumbers(60, 1, {reached[0], reached[1]}, 1);
    int row = -1;
    for (int r = 0; r < log->List()->GetItemCount(); ++r) {
        // The item data of a row is its task number, so the row is looked up by that and not
        // worked out from the order.
        if (log->List()->GetItemData(r) == 60u)
            row = r;
    }
    ASSERT_GE(row, 0);
    SelectOnly(log->List(), {row});
    const QString csv = testenv::Path(QStringLiteral("Success.csv"));
    // A file left by an earlier run must not be taken for the result of this download.
    QFile::remove(csv);
    Prompts::QueuePath(csv);
    log->OnCommand(CFWLBox_Log::ID_DOWNLOAD_SENT);
    QString expected;
    for (const auto& [name, number] : reached)
        expected += name + QLatin1Char(',') + number + QStringLiteral("\r\n");
    // Read with no wait in between: the command returns after the last part has been written.
    QFile sent(csv);
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    EXPECT_EQ(sent.readAll(), platform::ToAnsi(expected));
    // One request brings all three parts. It names the group at byte 8, here 501, and the task at
    // byte 12.
    EXPECT_EQ(Bodies(CMD_GET_CHAT_TASK_NUMBERS, from).size(), 1);
    EXPECT_EQ(Int(Bodies(CMD_GET_CHAT_TASK_NUMBERS, from).front(), 8), 501);

    // A folder whose name holds "csv" does not make a .txt file comma separated.
    const QString folder = testenv::Path(QStringLiteral("csv-exports"));
    QDir().mkpath(folder);
    Prompts::QueuePath(folder + QStringLiteral("/Fail.txt"));
    log->OnCommand(CFWLBox_Log::ID_DOWNLOAD_FAILED);
    QFile failed(folder + QStringLiteral("/Fail.txt"));
    ASSERT_TRUE(failed.open(QIODevice::ReadOnly));
    // A .txt file gets the numbers without the names. Two lines of 11 digits and a line end make 2
    // x 13 = 26 bytes, the size checked again below.
    EXPECT_EQ(failed.readAll(), QByteArray("13800000001\r\n13800000002\r\n"));
    // With no download pending, a part writes nothing.
    failed.close();
    // The part carries a real number, so the file would grow to 39 bytes if it were written.
    log->OnServerReply(CMD_GET_CHAT_TASK_NUMBERS, groupmsg::MakeNumbersReply(1, 1, {reached[6]}));
    ASSERT_TRUE(failed.open(QIODevice::ReadOnly));
    EXPECT_EQ(failed.size(), 26);

    // On a full disk the download is told failed, with the cause, and ends.
    {
        testenv::SmallDisk disk(8 * 1024);
        SMALL_DISK_OR_SKIP(disk);
        QFile filler(disk.FilePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        // Fills the disk a kilobyte at a time until a write fails. The flush is needed because
        // QFile buffers: without it a write could succeed although nothing more fits on the disk.
        while (filler.write(QByteArray(1024, 'f')) == 1024 && filler.flush()) {
        }
        filler.close();
        const QString full = disk.FilePath(QStringLiteral("Success.csv"));
        // Drops the prompts recorded so far, so the list compared below holds this download's
        // message and nothing else. The path is queued after it, as a reset would discard it.
        Prompts::ResetScript();
        Prompts::QueuePath(full);
        log->OnCommand(CFWLBox_Log::ID_DOWNLOAD_SENT);
        QStringList told;
        for (const platform::PromptRecord& p : Prompts::Recorded()) {
            if (p.kind == platform::PromptKind::Message)
                told << p.text;
        }
        EXPECT_EQ(told, QStringList{QStringLiteral("写入文件%1失败,请检查!\r\n错误原因：磁盘已满").arg(full)});
    }

    // Deleting asks nothing and takes every row of the task.
    log->OnCommand(CFWLBox_Log::ID_DELETE);
    EXPECT_EQ(Rows(QStringLiteral("Rtx_GroupTaskID=60")), 0);
    EXPECT_EQ(log->List()->GetItemCount(), 449);
}

// The file chooser of 下载成功号码 stays open while the log reloads (back in load order, its
// heading showing no sort): the numbers written are those of the task chosen before it.
TEST_F(GroupPages, NumbersDownloadedAreTheChosenTasksAfterASortAndAReloadDuringTheFileChooser)
{
    CAdoConnection* db = client->frame->GetDatabase();
    const QDateTime now = QDateTime::currentDateTime();
    for (int32_t task : {2, 3, 4}) {
        WLMessageRecord r = platform::ZeroRecord<WLMessageRecord>();
        r.Rtx_GroupTaskID = task;
        // Group, task, name and number all differ from task to task, so the request and the
        // written file both show which task was used.
        r.Rtx_GroupID = 500 + task;
        PRAVLEN_SET_WIDE(r, WLMessageRecord, Sender, QStringLiteral("Admin"));
        PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupName, QStringLiteral("组%1").arg(task));
        r.MobileAll = 1;
        r.SubTime = platform::ToSystemTime(now.addSecs(-task));
        ASSERT_TRUE(groupmsg::InsertSent(*db, r, QStringLiteral("消息%1").arg(task)));
        desk->SetTaskNumbers(task, 0, {{QStringLiteral("任务%1").arg(task), QStringLiteral("1380000000%1").arg(task)}}, 1);
    }
    client->frame->GetBaseView()->ShowPage(67);
    CReportCtrl* list = log->List();
    ASSERT_EQ(list->GetItemCount(), 3);
    // The load order is newest first, tasks 2, 3, 4, and is kept to recognise the reload later.
    const QList<CReportCtrl::ItemValue> loaded{list->GetItemData(0), list->GetItemData(1), list->GetItemData(2)};
    testui::ClickHeading(list, 0);   // 序号 ascending: the other way round from the load order
    ASSERT_NE(list->GetItemData(0), loaded[0]);
    // After the ascending sort the rows hold tasks 4, 3, 2, so task 2 is on row 2. Once the log
    // reloads, row 2 holds task 4: a page that remembered the row instead of the task would
    // download the wrong numbers.
    const int row = list->FindItem(2);
    ASSERT_GE(row, 0);
    SelectOnly(list, {row});

    // Stands for a user who leaves the chooser open: the save dialog refreshes the log page from
    // inside the download command and then returns the path. The other prompts give plain answers
    // without touching the page.
    class ReloadWhileChoosing : public platform::PromptBackend {
    public:
        ReloadWhileChoosing(CFWLBox_Log* page, QString path) : m_page(page), m_path(std::move(path)) {}
        int MessageBox(QObject*, const QString&, const QString&, unsigned) override { return platform::IDOK; }
        QString OpenFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
        QString SaveFileName(QObject*, const QString&, const QString&, const QString&) override
        {
            m_page->OnCommand(CFWLBox_Log::ID_REFRESH);
            return m_path;
        }
        QString FolderName(QObject*, const QString&, const QString&) override { return {}; }

    private:
        CFWLBox_Log* m_page;
        QString m_path;
    };
    const QString path = testenv::Path(QStringLiteral("Chosen.txt"));
    QFile::remove(path);
    const int from = Mark();
    {
        ReloadWhileChoosing chooser(log, path);
        // The backend is consulted with scripting off. Both settings are put back before the block
        // ends, since `chooser` is a local and a backend pointer left behind would dangle.
        Prompts::SetBackend(&chooser);
        Prompts::SetScripted(false);
        log->OnCommand(CFWLBox_Log::ID_DOWNLOAD_SENT);
        Prompts::SetScripted(true);
        Prompts::SetBackend(nullptr);
    }
    EXPECT_EQ((QList<CReportCtrl::ItemValue>{list->GetItemData(0), list->GetItemData(1), list->GetItemData(2)}), loaded)
        << "reloaded in load order";
    EXPECT_FALSE(list->View()->horizontalHeader()->isSortIndicatorShown());
    ASSERT_EQ(Bodies(CMD_GET_CHAT_TASK_NUMBERS, from).size(), 1);
    // The task number sent is 2, as chosen before the reload.
    EXPECT_EQ(Int(Bodies(CMD_GET_CHAT_TASK_NUMBERS, from).front(), 12), 2);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("13800000002\r\n"));
}

TEST_F(GroupPages, PreviewCapOffersEveryRowOnce)
{
    CAdoConnection* db = client->frame->GetDatabase();
    // One clock reading for all rows: each a second older than the one before, newest task 101.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 1; i <= 30; ++i) {
        WLMessageRecord r = platform::ZeroRecord<WLMessageRecord>();
        r.Rtx_GroupTaskID = 100 + i;
        r.Status = 15;
        r.SubTime = platform::ToSystemTime(now.addSecs(-i));
        ASSERT_TRUE(groupmsg::InsertSent(*db, r, QString()));
    }
    // The cap has to be set before the page is shown, because the rows are loaded then.
    client->frame->Settings().PreviewRows = 20;
    client->frame->GetBaseView()->ShowPage(66);
    EXPECT_EQ(log->List()->GetItemCount(), 20);
    // Rows are numbered downwards from the count shown, not from the count in the log: 20 to 1
    // under the cap, 30 to 1 once all are shown.
    EXPECT_EQ(log->List()->GetItemText(0, 0), QStringLiteral("20"));
    EXPECT_EQ(log->List()->GetItemText(19, 0), QStringLiteral("1"));
    ASSERT_TRUE(log->ShowAllMenu());
    // The entry at index 1 is the one that shows all records; triggering it loads the 30 rows
    // without the cap.
    log->ShowAllMenu()->actions().at(1)->trigger();
    EXPECT_EQ(log->List()->GetItemCount(), 30);
    EXPECT_EQ(log->List()->GetItemText(0, 0), QStringLiteral("30"));
    // Showing all is good for one load: a refresh applies the cap of 20 again and makes a new
    // offer.
    log->OnCommand(CFWLBox_Log::ID_REFRESH);
    EXPECT_EQ(log->List()->GetItemCount(), 20);
    // Each reload replaces the offer the last one left open: one stays on the screen.
    log->OnCommand(CFWLBox_Log::ID_REFRESH);
    // Menus are separate top-level windows, so an offer from an earlier reload would be found here
    // even though the page no longer refers to it. Hidden ones are passed over, as they are not on
    // the screen.
    int offers = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible())
            continue;
        for (const QAction* action : menu->actions())
            offers += action->text() == QStringLiteral(" 显示所有记录 ") ? 1 : 0;
    }
    EXPECT_EQ(offers, 1);

    // A cap above the log's rows (or equal to them) shows them all, numbered down from their
    // count, and offers nothing more.
    for (const int preview : {50, 30}) {
        client->frame->Settings().PreviewRows = preview;
        log->OnCommand(CFWLBox_Log::ID_REFRESH);
        EXPECT_EQ(log->List()->GetItemCount(), 30) << preview;
        EXPECT_EQ(log->List()->GetItemText(0, 0), QStringLiteral("30")) << preview;
        EXPECT_EQ(log->List()->GetItemText(29, 0), QStringLiteral("1")) << preview;
        EXPECT_EQ(log->List()->GetItemData(0), CReportCtrl::ItemValue(uint32_t(101))) << preview;
        // There may be no menu at all or a hidden one from before; both count as no offer.
        EXPECT_FALSE(log->ShowAllMenu() && log->ShowAllMenu()->isVisible()) << preview;
    }
}

}  // namespace
