// Submission of the SMS send list against the platform stand-in: the batches of request 2109
// with their bytes, the replies' effects on the rows, the stored items and the send log, the
// stops, the pacing on the program clock, dated sends and the task request 2062.
#include "postlogin/ui/SessionFixture.h"

#include "lib/ReadBack.h"
#include "lib/ThreadLock.h"
#include "SmsBatchReply.h"
#include "ui/MessageShown.h"
#include "ui/ModalScript.h"

#include "foundation/database/DatabasePassword.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/SubmitRecords.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinReplies.h"
#include "standin/StandinSms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QTimeZone>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>
#include <memory>

using platform::Prompts;

namespace {

using readback::Int;
using readback::Word;
using readback::Wide;

class Submit : public testing::Test {
protected:
    void SetUp() override
    {
        sendlist::ClearSendListRegistrations();
        sms::RegisterSmsSendList();
        RegisterOtherLists();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        script = std::make_shared<standin::SmsSubmitScript>();
        standin::InstallSmsSubmit(client->server, script);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        list = dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS));
        ASSERT_NE(list, nullptr);
        list->SeedSubmitIds(7);
        settings().SubmitSpeed = 2;
        settings().ResendOnTimeout = 0;
    }
    void TearDown() override
    {
        platform::Clock::UseSystem();
        client.reset();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }

    virtual void RegisterOtherLists() {}
    ConnectionSettings& settings() { return client->frame->Settings(); }
    static QString Number(int i) { return QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')); }
    void AddRows(int n, const QString& memo = {})
    {
        std::vector<RecipientRecord> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), {}, memo));
        list->AddRecipients(int(rows.size()), rows.data());
    }
    // Starts a send of `rows` rows against a silent stand-in; its first request (empty when
    // none came).
    QByteArray StartSilent(int rows = 25)
    {
        script->SetSilent(true);
        FreezeAt(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        AddRows(rows);
        list->SetMessageText(QStringLiteral("通知"));
        list->OnSendButton();
        Advance(200);
        EXPECT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 1; }));
        return Bodies(CMD_SUBMIT_SMS_BATCH).value(0);
    }
    QList<QByteArray> Bodies(uint32_t code) const
    {
        QList<QByteArray> out;
        for (const standin::Request& r : client->server.Requests()) {
            if (r.head.Command == code)
                out << r.body;
        }
        return out;
    }
    // Runs the send to its end (real timers and the stand-in's answers).
    void SendAll()
    {
        list->OnSendButton();
        ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 10000));
        ASSERT_TRUE(list->Results().WaitIdle(10000));
    }
    QStringList Column(int c) const
    {
        QStringList out;
        for (int r = 0; r < list->RowCount(); ++r)
            out << list->List()->GetItemText(r, c);
        return out;
    }
    QList<QStringList> Rows(const QString& sql) const
    {
        QList<QStringList> out;
        CAdoRecordSet rs(client->frame->GetDatabase());
        EXPECT_TRUE(rs.Open(sql));
        while (!rs.IsEOF()) {
            QStringList row;
            for (long c = 0; c < rs.GetFieldsCount(); ++c) {
                CAdoVariant v;
                rs.GetCollect(int(c), v);
                row << (v.vt() == VT_BSTR ? v.Text() : QString::number(v.Integer()));
            }
            out << row;
            rs.MoveNext();
        }
        return out;
    }
    // The answer the stand-in would give to this request 2109, every item with `status`.
    static QByteArray ReplyTo(const QByteArray& request, int submitIdDelta = 0)
    {
        return smstest::AcceptedBatchReply(request, submitIdDelta);
    }
    void Deliver(uint32_t code, const QByteArray& body)
    {
        dispatch::ReplyBlock block;
        block.Code = int32_t(code);
        block.BodyLength = int32_t(body.size());
        list->OnServerReply(block, body);
    }
    // After the last answer the send ends once its results are stored (the clock moved on
    // to the list's next look at the store).
    void EndOnceStored()
    {
        ASSERT_TRUE(testlink::WaitUntil([&] {
            Advance(sms::ResultWriter::kCatchUpPollMs);
            return !list->IsSending();
        }));
    }
    // The clock stands still from here; timers run when the test moves it.
    void FreezeAt(const QDateTime& now) { platform::Clock::Freeze(now, 1000000); }
    void Advance(int ms)
    {
        platform::Clock::Advance(ms);
        list->Timers().FireDue();
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::SmsSubmitScript> script;
    DLG_Send* list = nullptr;
};

