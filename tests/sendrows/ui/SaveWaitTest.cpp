// The SMS, fax and MMS lists wait for their rows' save with the window live. The row writer is
// held until a call posted to the window's event loop lets it go, or another program's lock on
// the database until such a call releases it: the step (新建, 是 at the save question, loading
// another list, the close, 保存) ends only because the window's thread kept taking its events.
// A step that waits for the writer or the lock on the window's thread itself would wait until a
// guard lets go from a thread of its own, and the test fails. Every outcome stays as it was: the
// rows stored once, the list left as the user chose.
#include "HeldSave.h"

#include "ui/QueuedInput.h"

#include "shell/postlogin/PostLogin.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <chrono>

// A namespace of its own: the folder's files are compiled together.
namespace savewaittest {

using namespace sendrowstest;

const QString kQuestionOfChanges = QStringLiteral("发送列表已更改，是否保存？");

// What the user does while the rows' save (or the lock) is held.
enum class Step { NewList, Yes, LoadAnother, Close };

struct WaitCase {
    Kind kind;
    Step step;
    Hold hold;
};

std::ostream& operator<<(std::ostream& out, const WaitCase& c)
{
    static const char* steps[] = {"NewList", "Yes", "LoadAnother", "Close"};
    return out << c.kind << steps[int(c.step)] << (c.hold == Hold::Lock ? "Locked" : "");
}

class SaveWait : public HeldSave, public testing::WithParamInterface<WaitCase> {
protected:
    Kind kind() const override { return GetParam().kind; }
    // What holds the save goes at the window's next turn of its event loop (and only then).
    void LetGoFromTheWindow()
    {
        QTimer::singleShot(0, list, [this] { LetGo(GetParam().hold); });
    }
};

TEST_P(SaveWait, TheStepEndsWithTheWindowTakingItsEvents)
{
    const WaitCase c = GetParam();
    Prepare();
    testenv::LetGoUnlessDone guard([this] { LetAllGo(); }, std::chrono::seconds(20));
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    if (c.hold == Hold::Lock) {
        // The box is written on the window's thread while another program holds the lock:
        // at 保存, or at 是 for a list never saved.
        HoldLock();
        LetGoFromTheWindow();
        if (c.step != Step::Yes) {
            ClickSave();
            ASSERT_GT(BoxId(), 0);
        }
    } else {
        // The rows' writer is held: the save of 保存, or of 是 for a list never saved, is the
        // one the step waits for.
        HoldWriter();
        if (c.step != Step::Yes)
            ClickSave();
        LetGoFromTheWindow();
    }
    if (c.step == Step::Yes)
        Prompts::QueueAnswer(platform::IDYES);
    bool left = false;
    int box = 0;
    switch (c.step) {
    case Step::NewList:
    case Step::Yes:
        box = BoxId();
        left = list->NewList() != 0;
        break;
    case Step::LoadAnother:
        box = BoxId();
        left = list->LoadList(box + 1000) != 0;
        break;
    case Step::Close:
        box = BoxId();
        left = client->frame->OnClose();
        break;
    }
    guard.Done();
    EXPECT_FALSE(guard.LetGo()) << "the window's thread waited for the save";
    const QStringList shown = testui::MessagesPrompted().mid(shownBefore);
    EXPECT_EQ(shown.count(kQuestionOfChanges), c.step == Step::Yes ? 1 : 0) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.join(u'|').contains(QStringLiteral("未能保存"))) << shown.join(u'|').toStdString();
    if (c.step == Step::LoadAnother) {
        EXPECT_FALSE(left);   // there is no such list
        EXPECT_EQ(list->RowCount(), kRows);
    } else {
        EXPECT_TRUE(left);
    }
    if (c.step == Step::NewList || c.step == Step::Yes) {
        EXPECT_EQ(list->RowCount(), 0);
    }
    if (c.step != Step::Yes) {
        ASSERT_GT(box, 0);
        EXPECT_EQ(StoredNumbers(box), AllNumbers());
    } else {
        // The one box of the list, with every row once.
        const QStringList boxes = readback::Rows(Db(), QStringLiteral("select max(BoxID) from %1").arg(ItemTableName()))
                                      .value(0);
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(StoredNumbers(boxes.value(0).toInt()), AllNumbers());
    }
}

std::vector<WaitCase> WaitCases()
{
    std::vector<WaitCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms})
        for (Step step : {Step::NewList, Step::Yes, Step::LoadAnother, Step::Close})
            for (Hold hold : {Hold::Writer, Hold::Lock})
                cases.push_back({kind, step, hold});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, SaveWait, testing::ValuesIn(WaitCases()), PrintedName());

