// An MMS list's run against the platform stand-in: the file id, the blob in chunks and as
// the stand-in puts it together, the known id of an unchanged MMS, the batches and their
// results in mmsitem and mmslog (stored before a stop message is shown), the task request of
// 100 entries, the runs that end by time-out (a silent platform, a reply naming another
// account) and a refusal naming another account.
#include "lib/ThreadLock.h"
#include "postlogin/ui/SessionFixture.h"

#include "lib/ReadBack.h"
#include "ui/MessageShown.h"
#include "ui/PageChecks.h"

#include "faxmms/mms/ui/DLG_SendMms.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "foundation/ui/CReportCtrl.h"
#include "public/ado/AdoEngine.h"
#include "platform/Prompt.h"
#include "shell/ui/CMainFrame.h"
#include "platform/RecordBytes.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "foundation/database/KeptResults.h"
#include "standin/StandinMms.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

#include <atomic>
#include <cstring>

using platform::Prompts;

namespace {

using readback::Int;
using readback::Wide;

class MmsRun : public testing::Test {
protected:
    void SetUp() override
    {
        // Registrations outlive a test, so old ones are cleared first. The MMS list has to be
        // registered before SendList(ISendList::MMS) is asked for it below.
        sendlist::ClearSendListRegistrations();
        faxmms::RegisterMmsSendList();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        desk = std::make_shared<standin::MmsDesk>();
        standin::InstallMmsSubmit(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        list = dynamic_cast<DLG_SendMms*>(client->frame->GetFuncView()->SendList(ISendList::MMS));
        ASSERT_NE(list, nullptr);
        const int32_t kb = 300;
        // The same place in the login data as in the list fixture, here allowing 300 KiB so that a
        // blob of 100000 bytes fits.
        std::memcpy(reinterpret_cast<char*>(&client->frame->m_loginExt) + 96, &kb, 4);
        client->frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_TASKS);
        // Level 2 means 20 recipients per request; tests that need other batch sizes set the level
        // themselves.
        settings().SubmitSpeed = 2;
        settings().ResendOnTimeout = 0;
        // Progress shows up in the window title only for a moment, so each title is recorded as it
        // changes.
        QObject::connect(list, &QWidget::windowTitleChanged, [this](const QString& t) { captions << t; });
    }
    // Clears the change marks so that destroying the client asks nothing. The list is null when a
    // test has closed the frame itself.
    void TearDown() override
    {
        if (list)
            list->SetChanged(false, false);
        client.reset();
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }

