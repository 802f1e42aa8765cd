// The stand-in knows a session by the user ID in the head, answers it on any connection, and
// can fall silent.
#include "lib/LinkHelpers.h"
#include "TestEnv.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"
#include "standin/StandIn.h"
#include "standin/StandinSession.h"

#include <gtest/gtest.h>

using testlink::WaitUntil;

TEST(StandinSession, KeepAliveByUserIdOnAnyConnectionAndSilence)
{
    standin::StandIn server;
    ASSERT_TRUE(server.Listen());
    auto sessions = std::make_shared<standin::SessionTable>();
    sessions->Add(1001);
    standin::InstallSessionKeepAlive(server, sessions);

    testlink::LinkOwner owner;
    CProcessSocket link;
    link.SetOwner(&owner);
    link.SetUserId(1001);
    ASSERT_TRUE(link.Connect(testlink::DirectTo(server.Port()), true));
    ASSERT_TRUE(link.SendPacket(uint8_t(CMD_KEEPALIVE), QByteArray("\x01\x02\x03\x04", 4)));
    ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == 1; }));
    EXPECT_EQ(owner.packets[0].head.Command, CMD_KEEPALIVE);
    EXPECT_EQ(owner.packets[0].body, QByteArray("\x01\x02\x03\x04", 4));

    // A user without a session is not answered.
    link.SetUserId(1002);
    ASSERT_TRUE(link.SendPacket(uint8_t(CMD_KEEPALIVE), QByteArray(4, 'x')));
    ASSERT_TRUE(server.WaitForRequests(2));
    testlink::Pump(100);
    EXPECT_EQ(owner.packets.size(), 1u);

    // Silent: recorded, not answered.
    link.SetUserId(1001);
    server.SetSilent(true);
    ASSERT_TRUE(link.SendPacket(uint8_t(CMD_KEEPALIVE), QByteArray(4, 'y')));
    ASSERT_TRUE(server.WaitForRequests(3));
    testlink::Pump(100);
    EXPECT_EQ(owner.packets.size(), 1u);

    // Answering again, on a new connection: the session goes on.
    server.SetSilent(false);
    link.Close();
    ASSERT_TRUE(link.Connect(testlink::DirectTo(server.Port()), true));
    ASSERT_TRUE(link.SendPacket(uint8_t(CMD_KEEPALIVE), QByteArray(4, 'z')));
    ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == 2; }));
    EXPECT_EQ(owner.packets[1].body, QByteArray(4, 'z'));
    const QList<standin::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_NE(requests[3].connection, requests[0].connection);
    EXPECT_EQ(+requests[3].head.UserId, 1001u);
}
