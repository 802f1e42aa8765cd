// The send button of the SMS, fax and MMS lists against the main window's close and the results
// kept from an earlier close: a close given up, whichever way, leaves the window and every list
// free to send, the close counts each number awaiting an answer once, and each refusal that
// keeps a number from going out twice sends nothing and says why.
#include "SendListOfKind.h"

#include "lib/ThreadLock.h"

#include "faxmms/fax/FaxStore.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/NestedLoops.h"
#include "platform/ui/ModalRun.h"
#include "public/ado/AdoEngine.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "shell/sendlist/ui/SendListSteps.h"
#include "shell/ui/CMainFrame.h"
#include "sms/SubmitStore.h"

#include <QEventLoop>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace sendrowstest;

const QString kSaveQuestion = QStringLiteral("发送列表已更改，是否保存？");

// The ways out of the main window's close that keep the window.
enum class WayOut {
    SaveQuestion,             // 取消 at the save question the close starts with
    SaveQuestionAfterAWait,   // the close waits for an answer, the list is edited meanwhile:
                              // 取消 at the save question once the answer came
    AnswersQuestion,          // 取消 at the question whether to wait for the platform's answers
    ResultsQuestion,          // 取消 at the question whether to wait for the results to be stored
    UnkeptQuestion,           // results neither stored nor kept: 否 (stay) at whether to close all the same
    SecondCloseAtAnswers,     // a close again while the first waits for answers, its question left
                              // open till they came: 取消
    SecondCloseAtResults,     // the same while the first waits for the store to take the results
};

struct GivenUpCase {
    WayOut way;
    Kind kind;
};

std::ostream& operator<<(std::ostream& out, const GivenUpCase& c)
{
    static const char* ways[] = {"SaveQuestion",    "SaveQuestionAfterAWait", "AnswersQuestion",    "ResultsQuestion",
                                 "UnkeptQuestion", "SecondCloseAtAnswers",   "SecondCloseAtResults"};
    return out << ways[int(c.way)] << c.kind;
}

// The user leaves the next question open: while it is up the event loop runs, as a message
// box's does, until `until` holds (or a minute passed, which fails the test); then the user
// answers `answer`.
class QuestionLeftOpen : public platform::PromptBackend {
public:
    QuestionLeftOpen(std::function<bool()> until, int answer) : m_until(std::move(until)), m_answer(answer)
    {
        Prompts::SetBackend(this);
        Prompts::SetScripted(false);
    }
    ~QuestionLeftOpen() override
    {
        Prompts::SetScripted(true);
        Prompts::SetBackend(nullptr);
    }
    QuestionLeftOpen(const QuestionLeftOpen&) = delete;
    QuestionLeftOpen& operator=(const QuestionLeftOpen&) = delete;

    int MessageBox(QObject*, const QString& text, const QString&, unsigned) override
    {
        shown << text;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (m_until())
                loop.quit();
        });
        poll.start(10);
        QTimer::singleShot(60000, &loop, [&] {
            ADD_FAILURE() << "the question stayed open a minute: " << text.toStdString();
            loop.quit();
        });
        platform::RunLoop(loop);
        return m_answer;
    }
    QString OpenFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString FolderName(QObject*, const QString&, const QString&) override { return {}; }

    QStringList shown;

private:
    std::function<bool()> m_until;
    int m_answer;
};

class CloseGivenUp : public SendListOfKind, public testing::WithParamInterface<GivenUpCase> {
protected:
    Kind kind() const override { return GetParam().kind; }