    ConnectionSettings& settings() { return client->frame->Settings(); }
    // Pads to eight digits: Number(1) is 13900000001.
    static QString Number(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
    void AddRows(int n, int from = 0)
    {
        std::vector<RecipientRecord> rows;
        for (int i = from; i < from + n; ++i)
            rows.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), QStringLiteral("客户"), {}));
        list->AddRecipients(int(rows.size()), rows.data());
    }
    // An MMS whose blob is `length` bytes long: one picture filling what the header, the frame
    // record and the text leave.
    void FillMms(qint64 length, const QString& title = QStringLiteral("新品发布"))
    {
        // Reaches an exact blob length in two passes. A picture of 1000 bytes shows how much
        // everything else takes, then the picture is sized to fill the rest. If the trial blob
        // came to 1400 bytes, the rest would be 400, and a length of 5000 would need a picture of
        // 4600. The length must be larger than that rest.
        platform::GetDlgItem<QLineEdit>(list, DLG_SendMms::IDC_TITLE)->setText(title);
        list->Mms().Frame(0).SetText(QStringLiteral("欢迎光临"));
        auto picture = [this](qint64 n) {
            QByteArray bytes(n, '\0');
            for (qint64 i = 0; i < n; ++i)
                bytes[i] = char(i * 13 + i / 97);
            list->Mms().Frame(0).SetSlot(faxmms::SLOT_PICTURE, QStringLiteral("新品.jpg"), bytes);
        };
        picture(1000);
        qint64 built = 0;
        ASSERT_EQ(list->BuildMmsBlob(built), 1);
        picture(length - (built - 1000));
        // Builds again to confirm the length, because the second pass assumes that the rest does
        // not grow with the picture.
        ASSERT_EQ(list->BuildMmsBlob(built), 1);
        ASSERT_EQ(built, length);
        list->SetChanged(true, true);
    }
    void SendAll() { testui::RunToEnd(list); }
    QList<QByteArray> Bodies(uint32_t code) const { return testui::Bodies(client->server, code); }
    int Count(const QString& sql) { return client->Count(sql); }
    QByteArray StoredMms(int box)
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        EXPECT_TRUE(rs.OpenWith(QStringLiteral("select mm from mmsbox where BoxID=?"), {CAdoVariant(int32_t(box))}));
        CAdoVariant v;
        if (!rs.IsEOF())
            rs.GetCollect(0, v);
        return v.Bytes();
    }
    QStringList Prompted() const { return testui::MessagesPrompted(); }
    QStringList States() const
    {
        QStringList s;
        for (int r = 0; r < list->RowCount(); ++r)
            s << list->List()->GetItemText(r, 3);
        return s;
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::MmsDesk> desk;
    // Owned by the client's window, not by the fixture. A test that closes the frame or destroys
    // the client must set it to null, or TearDown would use a dead pointer.
    DLG_SendMms* list = nullptr;
    QStringList captions;
};

}  // namespace

TEST_F(MmsRun, BlobGoesInChunksAndArrivesWholeThenTheRowsAreSubmitted)
{
    AddRows(3);
    FillMms(100000);
    // Only the second recipient is refused, with code 6; the other two get the desk's ordinary
    // acceptance.
    desk->Answer(Number(1), {6, 0, QStringLiteral("10657")});
    SendAll();

    const QList<QByteArray> ids = Bodies(CMD_MMS_FILE_ID);
    ASSERT_EQ(ids.size(), 1);
    // The title of 320 characters starts at byte 16: 16 + 640 = 656.
    ASSERT_EQ(ids[0].size(), 656);
    EXPECT_EQ(Int(ids[0], 0), 100000);
    EXPECT_EQ(Int(ids[0], 4), client->frame->m_nUserID);
    // Zero tells the platform that no file id is known for this MMS yet.
    EXPECT_EQ(Int(ids[0], 8), 0);
    EXPECT_EQ(Int(ids[0], 12), list->Mms().Header().TotalMedia);
    EXPECT_EQ(Wide(ids[0], 16, 320), QStringLiteral("新品发布"));
    const int fileId = desk->LastFileId();
    EXPECT_EQ(list->FileId(), fileId);

    const QList<QByteArray> chunks = Bodies(CMD_MMS_UPLOAD);
    ASSERT_EQ(chunks.size(), 4);
    const int lengths[] = {30720, 30720, 30720, 7840};
    int offset = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Added before the comparison, because a chunk's offset field names its end: 30720, 61440,
        // 92160, 100000.
        offset += lengths[i];
        ASSERT_EQ(chunks[i].size(), 152 + lengths[i]);
        EXPECT_EQ(Int(chunks[i], 8), fileId);
        EXPECT_EQ(Int(chunks[i], 12), 100000);
        EXPECT_EQ(Int(chunks[i], 16), offset);
        EXPECT_EQ(Int(chunks[i], 20), lengths[i]);
        EXPECT_EQ(Int(chunks[i], 24), 3);
    }
    for (const char* caption : {"上传附件30.72%...", "上传附件61.44%...", "上传附件92.16%...", "上传附件100.00%..."})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_TRUE(captions.contains(QStringLiteral("正在取彩信附件ID...")));
    const int box = list->GetLoadedBoxId();
    EXPECT_EQ(desk->Blob(fileId), StoredMms(box));
    EXPECT_EQ(desk->Blob(fileId).size(), 100000);

    const QList<QByteArray> batches = Bodies(CMD_MMS_SUBMIT);
    ASSERT_EQ(batches.size(), 1);
    // A header of 308 bytes and 240 for each of the three recipients, 1028 in all; the number sits
    // 144 bytes into its entry.
    ASSERT_EQ(batches[0].size(), 308 + 3 * 240);
    EXPECT_EQ(Int(batches[0], 8), fileId);
    EXPECT_EQ(Int(batches[0], 176), 3);
    EXPECT_EQ(Wide(batches[0], 48, 64), QStringLiteral("新品发布"));
    EXPECT_EQ(Wide(batches[0], 308 + 16, 32), QString());
    EXPECT_EQ(Wide(batches[0], 308 + 144, 32), Number(0));

    EXPECT_EQ(States(), (QStringList{"提交成功", "提交失败", "提交成功"}));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("彩信发送列表"));
    ASSERT_EQ(Prompted().size(), 1);
    // The elapsed seconds vary between runs, so the pattern leaves them open while fixing the two
    // accepted and the one refused.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^彩信发送完成,成功提交2条!用时\\d+秒。\r\n\r\n其中：不支持数量：1\r\n$"))
                    .match(Prompted()[0])
                    .hasMatch())
        << Prompted()[0].toStdString();
    // One refused recipient does not keep the box from counting as sent.
    EXPECT_TRUE(list->IsSent());
    // mmsitem stores the outcome as 1 or 2, whereas mmslog keeps the platform's own code, 0 or 6.
    // The refused recipient gets a SendID as well.
    const QString item = QStringLiteral("select count(*) from mmsitem where BoxID=%1 and ").arg(box);
    EXPECT_EQ(Count(item + QStringLiteral("Status='1' and SendID>0")), 2);
    EXPECT_EQ(Count(item + QStringLiteral("Status='2' and SendID>0 and mmsNum='%1'").arg(Number(1))), 1);
    const QString log = QStringLiteral("select count(*) from mmslog where mmsFileID=%1 and mmSize=%2 and Title='新品发布' and ")
                            .arg(fileId)
                            .arg(list->Mms().Header().TotalMedia);
    EXPECT_EQ(Count(log + QStringLiteral("Status=0 and SendNum='10657'")), 2);
    EXPECT_EQ(Count(log + QStringLiteral("Status=6 and RecvNum='%1' and Recver='客户1'").arg(Number(1))), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmsbox where BoxType='1' and MmsUpID=%1").arg(fileId)), 1);
}

