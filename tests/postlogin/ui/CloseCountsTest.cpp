// What the main window's close names while it waits for the store: the send lists' results and
// the records the platform handed over (incoming SMS, group messages, query records) are
// counted apart and named in words of their own, in the question, the title while the window
// waits, and the question when some can be neither stored nor kept.
#include "postlogin/ui/SessionFixture.h"

#include "platform/Prompt.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QObject>

using platform::Prompts;

namespace {

const QString kWhy = QStringLiteral("disk full");

// A page's writer of handed-over records, as the pages register theirs.
struct ReceivedWriter {
    size_t pending = 0, lost = 0;
    bool ended = false;
    size_t Pending() const { return pending; }
    void EndSoon() { ended = true; }
    bool HasEnded() const { return ended; }
    size_t Finish() { return lost; }
    QString KeepFailure() const { return kWhy; }
};

struct Case {
    const char* name;
    size_t results, received;
    QString question, title, unkept;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class CloseCounts : public testing::TestWithParam<Case> {};

// The user waits (是); once nothing waits any more, what could not be kept is named and the user
// stays (否): the close is given up, the title is the window's own again.
TEST_P(CloseCounts, TheQuestionsNameResultsAndReceivedRecordsApart)
{
    const Case c = GetParam();
    sessiontest::Client client;
    ASSERT_TRUE(client.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    ASSERT_TRUE(client.LoginRepliesTaken());
    CMainFrame* frame = client.frame;
    CFuncView* tree = frame->GetFuncView();
    ASSERT_NE(tree, nullptr);

    QObject owner;
    size_t results = c.results, resultsLost = 0;
    CFuncView::ClosingWriter sent;
    sent.unstored = [&] { return results; };
    sent.endSoon = [] {};
    sent.ended = [] { return true; };
    sent.finish = [&](QString* why) {
        if (resultsLost > 0)
            *why = kWhy;
        return resultsLost;
    };
    sent.restart = [] {};
    tree->AddClosingWriter(&owner, sent);
    ReceivedWriter received{c.received};
    bool ending = false, reopened = false;
    tree->AddClosingWriter(&owner, &received, &ending, [&] { reopened = true; });

    const QString title = frame->windowTitle();
    const qsizetype before = Prompts::Recorded().size();
    Prompts::QueueAnswer(platform::IDYES);   // wait
    ASSERT_FALSE(frame->OnClose());
    ASSERT_EQ(Prompts::Recorded().size(), before + 1);
    EXPECT_EQ(Prompts::Recorded().last().text, c.question);
    EXPECT_EQ(frame->windowTitle(), title + c.title);

    // Nothing waits any more, and nothing of it can be kept.
    results = 0;
    resultsLost = c.results;
    received.pending = 0;
    received.lost = c.received;
    Prompts::QueueAnswer(platform::IDNO);   // stay
    ASSERT_TRUE(testlink::WaitUntil([&] { return Prompts::Recorded().size() == before + 2; }, 10000));
    EXPECT_EQ(Prompts::Recorded().last().text, c.unkept);
    EXPECT_TRUE(received.ended);
    EXPECT_FALSE(ending);   // open again: the close was given up
    EXPECT_FALSE(frame->IsWaitingForResults());
    EXPECT_EQ(frame->windowTitle(), title);
    // Received records that cannot be kept are lost, never sent twice; results are sent twice.
    EXPECT_EQ(c.unkept.contains(QStringLiteral("重复提交")), c.results > 0) << c.unkept.toStdString();
    EXPECT_EQ(c.unkept.contains(QStringLiteral("丢失")), c.received > 0) << c.unkept.toStdString();
    Prompts::ResetScript();
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CloseCounts,
    testing::Values(
        Case{"Results", 4, 0, CMainFrame::kUnstoredResultsQuestion.arg(4), CMainFrame::kWaitingForResultsTitle.arg(4),
             CMainFrame::kUnkeptResultsQuestion.arg(4).arg(kWhy)},
        Case{"Received", 0, 3, CMainFrame::kUnstoredReceivedQuestion.arg(3), CMainFrame::kWaitingForReceivedTitle.arg(3),
             CMainFrame::kUnkeptReceivedQuestion.arg(3).arg(kWhy)},
        Case{"Both", 4, 3, CMainFrame::kUnstoredResultsAndReceivedQuestion.arg(4).arg(3),
             CMainFrame::kWaitingForResultsAndReceivedTitle.arg(4).arg(3),
             CMainFrame::kUnkeptResultsAndReceivedQuestion.arg(4).arg(3).arg(kWhy)}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
