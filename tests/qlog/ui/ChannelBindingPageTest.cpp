// The channel-binding page against the stand-in: channel names per carrier (telecom's count
// read where it lies), adds, modifies and deletes with their request sizes and replies, a
// reply 147 too short for its header, and imports through the wizard.
#include "QlogFixture.h"

#include "TestEnv.h"
#include "ui/PageChecks.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "services/groupmsg/dialogs/ui/DLG_ChangeTD.h"
#include "shell/net/CommandCodes.h"
#include "sms/ui/SendListFixture.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QFile>
#include <QLineEdit>
#include <QTimer>

using namespace qlogtest;
using sendlisttest::ModalScript;
using standin::ChannelBindingDesk;

namespace {

// A logged-in client whose server offers known channel lists. Tests set the bindings first and
// then open the page with Show, since the page loads its list on opening.
class Channels : public LoggedIn {
protected:
    void SetUp() override
    {
        LoggedIn::SetUp();
        groupmsg::ChannelInfo current;
        current.allNetwork = 1;
        groupmsg::ChannelRuns runs;
        // The index is the carrier, and each has its own set of tags: '1' names a different
        // channel in runs 0, 1 and 3. Run 2 stays empty, so its column reads 默认 whatever the tag.
        runs[0] = {{'1', QStringLiteral("移动直连")}, {'2', QStringLiteral("移动备用")}};
        runs[1] = {{'1', QStringLiteral("联通直连")}};
        runs[2] = {};
        runs[3] = {{'1', QStringLiteral("电信一号")}, {'5', QStringLiteral("电信五号")}};
        channelDesk->SetChannels(current, runs);
    }
    void Bind(std::vector<channels::_ANS_TDSet_Data> list) { bindings->SetBindings(Corp(), std::move(list)); }
    // Bindings 11 to 15 fill rows 0 to 4 in this order, so an ID is the row plus 11 until
    // something sorts or deletes. The 137 number comes last so that sorting by number visibly
    // moves it to the top.
    void FiveBindings()
    {
        Bind({ChannelBindingDesk::Binding(11, QStringLiteral("13800000001"), QStringLiteral("1110"), QStringLiteral("1")),
              ChannelBindingDesk::Binding(12, QStringLiteral("13800000002"), QStringLiteral("2005"), QStringLiteral("2"), 0),
              ChannelBindingDesk::Binding(13, QStringLiteral("13900000003"), QStringLiteral("0009"), QStringLiteral("x"), 1,
                                          QStringLiteral("备注三")),
              ChannelBindingDesk::Binding(14, QStringLiteral("13900000004"), QStringLiteral("0000")),
              ChannelBindingDesk::Binding(15, QStringLiteral("13700000005"), QStringLiteral("0000"))});
    }
    // Opens page 36, waits for the exact number of rows and then for the client to settle, so that
    // requests counted afterwards don't include traffic left over from the loading.
    CFTDSet* Show(int rows)
    {
        frame()->GetBaseView()->ShowPage(36);
        auto* page = Page<CFTDSet>(36);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == rows; }));
        EXPECT_TRUE(client->Settled());
        return page;
    }
    // The text of the ten columns: row number, state, mobile number, the four carriers' channel
    // names, the raw tag, the network setting and the remark.
    QStringList Row(CFTDSet* page, int row) const
    {
        QStringList out;
        for (int c = 0; c < 10; ++c)
            out << page->List()->GetItemText(row, c);
        return out;
    }
};