    QString DatabasePath() const { return client->frame->GetDatabase()->Object()->Path(); }
    // Another connection holds the write lock of the database at `path`.
    static std::unique_ptr<testenv::ThreadLock> Lock(const QString& path)
    {
        auto lock = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
        EXPECT_TRUE(lock->Holding());
        return lock;
    }
    // The answer to the stopped send's request comes while another connection holds the
    // database: its results wait to be stored.
    std::unique_ptr<testenv::ThreadLock> AnswerWithTheStoreLocked()
    {
        auto lock = Lock(DatabasePath());
        held->Release();
        EXPECT_TRUE(testlink::WaitUntil([&] { return list->UnstoredResults() == 10; }, 20000))
            << list->UnstoredResults();
        return lock;
    }
    // Runs what was deferred behind the close's questions and loops, and deletes what was
    // closed meanwhile.
    static void RunDeferred()
    {
        QObject marker;
        bool ran = false;
        platform::AfterNestedLoops(&marker, [&] { ran = true; });
        EXPECT_TRUE(testlink::WaitUntil([&] { return ran; }, 60000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Every way out of the close that keeps the window gives the close up whole: once what it
// left behind has run, the window is still there with its own title, nothing waits any more,
// and Send sends (a request reaches the platform).
TEST_P(CloseGivenUp, TheWindowStaysAndTheListIsFreeToSend)
{
    const WayOut way = GetParam().way;
    Prepare();
    if (way != WayOut::SaveQuestion)
        StopWithAnswerHeld();
    if (HasFatalFailure())
        return;
    QPointer<CMainFrame> frame = client->frame;
    const QString title = frame->windowTitle();
    const qsizetype before = Prompts::Recorded().size();
    // What the close asks, in order, from `before` on.
    const auto asked = [&] {
        QStringList texts;
        for (const platform::PromptRecord& p : Prompts::Recorded().mid(before))
            texts << p.text;
        return texts;
    };
    std::unique_ptr<testenv::ThreadLock> store, kept;
    switch (way) {
    case WayOut::SaveQuestion:
        Prompts::QueueAnswer(platform::IDCANCEL);
        ASSERT_FALSE(frame->OnClose());
        EXPECT_EQ(asked(), QStringList{kSaveQuestion});
        break;
    case WayOut::SaveQuestionAfterAWait:
        Prompts::QueueAnswer(platform::IDYES);      // wait for the answer
        Prompts::QueueAnswer(platform::IDCANCEL);   // the save question once it came
        ASSERT_FALSE(frame->OnClose());
        ASSERT_TRUE(frame->IsWaitingForAnswers());
        ASSERT_EQ(Add(kRows, 1), 1);
        held->Release();
        ASSERT_TRUE(testlink::WaitUntil([&] { return asked().contains(kSaveQuestion); }, 20000));
        EXPECT_EQ(asked(), (QStringList{CMainFrame::kAwaitedAnswersQuestion.arg(10), kSaveQuestion}));
        break;
    case WayOut::AnswersQuestion:
        Prompts::QueueAnswer(platform::IDCANCEL);
        ASSERT_FALSE(frame->OnClose());
        EXPECT_EQ(asked(), QStringList{CMainFrame::kAwaitedAnswersQuestion.arg(10)});
        break;
    case WayOut::ResultsQuestion:
        store = AnswerWithTheStoreLocked();
        Prompts::QueueAnswer(platform::IDCANCEL);
        ASSERT_FALSE(frame->OnClose());
        EXPECT_EQ(asked(), QStringList{CMainFrame::kUnstoredResultsQuestion.arg(10)});
        break;
    case WayOut::UnkeptQuestion: {
        // The kept store is there, and another connection holds it too.
        QString error;
        ASSERT_TRUE(foundation::KeepResults(DatabasePath(), QStringLiteral("other"), {QByteArray("x")}, &error))
            << error.toStdString();
        kept = Lock(foundation::KeptResultsPath(DatabasePath()));
        store = AnswerWithTheStoreLocked();
        Prompts::QueueAnswer(platform::IDNO);   // close now, keeping the results for the next login
        Prompts::QueueAnswer(platform::IDNO);   // they cannot be kept: stay
        // Neither lock goes while the close runs: its writes give up on them soon.
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 100);
        ASSERT_FALSE(frame->OnClose());
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
        const QStringList texts = asked();
        ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(texts[0], CMainFrame::kUnstoredResultsQuestion.arg(10));
        const QString unkept = CMainFrame::kUnkeptResultsQuestion.arg(10);
        EXPECT_TRUE(texts[1].startsWith(unkept.left(unkept.indexOf(QLatin1String("%2"))))) << texts[1].toStdString();
        break;
    }
    case WayOut::SecondCloseAtAnswers:
    case WayOut::SecondCloseAtResults: {
        const bool answers = way == WayOut::SecondCloseAtAnswers;
        if (!answers)
            store = AnswerWithTheStoreLocked();
        Prompts::QueueAnswer(platform::IDYES);   // wait
        ASSERT_FALSE(frame->OnClose());
        ASSERT_TRUE(answers ? frame->IsWaitingForAnswers() : frame->IsWaitingForResults());
        const QString question =
            answers ? CMainFrame::kAwaitedAnswersQuestion.arg(10) : CMainFrame::kUnstoredResultsQuestion.arg(10);
        // The same question again; what it waits for comes while it is open, and the wait, finding
        // nothing left, asks for the close to go on.
        bool came = false;
        QuestionLeftOpen open(
            [&] {
                if (!came) {
                    came = true;
                    if (answers)
                        held->Release();
                    else
                        store.reset();
                }
                return frame && frame->IsCloseDeferred();
            },
            platform::IDCANCEL);
        ASSERT_FALSE(frame->OnClose());
        EXPECT_EQ(open.shown, QStringList{question});
        EXPECT_EQ(asked(), (QStringList{question, question}));
        break;
    }
    }
    if (HasFatalFailure())
        return;
    RunDeferred();
    ASSERT_TRUE(frame && frame->isVisible()) << "the program exited";
    EXPECT_FALSE(frame->IsWaitingForAnswers());
    EXPECT_FALSE(frame->IsWaitingForResults());
    EXPECT_EQ(frame->windowTitle(), title);

    store.reset();
    kept.reset();
    Start();   // a request reaches the platform
    EXPECT_FALSE(testui::MessagesPrompted().contains(SendListDialog::kHeldForCloseText));

    // The case ends its window: the send runs to its end and the window closes, so that
    // nothing of it (the send's time-out) is left to fire in a later case.
    RunToEnd();
    if (mms)
        mms->SetChanged(false, false);
    ASSERT_TRUE(frame->OnClose());
}

std::vector<GivenUpCase> GivenUpCases()
{
    std::vector<GivenUpCase> cases;
    for (WayOut way : {WayOut::SaveQuestion, WayOut::SaveQuestionAfterAWait, WayOut::AnswersQuestion,
                       WayOut::ResultsQuestion, WayOut::UnkeptQuestion, WayOut::SecondCloseAtAnswers,
                       WayOut::SecondCloseAtResults}) {
        for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms})
            cases.push_back({way, kind});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, CloseGivenUp, testing::ValuesIn(GivenUpCases()), PrintedName());

// A request gets no answer within the send's time-out, and the send, started again by itself,
// sends its numbers in a new request, whose answer the platform holds too. The close counts
// each number once: those of both requests while neither is answered, and none once the user
// stopped the send and the first request's answer came late.
struct ResentCase {
    Kind kind;
    bool firstAnsweredLate;
};

std::ostream& operator<<(std::ostream& out, const ResentCase& c)
{
    return out << c.kind << (c.firstAnsweredLate ? "FirstAnsweredLate" : "NeitherAnswered");
}

class ResentBeforeAClose : public SendListOfKind, public testing::WithParamInterface<ResentCase> {
protected:
    Kind kind() const override { return GetParam().kind; }
    // Moves the program clock and runs the list's timers that came due.
    void Pass(int ms)
    {
        platform::Clock::Advance(ms);
        list->Timers().FireDue();
    }
};

TEST_P(ResentBeforeAClose, TheCloseCountsEachNumberOnce)
{
    Prepare();
    client->frame->Settings().ResendOnTimeout = 1;
    platform::Clock::Freeze(QDateTime(QDate(2026, 6, 1), QTime(10, 0)), 1000000);
    Start();
    const QStringList first = Submitted();
    ASSERT_EQ(first.size(), 10);
    Pass(60000);   // no answer within the time-out
    ASSERT_FALSE(list->IsSending());
    if (fax)
        Prompts::QueueAnswer(platform::IDYES);   // the upload is used again
    Pass(2000);    // the send starts again
    ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() == 2; }, 20000));
    ASSERT_EQ(Submitted(1), first);

    if (GetParam().firstAnsweredLate) {
        Press();   // stopped: the second request still awaits its answer
        ASSERT_FALSE(list->IsSending());
        held->ReleaseFirst();
        const auto submitted = [&](const QString& n) { return States().value(RowOf(n)) == QStringLiteral("提交成功"); };
        ASSERT_TRUE(testlink::WaitUntil([&] { return std::all_of(first.begin(), first.end(), submitted); }, 20000));
        ASSERT_TRUE(WaitStored());
    }
    Prompts::QueueAnswer(platform::IDNO);   // leave without waiting
    const qsizetype before = Prompts::Recorded().size();
    ASSERT_TRUE(client->frame->OnClose());
    QStringList shown;
    for (const platform::PromptRecord& p : Prompts::Recorded().mid(before))
        shown << p.text;
    const QStringList expected = GetParam().firstAnsweredLate
                                     ? QStringList{}
                                     : QStringList{CMainFrame::kAwaitedAnswersQuestion.arg(10),
                                                   CMainFrame::kUnansweredNumbersText.arg(10)};
    EXPECT_EQ(shown, expected);
}

std::vector<ResentCase> ResentCases()
{
    std::vector<ResentCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms}) {
        for (bool late : {false, true})
            cases.push_back({kind, late});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, ResentBeforeAClose, testing::ValuesIn(ResentCases()), PrintedName());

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
