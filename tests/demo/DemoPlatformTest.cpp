// The demo platform's inbox, as the stand-in program serves it on the demo data: each account
// fetches the two earlier messages, sent to its own 特服号, once per data folder (the file of
// delivered accounts the run command keeps there), however often the stand-in starts.
#include "TestEnv.h"
#include "TestPaths.h"

#include "platform/RecordBytes.h"
#include "selfservice/UserInfo.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "sms/inbox/InboxRecords.h"
#include "standin/Handlers.h"
#include "standin/StandIn.h"
#include "standin/StandinDemo.h"
#include "standin/StandinLogin.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int32_t kCorp = 100000;
constexpr int32_t kAdmin = 1001;
constexpr int32_t kStaff = 1002;

// One start of the stand-in's demo platform on the demo data.
class DemoPlatform {
public:
    explicit DemoPlatform(const QString& deliveredFile)
    {
        const auto accounts = std::make_shared<const standin::LoginDirectory>(
            *standin::LoginDirectory::Load(QStringLiteral(PRAVLEN_STANDIN_DEMO_ACCOUNTS)));
        standin::InstallDefaultHandlers(m_server, accounts);
        standin::InstallDemoPlatform(m_server, accounts, deliveredFile);
    }
    // The body of the single reply to `command` asked by `userId`.
    QByteArray Ask(uint32_t command, int32_t userId)
    {
        standin::Request request;
        request.connection = 1;
        request.head.Command = command;
        request.head.UserId = uint32_t(userId);
        request.body = inbox::MakeFetchRequest(kCorp, userId);   // the enterprise, then the account
        request.decoded = true;
        const QList<standin::Reply> replies = m_server.HandlerFor(command)(m_server, request);
        return replies.size() == 1 ? replies.first().body : QByteArray();
    }
    // "sender>receiver" of each message an inbox fetch of `userId` gets.
    QStringList Fetch(int32_t userId)
    {
        QStringList messages;
        for (const inbox::IncomingSms& sms : inbox::ParseReply(CMD_FETCH_INBOX, Ask(CMD_FETCH_INBOX, userId)))
            messages << sms.sendNum + QLatin1Char('>') + sms.recvNum;
        messages.sort();
        return messages;
    }
    // The account's 特服号 as 用户信息 gives it.
    QString ServiceNumber(int32_t userId)
    {
        const QByteArray info = Ask(CMD_GET_USER_INFO, userId);
        if (info.size() < qsizetype(sizeof(selfservice::UserInfoHead)))
            return {};
        return platform::ReadWide(info.constData() + offsetof(selfservice::UserInfoHead, UserServiceNumber), 16);
    }

private:
    standin::StandIn m_server;
};

TEST(DemoPlatform, EachAccountFetchesTheEarlierMessagesOncePerDataFolder)
{
    const QString delivered = testenv::Path(QStringLiteral("standin-delivered.txt"));
    {
        DemoPlatform first(delivered);
        ASSERT_EQ(first.ServiceNumber(kAdmin), QStringLiteral("10651001"));
        ASSERT_EQ(first.ServiceNumber(kStaff), QStringLiteral("10651002"));
        EXPECT_EQ(first.Fetch(kAdmin), (QStringList{QStringLiteral("13600136006>10651001"),
                                                    QStringLiteral("13800138002>10651001")}));
        EXPECT_EQ(first.Fetch(kAdmin), QStringList());
    }
    // The next start on the same folder: Admin has had them, staff has not yet.
    {
        DemoPlatform second(delivered);
        EXPECT_EQ(second.Fetch(kAdmin), QStringList());
        EXPECT_EQ(second.Fetch(kStaff), (QStringList{QStringLiteral("13600136006>10651002"),
                                                     QStringLiteral("13800138002>10651002")}));
    }
    DemoPlatform third(delivered);
    EXPECT_EQ(third.Fetch(kAdmin), QStringList());
    EXPECT_EQ(third.Fetch(kStaff), QStringList());

    // Without the file (a start for another folder) every account has them again.
    DemoPlatform elsewhere(testenv::Path(QStringLiteral("another-folder-delivered.txt")));
    EXPECT_EQ(elsewhere.Fetch(kAdmin).size(), 2);
}

}  // namespace
