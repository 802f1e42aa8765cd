// The scheduled-MMS page against the stand-in: a listing in packets behind the wait dialog,
// the delete the reply confirms, the viewer; and the scheduled-fax page's empty list.
#include "ServerMmsFixture.h"

#include "faxmms/server/ui/CFMmsDS.h"
#include "platform/ControlId.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "sms/boxes/ui/DLG_SmsDSSee.h"
#include "ui/NextModal.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using platform::Prompts;
using namespace faxmms::server;

namespace srvmmstest {
namespace {

// The two times differ in both date and hour, so a listing that swapped the submit and send
// columns would fail the checks on columns 2 and 3.
const QDateTime kSubmitted(QDate(2026, 3, 12), QTime(9, 5));
const QDateTime kScheduled(QDate(2026, 3, 20), QTime(18, 30));

// Ids run from 500 while rows count from 0, so a test can tell an id from a row number: i = 2
// gives id 502, number 13900000002 and title 彩信2. Only the first entry carries an extra text. One
// digit is appended for i, so the numbers keep eleven digits up to n = 10.
std::vector<ScheduledMmsEntry> MmsEntries(int n)
{
    std::vector<ScheduledMmsEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back(standin::ScheduledMmsTable::Entry(500 + i, QStringLiteral("1390000000%1").arg(i),
                                                        i == 0 ? QStringLiteral("等3人") : QString(),
                                                        QStringLiteral("彩信%1").arg(i), kSubmitted, kScheduled));
    return out;
}

class ScheduledMms : public LoggedIn {
protected:
    // Shows page 51; returns the rows the list held when the wait dialog closed.
    int ShowAndCountAtClose()
    {
        // The page is fetched before it is shown, because the wait dialog opens and closes inside
        // ShowPage; a connection made afterwards would miss the close.
        page = Page<CFMmsDS>(51);
        EXPECT_NE(page, nullptr);
        // Stays -1 when the dialog never finishes, which keeps that case apart from a close on an
        // empty list (0).
        atClose = -1;
        QObject::connect(page->WaitDialog(), &QDialog::finished, page, [this] { atClose = page->List()->GetItemCount(); });
        EXPECT_TRUE(frame()->GetBaseView()->ShowPage(51));
        return atClose;
    }
    CFMmsDS* page = nullptr;
    int atClose = -1;
};

TEST_F(ScheduledMms, ThreePacketsFillTheListInArrivalOrderAndTheWaitEndsAfterTheThird)
{
    scheduled->SetEntries(MmsEntries(5));
    // Packets of 2, 2 and 1 rows: a wait that ended one packet early would leave 4 in atClose
    // instead of 5.
    scheduled->SetPieces({2, 2, 1});
    EXPECT_EQ(ShowAndCountAtClose(), 5);
    EXPECT_FALSE(page->IsWaiting());
    const QList<QByteArray> requests = Bodies(CMD_LIST_SCHEDULED_MMS);
    ASSERT_EQ(requests.size(), 1);
    // 72 bytes are two 4-byte integers and a 64-byte field that is all zero here.
    ASSERT_EQ(requests[0].size(), 72);
    EXPECT_EQ(Int(requests[0], 0), 100000);
    EXPECT_EQ(Int(requests[0], 4), 1001);
    EXPECT_EQ(requests[0].mid(8), QByteArray(64, '\0'));

    // The numbering runs on across packets; restarting it in each one would give 1, 2, 1, 2, 1.
    EXPECT_EQ(Column(page->List(), 0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"彩信0", "彩信1", "彩信2", "彩信3", "彩信4"}));
    // The extra text follows the recipient after "-" only when there is one.
    EXPECT_EQ(page->List()->GetItemText(0, 1), QStringLiteral("13900000000-等3人"));
    EXPECT_EQ(page->List()->GetItemText(1, 1), QStringLiteral("13900000001"));
    EXPECT_EQ(page->List()->GetItemText(4, 2), QStringLiteral("2026.03.12 09:05"));
    EXPECT_EQ(page->List()->GetItemText(4, 3), QStringLiteral("2026.03.20 18:30"));

