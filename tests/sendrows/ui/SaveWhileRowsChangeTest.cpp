// The SMS, fax and MMS lists saved while the user sorts, adds or removes rows before the save's
// ItemIDs come back: each row gets the ItemID of its own number, a list that no longer holds
// just the rows saved is saved again before it is sent, and the send takes every number once.
#include "SendListOfKind.h"

#include "faxmms/ui/MediaSendList.h"
#include "public/ado/AdoConnection.h"
#include "shell/sendlist/SavedIds.h"
#include "shell/sendlist/ui/SendListSteps.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using namespace sendrowstest;

const QString kListChangedQuestion = QStringLiteral("发送列表已更改，是否保存？");

// Holds every save of a list's rows before it writes, until the test opens it (at the latest
// when the gate goes).
class SaveGate {
public:
    SaveGate()
    {
        sendlist::SetBeforeRowsWrite([state = m_state] {
            std::unique_lock lock(state->lock);
            // A bound only so that a test gone wrong cannot hang: the test opens the gate.
            state->opened.wait_for(lock, std::chrono::minutes(1), [&] { return state->open; });
        });
    }
    ~SaveGate()
    {
        Open();
        sendlist::SetBeforeRowsWrite({});
    }
    void Open()
    {
        {
            std::lock_guard lock(m_state->lock);
            m_state->open = true;
        }
        m_state->opened.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

enum class Change { Sort, Add, Remove };

struct ChangeCase {
    Kind kind;
    Change change;
};

std::ostream& operator<<(std::ostream& out, const ChangeCase& c)
{
    static const char* changes[] = {"Sort", "Add", "Remove"};
    return out << c.kind << changes[int(c.change)];
}

// A list of a kind, saved by the test.
class SavedList : public SendListOfKind {
protected:
    // The number, state and ItemID of each item of the list's box.
    QList<QStringList> StoredItems() const
    {
        return readback::Rows(client->frame->GetDatabase(), QStringLiteral("select %1, Status, ItemID from %2 where BoxID=%3")
                                                                 .arg(ItemNumberColumn(), ItemTableName())
                                                                 .arg(BoxId()));
    }
    int32_t ItemIdAt(int row) const { return int32_t(uint32_t(list->List()->GetItemData(row))); }
    // The rows whose ItemID names an item of another number, or none.
    QStringList RowsWithAnotherNumbersId() const
    {
        QHash<int32_t, QString> stored;
        for (const QStringList& item : StoredItems())
            stored.insert(item.value(2).toInt(), item.value(0));
        const QStringList numbers = Numbers();
        QStringList wrong;
        for (int r = 0; r < numbers.size(); ++r) {
            const int32_t id = ItemIdAt(r);
            if (id > 0 && stored.value(id) != numbers[r])
                wrong << QStringLiteral("%1 holds %2 (%3)").arg(numbers[r]).arg(id).arg(stored.value(id));
        }
        return wrong;
    }
    // The save question comes when the list is asked before it is left (answered 取消).
    bool AsksToSave()
    {
        const qsizetype before = testui::MessagesPrompted().count(kListChangedQuestion);
        Prompts::QueueAnswer(platform::IDCANCEL);
        list->QuerySaveList();
        const bool asked = testui::MessagesPrompted().count(kListChangedQuestion) > before;
        if (!asked)
            Prompts::ResetScript();   // the answer was not taken
        return asked;
    }
};

class SaveWhileRowsChange : public SavedList, public testing::WithParamInterface<ChangeCase> {
protected:
    Kind kind() const override { return GetParam().kind; }
};

// 保存, then a change of the rows while the save is held; when its ids come the rows hold the
// ItemIDs of their own numbers, the list is saved again only when rows came or went, and Send
// takes every number on show exactly once, the store marking those numbers as sent.
TEST_P(SaveWhileRowsChange, EveryRowGetsTheItemIdOfItsOwnNumber)
{
    const Change change = GetParam().change;
    Prepare();
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->List()->View()->model()->rowCount() == kRows; }));
    QStringList expected = AllNumbers();
    const QString added = Number(kRows);
    {
        SaveGate gate;
        ClickSave();
        ASSERT_GT(BoxId(), 0);
        const QStringList before = Numbers();
        switch (change) {
        case Change::Sort:
            // A click on the name column's heading: 客户0, 客户1, 客户10 … 客户19, 客户2, 客户20 …
            emit list->List()->View()->horizontalHeader()->sectionClicked(0);
            ASSERT_NE(Numbers(), before);
            break;
        case Change::Add:
            ASSERT_EQ(Add(kRows, 1), 1);
            expected << added;
            break;
        case Change::Remove: {
            const QString removed = Number(7);
            list->List()->UnselectAll();
            list->List()->SelectItem(RowOf(removed));
            emit list->List()->KeyPressed(Qt::Key_Delete, Qt::NoModifier);
            ASSERT_EQ(RowOf(removed), -1);
            expected.removeOne(removed);
            break;
        }
        }
        gate.Open();
        // The ids came back: every row the save copied holds one.
        ASSERT_TRUE(testlink::WaitUntil(
            [&] {
                const QStringList numbers = Numbers();
                for (int r = 0; r < numbers.size(); ++r) {
                    if (numbers[r] != added && ItemIdAt(r) <= 0)
                        return false;
                }
                return true;
            },
            20000));
    }
    EXPECT_EQ(RowsWithAnotherNumbersId(), QStringList());
    EXPECT_EQ(AsksToSave(), change != Change::Sort);

    Start();
    RunToEnd();
    QStringList submitted = Submitted();
    std::sort(submitted.begin(), submitted.end());
    EXPECT_EQ(submitted, expected);
    EXPECT_EQ(RowsWithAnotherNumbersId(), QStringList());
    // The store marks as sent the numbers that went, each once.
    QStringList sent;
    for (const QStringList& item : StoredItems()) {
        if (item.value(1) == QLatin1String("1"))
            sent << item.value(0);
    }
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(States(), QStringList(expected.size(), QStringLiteral("提交成功")));
}

