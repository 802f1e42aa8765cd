// The keyword report against the platform stand-in: a severe keyword sends request 66, stops
// the user with the message and closes the main window half a second later; the same text
// again sends no second report.
#include "postlogin/ui/SessionFixture.h"

#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/KeywordEntry.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinSms.h"

#include <QElapsedTimer>

#include <cstring>

using platform::Prompts;

namespace {

// Starts from a zeroed record, so whatever is not set here is zero. Mode is the character '0', not
// the number 0.
KeywordEntry Keyword(const QString& keyword, bool severe)
{
    auto e = platform::ZeroRecord<KeywordEntry>();
    shell::SetWide(e.Keyword, keyword);
    e.Mode = u'0';
    e.Severe = severe ? 1 : 0;
    return e;
}

// Copies the four bytes, since a field in a byte array need not be aligned for a direct read. The
// offset is not checked here; the test asserts the body's size first, and its last read, at 1144,
// ends exactly at 1148.
int32_t Int(const QByteArray& body, int at)
{
    int32_t v = 0;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

// The width counts UTF-16 units, each two bytes, so 36 of them span 72 bytes.
QString Wide(const QByteArray& body, int at, int chars)
{
    return platform::ReadWide(body.constData() + at, size_t(chars));
}

}  // namespace

TEST(KeywordReport, ASevereKeywordIsReportedOnceAndClosesTheProgram)
{
    // The registry outlives a single test, so it is emptied before the SMS list is registered and
    // again at the end.
    sendlist::ClearSendListRegistrations();
    sms::RegisterSmsSendList();
    Prompts::ResetScript();
    {
        // The inner block makes the client and its windows go away before the registrations are
        // cleared.
        sessiontest::Client client;
        auto reports = std::make_shared<standin::KeywordReports>();
        standin::InstallKeywordReports(client.server, reports);
        ASSERT_TRUE(client.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        auto* list = dynamic_cast<DLG_Send*>(client.frame->GetFuncView()->SendList(ISendList::SMS));
        ASSERT_NE(list, nullptr);
        // One keyword of each sort, so the same list shows both outcomes: 广告 only raises the flag,
        // 禁药 triggers the report.
        client.frame->m_keywords = {Keyword(QStringLiteral("广告"), false), Keyword(QStringLiteral("禁药"), true)};
        const std::vector<RecipientRecord> rows = {MakeRecipient({}, {}, QStringLiteral("13800000001"), {}, {}),
                                                   MakeRecipient({}, {}, QStringLiteral("13800000002"), {}, {})};
        list->AddRecipients(2, rows.data());
        platform::GetDlgItem<QAbstractButton>(list, DLG_Send::IDC_TASK_MODE)->click();
        ASSERT_TRUE(list->IsTaskMode());

        // Task mode and a keyword that is not severe: flagged, not reported.
        list->SetMessageText(QStringLiteral("广告一则"));
        ASSERT_TRUE(list->CheckTextBeforeSend());
        EXPECT_EQ(list->CheckKeywords(list->TextToSend(), -1), 1);
        EXPECT_TRUE(list->KeywordHitFlag());

        // Marks where the request log stands now, so the count further down covers only what the
        // severe keyword caused.
        const int before = int(client.server.Requests().size());
        const QString text = QStringLiteral("出售禁药，量大从优");
        list->SetMessageText(text);
        ASSERT_TRUE(list->CheckTextBeforeSend());
        QElapsedTimer clock;
        clock.start();
        // 0 means the send is stopped; the harmless keyword above and the repeated text below both
        // give 1.
        EXPECT_EQ(list->CheckKeywords(list->TextToSend(), -1), 0);
        EXPECT_EQ(Prompts::Recorded().last().text,
                  QStringLiteral("由于你发送了重点禁用关键字，你的帐号暂时已被禁用，请与管理员联系！"));
        EXPECT_EQ(Prompts::Recorded().last().caption, QStringLiteral("错误"));
        // The same text again: flagged without a second report.
        ASSERT_TRUE(list->CheckTextBeforeSend());
        EXPECT_EQ(list->CheckKeywords(list->TextToSend(), -1), 1);
        EXPECT_TRUE(list->KeywordHitFlag());
        // The close is delayed: the check returns first, and the window is still there for the
        // second attempt.
        EXPECT_TRUE(client.frame->isVisible());

        // A cleared frame pointer counts as closed just like a hidden window.
        ASSERT_TRUE(testlink::WaitUntil([&] { return !client.frame || !client.frame->isVisible(); }));
        // The clock was started before the check, so it spans the whole delay; 450 instead of 500
        // leaves room for a timer that fires slightly early.
        EXPECT_GE(clock.elapsed(), 450);
        // The report travels over the connection, so it may arrive after the window has closed.
        ASSERT_TRUE(testlink::WaitUntil([&] { return !reports->All().isEmpty(); }));
        QList<QByteArray> sent;
        for (const standin::Request& r : client.server.Requests().mid(before)) {
            if (r.head.Command == CMD_REPORT_KEYWORD)
                sent << r.body;
        }
        ASSERT_EQ(sent.size(), 1);
        const QByteArray& body = sent[0];
        // The fields join without gaps: text at 8 takes 512 × 2 bytes and ends at 1032, the
        // keyword ends at 1032 + 72 = 1104, and the user name at 1108 + 32 = 1140.
        ASSERT_EQ(body.size(), 1148);
        EXPECT_EQ(Int(body, 0), 100000);
        EXPECT_EQ(Int(body, 4), 1001);
        EXPECT_EQ(Wide(body, 8, 512), text);
        EXPECT_EQ(Wide(body, 1032, 36), QStringLiteral("禁药"));
        EXPECT_EQ(Int(body, 1104), 1);
        EXPECT_EQ(Wide(body, 1108, 16), QStringLiteral("Admin"));
        EXPECT_EQ(Int(body, 1140), 1);
        EXPECT_EQ(Int(body, 1144), 2);
        EXPECT_EQ(reports->All().size(), 1);
    }
    sendlist::ClearSendListRegistrations();
}
