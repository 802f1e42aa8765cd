// A fax list's run against the platform stand-in: the file id, the attachments in chunks and
// their bytes as the stand-in puts them together, the batches per submit speed with ItemIDs of
// saved rows, the results in faxitem and faxlog, the time-out with its new run, and closing the
// main window right after the last reply.
#include "postlogin/ui/SessionFixture.h"

#include "lib/ReadBack.h"
#include "lib/ThreadLock.h"
#include "ui/PageChecks.h"

#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoEngine.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "shell/ui/CMainFrame.h"
#include "shell/session/ui/FuncView.h"
#include "standin/StandinFax.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSet>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest/QTest>

#include <atomic>
#include <cstring>

using platform::Prompts;

namespace {

using readback::Int;
using readback::Wide;

class FaxRun : public testing::Test {
protected:
    void SetUp() override
    {
        sendlist::ClearSendListRegistrations();
        faxmms::RegisterFaxSendList();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        desk = std::make_shared<standin::FaxDesk>();
        standin::InstallFaxSubmit(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        list = dynamic_cast<DLG_SendFax*>(client->frame->GetFuncView()->SendList(ISendList::FAX));
        ASSERT_NE(list, nullptr);
        settings().SubmitSpeed = 2;
        settings().ResendOnTimeout = 0;
        QObject::connect(list, &QWidget::windowTitleChanged, [this](const QString& t) { captions << t; });
    }
    void TearDown() override
    {
        client.reset();
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }

    ConnectionSettings& settings() { return client->frame->Settings(); }
    static QString Number(int i) { return QStringLiteral("0755%1").arg(i, 8, 10, QLatin1Char('0')); }
    void AddRows(int n)
    {
        std::vector<RecipientRecord> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), QStringLiteral("客户"), {}));
        list->AddRecipients(int(rows.size()), rows.data());
    }
    void Attach(int k, const QString& name, const QByteArray& bytes)
    {
        const QString path = testenv::Path(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        Prompts::QueuePath(path);
        list->OnChooseAttachment(k);
        ASSERT_EQ(list->AttachmentPath(k), path);
    }
    void Prepare(int rows, const QString& title = QStringLiteral("季度报价单"))
    {
        AddRows(rows);
        platform::GetDlgItem<QLineEdit>(list, DLG_SendFax::IDC_TITLE)->setText(title);
    }
    // Runs the list to its end against the stand-in.
    void SendAll() { testui::RunToEnd(list); }
    QList<QByteArray> Bodies(uint32_t code) const { return testui::Bodies(client->server, code); }
    int Count(const QString& sql) { return client->Count(sql); }
    QStringList Prompted() const { return testui::MessagesPrompted(); }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::FaxDesk> desk;
    DLG_SendFax* list = nullptr;
    QStringList captions;
};

