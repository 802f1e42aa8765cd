// Accepted submit results that the local database cannot take: a close while they wait keeps
// them for the next login, which stores them before anything is sent again; a send pressed
// while the database cannot be written says so and sends nothing.
#include "postlogin/ui/SessionFixture.h"

#include "lib/ReadBack.h"
#include "lib/ThreadLock.h"
#include "SmsBatchReply.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/SubmitRecords.h"
#include "sms/SubmitStore.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinSms.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <memory>

using platform::Prompts;

namespace {

using readback::Int;
using readback::Wide;

class UnstoredResults : public testing::Test {
public:
    void SetUp() override
    {
        sendlist::ClearSendListRegistrations();
        sms::RegisterSmsSendList();
        Prompts::ResetScript();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        LogIn();
    }
    void TearDown() override
    {
        platform::Clock::UseSystem();
        client.reset();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }
    // A new client on the same data folder, logged in.
    void LogIn()
    {
        client.reset();
        client = std::make_unique<sessiontest::Client>();
        script = std::make_shared<standin::SmsSubmitScript>();
        standin::InstallSmsSubmit(client->server, script);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        list = dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS));
        ASSERT_NE(list, nullptr);
        list->SeedSubmitIds(7);
        client->frame->Settings().SubmitSpeed = 2;   // requests of 10
        client->frame->Settings().ResendOnTimeout = 0;
    }
    // A send of `rows` rows (requests of 10) with the platform answering only when told: the
    // first request answered, the second one in flight.
    void SendTillTheSecondRequest(int rows)
    {
        script->SetSilent(true);
        platform::Clock::Freeze(QDateTime(QDate(2026, 6, 1), QTime(10, 0)), 1000000);
        AddRows(rows);
        list->OnSendButton();
        Advance(200);
        ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == 1; }));
        Deliver(ReplyTo(Requests()[0]));
        ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == 2; }));
    }
    QString DatabasePath() const { return client->frame->GetDatabase()->Object()->Path(); }
    static QString Number(int i) { return QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')); }
    void AddRows(int n)
    {
        std::vector<RecipientRecord> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), {}, {}));
        list->AddRecipients(int(rows.size()), rows.data());
        list->SetMessageText(QStringLiteral("通知"));
        platform::GetDlgItem<QCheckBox>(list, DLG_Send::IDC_LOG)->setChecked(true);
    }
    QList<QByteArray> Requests() const { return client->Bodies(CMD_SUBMIT_SMS_BATCH); }
    // The numbers of a request 2109.
    static QStringList NumbersOf(const QByteArray& request)
    {
        QStringList numbers;
        for (int i = 0; i < Int(request, 100); ++i)
            numbers << Wide(request, 136 + Int(request, 96) + i * 224 + 156, 32);
        return numbers;
    }
    // The answer the stand-in would give to a request 2109, every item accepted.
    static QByteArray ReplyTo(const QByteArray& request) { return smstest::AcceptedBatchReply(request); }
    void Deliver(const QByteArray& body)
    {
        dispatch::ReplyBlock block;
        block.Code = int32_t(CMD_SUBMIT_SMS_BATCH);
        block.BodyLength = int32_t(body.size());
        list->OnServerReply(block, body);
    }
    void Advance(int ms)
    {
        platform::Clock::Advance(ms);
        list->Timers().FireDue();
    }
    QStringList Rows(const QString& sql) const
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        QStringList out;
        if (!rs.Open(sql))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QStringList cells;
            for (long c = 0; c < rs.GetFieldsCount(); ++c) {
                QString cell;
                rs.GetValueString(int(c), cell);
                cells << cell;
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::SmsSubmitScript> script;
    DLG_Send* list = nullptr;
};

