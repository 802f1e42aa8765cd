// The main frame's session and account replies, as the user sees them and as the session
// keeps them.
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/controls/CPictureEx.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandinReplies.h"

#include <QCoreApplication>

using platform::Prompts;
using sessiontest::Client;

namespace {

// A frame as the program makes it, not logged in.
struct Frame {
    QPointer<CMainFrame> frame = new CMainFrame;
    Frame()
    {
        EXPECT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        frame->m_nUserID = 1001;
        frame->m_nCorpID = 100000;
    }
    ~Frame()
    {
        if (frame)
            frame->OnClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int Reply(uint32_t code, const QByteArray& body) { return frame->OnServerReply({code, nullptr, body}); }
    CMainFrame* operator->() { return frame; }
};

int32_t IntAt(const uint8_t* at)
{
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

QStringList Texts()
{
    QStringList texts;
    for (const platform::PromptRecord& r : Prompts::Recorded())
        texts.append(r.caption + QLatin1Char('|') + r.text);
    return texts;
}

}  // namespace

TEST(FrameReplies, ListsAreReplacedWholeAndCountZeroKeepsTheCharacters)
{
    Frame f;
    const QStringList numbers{QStringLiteral("13800138000"), QStringLiteral("13900139000")};
    EXPECT_EQ(f.Reply(CMD_GET_BLOCKED_NUMBERS, standin::BlockedNumbersBody(numbers)), 1);
    EXPECT_EQ(f->m_blockedNumbers, numbers);
    EXPECT_TRUE(f->m_blockedNumberSet.contains(QStringLiteral("13900139000")));
    // A huge count over one entry: that entry, both list and set.
    f.Reply(CMD_GET_BLOCKED_NUMBERS, standin::BlockedNumbersBody({QStringLiteral("10086")}, 1 << 30));
    EXPECT_EQ(f->m_blockedNumbers, QStringList{QStringLiteral("10086")});
    EXPECT_EQ(f->m_blockedNumberSet, QSet<QString>{QStringLiteral("10086")});

    f.Reply(CMD_GET_KEYWORDS, standin::KeywordsBody({QStringLiteral("发票"), QStringLiteral("代开")}));
    ASSERT_EQ(f->m_keywords.size(), 2u);
    EXPECT_EQ(QString::fromUtf16(f->m_keywords[1].Keyword), QStringLiteral("代开"));

    const QDateTime now = platform::Clock::Now();
    f.Reply(CMD_SERVER_TIME, standin::ServerTimeBody(0, now, {QStringLiteral("①"), QStringLiteral("㈱")}));
    EXPECT_EQ(f->m_unsupportedChars, (QStringList{QStringLiteral("①"), QStringLiteral("㈱")}));
    f.Reply(CMD_SERVER_TIME, standin::ServerTimeBody(0, now, {}));
    EXPECT_EQ(f->m_unsupportedChars, (QStringList{QStringLiteral("①"), QStringLiteral("㈱")}));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(FrameReplies, TheExtensionIsReplacedOnlyWithAPlausibleLength)
{
    Frame f;
    f.Reply(CMD_LOGIN_EXTENSION, standin::LoginExtensionBody(50));
    EXPECT_EQ(f->GetMaxSmsLength(), 50);
    f.Reply(CMD_LOGIN_EXTENSION, standin::LoginExtensionBody(70));
    EXPECT_EQ(f->m_loginExt.MaxSmsChars, 70);
    f.Reply(CMD_LOGIN_EXTENSION, standin::LoginExtensionBody(71, 1));
    EXPECT_EQ(f->m_loginExt.MaxSmsChars, 70);
    EXPECT_EQ(f->m_loginExt.WhiteListEnabled, 0);
}

TEST(FrameReplies, ALogoutClosesOnlyForTheOwnAccount)
{
    Frame f;
    f->show();
    int noticeRequests = 0;
    f->Services().requestNotices = [&] { ++noticeRequests; };
    f.Reply(CMD_FORCED_LOGOUT, standin::LogoutBody(2002, 0, 1001));
    f.Reply(CMD_FORCED_LOGOUT, standin::LogoutBody(2002, 1, 2002));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.frame && f->isVisible());
    EXPECT_EQ(noticeRequests, 0);
    f.Reply(CMD_FORCED_LOGOUT, standin::LogoutBody(2002, 1, 1001));
    EXPECT_EQ(noticeRequests, 1);
    f.Reply(CMD_FORCED_LOGOUT, QByteArray(4, '\0'));   // too short for a user: nothing
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.frame && f->isVisible());

