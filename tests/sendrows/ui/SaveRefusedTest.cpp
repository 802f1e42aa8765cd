// The SMS, fax and MMS lists whose rows the store refuses: the list is never emptied or closed
// in silence. Leaving it (a new list, another list loaded, the program closed) waits for the
// save's outcome, asks to save, tells a save that fails again with its cause and stays with the
// list as it was; once the store takes rows again, 保存 stores every row once and Send sends
// each number once.
#include "SendListOfKind.h"

#include "lib/ThreadLock.h"

#include "faxmms/ui/MediaSendList.h"
#include "foundation/database/DatabasePassword.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoConnection.h"
#include "shell/sendlist/SavedIds.h"
#include "shell/sendlist/ui/SendListSteps.h"

#include <QPushButton>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

// A namespace of its own: the folder's files are compiled together.
namespace saverefusedtest {

using namespace sendrowstest;

const QString kQuestionOfChanges = QStringLiteral("发送列表已更改，是否保存？");
const QString kNotSavedStart = QStringLiteral("发送列表未能保存到本地数据库");

// How the store refuses the rows: a rule of the database, or another program holding its
// write lock past the busy time (taken once the box is stored, as the rows are written).
enum class Refusal { Rule, Lock };
// How the user leaves the list.
enum class Leave { NewList, LoadAnother, Close };
// Whether the first save's outcome has reached the list when the user leaves it.
enum class Outcome { Taken, Pending };

struct RefusedCase {
    Kind kind;
    Leave leave;
    Outcome outcome;
    Refusal refusal = Refusal::Rule;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c)
{
    static const char* leaves[] = {"NewList", "LoadAnother", "Close"};
    static const char* outcomes[] = {"Taken", "Pending"};
    return out << c.kind << leaves[int(c.leave)] << outcomes[int(c.outcome)]
               << (c.refusal == Refusal::Lock ? "Locked" : "");
}

class RefusedList : public SendListOfKind {
protected:
    CAdoConnection* Db() const { return client->frame->GetDatabase(); }
    void Refuse(const QString& why)
    {
        ASSERT_TRUE(Db()->Execute(QStringLiteral("create trigger refuse before insert on %1 begin "
                                                 "select raise(abort, '%2'); end")
                                      .arg(ItemTableName(), why)));
    }
    void TakeAgain() { ASSERT_TRUE(Db()->Execute(QStringLiteral("drop trigger refuse"))); }
    // From the next write of the rows on, another connection holds the database's write lock.
    void LockWhenRowsAreWritten()
    {
        sendlist::SetBeforeRowsWrite([this, path = Db()->Object()->Path()] {
            std::lock_guard guard(m_lockGuard);
            if (!m_lock)
                m_lock = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
        });
    }
    void Unlock()
    {
        sendlist::SetBeforeRowsWrite({});
        std::lock_guard guard(m_lockGuard);
        m_lock.reset();
    }
    void TearDown() override
    {
        Unlock();
        SendListOfKind::TearDown();
    }
    // The numbers stored for the list's box, sorted.
    QStringList StoredNumbers() const
    {
        QStringList numbers;
        for (const QStringList& row : readback::Rows(
                 Db(), QStringLiteral("select %1 from %2 where BoxID=%3").arg(ItemNumberColumn(), ItemTableName()).arg(BoxId())))
            numbers << row.value(0);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    // The messages shown since `from` that say the list was not saved.
    QStringList NotSavedMessages(qsizetype from) const
    {
        QStringList found;
        const QStringList shown = testui::MessagesPrompted();
        for (qsizetype i = from; i < shown.size(); ++i) {
            if (shown[i].startsWith(kNotSavedStart))
                found << shown[i];
        }
        return found;
    }
    // Waits for the row writer without taking the outcome it posted to the list.
    void WaitWriterWithoutEvents()
    {
        while (!list->ThreadsEnded())
            std::this_thread::yield();
    }
    // The save's outcome reached the list.
    void WaitWriter()
    {
        ASSERT_TRUE(testlink::WaitUntil([&] { return list->ThreadsEnded(); }, 20000));
        QCoreApplication::processEvents();   // the outcome, posted before the writer ended
    }

private:
    std::mutex m_lockGuard;
    std::unique_ptr<testenv::ThreadLock> m_lock;
};

class SaveRefused : public RefusedList, public testing::WithParamInterface<RefusedCase> {
protected:
    Kind kind() const override { return GetParam().kind; }