// Another connection reads the account database in a transaction that outlasts the close. The
// user, asked with the count, closes at once: the answers taken are kept beside the database,
// the next login stores every one of them (rows, SendIDs and log), and the next send of the
// list submits none of their numbers again.
TEST_F(UnstoredResults, ACloseBehindALockKeepsThemAndTheNextLoginStoresThem)
{
    script->SetSilent(true);
    platform::Clock::Freeze(QDateTime(QDate(2026, 6, 1), QTime(10, 0)), 1000000);
    AddRows(45);
    list->OnSendButton();
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == 1; }));
    const QString path = DatabasePath();

    auto gate = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(),
                                                      "BEGIN; SELECT count(*) FROM smsitem");
    ASSERT_TRUE(gate->Holding());

    // Answers come until the store's failure holds the send back.
    QStringList accepted;
    for (int k = 0; !list->Results().IsFailing(); ++k) {
        ASSERT_LT(k, 5);
        ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == k + 1 || list->Results().IsFailing(); }));
        if (Requests().size() == k + 1) {
            Deliver(ReplyTo(Requests()[k]));
            accepted << NumbersOf(Requests()[k]);
        }
        testlink::WaitUntil([&] { return list->Results().IsFailing(); }, 1000);
    }
    const int waiting = int(accepted.size());
    ASSERT_GE(waiting, 10);
    ASSERT_EQ(list->Results().Pending(), size_t(waiting));

    // A request may have gone out before the failure held the send back, its answer never to
    // come: the close asks about it first, and tells its numbers once the user leaves.
    const size_t inFlight = list->AwaitedAnswers();
    if (inFlight > 0)
        Prompts::QueueAnswer(platform::IDNO);   // leave without its answer
    Prompts::QueueAnswer(platform::IDNO);   // close now
    const int before = int(Prompts::Recorded().size());
    ASSERT_TRUE(client->frame->OnClose());
    const QList<platform::PromptRecord> shown = Prompts::Recorded().mid(before);
    ASSERT_EQ(shown.size(), inFlight > 0 ? 3 : 1);
    EXPECT_EQ(shown[inFlight > 0 ? 1 : 0].text, CMainFrame::kUnstoredResultsQuestion.arg(waiting));
    EXPECT_EQ(foundation::KeptResultCount(path), waiting);

    gate.reset();
    platform::Clock::UseSystem();
    LogIn();
    ASSERT_EQ(DatabasePath(), path);
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct Mobile) from smsitem where Status='1' and SendID>=900")),
              QStringList{QStringLiteral("%1|%1").arg(waiting)});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smslog")), QStringList{QString::number(waiting)});

    // Results of two rows not sent before are kept as a login that found the store locked
    // leaves them: the list, loaded before they are stored, does not send but loads its rows
    // again; then it sends neither those rows nor the ones accepted before.
    const QStringList boxes = Rows(QStringLiteral("select BoxID from smsbox"));
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_TRUE(list->LoadList(boxes[0].toInt()));
    QList<QByteArray> late;
    for (const QString& row : Rows(QStringLiteral("select ItemID, Mobile from smsitem where Status<>'1' order by ItemID limit 2"))) {
        sms::SaveItemStatus r;
        r.itemId = row.section(QLatin1Char('|'), 0, 0).toInt();
        r.mobile = row.section(QLatin1Char('|'), 1, 1);
        r.sendId = 5000 + r.itemId;
        r.state = QStringLiteral("1");
        r.log = true;
        late << foundation::KeptRecordOf(r);
        accepted << r.mobile;
    }
    ASSERT_EQ(late.size(), 2);
    ASSERT_TRUE(foundation::KeepResults(path, sms::kKeptKind, late, nullptr));
    list->OnSendButton();
    EXPECT_EQ(Prompts::Recorded().last().text, foundation::kKeptResultsJustStoredText.arg(2));
    EXPECT_FALSE(list->IsSending());
    EXPECT_TRUE(Requests().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smslog")), QStringList{QString::number(waiting + 2)});

    // The list, loaded again with what is stored, sent again: only the numbers never accepted go out.
    EXPECT_EQ(list->GetBoxId(), boxes[0].toInt());
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 20000));
    QStringList resent;
    for (const QByteArray& r : Requests())
        resent << NumbersOf(r);
    EXPECT_EQ(resent.size(), 45 - waiting - 2);
    for (const QString& n : accepted)
        EXPECT_FALSE(resent.contains(n)) << n.toStdString();
}

// The user waits: the window stays live and its title counts the results still waiting; once
// the lock goes, every result is stored and the window closes by itself.
TEST_F(UnstoredResults, ACloseThatWaitsEndsOnceEveryResultIsStored)
{
    script->SetSilent(true);
    platform::Clock::Freeze(QDateTime(QDate(2026, 6, 1), QTime(10, 0)), 1000000);
    AddRows(10);
    list->OnSendButton();
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == 1; }));
    const QString path = DatabasePath();
    auto gate = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
    ASSERT_TRUE(gate->Holding());
    Deliver(ReplyTo(Requests()[0]));
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->Results().IsFailing(); }, 10000));

    QPointer<CMainFrame> frame = client->frame;
    const QString title = frame->windowTitle();
    Prompts::QueueAnswer(platform::IDYES);   // wait
    EXPECT_FALSE(frame->OnClose());
    EXPECT_TRUE(frame->IsWaitingForResults());
    ASSERT_TRUE(testlink::WaitUntil(
        [&] { return frame->windowTitle() == title + CMainFrame::kWaitingForResultsTitle.arg(10); }, 10000))
        << frame->windowTitle().toStdString();
    EXPECT_EQ(foundation::KeptResultCount(path), 0);

    gate.reset();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !frame || !frame->isVisible(); }, 20000));
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
    CAdoRecordSet rs(&db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select count(*) from smsitem where Status='1' and SendID>=900")));
    CAdoVariant v;
    rs.GetCollect(0, v);
    EXPECT_EQ(v.Integer(), 10);
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
}