TEST_F(MmsRun, UnchangedMmsIsSentByItsKnownIdAndAnEditedTitleAsksForANewOne)
{
    AddRows(2);
    FillMms(5000);
    SendAll();
    const int box = list->GetLoadedBoxId();
    const int fileId = list->FileId();
    ASSERT_GT(fileId, 0);

    client->server.ClearRecord();
    Prompts::ResetScript();
    // The tree's resend command reaches the list.
    ASSERT_EQ(client->frame->GetFuncView()->ResendMmsBox(box), 1);
    SendAll();
    QList<QByteArray> ids = Bodies(CMD_MMS_FILE_ID);
    ASSERT_EQ(ids.size(), 1);
    // The known id goes out with the request and the platform confirms it, so no chunk is uploaded
    // and the batch names the same file.
    EXPECT_EQ(Int(ids[0], 8), fileId);
    EXPECT_EQ(Bodies(CMD_MMS_UPLOAD).size(), 0);
    ASSERT_EQ(Bodies(CMD_MMS_SUBMIT).size(), 1);
    EXPECT_EQ(Int(Bodies(CMD_MMS_SUBMIT)[0], 8), fileId);

    client->server.ClearRecord();
    Prompts::ResetScript();
    ASSERT_EQ(list->ResendList(list->GetLoadedBoxId()), 1);
    // The title is part of the MMS, so editing it is enough to give up the known id: the next
    // request carries 0.
    platform::GetDlgItem<QLineEdit>(list, DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("新品发布二"));
    SendAll();
    ids = Bodies(CMD_MMS_FILE_ID);
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(Int(ids[0], 8), 0);
    // The blob is far below 30720 bytes, so one chunk carries it.
    EXPECT_EQ(Bodies(CMD_MMS_UPLOAD).size(), 1);
    EXPECT_NE(list->FileId(), fileId);
}