TEST_F(Submit, TwentyFiveRowsGoInThreeBatchesAndEveryResultIsStored)
{
    standin::SubmitAnswer quoted;
    quoted.sendId = 777;
    quoted.kf = 2;
    quoted.sendNum = QStringLiteral("106'57");
    script->Answer(Number(12), quoted);
    AddRows(25);
    const QString text = QStringLiteral("周末店庆，全场八折");
    list->SetMessageText(text);
    SendAll();

    const QList<QByteArray> batches = Bodies(CMD_SUBMIT_SMS_BATCH);
    ASSERT_EQ(batches.size(), 3);
    const int shared = int((text.size() + 1) * 2);
    const QList<QStringList> items = Rows(QStringLiteral("select Mobile, ItemID, Status, SendID from smsitem order by ItemID"));
    ASSERT_EQ(items.size(), 25);
    QHash<QString, int> itemIds;
    for (const QStringList& row : items)
        itemIds.insert(row[0], row[1].toInt());
    int n[3] = {10, 10, 5};
    for (int b = 0; b < 3; ++b) {
        const QByteArray& body = batches[b];
        SCOPED_TRACE(b);
        EXPECT_EQ(Int(body, 100), n[b]);
        EXPECT_EQ(Int(body, 104), 25);
        EXPECT_EQ(Int(body, 96), shared);
        EXPECT_EQ(Wide(body, 136, 64), text);
        ASSERT_EQ(body.size(), 136 + shared + n[b] * 224);
        for (int i = 0; i < n[b]; ++i) {
            const qsizetype at = 136 + shared + i * 224;
            const QString mobile = Wide(body, at + 156, 32);
            EXPECT_EQ(mobile, Number(b * 10 + i));
            EXPECT_EQ(Int(body, at), b * 10 + i);
            EXPECT_EQ(Int(body, at + 4), itemIds.value(mobile, -1)) << mobile.toStdString();
            EXPECT_EQ(Int(body, at + 220), 0);
        }
    }
    EXPECT_NE(Int(batches[0], 0), Int(batches[1], 0));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^短信发送完成,成功提交25个号码!用时\\d+秒。$"))
                    .match(Prompts::Recorded().last().text)
                    .hasMatch())
        << Prompts::Recorded().last().text.toStdString();
    EXPECT_EQ(Column(3), QStringList(25, QStringLiteral("提交成功")));
    for (const QStringList& row : items)
        EXPECT_EQ(row[2], QStringLiteral("1"));
    EXPECT_EQ(items[12][3], QStringLiteral("777"));
    EXPECT_EQ(Rows(QStringLiteral("select BoxType from smsbox")), QList<QStringList>{{QStringLiteral("1")}});

    const QList<QStringList> log =
        Rows(QStringLiteral("select SendID, SendNum, Recver, RecvNum, Msg, Status, KF from smslog order by SendID"));
    ASSERT_EQ(log.size(), 25);
    const QStringList quotedRow = {QStringLiteral("777"), QStringLiteral("106'57"), QStringLiteral("客户12"), Number(12),
                                   text, QStringLiteral("0"), QStringLiteral("2")};
    EXPECT_TRUE(log.contains(quotedRow));
    // The send list shows a sent list read-only.
    EXPECT_EQ(list->GetBoxType(), 1);
}

TEST_F(Submit, RefusedItemsMarkTheirRowsAndQuotaStopsTheSend)
{
    standin::SubmitAnswer unsupported, quota;
    unsupported.status = 6;
    quota.status = 3;
    script->Answer(Number(2), unsupported);
    script->Answer(Number(14), quota);
    // The server's blacklist holds the sixth number. Its answer to the login's request goes out
    // first (the stand-in answers a request as it records it), so this one is the last word.
    ASSERT_TRUE(testlink::WaitUntil([&] { return client->Codes().contains(CMD_GET_BLOCKED_NUMBERS); }));
    client->server.Push(standin::Reply::Packet(CMD_GET_BLOCKED_NUMBERS, standin::BlockedNumbersBody({Number(5)})));
    ASSERT_TRUE(testlink::WaitUntil([&] { return client->frame->m_blockedNumberSet.contains(Number(5)); }));
    AddRows(25);
    list->SetMessageText(QStringLiteral("通知"));
    SendAll();

    const QStringList states = Column(3);
    for (int r = 0; r < 25; ++r) {
        SCOPED_TRACE(r);
        if (r == 2 || r == 5 || r == 14)
            EXPECT_EQ(states[r], QStringLiteral("提交失败"));
        else if (r < 14)
            EXPECT_EQ(states[r], QStringLiteral("提交成功"));
        else
            EXPECT_EQ(states[r], QStringLiteral("未发"));
    }
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), 2);
    EXPECT_EQ(Prompts::Recorded().last().text,
              QStringLiteral("提交短信失败,共已发送12个号码!\r\n错误原因：你的短信可用量不足，请与系统管理员联系!\r\n"
                             "\r\n\r\n其中：黑名单数量：1\r\n　　　不支持数量：1\r\n"));
    EXPECT_EQ(Prompts::Recorded().last().caption, QStringLiteral("错误"));
    // A stopped send stays unsent; the refused items were stored as failed.
    EXPECT_EQ(list->GetBoxType(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select Status from smsitem where Mobile='13800000002'")),
              QList<QStringList>{{QStringLiteral("2")}});
}