TEST_F(Channels, ListShowsChannelNamesPerCarrierAndDefaultForUnmatchedTags)
{
    Bind({ChannelBindingDesk::Binding(11, QStringLiteral("13800000001"), QStringLiteral("1115"), QStringLiteral("1"), 1,
                                      QStringLiteral("大客户")),
          ChannelBindingDesk::Binding(12, QStringLiteral("13800000002"), QStringLiteral("2091"), QStringLiteral("2"), 0),
          ChannelBindingDesk::Binding(13, QStringLiteral("13900000003"), QStringLiteral("0000"), QString())});
    CFTDSet* page = Show(3);
    const QList<QByteArray> query = Bodies(CMD_CHANNEL);
    ASSERT_EQ(query.size(), 1);
    // The query is the bare 294-byte ChannelInfo; the reply puts a four-byte result in front of
    // it.
    EXPECT_EQ(query[0].size(), 294);
    EXPECT_EQ(Int(query[0], 20), Corp());
    ASSERT_EQ(Bodies(CMD_LIST_CHANNEL_BINDINGS).size(), 1);
    EXPECT_EQ(Bodies(CMD_LIST_CHANNEL_BINDINGS)[0].size(), 136);

    // Each character of the tag belongs to one carrier. In 1115 the first '1' is 移动直连, the second
    // 联通直连, the third falls on the empty list and gives 默认, and '5' is 电信五号.
    EXPECT_EQ(Row(page, 0), (QStringList{"1", "启用", "13800000001", "移动直连", "联通直连", "默认", "电信五号", "1115",
                                         "非全网", "大客户"}));
    // In 2091 the '0' and the '9' match nothing in their carriers' lists and show 默认, while the
    // final '1' is telecom's 电信一号.
    EXPECT_EQ(Row(page, 1), (QStringList{"2", "禁用", "13800000002", "移动备用", "默认", "默认", "电信一号", "2091",
                                         "全网", ""}));
    EXPECT_EQ(Row(page, 2), (QStringList{"3", "启用", "13900000003", "默认", "默认", "默认", "默认", "0000", "默认", ""}));
    EXPECT_TRUE(page->IsNumberBound(QStringLiteral("13800000002")));
    // One digit short of a bound number: the whole number has to match, not its beginning.
    EXPECT_FALSE(page->IsNumberBound(QStringLiteral("1380000000")));

    // Showing the page again asks for nothing; R reloads.
    frame()->GetBaseView()->ShowPage(36);
    EXPECT_EQ(Bodies(CMD_CHANNEL).size(), 1);
    page->OnListKey(Qt::Key_R);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_LIST_CHANNEL_BINDINGS).size() == 2; }));
}

TEST_F(Channels, AddSendsOneTemplateAndTheReplyAppendsARow)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    ModalScript script;
    // The step is queued before the key is pressed, because the editor is modal and the call that
    // opens it doesn't return until the editor has closed.
    script.Then([](QDialog* dialog) {
        auto* editor = qobject_cast<DLG_TDSet_Modify*>(dialog);
        ASSERT_NE(editor, nullptr);
        editor->MobileEdit()->setText(QStringLiteral("13600000006"));
        editor->OnOK();
    });
    page->OnListKey(Qt::Key_Insert);
    // The row comes from the server's reply and not from closing the editor, so the test has to
    // wait for it.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 6; }));
    const QList<QByteArray> adds = Bodies(CMD_ADD_CHANNEL_BINDINGS);
    ASSERT_EQ(adds.size(), 1);
    const QByteArray& add = adds[0];
    // A single number travels inside the binding itself, at +4 + 20, so nothing follows the
    // 1000-byte front.
    ASSERT_EQ(add.size(), 1000);
    EXPECT_EQ(Int(add, 4 + 8), Corp());
    EXPECT_EQ(Int(add, 4 + 16), 1);
    EXPECT_EQ(platform::ReadWide(add.constData() + 4 + 84, 32), QStringLiteral("0000"));
    EXPECT_EQ(platform::ReadWide(add.constData() + 4 + 20, 32), QStringLiteral("13600000006"));
    EXPECT_EQ(Int(add, 744), 1);
    EXPECT_EQ(Row(page, 5).mid(0, 4), (QStringList{"6", "启用", "13600000006", "默认"}));
    EXPECT_TRUE(page->IsNumberBound(QStringLiteral("13600000006")));

    // A number already bound is refused by the editor.
    script.Then([](QDialog* dialog) {
        // OnOK refuses the number and leaves the editor open. The reject that follows closes it,
        // without which the command below would not return.
        auto* editor = qobject_cast<DLG_TDSet_Modify*>(dialog);
        editor->MobileEdit()->setText(QStringLiteral("13800000002"));
        editor->OnOK();
        dialog->reject();
    });
    page->OnCommand(CFTDSet::ID_ADD);
    EXPECT_EQ(Prompted(), QStringList{"所输入的手机号码已存在，请检查！"});
    EXPECT_EQ(Bodies(CMD_ADD_CHANNEL_BINDINGS).size(), 1);

    // A refused add leaves the list.
    bindings->SetResult(0);
    // Clears the earlier message about the bound number. Otherwise the wait below would end at
    // once on that old prompt.
    platform::Prompts::ResetScript();
    script.Then([](QDialog* dialog) {
        auto* editor = qobject_cast<DLG_TDSet_Modify*>(dialog);
        editor->MobileEdit()->setText(QStringLiteral("13600000007"));
        editor->OnOK();
    });
    page->OnCommand(CFTDSet::ID_ADD);
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompted().isEmpty(); }));
    EXPECT_EQ(Prompted(), QStringList{"添加绑定通道失败，请检查！"});
    EXPECT_EQ(page->List()->GetItemCount(), 6);
}