TEST_F(MmsRun, SpeedLevelZeroSendsOneRecipientPerBatch)
{
    // Level 0 puts one recipient in a request, so three rows make three requests of 308 + 240 =
    // 548 bytes, in list order.
    settings().SubmitSpeed = 0;
    AddRows(3);
    FillMms(6000);
    SendAll();
    const QList<QByteArray> batches = Bodies(CMD_MMS_SUBMIT);
    ASSERT_EQ(batches.size(), 3);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(batches[b].size(), 308 + 240);
        EXPECT_EQ(Wide(batches[b], 308 + 144, 32), Number(b));
    }
}

TEST_F(MmsRun, TaskOfHundredEntriesGoesAsOneRequest)
{
    std::vector<RecipientRecord> rows;
    for (int i = 0; i < 98; ++i)
        rows.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), {}, {}));
    // These last two entries bring the list to exactly 100 and switch task mode on; the check box
    // is never clicked.
    rows.push_back(MakeRecipient(QStringLiteral("会员文件"), kTaskGroupNickName, QStringLiteral("250"),
                                 QStringLiteral("号码文件"), QStringLiteral("F12")));
    rows.push_back(MakeTaskGroupEntry(QStringLiteral("销售部"), 320, QStringLiteral("G7")));
    list->AddRecipients(int(rows.size()), rows.data());
    ASSERT_TRUE(list->IsTaskMode());
    ASSERT_EQ(list->RowCount(), 100);
    Prompts::ResetScript();
    // Row 101 is dropped with the limit message, while the 100 already there stay.
    AddRows(1, 500);
    EXPECT_EQ(list->RowCount(), 100);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral(
                              "当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！\r\n如需发送私人通讯录数据，建议使用普通模式。")});
    FillMms(6000);

    // A task is marked for approval when the account needs it and may not approve tasks itself;
    // holding both rights clears the mark.
    const struct {
        uint32_t rights;
        int approval;
    } cases[] = {
        {UserRights::RIGHT_TASK_NEEDS_APPROVAL, 1},
        {UserRights::RIGHT_TASK_NEEDS_APPROVAL | UserRights::RIGHT_APPROVE_TASKS, 0},
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        client->frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_TASKS | c.rights);
        client->server.ClearRecord();
        Prompts::ResetScript();
        SendAll();
        const QList<QByteArray> tasks = Bodies(CMD_MMS_SUBMIT_TASK);
        ASSERT_EQ(tasks.size(), 1);
        const QByteArray& t = tasks[0];
        ASSERT_EQ(t.size(), 25420);
        // Groups count with their members, so 100 entries stand for 98 + 250 + 320 = 668
        // recipients.
        EXPECT_EQ(Int(t, 8), 98 + 250 + 320);
        EXPECT_EQ(Wide(t, 12, 128), QStringLiteral("新品发布"));
        EXPECT_EQ(Int(t, 268), list->FileId());
        EXPECT_EQ(Int(t, 292), 100);
        EXPECT_EQ(Int(t, 364), c.approval);
        // The last entry starts at 620 + 248 * 99 = 25172 and ends at 25420, the size of the
        // request.
        auto entry = [&t](int i) { return 620 + 248 * i; };
        EXPECT_EQ(Int(t, entry(0)), 0);
        EXPECT_EQ(Wide(t, entry(0) + 4, 64), QStringLiteral("客户0"));
        EXPECT_EQ(Wide(t, entry(0) + 132, 24), Number(0));
        EXPECT_EQ(Int(t, entry(0) + 180), 1);
        EXPECT_EQ(Int(t, entry(98)), 1);
        // A group entry carries its id where a plain entry has the number, and its member count at
        // +180.
        EXPECT_EQ(Wide(t, entry(98) + 132, 24), QStringLiteral("F12"));
        EXPECT_EQ(Int(t, entry(98) + 180), 250);
        EXPECT_EQ(Int(t, entry(99)), 2);
        EXPECT_EQ(Wide(t, entry(99) + 132, 24), QStringLiteral("G7"));
        EXPECT_EQ(Int(t, entry(99) + 180), 320);
        // A task replaces the ordinary batches altogether.
        EXPECT_EQ(Bodies(CMD_MMS_SUBMIT).size(), 0);
        ASSERT_EQ(Prompted().size(), 1);
        EXPECT_TRUE(Prompted()[0].startsWith(QStringLiteral("彩信任务提交完成,用时"))) << Prompted()[0].toStdString();
        EXPECT_EQ(States(), QStringList(100, QStringLiteral("提交成功")));
        EXPECT_TRUE(list->IsSent());
        EXPECT_EQ(Count(QStringLiteral("select count(*) from mmsitem where Status='1' and BoxID=%1").arg(list->GetLoadedBoxId())),
                  100);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from mmsbox where BoxType='1' and Task=1 and BoxID=%1")
                            .arg(list->GetLoadedBoxId())),
                  1);
        // The box now counts as sent. Resending turns it into a fresh unsent list still in task
        // mode, which the next round, and the refused task after the loop, need.
        ASSERT_EQ(list->ResendList(list->GetLoadedBoxId()), 1);
        ASSERT_TRUE(list->IsTaskMode());
    }

    // A refused task stops with the platform's reason.
    desk->SetTaskResult(0, QStringLiteral("余额不足"));
    Prompts::ResetScript();
    // The refusal must leave the list unsent, so that it can be sent again.
    SendAll();
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("彩信任务提交出错,余额不足。\r\n请转到彩信任务刷新验证提交是否成功。")});
    EXPECT_FALSE(list->IsSent());
}