class SaveFails : public SavedList, public testing::WithParamInterface<Kind> {
protected:
    Kind kind() const override { return GetParam(); }
};

// The store refuses the rows of a save: the list is not taken for saved, though its rows hold
// no ItemIDs. Once the store takes rows again, Send saves them and sends every number once.
TEST_P(SaveFails, TheListIsSavedAgainAndSent)
{
    Prepare();
    CAdoConnection* db = client->frame->GetDatabase();
    ASSERT_TRUE(db->Execute(QStringLiteral("create trigger refuse before insert on %1 begin "
                                           "select raise(abort, 'refused'); end")
                                .arg(ItemTableName())));
    ClickSave();
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->ThreadsEnded(); }, 20000));
    QCoreApplication::processEvents();   // the save's outcome, posted before its writer ended
    EXPECT_FALSE(sendlistui::SendOrder(list->List()).has_value());
    EXPECT_TRUE(AsksToSave());

    ASSERT_TRUE(db->Execute(QStringLiteral("drop trigger refuse")));
    Start();
    RunToEnd();
    QStringList submitted = Submitted();
    std::sort(submitted.begin(), submitted.end());
    EXPECT_EQ(submitted, AllNumbers());
}

INSTANTIATE_TEST_SUITE_P(Lists, SaveFails, testing::Values(Kind::Sms, Kind::Fax, Kind::Mms), PrintedName());

std::vector<ChangeCase> ChangeCases()
{
    std::vector<ChangeCase> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms}) {
        for (Change c : {Change::Sort, Change::Add, Change::Remove})
            cases.push_back({kind, c});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, SaveWhileRowsChange, testing::ValuesIn(ChangeCases()), PrintedName());

}  // namespace
