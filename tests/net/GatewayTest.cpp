// The link in HTTP gateway mode against the stand-in's gateway path.
#include "TurnProbe.h"
#include "lib/LinkHelpers.h"
#include "lib/SocketOptions.h"
#include "lib/ProxyServers.h"

#include "shell/net/CommandCodes.h"
#include "shell/net/Gateway.h"
#include "shell/net/ProcessSocket.h"
#include "standin/StandIn.h"
#include "platform/Config.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <gtest/gtest.h>

using standin::Reply;
using testlink::LinkOwner;
using testlink::WaitUntil;

namespace {
LinkOptions GatewayTo(uint16_t port)
{
    LinkOptions o;
    o.server = QStringLiteral("127.0.0.1");
    o.useGateway = true;
    o.gatewayPort = port;
    return o;
}

// The socket keeps the address handed to SetOwner. Members are destroyed in reverse order, so the
// socket goes before the owner and the server; keep this declaration order.
class Gateway : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that isn't listening.
        ASSERT_TRUE(server.Listen());
        socket.SetOwner(&owner);
    }
    standin::StandIn server;
    LinkOwner owner;
    CProcessSocket socket;
};
}  // namespace

TEST_F(Gateway, PostsThePacketAndDeliversThreeRepliesOfOneResponseInOrder)
{
    server.Script(CMD_SYNC_PUBLIC_BOOK, {Reply::Packet(CMD_SYNC_PUBLIC_BOOK, "piece 1"),
                                         Reply::Packet(CMD_SYNC_PUBLIC_BOOK, QByteArray(3000, 'x'), COMPRESS_ZLIB),
                                         Reply::Packet(CMD_NEW_MESSAGES, "piece 3", COMPRESS_LZO)});
    // This id must turn up in the posted head, which is compared with MakeHead(..., 42, 136)
    // below.
    socket.SetUserId(42);
    ASSERT_TRUE(socket.Connect(GatewayTo(server.Port()), true));
    EXPECT_TRUE(socket.IsLinkUp());  // the gateway counts as up at once
    const QByteArray body(136, 'q');
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_SYNC_PUBLIC_BOOK), body));
    ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == 3; }));
    EXPECT_EQ(owner.packets[0].body, QByteArray("piece 1"));
    EXPECT_EQ(owner.packets[1].body, QByteArray(3000, 'x'));
    EXPECT_EQ(owner.packets[2].head.Command, CMD_NEW_MESSAGES);
    EXPECT_EQ(owner.packets[2].body, QByteArray("piece 3"));
    EXPECT_EQ(socket.Compression(), COMPRESS_LZO);  // the last reply's mode

    const standin::Request r = server.Requests().at(0);
    EXPECT_TRUE(r.viaGateway);
    EXPECT_TRUE(r.httpHead.startsWith("POST /GateWay/GateWayW.asp HTTP/1.0\r\n"));
    EXPECT_TRUE(r.httpHead.contains("\r\nContent-Type: application/x-www-form-urlencoded"));
    // The first post is plain because no reply has set a mode yet; 136 is the size of body. The
    // form text is rebuilt from this head and the body, so a change in either one's encoding shows
    // up here.
    _Socket_Head expected = MakeHead(CMD_SYNC_PUBLIC_BOOK, COMPRESS_NONE, 42, 136);
    EXPECT_EQ(r.form, net::gateway::RequestText(expected, body));
    EXPECT_EQ(r.body, body);

    // The next post goes out LZO-compressed.
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_KEEPALIVE), QByteArray(400, 't')));
    // Requests are counted from the start of the test, so 2 means the first post plus this one.
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ(server.Requests().at(1).head.Compression, COMPRESS_LZO);
    EXPECT_EQ(server.Requests().at(1).body, QByteArray(400, 't'));
}

TEST_F(Gateway, ThePostsConnectionSendsWithoutWaitingForAnAcknowledgement)
{
    // Read while the worker waits for the answer, that is while its connection is open.
    std::vector<bool> clientEnd;
    // The handler writes clientEnd before it returns the reply. The test reads it only after that
    // reply has been delivered, so the value is set by then.
    server.SetHandler(CMD_LOGIN, [&](standin::StandIn&, const standin::Request&) {
        clientEnd = testlink::NoDelayTowards(server.Port());
        return QList<Reply>{Reply::Packet(CMD_LOGIN, "hello")};
    });
    ASSERT_TRUE(socket.Connect(GatewayTo(server.Port()), true));
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), QByteArray(201, 'a')));
    ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == 1; }));
    EXPECT_EQ(owner.packets[0].body, QByteArray("hello"));
    // Comparing with a one-element vector checks two things: exactly one connection towards the
    // port was found, and it has the option set.
    EXPECT_EQ(clientEnd, std::vector<bool>{true});
}

TEST_F(Gateway, ReplyLongerThanHalfAMegabyteIsReadWhole)
{
    // 409,600 random bytes become 819,200 hex digits, well past the half megabyte of the test's
    // name. The fixed seed gives the same bytes in each run.
    QByteArray big(400 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(11);
    for (char& c : big)
        c = static_cast<char>(gen.generate());
    // 800 KiB of hex, then a second packet behind it.
    server.Script(CMD_DOWNLOAD_UPDATE, {Reply::Packet(CMD_DOWNLOAD_UPDATE, big, COMPRESS_NONE),
                                        Reply::Packet(CMD_DOWNLOAD_UPDATE, "done", COMPRESS_NONE)});
    ASSERT_TRUE(socket.Connect(GatewayTo(server.Port()), true));
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_DOWNLOAD_UPDATE), QByteArray(12, '\0')));
    ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == 2; }, 10000));
    EXPECT_EQ(owner.packets[0].body, big);
    // The short packet behind the big one shows that reading goes on correctly after the long body
    // ends.
    EXPECT_EQ(owner.packets[1].body, QByteArray("done"));
}