    // Leaves the list as the case says: whether the list let itself be left.
    bool LeaveList()
    {
        switch (GetParam().leave) {
        case Leave::NewList:
            return list->NewList() != 0;
        case Leave::LoadAnother:
            return list->LoadList(BoxId() + 1000) != 0;
        case Leave::Close:
            return client->frame->OnClose();
        }
        return true;
    }
};

// 保存 with the rows refused, then the list is left: the save question comes, 是 saves again,
// the store refuses again and the user is told why; the list keeps every row and the window
// stays. Then the store takes rows: 保存 stores each number once, Send sends each once.
TEST_P(SaveRefused, TheUserIsToldAndTheListStaysUntilItIsSaved)
{
    const bool locked = GetParam().refusal == Refusal::Lock;
    Prepare();
    if (locked)
        LockWhenRowsAreWritten();
    else
        Refuse(QStringLiteral("磁盘已满"));
    const qsizetype shownAtSave = testui::MessagesPrompted().size();
    ClickSave();
    ASSERT_GT(BoxId(), 0);
    EXPECT_EQ(NotSavedMessages(shownAtSave), QStringList()) << "told before the rows were written";
    if (GetParam().outcome == Outcome::Taken) {
        // The failure is told as its outcome comes back, once, with its cause.
        WaitWriter();
        const QStringList told = NotSavedMessages(shownAtSave);
        ASSERT_EQ(told.size(), 1);
        if (!locked) {
            EXPECT_TRUE(told[0].contains(QStringLiteral("磁盘已满"))) << told[0].toStdString();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(NotSavedMessages(shownAtSave).size(), 1);
    } else {
        WaitWriterWithoutEvents();
    }

    const qsizetype shownBefore = testui::MessagesPrompted().size();
    Prompts::QueueAnswer(platform::IDYES);   // 是 at the save question
    EXPECT_FALSE(LeaveList());
    const QStringList shown = testui::MessagesPrompted().mid(shownBefore);
    EXPECT_EQ(shown.count(kQuestionOfChanges), 1) << shown.join(u'|').toStdString();
    // A failure whose outcome the leave's wait took first is told then, before the question;
    // the failure of 是's own save after it.
    const bool pending = GetParam().outcome == Outcome::Pending;
    const QStringList told = NotSavedMessages(shownBefore);
    ASSERT_EQ(told.size(), pending ? 2 : 1) << shown.join(u'|').toStdString();
    if (pending) {
        ASSERT_EQ(shown.size(), 3) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(kNotSavedStart)) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown[1], kQuestionOfChanges);
    }
    for (const QString& t : told) {
        if (!locked) {
            EXPECT_TRUE(t.contains(QStringLiteral("磁盘已满"))) << t.toStdString();
        }
        EXPECT_FALSE(t.contains(QStringLiteral("本地数据库未打开"))) << t.toStdString();
    }
    // Neither is told again when the copy of the outcome the writer posted arrives.
    WaitWriter();
    EXPECT_EQ(NotSavedMessages(shownBefore).size(), told.size());
    EXPECT_EQ(Numbers().size(), kRows);
    EXPECT_EQ(list->RowCount(), kRows);

    // Still unsaved: asked again at the next try, and 取消 stays too.
    Prompts::QueueAnswer(platform::IDCANCEL);
    EXPECT_FALSE(LeaveList());
    EXPECT_EQ(list->RowCount(), kRows);

