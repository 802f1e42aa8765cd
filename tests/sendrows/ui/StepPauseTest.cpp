// The SMS, fax and MMS lists' steps as the user clicks them, fed through the toolkit's
// window-system queue as a real click or close box arrives: the second click of a double click
// on 发送 is no stop (a click of its own later is); a close box used while a step waits is
// asked once the step is over (one question, the list stored once); and nothing the user does
// while a step still works (its wait, clearing the rows, starting the send) acts afterwards.
#include "HeldSave.h"

#include "ui/QueuedInput.h"

#include "platform/Clock.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

// A namespace of its own: the folder's files are compiled together.
namespace steppausetest {

using namespace sendrowstest;

const QString kQuestionOfChanges = QStringLiteral("发送列表已更改，是否保存？");

int DoubleClickMs()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// Runs `call` whenever `watched` gets an event of type `type` (before the object itself).
class OnEvent : public QObject {
public:
    OnEvent(QObject* watched, QEvent::Type type, std::function<void()> call) : m_type(type), m_call(std::move(call))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type && m_call)
            m_call();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_call;
};

class ListSteps : public HeldSave {
protected:
    void SetUp() override
    {
        HeldSave::SetUp();
        platform::Clock::Freeze(QDateTime::currentDateTime(), 1000000);
    }
    void TearDown() override
    {
        testui::DeliverQueued();
        platform::Clock::UseSystem();
        HeldSave::TearDown();
    }
    QPushButton* Button(int smsId, int mediaId) const { return platform::GetDlgItem<QPushButton>(list, sms ? smsId : mediaId); }
    QPushButton* SendButton() const { return Button(DLG_Send::IDC_SEND, MediaSendList::IDC_SEND); }
    QPushButton* NewButton() const { return Button(DLG_Send::IDC_NEW, MediaSendList::IDC_NEW); }
    QPushButton* SaveButton() const { return Button(DLG_Send::IDC_SAVE, MediaSendList::IDC_SAVE); }
    // A click as the user makes it, and everything it runs.
    void Click(QPushButton* button)
    {
        testui::QueueClick(button);
        testui::DeliverQueued();
    }
    QStringList SortedSubmitted() const
    {
        QStringList submitted = Submitted();
        std::sort(submitted.begin(), submitted.end());
        return submitted;
    }
    int StoredRows() { return client->Count(QStringLiteral("select count(*) from %1").arg(ItemTableName())); }
};

class DoubleClickOnSend : public ListSteps, public testing::WithParamInterface<Kind> {
protected:
    Kind kind() const override { return GetParam(); }
};

TEST_P(DoubleClickOnSend, SendsEveryNumberOnce)
{
    Prepare();
    list->show();
    Click(SendButton());
    ASSERT_TRUE(list->IsSending());
    // The double click's second click, 80 ms after the first, once the send has started.
    platform::Clock::Advance(80);
    Click(SendButton());
    EXPECT_TRUE(list->IsSending()) << "the second click of a double click stopped the send";
    RunToEnd();
    EXPECT_EQ(SortedSubmitted(), AllNumbers());
}

TEST_P(DoubleClickOnSend, AClickOfItsOwnAfterTheIntervalStopsAtOnce)
{
    Prepare();
    list->show();
    Click(SendButton());
    ASSERT_TRUE(list->IsSending());
    ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() == 1; }, 20000));
    platform::Clock::Advance(DoubleClickMs() + 1);
    Click(SendButton());
    EXPECT_FALSE(list->IsSending());
    EXPECT_EQ(Bodies().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, DoubleClickOnSend, testing::Values(Kind::Sms, Kind::Fax, Kind::Mms), PrintedName());

// The list's close box while a step waits for another program's lock on the database.
enum class Waiting {
    YesAtNewList,   // 新建, 是 at the save question, the box written behind the lock
    Save,           // 保存
    Send,           // 立即发送, whose save waits
};

struct CloseCase {
    Kind kind;
    Waiting waiting;
};

std::ostream& operator<<(std::ostream& out, const CloseCase& c)
{
    static const char* waits[] = {"YesAtNewList", "Save", "Send"};
    return out << c.kind << waits[int(c.waiting)];
}

class CloseBoxDuringWait : public ListSteps, public testing::WithParamInterface<CloseCase> {
protected:
    Kind kind() const override { return GetParam().kind; }
};

TEST_P(CloseBoxDuringWait, IsAskedOnceTheStepIsOverAndTheListIsStoredOnce)
{
    const CloseCase c = GetParam();
    Prepare();
    list->show();
    HoldLock();
    testenv::LetGoUnlessDone guard([this] { LetAllGo(); }, std::chrono::seconds(20));
    // Enough answers for a close that asks again inside the wait: each 是 would store the list.
    for (int i = 0; i < 3; ++i)
        Prompts::QueueAnswer(platform::IDYES);
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    // At the wait's first turn, the close box; the lock goes once it is handed over.
    bool closedDuringWait = false;
    QTimer drained;
    drained.setInterval(1);
    QObject::connect(&drained, &QTimer::timeout, list, [&] {
        if (testui::QueuedWindowEvents() == 0) {
            drained.stop();
            closedDuringWait = !list->isVisible();
            LetLockGo();
        }
    });
    QTimer::singleShot(0, list, [&] {
        testui::QueueClose(list);
        drained.start();
    });
    switch (c.waiting) {
    case Waiting::YesAtNewList: NewButton()->click(); break;
    case Waiting::Save: SaveButton()->click(); break;
    case Waiting::Send: SendButton()->click(); break;
    }
    guard.Done();
    EXPECT_FALSE(guard.LetGo()) << "the window's thread waited for the lock";
    EXPECT_FALSE(closedDuringWait);
    // Once the step is over, the close is asked: the list goes.
    EXPECT_TRUE(testlink::WaitUntil([&] { return !list->isVisible(); }, 10000));
    if (c.waiting == Waiting::Send) {
        RunToEnd();
    } else {
        // The rows' writer (保存 hides the list before its rows are written) has ended.
        ASSERT_TRUE(testlink::WaitUntil([&] { return list->ThreadsEnded(); }, 20000));
        QCoreApplication::processEvents();
    }
    const QStringList shown = testui::MessagesPrompted().mid(shownBefore);
    EXPECT_EQ(shown.count(kQuestionOfChanges), c.waiting == Waiting::YesAtNewList ? 1 : 0) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.join(u'|').contains(QStringLiteral("未能保存"))) << shown.join(u'|').toStdString();
    EXPECT_EQ(StoredRows(), kRows) << "the list was stored more than once";
    if (c.waiting == Waiting::Send) {
        EXPECT_EQ(SortedSubmitted(), AllNumbers());
    }
}