TEST_F(Channels, ModifyingTwoRowsSendsBothAndReloads)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    page->List()->SelectItem(1);
    page->List()->SelectItem(3);
    // Taken before the edit, since the reload afterwards fills the list anew and the request has
    // to be compared with the keys of the rows as selected.
    const auto key1 = int32_t(page->List()->GetRowKey(1)), key3 = int32_t(page->List()->GetRowKey(3));
    // The answer has to be queued before the command. The edit of a single row in the next test
    // queues none.
    platform::Prompts::QueueAnswer(platform::IDYES);
    ModalScript script;
    script.Then([](QDialog* dialog) {
        auto* editor = qobject_cast<DLG_TDSet_Modify*>(dialog);
        ASSERT_NE(editor, nullptr);
        // Picks the entry by its tag character and not by its position, so the test doesn't depend
        // on where the combo lists it.
        editor->Combo(3)->setCurrentIndex(editor->Combo(3)->findData(int('5')));
        editor->OnOK();
    });
    page->OnListKey(Qt::Key_Space);
    // The second list request is the sign of a reload, which follows an edit of several rows; an
    // edit of one row sends none.
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_LIST_CHANNEL_BINDINGS).size() == 2; }));
    ASSERT_TRUE(client->Settled());
    const QByteArray modify = Bodies(CMD_MODIFY_CHANNEL_BINDING).value(0);
    ASSERT_EQ(modify.size(), 1048);
    EXPECT_EQ(Int(modify, 4 + 4), key1);   // the first selected row's key
    EXPECT_EQ(Int(modify, 4 + 8), Corp());
    EXPECT_EQ(Int(modify, 744), 2);
    // The entries follow the front in row order, 24 bytes apart: binding 12 with its key, then
    // binding 14 with its own.
    EXPECT_EQ(Int(modify, 1000), 12);
    EXPECT_EQ(Int(modify, 1004), key1);
    EXPECT_EQ(Int(modify, 1024), 14);
    EXPECT_EQ(Int(modify, 1028), key3);
    // Row 3 is the one to wait for: its tag 0000 showed 默认 before. Row 1 has the tag 2005 and read
    // 电信五号 even before the edit.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(3, 6) == QStringLiteral("电信五号"); }));
    EXPECT_EQ(page->List()->GetItemText(1, 6), QStringLiteral("电信五号"));
}

TEST_F(Channels, ModifyingOneRowRewritesItInPlace)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    page->List()->SelectItem(2);
    ModalScript script;
    script.Then([](QDialog* dialog) {
        auto* editor = qobject_cast<DLG_TDSet_Modify*>(dialog);
        editor->MobileEdit()->setText(QStringLiteral("13900000033"));
        editor->Combo(0)->setCurrentIndex(editor->Combo(0)->findData(int('2')));
        editor->OnOK();
    });
    page->OnCommand(CFTDSet::ID_MODIFY);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(2, 2) == QStringLiteral("13900000033"); }));
    EXPECT_EQ(Row(page, 2).mid(0, 4), (QStringList{"3", "启用", "13900000033", "移动备用"}));
    // The front and one 24-byte entry. The single list request below is the one from opening the
    // page, so the row was rewritten without a reload.
    EXPECT_EQ(Bodies(CMD_MODIFY_CHANNEL_BINDING).value(0).size(), 1024);
    EXPECT_EQ(Bodies(CMD_LIST_CHANNEL_BINDINGS).size(), 1);
    // The set of bound numbers follows the edit: the new number is taken and the old one is free
    // to be bound again.
    EXPECT_TRUE(page->IsNumberBound(QStringLiteral("13900000033")));
    EXPECT_FALSE(page->IsNumberBound(QStringLiteral("13900000003")));
}