// What the server accepted is stored before the stop message waits for the user: a program
// killed while the message is up has the accepted results, so a later resend skips them.
TEST_F(Submit, AcceptedResultsAreStoredBeforeTheStopMessageIsShown)
{
    standin::SubmitAnswer unsupported, quota;
    unsupported.status = 6;
    quota.status = 3;
    script->Answer(Number(2), unsupported);
    for (int i = 10; i < 14; ++i) {
        standin::SubmitAnswer accepted;
        accepted.sendId = 9000 + i;
        script->Answer(Number(i), accepted);
    }
    script->Answer(Number(14), quota);
    AddRows(25);
    list->SetMessageText(QStringLiteral("通知"));
    QList<QStringList> accepted;
    int logged = -1;
    QStringList shown;
    {
        const testui::MessageShown whileShown([&](const QString& text) {
            shown << text;
            ASSERT_TRUE(list->Results().WaitIdle(10000));
            accepted = Rows(QStringLiteral("select SendID, Status from smsitem where Mobile in ('%1','%2','%3','%4') "
                                           "order by Mobile")
                                .arg(Number(10), Number(11), Number(12), Number(13)));
            logged = Rows(QStringLiteral("select count(*) from smslog")).value(0).value(0).toInt();
        });
        SendAll();
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("提交短信失败,共已发送13个号码!"))) << shown[0].toStdString();
    const QList<QStringList> expected = {{QStringLiteral("9010"), QStringLiteral("1")},
                                         {QStringLiteral("9011"), QStringLiteral("1")},
                                         {QStringLiteral("9012"), QStringLiteral("1")},
                                         {QStringLiteral("9013"), QStringLiteral("1")}};
    EXPECT_EQ(accepted, expected);
    EXPECT_EQ(logged, 14);   // ten results of the first reply, four of the second
}

TEST_F(Submit, OnlyTheAnswerToTheBatchInFlightActsAndTheTimeOutStillFires)
{
    script->SetSilent(true);
    FreezeAt(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    AddRows(25);
    list->SetMessageText(QStringLiteral("通知"));
    list->OnSendButton();
    ASSERT_TRUE(list->IsSending());
    Advance(200);
    ASSERT_TRUE(client->server.WaitForRequests(1));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 1; }));
    const QByteArray first = Bodies(CMD_SUBMIT_SMS_BATCH)[0];
    EXPECT_EQ(list->Timers().Interval(DLG_Send::TIMER_TIMEOUT), std::optional<int>(60000));

    // The quick send's answer (row -100) is recorded and changes nothing of the send.
    Advance(30000);
    auto head = platform::ZeroRecord<sms::SmsSubmitReplyHeader>();
    head.Count = 1;
    auto item = platform::ZeroRecord<sms::SmsSubmitItem>();
    item.Row = -100;
    item.CorpID = client->frame->m_nCorpID;
    item.UserID = client->frame->m_nUserID;
    item.SendID = 4242;
    shell::SetWide(item.Mobile, QStringLiteral("13912345678"));
    shell::SetWide(item.Text, QStringLiteral("自动回复"));
    dispatch::Reply quick;
    quick.code = CMD_SUBMIT_SMS;
    const QByteArray quickBody = platform::RecordBytes(head) + platform::RecordBytes(item);
    quick.body = quickBody;
    list->OnSubmitReply(quick);
    // A stale answer: another submit id.
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(first, 1));
    EXPECT_TRUE(list->IsSending());
    EXPECT_EQ(list->Timers().ArmedAt(DLG_Send::TIMER_TIMEOUT), std::optional<uint32_t>(1000200));
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), 1);
    EXPECT_EQ(Column(3), QStringList(25, QStringLiteral("未发")));
    ASSERT_TRUE(list->Results().WaitIdle(5000));
    EXPECT_EQ(Rows(QStringLiteral("select SendID, RecvNum, Msg from smslog")),
              (QList<QStringList>{{QStringLiteral("4242"), QStringLiteral("13912345678"), QStringLiteral("自动回复")}}));

    const int before = int(Prompts::Recorded().size());
    Advance(30000);
    EXPECT_FALSE(list->IsSending());
    ASSERT_GT(Prompts::Recorded().size(), before);
    EXPECT_EQ(Prompts::Recorded().last().text, QStringLiteral("提交短信超时，请检查网络连接!"));
}

