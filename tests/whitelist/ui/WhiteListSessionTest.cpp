// The white list end to end: the menu command, the dialog the answer opens, a look-up, a
// delete and an upload against the stand-in's white list; late answers after the dialog closed.
#include "postlogin/ui/SessionFixture.h"
#include "service/ui/Boxes.h"
#include "whitelist/ui/WhiteListTestUtil.h"
#include "support/BodyFields.h"

#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "services/whitelist/ui/DLG_White2.h"
#include "shell/ShellCommands.h"
#include "standin/StandinWhiteList.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

using platform::Prompts;

namespace {

using testbody::Int;

using servicetest::Boxes;
using whitelisttest::Number;

// Runs a logged-in client against the test server. The white list lives in `desk`, which the
// server's handlers and the tests share: tests fill it and set its failures beforehand and read it
// afterwards. In between, InDialog sends the menu command, acts on the dialog that the answer
// opens and waits until it has closed; Bodies then gives the requests the client sent on the way.
class WhiteSession : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::ResetScript();
        QByteArray data = sessiontest::kData;
        // The extension is slipped in behind the display name in the account data. replace() does
        // nothing when the text isn't found, so this line depends on the exact spelling in kData.
        data.replace(R"("displayName": "演示管理员",)", R"("displayName": "演示管理员", "extension": {"whiteListEnabled": 1},)");
        client = std::make_unique<sessiontest::Client>(data);
        DLG_White2::Register(client->frame->Services(), client->frame);
        standin::InstallWhiteList(client->server, desk);
        // Two numbers for the corporation that logs in and one for another. The dialog must
        // therefore show a total of 2, one passed and one pending; a 3 would mean that the lists
        // are mixed.
        passedKey = desk->Add(100000, QStringLiteral("13800138000"), 1, QDate(2025, 7, 3));
        desk->Add(100000, QStringLiteral("13800138001"), 0, QDate(2025, 7, 4));
        desk->Add(200000, QStringLiteral("13800138002"), 0, QDate(2025, 7, 4));
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        // Taken once the login has settled, so that Bodies leaves out the requests the login made.
        from = int(client->server.Requests().size());
    }
    void TearDown() override
    {
        // The client goes first, so that the reset also clears whatever is recorded while it shuts
        // down.
        client.reset();
        Prompts::ResetScript();
    }
    QList<QByteArray> Bodies(uint32_t code) const
    {
        QList<QByteArray> out;
        // A local copy: the list being walked doesn't change if the server takes another request
        // meanwhile.
        const QList<standin::Request> requests = client->server.Requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            if (requests[i].head.Command == code)
                out << requests[i].body;
        }
        return out;
    }
    // Runs `act` in the dialog the menu command opens; true when it ran and the dialog closed.
    bool InDialog(const std::function<void(DLG_White2*)>& act)
    {
        bool ran = false;
        // The hook must be in place before the command goes out, because the dialog opens by
        // itself when the server's answer arrives.
        testui::OnNextModal([&](QDialog* d) {
            auto* white = qobject_cast<DLG_White2*>(d);
            ASSERT_NE(white, nullptr);
            act(white);
            // Set after `act`, so it stays false when no dialog opened or it was of another class;
            // the wait below then runs out and gives false. A failed ASSERT inside `act` leaves
            // only `act`.
            ran = true;
        }, 60000);
        client->frame->OnCommand(shell::cmd::ID_WHITELIST);
        // The frame's pointer turns null when the dialog is gone, so the wait covers the server's
        // answer, the actions and the closing.
        return testlink::WaitUntil([&] { return ran && !client->frame->m_pWhiteListDlg; }, 60000);
    }
    static void Import(DLG_White2* d, int count)
    {
        d->SetImportRunner([count](DLG_White2* dialog) {
            for (int i = 0; i < count; ++i) {
                auto row = platform::ZeroRecord<_PAddress>();
                platform::WriteWide(row.Mobile, 32, Number(i));
                dialog->AddNumber(row);
            }
        });
        platform::GetDlgItem<QPushButton>(d, DLG_White2::IDC_IMPORT)->click();
    }

    std::shared_ptr<standin::WhiteListDesk> desk = std::make_shared<standin::WhiteListDesk>();
    std::unique_ptr<sessiontest::Client> client;
    int32_t passedKey = 0;
    int from = 0;
};