// Input the user makes while a list waits for its save, handed over by the window system as a
// real click or key is: it is dropped, as on a disabled window, and never runs once the wait is
// over. Meanwhile the list is greyed under the busy cursor and takes its other events: what
// holds the save goes only once the window system's queue is empty, so a wait that leaves the
// input queued for later waits until the guard lets go from a thread of its own.
enum class Made {
    SecondSendAtRowsWait,    // 发送 again while the rows of the send's save are written
    SecondSendAtLockedBox,   // 发送 again while the box waits for another program's lock
    SendAtNewList,           // 发送 while 新建 waits for the save of 保存
    CloseAtNewList,          // the list's close box while 新建 waits (held, asked after it)
    KeyAtLoad,               // C on the rows while another box is being loaded
    SendWithNothingWaiting,  // the same click with no wait: it arrives
};

struct InputCase {
    Kind kind;
    Made made;
};

std::ostream& operator<<(std::ostream& out, const InputCase& c)
{
    static const char* made[] = {"SecondSendAtRowsWait", "SecondSendAtLockedBox", "SendAtNewList",
                                 "CloseAtNewList",       "KeyAtLoad",             "SendWithNothingWaiting"};
    return out << c.kind << made[int(c.made)];
}

class InputDuringWait : public HeldSave, public testing::WithParamInterface<InputCase> {
protected:
    Kind kind() const override { return GetParam().kind; }
    QPushButton* SendButton() const
    {
        return platform::GetDlgItem<QPushButton>(list, sms ? int(DLG_Send::IDC_SEND) : int(MediaSendList::IDC_SEND));
    }
    // The row writer has ended and its outcome reached the list.
    void WaitWriter()
    {
        ASSERT_TRUE(testlink::WaitUntil([&] { return list->ThreadsEnded(); }, 20000));
        QCoreApplication::processEvents();
    }
};

TEST_P(InputDuringWait, IsDroppedAndTheStepGoesOnAsIfNoneWasMade)
{
    const InputCase c = GetParam();
    Prepare();
    int otherBox = 0;
    if (c.made == Made::KeyAtLoad) {
        // A box of the same rows to load, then the list saved again as a new box.
        ClickSave();
        WaitWriter();
        otherBox = BoxId();
        ASSERT_TRUE(list->NewList());
        Prepare();
    }
    const Hold hold = c.made == Made::SecondSendAtLockedBox ? Hold::Lock : Hold::Writer;
    if (hold == Hold::Lock) {
        HoldLock();
    } else if (c.made != Made::SendWithNothingWaiting) {
        HoldWriter();
        if (c.made != Made::SecondSendAtRowsWait)
            ClickSave();   // the save the step waits for (it hides the window)
    }
    list->show();
    list->List()->View()->setFocus();
    testenv::LetGoUnlessDone guard([this] { LetAllGo(); }, std::chrono::seconds(10));
    const qsizetype shownBefore = testui::MessagesPrompted().size();

    // At the wait's first turn: what the window shows, then the input; what holds the save goes
    // once the window system has handed the input over.
    bool waited = false, greyed = false, busyCursor = false;
    auto makeInput = [&] {
        switch (c.made) {
        case Made::SecondSendAtRowsWait:
        case Made::SecondSendAtLockedBox:
        case Made::SendAtNewList:
        case Made::SendWithNothingWaiting: testui::QueueClick(SendButton()); break;
        case Made::CloseAtNewList: testui::QueueClose(list); break;
        case Made::KeyAtLoad: testui::QueueKey(list->List()->View(), Qt::Key_C, QStringLiteral("c")); break;
        }
    };
    QTimer drained;
    drained.setInterval(1);
    QObject::connect(&drained, &QTimer::timeout, list, [&] {
        if (testui::QueuedWindowEvents() == 0) {
            drained.stop();
            LetGo(hold);
        }
    });
    QTimer::singleShot(0, list, [&] {
        waited = true;
        greyed = !list->isEnabled() && !SendButton()->isEnabled();
        busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        makeInput();
        drained.start();
    });
    switch (c.made) {
    case Made::SecondSendAtRowsWait:
    case Made::SecondSendAtLockedBox: Press(); break;
    case Made::SendAtNewList:
    case Made::CloseAtNewList: EXPECT_TRUE(list->NewList()); break;
    case Made::KeyAtLoad: EXPECT_TRUE(list->LoadList(otherBox)); break;
    case Made::SendWithNothingWaiting: testui::DeliverQueued(); break;
    }
    guard.Done();
    testui::DeliverQueued();   // what a wait kept for later would run now
    EXPECT_FALSE(guard.LetGo()) << "the input was kept until the wait was over";
    if (c.made == Made::CloseAtNewList) {
        // The close asked during the wait is asked once the step is over.
        EXPECT_TRUE(testlink::WaitUntil([&] { return !list->isVisible(); }, 10000));
    }
    drained.stop();
    EXPECT_TRUE(waited);
    if (c.made != Made::SendWithNothingWaiting) {
        EXPECT_TRUE(greyed) << "the list took input while it waited";
        EXPECT_TRUE(busyCursor);
    }
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const QStringList shown = testui::MessagesPrompted().mid(shownBefore);
    switch (c.made) {
    case Made::SecondSendAtRowsWait:
    case Made::SecondSendAtLockedBox:
    case Made::SendWithNothingWaiting: {
        ASSERT_TRUE(list->IsSending()) << shown.join(u'|').toStdString();
        RunToEnd();
        QStringList submitted = Submitted();
        std::sort(submitted.begin(), submitted.end());
        EXPECT_EQ(submitted, AllNumbers());
        break;
    }
    case Made::SendAtNewList:
    case Made::CloseAtNewList:
    case Made::KeyAtLoad:
        EXPECT_EQ(shown, QStringList());
        EXPECT_FALSE(list->IsSending());
        EXPECT_EQ(Bodies().size(), 0);
        EXPECT_EQ(list->RowCount(), c.made == Made::KeyAtLoad ? kRows : 0);
        EXPECT_EQ(list->isVisible(), c.made != Made::CloseAtNewList);
        if (c.made == Made::KeyAtLoad) {
            EXPECT_EQ(BoxId(), otherBox);
        }
        break;
    }
}

