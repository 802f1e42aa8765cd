// What the user does to a send list while its send runs, or after a stop while an answer is
// still held by the platform, for the SMS, fax and MMS lists against the platform stand-in:
// heading clicks (each column, ascending and descending), adds and deletes during the send,
// and a stop followed by an add, a delete or a sort before the held answer comes and the list
// is sent again. Each number reaches the platform once, and the rows, the item table, the log
// and the completion message agree.
#include "SendListOfKind.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>

#include <map>

namespace {

using namespace sendrowstest;

enum class Action {
    SortDuring,     // both clicks on the heading refused; then the rows re-ordered all the same, both ways
    AddDuring,      // refused
    DeleteDuring,   // refused
    StopAdd,        // a number added (the fax list puts it on top) before the held answer comes
    StopDelete,     // a row of the held batch and an unsent row deleted before the answer comes
    StopSort,       // twice: stop, a click on the heading, the answer, send again
};

struct Case {
    Kind kind;
    Action action;
    int column = 0;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    static const char* actions[] = {"SortDuring", "AddDuring", "DeleteDuring", "StopAdd", "StopDelete", "StopSort"};
    out << c.kind << actions[int(c.action)];
    if (c.action == Action::SortDuring || c.action == Action::StopSort)
        out << "Column" << c.column;
    return out;
}

// Numbers sent twice, never sent, and accepted by the platform but not shown or stored as
// submitted: all 0 when the list, the tables and the platform agree.
struct Figures {
    int twice = 0, never = 0, lost = 0;
    bool operator==(const Figures&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Figures& f)
{
    return out << "twice " << f.twice << ", never " << f.never << ", lost " << f.lost;
}

const QString kRefused = QStringLiteral("正在发送短信中，此操作无效!");

class ActionsDuringSend : public SendListOfKind, public testing::WithParamInterface<Case> {
protected:
    Kind kind() const override { return GetParam().kind; }

    void Delete(const QStringList& numbers)
    {
        CReportCtrl* rows = list->List();
        rows->UnselectAll();
        for (const QString& n : numbers)
            rows->SelectItem(RowOf(n));
        if (sms)
            sms->OnCommand(DLG_Send::ID_DELETE);
        else
            static_cast<MediaSendList*>(list)->OnListCommand(MediaSendList::ID_DELETE);
    }
    void ClickHeading(int column) { emit list->List()->View()->horizontalHeader()->sectionClicked(column); }
    int Refusals() const { return testui::MessagesPrompted().count(kRefused); }

    // The held answer comes after the stop; its results are stored.
    void LateAnswer()
    {
        const int logged = Logged();
        held->Release();
        ASSERT_TRUE(testlink::WaitUntil([&] { return Logged() == logged + 10; }, 10000));
        ASSERT_TRUE(WaitStored());
    }
    // The held answer comes; the next request goes out and its answer is held.
    void NextRequest()
    {
        held->Release();
        ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() == 1; }, 20000));
    }
    // The count of the last completion message, -1 when none was shown.
    int CompletionCount() const
    {
        static const QRegularExpression done(
            QStringLiteral("^(?:短信发送完成,成功提交(\\d+)个号码|传真发送完成,成功提交(\\d+)份传真|彩信发送完成,成功提交(\\d+)条)!"));
        int count = -1;
        for (const QString& text : testui::MessagesPrompted()) {
            const QRegularExpressionMatch m = done.match(text);
            if (m.hasMatch())
                count = (m.captured(1) + m.captured(2) + m.captured(3)).toInt();
        }
        return count;
    }

    // Every number of `expected` reached the platform once; the list's rows are `rows`, every
    // one shown and stored as submitted with the SendID its log row has; the log holds each
    // number of `expected` once; the last send's message counts what that send submitted.
    void ExpectAgreement(QStringList expected, QStringList rows, qsizetype lastSendFrom)
    {
        const QStringList submitted = Submitted();
        std::map<QString, int> times;
        for (const QString& n : submitted)
            ++times[n];
        Figures figures;
        for (const auto& [number, n] : times)
            figures.twice += n > 1 ? 1 : 0;
        for (const QString& n : expected)
            figures.never += times.count(n) ? 0 : 1;

        std::map<QString, QString> logged;   // number → SendID
        int logRows = 0;
        for (const QStringList& r :
             readback::Rows(client->frame->GetDatabase(), QStringLiteral("select RecvNum, SendID from %1").arg(LogTable()))) {
            logged[r.value(0)] = r.value(1);
            ++logRows;
        }
        std::map<QString, QStringList> items;   // number → Status, SendID
        for (const QStringList& r : readback::Rows(client->frame->GetDatabase(), ItemTable()))
            items[r.value(0)] = r.mid(1);
        const QStringList numbers = Numbers(), states = States();
        for (int r = 0; r < numbers.size(); ++r) {
            const QString& n = numbers[r];
            const bool shown = states[r] == QStringLiteral("提交成功");
            const bool stored = items.count(n) && items[n].value(0) == QStringLiteral("1") && logged.count(n)
                                && items[n].value(1) == logged[n];
            figures.lost += times.count(n) && !(shown && stored) ? 1 : 0;
        }
        EXPECT_EQ(figures, Figures{});

        std::sort(expected.begin(), expected.end());
        QStringList sortedSubmitted = submitted;
        std::sort(sortedSubmitted.begin(), sortedSubmitted.end());
        EXPECT_EQ(sortedSubmitted, expected);
        std::sort(rows.begin(), rows.end());
        QStringList listed = numbers;
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, rows);
        EXPECT_EQ(states, QStringList(numbers.size(), QStringLiteral("提交成功")));
        EXPECT_EQ(int(items.size()), rows.size());
        EXPECT_EQ(logRows, expected.size());
        EXPECT_EQ(int(logged.size()), expected.size());
        EXPECT_EQ(CompletionCount(), Submitted(lastSendFrom).size());
    }

};