    f.Reply(CMD_FORCED_LOGOUT, standin::LogoutBody(1001, 0, 0));
    EXPECT_TRUE(testlink::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !f.frame || !f->isVisible();
    }));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(FrameReplies, ANoticeStartsTheScrollerAndAPictureOnlyTheBanner)
{
    Frame f;
    // A picture that does not load still gives the banner its link.
    f.Reply(CMD_GET_NOTICE, standin::NoticeBody({}, QStringLiteral("http://w.example/"), QStringLiteral("点此"), "GIF89a"));
    EXPECT_EQ(f->Banner()->LinkText(), QStringLiteral("点此"));
    EXPECT_EQ(f->Banner()->toolTip(), QStringLiteral("点此"));
    EXPECT_TRUE(f->Banner()->Canvas().isNull());
    EXPECT_FALSE(f->Timers().IsArmed(10));
    EXPECT_EQ(f->m_strWebPlatform, QStringLiteral("http://w.example/"));

    f.Reply(CMD_NOTICE, standin::NoticeBody(QStringLiteral("系统维护通知"), {}));
    EXPECT_EQ(f->Banner()->LinkText(), QStringLiteral("点此"));
    EXPECT_EQ(f->Timers().Interval(10), 350);
    EXPECT_EQ(f->m_strNotice, QString(30, QChar(0x3000)) + QStringLiteral("系统维护通知"));
    EXPECT_EQ(f->m_nNoticePos, 0);
    EXPECT_TRUE(f->m_strWebPlatform.isEmpty());
}

TEST(FrameReplies, StoredSettingsReplaceTheDefaultTextAndANewMobileReloadsThePages)
{
    Frame f;
    int reloads = 0;
    f->Services().reloadReminders = [&] { ++reloads; };
    f->Services().reloadMailSms = [&] { ++reloads; };
    f->Services().reloadSpList = [&] { ++reloads; };

    QByteArray info(16 + 60, '\0');
    const int32_t one = 1;
    std::memcpy(info.data(), &one, 4);
    std::memcpy(info.data() + 12, &one, 4);
    platform::WriteWide(info.data() + 16, 30, QStringLiteral("【星辰贸易】"));
    f.Reply(CMD_SET_USER_INFO, info);
    EXPECT_EQ(IntAt(f->m_loginReply.data() + 141), 1);
    EXPECT_EQ(platform::ReadWide(f->m_loginReply.data() + 145, 30), QStringLiteral("【星辰贸易】"));

    QByteArray personal(240 + 60, '\0');
    std::memcpy(personal.data(), &one, 4);
    platform::WriteWide(personal.data() + 188, 24, QStringLiteral("13700137000"));
    platform::WriteWide(personal.data() + 240, 30, QStringLiteral("您好"));
    f.Reply(CMD_SET_PERSONAL_SETTINGS, personal);
    EXPECT_EQ(IntAt(f->m_loginReply.data() + 141), 0);
    EXPECT_EQ(platform::ReadWide(f->m_loginReply.data() + 145, 30), QStringLiteral("您好"));
    EXPECT_EQ(f->m_strOwnMobile, QStringLiteral("13700137000"));
    EXPECT_EQ(reloads, 3);
    f.Reply(CMD_SET_PERSONAL_SETTINGS, personal);   // the same number: nothing to reload
    EXPECT_EQ(reloads, 3);
    std::memset(personal.data(), 0, 4);             // not stored: nothing changes
    platform::WriteWide(personal.data() + 188, 24, QStringLiteral("13100131000"));
    f.Reply(CMD_SET_PERSONAL_SETTINGS, personal);
    EXPECT_EQ(f->m_strOwnMobile, QStringLiteral("13700137000"));

    QByteArray mobile(8, '\0');
    mobile += QByteArray(reinterpret_cast<const char*>(u"13500135000"), 22);
    f.Reply(CMD_USER_MOBILE, mobile);
    EXPECT_EQ(f->m_strOwnMobile, QStringLiteral("13500135000"));
}

