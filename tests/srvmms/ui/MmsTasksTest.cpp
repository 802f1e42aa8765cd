// The MMS-tasks page against the stand-in: the listing with its state texts and icons, the menu
// each state offers, state changes and their replies, and a listing that replaces the last.
#include "ServerMmsFixture.h"

#include "faxmms/server/ui/CFMmsTask.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"

using platform::Prompts;
using namespace faxmms::server;
using T = standin::MmsTaskTable;

namespace srvmmstest {
namespace {

class MmsTasks : public LoggedIn {
protected:
    CFMmsTask* Show()
    {
        auto* page = Page<CFMmsTask>(64);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(frame()->GetBaseView()->ShowPage(64));
        const size_t n = tasks->Tasks().size();
        // The loaded flag alone doesn't tell that the rows are those of the table, so the row
        // count has to match as well. EXPECT is used because gtest's ASSERT macros can't return
        // from a function that yields a value.
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->IsLoadedFromServer() && size_t(page->List()->GetItemCount()) == n; }));
        return page;
    }
};

TEST_F(MmsTasks, EachStateOffersItsCommands)
{
    // State 3 with a send time added afterwards. It is the one task with a time in column 6; the
    // first row shows a single space there.
    auto scheduledTask = T::Task(3, 3, 100, 0, {}, {});
    PRAVLEN_SET_SYSTEMTIME(scheduledTask, _ANS_PLTaskMms_SeeData, SendTime,
                           platform::ToSystemTime(QDateTime(QDate(2026, 3, 20), QTime(18, 30))));
    // The leading arguments are ID, state, recipient count and sent count. IDs run from 1 in
    // listing order, so row r holds task r + 1; state 12 stands for a value the page has no text
    // for.
    tasks->SetTasks({T::Task(1, 7, 100, 99, QStringLiteral("张三"), QStringLiteral("春节问候")), T::Task(2, 7, 100, 100, {}, {}),
                     scheduledTask, T::Task(4, 4, 100, 10, {}, {}), T::Task(5, 9, 100, 0, {}, {}),
                     T::Task(6, 8, 100, 0, {}, {}), T::Task(7, 5, 100, 0, {}, {}), T::Task(8, 6, 100, 0, {}, {}),
                     T::Task(9, 1, 100, 0, {}, {}), T::Task(10, 12, 100, 0, {}, {})});
    CFMmsTask* page = Show();
    const QByteArray request = Bodies(CMD_LIST_MMS_TASKS).value(0);
    ASSERT_EQ(request.size(), 304);
    EXPECT_EQ(Int(request, 0), 100000);
    EXPECT_EQ(Int(request, 4), 0);
    EXPECT_EQ(Int(request, 8), -1);
    EXPECT_EQ(Column(page->List(), 0).value(9), QStringLiteral("10"));
    // States 9 and 8 share one text although passing them leads to different new states, so the
    // text can't be used to tell the state.
    EXPECT_EQ(Column(page->List(), 1),
              (QStringList{"发送完成", "发送完成", "审核失败", "正在发送", "内部审核", "内部审核", "余额不足", "强制停止", "待发送", "未知状态"}));
    const QStringList first{"1", "发送完成", "张三", "100", "99", "2026.03.12 09:30", " ", "春节问候", "30.5k"};
    for (int c = 0; c < first.size(); ++c)
        EXPECT_EQ(page->List()->GetItemText(0, c), first[c]) << c;
    EXPECT_EQ(page->List()->GetItemText(2, 6), QStringLiteral("2026.03.20 18:30"));
    // The icons in order are for states 7, 3, 4, 9 and the unknown 12, which gets -1, no image.
    EXPECT_EQ((QList<int>{page->List()->GetItemImage(0), page->List()->GetItemImage(2), page->List()->GetItemImage(3),
                          page->List()->GetItemImage(4), page->List()->GetItemImage(9)}),
              (QList<int>{3, 2, 1, 0, -1}));

    // Nothing is selected yet, so the state entry is there but disabled and just the refresh
    // works.
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 更改状态 (off)", "-", " 刷 新 "}));
    const QStringList refresh{"-", " 刷 新 "};
    const QStringList review = QStringList{" 审核通过 ", " 审核失败 "} + refresh;
    // The menu depends on state, on the approval right and, for state 7, on progress: 99 of 100
    // sent offers a restart, 100 of 100 doesn't. The right matters for states 8 and 9 alone.
    const struct {
        int row;
        QStringList withRight, withoutRight;
    } cases[] = {
        {0, QStringList{" 重启任务 "} + refresh, QStringList{" 重启任务 "} + refresh},   // 7, sent < count
        {1, refresh, refresh},                                                     // 7, all sent
        {2, refresh, refresh},
        {3, QStringList{" 强制停止任务 "} + refresh, QStringList{" 强制停止任务 "} + refresh},
        {4, review, refresh},
        {5, review, refresh},
        {6, QStringList{" 强制停止任务 ", " 重启任务 "} + refresh, QStringList{" 强制停止任务 ", " 重启任务 "} + refresh},
        {7, QStringList{" 重启任务 "} + refresh, QStringList{" 重启任务 "} + refresh},
        {8, QStringList{" 强制停止任务 "} + refresh, QStringList{" 强制停止任务 "} + refresh},
        {9, refresh, refresh},
    };
    const int rights = frame()->m_nRights;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Clear the selection first, or the previous case's row would still be selected with this
        // one.
        page->List()->UnselectAll();
        page->List()->SelectItem(c.row);
        // Set and then clear the approval bit on top of the login's own rights, leaving the other
        // bits as they were.
        frame()->m_nRights = rights | int(UserRights::RIGHT_APPROVE_TASKS);
        EXPECT_EQ(Entries(page->BuildContextMenu()), c.withRight);
        frame()->m_nRights = rights & ~int(UserRights::RIGHT_APPROVE_TASKS);
        EXPECT_EQ(Entries(page->BuildContextMenu()), c.withoutRight);
    }
}

