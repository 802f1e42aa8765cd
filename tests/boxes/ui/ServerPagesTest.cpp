// The scheduled-SMS page and the SMS-tasks page against the stand-in: listings in packets
// behind the wait dialog, masking, deletes the reply confirms, the search request, the task
// menus by state, state changes and their replies.
#include "BoxesFixture.h"
#include "support/BodyFields.h"

#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "sms/boxes/ui/CFSmsDS.h"
#include "sms/boxes/ui/CFSmsTask.h"
#include "sms/boxes/ui/DLG_Find_DSSms.h"
#include "ui/NextModal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <cstring>

using platform::Prompts;
using namespace sms::boxes;

namespace boxtest {
namespace {

using testbody::Int;

// Both times are shared by the rows of Rows(). The list shows them to the minute, in columns 2 and
// 3.
const QDateTime kSubmitted(QDate(2026, 3, 12), QTime(9, 5));
const QDateTime kScheduled(QDate(2026, 3, 20), QTime(18, 30));

// Row i gets id 1000 + i and the text 定时i, so a test can tell from an id where the row stood at
// first. The number is 138 and i padded to eight digits: i = 1 gives 13800000001.
std::vector<ScheduledSmsRecord> Rows(int n)
{
    std::vector<ScheduledSmsRecord> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(standin::ScheduledSmsTable::Row(1000 + i, QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')), {},
                                                       QStringLiteral("定时%1").arg(i), kSubmitted, kScheduled));
    return rows;
}

// page stays null until ShowAndCountAtClose has run, so each test sets up its rows, calls that
// first and uses page afterwards.
class Scheduled : public LoggedIn {
protected:
    // Shows page 21; returns the rows the list held when the wait dialog closed.
    int ShowAndCountAtClose()
    {
        page = Page<CFSmsDS>(21);
        EXPECT_NE(page, nullptr);
        // -1 stands for a wait dialog that never closed, which a count of 0 for an empty list
        // could not show.
        atClose = -1;
        // Connected before ShowPage because the dialog may finish inside that call. A later
        // connection would miss the signal and leave atClose at -1.
        QObject::connect(page->WaitDialog(), &QDialog::finished, page, [this] { atClose = page->List()->GetItemCount(); });
        EXPECT_TRUE(frame()->GetBaseView()->ShowPage(21));
        return atClose;
    }
    CFSmsDS* page = nullptr;
    int atClose = -1;
};

TEST_F(Scheduled, AListingInPacketsFillsInOrderAndTheWaitEndsAfterTheLast)
{
    // 450 rows in packets of 200 arrive as 200, 200 and 50. A count of 450 at the close shows that
    // the dialog stayed up until the short last packet was in the list.
    scheduled->SetRows(Rows(450));
    scheduled->SetPacketSize(200);
    EXPECT_EQ(ShowAndCountAtClose(), 450);
    EXPECT_FALSE(page->IsWaiting());
    ASSERT_EQ(page->List()->GetItemCount(), 450);
    // Column 0 counts lines from 1 while the texts count from 0, so row 449 shows 450 beside
    // 定时449. Together they show that the packets were added in order.
    EXPECT_EQ(page->List()->GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(page->List()->GetItemText(449, 0), QStringLiteral("450"));
    EXPECT_EQ(page->List()->GetItemText(449, 4), QStringLiteral("定时449"));
    EXPECT_EQ(page->List()->GetItemText(0, 2), QStringLiteral("2026.03.12 09:05"));
    EXPECT_EQ(page->List()->GetItemText(0, 3), QStringLiteral("2026.03.20 18:30"));
    const QList<QByteArray> requests = Bodies(CMD_LIST_SCHEDULED_SMS);
    ASSERT_EQ(requests.size(), 1);
    // The size is asserted first, because the two reads below need all eight bytes.
    ASSERT_EQ(requests[0].size(), 8);
    EXPECT_EQ(Int(requests[0], 0), 100000);
    EXPECT_EQ(Int(requests[0], 4), 1001);
    // Shown again: the page keeps its rows.
    frame()->GetBaseView()->ShowPage(7);
    frame()->GetBaseView()->ShowPage(21);
    EXPECT_EQ(Bodies(CMD_LIST_SCHEDULED_SMS).size(), 1);

    // An empty listing ends the wait at once.
    scheduled->SetRows({});
    // The 450 old rows have to go although no record comes to replace them.
    page->RequestList();
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_FALSE(page->IsWaiting());
}

TEST_F(Scheduled, HiddenNumbersMaskFourDigitsOfLongerNumbersOnly)
{
    // One right is added and one removed, with the others left as they are. This is done before
    // the page is shown, so that the rows are built under the changed rights.
    frame()->m_nRights = (frame()->m_nRights | int(UserRights::RIGHT_RESTRICT_VIEW)) & ~int(UserRights::RIGHT_MODIFY);
    scheduled->SetRows({standin::ScheduledSmsTable::Row(1, QStringLiteral("1380013800"), QStringLiteral("张三"), {}, {}, {}),
                        standin::ScheduledSmsTable::Row(2, QStringLiteral("138001380"), {}, {}, {}, {})});
    ShowAndCountAtClose();
    // Ten digits keep the first four and the last two: 1380013800 becomes 1380****00. Nine digits
    // stay whole. The name follows a dash, and a row without a name gets no dash.
    EXPECT_EQ(Column(page->List(), 1), (QStringList{QStringLiteral("1380****00-张三"), QStringLiteral("138001380")}));
    // Zero times are shown as they come.
    EXPECT_EQ(page->List()->GetItemText(1, 2), QStringLiteral("0000.00.00 00:00"));
}

TEST_F(Scheduled, RowsGoOnlyWhenTheDeleteReplyNamesThem)
{
    scheduled->SetRows(Rows(4));
    scheduled->RefuseDelete(1002);
    ShowAndCountAtClose();
    // Nothing is selected yet, so the two commands that need a row are off while search and
    // refresh stay available.
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 查 看 (off)", " 删 除 (off)", "-", " 查找... ", "-", " 刷 新 "}));
    page->List()->SelectItem(1);
    page->List()->SelectItem(2);
    // Queued before the key is sent, because the question is asked and answered inside OnListKey.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnListKey(Qt::Key_Delete);
    // The row leaves the list when the reply has arrived, not when Yes is answered, hence the
    // wait.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 3; }));
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"定时0", "定时2", "定时3"}));
    const QByteArray request = Bodies(CMD_DELETE_SCHEDULED_SMS).value(0);
    // A head of 12 bytes with the count at offset 8, then 8 bytes for each record: its id and its
    // row. Two records make 28 bytes, and the refused 1002 is still among those asked for.
    ASSERT_EQ(request.size(), 12 + 16);
    EXPECT_EQ(Int(request, 8), 2);
    EXPECT_EQ(Int(request, 12), 1001);
    EXPECT_EQ(Int(request, 16), 1);
    EXPECT_EQ(Int(request, 20), 1002);
    EXPECT_EQ(Int(request, 24), 2);