// Sorted by 手机号码 with a click on the heading, 修改 of one binding while the reply to a delete
// of another lands: the request names the binding the dialog showed, and the list shows the
// edit on that binding's row only.
TEST_F(Channels, AfterASortAnEditReachesTheBindingTheDialogShowedWhileADeleteReplyLands)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    // Sorting separates row from binding: binding 15 moves from row 4 to row 0 and the others
    // slide down by one.
    testui::ClickHeading(page->List(), 2);
    ASSERT_EQ(Column(page->List(), 2),
              (QStringList{"13700000005", "13800000001", "13800000002", "13900000003", "13900000004"}));
    page->List()->SelectItem(3);   // 13900000003, binding 13
    ModalScript script;
    script.Then([&](QDialog* dialog) {
        auto* editor = qobject_cast<DLG_TDSet_Modify*>(dialog);
        ASSERT_NE(editor, nullptr);
        // Meanwhile 13800000001 (a row above) is deleted and its reply lands.
        const int other = int(Column(page->List(), 2).indexOf(QStringLiteral("13800000001")));
        dispatch::ReplyBlock block;
        block.Code = CMD_DELETE_CHANNEL_BINDINGS;
        // Handed straight to the page, so the deletion takes effect while the editor is still
        // open. The edited binding moves from row 3 to row 2, and row 3 now holds 13900000004.
        page->OnServerReply(block, channels::MakeDeleteRequest(0, {{11, int32_t(page->List()->GetRowKey(other))}}));
        ASSERT_EQ(page->List()->GetItemCount(), 4);
        editor->MobileEdit()->setText(QStringLiteral("13900000033"));
        editor->OnOK();
    });
    page->OnCommand(CFTDSet::ID_MODIFY);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Column(page->List(), 2).contains(QStringLiteral("13900000033")); }));
    const QByteArray modify = Bodies(CMD_MODIFY_CHANNEL_BINDING).value(0);
    ASSERT_EQ(modify.size(), 1024);
    // An edit that remembered only the row number would name binding 14 here.
    EXPECT_EQ(Int(modify, 1000), 13) << "the binding the dialog showed";
    EXPECT_EQ(Column(page->List(), 2), (QStringList{"13700000005", "13800000002", "13900000033", "13900000004"}));
    // The neighbour that moved into the old row keeps its number, both in the list and in the set
    // of bound numbers.
    EXPECT_TRUE(page->IsNumberBound(QStringLiteral("13900000004")));

    // The binding itself gone while its dialog is open: the edit is refused with the reason.
    page->List()->UnselectAll();
    page->List()->SelectItem(0);   // 13700000005, binding 15
    ModalScript again;
    again.Then([&](QDialog* dialog) {
        auto* editor = qobject_cast<DLG_TDSet_Modify*>(dialog);
        ASSERT_NE(editor, nullptr);
        dispatch::ReplyBlock block;
        block.Code = CMD_DELETE_CHANNEL_BINDINGS;
        // This time the reply removes the very binding being edited, which sat in row 0.
        page->OnServerReply(block, channels::MakeDeleteRequest(0, {{15, int32_t(page->List()->GetRowKey(0))}}));
        editor->OnOK();
    });
    page->OnCommand(CFTDSet::ID_MODIFY);
    // Still the one request from the first edit: nothing is sent for a binding that no longer
    // exists.
    EXPECT_EQ(Bodies(CMD_MODIFY_CHANNEL_BINDING).size(), 1);
    EXPECT_TRUE(Prompted().contains(CFTDSet::kBindingGoneText));
}