TEST_F(MmsRun, SilentPlatformOrAnotherAccountsReplyEndsTheRunByTimeOut)
{
    const QString timedOut = QStringLiteral("提交彩信超时，请检查网络连接!");
    AddRows(2);
    FillMms(6000);
    // Shortens the wait to 1.5 seconds, because both runs here end only when it expires.
    list->SetReplyTimeout(1500);

    // A submit reply naming another user changes nothing; the run ends by its time-out.
    desk->SetReplyUser(client->frame->m_nUserID + 1);
    SendAll();
    EXPECT_EQ(Bodies(CMD_MMS_SUBMIT).size(), 1);
    // The request did go out, but a result for another account must not mark these rows; the two
    // counts below check that nothing reached the database either.
    EXPECT_EQ(States(), (QStringList{"未发", "未发"}));
    EXPECT_EQ(Prompted(), QStringList{timedOut});
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmsitem where Status<>'0' or SendID<>0")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmslog")), 0);
    EXPECT_FALSE(list->IsSent());

    // A task the platform never answers ends by time-out too.
    desk->SetReplyUser(0);
    desk->SetTaskSilent(true);
    Prompts::ResetScript();
    client->server.ClearRecord();
    // The timed-out list still holds its two rows and its MMS, so the same list can go out again
    // as a task.
    platform::GetDlgItem<QCheckBox>(list, DLG_SendMms::IDC_TASK)->click();
    ASSERT_TRUE(list->IsTaskMode());
    SendAll();
    EXPECT_EQ(Bodies(CMD_MMS_SUBMIT_TASK).size(), 1);
    EXPECT_EQ(Prompted(), QStringList{timedOut});
    EXPECT_FALSE(list->IsSent());
}

