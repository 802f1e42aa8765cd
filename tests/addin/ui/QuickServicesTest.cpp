// The call centre's services of a logged-in client against the stand-in: a quick SMS and the
// recording uploads pumped by timer 12 on the test clock.
#include "postlogin/ui/SessionFixture.h"

#include "shell/WideField.h"
#include "addin/ui/AddinStatus.h"
#include "shell/login/Rights.h"
#include "sms/SubmitRecords.h"
#include "standin/StandinAddin.h"

#include <cstring>

using sessiontest::Client;
using sessiontest::kStart;
using testlink::WaitUntil;

namespace {

// Freezes the clock first, so that the whole session runs on test time, and stops timer 4 so that
// it cannot fire when a test moves the clock.
void LogIn(Client& c)
{
    platform::Clock::Freeze(kStart, 5000);
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    ASSERT_TRUE(c.LoginRepliesTaken());
    c.frame->KillTimer(4);
}

QList<QByteArray> Bodies(const Client& c, uint32_t code)
{
    QList<QByteArray> bodies;
    // The login leaves requests of its own on the server, so tests count only those with the
    // command they ask about.
    for (const standin::Request& r : c.server.Requests())
        if (r.head.Command == code)
            bodies << r.body;
    return bodies;
}

QString FileOf(qint64 size, const QString& name)
{
    QByteArray bytes(size, '\0');
    // The pattern repeats every 253 bytes, which does not line up with round binary sizes: byte
    // 20480 is 240, not 0 again. A piece stored at a wrong offset therefore changes the content.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i % 253);
    const QString path = testenv::Path(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}  // namespace

TEST(QuickServices, QuickSmsReachesThePlatformAsOneRequest)
{
    Client c;
    LogIn(c);
    EXPECT_EQ(c.frame->SendQuickSms(QStringLiteral("12345"), QStringLiteral("你好")), 0);
    EXPECT_EQ(c.frame->SendQuickSms(QStringLiteral("13800138000"), QString()), 0);
    EXPECT_EQ(c.frame->SendQuickSms(QStringLiteral("13800138000"), QString(150, u'好')), 1);
    // The two refused messages were handed over earlier, so a single request here also shows that
    // they sent nothing.
    ASSERT_TRUE(WaitUntil([&] { return Bodies(c, CMD_SUBMIT_SMS).size() == 1; }));
    const QByteArray body = Bodies(c, CMD_SUBMIT_SMS).first();
    // A 36-byte header and three items of 608 bytes: 150 characters are cut into 70, 70 and 10,
    // and the last item is checked for its ten.
    ASSERT_EQ(body.size(), 36 + 3 * 608);
    sms::SmsSubmitItem last;
    std::memcpy(&last, body.constData() + 36 + 2 * 608, sizeof last);
    EXPECT_EQ(last.Row, -100);
    EXPECT_EQ(last.CorpID, 100000);
    EXPECT_EQ(last.UserID, 1001);
    EXPECT_TRUE(shell::GetWide(last.Text).startsWith(QString(10, u'好')));
}

TEST(QuickServices, RecordingsUploadChunkByChunkAndSilenceStartsAgain)
{
    Client c;
    auto desk = std::make_shared<standin::RecordingDesk>();
    standin::InstallRecordingDesk(c.server, desk);
    LogIn(c);
    const QString path = FileOf(20481, QStringLiteral("call.wav"));
    c.frame->AddUpload(31, path);
    c.frame->SetTimer(12, 2000);
    c.Pass(2000);
    ASSERT_TRUE(WaitUntil([&] { return desk->Chunks() == 2; }));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(desk->Received(31), f.readAll());

    // A silent platform: after 50 s without an answer the file goes again from offset 0.
    desk->SetSilent(true);
    // Chunks are counted on from the first file's 2. The third is the start of this file and gets
    // no answer; after the restart the whole file takes two more, which makes 5. The received size
    // of 30000 shows that the lost attempt is not added to it.
    c.frame->AddUpload(32, FileOf(30000, QStringLiteral("b.wav")));
    c.Pass(2000);
    ASSERT_TRUE(WaitUntil([&] { return desk->Chunks() == 3; }));
    desk->SetSilent(false);
    // 30 steps of 2 seconds pass 60 seconds, beyond the 50 after which the upload starts again.
    for (int i = 0; i < 30; ++i)
        c.Pass(2000);
    ASSERT_TRUE(WaitUntil([&] { return desk->Chunks() == 5; }));
    EXPECT_EQ(desk->Received(32).size(), 30000);
}

TEST(QuickServices, AddinMaskFollowsTheAccountsRights)
{
    const struct {
        const char* user;
        const char* password;
        int mask;
    } cases[] = {{"Admin", "demo123", 0}, {"pub", "p1", 0x1000}};
    for (const auto& k : cases) {
        Client c;
        platform::Clock::Freeze(kStart, 5000);
        ASSERT_TRUE(c.LogInSettled(100000, QString::fromUtf8(k.user), QString::fromUtf8(k.password)));
        addin::RegisterAddinStatus(c.frame);
        EXPECT_EQ(c.frame->Services().addinStatus(), k.mask) << k.user;
        // The right is taken away after registration and the same callback is asked again, so the
        // mask must be worked out from the current rights at each call: 0x1000 becomes 0x1001.
        c.frame->m_nRights &= ~int(UserRights::RIGHT_SEND);
        EXPECT_EQ(c.frame->Services().addinStatus(), k.mask | 0x1) << k.user;
    }
}