TEST_F(MmsTasks, PassOnStateNineAsksForStateTwoAndTheReplySetsOnlyTheStateCell)
{
    tasks->SetTasks({T::Task(41, 8, 10, 0, {}, {}), T::Task(42, 9, 10, 0, {}, {})});
    CFMmsTask* page = Show();
    page->List()->SelectItem(1);
    // Taken before the command, to compare with the key the request carries.
    const auto key1 = int32_t(page->List()->GetRowKey(1));
    Prompts::QueueAnswer(platform::IDYES);
    page->OnPass();
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("此任务将审核通过？")});
    // The new text comes from the reply, so seeing it means the round trip is over and the checks
    // below look at the page after the change.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(1, 1) == QStringLiteral("管理员审核"); }));
    const QByteArray request = Bodies(CMD_SET_MMS_TASK_STATE).value(0);
    ASSERT_EQ(request.size(), 428);
    // After the two leading values come the task ID, the old state, the wanted state and the row
    // key.
    EXPECT_EQ((QList<int32_t>{Int(request, 0), Int(request, 4), Int(request, 8), Int(request, 12), Int(request, 16),
                              Int(request, 20)}),
              (QList<int32_t>{421, 422, 42, 9, 2, key1}))
        << "the row's key";
    // Six integers take 24 bytes and the remaining 404 of the 428 stay zero.
    EXPECT_EQ(request.mid(24), QByteArray(404, '\0'));
    // The icon and the menu stay as listed until the next listing.
    EXPECT_EQ(page->List()->GetItemImage(1), 0);
    // The review entries are still offered because the menu goes by the listed state 9, not by the
    // text now in the cell.
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 审核通过 ", " 审核失败 ", "-", " 刷 新 "}));

    // Pass on state 8 asks for 1; No sends nothing.
    page->List()->UnselectAll();
    page->List()->SelectItem(0);
    Prompts::QueueAnswer(platform::IDNO);
    page->OnPass();
    EXPECT_EQ(Bodies(CMD_SET_MMS_TASK_STATE).size(), 1);
    Prompts::QueueAnswer(platform::IDYES);
    page->OnPass();
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SET_MMS_TASK_STATE).size() == 2; }));
    // Offset 16 is the wanted state: 1 here, where the row in state 9 asked for 2.
    EXPECT_EQ(Int(Bodies(CMD_SET_MMS_TASK_STATE).value(1), 16), 1);
}