// The server may take a batch whose answer comes after the send stopped (by the button or the
// time-out): its results are stored, and the next send submits only the other rows.
class Stopped : public Submit {
protected:
    // The same, stopped while the first batch waits for its answer; that batch's request.
    QByteArray StopWithBatchUnanswered(bool byTimeOut)
    {
        const QByteArray first = StartSilent();
        if (byTimeOut) {
            Advance(DLG_Send::kTimeoutMs);
        } else {
            Advance(1000);
            list->OnSendButton();
        }
        EXPECT_FALSE(list->IsSending());
        return first;
    }
    // The next send's first request, once it went out.
    QByteArray SendAgain()
    {
        const qsizetype before = Bodies(CMD_SUBMIT_SMS_BATCH).size();
        list->OnSendButton();
        Advance(200);
        EXPECT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == before + 1; }));
        return Bodies(CMD_SUBMIT_SMS_BATCH).value(before);
    }
    // Rows from, …, to - 1.
    static QList<int> RowRange(int from, int to)
    {
        QList<int> rows;
        for (int r = from; r < to; ++r)
            rows << r;
        return rows;
    }
    static QList<int> RowsOf(const QByteArray& request)
    {
        QList<int> rows;
        for (int i = 0; i < Int(request, 100); ++i)
            rows << Int(request, 136 + Int(request, 96) + i * 224);
        return rows;
    }
    QStringList States() const { return Column(3); }
    static QStringList FirstTenSent()
    {
        return QStringList(10, QStringLiteral("提交成功")) + QStringList(15, QStringLiteral("未发"));
    }
    QList<QStringList> Logged() const { return Rows(QStringLiteral("select SendID, RecvNum from smslog order by SendID")); }
    static QList<QStringList> FirstTenLogged()
    {
        QList<QStringList> rows;
        for (int i = 0; i < 10; ++i)
            rows << QStringList{QString::number(900 + i), Number(i)};
        return rows;
    }
};

class LateAnswer : public Stopped, public testing::WithParamInterface<bool> {};

TEST_P(LateAnswer, IsStoredAndTheNextSendSkipsItsRows)
{
    const QByteArray first = StopWithBatchUnanswered(GetParam());
    ASSERT_FALSE(first.isEmpty());
    // Answers that are not ours change nothing: another submit id, user or enterprise.
    QByteArray otherUser = ReplyTo(first), otherCorp = ReplyTo(first);
    const int32_t stranger = 424242;
    std::memcpy(otherUser.data() + 8, &stranger, 4);
    std::memcpy(otherCorp.data() + 4, &stranger, 4);
    for (const QByteArray& stray : {ReplyTo(first, 1), otherUser, otherCorp})
        Deliver(CMD_SUBMIT_SMS_BATCH, stray);
    EXPECT_EQ(States(), QStringList(25, QStringLiteral("未发")));

    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(first));
    EXPECT_EQ(States(), FirstTenSent());
    EXPECT_FALSE(list->IsSending());
    // The same answer once more is not stored twice.
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(first));
    ASSERT_TRUE(list->Results().WaitIdle(5000));
    QList<QStringList> stored;
    for (int i = 0; i < 10; ++i)
        stored << QStringList{Number(i), QStringLiteral("1"), QString::number(900 + i)};
    EXPECT_EQ(Rows(QStringLiteral("select Mobile, Status, SendID from smsitem where Status<>'0' order by ItemID")), stored);
    EXPECT_EQ(Logged(), FirstTenLogged());

    const QByteArray next = SendAgain();
    EXPECT_EQ(RowsOf(next), RowRange(10, 20));
}

INSTANTIATE_TEST_SUITE_P(StoppedBy, LateAnswer, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "TimeOut" : "Button"; });

// Sent again before the late answer came: the rows still awaiting it stay out of the new send,
// the answer is stored, and the new send goes on at its own pace, moved on by its own answers
// only.
TEST_F(Stopped, ALateAnswerComingDuringTheNextSendLeavesThatSendsPace)
{
    const QByteArray first = StopWithBatchUnanswered(false);
    const QByteArray second = SendAgain();
    EXPECT_EQ(RowsOf(second), RowRange(10, 20));
    const std::optional<uint32_t> timeOut = list->Timers().ArmedAt(DLG_Send::TIMER_TIMEOUT);

    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(first));
    EXPECT_EQ(States().mid(0, 10), QStringList(10, QStringLiteral("提交成功")));
    EXPECT_TRUE(list->IsSending());
    EXPECT_EQ(list->Timers().ArmedAt(DLG_Send::TIMER_TIMEOUT), timeOut);
    testlink::Pump(50);
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), 2);
    ASSERT_TRUE(list->Results().WaitIdle(5000));
    EXPECT_EQ(Logged(), FirstTenLogged());

    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(second));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 3; }));
    EXPECT_EQ(RowsOf(Bodies(CMD_SUBMIT_SMS_BATCH)[2]), (QList<int>{20, 21, 22, 23, 24}));
}