TEST(FrameReplies, MessagesOfThePasswordAndTheServer)
{
    Frame f;
    f.Reply(CMD_CHANGE_PASSWORD, QByteArray(1, '\0'));
    f.Reply(CMD_CHANGE_PASSWORD, QByteArray(1, '\3'));
    f.Reply(CMD_SERVER_MESSAGE, standin::ServerMessageBody(QStringLiteral("服务器将于今晚维护")));
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("信息|修改密码成功，请记住新的密码!"),
                                    QStringLiteral("错误|修改密码失败，请检测!"),
                                    QStringLiteral("服务器信息|服务器将于今晚维护")}));
    EXPECT_EQ(Prompts::Recorded()[1].type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));
    // Codes of nobody's here, and a dialog's reply without its dialog, change nothing.
    EXPECT_EQ(f.Reply(28, {}), 0);
    EXPECT_EQ(f.Reply(39, {}), 0);
    EXPECT_EQ(f.Reply(CMD_RECHARGE, QByteArray(80, '\0')), 1);
}

// The clock: only far-off times are questioned, and only the answer to the user's own Yes
// may set it (which this program cannot: the user is told).
TEST(FrameRepliesSession, TheServerTimeIsAdoptedOnlyAfterTheUsersYes)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // The login's own time request is answered before the test counts requests.
    ASSERT_TRUE(c.LoginRepliesTaken());
    auto clock = std::make_shared<standin::ServerClock>();
    standin::InstallServerTime(c.server, clock);
    Prompts::ResetScript();

    // Unasked: a clock-set reply is ignored. The query's own answer is waited for itself: the
    // unasked reply ends the frame's wait for an answer as well, and the stand-in may not have
    // read the query yet (the clock is moved on only once it has answered it).
    standin::PushReply(c.server, CMD_SERVER_TIME, standin::ServerTimeBody(1, platform::Clock::Now(), {}));
    clock->offsetSeconds = 9 * 3600;
    const int from = c.server.RequestCount();
    c.frame->RequestServerTime();
    ASSERT_TRUE(c.RepliesTaken(from, 1));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());

    clock->offsetSeconds = 11 * 3600;
    Prompts::QueueAnswer(platform::IDYES);
    c.frame->RequestServerTime();
    // The query and the Yes's request to set the clock, both answered.
    ASSERT_TRUE(c.RepliesTaken(from, 3)) << Texts().join(QLatin1Char('/')).toStdString();
    const QList<standin::Request> requests = c.server.Requests();
    ASSERT_EQ(c.Codes(from), (QList<uint32_t>{CMD_SERVER_TIME, CMD_SERVER_TIME, CMD_SERVER_TIME}));
    const QByteArray adopt = requests.last().body;
    ASSERT_EQ(adopt.size(), 260);
    EXPECT_EQ(adopt.left(4), QByteArray::fromHex("01000000"));
    const QList<platform::PromptRecord> prompts = Prompts::Recorded();
    EXPECT_EQ(prompts[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("你本机时间与短信服务器时间差别过大")));
    EXPECT_EQ(prompts[0].type & platform::MB_TYPEMASK, unsigned(platform::MB_YESNO));
    EXPECT_EQ(prompts[1].caption + QLatin1Char('|') + prompts[1].text, QStringLiteral("错误|设置本地时间失败，请检查系统设置！"));

    // A later clock-set reply is unasked again.
    standin::PushReply(c.server, CMD_SERVER_TIME, standin::ServerTimeBody(1, platform::Clock::Now(), {}));
    ASSERT_TRUE(c.EverythingSentTaken());
    EXPECT_EQ(Prompts::Recorded().size(), 2);
    EXPECT_EQ(c.Codes(from).size(), 3);
}