TEST_F(MmsRun, ARefusalNamingAnotherAccountIsShownAndEndsTheRun)
{
    AddRows(2);
    FillMms(6000);
    list->SetReplyTimeout(1500);
    // Unlike a result, which is ignored when it names another account, a refusal of the whole
    // request counts whatever user it names. The run therefore ends with the platform's message
    // and not the time-out text.
    desk->SetReplyUser(client->frame->m_nUserID + 1);
    desk->SetSubmitError(4, QStringLiteral("余额不足"));
    SendAll();
    EXPECT_EQ(Bodies(CMD_MMS_SUBMIT).size(), 1);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("短信提交出错,错误代码:4。\r\n余额不足")});
    EXPECT_EQ(States(), (QStringList{"未发", "未发"}));
    EXPECT_FALSE(list->IsSent());
}

// The answer to a submit that comes after the user stopped the run marks its rows and is stored.
TEST_F(MmsRun, ASubmitAnswerAfterAStopIsStored)
{
    AddRows(2);
    FillMms(6000);
    testui::HeldReplies held(client->server, CMD_MMS_SUBMIT);
    list->OnSendButton();
    // The stop must come after the request has left, so the test waits until its answer is being
    // held.
    ASSERT_TRUE(testlink::WaitUntil([&] { return held.Count() == 1; }, 60000));
    // The same button stops a run that is in progress.
    list->OnSendButton();
    ASSERT_FALSE(list->IsSending());
    held.Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return States() == QStringList(2, QStringLiteral("提交成功")); }, 10000));
    // Results are written in the background: the rows can show success before the database has it,
    // so the queue must be idle before counting.
    ASSERT_TRUE(list->Statuses().WaitIdle(10000));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmsitem where Status='1' and SendID>0")), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmslog")), 2);
}

// The results before a stopping code are stored before its message waits for the user.
TEST_F(MmsRun, AcceptedResultsAreStoredBeforeTheStopMessageIsShown)
{
    AddRows(4);
    FillMms(6000);
    // Code 4 stops the run, unlike code 6, which fails just its own recipient. All four rows fit
    // into one request at level 2.
    desk->Answer(Number(2), {4, 0, QStringLiteral("10657")});
    // -1 tells "no message was shown" apart from "nothing was stored".
    int stored = -1;
    QStringList shown;
    {
        // The callback runs while the message is up, so the count it takes shows what was stored
        // before the user could react. The block ends the hook before the checks.
        const testui::MessageShown whileShown([&](const QString& text) {
            shown << text;
            ASSERT_TRUE(list->Statuses().WaitIdle(10000));
            stored = Count(QStringLiteral("select count(*) from mmsitem where Status='1' and SendID>0"));
        });
        SendAll();
    }
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("提交短信失败,共已发送2条短信!"))) << shown[0].toStdString();
    EXPECT_EQ(stored, 2);
    // The fourth row stays unsent although its number was in the same request, since the run stops
    // at the third result.
    EXPECT_EQ(States(), (QStringList{"提交成功", "提交成功", "提交失败", "未发"}));
}

// The numbers of submit requests (2028).
static QStringList SubmittedNumbers(const QList<QByteArray>& requests)
{
    // Reads the recipient count at byte 176 of each request and steps through the entries by the
    // size of the structure, taking the number at +144.
    QStringList numbers;
    for (const QByteArray& r : requests) {
        for (int i = 0; i < Int(r, 176); ++i)
            numbers << Wide(r, 308 + i * int(sizeof(faxmms::MediaSubmitItem)) + 144, 32);
    }
    return numbers;
}