// Send, stop, send, stop, send, stop with the peer holding every answer: each number reaches
// the peer once, and every answer, from any earlier stop, is stored once.
TEST_F(Stopped, EachNumberReachesThePeerOnceThroughStopsAndResends)
{
    const QByteArray a = StopWithBatchUnanswered(false);
    const QByteArray b = SendAgain();
    Advance(1000);
    list->OnSendButton();
    const QByteArray c = SendAgain();
    Advance(1000);
    list->OnSendButton();
    ASSERT_FALSE(list->IsSending());
    for (const QByteArray& answer : {c, a, b})
        Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(answer));
    for (const QByteArray& answer : {a, b})   // answered twice: stored once
        Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(answer));
    EXPECT_EQ(States(), QStringList(25, QStringLiteral("提交成功")));

    // A further send has nothing left to submit.
    list->OnSendButton();
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }));
    QList<int> submitted;
    for (const QByteArray& request : Bodies(CMD_SUBMIT_SMS_BATCH))
        submitted += RowsOf(request);
    std::sort(submitted.begin(), submitted.end());
    EXPECT_EQ(submitted, RowRange(0, 25));
    ASSERT_TRUE(list->Results().WaitIdle(5000));
    QList<QStringList> numbers;
    for (int r = 0; r < 25; ++r)
        numbers << QStringList{Number(r)};
    EXPECT_EQ(Rows(QStringLiteral("select RecvNum from smslog order by RecvNum")), numbers);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smsitem where Status='1'")), QList<QStringList>{{QStringLiteral("25")}});
}

// The rows of a request that is never answered wait at the end of the next send, and go
// again only once the send's time-out has passed since that request.
TEST_F(Stopped, RowsOfAnUnansweredRequestGoAgainOnlyAfterTheTimeOut)
{
    const QByteArray a = StopWithBatchUnanswered(false);
    const QByteArray b = SendAgain();
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(b));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 3; }));
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(Bodies(CMD_SUBMIT_SMS_BATCH)[2]));
    EXPECT_TRUE(list->IsSending());
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("短信发送列表   正在等待先前提交的回复"))) << list->windowTitle().toStdString();
    Advance(30000);
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), 3);

    Advance(DLG_Send::kTimeoutMs - 30000);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 4; }));
    EXPECT_EQ(RowsOf(Bodies(CMD_SUBMIT_SMS_BATCH)[3]), RowsOf(a));
}

// The list saved again (a number added) before the late answer: the rows keep their ItemIDs,
// so the answer marks them, and the next send leaves them out.
TEST_F(Stopped, AListSavedAgainBeforeTheLateAnswerKeepsItsRowsFound)
{
    const QByteArray a = StopWithBatchUnanswered(false);
    const QString itemIds = QStringLiteral("select Mobile, ItemID from smsitem order by ItemID");
    const QList<QStringList> before = Rows(itemIds);
    const RecipientRecord added = MakeRecipient(QStringLiteral("新客户"), {}, QStringLiteral("13900009999"), {}, {});
    list->AddRecipients(1, &added);
    ASSERT_TRUE(list->IsModified());
    ASSERT_EQ(list->SaveBox(1), 1);
    list->FinishItemsSave();
    EXPECT_EQ(Rows(itemIds).mid(0, 25), before);

    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(a));
    EXPECT_EQ(States().mid(0, 10), QStringList(10, QStringLiteral("提交成功")));
    ASSERT_TRUE(list->Results().WaitIdle(5000));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smsitem where Status='1'")), QList<QStringList>{{QStringLiteral("10")}});
    EXPECT_EQ(Logged(), FirstTenLogged());
    const QByteArray b = SendAgain();
    EXPECT_EQ(RowsOf(b), RowRange(10, 20));
}

// A refusal of a whole request is shown and ends the send whatever submit id it carries; the
// batch it did not name stays answerable.
TEST_F(Stopped, ARefusalNamingAnotherBatchStopsTheSend)
{
    const QByteArray first = StartSilent();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(list->windowTitle(), QStringLiteral("短信发送列表   正在发送... 10/25"));
    auto head = platform::ZeroRecord<sms::SmsBatchReplyHeader>();
    head.SubmitID = Int(first, 0) + 1;
    head.CorpID = Int(first, 4);
    head.UserID = Int(first, 8);
    head.Count = -3;
    shell::SetWide(head.Text, QStringLiteral("余额不足"));
    Deliver(CMD_SUBMIT_SMS_BATCH, platform::RecordBytes(head));

    EXPECT_FALSE(list->IsSending());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("短信发送列表"));
    EXPECT_FALSE(list->Timers().IsArmed(DLG_Send::TIMER_TIMEOUT));
    ASSERT_FALSE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(Prompts::Recorded().last().text, QStringLiteral("短信提交出错,错误代码:-3。\r\n余额不足"));
    EXPECT_EQ(Prompts::Recorded().last().caption, QStringLiteral("错误"));
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(first));
    EXPECT_EQ(States(), FirstTenSent());
}