// A close while the platform holds the answer to the batch in flight (30 numbers, requests of
// 10, the second held). The user waits: the window stays live and its title counts the numbers
// awaited, the held send sends nothing further, and once the answer comes it is stored and the
// window closes by itself. After the next login the list sent again submits only the numbers
// no request carried.
TEST_F(UnstoredResults, ACloseWaitsForTheAnswerToTheBatchInFlight)
{
    SendTillTheSecondRequest(30);
    ASSERT_FALSE(HasFatalFailure());
    const QString path = DatabasePath();

    QPointer<CMainFrame> frame = client->frame;
    const QString title = frame->windowTitle();
    Prompts::QueueAnswer(platform::IDYES);   // wait
    EXPECT_FALSE(frame->OnClose());
    ASSERT_EQ(Prompts::Recorded().last().text, CMainFrame::kAwaitedAnswersQuestion.arg(10));
    EXPECT_TRUE(frame->IsWaitingForAnswers());
    ASSERT_TRUE(testlink::WaitUntil(
        [&] { return frame->windowTitle() == title + CMainFrame::kWaitingForAnswersTitle.arg(10); }, 10000))
        << frame->windowTitle().toStdString();

    const QStringList submitted = NumbersOf(Requests()[0]) + NumbersOf(Requests()[1]);
    Deliver(ReplyTo(Requests()[1]));
    ASSERT_TRUE(testlink::WaitUntil([&] { return !frame || !frame->isVisible(); }, 20000));
    EXPECT_EQ(Requests().size(), 2);
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));

    platform::Clock::UseSystem();
    LogIn();
    ASSERT_EQ(DatabasePath(), path);
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct Mobile) from smsitem where Status='1' and SendID>=900")),
              QStringList{QStringLiteral("20|20")});
    const QStringList boxes = Rows(QStringLiteral("select BoxID from smsbox"));
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_TRUE(list->LoadList(boxes[0].toInt()));
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 20000));
    QStringList resent;
    for (const QByteArray& r : Requests())
        resent << NumbersOf(r);
    EXPECT_EQ(resent.size(), 10);
    for (const QString& n : submitted)
        EXPECT_FALSE(resent.contains(n)) << n.toStdString();
}

// The same close, the user leaving at once: the window goes, and the user is told how many
// numbers went to the platform without an answer and that sending the list again sends them
// twice.
TEST_F(UnstoredResults, ACloseLeftAtOnceTellsHowManyNumbersGotNoAnswer)
{
    SendTillTheSecondRequest(30);
    ASSERT_FALSE(HasFatalFailure());

    Prompts::QueueAnswer(platform::IDNO);   // leave now
    const int before = int(Prompts::Recorded().size());
    ASSERT_TRUE(client->frame->OnClose());
    const QList<platform::PromptRecord> shown = Prompts::Recorded().mid(before);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, CMainFrame::kAwaitedAnswersQuestion.arg(10));
    EXPECT_EQ(shown[1].text, CMainFrame::kUnansweredNumbersText.arg(10));
    EXPECT_EQ(Requests().size(), 2);
}

