// The send button of the SMS, fax and MMS lists against the main window's close and the results
// kept from an earlier close: a close given up leaves every list free to send, and each
// refusal that keeps a number from going out twice sends nothing and says why.
#include "SendListOfKind.h"

#include "lib/ThreadLock.h"

#include "faxmms/fax/FaxStore.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "shell/sendlist/ui/SendListSteps.h"
#include "shell/ui/CMainFrame.h"
#include "sms/SubmitStore.h"

#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <memory>

namespace {

using namespace sendrowstest;

const QString kSaveQuestion = QStringLiteral("发送列表已更改，是否保存？");

class CloseGivenUp : public SendListOfKind, public testing::WithParamInterface<Kind> {
protected:
    Kind kind() const override { return GetParam(); }
};

// A close waits for the answer to a stopped send's request; the list is edited meanwhile. When
// the answer comes the close goes on and asks to save the list: 取消 keeps the window and gives
// the close up whole. Nothing waits any more, the window's title is its own again, and Send
// sends.
TEST_P(CloseGivenUp, ACancelAtTheSaveQuestionAfterAWaitLeavesTheListFreeToSend)
{
    Prepare();
    StopWithAnswerHeld();
    QPointer<CMainFrame> frame = client->frame;
    const QString title = frame->windowTitle();
    Prompts::QueueAnswer(platform::IDYES);      // wait for the answer
    Prompts::QueueAnswer(platform::IDCANCEL);   // the save question once it came
    ASSERT_FALSE(frame->OnClose());
    ASSERT_TRUE(frame->IsWaitingForAnswers());
    ASSERT_EQ(Add(kRows, 1), 1);

    held->Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return testui::MessagesPrompted().contains(kSaveQuestion); }, 20000));
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsWaitingForAnswers());
    EXPECT_EQ(frame->windowTitle(), title);

    Start();   // a request reaches the platform
    EXPECT_FALSE(testui::MessagesPrompted().contains(SendListDialog::kHeldForCloseText));
}

INSTANTIATE_TEST_SUITE_P(Lists, CloseGivenUp, testing::Values(Kind::Sms, Kind::Fax, Kind::Mms), PrintedName());

// What keeps the send button from sending.
enum class Refusal {
    KeptJustStored,        // results of two rows kept: stored at once, the list loaded again
    KeptStoreLocked,       // another connection writes the kept store: they cannot be taken out of it
    KeptStoreUnreadable,   // another connection holds the kept store whole: it cannot be read
    Closing,               // the main window's close waits for an answer
};

struct RefusalCase {
    Kind kind;
    Refusal refusal;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c)
{
    static const char* refusals[] = {"KeptJustStored", "KeptStoreLocked", "KeptStoreUnreadable", "Closing"};
    return out << c.kind << refusals[int(c.refusal)];
}

class SendRefused : public SendListOfKind, public testing::WithParamInterface<RefusalCase> {
protected:
    Kind kind() const override { return GetParam().kind; }

    QString DatabasePath() const { return client->frame->GetDatabase()->Object()->Path(); }
    // Saves the list and keeps, as an earlier close would have, accepted results of the rows
    // of `numbers`.
    void KeepResultsOf(const QStringList& numbers)
    {
        // The rows are on show before the user saves them.
        ASSERT_TRUE(testlink::WaitUntil([&] { return list->List()->View()->model()->rowCount() == kRows; }));
        Prompts::QueueAnswer(platform::IDYES);
        ASSERT_EQ(list->QuerySaveList(), 1);
        ASSERT_TRUE(testlink::WaitUntil([&] { return sendlistui::SendOrder(list->List()).has_value(); }, 10000));
        const QString table = ItemTableName(), number = ItemNumberColumn();
        QList<QByteArray> records;
        for (const QString& n : numbers) {
            const QList<QStringList> rows = readback::Rows(
                client->frame->GetDatabase(), QStringLiteral("select ItemID from %1 where %2='%3'").arg(table, number, n));
            ASSERT_EQ(rows.size(), 1) << n.toStdString();
            const int32_t itemId = rows[0].value(0).toInt();
            if (kind() == Kind::Sms) {
                sms::SaveItemStatus r;
                r.itemId = itemId;
                r.mobile = n;
                r.sendId = 5000 + itemId;
                r.state = QStringLiteral("1");
                r.log = true;
                records << foundation::KeptRecordOf(r);
            } else {
                faxmms::FaxStatus r;
                r.itemId = itemId;
                r.recvNum = n;
                r.sendId = 5000 + itemId;
                r.status = QStringLiteral("1");
                r.log = true;
                records << foundation::KeptRecordOf(r);
            }
        }
        const QString keptKind = kind() == Kind::Sms ? sms::kKeptKind
                                 : kind() == Kind::Fax ? faxmms::kFaxKeptKind
                                                       : faxmms::kMmsKeptKind;
        QString error;
        ASSERT_TRUE(foundation::KeepResults(DatabasePath(), keptKind, records, &error)) << error.toStdString();
    }
    std::unique_ptr<testenv::ThreadLock> LockKeptStore(const char* begin)
    {
        auto lock = std::make_unique<testenv::ThreadLock>(foundation::KeptResultsPath(DatabasePath()),
                                                          foundation::LocalDatabasePassword(), begin);
        EXPECT_TRUE(lock->Holding());
        return lock;
    }
};