    // A reply naming a row that now holds another id deletes nothing there; an id of 0 never
    // matches.
    QByteArray reply(4 + 16, '\0');
    // A count of 2, then the pairs id 1001 at row 1 and id 0 at row 0. Row 1 has held 1002 since
    // 1001 was deleted, and row 0 holds 1000, so neither pair matches.
    const int32_t values[5] = {2, 1001, 1, 0, 0};
    std::memcpy(reply.data(), values, sizeof values);
    page->OnServerReply(dispatch::Reply{CMD_DELETE_SCHEDULED_SMS, nullptr, reply});
    EXPECT_EQ(page->List()->GetItemCount(), 3);

    // No answers Yes: nothing is sent.
    Prompts::QueueAnswer(platform::IDNO);
    page->OnDelete();
    // The one request is the deletion from the first part of the test.
    EXPECT_EQ(Bodies(CMD_DELETE_SCHEDULED_SMS).size(), 1);
}

TEST_F(Scheduled, ASearchSendsItsPeriodOnlyForAPeriodType)
{
    std::vector<ScheduledSmsRecord> rows = Rows(3);
    // The only row whose text contains 会议, the word searched for below. It stands fourth in the
    // full listing.
    rows.push_back(standin::ScheduledSmsTable::Row(77, QStringLiteral("13912345678"), {}, QStringLiteral("会议通知"), kSubmitted,
                                                   kScheduled));
    scheduled->SetRows(rows);
    ShowAndCountAtClose();
    struct Case {
        int type;
        bool pickersOn;
    } cases[] = {{0, false}, {2, true}};
    // Type 0 stands for the searches without a period, type 2 for those with one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Registered before OnFind, which opens the dialog and sends the request once it is
        // accepted.
        testui::OnNextModal([&c](QDialog* d) {
            auto* combo = platform::GetDlgItem<QComboBox>(d, DLG_Find_DSSms::IDC_TIME_TYPE);
            EXPECT_EQ(combo->currentIndex(), 0);
            EXPECT_FALSE(platform::GetDlgItem<QDateEdit>(d, DLG_Find_DSSms::IDC_START_DATE)->isEnabled());
            combo->setCurrentIndex(c.type);
            EXPECT_EQ(platform::GetDlgItem<QDateEdit>(d, DLG_Find_DSSms::IDC_END_DATE)->isEnabled(), c.pickersOn);
            // The end time starts at the last second of the day, so choosing the same start and
            // end date covers that whole day.
            EXPECT_EQ(platform::GetDlgItem<QTimeEdit>(d, DLG_Find_DSSms::IDC_END_TIME)->time(), QTime(23, 59, 59));
            // The dates are set for type 0 as well, though its pickers are disabled. The zero
            // bytes checked below therefore come from the type and not from empty pickers.
            platform::GetDlgItem<QDateEdit>(d, DLG_Find_DSSms::IDC_START_DATE)->setDate(QDate(2026, 3, 20));
            platform::GetDlgItem<QDateEdit>(d, DLG_Find_DSSms::IDC_END_DATE)->setDate(QDate(2026, 3, 20));
            platform::GetDlgItem<QLineEdit>(d, DLG_Find_DSSms::IDC_CONTENT)->setText(QStringLiteral("会议"));
            d->accept();
        });
        page->OnFind();
        // Each round adds a request to the recorded ones, so the last is the one for this case.
        const QByteArray request = Bodies(CMD_FIND_SCHEDULED_SMS).last();
        ASSERT_EQ(request.size(), 428);
        EXPECT_EQ(Int(request, 8), c.type);
        if (c.type == 0) {
            // The period takes 32 bytes from offset 12: two SYSTEMTIME values of 16 bytes, at 12
            // and 28. Without a period they are still present but zero, so the size is 428 in both
            // cases.
            EXPECT_EQ(request.mid(12, 32), QByteArray(32, '\0'));
        } else {
            SYSTEMTIME start, end;
            std::memcpy(&start, request.constData() + 12, 16);
            std::memcpy(&end, request.constData() + 28, 16);
            EXPECT_EQ(platform::FromSystemTime(start), QDateTime(QDate(2026, 3, 20), QTime(0, 0, 0)));
            EXPECT_EQ(platform::FromSystemTime(end), QDateTime(QDate(2026, 3, 20), QTime(23, 59, 59)));
        }
        EXPECT_EQ(Column(page->List(), 4), QStringList{QStringLiteral("会议通知")});
        // Found rows are numbered from 1 again, whatever line they had in the full listing.
        EXPECT_EQ(page->List()->GetItemText(0, 0), QStringLiteral("1"));
    }
}