// A close while the platform holds the answer to the run's request in flight: the user waits,
// the held run sends nothing further, and the answer, once it comes, is stored and the window
// closes by itself. After the next login the box sent again submits only the numbers no
// request carried.
TEST_F(MmsRun, ACloseWaitsForTheAnswerToTheRequestInFlight)
{
    // At 20 per request, 25 rows need two; the first is held and 5 numbers remain unsent.
    AddRows(25);
    FillMms(6000);
    // Kept in a pointer so that it can be released before the server it was made on is destroyed.
    auto held = std::make_unique<testui::HeldReplies>(client->server, CMD_MMS_SUBMIT);
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() == 1; }, 60000));
    const QStringList first = SubmittedNumbers(Bodies(CMD_MMS_SUBMIT));
    ASSERT_GT(first.size(), 0);
    ASSERT_LT(first.size(), 25);
    const int box = list->GetLoadedBoxId();
    // The path is taken now, as the frame and its database are gone when it is needed.
    const QString path = client->frame->GetDatabase()->Object()->Path();

    // Becomes null by itself if the closing frame is deleted, which the wait below accepts as well
    // as a hidden window.
    QPointer<CMainFrame> frame = client->frame;
    const QString title = frame->windowTitle();
    Prompts::QueueAnswer(platform::IDYES);   // wait
    // False means the close is put off; the frame goes on waiting and shows the number of open
    // answers in its title.
    EXPECT_FALSE(frame->OnClose());
    ASSERT_EQ(Prompted().last(), CMainFrame::kAwaitedAnswersQuestion.arg(first.size()));
    ASSERT_TRUE(testlink::WaitUntil(
        [&] { return frame->windowTitle() == title + CMainFrame::kWaitingForAnswersTitle.arg(first.size()); }, 10000))
        << frame->windowTitle().toStdString();

    held->Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !frame || !frame->isVisible(); }, 20000));
    // Still one request: the answer's arrival must not let the run continue with the remaining 5
    // numbers.
    EXPECT_EQ(Bodies(CMD_MMS_SUBMIT).size(), 1);
    // Everything was stored in the database, so no results file is left beside it.
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));

    held.reset();
    // Nulled before the client goes, so that a failing assertion below does not send TearDown to a
    // destroyed list.
    list = nullptr;
    client.reset();
    client = std::make_unique<sessiontest::Client>();
    // The new client has its own server, which needs the handlers again; the desk is shared, so it
    // keeps what it knows.
    standin::InstallMmsSubmit(client->server, desk);
    ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmsitem where Status='1' and SendID>0")), first.size());
    list = dynamic_cast<DLG_SendMms*>(client->frame->GetFuncView()->SendList(ISendList::MMS));
    ASSERT_NE(list, nullptr);
    // The login data and rights belong to the new frame, so what SetUp did for the first one is
    // repeated.
    const int32_t kb = 300;
    std::memcpy(reinterpret_cast<char*>(&client->frame->m_loginExt) + 96, &kb, 4);
    client->frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_TASKS);
    ASSERT_TRUE(list->LoadList(box));
    SendAll();
    const QStringList resent = SubmittedNumbers(Bodies(CMD_MMS_SUBMIT));
    // Loading the box skips what was already accepted: with 20 numbers in the first request, 5 go
    // out now.
    EXPECT_EQ(resent.size(), 25 - first.size());
    for (const QString& n : first)
        EXPECT_FALSE(resent.contains(n)) << n.toStdString();
}

// The same close, the user leaving at once: the user is told how many numbers got no answer
// and that sending the list again sends them twice.
TEST_F(MmsRun, ACloseLeftAtOnceTellsHowManyNumbersGotNoAnswer)
{
    AddRows(25);
    FillMms(6000);
    testui::HeldReplies held(client->server, CMD_MMS_SUBMIT);
    list->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return held.Count() == 1; }, 60000));
    const int n = int(SubmittedNumbers(Bodies(CMD_MMS_SUBMIT)).size());
    Prompts::QueueAnswer(platform::IDNO);   // leave now
    // Remembers how many messages were shown so far, so that only those of the close are compared.
    const int before = int(Prompted().size());
    // With "No" the close goes through at once, although the answer is still held.
    ASSERT_TRUE(client->frame->OnClose());
    list = nullptr;
    const QStringList shown = Prompted().mid(before);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], CMainFrame::kAwaitedAnswersQuestion.arg(n));
    EXPECT_EQ(shown[1], CMainFrame::kUnansweredNumbersText.arg(n));
}