std::vector<CloseCase> CloseCases()
{
    std::vector<CloseCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms})
        for (Waiting waiting : {Waiting::YesAtNewList, Waiting::Save, Waiting::Send})
            cases.push_back({kind, waiting});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, CloseBoxDuringWait, testing::ValuesIn(CloseCases()), PrintedName());

// Clicks on 发送 made while a step on a large list still works: during its wait for the rows'
// save, and after it, while the rows (and the number mirror) are cleared or the send starts.
enum class LargeStep { NewListYes, Send };

struct LargeCase {
    Kind kind;
    LargeStep step;
};

std::ostream& operator<<(std::ostream& out, const LargeCase& c)
{
    return out << c.kind << (c.step == LargeStep::Send ? "Send" : "NewListYes");
}

class ClicksDuringALargeStep : public ListSteps, public testing::WithParamInterface<LargeCase> {
protected:
    Kind kind() const override { return GetParam().kind; }
    // As many rows as a list of the kind takes, within what the test affords.
    int LargeRows() const { return sms ? 10000 : 30000; }
};

TEST_P(ClicksDuringALargeStep, DoNotActAfterwards)
{
    const LargeCase c = GetParam();
    Prepare();
    Add(kRows, LargeRows() - kRows);
    ASSERT_EQ(list->RowCount(), LargeRows());
    list->show();
    if (c.step == LargeStep::NewListYes)
        Prompts::QueueAnswer(platform::IDYES);
    HoldWriter();
    testenv::LetGoUnlessDone guard([this] { LetAllGo(); }, std::chrono::seconds(60));
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    int clicksMade = 0;
    auto clickSend = [&] {
        testui::QueueClick(SendButton());
        ++clicksMade;
    };
    // During the wait: a click, then the writer goes once the click is handed over.
    QTimer drained;
    drained.setInterval(1);
    QObject::connect(&drained, &QTimer::timeout, list, [&] {
        if (testui::QueuedWindowEvents() == 0) {
            drained.stop();
            LetWriterGo();
        }
    });
    QTimer::singleShot(0, list, [&] {
        clickSend();
        drained.start();
    });
    // After the wait, while the step works on: as the rows are emptied, as the send starts.
    bool emptied = false;
    auto onEmptied = [&] {
        if (emptied)
            return;
        emptied = true;
        clickSend();
    };
    QAbstractItemModel* rows = list->List()->View()->model();
    const QMetaObject::Connection reset = QObject::connect(rows, &QAbstractItemModel::modelReset, list, onEmptied);
    const QMetaObject::Connection removed = QObject::connect(rows, &QAbstractItemModel::rowsRemoved, list, onEmptied);
    bool atStart = false;
    const OnEvent started(SendButton(), QEvent::ToolTipChange, [&] {
        if (list->IsSending() && !atStart) {
            atStart = true;
            clickSend();
        }
    });
    // A click that reaches the button once the send goes comes long after the one that started
    // it: only the step's pause can keep it from stopping the send.
    const OnEvent pressed(SendButton(), QEvent::MouseButtonPress, [&] {
        if (list->IsSending())
            platform::Clock::Advance(DoubleClickMs() * 10);
    });
    Click(c.step == LargeStep::Send ? SendButton() : NewButton());
    QObject::disconnect(reset);
    QObject::disconnect(removed);
    guard.Done();
    testui::DeliverQueued();
    QCoreApplication::processEvents();
    EXPECT_FALSE(guard.LetGo());
    EXPECT_GE(clicksMade, 2);
    const QStringList shown = testui::MessagesPrompted().mid(shownBefore);
    if (c.step == LargeStep::NewListYes) {
        EXPECT_EQ(shown, QStringList{kQuestionOfChanges});
        EXPECT_FALSE(list->IsSending());
        EXPECT_EQ(Bodies().size(), 0);
        EXPECT_EQ(list->RowCount(), 0);
    } else {
        // Only the question a send of so many rows asks.
        EXPECT_EQ(shown.size(), shown.filter(QStringLiteral("是否记录发送日志")).size()) << shown.join(u'|').toStdString();
        EXPECT_TRUE(list->IsSending()) << "a click made while the send started stopped it";
    }
}

std::vector<LargeCase> LargeCases()
{
    std::vector<LargeCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms})
        for (LargeStep step : {LargeStep::NewListYes, LargeStep::Send})
            cases.push_back({kind, step});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, ClicksDuringALargeStep, testing::ValuesIn(LargeCases()), PrintedName());

}  // namespace steppausetest
