// Pictures of the query log and channel-binding pages for a look by eye (only with
// PRAVLEN_SHOT_DIR set).
#include "QlogFixture.h"

#include "platform/Clock.h"
#include "services/querylog/QueryLogRecords.h"

#include <QDir>

using namespace qlogtest;

namespace {

TEST_F(LoggedIn, Shots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // The skip comes after SetUp has logged in, and TearDown still runs.
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    SetCompanyFlags(CompanyFlags::COMPANY_SMS_QUERY | CompanyFlags::COMPANY_CHANNEL_BINDING);
    frame()->m_nRights = -1;
    const QDate today = platform::Clock::Now().date();
    // Stored before the page is shown, so that the first record's number finds a name while the
    // second has none and stays a bare number.
    ASSERT_TRUE(Run(QStringLiteral("insert into paddress (UserType, GroupID, Name, Mobile) values ('1','(','张伟','13800138001')")));
    log->AddRecords(Corp(), {querylog::MakeRecord(501, QStringLiteral("13800138001"), QStringLiteral("余额"),
                                                  QStringLiteral("尊敬的客户，您的余额为100元。"), QDateTime(today, QTime(8, 5))),
                             querylog::MakeRecord(502, QStringLiteral("13900139002"), QStringLiteral("天气 深圳"),
                                                  QStringLiteral("深圳今天晴，18-25度"), QDateTime(today, QTime(9, 30)))});
    frame()->resize(1100, 600);
    frame()->show();
    frame()->GetBaseView()->ShowPage(24);
    auto* logPage = Page<CFSmsQueryLog>(24);
    // Both conditions are needed: no record waits before the reply has come, and two rows can be
    // listed while their records still wait to be stored.
    ASSERT_TRUE(testlink::WaitUntil([&] { return logPage->WaitingRecords() == 0 && logPage->List()->GetItemCount() == 2; }));
    ASSERT_TRUE(client->Settled());
    // New records go on top, so row 0 is record 502.
    logPage->List()->SelectItem(0);
    // Saving a picture does not create missing folders.
    QDir().mkpath(dir);
    EXPECT_TRUE(logPage->grab().save(dir + QStringLiteral("/querylog_page24.png")));

    // The second binding leaves out the last argument, so the picture shows a row with that text
    // and one with its default.
    bindings->SetBindings(Corp(), {standin::ChannelBindingDesk::Binding(11, QStringLiteral("13800000001"), QStringLiteral("1200"),
                                                                        QStringLiteral("1"), 1, QStringLiteral("大客户")),
                                   standin::ChannelBindingDesk::Binding(12, QStringLiteral("13800000002"), QStringLiteral("0034"),
                                                                        QStringLiteral("2"), 0)});
    // Key '2' stands in runs 0 and 1 under different names, so a name is found by run and key
    // together.
    groupmsg::ChannelRuns runs;
    runs[0] = {{'1', QStringLiteral("移动直连")}, {'2', QStringLiteral("移动备用")}};
    runs[1] = {{'2', QStringLiteral("联通直连")}};
    runs[2] = {{'3', QStringLiteral("小灵通一号")}};
    runs[3] = {{'4', QStringLiteral("电信一号")}};
    // Bindings and channels are both in place before page 36 is shown, so its requests find them.
    channelDesk->SetChannels({}, runs);
    frame()->GetBaseView()->ShowPage(36);
    auto* bindPage = Page<CFTDSet>(36);
    ASSERT_TRUE(testlink::WaitUntil([&] { return bindPage->List()->GetItemCount() == 2; }));
    // Lets the remaining traffic finish after the two rows appear, so the picture is not taken
    // halfway.
    ASSERT_TRUE(client->Settled());
    EXPECT_TRUE(bindPage->grab().save(dir + QStringLiteral("/channels_page36.png")));
}

}  // namespace