// A request that times out is sent again (the resend after a time-out) and that one is
// answered: every number is submitted, and a close warns of none, though the first request's
// answer never comes.
TEST_F(UnstoredResults, NumbersSentAgainAfterATimeOutAndAnsweredAreNotWarnedOfAtTheClose)
{
    client->frame->Settings().ResendOnTimeout = 1;
    SendTillTheSecondRequest(20);
    ASSERT_FALSE(HasFatalFailure());
    // The clock jumps at once where real time would pass: the results of the first answer are
    // committed first, as they would be long before the time-out, so that the resend's save does
    // not meet the writer's lock.
    ASSERT_TRUE(list->Results().WaitIdle(20000));
    Advance(DLG_Send::kTimeoutMs);   // no answer to the second request
    ASSERT_FALSE(list->IsSending());
    ASSERT_TRUE(list->Results().WaitIdle(20000));
    Advance(2000);   // the send starts again
    ASSERT_TRUE(list->IsSending()) << (Prompts::Recorded().isEmpty() ? std::string("no prompt")
                                                                      : Prompts::Recorded().last().text.toStdString());
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == 3; }));
    ASSERT_EQ(NumbersOf(Requests()[2]), NumbersOf(Requests()[1]));
    Deliver(ReplyTo(Requests()[2]));
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 20000));
    ASSERT_TRUE(list->Results().WaitIdle(20000));
    ASSERT_EQ(Rows(QStringLiteral("select count(*) from smsitem where Status='1'")), QStringList{QStringLiteral("20")});

    const int before = int(Prompts::Recorded().size());
    ASSERT_TRUE(client->frame->OnClose());
    QStringList shown;
    for (const platform::PromptRecord& p : Prompts::Recorded().mid(before))
        shown << p.text;
    EXPECT_EQ(shown, QStringList{});
}

// However many batches stops leave unanswered, the answer to each is stored when it comes:
// the oldest of many is not forgotten, and its rows are not sent again.
TEST_F(UnstoredResults, TheAnswerToTheOldestOfManyStoppedBatchesIsStored)
{
    constexpr int kStops = 280;
    script->SetSilent(true);
    platform::Clock::Freeze(QDateTime(QDate(2026, 6, 1), QTime(10, 0)), 1000000);
    AddRows(kStops * 10);
    for (int k = 0; k < kStops; ++k) {
        list->OnSendButton();
        Advance(200);   // every stop inside the send's time-out
        ASSERT_TRUE(testlink::WaitUntil([&] { return list->windowTitle().contains(QStringLiteral("正在发送")); })) << k;
        list->OnSendButton();   // stop, the batch in flight unanswered
        ASSERT_FALSE(list->IsSending()) << k;
    }
    ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == kStops; }, 60000));
    Deliver(ReplyTo(Requests()[0]));
    ASSERT_TRUE(list->Results().WaitIdle(20000));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smsitem where Status='1' and SendID>=900 and Mobile in ('%1')")
                       .arg(NumbersOf(Requests()[0]).join(QStringLiteral("','")))),
              QStringList{QStringLiteral("10")});
    EXPECT_EQ(NumbersOf(Requests()[0]).first(), Number(0));
}

// A result the database refuses for a reason of its own (here a trigger refuses one number's
// log row) is not counted as submitted and costs no other result: the user is told how many and
// why, and it is kept beside the database (its row then stays held back from a second send).
TEST_F(UnstoredResults, ResultsRefusedByTheDatabaseAreNotCountedAsSubmitted)
{
    CAdoRecordSet rs(client->frame->GetDatabase());
    ASSERT_TRUE(rs.Open(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON smslog WHEN NEW.RecvNum='%1' "
                                       "BEGIN SELECT RAISE(ABORT, 'refused by the check'); END")
                            .arg(Number(13))));
    AddRows(25);
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 20000));
    ASSERT_TRUE(list->Results().WaitIdle(20000));
    // Only that number's result is refused: what the message counts is what was stored.
    const QStringList stored = Rows(QStringLiteral("select count(*) from smsitem where Status='1'"));
    ASSERT_EQ(stored.size(), 1);
    const int submitted = stored[0].toInt();
    EXPECT_EQ(submitted, 24);
    EXPECT_EQ(foundation::KeptResultCount(client->frame->GetDatabase()->Object()->Path()), 1);
    const QList<platform::PromptRecord> shown = Prompts::Recorded();
    ASSERT_GE(shown.size(), 2);
    const QString done = shown[shown.size() - 2].text;
    EXPECT_TRUE(done.startsWith(QStringLiteral("短信发送完成,成功提交%1个号码!").arg(submitted))) << done.toStdString();
    EXPECT_TRUE(shown.last().text.startsWith(sendlistui::kGivenUpText.arg(25 - submitted).arg(QString())))
        << shown.last().text.toStdString();
    EXPECT_TRUE(shown.last().text.contains(QLatin1String("refused by the check"))) << shown.last().text.toStdString();
}

