// What the user does to a send list while its send runs, or after a stop while an answer is
// still held by the platform, for the SMS, fax and MMS lists against the platform stand-in:
// heading clicks (each column, ascending and descending), adds and deletes during the send,
// and a stop followed by an add, a delete or a sort before the held answer comes and the list
// is sent again. Each number reaches the platform once, and the rows, the item table, the log
// and the completion message agree.
#include "postlogin/ui/SessionFixture.h"

#include "lib/ReadBack.h"
#include "ui/PageChecks.h"

#include "faxmms/MediaSubmit.h"
#include "faxmms/fax/FaxRecords.h"
#include "faxmms/mms/MmsRecords.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/SubmitRecords.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinFax.h"
#include "standin/StandinMms.h"
#include "standin/StandinSms.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>

#include <cstddef>
#include <cstring>
#include <map>
#include <ostream>

using platform::Prompts;

namespace {

using readback::Int;
using readback::Wide;

enum class Kind { Sms, Fax, Mms };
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
    static const char* kinds[] = {"Sms", "Fax", "Mms"};
    static const char* actions[] = {"SortDuring", "AddDuring", "DeleteDuring", "StopAdd", "StopDelete", "StopSort"};
    out << kinds[int(c.kind)] << actions[int(c.action)];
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

constexpr int kRows = 30;   // three requests of 10
const QString kRefused = QStringLiteral("正在发送短信中，此操作无效!");

class ActionsDuringSend : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        sendlist::ClearSendListRegistrations();
        sms::RegisterSmsSendList();
        faxmms::RegisterFaxSendList();
        faxmms::RegisterMmsSendList();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        standin::InstallSmsSubmit(client->server, std::make_shared<standin::SmsSubmitScript>());
        standin::InstallFaxSubmit(client->server, std::make_shared<standin::FaxDesk>());
        standin::InstallMmsSubmit(client->server, std::make_shared<standin::MmsDesk>());
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        client->frame->Settings().ResendOnTimeout = 0;
        const int32_t kb = 300;
        std::memcpy(reinterpret_cast<char*>(&client->frame->m_loginExt) + 96, &kb, 4);
        client->frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_PERSONAL_BOOK);
        CFuncView* tree = client->frame->GetFuncView();
        switch (kind()) {
        case Kind::Sms:
            client->frame->Settings().SubmitSpeed = 2;   // requests of 10
            sms = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS));
            ASSERT_NE(sms, nullptr);
            list = sms;
            break;
        case Kind::Fax:
            client->frame->Settings().SubmitSpeed = 1;   // requests of 10
            fax = dynamic_cast<DLG_SendFax*>(tree->SendList(ISendList::FAX));
            ASSERT_NE(fax, nullptr);
            list = fax;
            break;
        case Kind::Mms:
            client->frame->Settings().SubmitSpeed = 1;   // requests of 10
            mms = dynamic_cast<DLG_SendMms*>(tree->SendList(ISendList::MMS));
            ASSERT_NE(mms, nullptr);
            list = mms;
            break;
        }
        held = std::make_unique<testui::HeldReplies>(client->server, SubmitCode());
    }
    void TearDown() override
    {
        held.reset();
        if (mms)
            mms->SetChanged(false, false);
        client.reset();
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }

    Kind kind() const { return GetParam().kind; }
    uint32_t SubmitCode() const
    {
        return kind() == Kind::Sms ? CMD_SUBMIT_SMS_BATCH : kind() == Kind::Fax ? CMD_FAX_SUBMIT : CMD_MMS_SUBMIT;
    }
    int NumberColumn() const { return kind() == Kind::Fax ? 1 : 2; }
    int StateColumn() const { return kind() == Kind::Fax ? 2 : 3; }
    QString ItemTable() const
    {
        return kind() == Kind::Sms ? QStringLiteral("select Mobile, Status, SendID from smsitem")
               : kind() == Kind::Fax ? QStringLiteral("select FaxNum, Status, SendID from faxitem")
                                     : QStringLiteral("select mmsNum, Status, SendID from mmsitem");
    }
    QString LogTable() const
    {
        return kind() == Kind::Sms ? QStringLiteral("smslog") : kind() == Kind::Fax ? QStringLiteral("faxlog")
                                                                                     : QStringLiteral("mmslog");
    }
    QString Number(int i) const
    {
        switch (kind()) {
        case Kind::Sms: return QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
        case Kind::Fax: return QStringLiteral("0755%1").arg(i, 8, 10, QLatin1Char('0'));
        case Kind::Mms: return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        }
        return {};
    }

    // The list of numbers 0 … kRows - 1 with what it sends.
    void Prepare()
    {
        Add(0, kRows);
        switch (kind()) {
        case Kind::Sms: sms->SetMessageText(QStringLiteral("通知")); break;
        case Kind::Fax: {
            const QString path = testenv::Path(QStringLiteral("报价.txt"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100, 'a'));
            f.close();
            Prompts::QueuePath(path);
            fax->OnChooseAttachment(1);
            platform::GetDlgItem<QLineEdit>(fax, DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("报价单"));
            break;
        }
        case Kind::Mms:
            mms->Mms().Frame(0).SetText(QStringLiteral("欢迎光临"));
            mms->Mms().Frame(0).SetSlot(faxmms::SLOT_PICTURE, QStringLiteral("新品.jpg"), QByteArray(2000, 'p'));
            platform::GetDlgItem<QLineEdit>(mms, DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("新品发布"));
            mms->SetChanged(true, true);
            break;
        }
        ASSERT_EQ(list->RowCount(), kRows);
    }
    int Add(int from, int n)
    {
        std::vector<RecipientRecord> rows;
        for (int i = from; i < from + n; ++i)
            rows.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), QStringLiteral("客户"), {}));
        return list->AddRecipients(int(rows.size()), rows.data());
    }
    void Press()
    {
        if (sms)
            sms->OnSendButton();
        else
            static_cast<MediaSendList*>(list)->OnSendButton();
    }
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
    bool WaitStored()
    {
        return sms ? sms->Results().WaitIdle(10000) : static_cast<MediaSendList*>(list)->Statuses().WaitIdle(10000);
    }
    int RowOf(const QString& number) const { return Numbers().indexOf(number); }
    QStringList Numbers() const { return testui::Column(list->List(), NumberColumn()); }
    QStringList States() const { return testui::Column(list->List(), StateColumn()); }
    int Logged() { return client->Count(QStringLiteral("select count(*) from %1").arg(LogTable())); }
    int Refusals() const { return testui::MessagesPrompted().count(kRefused); }

    // Starts a send (a fax sent again reuses its upload) and waits for its first request,
    // whose answer the platform holds.
    void Start()
    {
        if (fax && Bodies().size() > 0)
            Prompts::QueueAnswer(platform::IDYES);
        const qsizetype before = held->Count();
        Press();
        ASSERT_TRUE(list->IsSending());
        ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() == before + 1; }, 20000));
    }
    // Stops the send with its first answer held.
    void StopWithAnswerHeld()
    {
        Start();
        Press();
        ASSERT_FALSE(list->IsSending());
    }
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
    // Lets every answer come until the send ended.
    void RunToEnd()
    {
        while (list->IsSending() || held->Count() > 0) {
            ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() > 0 || !list->IsSending(); }, 20000));
            held->Release();
            testlink::Pump(1);
        }
        ASSERT_TRUE(WaitStored());
    }

    // The numbers of every request that reached the platform, from request `from` on.
    QList<QByteArray> Bodies() const { return testui::Bodies(client->server, SubmitCode()); }
    QStringList Submitted(qsizetype from = 0) const
    {
        QStringList out;
        const QList<QByteArray> bodies = Bodies();
        for (qsizetype b = from; b < bodies.size(); ++b) {
            const QByteArray& r = bodies[b];
            int count = 0;
            qsizetype at = 0, stride = 0, mobile = 0;
            if (kind() == Kind::Sms) {
                count = Int(r, offsetof(sms::SmsBatchSubmitHeader, Count));
                at = qsizetype(sizeof(sms::SmsBatchSubmitHeader)) + Int(r, offsetof(sms::SmsBatchSubmitHeader, SharedTextBytes));
                stride = sizeof(sms::SmsBatchSubmitItem);
                mobile = offsetof(sms::SmsBatchSubmitItem, Mobile);
            } else {
                const bool isFax = kind() == Kind::Fax;
                count = Int(r, isFax ? offsetof(faxmms::FaxSubmitHeader, Count) : offsetof(faxmms::MmsSubmitHeader, Count));
                at = isFax ? qsizetype(sizeof(faxmms::FaxSubmitHeader)) : qsizetype(sizeof(faxmms::MmsSubmitHeader));
                stride = sizeof(faxmms::MediaSubmitItem);
                mobile = offsetof(faxmms::MediaSubmitItem, Mobile);
            }
            for (int i = 0; i < count; ++i)
                out << Wide(r, at + i * stride + mobile, 32);
        }
        return out;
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

    QStringList AllNumbers(int n = kRows) const
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << Number(i);
        return out;
    }

    std::unique_ptr<sessiontest::Client> client;
    std::unique_ptr<testui::HeldReplies> held;
    SendListDialog* list = nullptr;
    DLG_Send* sms = nullptr;
    DLG_SendFax* fax = nullptr;
    DLG_SendMms* mms = nullptr;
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

INSTANTIATE_TEST_SUITE_P(Lists, ActionsDuringSend, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& p) {
                             std::ostringstream name;
                             name << p.param;
                             return name.str();
                         });

}  // namespace