// A fast send never runs far ahead of its stored results: while more than the writer's limit
// wait to be written, or the store fails, no further request goes out, so a client killed after
// the last reply has lost at most what one commit stores. Here another connection reads the
// file in a transaction past the busy time-out, so that every commit of the writer fails
// meanwhile; once the lock goes, every result is stored and the send goes on to its end.
TEST_F(Submit, NoFurtherRequestGoesOutWhileTooManyResultsWaitToBeWritten)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 100);
    settings().SubmitSpeed = 7;   // requests of 200
    ASSERT_FALSE(StartSilent(2600).isEmpty());

    CAdoConnection gate;
    ASSERT_TRUE(gate.ConnectAccess(client->frame->GetDatabase()->Object()->Path(), foundation::LocalDatabasePassword()));
    ASSERT_GE(gate.BeginTrans(false), 0);
    auto held = std::make_unique<CAdoRecordSet>(&gate);
    ASSERT_TRUE(held->Open(QStringLiteral("select count(*) from smsitem")));

    const int requests = int(sms::ResultWriter::kMaxBehind / 200) + 1;
    for (int k = 0; k < requests; ++k) {
        ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == k + 1; })) << k;
        Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(Bodies(CMD_SUBMIT_SMS_BATCH)[k]));
    }
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->Results().IsFailing(); }, 20000));
    Advance(sms::ResultWriter::kRetryMs);
    EXPECT_TRUE(list->IsSending());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("短信发送列表   数据库暂时无法写入，等待保存%1个提交结果...")
                                       .arg(requests * 200));
    for (int i = 0; i < 4; ++i)
        Advance(sms::ResultWriter::kRetryMs);
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), requests);
    EXPECT_EQ(list->Results().Written(), 0u);

    held.reset();
    gate.RollbackTrans();
    ASSERT_TRUE(list->Results().WaitIdle(20000));
    // The send goes on to its end, every answer stored.
    for (int k = requests; list->IsSending(); ++k) {
        Advance(sms::ResultWriter::kRetryMs);
        ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == k + 1 || !list->IsSending(); }))
            << k;
        if (Bodies(CMD_SUBMIT_SMS_BATCH).size() == k + 1)
            Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(Bodies(CMD_SUBMIT_SMS_BATCH)[k]));
        else
            break;
    }
    EndOnceStored();
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), 13);
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct ItemID) from smsitem where Status='1'")),
              (QList<QStringList>{{QStringLiteral("2600"), QStringLiteral("2600")}}));
    ASSERT_FALSE(Prompts::Recorded().isEmpty());
    EXPECT_TRUE(Prompts::Recorded().last().text.startsWith(QStringLiteral("短信发送完成,成功提交2600个号码!")))
        << Prompts::Recorded().last().text.toStdString();
}

// A store that stays unwritable past the send's time-out stops the send with its cause;
// nothing is counted as stored, and the results are written once the database lets them.
TEST_F(Submit, AStoreThatStaysUnwritableStopsTheSendWithItsCause)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    const QByteArray first = StartSilent();
    ASSERT_FALSE(first.isEmpty());
    testenv::ThreadLock gate(client->frame->GetDatabase()->Object()->Path(), foundation::LocalDatabasePassword(),
                             "BEGIN IMMEDIATE");
    ASSERT_TRUE(gate.Holding());

    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(first));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 2; }));
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->Results().IsFailing(); }, 20000));
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(Bodies(CMD_SUBMIT_SMS_BATCH)[1]));
    Advance(sms::ResultWriter::kRetryMs);
    EXPECT_TRUE(list->IsSending());
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), 2);

    const int before = int(Prompts::Recorded().size());
    Advance(DLG_Send::kTimeoutMs);
    EXPECT_FALSE(list->IsSending());
    ASSERT_EQ(Prompts::Recorded().size(), before + 1);
    const QString shown = Prompts::Recorded().last().text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("短信发送已停止：提交结果无法保存到本地数据库。\r\n共已提交20个号码，其中20个号码的结果尚未保存")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QLatin1String("database is locked"))) << shown.toStdString();
    EXPECT_EQ(Prompts::Recorded().last().caption, QStringLiteral("错误"));
    EXPECT_EQ(list->Results().Written(), 0u);

    gate.Release();
    ASSERT_TRUE(list->Results().WaitIdle(20000));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smsitem where Status='1'")), QList<QStringList>{{QStringLiteral("20")}});
    EXPECT_EQ(Rows(QStringLiteral("select BoxType from smsbox")), QList<QStringList>{{QStringLiteral("0")}});
}

class BesideTheFaxList : public Submit {
protected:
    void RegisterOtherLists() override { faxmms::RegisterFaxSendList(); }
};