// The first request of a send waits for the store as every later one does: with the results'
// writer unable to open the database (its password refused), no request goes out, and at the
// send's time-out the send stops and says why.
TEST_F(UnstoredResults, TheFirstRequestWaitsForTheStore)
{
    script->SetSilent(true);
    platform::Clock::Freeze(QDateTime(QDate(2026, 6, 1), QTime(10, 0)), 1000000);
    AddRows(20);
    list->OnSendButton();   // the rows saved; one request, left unanswered
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == 1; }));
    list->OnSendButton();
    ASSERT_FALSE(list->IsSending());
    list->Results().Stop();
    ASSERT_TRUE(list->Results().Start(DatabasePath(), QStringLiteral("not the password")));
    ASSERT_TRUE(list->Results().WaitOpen(20000));
    ASSERT_TRUE(list->Results().IsFailing());

    const int before = int(Prompts::Recorded().size());
    list->OnSendButton();
    ASSERT_TRUE(list->IsSending());
    for (int waited = 0; list->IsSending() && waited <= DLG_Send::kTimeoutMs + 1000; waited += 200) {
        Advance(200);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(list->IsSending());
    ASSERT_EQ(Prompts::Recorded().size(), before + 1);
    EXPECT_TRUE(Prompts::Recorded().last().text.startsWith(QStringLiteral("短信发送已停止：提交结果无法保存到本地数据库。")))
        << Prompts::Recorded().last().text.toStdString();
    EXPECT_EQ(Requests().size(), 1);
}

// The send button while the store refuses the list: nothing is sent, the message names the
// cause the statement met (in words, the driver's text after them, on one line), and once the
// store takes the list the same button sends.
struct RefusedList {
    const char* name;
    // Makes the store refuse (the box, or only its rows); the returned call lets it take them.
    std::function<std::function<bool()>(UnstoredResults&)> refuse;
    QString cause;
};

void PrintTo(const RefusedList& r, std::ostream* os)
{
    *os << r.name;
}

class SendButtonRefused : public UnstoredResults, public testing::WithParamInterface<RefusedList> {};

TEST_P(SendButtonRefused, TheMessageNamesTheCauseAndTheSameButtonSendsOnceTheStoreTakesTheList)
{
    AddRows(5);
    const std::function<bool()> release = GetParam().refuse(*this);
    const int before = int(Prompts::Recorded().size());
    list->OnSendButton();
    ASSERT_TRUE(release());
    ASSERT_EQ(Prompts::Recorded().size(), before + 1);
    const platform::PromptRecord shown = Prompts::Recorded().last();
    const QString prefix = sendlistui::kListNotSavedText.arg(QString());
    EXPECT_TRUE(shown.text.startsWith(prefix)) << shown.text.toStdString();
    EXPECT_EQ(shown.text.mid(prefix.size()), GetParam().cause);
    EXPECT_EQ(shown.caption, QStringLiteral("错误"));
    EXPECT_FALSE(list->IsSending());
    EXPECT_TRUE(Requests().isEmpty());

    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return Requests().size() == 1; }, 20000));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SendButtonRefused,
    testing::Values(
        // Another connection holds the database.
        RefusedList{"WriteLock",
                    [](UnstoredResults& t) -> std::function<bool()> {
                        auto gate = std::make_shared<testenv::ThreadLock>(t.DatabasePath(), foundation::LocalDatabasePassword(),
                                                                          "BEGIN IMMEDIATE");
                        EXPECT_TRUE(gate->Holding());
                        return [gate] {
                            gate->Release();
                            return true;
                        };
                    },
                    QStringLiteral("数据库正被其他程序占用或已锁定（database is locked）")},
        // The data folder takes no new file: the journal's name leads into a folder that is not
        // there, so the file opens and reads (a reconnect succeeds) and no write can start; the
        // reconnect after the failure does not wipe its cause.
        RefusedList{"FolderTakesNoFile",
                    [](UnstoredResults& t) -> std::function<bool()> {
                        const QString journal = t.DatabasePath() + QStringLiteral("-journal");
                        EXPECT_TRUE(QFile::link(t.DatabasePath() + QStringLiteral("-gone/journal"), journal));
                        return [journal] { return QFile::remove(journal); };
                    },
                    QStringLiteral("数据库文件无法打开或创建（unable to open database file）")},
        // The box is stored but its rows are not (they are written on the row writer's own
        // connection): the cause is the one that connection met.
        RefusedList{"RowsRefused",
                    [](UnstoredResults& t) -> std::function<bool()> {
                        EXPECT_EQ(t.Rows(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON smsitem "
                                                        "BEGIN SELECT RAISE(ABORT, 'rows refused by the check'); END")),
                                  QStringList{});
                        return [&t] { return t.Rows(QStringLiteral("DROP TRIGGER refuse")).isEmpty(); };
                    },
                    QStringLiteral("数据库的规则拒绝了该记录（rows refused by the check）")}),
    [](const testing::TestParamInfo<RefusedList>& info) { return std::string(info.param.name); });

}  // namespace