TEST_P(ActionsDuringSend, EachNumberReachesThePlatformOnceAndEverythingAgrees)
{
    const Case c = GetParam();
    Prepare();
    QStringList expected = AllNumbers(), rows = AllNumbers();
    qsizetype lastSendFrom = 0;
    switch (c.action) {
    case Action::SortDuring: {
        Start();
        const QStringList before = Numbers();
        ClickHeading(c.column);   // ascending
        ClickHeading(c.column);   // descending
        EXPECT_EQ(Refusals(), 2);
        EXPECT_EQ(Numbers(), before);
        EXPECT_EQ(list->List()->View()->horizontalHeader()->isSortIndicatorShown(), false);
        // However the rows come to be re-ordered, the send takes each of them once.
        list->List()->SortByColumn(c.column, true);
        NextRequest();
        list->List()->SortByColumn(c.column, false);
        RunToEnd();
        break;
    }
    case Action::AddDuring:
        Start();
        EXPECT_EQ(Add(kRows, 1), 0);
        EXPECT_EQ(Refusals(), 1);
        EXPECT_EQ(list->RowCount(), kRows);
        RunToEnd();
        break;
    case Action::DeleteDuring:
        Start();
        Delete({Number(25)});
        EXPECT_EQ(Refusals(), 1);
        EXPECT_EQ(list->RowCount(), kRows);
        RunToEnd();
        break;
    case Action::StopAdd:
        StopWithAnswerHeld();
        ASSERT_EQ(Add(kRows, 1), 1);
        EXPECT_EQ(Numbers().indexOf(Number(kRows)), fax ? 0 : kRows);
        LateAnswer();
        expected << Number(kRows);
        rows << Number(kRows);
        lastSendFrom = Bodies().size();
        Start();
        RunToEnd();
        break;
    case Action::StopDelete: {
        StopWithAnswerHeld();
        // A number of the held request and one not sent yet (the last row).
        const QString inFlight = Submitted().value(3), unsent = Numbers().constLast();
        ASSERT_FALSE(Submitted().contains(unsent));
        Delete({inFlight, unsent});
        ASSERT_EQ(list->RowCount(), kRows - 2);
        LateAnswer();
        expected.removeOne(unsent);
        rows.removeOne(inFlight);
        rows.removeOne(unsent);
        lastSendFrom = Bodies().size();
        Start();
        RunToEnd();
        break;
    }
    case Action::StopSort:
        for (int round = 0; round < 2; ++round) {   // ascending, then descending
            StopWithAnswerHeld();
            ClickHeading(c.column);
            ASSERT_EQ(list->List()->GetSortColumn(), c.column);
            ASSERT_EQ(list->List()->IsSortAscending(), round == 0);
            LateAnswer();
        }
        lastSendFrom = Bodies().size();
        Start();
        RunToEnd();
        EXPECT_EQ(Refusals(), 0);
        break;
    }
    ExpectAgreement(expected, rows, lastSendFrom);
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (Kind kind : {Kind::Sms, Kind::Fax, Kind::Mms}) {
        const int columns = kind == Kind::Fax ? 4 : 6;
        for (int c = 0; c < columns; ++c)
            cases.push_back({kind, Action::SortDuring, c});
        for (Action a : {Action::AddDuring, Action::DeleteDuring, Action::StopAdd, Action::StopDelete})
            cases.push_back({kind, a});
        for (int c = 0; c < columns; ++c)
            cases.push_back({kind, Action::StopSort, c});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lists, ActionsDuringSend, testing::ValuesIn(Cases()), PrintedName());

}  // namespace