class Tasks : public LoggedIn {
protected:
    CFSmsTask* Show()
    {
        auto* page = Page<CFSmsTask>(63);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(frame()->GetBaseView()->ShowPage(63));
        const size_t n = tasks->Tasks().size();
        // Both conditions are needed: with no tasks the row count would match before any reply,
        // and a reply alone does not tell that all rows are in the list.
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->HasReply() && size_t(page->List()->GetItemCount()) == n; }));
        return page;
    }
};

TEST_F(Tasks, EachStateOffersItsCommands)
{
    using T = standin::SmsTaskTable;
    // The second argument is the state. The two tasks in state 7 differ in their fourth argument,
    // 99 and 100 against a third of 100, and this decides whether a restart is offered.
    tasks->SetTasks({T::Task(1, 7, 100, 99, QStringLiteral("张三"), QStringLiteral("任务一")),
                     T::Task(2, 7, 100, 100, QStringLiteral("张三"), QStringLiteral("任务二")),
                     T::Task(3, 3, 100, 0, {}, {}), T::Task(4, 4, 100, 10, {}, {}), T::Task(5, 9, 100, 0, {}, {}),
                     T::Task(6, 12, 100, 0, {}, {})});
    CFSmsTask* page = Show();
    const QList<QByteArray> requests = Bodies(CMD_LIST_SMS_TASKS);
    ASSERT_EQ(requests.size(), 1);
    ASSERT_EQ(requests[0].size(), 304);
    EXPECT_EQ(Int(requests[0], 0), 100000);
    EXPECT_EQ(Int(requests[0], 8), -1);
    // State 12 has no text of its own and falls back to 未知状态; its image below is -1 for the same
    // reason.
    EXPECT_EQ(Column(page->List(), 1), (QStringList{"发送完成", "发送完成", "审核失败", "正在发送", "内部审核", "未知状态"}));
    EXPECT_EQ(Column(page->List(), 2).value(0), QStringLiteral("张三"));
    EXPECT_EQ(Column(page->List(), 4).value(0), QStringLiteral("99"));
    EXPECT_EQ(Column(page->List(), 6).value(0), QStringLiteral(" "));   // no scheduled time
    EXPECT_EQ(page->List()->GetItemImage(0), 3);
    EXPECT_EQ(page->List()->GetItemImage(5), -1);

    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 更改状态 (off)", "-", " 刷 新 "}));
    const QStringList refresh{"-", " 刷 新 "};
    // One entry for each row, in the order of SetTasks. 99 of 100 in state 7 can be restarted, 100
    // of 100 cannot. State 4 can be stopped and state 9 approved or refused. States 3 and 12 leave
    // just the refresh.
    const QStringList expected[] = {
        QStringList{" 重启任务 "} + refresh, refresh, refresh, QStringList{" 强制停止任务 "} + refresh,
        QStringList{" 审核通过 ", " 审核失败 "} + refresh, refresh};
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        // Clears the row of the round before, so that the menu is built for a single selected row.
        page->List()->UnselectAll();
        page->List()->SelectItem(row);
        EXPECT_EQ(Entries(page->BuildContextMenu()), expected[row]);
    }
    // Without the approval right the review commands are not offered.
    frame()->m_nRights &= ~int(UserRights::RIGHT_APPROVE_TASKS);
    EXPECT_EQ(Entries(page->BuildContextMenu()), refresh);
    page->List()->UnselectAll();
    // Row 4 is the task in state 9, which offered both review commands while the right was held.
    page->List()->SelectItem(4);
    EXPECT_EQ(Entries(page->BuildContextMenu()), refresh);
}