TEST_F(FaxRun, AttachmentsGoInChunksAndArriveWhole)
{
    QByteArray big(4194304, '\0');
    QRandomGenerator random(30);
    random.fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    QByteArray small(1000, '\0');
    for (int i = 0; i < small.size(); ++i)
        small[i] = char(i * 7);
    Attach(1, QStringLiteral("报价单.doc"), big);
    Attach(3, QStringLiteral("说明.txt"), small);
    Prepare(3);
    SendAll();

    const QList<QByteArray> ids = Bodies(CMD_FAX_FILE_ID);
    ASSERT_EQ(ids.size(), 1);
    ASSERT_EQ(ids[0].size(), 268);
    EXPECT_EQ(Int(ids[0], 0), 100000);
    EXPECT_EQ(Int(ids[0], 8), 0);
    EXPECT_EQ(Wide(ids[0], 12, 128), QStringLiteral("季度报价单"));
    const int fileId = desk->LastFileId();
    EXPECT_EQ(list->FaxFileId(), fileId);

    const QList<QByteArray> chunks = Bodies(CMD_FAX_UPLOAD);
    ASSERT_EQ(chunks.size(), 138);
    for (int i = 0; i < 137; ++i) {
        const QByteArray& c = chunks[i];
        SCOPED_TRACE(i);
        const int n = i < 136 ? 30720 : 16384;
        ASSERT_EQ(c.size(), 412 + n);
        EXPECT_EQ(Int(c, 8), fileId);
        EXPECT_EQ(Int(c, 12), 1);
        EXPECT_EQ(Int(c, 16), 4194304);
        EXPECT_EQ(Int(c, 20), std::min(30720 * (i + 1), 4194304));
        EXPECT_EQ(Int(c, 24), n);
        EXPECT_EQ(Wide(c, 28, 192), QStringLiteral("报价单.doc"));
    }
    const QByteArray& last = chunks[137];
    EXPECT_EQ(last.size(), 412 + 1000);
    EXPECT_EQ((std::array{Int(last, 12), Int(last, 16), Int(last, 20), Int(last, 24)}), (std::array{3, 1000, 1000, 1000}));
    EXPECT_TRUE(captions.contains(QStringLiteral("上传附件3,99.80%...")));
    EXPECT_TRUE(captions.contains(QStringLiteral("正在取传真附件ID...")));
    EXPECT_EQ(desk->File(fileId, 1), big);
    EXPECT_EQ(desk->File(fileId, 3), small);
    EXPECT_TRUE(desk->File(fileId, 2).isEmpty());

    EXPECT_EQ(Bodies(CMD_FAX_SUBMIT).size(), 1);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("传真发送列表"));
    ASSERT_EQ(Prompted().size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^传真发送完成,成功提交3份传真!用时\\d+秒。$")).match(Prompted()[0]).hasMatch())
        << Prompted()[0].toStdString();
}

TEST_F(FaxRun, BatchSizesFollowTheSpeedAndEveryResultIsStored)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    list->SetChanged(false);   // a new list keeps its attachments
    const struct {
        int speed;
        int batch;
    } cases[] = {{0, 2}, {1, 10}, {7, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        client->server.ClearRecord();
        Prompts::ResetScript();
        ASSERT_EQ(list->NewList(), 1);
        const int rows = c.batch + 5;
        desk->Answer(Number(1), {1, 0, QStringLiteral("95013")});
        desk->Answer(Number(2), {6, 0, QStringLiteral("95013")});
        Prepare(rows);
        settings().SubmitSpeed = c.speed;
        SendAll();

        const int box = list->GetLoadedBoxId();
        QSet<int> saved;
        {
            CAdoRecordSet rs(client->frame->GetDatabase());
            ASSERT_TRUE(rs.OpenWith(QStringLiteral("select ItemID from faxitem where BoxID=?"), {CAdoVariant(int32_t(box))}));
            for (; !rs.IsEOF(); rs.MoveNext()) {
                CAdoVariant v;
                rs.GetCollect(0, v);
                saved.insert(int(v.Integer()));
            }
        }
        ASSERT_EQ(saved.size(), rows);
        const QList<QByteArray> batches = Bodies(CMD_FAX_SUBMIT);
        const int count = (rows + c.batch - 1) / c.batch;
        ASSERT_EQ(batches.size(), count);
        QSet<int> sent;
        for (int b = 0; b < count; ++b) {
            const QByteArray& body = batches[b];
            const int n = std::min(c.batch, rows - b * c.batch);
            ASSERT_EQ(body.size(), 288 + 240 * n);
            EXPECT_EQ(Int(body, 156), n);
            EXPECT_EQ(Int(body, 8), desk->LastFileId());
            EXPECT_EQ(Wide(body, 28, 64), QStringLiteral("季度报价单"));
            for (int i = 0; i < n; ++i)
                sent.insert(Int(body, 288 + 240 * i + 12));
        }
        EXPECT_EQ(sent, saved);

        const QString item = QStringLiteral("select count(*) from faxitem where BoxID=%1 and ").arg(box);
        EXPECT_EQ(Count(item + QStringLiteral("Status='1' and SendID>0")), rows - 1);
        EXPECT_EQ(Count(item + QStringLiteral("Status='2' and SendID>0 and FaxNum='%1'").arg(Number(2))), 1);
        const QString log = QStringLiteral("select count(*) from faxlog where FaxFileID=%1 and ").arg(desk->LastFileId());
        EXPECT_EQ(Count(log + QStringLiteral("Status=0 and SendNum='95013' and Title='季度报价单'")), rows - 2);
        EXPECT_EQ(Count(log + QStringLiteral("Status=1 and RecvNum='%1' and Recver='客户1'").arg(Number(1))), 1);
        EXPECT_EQ(Count(log + QStringLiteral("Status=6 and RecvNum='%1'").arg(Number(2))), 1);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from faxbox where BoxID=%1 and BoxType='1'").arg(box)), 1);
        ASSERT_EQ(Prompted().size(), 1);
        EXPECT_TRUE(Prompted()[0].startsWith(QStringLiteral("传真发送完成,成功提交%1份传真!用时").arg(rows - 1)));
        EXPECT_TRUE(Prompted()[0].endsWith(QStringLiteral("。\r\n\r\n其中：不支持数量：1\r\n")));
    }
}