// Each refusal shows one message and sends nothing. Results kept for rows of the list are
// stored first and the list loaded again with them, so that the next send leaves those rows
// out; while they cannot be, the message names how many rows are held, or why the kept store
// cannot be read.
TEST_P(SendRefused, NothingGoesOutAndTheMessageSaysWhy)
{
    const Refusal refusal = GetParam().refusal;
    const QStringList kept{Number(20), Number(21)};
    Prepare();
    std::unique_ptr<testenv::ThreadLock> lock;
    switch (refusal) {
    case Refusal::KeptJustStored: KeepResultsOf(kept); break;
    case Refusal::KeptStoreLocked:
        KeepResultsOf(kept);
        lock = LockKeptStore("BEGIN IMMEDIATE");
        break;
    case Refusal::KeptStoreUnreadable:
        KeepResultsOf(kept);
        lock = LockKeptStore("BEGIN EXCLUSIVE");
        break;
    case Refusal::Closing:
        StopWithAnswerHeld();
        Prompts::QueueAnswer(platform::IDYES);   // wait for the answer
        ASSERT_FALSE(client->frame->OnClose());
        ASSERT_TRUE(client->frame->IsWaitingForAnswers());
        break;
    }
    if (HasFatalFailure())
        return;
    const qsizetype requests = Bodies().size();
    // One press: one message, no send, no request.
    const auto press = [&]() -> QString {
        const qsizetype before = Prompts::Recorded().size();
        Press();
        EXPECT_EQ(Prompts::Recorded().size(), before + 1);
        EXPECT_FALSE(list->IsSending());
        EXPECT_EQ(Bodies().size(), requests);
        return Prompts::Recorded().isEmpty() ? QString() : Prompts::Recorded().last().text;
    };
    const QString shown = press();
    switch (refusal) {
    case Refusal::KeptJustStored: break;
    case Refusal::KeptStoreLocked: {
        const QString head = foundation::kKeptResultsHoldSendText.arg(2).arg(QString());
        EXPECT_TRUE(shown.startsWith(head) && shown.mid(head.size()).contains(QLatin1String("locked"))) << shown.toStdString();
        break;
    }
    case Refusal::KeptStoreUnreadable: {
        const QString head = foundation::kKeptResultsUnreadSendText.arg(QString());
        EXPECT_TRUE(shown.startsWith(head) && shown.mid(head.size()).contains(QLatin1String("locked"))) << shown.toStdString();
        break;
    }
    case Refusal::Closing: EXPECT_EQ(shown, SendListDialog::kHeldForCloseText); return;
    }
    // Once the kept store can be used, the kept results are stored at the next press.
    if (lock) {
        lock.reset();
        EXPECT_EQ(press(), foundation::kKeptResultsJustStoredText.arg(2));
    } else {
        EXPECT_EQ(shown, foundation::kKeptResultsJustStoredText.arg(2));
    }
    EXPECT_EQ(States().value(RowOf(kept[0])), QStringLiteral("提交成功"));
    EXPECT_EQ(States().value(RowOf(kept[1])), QStringLiteral("提交成功"));
    Start();
    RunToEnd();
    QStringList submitted = Submitted(), expected = AllNumbers();
    expected.removeOne(kept[0]);
    expected.removeOne(kept[1]);
    std::sort(submitted.begin(), submitted.end());
    EXPECT_EQ(submitted, expected);
}

std::vector<RefusalCase> RefusalCases()
{
    std::vector<RefusalCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms}) {
        for (Refusal r : {Refusal::KeptJustStored, Refusal::KeptStoreLocked, Refusal::KeptStoreUnreadable, Refusal::Closing})
            cases.push_back({kind, r});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, SendRefused, testing::ValuesIn(RefusalCases()), PrintedName());

}  // namespace