// The list is filled again, in another order, while the question of 审核通过 is open: the state
// asked for goes to the task asked about, and its reply reaches that task's row.
TEST_F(Tasks, ARefillDuringTheQuestionLeavesTheCommandOnTheTaskAskedAbout)
{
    using T = standin::SmsTaskTable;
    tasks->SetTasks({T::Task(41, 1, 10, 0, {}, {}), T::Task(42, 9, 10, 0, {}, {})});
    CFSmsTask* page = Show();
    page->List()->SelectItem(1);   // task 42, waiting for approval
    // Answers the question with Yes, but runs the refill first. The list thus changes while
    // OnCommand is still waiting for its answer, at a point the test can fix exactly.
    class RefillWhileAsking : public platform::PromptBackend {
    public:
        explicit RefillWhileAsking(std::function<void()> refill) : m_refill(std::move(refill)) {}
        int MessageBox(QObject*, const QString&, const QString&, unsigned) override
        {
            m_refill();
            return platform::IDYES;
        }
        QString OpenFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
        QString SaveFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
        QString FolderName(QObject*, const QString&, const QString&) override { return {}; }

    private:
        std::function<void()> m_refill;
    };
    RefillWhileAsking asking([&] {
        // The two tasks change places: 42 moves from row 1 to row 0, and row 1 now holds 41. A
        // command that kept only the row number would hit the wrong task.
        tasks->SetTasks({T::Task(42, 9, 10, 0, {}, {}), T::Task(41, 1, 10, 0, {}, {})});
        // The number of listings so far is taken before the refresh, so the wait below cannot be
        // met by the first listing. Row 0 must also read 内部审核, the state of task 42, where 41
        // stood before.
        const qsizetype lists = Bodies(CMD_LIST_SMS_TASKS).size();
        page->OnListKey(Qt::Key_R);
        ASSERT_TRUE(testlink::WaitUntil([&] {
            return Bodies(CMD_LIST_SMS_TASKS).size() > lists && page->List()->GetItemCount() == 2
                && page->List()->GetItemText(0, 1) == QStringLiteral("内部审核");
        }));
    });
    // Both calls are needed for the question to reach asking: the backend is installed and
    // scripted answers are switched off. Both are put back right after the command, as asking is a
    // local object; nothing between may leave the test early.
    Prompts::SetBackend(&asking);
    Prompts::SetScripted(false);
    page->OnCommand(ID_TASK_APPROVE);
    Prompts::SetScripted(true);
    Prompts::SetBackend(nullptr);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(0, 1) == QStringLiteral("管理员审核"); }));
    const QByteArray request = Bodies(CMD_SET_SMS_TASK_STATE).value(0);
    ASSERT_EQ(request.size(), 4268);
    // The task asked about, though row 1, where it was selected, holds 41 by now.
    EXPECT_EQ(Int(request, 8), 42);
    // The row key sent is that of row 0, where task 42 stands after the refill, so the reply can
    // find it there.
    EXPECT_EQ(Int(request, 20), int32_t(page->List()->GetRowKey(0)));
    EXPECT_EQ(page->List()->GetItemText(1, 1), QStringLiteral("待发送")) << "task 41 keeps its state";
}