TEST_F(Channels, DeletingRowsTwoAndFiveRemovesBoth)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    page->List()->SelectItem(1);
    page->List()->SelectItem(4);
    // Read before the delete, because the rows and their keys are gone once the reply has landed.
    const auto key1 = int32_t(page->List()->GetRowKey(1)), key4 = int32_t(page->List()->GetRowKey(4));
    page->OnListKey(Qt::Key_Delete);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 3; }));
    const QByteArray del = Bodies(CMD_DELETE_CHANNEL_BINDINGS).value(0);
    // 268 bytes of front and two entries of 264. Each entry starts with the binding's ID, followed
    // by its row key.
    ASSERT_EQ(del.size(), 796);
    EXPECT_EQ(Int(del, 0), Corp());
    EXPECT_EQ(Int(del, 8), 2);
    EXPECT_EQ(Int(del, 268), 12);
    EXPECT_EQ(Int(del, 268 + 4), key1);   // each row's key
    EXPECT_EQ(Int(del, 268 + 264), 15);
    EXPECT_EQ(Int(del, 268 + 264 + 4), key4);
    EXPECT_TRUE(Prompted().isEmpty());
    EXPECT_EQ(Column(page->List(), 2), (QStringList{"13800000001", "13900000003", "13900000004"}));
    EXPECT_EQ(Column(page->List(), 0), (QStringList{"1", "3", "4"}));   // old numbers kept
    EXPECT_FALSE(page->IsNumberBound(QStringLiteral("13700000005")));

    // A reply naming rows that no longer hold its bindings (or none at all) changes nothing.
    dispatch::ReplyBlock block;
    block.Code = CMD_DELETE_CHANNEL_BINDINGS;
    // A row goes only when key and ID agree. Row 1 now holds binding 13, so its key together with
    // ID 11 doesn't fit, and 7777 and -1 are no row's key.
    page->OnServerReply(block, channels::MakeDeleteRequest(0, {{11, int32_t(page->List()->GetRowKey(1))}, {13, 7777}, {14, -1}}));
    EXPECT_EQ(page->List()->GetItemCount(), 3);
}

TEST_F(Channels, AChannelReplyShorterThanItsHeaderIsRefusedWithoutHarm)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    // 200 bytes are fewer than the 298 that a channel reply needs before its first entry.
    client->server.Push(standin::Reply::Packet(CMD_CHANNEL, QByteArray(200, '\x7f')));
    ASSERT_TRUE(client->Settled());
    // Runs what is still queued, so that the checks below would see a late change to the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(Bodies(CMD_LIST_CHANNEL_BINDINGS).size(), 1);
    EXPECT_EQ(page->List()->GetItemCount(), 5);
    // The catalog read earlier stays in use: a refused reply doesn't empty the names.
    EXPECT_EQ(page->List()->GetItemText(0, 3), QStringLiteral("移动直连"));
    EXPECT_EQ(page->GetChannelName(u'5', 3), QStringLiteral("电信五号"));
}

// Adds the way through the import wizard, from a text file of numbers to the page's add request.
class ChannelImport : public Channels {
protected:
    void Import(CFTDSet* page, const QStringList& numbers)
    {
        const QString path = testenv::Path(QStringLiteral("numbers.txt"));
        {
            QFile file(path);
            // The path is the same for each import, so leftovers of a longer earlier file have to
            // be cut off.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(platform::ToAnsi(numbers.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        }
        ModalScript script;
        // Stays -1 if the wizard never opens, which makes the check at the end fail instead of
        // passing unnoticed.
        int target = -1;
        script.ThenKeepOpen([&](QDialog* dialog) {
            auto* wizard = qobject_cast<DLG_User_InportP2*>(dialog);
            ASSERT_NE(wizard, nullptr);
            target = wizard->Target();
            ASSERT_TRUE(wizard->PreviewFile(path));
            wizard->OnColumnClick(0);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST)->trigger();
            // Accepting is put off to the next turn of the event loop, so that this step has
            // returned before the wizard closes.
            QTimer::singleShot(0, wizard, [wizard] { wizard->accept(); });
        });
        // The import's progress box ends itself once the rows are in (it may close before a watch
        // could see it): the modal watch lets it run.
        page->OnListKey(Qt::Key_I);
        EXPECT_EQ(target, IMPORT_CHANNEL_BINDING);
    }
    // Eleven-digit numbers in rising order: Numbers(2) gives 13500000000 and 13500000001. The
    // four-digit counter has room for 10000 of them.
    static QStringList Numbers(int n, int from = 0)
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QStringLiteral("1350000%1").arg(from + i, 4, 10, QLatin1Char('0'));
        return out;
    }
};

TEST_F(ChannelImport, OverFiveHundredIsRefusedWithTheCount)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    Import(page, Numbers(501));
    EXPECT_EQ(Prompted().last(), QStringLiteral("通道绑定每次最多上传500条记录，本次导入的记录为501条！不能上传。"));
    // Only after the client has settled does an empty list of add requests prove that nothing was
    // sent.
    ASSERT_TRUE(client->Settled());
    EXPECT_TRUE(Bodies(CMD_ADD_CHANNEL_BINDINGS).isEmpty());
}