TEST_F(FaxRun, TimeOutStartsANewRunThatSkipsSubmittedRows)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(25);
    settings().ResendOnTimeout = 1;
    // Long enough that only the unanswered batch times out on a busy machine.
    list->SetReplyTimeout(5000);
    // The second batch gets no answer.
    auto calls = std::make_shared<int>(0);
    const standin::Handler submit = client->server.HandlerFor(CMD_FAX_SUBMIT);
    client->server.SetHandler(CMD_FAX_SUBMIT, [calls, submit](standin::StandIn& s, const standin::Request& r) {
        return ++*calls == 2 ? QList<standin::Reply>() : submit(s, r);
    });
    Prompts::QueueAnswer(platform::IDYES);   // reuse the upload
    QElapsedTimer clock;
    qint64 timedOutAt = -1;
    QObject::connect(list, &QWidget::windowTitleChanged, [&](const QString& t) {
        if (t == QStringLiteral("传真发送列表   提交超时，准备重发！"))
            timedOutAt = clock.elapsed();
    });
    clock.start();
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_FAX_FILE_ID).size() == 2; }, 60000));
    const qint64 restartedAt = clock.elapsed();
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->IsSent() && !list->IsSending(); }, 60000));
    ASSERT_TRUE(list->Statuses().WaitIdle(10000));

    ASSERT_GE(timedOutAt, 0);
    EXPECT_GE(restartedAt - timedOutAt, 1900);
    const QList<QByteArray> ids = Bodies(CMD_FAX_FILE_ID);
    EXPECT_EQ(Int(ids[0], 8), 0);
    EXPECT_EQ(Int(ids[1], 8), list->FaxFileId());
    EXPECT_EQ(desk->LastFileId(), list->FaxFileId());
    EXPECT_EQ(Bodies(CMD_FAX_UPLOAD).size(), 1);   // the held files are not sent again
    const QList<QByteArray> batches = Bodies(CMD_FAX_SUBMIT);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(Int(batches[1], 156), 5);
    // The new run sends exactly the rows that were not "提交成功": those of the lost batch.
    EXPECT_EQ(batches[2].mid(288), batches[1].mid(288));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where Status='1'")), 25);
    EXPECT_EQ(Prompted().value(0), QStringLiteral("是否继续使用上次已上传的传真附件！\r\n如果附件已修改过请选择\"否\"。"));
}

// The answer to a submit that comes after the user stopped the run marks its rows and is stored.
TEST_F(FaxRun, ASubmitAnswerAfterAStopIsStored)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(3);
    testui::HeldReplies held(client->server, CMD_FAX_SUBMIT);
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return held.Count() == 1; }, 60000));
    list->OnSendButton();
    ASSERT_FALSE(list->IsSending());
    held.Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return Count(QStringLiteral("select count(*) from faxlog")) == 3; }, 10000));
    EXPECT_EQ(testui::Column(list->List(), 2), QStringList(3, QStringLiteral("提交成功")));
    ASSERT_TRUE(list->Statuses().WaitIdle(10000));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where Status='1' and SendID>0")), 3);
}