TEST_F(Tasks, ApprovingSendsTheNewStateAndTheReplyShowsIt)
{
    tasks->SetTasks({standin::SmsTaskTable::Task(41, 1, 10, 0, {}, {}), standin::SmsTaskTable::Task(42, 9, 10, 0, {}, {})});
    CFSmsTask* page = Show();
    page->List()->SelectItem(1);
    // The key is read before the command and compared with the one in the request further down.
    const auto key1 = int32_t(page->List()->GetRowKey(1));
    Prompts::QueueAnswer(platform::IDYES);
    page->OnCommand(ID_TASK_APPROVE);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("此任务将审核通过？")});
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(1, 1) == QStringLiteral("管理员审核"); }));
    const QByteArray request = Bodies(CMD_SET_SMS_TASK_STATE).value(0);
    ASSERT_EQ(request.size(), 4268);
    EXPECT_EQ(Int(request, 0), 421);
    EXPECT_EQ(Int(request, 4), 422);
    // From offset 8 on come the task id, its state so far (9), the state asked for (2) and the row
    // key.
    EXPECT_EQ(Int(request, 8), 42);
    EXPECT_EQ(Int(request, 12), 9);
    EXPECT_EQ(Int(request, 16), 2);
    EXPECT_EQ(Int(request, 20), key1) << "the row's key";
    // The icon and the menu stay as listed until the next listing.
    EXPECT_EQ(page->List()->GetItemImage(1), 0);
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 审核通过 ", " 审核失败 ", "-", " 刷 新 "}));
    page->OnListKey(Qt::Key_R);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 2; }));
    page->List()->SelectItem(1);
    // The menu now follows state 2, which the new listing brought: the review commands are gone
    // and a stop is offered.
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 强制停止任务 ", "-", " 刷 新 "}));
}

TEST_F(Tasks, AFailedChangeShowsItsReasonAndStaleRepliesChangeNothing)
{
    tasks->SetTasks({standin::SmsTaskTable::Task(51, 4, 10, 3, {}, {}), standin::SmsTaskTable::Task(52, 6, 10, 3, {}, {})});
    tasks->Refuse(51, QStringLiteral("任务已结束"));
    CFSmsTask* page = Show();
    page->List()->SelectItem(0);
    Prompts::QueueAnswer(platform::IDYES);
    page->OnCommand(ID_TASK_STOP);
    // Two prompts are recorded: the question, answered by the queued Yes, and the error message
    // that the refusing reply brings.
    ASSERT_TRUE(testlink::WaitUntil([&] { return Prompted().size() == 2; }));
    EXPECT_EQ(Prompted().value(1), QStringLiteral("修改任务状态失败：任务已结束"));
    EXPECT_EQ(platform::Prompts::Recorded().value(1).caption, QStringLiteral("错误"));
    // A refused stop leaves the row in the state it was listed with.
    EXPECT_EQ(page->List()->GetItemText(0, 1), QStringLiteral("正在发送"));

    // A reply for row 1 naming another task: the row keeps its text.
    SetSmsTaskStateReplyHeader head{1, 51, 0, 1, 1};
    dispatch::ReplyBlock block;
    block.Code = CMD_SET_SMS_TASK_STATE;
    page->OnServerReply(block, platform::RecordBytes(head));
    EXPECT_EQ(page->List()->GetItemText(1, 1), QStringLiteral("强制停止"));
    // Delete only asks.
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("确实要删除选中的记录吗？")});
    EXPECT_EQ(page->List()->GetItemCount(), 2);
    // The one request is the refused stop from above; answering Yes to the deletion adds none.
    EXPECT_EQ(Bodies(CMD_SET_SMS_TASK_STATE).size(), 1);
}

}  // namespace
}  // namespace boxtest