    // Shown again the page keeps its rows; an empty listing closes the wait at once.
    frame()->GetBaseView()->ShowPage(38);
    frame()->GetBaseView()->ShowPage(51);
    // Still the one request from the first showing: coming back to the page does not ask the
    // server again.
    EXPECT_EQ(Bodies(CMD_LIST_SCHEDULED_MMS).size(), 1);
    scheduled->SetEntries({});
    EXPECT_TRUE(page->RequestList());
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_FALSE(page->IsWaiting());
}

TEST_F(ScheduledMms, PacketsAfterACancelStillFillTheList)
{
    page = Page<CFMmsDS>(51);
    // The stand-in stays silent; the user gives up waiting.
    client->server.SetHandler(CMD_LIST_SCHEDULED_MMS, [](standin::StandIn&, const standin::Request&) { return QList<standin::Reply>(); });
    // Queued before RequestList, which runs the wait dialog and returns only once it is gone.
    testui::OnNextModal([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(page->RequestList());
    // The page still counts as waiting although its dialog was rejected, and the rows that come
    // late are taken in.
    EXPECT_TRUE(page->IsWaiting());
    scheduled->SetEntries(MmsEntries(3));
    for (const QByteArray& body : scheduled->ListingBodies())
        client->server.Push(standin::Reply::Packet(CMD_LIST_SCHEDULED_MMS, body));
    // Pushed packets arrive through the event loop, so the rows are waited for rather than counted
    // at once.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 3; }));
}

TEST_F(ScheduledMms, DeletingRowsOneAndThreeSendsTheirIdsAndRowsAndOnlyConfirmedRowsGo)
{
    scheduled->SetEntries(MmsEntries(5));
    ShowAndCountAtClose();
    // With nothing selected only the refresh entry is enabled.
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 查 看 (off)", " 删 除 (off)", "-", " 刷 新 "}));
    page->List()->SelectItem(0);
    page->List()->SelectItem(2);
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 查 看 ", " 删 除 ", "-", " 刷 新 "}));

    // No sends nothing.
    Prompts::QueueAnswer(platform::IDNO);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_TRUE(Bodies(CMD_DELETE_SCHEDULED_MMS).isEmpty());
    ASSERT_EQ(Prompts::Recorded().size(), 1u);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("确实要删除选中的记录吗？"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("提问"));

    // Id 502 is the entry at row 2, the second of the two selected, so one of the two deletes is
    // confirmed and the other is not.
    scheduled->RefuseDelete(502);
    Prompts::QueueAnswer(platform::IDYES);
    page->OnListKey(Qt::Key_Delete);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 4; }));
    // value(0) gives an empty array when no request was recorded, so the size check below fails
    // instead of an index running out of range.
    const QByteArray request = Bodies(CMD_DELETE_SCHEDULED_MMS).value(0);
    // A 76-byte head (three integers and 64 zero bytes), then 24 bytes for each selected row: 124
    // bytes for two.
    ASSERT_EQ(request.size(), 76 + 2 * 24);
    EXPECT_EQ(Int(request, 0), 100000);
    EXPECT_EQ(Int(request, 4), 1001);
    EXPECT_EQ(Int(request, 8), 2);
    EXPECT_EQ(request.mid(12, 64), QByteArray(64, '\0'));
    // Each item starts with its id and its row: the first at 76 and 80, the second 24 bytes on at
    // 100 and 104.
    EXPECT_EQ((QList<int32_t>{Int(request, 76), Int(request, 80), Int(request, 100), Int(request, 104)}),
              (QList<int32_t>{500, 0, 502, 2}));
    EXPECT_EQ(request.mid(84, 16), QByteArray(16, '\0'));
    // The refused row stays.
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"彩信1", "彩信2", "彩信3", "彩信4"}));

    // A reply naming a row that holds another id now leaves that row.
    QByteArray reply(68 + 24, '\0');
    const int32_t head = 1;
    // Row 0 has gone, so id 502 moved up to row 1 and row 2 now holds 503. The pair {502, 2}
    // therefore no longer matches.
    const int32_t item[2] = {502, 2};
    std::memcpy(reply.data(), &head, 4);
    std::memcpy(reply.data() + 68, item, 8);
    dispatch::ReplyBlock block;
    block.Code = CMD_DELETE_SCHEDULED_MMS;
    EXPECT_EQ(page->OnServerReply(block, reply), 1);
    EXPECT_EQ(page->List()->GetItemCount(), 4);
    // The row that does hold it goes.
    const int32_t match[2] = {502, 1};
    std::memcpy(reply.data() + 68, match, 8);
    page->OnServerReply(block, reply);
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"彩信1", "彩信3", "彩信4"}));
}

TEST_F(ScheduledMms, ViewShowsTheRowInTheMmsViewer)
{
    scheduled->SetEntries(MmsEntries(2));
    ShowAndCountAtClose();
    page->List()->SelectItem(0);
    QString caption, receiver, title;
    // The fields are read while the dialog is open and copied into the test's own strings, since
    // they are compared only after OnListKey has returned.
    testui::OnNextModal([&](QDialog* d) {
        caption = d->windowTitle();
        receiver = platform::GetDlgItem<QLineEdit>(d, DLG_SmsDSSee::IDC_RECEIVER)->text();
        title = platform::GetDlgItem<QPlainTextEdit>(d, DLG_SmsDSSee::IDC_CONTENT)->toPlainText();
        d->accept();
    });
    page->OnListKey(Qt::Key_Space);
    EXPECT_EQ(caption, QStringLiteral("定时彩信资料查看"));
    EXPECT_EQ(receiver, QStringLiteral("13900000000-等3人"));
    EXPECT_EQ(title, QStringLiteral("彩信0"));
}

TEST_F(LoggedIn, TheScheduledFaxPageAsksTheDeleteQuestionOnItsEmptyListAndNothingFollows)
{
    auto* fax = Page<CFFaxDS>(38);
    ASSERT_NE(fax, nullptr);
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(38));
    EXPECT_EQ(fax->List()->GetItemCount(), 0);
    // Counted after the page is shown, so that requests made by showing it do not blur the
    // comparison.
    const int requests = int(client->server.Requests().size());
    // The answer is Yes, so the unchanged request count comes from the empty selection and not
    // from a refusal.
    Prompts::QueueAnswer(platform::IDYES);
    fax->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("确实要删除选中的记录吗？")});
    EXPECT_EQ(int(client->server.Requests().size()), requests);
}

}  // namespace
}  // namespace srvmmstest