// The fax list asks about a duplicate while numbers are added to it. While that question is
// open no transaction is left on the database, so an SMS send running in its own window
// meanwhile goes on to its end with every result stored; the fax list then holds (and mirrors)
// the numbers it was given.
TEST_F(BesideTheFaxList, AQuestionOpenInTheFaxListLetsAnSmsSendRunToItsEnd)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    auto* fax = dynamic_cast<DLG_SendFax*>(client->frame->GetFuncView()->SendList(ISendList::FAX));
    ASSERT_NE(fax, nullptr);
    const QString first = QStringLiteral("01088880001");
    const QString second = QStringLiteral("01088880002");
    const RecipientRecord known = MakeRecipient(QStringLiteral("甲"), {}, first, {}, {});
    ASSERT_EQ(fax->AddRecipients(1, &known), 1);
    AddRows(25);
    list->SetMessageText(QStringLiteral("通知"));

    testui::ModalScript script;
    bool sent = false;
    script.ThenKeepOpen([&](QDialog* question) {
        EXPECT_EQ(question->windowTitle(), QStringLiteral("发送列表中有号码重复 [甲,%1]").arg(first));
        list->OnSendButton();
        sent = testlink::WaitUntil([&] { return !list->IsSending(); }, 30000) && list->Results().WaitIdle(20000);
        platform::GetDlgItem<QAbstractButton>(question, 1)->click();   // not allowed
    });
    const RecipientRecord more[] = {MakeRecipient(QStringLiteral("乙"), {}, second, {}, {}), known};
    ASSERT_EQ(fax->AddRecipients(2, more), 1);
    EXPECT_EQ(script.Handled(), 1);

    EXPECT_TRUE(sent);
    ASSERT_FALSE(Prompts::Recorded().isEmpty());
    EXPECT_TRUE(Prompts::Recorded().last().text.startsWith(QStringLiteral("短信发送完成,成功提交25个号码!")))
        << Prompts::Recorded().last().text.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(distinct ItemID) from smsitem where Status='1'")),
              (QList<QStringList>{{QStringLiteral("25"), QStringLiteral("25")}}));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from smslog")), QList<QStringList>{{QStringLiteral("25")}});
    EXPECT_EQ(fax->RowCount(), 2);
    EXPECT_EQ(Rows(QStringLiteral("select Mobile from faxsendtemp order by Mobile")),
              (QList<QStringList>{{first}, {second}}));
}

TEST_F(Submit, ATimeOutWithResendOnStartsAgainTwoSecondsLater)
{
    script->SetSilent(true);
    settings().ResendOnTimeout = 1;
    FreezeAt(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    AddRows(3);
    list->SetMessageText(QStringLiteral("通知"));
    list->OnSendButton();
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 1; }));
    Advance(60000);
    EXPECT_FALSE(list->IsSending());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("短信发送列表   提交超时，准备重发！"));
    Advance(1999);
    EXPECT_FALSE(list->IsSending());
    Advance(1);
    EXPECT_TRUE(list->IsSending());
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 2; }));
    EXPECT_EQ(Int(Bodies(CMD_SUBMIT_SMS_BATCH)[1], 100), 3);
}

TEST_F(Submit, LevelZeroPacesUnscheduledSendsAndStepsScheduledOnes)
{
    settings().SubmitSpeed = 0;
    script->SetSilent(true);
    FreezeAt(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    AddRows(3);
    list->SetMessageText(QStringLiteral("通知"));
    list->OnSendButton();
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 1; }));
    EXPECT_EQ(Int(Bodies(CMD_SUBMIT_SMS_BATCH)[0], 100), 1);
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(Bodies(CMD_SUBMIT_SMS_BATCH)[0]));
    EXPECT_EQ(list->Timers().Interval(DLG_Send::TIMER_PACE), std::optional<int>(1000));
    Advance(999);
    testlink::Pump(50);
    EXPECT_EQ(Bodies(CMD_SUBMIT_SMS_BATCH).size(), 1);
    Advance(1);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 2; }));
    list->OnSendButton();   // stop
    ASSERT_FALSE(list->IsSending());

    // A schedule in 2026: no pause, and row k goes out k seconds after the schedule.
    client->server.ClearRecord();
    list->NewList();
    AddRows(3);
    list->SetMessageText(QStringLiteral("通知"));
    platform::GetDlgItem<QCheckBox>(list, DLG_Send::IDC_SCHEDULE)->click();
    platform::GetDlgItem<QDateEdit>(list, DLG_Send::IDC_DATE)->setDate(QDate(2026, 6, 2));
    platform::GetDlgItem<QTimeEdit>(list, DLG_Send::IDC_TIME)->setTime(QTime(9, 30));
    list->OnSendButton();
    Advance(200);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == k + 1; }));
        const QByteArray body = Bodies(CMD_SUBMIT_SMS_BATCH)[k];
        const qsizetype at = 136 + Int(body, 96) + 12;
        EXPECT_EQ(platform::FromSystemTime(*platform::ReadRecord<SYSTEMTIME>(body.mid(at))),
                  QDateTime(QDate(2026, 6, 2), QTime(9, 30, k)));
        Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(body));
        EXPECT_FALSE(list->Timers().IsArmed(DLG_Send::TIMER_PACE));
    }
    EndOnceStored();
}