std::vector<InputCase> InputCases()
{
    std::vector<InputCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms})
        for (Made made : {Made::SecondSendAtRowsWait, Made::SecondSendAtLockedBox, Made::SendAtNewList,
                          Made::CloseAtNewList, Made::KeyAtLoad, Made::SendWithNothingWaiting})
            cases.push_back({kind, made});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, InputDuringWait, testing::ValuesIn(InputCases()), PrintedName());

// A fax or MMS list mirrors its numbers in a table of the database. 1,000 numbers added while
// another program holds the database's write lock (the busy time an hour): the window goes on
// taking its events, the lock goes at its first turn, and then each number is in the list and
// in the mirror once. A mirror written on the window's thread with the whole busy time would
// wait until the guard lets go from a thread of its own.
class MirrorBehindLock : public HeldSave, public testing::WithParamInterface<Kind> {
protected:
    Kind kind() const override { return GetParam(); }
    QStringList Mirrored() const
    {
        QStringList numbers;
        for (const QStringList& row : readback::Rows(
                 Db(), QStringLiteral("select Mobile from %1").arg(fax ? QStringLiteral("faxsendtemp") : QStringLiteral("mmssendtemp"))))
            numbers << row.value(0);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
};

TEST_P(MirrorBehindLock, AddedNumbersAreInTheListAndTheMirrorOnceWithTheWindowLive)
{
    constexpr int kAdded = 1000;
    Add(0, 1);   // the mirror is on the list's database already
    ASSERT_EQ(Mirrored(), AllNumbers(1));
    HoldLock();
    testenv::LetGoUnlessDone guard([this] { LetLockGo(); }, std::chrono::seconds(10));
    QTimer::singleShot(0, list, [this] { LetLockGo(); });
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    Add(1, kAdded - 1);
    guard.Done();
    EXPECT_FALSE(guard.LetGo()) << "the window's thread waited for the lock";
    EXPECT_EQ(testui::MessagesPrompted().mid(shownBefore), QStringList());
    QStringList numbers = Numbers();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, AllNumbers(kAdded));
    EXPECT_EQ(Mirrored(), AllNumbers(kAdded));
}

INSTANTIATE_TEST_SUITE_P(Lists, MirrorBehindLock, testing::Values(Kind::Fax, Kind::Mms), PrintedName());

// The kept retry does not tick while a close asks its questions: a list's save question
// finds it stopped, and it goes on once the close is given up.
class KeptRetryAtClose : public SendListOfKind {
protected:
    Kind kind() const override { return Kind::Sms; }
};

class ArmedAtQuestions : public platform::PromptBackend {
public:
    explicit ArmedAtQuestions(CMainFrame* frame) : m_frame(frame) {}
    int MessageBox(QObject*, const QString&, const QString&, unsigned) override
    {
        armed << m_frame->Timers().IsArmed(postlogin::kTimerKeptRetry);
        return platform::IDCANCEL;
    }
    QString OpenFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString FolderName(QObject*, const QString&, const QString&) override { return {}; }
    QList<bool> armed;

private:
    CMainFrame* m_frame;
};

TEST_F(KeptRetryAtClose, TheRetryWaitsWhileTheCloseAsks)
{
    Prepare();   // changed, never saved: the close asks whether to save it
    CMainFrame* frame = client->frame.data();
    frame->Timers().SetTimer(postlogin::kTimerKeptRetry, postlogin::kKeptRetryMs);
    ArmedAtQuestions backend(frame);
    Prompts::SetBackend(&backend);
    Prompts::SetScripted(false);
    const bool closed = frame->OnClose();
    Prompts::SetScripted(true);
    Prompts::SetBackend(nullptr);
    EXPECT_FALSE(closed);
    ASSERT_FALSE(backend.armed.isEmpty());
    EXPECT_EQ(backend.armed, QList<bool>(backend.armed.size(), false));
    EXPECT_TRUE(frame->Timers().IsArmed(postlogin::kTimerKeptRetry));
    EXPECT_EQ(list->RowCount(), kRows);
}

}  // namespace savewaittest