TEST_F(MmsTasks, ARefusalShowsTheReasonAndStaleRepliesChangeNothing)
{
    tasks->SetTasks({T::Task(51, 4, 10, 3, {}, {}), T::Task(52, 6, 10, 3, {}, {})});
    tasks->Refuse(51, QStringLiteral("任务已结束"));
    CFMmsTask* page = Show();
    page->List()->SelectItem(0);
    Prompts::QueueAnswer(platform::IDYES);
    page->OnStop();
    // The first prompt is the question, the second the error raised when the refusal arrives, so
    // the second has to be waited for.
    ASSERT_TRUE(testlink::WaitUntil([&] { return Prompted().size() == 2; }));
    EXPECT_EQ(Prompted().value(0), QStringLiteral("确实要强制停止此任务吗？"));
    EXPECT_EQ(Prompted().value(1), QStringLiteral("修改任务状态失败：任务已结束"));
    EXPECT_EQ(Prompts::Recorded().value(1).caption, QStringLiteral("错误"));
    EXPECT_EQ(page->List()->GetItemText(0, 1), QStringLiteral("正在发送"));
    // Stopping asks for state 6, the one listed as 强制停止.
    EXPECT_EQ(Int(Bodies(CMD_SET_MMS_TASK_STATE).value(0), 16), 6);

    // A reply for row 1 naming another task leaves the row.
    const int32_t head[5] = {1, 51, 0, 1, 1};
    dispatch::ReplyBlock block;
    block.Code = CMD_SET_MMS_TASK_STATE;
    // Row 1 holds task 52 while the reply names 51. The page still returns 1, as the command is
    // one it handles; a code it doesn't handle returns 0, as 2068 does below.
    EXPECT_EQ(page->OnServerReply(block, QByteArray(reinterpret_cast<const char*>(head), sizeof head) + QByteArray(2, '\0')), 1);
    EXPECT_EQ(page->List()->GetItemText(1, 1), QStringLiteral("强制停止"));
    block.Code = 2068;
    EXPECT_EQ(page->OnServerReply(block, {}), 0);
}

TEST_F(MmsTasks, AListingInTwoPacketsShowsTheSecondOnly)
{
    // Three old rows against one new one: had the second packet been appended, four rows would
    // show, and had it merely overwritten, two old ones would be left over.
    tasks->SetFirstPacket({T::Task(1, 1, 5, 0, {}, QStringLiteral("旧一")), T::Task(2, 1, 5, 0, {}, QStringLiteral("旧二")),
                           T::Task(3, 1, 5, 0, {}, QStringLiteral("旧三"))});
    tasks->SetTasks({T::Task(7, 4, 5, 1, {}, QStringLiteral("新"))});
    CFMmsTask* page = Show();
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(0, 7) == QStringLiteral("新"); }));
    EXPECT_EQ(page->List()->GetItemCount(), 1);
    // The first listing's records are gone with its rows (AddressSanitizer checks they are freed).
    EXPECT_EQ(page->RecordCount(), 1u);
    // The record lookup has to follow the rows: index 0 is the new task, and index 1, valid during
    // the first listing, now gives null.
    ASSERT_NE(page->TaskAt(0), nullptr);
    EXPECT_EQ(page->TaskAt(0)->TaskID, 7);
    EXPECT_EQ(page->TaskAt(1), nullptr);
}

}  // namespace
}  // namespace srvmmstest