TEST_F(Gateway, ManyPacketsOfOneReplyAreHandedOnInOrderATurnAtATime)
{
    QList<Reply> replies;
    // The mode byte cycles through 0, 1 and 2, so neighbouring packets are packed differently. The
    // body is the packet's index in decimal, which makes a lost, doubled or swapped packet visible
    // in the comparison below.
    for (int i = 0; i < 600; ++i)
        replies.append(Reply::Packet(CMD_SYNC_PUBLIC_BOOK, QByteArray::number(i), i % 3));
    server.Script(CMD_SYNC_PUBLIC_BOOK, replies);
    ASSERT_TRUE(socket.Connect(GatewayTo(server.Port()), true));
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_SYNC_PUBLIC_BOOK), QByteArray(136, 'q')));
    const testlink::Turns turns = testlink::HandOnByTurns(owner, 600);
    ASSERT_TRUE(turns.complete) << owner.packets.size();
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(owner.packets[i].body, QByteArray::number(i));
    EXPECT_EQ(turns.posted, 600u);  // every packet went out of a turn the probe saw
    // However many packets one response holds, a single turn of the event loop may hand on no more
    // than this, so that other events get their chance in between.
    EXPECT_LE(turns.most, size_t(net::kPacketsPerTurn));
    testlink::Pump(50);
    // Bytes are charged to the budget while they wait; once all 600 packets are handed on, every
    // charge must have been given back.
    EXPECT_EQ(socket.Budget().Used(), 0u);
    socket.Close();
}

TEST_F(Gateway, ReplyPastTheBudgetClosesTheLinkAndTheNextRequestReopensIt)
{
    // The limit is 65,536 bytes. The second reply is small on the wire, but its body unpacks to
    // 102,400 bytes, so it is the unpacked size that breaks the limit.
    platform::Config::Set(QStringLiteral("Link/MaxBufferedBytes"), 64 * 1024);
    server.Script(CMD_DOWNLOAD_UPDATE, {Reply::Packet(CMD_DOWNLOAD_UPDATE, "first", COMPRESS_NONE),
                                        Reply::Packet(CMD_DOWNLOAD_UPDATE, QByteArray(100 * 1024, 'u'), COMPRESS_ZLIB)});
    ASSERT_TRUE(socket.Connect(GatewayTo(server.Port()), true));
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_DOWNLOAD_UPDATE), QByteArray(12, '\0')));
    // The link gives no error when it closes itself, so the end of the issued connect is the sign
    // to wait for.
    ASSERT_TRUE(WaitUntil([&] { return !socket.IsConnectIssued(); }, 10000));
    testlink::Pump(50);
    ASSERT_LE(owner.packets.size(), 1u);  // the packet before it may have been handed on
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(socket.Budget().Used(), 0u);
    // The peak stays within the limit even though the reply asked for more, so an oversized charge
    // has to be refused before it is counted.
    EXPECT_LE(socket.Budget().Peak(), 64u * 1024);

    server.Script(CMD_DOWNLOAD_UPDATE, {Reply::Packet(CMD_DOWNLOAD_UPDATE, "small")});
    // Zero or one packet may have arrived by now, so the wait below counts from here instead of
    // from a fixed number.
    const size_t before = owner.packets.size();
    // There is no Connect call in between: SendPacket itself reopens the link, and the last check
    // shows that it does so with the gateway setting kept.
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_DOWNLOAD_UPDATE), QByteArray(12, '\0')));
    ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == before + 1; }, 10000));
    EXPECT_EQ(owner.packets.back().body, QByteArray("small"));
    EXPECT_TRUE(socket.IsGateway());
}

TEST_F(Gateway, CloseStopsAWorkerThatWaitsOnASilentServer)
{
    QTcpServer silent;  // accepts and never answers
    // Port 0 lets the system pick a free port, which serverPort then reports.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(socket.Connect(GatewayTo(silent.serverPort()), true));
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), QByteArray(201, 'a')));
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), QByteArray(201, 'b')));
    // Closing before the worker has connected would test something else, so wait until its
    // connection has reached the listener.
    ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }));
    QElapsedTimer timer;
    timer.start();
    socket.Close();
    // Close has to break off the wait for an answer; if it sat out a long network timeout, it
    // would miss this bound.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(socket.IsConnectIssued());
    // Two packets were sent and neither was answered; nothing of them may stay behind in the
    // queue.
    EXPECT_EQ(socket.QueuedPackets(), 0u);
    EXPECT_TRUE(owner.packets.empty());
    EXPECT_TRUE(owner.errors.empty());  // the gateway never reports errors
}

TEST_F(Gateway, ThroughAnHttpProxy)
{
    testproxy::ProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(testproxy::ProxyProcess::Kind::TinyProxy, QStringLiteral("gw"), QStringLiteral("pw"))) << proxy.Error().toStdString();
    server.Script(CMD_LOGIN, {Reply::Packet(CMD_LOGIN, "hello")});
    LinkOptions o = GatewayTo(server.Port());
    o.useProxy = true;
    o.proxyType = 3;
    o.proxyHost = QStringLiteral("127.0.0.1");
    o.proxyPort = proxy.Port();
    o.proxyUser = QStringLiteral("gw");
    o.proxyPassword = QStringLiteral("pw");
    ASSERT_TRUE(socket.Connect(o, true));
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), QByteArray(201, 'a')));
    ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == 1; }, 10000));
    EXPECT_EQ(owner.packets[0].body, QByteArray("hello"));
    EXPECT_EQ(server.Requests().at(0).body, QByteArray(201, 'a'));
}