TEST_F(Submit, DatedModeSendsOnTheMemosDay)
{
    script->SetSilent(true);
    FreezeAt(QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()).toLocalTime());
    list->SetDatedMode(1);
    platform::GetDlgItem<QTimeEdit>(list, DLG_Send::IDC_TIME)->setTime(QTime(8, 15));
    const std::vector<RecipientRecord> rows = {
        MakeRecipient(QStringLiteral("甲"), {}, Number(1), {}, QStringLiteral("12-31 生日")),
        MakeRecipient(QStringLiteral("乙"), {}, Number(2), {}, QStringLiteral("01-05"))};
    list->AddRecipients(2, rows.data());
    list->SetMessageText(QStringLiteral("生日快乐"));
    list->OnSendButton();
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 1; }));
    const QByteArray body = Bodies(CMD_SUBMIT_SMS_BATCH)[0];
    const qsizetype first = 136 + Int(body, 96) + 12;
    const int expected[2][4] = {{2026, 12, 31, 8}, {2027, 1, 5, 8}};
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = first + i * 224;
        EXPECT_EQ(Word(body, at), expected[i][0]);
        EXPECT_EQ(Word(body, at + 2), expected[i][1]);
        EXPECT_EQ(Word(body, at + 6), expected[i][2]);
        EXPECT_EQ(Word(body, at + 8), expected[i][3]);
        EXPECT_EQ(Word(body, at + 10), 15);
    }
}

TEST_F(Submit, APublicGroupTaskGoesAsOneEntryAndItsAcceptanceMarksTheBox)
{
    FreezeAt(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    RecipientRecord entry = MakeRecipient(QStringLiteral("销售部"), kTaskGroupNickName, QStringLiteral("3500"),
                                          kPublicBookSource, QStringLiteral("0001"));
    list->AddRecipients(1, &entry);
    ASSERT_TRUE(list->IsTaskMode());
    EXPECT_FALSE(platform::GetDlgItem<QCheckBox>(list, DLG_Send::IDC_LOG)->isEnabled());
    list->SetMessageText(QStringLiteral("新品到店"));
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }));
    const QList<QByteArray> tasks = Bodies(CMD_SUBMIT_SMS_TASK);
    ASSERT_EQ(tasks.size(), 1);
    const QByteArray& body = tasks[0];
    ASSERT_EQ(body.size(), 4460 + 248);
    EXPECT_EQ(Int(body, 8), 3500);
    EXPECT_EQ(Wide(body, 12, 2048), QStringLiteral("新品到店"));
    EXPECT_EQ(Int(body, 4132), 1);
    EXPECT_EQ(Int(body, 4204), 0);   // the account may approve tasks
    EXPECT_EQ(Int(body, 4460), 2);
    EXPECT_EQ(Wide(body, 4464, 64), QStringLiteral("销售部"));
    EXPECT_EQ(Wide(body, 4460 + 132, 24), QStringLiteral("0001"));
    EXPECT_EQ(Int(body, 4460 + 180), 3500);
    EXPECT_EQ(Column(3), QStringList{QStringLiteral("提交成功")});
    EXPECT_EQ(Prompts::Recorded().last().text,
              QStringLiteral("短信任务提交完成,用时0秒。\r\n可转到短信任务中刷新查看状态。"));
    EXPECT_EQ(Rows(QStringLiteral("select BoxType, Task from smsbox")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("1")}}));
}

TEST_F(Submit, ARefusedTaskKeepsTheListUnsent)
{
    script->SetTaskResult(-3, QStringLiteral("余额不足"));
    RecipientRecord entry = MakeRecipient(QStringLiteral("号码文件A"), kTaskGroupNickName, QStringLiteral("20"),
                                          QStringLiteral("号码文件"), QStringLiteral("F7"));
    list->AddRecipients(1, &entry);
    list->SetMessageText(QStringLiteral("新品到店"));
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }));
    EXPECT_EQ(Int(Bodies(CMD_SUBMIT_SMS_TASK)[0], 4460), 1);
    EXPECT_EQ(Prompts::Recorded().last().text,
              QStringLiteral("短信任务提交出错,余额不足。\r\n请转到短信任务刷新验证提交是否成功。"));
    EXPECT_EQ(list->GetBoxType(), 0);
}

TEST_F(Submit, Screenshots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    script->SetSilent(true);
    settings().SubmitSpeed = 1;
    FreezeAt(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    AddRows(12);
    list->SetMessageText(QStringLiteral("本周六上午九点在公司三楼举办新品发布会，欢迎光临。"));
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    list->OnSendButton();
    Advance(200);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 1; }));
    Deliver(CMD_SUBMIT_SMS_BATCH, ReplyTo(Bodies(CMD_SUBMIT_SMS_BATCH)[0]));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS_BATCH).size() == 2; }));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("短信发送列表   正在发送... 10/12"));
    testlink::Pump(100);
    list->grab().save(dir + QStringLiteral("/sms-send-list-sending.png"));
}

}  // namespace