    if (locked)
        Unlock();
    else
        TakeAgain();
    ClickSave();
    WaitWriter();
    EXPECT_EQ(StoredNumbers(), AllNumbers());
    EXPECT_TRUE(sendlistui::SendOrder(list->List()).has_value());
    Start();
    RunToEnd();
    QStringList submitted = Submitted();
    std::sort(submitted.begin(), submitted.end());
    EXPECT_EQ(submitted, AllNumbers());
    EXPECT_EQ(StoredNumbers(), AllNumbers());
}

std::vector<RefusedCase> RefusedCases()
{
    std::vector<RefusedCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms}) {
        for (Leave leave : {Leave::NewList, Leave::LoadAnother, Leave::Close}) {
            for (Outcome outcome : {Outcome::Taken, Outcome::Pending})
                cases.push_back({kind, leave, outcome});
        }
        cases.push_back({kind, Leave::NewList, Outcome::Taken, Refusal::Lock});
    }
    cases.push_back({Kind::Sms, Leave::Close, Outcome::Taken, Refusal::Lock});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, SaveRefused, testing::ValuesIn(RefusedCases()), PrintedName());

class NeverSavedRefused : public SaveRefused {};

// A list never saved, left with 是 at the question while the store refuses its rows: that save
// is waited for, its failure told with its cause, the list kept whole and the window left open;
// asked again at the next try.
TEST_P(NeverSavedRefused, YesWaitsForItsOwnSaveAndTellsItsFailure)
{
    Prepare();
    Refuse(QStringLiteral("磁盘已满"));
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    Prompts::QueueAnswer(platform::IDYES);
    EXPECT_FALSE(LeaveList());
    const QStringList shown = testui::MessagesPrompted().mid(shownBefore);
    EXPECT_EQ(shown.count(kQuestionOfChanges), 1) << shown.join(u'|').toStdString();
    const QStringList told = NotSavedMessages(shownBefore);
    ASSERT_EQ(told.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("磁盘已满"))) << told[0].toStdString();
    EXPECT_EQ(list->RowCount(), kRows);
    EXPECT_EQ(Numbers().size(), kRows);
    // Its outcome is not told a second time when the posted copy of it arrives.
    WaitWriter();
    EXPECT_EQ(NotSavedMessages(shownBefore).size(), 1);
    Prompts::QueueAnswer(platform::IDCANCEL);
    EXPECT_FALSE(LeaveList());
    EXPECT_EQ(testui::MessagesPrompted().mid(shownBefore).count(kQuestionOfChanges), 2);
    EXPECT_EQ(list->RowCount(), kRows);
}

std::vector<RefusedCase> NeverSavedCases()
{
    std::vector<RefusedCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms})
        for (Leave leave : {Leave::NewList, Leave::LoadAnother, Leave::Close})
            cases.push_back({kind, leave, Outcome::Pending});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, NeverSavedRefused, testing::ValuesIn(NeverSavedCases()), PrintedName());

// A list of the kind the test's parameter names.
class RefusedListOfKind : public RefusedList, public testing::WithParamInterface<Kind> {
protected:
    Kind kind() const override { return GetParam(); }
};

class SaveRefusedThenDiscarded : public RefusedListOfKind {};

// 否 at the question is the user's choice to drop the changes: the new list is empty and
// nothing more is asked or told.
TEST_P(SaveRefusedThenDiscarded, NoEmptiesTheListWithoutAnotherWord)
{
    Prepare();
    Refuse(QStringLiteral("refused"));
    ClickSave();
    WaitWriter();
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_TRUE(list->NewList() != 0);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(testui::MessagesPrompted().mid(shownBefore), QStringList{kQuestionOfChanges});
    if (mms)
        mms->SetChanged(false, false);
    Prompts::QueueAnswer(platform::IDCANCEL);   // not taken: nothing is asked
    EXPECT_TRUE(list->QuerySaveList() != 0);
    Prompts::ResetScript();
}

INSTANTIATE_TEST_SUITE_P(Lists, SaveRefusedThenDiscarded, testing::Values(Kind::Sms, Kind::Fax, Kind::Mms), PrintedName());