// Run, stop, run, stop, run, stop with the peer holding every answer: a new run leaves out the
// rows of a request still awaiting its answer, so each number reaches the peer once, and every
// answer is stored.
TEST_F(FaxRun, StopsAndNewRunsSubmitEachNumberOnce)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(50);   // requests of 20
    testui::HeldReplies held(client->server, CMD_FAX_SUBMIT);
    for (int run = 0; run < 3; ++run) {
        if (run > 0)
            Prompts::QueueAnswer(platform::IDYES);   // reuse the upload
        list->OnSendButton();
        ASSERT_TRUE(testlink::WaitUntil([&] { return held.Count() == run + 1; }, 60000)) << run;
        list->OnSendButton();
        ASSERT_FALSE(list->IsSending());
    }
    QList<int> rows;
    for (const QByteArray& request : Bodies(CMD_FAX_SUBMIT)) {
        for (int i = 0; i < Int(request, 156); ++i)
            rows << Int(request, 288 + i * int(sizeof(faxmms::MediaSubmitItem)) + 8);
    }
    const QSet<int> distinct(rows.begin(), rows.end());
    EXPECT_EQ(distinct.size(), rows.size());
    held.Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return Count(QStringLiteral("select count(*) from faxlog")) == rows.size(); }, 10000));
    ASSERT_TRUE(list->Statuses().WaitIdle(10000));
    EXPECT_EQ(Count(QStringLiteral("select count(distinct RecvNum) from faxlog")), rows.size());
}

// While more results than the status worker's limit wait to be written, the run sends no
// further request; it goes on once they are.
TEST_F(FaxRun, NoFurtherRequestGoesOutWhileTooManyResultsWaitToBeWritten)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(2200);
    settings().SubmitSpeed = 7;   // requests of 120
    // Another connection reads the file inside a transaction from the first submit on (taken
    // by the stand-in before it answers): the worker cannot commit until it ends.
    CAdoConnection gate;
    CAdoRecordSet held(&gate);
    const QString path = client->frame->GetDatabase()->Object()->Path();
    auto gated = std::make_shared<std::atomic<bool>>(false);
    const standin::Handler submit = client->server.HandlerFor(CMD_FAX_SUBMIT);
    client->server.SetHandler(CMD_FAX_SUBMIT, [&, gated, submit](standin::StandIn& s, const standin::Request& r) {
        if (!gated->load()) {
            const bool ok = gate.ConnectAccess(path, foundation::LocalDatabasePassword()) && gate.BeginTrans() >= 0
                            && held.Open(QStringLiteral("select count(*) from faxitem"));
            EXPECT_TRUE(ok);
            *gated = true;
        }
        return submit(s, r);
    });
    list->OnSendButton();

    const int requests = int(faxmms::FaxStatusWriter::kMaxBehind / 120) + 1;
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->Statuses().Pending() == size_t(requests * 120); }, 60000));
    // The reply that put the worker behind sent nothing after it.
    EXPECT_EQ(captions.last(), QStringLiteral("传真发送列表   正在发送... %1/2200").arg(requests * 120));
    EXPECT_TRUE(list->IsSending());

    ASSERT_TRUE(gated->load());
    held.Close();
    gate.RollbackTrans();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 60000));
    ASSERT_TRUE(list->Statuses().WaitIdle(10000));
    EXPECT_EQ(Bodies(CMD_FAX_SUBMIT).size(), (2200 + 119) / 120);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where Status='1' and SendID>0")), 2200);
}