TEST_F(MmsRun, ClosingRightAfterTheLastReplyKeepsEveryResult)
{
    AddRows(360);
    FillMms(6000);
    // Level 7 puts 120 recipients in a request, so 360 rows take three.
    settings().SubmitSpeed = 7;
    const QString path = client->frame->GetDatabase()->Object()->Path();
    list->OnSendButton();
    // Sending is over once the last reply is in, but results may still be waiting to be written;
    // the close has to finish them without losing any.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 60000));
    EXPECT_TRUE(client->frame->OnClose());
    list = nullptr;
    client.reset();

    // Opens the file through a connection of its own after the client is gone, so that the counts
    // come from the database and not from the list.
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
    for (const auto& [sql, n] : {std::pair{"select count(*) from mmsitem where Status='1' and SendID>0", 360},
                                 std::pair{"select count(*) from mmslog where Status=0", 360},
                                 std::pair{"select count(*) from mmsbox where BoxType='1'", 1}}) {
        CAdoRecordSet rs(&db);
        ASSERT_TRUE(rs.Open(QString::fromUtf8(sql)));
        CAdoVariant v;
        rs.GetCollect(0, v);
        EXPECT_EQ(v.Integer(), n) << sql;
    }
}

// A close while the results wait behind another connection's read lock, the user closing at
// once: the results are kept beside the database, and the next login stores every one of them,
// once, with its log row, before anything can be sent again.
TEST_F(MmsRun, ACloseBehindALockKeepsTheResultsForTheNextLogin)
{
    AddRows(300);
    FillMms(6000);
    settings().SubmitSpeed = 7;   // requests of 120
    // A shared holder, because the handler creates the lock while the test releases it; the
    // handler's copy and this one point to the same lock.
    auto gate = std::make_shared<std::unique_ptr<testenv::ThreadLock>>();
    const QString path = client->frame->GetDatabase()->Object()->Path();
    auto gated = std::make_shared<std::atomic<bool>>(false);
    // The original handler is kept, so the replacement can take the lock and then answer as usual.
    const standin::Handler submit = client->server.HandlerFor(CMD_MMS_SUBMIT);
    client->server.SetHandler(CMD_MMS_SUBMIT, [=](standin::StandIn& s, const standin::Request& r) {
        // Only the first submit takes the lock. The open transaction has read mmsitem, so its read
        // lock stands in the way of the results that follow.
        if (!gated->load()) {
            *gate = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(),
                                                          "BEGIN; SELECT count(*) FROM mmsitem");
            EXPECT_TRUE((*gate)->Holding());
            *gated = true;
        }
        return submit(s, r);
    });
    list->OnSendButton();
    // Waits until storing has really failed, so the close meets results that are stuck and not
    // merely slow.
    ASSERT_TRUE(testlink::WaitUntil([&] { return list->Statuses().IsFailing(); }, 60000));
    const size_t waiting = list->Statuses().Pending();
    // The first request alone brings 120 results.
    ASSERT_GE(waiting, 120u);

    Prompts::QueueAnswer(platform::IDNO);   // close now
    ASSERT_TRUE(client->frame->OnClose());
    EXPECT_EQ(Prompts::Recorded().last().text, CMainFrame::kUnstoredResultsQuestion.arg(waiting));
    const int kept = foundation::KeptResultCount(path);
    // At least as many as were waiting a moment ago; the later checks use the number actually
    // kept.
    EXPECT_GE(kept, int(waiting));
    list = nullptr;
    client.reset();
    // Released only after the client is gone, so it could not store the results late by itself,
    // and before the login that has to write them.
    gate->reset();

    client = std::make_unique<sessiontest::Client>();
    ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // The file is removed once its results are in the database, so a further login cannot store
    // them again.
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmsitem where Status='1' and SendID>0")), kept);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from mmslog")), kept);
    // As many different SendIDs as rows: no result was logged twice.
    EXPECT_EQ(Count(QStringLiteral("select count(distinct SendID) from mmslog")), kept);
}