class SendUnsaved : public RefusedListOfKind {};

// 发送 saves the list first: when the store refuses its rows the send does not start. The user
// is told once, with the cause, the list keeps every row, and nothing reaches the platform.
TEST_P(SendUnsaved, StopsAndIsToldOnce)
{
    Prepare();
    Refuse(QStringLiteral("磁盘已满"));
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    Press();
    EXPECT_FALSE(list->IsSending());
    WaitWriter();   // the outcome the writer posted arrives too
    const QStringList shown = testui::MessagesPrompted().mid(shownBefore);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(kNotSavedStart)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("磁盘已满"))) << shown[0].toStdString();
    EXPECT_FALSE(list->IsSending());
    EXPECT_EQ(Bodies().size(), 0);
    EXPECT_EQ(list->RowCount(), kRows);
}

INSTANTIATE_TEST_SUITE_P(Lists, SendUnsaved, testing::Values(Kind::Fax, Kind::Mms), PrintedName());

class EarlierFailure : public RefusedListOfKind {};

// A save refused for an earlier list concerns that list only: a stored list loaded after it
// (unchanged, so its 发送 writes no rows) sends at its first 发送, each number once.
TEST_P(EarlierFailure, DoesNotStopTheNextListsFirstSend)
{
    Prepare();
    ClickSave();
    WaitWriter();
    const int stored = BoxId();
    ASSERT_TRUE(list->NewList());
    Prepare();
    Refuse(QStringLiteral("磁盘已满"));
    const qsizetype shownAtSave = testui::MessagesPrompted().size();
    ClickSave();
    WaitWriter();
    ASSERT_EQ(NotSavedMessages(shownAtSave).size(), 1);
    TakeAgain();
    Prompts::QueueAnswer(platform::IDNO);   // the refused list is dropped
    ASSERT_TRUE(list->LoadList(stored));
    ASSERT_EQ(list->RowCount(), kRows);
    const qsizetype shownBefore = testui::MessagesPrompted().size();
    Press();
    ASSERT_TRUE(list->IsSending()) << testui::MessagesPrompted().mid(shownBefore).join(u'|').toStdString();
    RunToEnd();
    QStringList submitted = Submitted();
    std::sort(submitted.begin(), submitted.end());
    EXPECT_EQ(submitted, AllNumbers());
}

INSTANTIATE_TEST_SUITE_P(Lists, EarlierFailure, testing::Values(Kind::Sms, Kind::Fax, Kind::Mms), PrintedName());

class SaveTwice : public RefusedListOfKind {};

// A second 保存 right after the first, its rows perhaps still being written: it waits for the
// first; each number is stored once, every row holds the ItemID of its own stored item, and
// Send sends each number once.
TEST_P(SaveTwice, EachRowIsStoredOnce)
{
    Prepare();
    ClickSave();
    ClickSave();
    WaitWriter();
    EXPECT_EQ(StoredNumbers(), AllNumbers());
    QHash<int32_t, QString> stored;
    for (const QStringList& item : readback::Rows(Db(), QStringLiteral("select ItemID, %1 from %2 where BoxID=%3")
                                                            .arg(ItemNumberColumn(), ItemTableName())
                                                            .arg(BoxId())))
        stored.insert(item.value(0).toInt(), item.value(1));
    const QStringList numbers = Numbers();
    for (int r = 0; r < numbers.size(); ++r)
        EXPECT_EQ(stored.value(int32_t(uint32_t(list->List()->GetItemData(r)))), numbers[r]) << r;
    Start();
    RunToEnd();
    QStringList submitted = Submitted();
    std::sort(submitted.begin(), submitted.end());
    EXPECT_EQ(submitted, AllNumbers());
}

INSTANTIATE_TEST_SUITE_P(Lists, SaveTwice, testing::Values(Kind::Sms, Kind::Fax, Kind::Mms), PrintedName());

}  // namespace saverefusedtest