// A close while the results wait behind another connection's read lock, the user closing at
// once: the results are kept beside the database, and the next login stores every one of them
// before anything can be sent again.
TEST_F(FaxRun, ACloseBehindALockKeepsTheResultsForTheNextLogin)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(300);
    settings().SubmitSpeed = 7;   // requests of 120
    auto gate = std::make_shared<std::unique_ptr<testenv::ThreadLock>>();
    const QString path = client->frame->GetDatabase()->Object()->Path();
    auto gated = std::make_shared<std::atomic<bool>>(false);
    const standin::Handler submit = client->server.HandlerFor(CMD_FAX_SUBMIT);
    client->server.SetHandler(CMD_FAX_SUBMIT, [=](standin::StandIn& s, const standin::Request& r) {
        if (!gated->load()) {
            *gate = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(),
                                                          "BEGIN; SELECT count(*) FROM faxitem");
            EXPECT_TRUE((*gate)->Holding());
            *gated = true;
        }
        return submit(s, r);
    });
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->Statuses().IsFailing(); }, 60000));
    const size_t waiting = list->Statuses().Pending();
    ASSERT_GE(waiting, 120u);

    Prompts::QueueAnswer(platform::IDNO);   // close now
    ASSERT_TRUE(client->frame->OnClose());
    EXPECT_EQ(Prompts::Recorded().last().text, CMainFrame::kUnstoredResultsQuestion.arg(waiting));
    const int kept = foundation::KeptResultCount(path);
    EXPECT_GE(kept, int(waiting));
    client.reset();
    gate->reset();

    client = std::make_unique<sessiontest::Client>();
    ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where Status='1' and SendID>0")), kept);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxlog")), kept);
}

// The numbers of submit requests (2023).
QStringList SubmittedNumbers(const QList<QByteArray>& requests)
{
    QStringList numbers;
    for (const QByteArray& r : requests) {
        for (int i = 0; i < Int(r, 156); ++i)
            numbers << Wide(r, 288 + i * int(sizeof(faxmms::MediaSubmitItem)) + 144, 32);
    }
    return numbers;
}

// A close while the platform holds the answer to a request of a run the user stopped: the user
// waits, a new run is refused while the close waits, and the answer, once it comes, is stored
// and the window closes by itself. After the next login the box sent again submits only the
// numbers no request carried.
TEST_F(FaxRun, ACloseWaitsForTheAnswerToTheRequestInFlight)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(30);   // requests of 20
    auto held = std::make_unique<testui::HeldReplies>(client->server, CMD_FAX_SUBMIT);
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() == 1; }, 60000));
    list->OnSendButton();   // stopped: its request still awaits the answer
    ASSERT_FALSE(list->IsSending());
    const int box = list->GetLoadedBoxId();
    const QString path = client->frame->GetDatabase()->Object()->Path();

    QPointer<CMainFrame> frame = client->frame;
    Prompts::QueueAnswer(platform::IDYES);   // wait
    EXPECT_FALSE(frame->OnClose());
    ASSERT_EQ(Prompted().last(), CMainFrame::kAwaitedAnswersQuestion.arg(20));
    EXPECT_TRUE(frame->IsWaitingForAnswers());
    list->OnSendButton();
    EXPECT_EQ(Prompted().last(), SendListDialog::kHeldForCloseText);
    EXPECT_FALSE(list->IsSending());

    const QStringList first = SubmittedNumbers(Bodies(CMD_FAX_SUBMIT));
    ASSERT_EQ(first.size(), 20);
    held->Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !frame || !frame->isVisible(); }, 20000));
    EXPECT_EQ(Bodies(CMD_FAX_SUBMIT).size(), 1);
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));

    held.reset();
    client.reset();
    client = std::make_unique<sessiontest::Client>();
    standin::InstallFaxSubmit(client->server, desk);
    ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where Status='1' and SendID>0")), 20);
    list = dynamic_cast<DLG_SendFax*>(client->frame->GetFuncView()->SendList(ISendList::FAX));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->LoadList(box));
    Prompts::QueueAnswer(platform::IDYES);   // reuse the upload
    SendAll();
    const QStringList resent = SubmittedNumbers(Bodies(CMD_FAX_SUBMIT));
    EXPECT_EQ(resent.size(), 10);
    for (const QString& n : first)
        EXPECT_FALSE(resent.contains(n)) << n.toStdString();
}

