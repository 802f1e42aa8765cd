// The server link reaching the stand-in through real proxies on loopback.
#include "lib/LinkHelpers.h"
#include "lib/SocketOptions.h"
#include "lib/ProxyServers.h"

#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"
#include "standin/StandIn.h"

#include <gtest/gtest.h>

using standin::Reply;
using testlink::LinkOwner;
using testlink::WaitUntil;
using testproxy::ProxyProcess;

namespace {
class ThroughProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Listen());
        socket.SetOwner(&owner);
        server.SetCompression(COMPRESS_ZLIB);
        // The reply repeats the request body, so "alice" coming back as "welcome alice" shows that
        // the bytes crossed the tunnel both ways.
        server.SetHandler(CMD_LOGIN, [](standin::StandIn&, const standin::Request& r) {
            return QList<Reply>{Reply::Packet(CMD_LOGIN, "welcome " + r.body)};
        });
    }

    // The tests pass 0 for SOCKS4, 1 for SOCKS4a, 2 for SOCKS5 and 3 for HTTP CONNECT as
    // proxyType. server_ is the host the proxy is asked to reach; the proxy itself is addressed on
    // loopback whatever server_ says.
    LinkOptions Via(int proxyType, uint16_t port, const QString& user = {}, const QString& password = {},
                    const QString& server_ = QStringLiteral("127.0.0.1"))
    {
        LinkOptions o;
        o.server = server_ + QStringLiteral(":%1").arg(server.Port());
        o.useProxy = true;
        o.proxyType = proxyType;
        o.proxyHost = QStringLiteral("127.0.0.1");
        o.proxyPort = port;
        o.proxyUser = user;
        o.proxyPassword = password;
        return o;
    }

    // Logs in through the link; the stand-in answers with a zlib reply, so the second request
    // travels compressed through the tunnel too.
    void ExpectRoundTrips(const LinkOptions& options)
    {
        ASSERT_TRUE(socket.Connect(options, true));
        ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), "alice"));
        // An error ends the wait too, so a failed handshake shows its code in the next check
        // instead of a bare timeout. Once that check passes, packets[0] must exist.
        ASSERT_TRUE(WaitUntil([&] { return !owner.packets.empty() || !owner.errors.empty(); }));
        ASSERT_TRUE(owner.errors.empty()) << owner.errors[0];
        EXPECT_EQ(owner.packets[0].body, QByteArray("welcome alice"));
        // The client's end of the tunnel sends small writes at once.
        EXPECT_EQ(testlink::NoDelayTowards(uint16_t(options.proxyPort)), std::vector<bool>{true});
        ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), QByteArray(5000, 'b')));
        ASSERT_TRUE(WaitUntil([&] { return owner.packets.size() == 2; }));
        EXPECT_EQ(owner.packets[1].body, "welcome " + QByteArray(5000, 'b'));
        const QList<standin::Request> record = server.Requests();
        ASSERT_EQ(record.size(), 2);
        EXPECT_EQ(record[1].head.Compression, COMPRESS_ZLIB);
        EXPECT_TRUE(record[1].decoded);
    }

    void ExpectProxyFailure(const LinkOptions& options)
    {
        // Connect and SendPacket succeed even here: the refusal arrives later, as an error given
        // to the owner.
        ASSERT_TRUE(socket.Connect(options, true));
        ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), "alice"));
        ASSERT_TRUE(WaitUntil([&] { return !owner.errors.empty(); }));
        // Exactly one error, with the code 2 of a proxy that answers but refuses; one that cannot
        // be reached gives 1.
        EXPECT_EQ(owner.errors, std::vector<int>{2});
        EXPECT_TRUE(owner.packets.empty());
        EXPECT_FALSE(socket.IsConnectIssued());
        // The login was handed over before the refusal, and none of it may reach the server.
        EXPECT_EQ(server.RequestCount(), 0);
    }

    standin::StandIn server;
    LinkOwner owner;
    CProcessSocket socket;
};
}  // namespace

TEST_F(ThroughProxy, Socks5WithoutAuthentication)
{
    ProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(ProxyProcess::Kind::MicroSocks)) << proxy.Error().toStdString();
    ExpectRoundTrips(Via(2, proxy.Port()));
}

TEST_F(ThroughProxy, Socks5WithUserAndPasswordAndAWrongPassword)
{
    ProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(ProxyProcess::Kind::MicroSocks, QStringLiteral("pravlen"), QStringLiteral("s3cret"))) << proxy.Error().toStdString();
    ExpectRoundTrips(Via(2, proxy.Port(), QStringLiteral("pravlen"), QStringLiteral("s3cret")));
    // The successful exchange left two packets and two requests; ExpectProxyFailure expects none
    // of either.
    owner.packets.clear();
    server.ClearRecord();
    ExpectProxyFailure(Via(2, proxy.Port(), QStringLiteral("pravlen"), QStringLiteral("wrong")));
}

TEST_F(ThroughProxy, Socks5ByHostName)
{
    // The proxy resolves the name; its reply carries an IPv4 address although we sent a name.
    ProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(ProxyProcess::Kind::MicroSocks)) << proxy.Error().toStdString();
    ExpectRoundTrips(Via(2, proxy.Port(), {}, {}, QStringLiteral("localhost")));
}

TEST_F(ThroughProxy, Socks4ThroughDante)
{
    ProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(ProxyProcess::Kind::Dante)) << proxy.Error().toStdString();
    ExpectRoundTrips(Via(0, proxy.Port()));
}

TEST_F(ThroughProxy, Socks4aSendsTheHostName)
{
    testproxy::Socks4aResponder proxy;
    ASSERT_TRUE(proxy.Listen());
    ExpectRoundTrips(Via(1, proxy.Port(), {}, {}, QStringLiteral("localhost")));
    // The round trips would also pass if the link resolved the name itself, so the host the
    // responder was asked for is checked as well.
    EXPECT_EQ(proxy.Hosts(), QList<QByteArray>({"localhost"}));
    EXPECT_EQ(proxy.Refused(), 0);
}

TEST_F(ThroughProxy, HttpConnectWithBasicAuthenticationAnd407WithoutIt)
{
    ProxyProcess proxy;
    ASSERT_TRUE(proxy.Start(ProxyProcess::Kind::TinyProxy, QStringLiteral("pravlen"), QStringLiteral("s3cret"))) << proxy.Error().toStdString();
    ExpectRoundTrips(Via(3, proxy.Port(), QStringLiteral("pravlen"), QStringLiteral("s3cret")));
    owner.packets.clear();
    server.ClearRecord();
    // The same proxy without credentials: its 407 reaches the owner as the same error 2 as a wrong
    // SOCKS5 password.
    ExpectProxyFailure(Via(3, proxy.Port()));
}

TEST_F(ThroughProxy, DeadProxyIsAConnectFailure)
{
    // Nothing is started on this port, so the connection to the proxy itself fails.
    const uint16_t port = testproxy::FreePort();
    ASSERT_TRUE(socket.Connect(Via(2, port), true));
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), "alice"));
    ASSERT_TRUE(WaitUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(owner.errors, std::vector<int>{1});
}