TEST_F(ChannelImport, FiveHundredGoInOneRequestLeavingBoundNumbersOut)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    // One of the file's numbers is bound already and is left out; one is longer than 23.
    Import(page, Numbers(500) + QStringList{QStringLiteral("13800000002"), QString(24, u'1')});
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_CHANNEL_BINDINGS).size() == 1; }));
    const QByteArray add = Bodies(CMD_ADD_CHANNEL_BINDINGS)[0];
    // The 1000-byte front and 500 numbers of 48 bytes each. A slot holds 24 wide characters
    // including the closing zero, hence the longest number of 23.
    ASSERT_EQ(add.size(), 25000);
    EXPECT_EQ(Int(add, 744), 500);
    EXPECT_EQ(Int(add, 4 + 8), Corp());
    // Stays 1 for 500 numbers, so it is part of the binding template and not the count, which sits
    // at +744.
    EXPECT_EQ(Int(add, 4 + 16), 1);
    EXPECT_EQ(platform::ReadWide(add.constData() + 4 + 84, 32), QStringLiteral("0000"));
    EXPECT_EQ(platform::ReadWide(add.constData() + 4 + 148, 32), QStringLiteral("0"));
    EXPECT_EQ(platform::ReadWide(add.constData() + 1000, 24), QStringLiteral("13500000000"));
    // The last slot starts at 1000 + 48 * 499 = 24952 and ends exactly with the request.
    EXPECT_EQ(platform::ReadWide(add.constData() + 1000 + 48 * 499, 24), QStringLiteral("13500000499"));
    EXPECT_EQ(Prompted().filter(QStringLiteral("通道绑定")), QStringList());
    // Count 500: the page reloads everything.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 505; }));
    // Nothing may stay queued, or the next import would send these numbers again.
    EXPECT_EQ(page->QueuedNumbers(), 0);
}

TEST_F(ChannelImport, ACancelledWizardStillSendsAnEmptyAdd)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    ModalScript script;
    script.Then([](QDialog* dialog) { dialog->reject(); });
    page->OnCommand(CFTDSet::ID_IMPORT);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_CHANNEL_BINDINGS).size() == 1; }));
    const QByteArray add = Bodies(CMD_ADD_CHANNEL_BINDINGS)[0];
    EXPECT_EQ(add.size(), 1000);
    // A count of zero and no number slots, so the request is the bare front and the list keeps its
    // five rows.
    EXPECT_EQ(Int(add, 744), 0);
    ASSERT_TRUE(client->Settled());
    QCoreApplication::processEvents();
    EXPECT_EQ(page->List()->GetItemCount(), 5);
}

}  // namespace

namespace {

TEST_F(Channels, FindSelectsEveryRowHoldingThePartAndTheMenuFollowsTheSelection)
{
    FiveBindings();
    CFTDSet* page = Show(5);
    // With no row selected, modify and delete are disabled, shown here as "(off)"; a dash is a
    // separator.
    EXPECT_EQ(Entries(page->BuildContextMenu()),
              (QStringList{" 添 加 ", "-", " 修 改 (off)", " 删 除 (off)", "-", " 查找... ", "-", " 导入... ", " 导出... ", "-",
                           " 刷 新 "}));
    // Each call queues one step for the find dialog and then opens it. The text is captured by
    // value, so the step keeps its own copy.
    const auto find = [&](const QString& text) {
        ModalScript script;
        script.Then([text](QDialog* dialog) {
            auto* finder = qobject_cast<DLG_Find_TDSet*>(dialog);
            ASSERT_NE(finder, nullptr);
            finder->NumberEdit()->setText(text);
            finder->accept();
        });
        page->OnCommand(CFTDSet::ID_FIND);
    };
    // Selected beforehand to show that a search replaces the selection: 13700000005 doesn't
    // contain 13900, so row 4 has to be dropped.
    page->List()->SelectItem(4);
    find(QStringLiteral("13900"));
    EXPECT_EQ(page->List()->GetSelectedRows(), (QList<int>{2, 3}));
    EXPECT_EQ(Entries(page->BuildContextMenu()).mid(2, 2), (QStringList{" 修 改 ", " 删 除 "}));
    EXPECT_TRUE(Prompted().isEmpty());
    find(QStringLiteral("1360"));
    // A search without a match clears the rows 2 and 3 selected by the one before, and the message
    // repeats the text that was looked for.
    EXPECT_TRUE(page->List()->GetSelectedRows().isEmpty());
    EXPECT_EQ(Prompted(), QStringList{"找不到手机号码为:1360的记录。"});
}

}  // namespace