TEST_F(WhiteSession, TheMenuOpensTheTotalsAndAFoundNumberCanBeDeleted)
{
    ASSERT_TRUE(InDialog([&](DLG_White2* d) {
        auto label = [d](int id) { return platform::GetDlgItem<QLabel>(d, id)->text(); };
        auto button = [d](int id) { return platform::GetDlgItem<QPushButton>(d, id); };
        auto* number = platform::GetDlgItem<QLineEdit>(d, DLG_White2::IDC_NUMBER);
        EXPECT_EQ(label(DLG_White2::IDC_TOTAL), QStringLiteral("总数量:2"));
        EXPECT_EQ(label(DLG_White2::IDC_PASSED), QStringLiteral("已通过:1"));
        EXPECT_EQ(label(DLG_White2::IDC_PENDING), QStringLiteral("待审核:1"));

        number->setText(QStringLiteral("13800138000"));
        button(DLG_White2::IDC_QUERY)->click();
        // The label is empty until the server's reply is in, so its text marks the end of the
        // look-up.
        ASSERT_TRUE(testlink::WaitUntil([&] { return !label(DLG_White2::IDC_STATE).isEmpty(); }));
        EXPECT_EQ(label(DLG_White2::IDC_STATE), QStringLiteral("13800138000 已通过"));
        EXPECT_EQ(label(DLG_White2::IDC_JOINED), QStringLiteral("加入时间 2025.07.03"));
        EXPECT_TRUE(button(DLG_White2::IDC_DELETE)->isEnabled());
        EXPECT_TRUE(button(DLG_White2::IDC_RESET)->isEnabled());
        number->insert(QStringLiteral("9"));
        EXPECT_FALSE(button(DLG_White2::IDC_DELETE)->isEnabled());
        EXPECT_FALSE(button(DLG_White2::IDC_RESET)->isEnabled());

        number->setText(QStringLiteral("13800138000"));
        button(DLG_White2::IDC_QUERY)->click();
        // The edit above had switched Delete off, so finding it on again means that the second
        // look-up was answered.
        ASSERT_TRUE(testlink::WaitUntil([&] { return button(DLG_White2::IDC_DELETE)->isEnabled(); }));
        button(DLG_White2::IDC_DELETE)->click();
        ASSERT_TRUE(testlink::WaitUntil([&] { return !Prompts::Recorded().isEmpty(); }));
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|删除白名单号码成功。")});
        // The total comes from the edit reply, with no further query: 2 less the deleted number.
        EXPECT_EQ(label(DLG_White2::IDC_TOTAL), QStringLiteral("总数量:1"));
        d->reject();
    }));
    const QList<QByteArray> queries = Bodies(CMD_QUERY_WHITELIST);
    // One query by the menu command, which opens the dialog, and two look-ups. The first has mode
    // 0 and the second mode 1.
    ASSERT_EQ(queries.size(), 3);
    EXPECT_EQ(queries[0].size(), 204);
    EXPECT_EQ(Int(queries[0], 0), 0);
    EXPECT_EQ(Int(queries[0], 4), 100000);
    EXPECT_EQ(Int(queries[1], 0), 1);
    EXPECT_EQ(platform::ReadWide(queries[1].constData() + 12, 32), QStringLiteral("13800138000"));
    const QList<QByteArray> edits = Bodies(CMD_EDIT_WHITELIST);
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(Int(edits[0], 8), 1);
    // The key that the desk gave out in SetUp has come back through the query reply and the edit
    // request.
    EXPECT_EQ(Int(edits[0], 12), passedKey);
    EXPECT_FALSE(desk->Contains(100000, QStringLiteral("13800138000")));
}

TEST_F(WhiteSession, AnUploadGoesOutInBatchesAndAFailedBatchKeepsTheNumbersForANewOne)
{
    desk->Refuse(Number(5));
    // The batch that starts at position 128 fails once; the second run gets past the same place.
    desk->FailUploadAt(128);
    ASSERT_TRUE(InDialog([&](DLG_White2* d) {
        Import(d, 300);
        auto* upload = platform::GetDlgItem<QPushButton>(d, DLG_White2::IDC_UPLOAD);
        upload->click();
        // The replies come over the connection, so the test waits for the upload to end by itself;
        // the failed batch ends it.
        ASSERT_TRUE(testlink::WaitUntil([&] { return !d->IsUploading(); }, 20000));
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|上传白名单产生未知错误！")});
        EXPECT_EQ(d->ImportedCount(), 300);
        Prompts::ResetScript();
        upload->click();
        ASSERT_TRUE(testlink::WaitUntil([&] { return !d->IsUploading(); }, 20000));
    }));
    // The first run: 127 of its first batch taken (one refused), then the failure at 128. The
    // second starts again at 0; numbers already on the list are refused without re-reporting.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("消息|上传白名单号码成功，共:300，成功:172，失败:128")});
    const QList<QByteArray> batches = Bodies(CMD_UPLOAD_WHITELIST);
    ASSERT_EQ(batches.size(), 5);
    // The first run sent two batches before it broke off, the second sent all three from the
    // start.
    const int firsts[] = {0, 128, 0, 128, 256};
    const int counts[] = {128, 128, 128, 128, 44};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Int(batches[i], 16), firsts[i]);
        EXPECT_EQ(Int(batches[i], 20), counts[i]);
        EXPECT_EQ(batches[i].size(), 152 + 32 * counts[i]);
        EXPECT_EQ(platform::ReadWide(batches[i].constData() + 152, 16), Number(firsts[i]));
    }
    // The two numbers from SetUp and the 300 uploaded ones less Number(5), which the desk refused
    // in both runs: 301.
    EXPECT_EQ(desk->TotalsOf(100000).total, 2 + 299);
}

TEST_F(WhiteSession, AnAnswerThatArrivesAfterTheDialogClosedIsDropped)
{
    ASSERT_TRUE(InDialog([&](DLG_White2* d) {
        Import(d, 3);
        platform::GetDlgItem<QPushButton>(d, DLG_White2::IDC_UPLOAD)->click();
        // Esc while the batch is in flight, answered Yes.
        Prompts::QueueAnswer(platform::IDYES);
        // The answer is queued beforehand because reject() asks its question at once. Yes closes
        // the dialog while the batch is still unanswered.
        d->reject();
    }));
    // Two requests since the login: the opening query and the one batch. The dialog may be gone
    // before the server has read the batch, so the test waits for it here.
    ASSERT_TRUE(client->server.WaitForRequests(from + 2));
    ASSERT_TRUE(client->LoginRepliesTaken());   // the 2120 answer came in before these
    EXPECT_EQ(Bodies(CMD_UPLOAD_WHITELIST).size(), 1);
    // The close question is the only box: the late reply neither opened one nor led to a further
    // batch.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("提问|正在上传白名单号码，是否确认中断操作？")});
    EXPECT_FALSE(client->frame->m_pWhiteListDlg);
}

}  // namespace