// The same close, the user leaving at once: the user is told how many numbers got no answer
// and that sending the list again sends them twice.
TEST_F(FaxRun, ACloseLeftAtOnceTellsHowManyNumbersGotNoAnswer)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(30);
    testui::HeldReplies held(client->server, CMD_FAX_SUBMIT);
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return held.Count() == 1; }, 60000));
    Prompts::QueueAnswer(platform::IDNO);   // leave now
    const int before = int(Prompted().size());
    ASSERT_TRUE(client->frame->OnClose());
    const QStringList shown = Prompted().mid(before);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], CMainFrame::kAwaitedAnswersQuestion.arg(20));
    EXPECT_EQ(shown[1], CMainFrame::kUnansweredNumbersText.arg(20));
    EXPECT_EQ(Bodies(CMD_FAX_SUBMIT).size(), 1);
}

// An answer that comes after the list's worker has ended for a close, another connection
// writing meanwhile, waits in the worker's queue and is kept for the next login, which stores
// it.
TEST_F(FaxRun, ALateAnswerAfterTheWorkerEndedIsKept)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(20);
    testui::HeldReplies held(client->server, CMD_FAX_SUBMIT);
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return held.Count() == 1; }, 60000));
    list->OnSendButton();   // stopped
    const QString path = client->frame->GetDatabase()->Object()->Path();
    list->EndThreadsSoon();
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->ThreadsEnded(); }, 10000));
    ASSERT_EQ(list->FinishThreads(nullptr), 0u);

    CAdoConnection gate;
    ASSERT_TRUE(gate.ConnectAccess(path, foundation::LocalDatabasePassword()));
    ASSERT_TRUE(gate.Execute(QStringLiteral("BEGIN IMMEDIATE")));
    held.Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->Statuses().Pending() == 20; }, 10000));
    list->StopThreads();
    EXPECT_EQ(foundation::KeptResultCount(path), 20);
    ASSERT_TRUE(gate.Execute(QStringLiteral("ROLLBACK")));
    gate.Close();

    client.reset();
    client = std::make_unique<sessiontest::Client>();
    ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where Status='1' and SendID>0")), 20);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxlog")), 20);
}

TEST_F(FaxRun, ClosingRightAfterTheLastReplyKeepsEveryResult)
{
    Attach(1, QStringLiteral("a.txt"), QByteArray(50, 'a'));
    Prepare(360);
    settings().SubmitSpeed = 7;
    const QString path = client->frame->GetDatabase()->Object()->Path();
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 60000));
    EXPECT_TRUE(client->frame->OnClose());
    client.reset();

    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
    auto count = [&db](const QString& sql) {
        CAdoRecordSet rs(&db);
        EXPECT_TRUE(rs.Open(sql));
        CAdoVariant v;
        rs.GetCollect(0, v);
        return int(v.Integer());
    };
    EXPECT_EQ(count(QStringLiteral("select count(*) from faxitem where Status='1' and SendID>0")), 360);
    EXPECT_EQ(count(QStringLiteral("select count(*) from faxlog where Status=0")), 360);
}

}  // namespace

namespace {

// Pictures of the list while it uploads and once it is done, for a look by eye (only with
// PRAVLEN_SHOT_DIR set).
TEST_F(FaxRun, Shots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    Attach(1, QStringLiteral("报价单.doc"), QByteArray(200000, 'x'));
    Prepare(12);
    desk->Answer(Number(4), {6, 0, QStringLiteral("95013")});
    list->resize(820, 470);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    bool grabbed = false;
    QObject::connect(list, &QWidget::windowTitleChanged, [&](const QString& t) {
        if (!grabbed && t.startsWith(QStringLiteral("上传附件1,1"))) {
            grabbed = true;
            QCoreApplication::processEvents();
            EXPECT_TRUE(list->grab().save(dir + QStringLiteral("/fax_311_uploading.png")));
        }
    });
    SendAll();
    EXPECT_TRUE(grabbed);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->grab().save(dir + QStringLiteral("/fax_311_done.png")));
}

}  // namespace
