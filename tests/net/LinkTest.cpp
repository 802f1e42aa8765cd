// The server link against the platform stand-in over loopback TCP.
#include "TurnProbe.h"
#include "lib/LinkHelpers.h"
#include "lib/SocketOptions.h"

#include "TestEnv.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/ProcessSocket.h"
#include "standin/StandIn.h"
#include "platform/Config.h"

#include <QFile>
#include <QTcpServer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

using standin::Reply;
using testlink::LinkOwner;
using testlink::WaitUntil;

namespace {
// Appends whole rows until there are enough bytes, then cuts to the exact size. A row is 39 bytes
// in UTF-8, so Payload(100) joins three rows (117 bytes) and keeps 100. The cut may split a
// character, which is harmless as bodies are compared as bytes. The repetition makes the text
// compress well, and a different salt gives a body that can't be mistaken for another.
QByteArray Payload(int size, char salt = 'a')
{
    QByteArray out;
    while (out.size() < size)
        out += QByteArray("task list row ") + salt + " 13800138000 已发送; ";
    return out.left(size);
}

// Callers compare the exact number of lines, so they depend on the log holding nothing but what
// their own test caused.
QList<QByteArray> AppErrorLines()
{
    return testenv::LogLines(QStringLiteral("AppError"));
}

// The socket holds a pointer to owner and is declared after it, so it is destroyed first. Keep
// that order when adding members.
class Link : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Listen());
        socket.SetOwner(&owner);
    }
    // Force is on, so a call in a loop starts a new link even when the one from the round before
    // is still up.
    bool Connect() { return socket.Connect(testlink::DirectTo(server.Port()), true); }
    // Counts all packets since the list was last cleared and is content with more than n. Tests
    // that need exactly n pump for a while afterwards and compare the size themselves.
    bool WaitPackets(size_t n) { return WaitUntil([&] { return owner.packets.size() >= n; }); }

    standin::StandIn server;
    LinkOwner owner;
    CProcessSocket socket;
};
}  // namespace

TEST_F(Link, HeadFieldsOnTheWireAndPacketQueuedBeforeTheLinkIsUp)
{
    // Four different bytes, so a swapped byte order can't go unnoticed.
    socket.SetUserId(0x01020304);
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(socket.IsLinkUp());  // still connecting: the packet waits in the queue
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_LIST_SMS_TASKS), Payload(304)));
    EXPECT_EQ(socket.QueuedPackets(), 1u);
    ASSERT_TRUE(server.WaitForRequests(1));
    const standin::Request r = server.Requests().at(0);
    // The head is checked at literal offsets instead of through _Socket_Head, so a change in the
    // struct's layout or padding fails here. Fields such as those at 5, 10 and 14 are unaligned,
    // which qFromLittleEndian copes with when it reads from a pointer.
    const auto* p = reinterpret_cast<const uchar*>(r.rawHead.constData());
    ASSERT_EQ(r.rawHead.size(), 30);
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 0), 2063u);
    EXPECT_EQ(p[4], 0);
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 5), 0x1AE0AFFFu);
    EXPECT_EQ(p[9], 1);
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 10), 0x01020304u);
    // The length of the 304-byte body, as sent by Payload(304) above.
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 14), 304u);
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 18), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(p + 26), 0u);
    EXPECT_EQ(r.wireBody, Payload(304));
    // The request has arrived at the server, so the queue was flushed once the connection stood.
    EXPECT_TRUE(socket.IsLinkUp());

    // The 8-bit overload frames the same head.
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), Payload(201)));
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ(server.Requests().at(1).head.Command, 1u);
    EXPECT_EQ(server.Requests().at(1).head.UserId, 0x01020304u);
}

TEST_F(Link, EmptyBodyTravelsAsTheHeadAlone)
{
    // With a body length of 0 there are no further bytes to wait for; the receiver has to deliver
    // the packet as soon as the head is complete.
    server.Script(CMD_GET_NOTICE, {Reply::Packet(CMD_GET_NOTICE, {})});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_GET_NOTICE), {}));
    ASSERT_TRUE(WaitPackets(1));
    const standin::Request r = server.Requests().at(0);
    EXPECT_EQ(r.head.BodyLength, 0u);
    EXPECT_TRUE(r.wireBody.isEmpty());
    EXPECT_EQ(owner.packets[0].head.Command, CMD_GET_NOTICE);
    EXPECT_TRUE(owner.packets[0].body.isEmpty());
}

TEST_F(Link, BothEndsOfTheLinkSendWithoutWaitingForAnAcknowledgement)
{
    // Without TCP_NODELAY each request-reply turn waits some 40 ms for a delayed acknowledgement.
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), "alice"));
    // Both ends of the connection exist for certain once a request has arrived; before that, the
    // socket options could be read too early.
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(testlink::NoDelayTowards(server.Port()), std::vector<bool>{true});  // the client's end
    EXPECT_EQ(testlink::NoDelayAt(server.Port()), std::vector<bool>{true});       // the stand-in's end
}

TEST_F(Link, RequestsFollowTheCompressionOfTheLastReplyButNotOfKeepAlive)
{
    // 3000 repetitive bytes, so that compression visibly shortens the request; the last check
    // relies on it.
    const QByteArray body = Payload(3000, 'z');
    server.Script(CMD_LIST_SMS_TASKS, {Reply::Packet(CMD_LIST_SMS_TASKS, Payload(500), COMPRESS_ZLIB)});
    server.Script(CMD_FETCH_INBOX, {Reply::Packet(CMD_FETCH_INBOX, Payload(800), COMPRESS_LZO)});
    // The keep-alive answer is plain on purpose: if it counted, the fourth request would go out
    // uncompressed.
    server.Script(CMD_KEEPALIVE, {Reply::Packet(CMD_KEEPALIVE, "tick", COMPRESS_NONE)});
    ASSERT_TRUE(Connect());

    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_LIST_SMS_TASKS), body));
    ASSERT_TRUE(WaitPackets(1));
    EXPECT_EQ(owner.packets[0].body, Payload(500));
    EXPECT_EQ(socket.Compression(), COMPRESS_ZLIB);

    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_FETCH_INBOX), body));  // goes out zlib-compressed
    ASSERT_TRUE(WaitPackets(2));
    EXPECT_EQ(owner.packets[1].body, Payload(800));
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_KEEPALIVE), "1234"));  // goes out LZO-compressed
    ASSERT_TRUE(WaitPackets(3));
    EXPECT_EQ(socket.Compression(), COMPRESS_LZO);  // the plain keep-alive answer changed nothing
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_GET_USER_INFO), body));
    ASSERT_TRUE(server.WaitForRequests(4));

    const QList<standin::Request> record = server.Requests();
    // Request 0 is plain as nothing was received before it, request 1 follows the zlib reply,
    // request 2 the LZO reply, and request 3 stays with LZO because the keep-alive answer in
    // between is ignored.
    const uint8_t expected[] = {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZO, COMPRESS_LZO};
    for (int i = 0; i < 4; ++i) {
        const standin::Request& r = record.at(i);
        EXPECT_EQ(r.head.Compression, expected[i]) << i;
        EXPECT_TRUE(r.decoded) << i;
        // Request 2 is the keep-alive with its own short body; the others carry the 3000 bytes.
        EXPECT_EQ(r.body, i == 2 ? QByteArray("1234") : body) << i;
        EXPECT_EQ(r.head.BodyLength, uint32_t(r.body.size())) << i;
        // BodyLength gives the unpacked size in every mode. PackedLength gives the size on the
        // wire, but only for a compressed packet; a plain one has 0 there.
        EXPECT_EQ(r.head.PackedLength, expected[i] ? uint32_t(r.wireBody.size()) : 0u) << i;
    }
    EXPECT_LT(record.at(1).wireBody.size(), body.size());
}

TEST_F(Link, SplitAndMergedRepliesAreDeliveredWholeAndInOrder)
{
    // The whole packet is 30 + 4484 = 4514 bytes. The cuts fall at 3, 23 and 1023, so the third
    // piece brings the last 7 bytes of the head and the first 993 of the body, and the fourth the
    // remaining 3491.
    const QByteArray first = testlink::FramePacket(2063, COMPRESS_NONE, Payload(4484));
    const QByteArray second = testlink::FramePacket(2064, COMPRESS_ZLIB, Payload(9000, 'q'));
    const QByteArray third = testlink::FramePacket(2065, COMPRESS_LZO, Payload(100, 'r'));
    // An empty packet at the very end of the data: no later bytes arrive that could trigger its
    // delivery.
    const QByteArray fourth = testlink::FramePacket(53, COMPRESS_NONE, {});
    // The first head arrives in three reads, its body in two; then three packets in one read.
    server.Script(CMD_LIST_SMS_TASKS, {Reply::Raw({first.left(3), first.mid(3, 20), first.mid(23, 1000),
                                                   first.mid(1023), second + third + fourth})});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_LIST_SMS_TASKS), Payload(304)));
    ASSERT_TRUE(WaitPackets(4));
    EXPECT_EQ(owner.packets[0].head.Command, 2063u);
    EXPECT_EQ(owner.packets[0].body, Payload(4484));
    EXPECT_EQ(owner.packets[1].body, Payload(9000, 'q'));
    EXPECT_EQ(owner.packets[2].body, Payload(100, 'r'));
    EXPECT_EQ(owner.packets[3].head.Command, 53u);
    EXPECT_TRUE(owner.packets[3].body.isEmpty());
}

TEST_F(Link, UnknownCompressionByteIsDroppedUnreadAndResetsTheMode)
{
    _Socket_Head odd = MakeHead(24, 3, 0, 12);
    // The two lengths differ to show which one counts for skipping: just the 5 bytes "abcde"
    // follow the head. Skipping 12 would eat 7 bytes of the keep-alive head behind them, and that
    // packet would be lost.
    odd.PackedLength = 5;
    // The keep-alive answer behind it never changes the mode: what it shows is the odd packet's.
    server.Script(CMD_QUERY_FAILED_SMS,
                  {Reply::Raw({HeadBytes(odd) + "abcde" + testlink::FramePacket(CMD_KEEPALIVE, COMPRESS_NONE, "tick")})});
    // Starts from a mode other than plain, so that the reset to COMPRESS_NONE can be seen at all.
    socket.SetCompression(COMPRESS_ZLIB);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_QUERY_FAILED_SMS), Payload(184)));
    ASSERT_TRUE(WaitPackets(1));
    // Leaves time for a wrongly delivered second packet to show up before the exact count is
    // checked.
    testlink::Pump(50);
    ASSERT_EQ(owner.packets.size(), 1u);
    EXPECT_EQ(owner.packets[0].head.Command, CMD_KEEPALIVE);
    EXPECT_EQ(owner.packets[0].body, QByteArray("tick"));
    EXPECT_EQ(socket.DroppedPackets(), 1u);
    EXPECT_EQ(socket.Compression(), COMPRESS_NONE);
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_QUERY_FAILED_SMS), Payload(184)));
    ASSERT_TRUE(server.WaitForRequests(2));
    // The first request still used the mode set by hand; the second one shows the reset on the
    // wire as well.
    EXPECT_EQ(server.Requests().at(0).head.Compression, COMPRESS_ZLIB);
    EXPECT_EQ(server.Requests().at(1).head.Compression, COMPRESS_NONE);
    const QList<QByteArray> log = AppErrorLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("Received packet 24 dropped: unknown compression 3")) << log[0].toStdString();
}

TEST_F(Link, HostileHeadsAnsweringTheLoginAllocateNothing)
{
    // 300 heads of 30 bytes, each claiming a body of 64 MiB - 1, and no body.
    constexpr uint32_t kClaim = (64u << 20) - 1;
    // What one mode should lead to. With an unknown mode the first head is dropped at once and the
    // 299 heads behind it (8970 bytes) are skipped as its body, so one drop is counted and nothing
    // is buffered. With a known mode those bytes are kept as an unfinished body, so nothing is
    // dropped, and up to 2 * 8970 = 17,940 bytes may be held.
    struct Case {
        uint8_t mode;
        uint64_t dropped;
        uint64_t maxBuffered;  // the first head's body is the 8970 bytes behind it
    } cases[] = {
        {3, 1, 0},
        {200, 1, 0},
        {COMPRESS_ZLIB, 0, 2 * 299 * 30},
        {COMPRESS_NONE, 0, 2 * 299 * 30},
    };
    for (const Case& c : cases) {
        _Socket_Head head = MakeHead(CMD_LOGIN, c.mode, 0, kClaim);
        // A plain packet has no packed length; a compressed one must claim its huge size here too,
        // as this is the number of bytes to wait for.
        head.PackedLength = c.mode == COMPRESS_NONE ? 0 : kClaim;
        QByteArray heads;
        for (int i = 0; i < 300; ++i)
            heads += HeadBytes(head);
        server.Script(CMD_LOGIN, {Reply::Raw({heads})});
        // One socket serves all four cases and the drop count carries on from one to the next, so
        // only the difference is compared.
        const uint64_t droppedBefore = socket.DroppedPackets();
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), Payload(201)));
        // 9,000 bytes in every round, so the received count has to start again at zero with each
        // Connect.
        ASSERT_TRUE(WaitUntil([&] { return socket.ReceivedBytes() == 300u * 30; })) << int(c.mode);
        testlink::Pump(20);
        EXPECT_TRUE(socket.IsLinkUp()) << int(c.mode);
        EXPECT_TRUE(owner.packets.empty()) << int(c.mode);
        EXPECT_EQ(socket.DroppedPackets() - droppedBefore, c.dropped) << int(c.mode);
        EXPECT_LE(socket.Budget().Peak(), c.maxBuffered) << int(c.mode);
        // The client still works the link: the next request leaves.
        const int sent = server.RequestCount();
        ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_KEEPALIVE), Payload(4)));
        ASSERT_TRUE(server.WaitForRequests(sent + 1)) << int(c.mode);
    }
    // One line for each of the two unknown modes, 3 and 200. The 299 heads skipped as a body add
    // none, and the unfinished bodies of the known modes are no error.
    EXPECT_EQ(AppErrorLines().size(), 2);
}

TEST_F(Link, EmptyZlibStreamsAnnouncingLargeBodiesAreRefused)
{
    // 38 bytes: command 100, zlib, 64 MiB announced, an empty zlib stream.
    QByteArray empty(64, '\0');
    uLongf length = static_cast<uLongf>(empty.size());
    // compress takes the buffer's capacity in length and leaves the size written there, which the
    // truncate below uses. For empty input that is 8 bytes, which with the 30-byte head makes the
    // 38 checked below.
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(empty.data()), &length, nullptr, 0), Z_OK);
    empty.truncate(static_cast<qsizetype>(length));
    _Socket_Head head = MakeHead(CMD_KEEPALIVE, COMPRESS_ZLIB, 0, 64u << 20);
    head.PackedLength = static_cast<uint32_t>(empty.size());
    const QByteArray packet = HeadBytes(head) + empty;
    ASSERT_EQ(packet.size(), 38);
    QByteArray flood;
    for (int i = 0; i < 2000; ++i)
        flood += packet;
    // A good packet closes the flood. It can only be read if each refused packet was skipped by
    // exactly its packed length.
    server.Script(CMD_KEEPALIVE, {Reply::Raw({flood + testlink::FramePacket(51, COMPRESS_ZLIB, "after")})});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_KEEPALIVE), Payload(4)));
    ASSERT_TRUE(WaitPackets(1));
    testlink::Pump(50);
    ASSERT_EQ(owner.packets.size(), 1u);
    EXPECT_EQ(owner.packets[0].body, QByteArray("after"));
    EXPECT_EQ(socket.DroppedPackets(), 2000u);
    // Each refusal costs just its own packet; the link stays open through all 2000.
    EXPECT_TRUE(socket.IsLinkUp());
    EXPECT_LE(socket.Budget().Peak(), 64u * 1024);  // never near the 64 MiB each one claims
    // Each refusal is logged, the flood thinned out: the first 20 and one line per thousand.
    const QList<QByteArray> log = AppErrorLines();
    EXPECT_EQ(log.size(), 22);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log[0].contains("Received packet 100 dropped: compressed body yields fewer bytes than the 67108864 announced"))
        << log[0].toStdString();
    EXPECT_TRUE(log.last().contains("(2000 packets dropped on this link)")) << log.last().toStdString();
}

TEST_F(Link, BufferedBytesPastTheBudgetCloseTheLinkAndTheNextRequestReconnects)
{
    platform::Config::Set(QStringLiteral("Link/MaxBufferedBytes"), 64 * 1024);
    const QByteArray big = Payload(100 * 1024);
    // Plain, the received bytes pass the budget; zlib-compressed (a few KiB on the wire), the
    // decompressed body does.
    for (uint8_t mode : {COMPRESS_NONE, COMPRESS_ZLIB}) {
        // WaitPackets(1) below counts everything in the list, so the packet of the first round has
        // to go or the wait would end at once.
        owner.packets.clear();
        server.Script(CMD_QUERY_FAILED_SMS, {Reply::Packet(CMD_QUERY_FAILED_SMS, big, mode)});
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_QUERY_FAILED_SMS), Payload(184)));
        ASSERT_TRUE(WaitUntil([&] { return !socket.IsConnectIssued(); })) << int(mode);
        testlink::Pump(50);
        EXPECT_TRUE(owner.packets.empty()) << int(mode);
        EXPECT_TRUE(owner.errors.empty()) << int(mode);  // as for any closed link: the watchdog notices
        EXPECT_EQ(socket.Budget().Used(), 0u) << int(mode);
        // The limit also holds for the peak: bytes that don't fit are refused, not counted first
        // and released later.
        EXPECT_LE(socket.Budget().Peak(), 64u * 1024) << int(mode);

        // The same command gets a small answer now; with the old script the reopened link would
        // run into the limit again.
        server.Script(CMD_QUERY_FAILED_SMS, {Reply::Packet(CMD_QUERY_FAILED_SMS, "small")});
        // Sending on a closed link reconnects by itself, with no Connect call needed.
        ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_QUERY_FAILED_SMS), Payload(184)));
        ASSERT_TRUE(WaitPackets(1)) << int(mode);
        EXPECT_EQ(owner.packets[0].body, QByteArray("small"));
    }
    const QList<QByteArray> log = AppErrorLines();
    // One line for each mode. Only the wording of the first, for the plain reply, is checked.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains("Server link closed: more than 65536 bytes received and not yet handled"))
        << log[0].toStdString();
}

TEST_F(Link, ManyPacketsInOneReadAreHandedOnATurnAtATime)
{
    // Holds as long as a turn hands on at most 125 packets. With a larger value the 500 packets
    // might fit into too few turns to prove anything.
    static_assert(4 * net::kPacketsPerTurn <= 500, "the burst must span several turns");
    QByteArray burst;
    for (int i = 0; i < 500; ++i)
        burst += testlink::FramePacket(2063, COMPRESS_NONE, QByteArray::number(i));
    // Also when the server closes right behind them: all are still handed on.
    for (bool closeAfter : {false, true}) {
        owner.packets.clear();
        QList<Reply> replies{Reply::Raw({burst})};
        if (closeAfter)
            replies.append(Reply::CloseLink());
        server.Script(CMD_LIST_SMS_TASKS, replies);
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_LIST_SMS_TASKS), Payload(304)));
        const testlink::Turns turns = testlink::HandOnByTurns(owner, 500);
        ASSERT_TRUE(turns.complete) << closeAfter << " " << owner.packets.size();
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(owner.packets[i].body, QByteArray::number(i)) << closeAfter;
        // When the server closes the link, only completeness and order are checked, not how the
        // packets were spread over turns.
        if (!closeAfter) {
            EXPECT_EQ(turns.posted, 500u);
            EXPECT_LE(turns.most, size_t(net::kPacketsPerTurn));
        }
    }
}

TEST_F(Link, FailedDecompressionDropsOnlyThatPacket)
{
    QByteArray broken = testlink::FramePacket(24, COMPRESS_ZLIB, Payload(2000));
    // Offset 40 is byte 10 of the body, behind the 30-byte head, so the head stays valid and the
    // receiver still knows where the packet ends. XOR with a non-zero value is certain to change
    // the byte.
    broken[40] = static_cast<char>(broken[40] ^ 0x55);
    broken[41] = static_cast<char>(broken[41] ^ 0x55);
    QByteArray brokenLzo = testlink::FramePacket(24, COMPRESS_LZO, Payload(2000));
    brokenLzo.truncate(brokenLzo.size() - 6);
    _Socket_Head h = ReadHead(brokenLzo.constData());
    // The packed length shrinks by the same 6 bytes that were cut off. Otherwise the receiver
    // would fill the gap with the start of the next packet and lose its place in the stream.
    h.PackedLength -= 6;
    brokenLzo.replace(0, 30, HeadBytes(h));
    server.Script(CMD_QUERY_FAILED_SMS, {Reply::Raw({broken + brokenLzo + testlink::FramePacket(51, COMPRESS_ZLIB, "next")})});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_QUERY_FAILED_SMS), Payload(184)));
    ASSERT_TRUE(WaitPackets(1));
    testlink::Pump(100);
    // Neither of the two broken packets arrives, and the good one behind them does.
    ASSERT_EQ(owner.packets.size(), 1u);
    EXPECT_EQ(owner.packets[0].head.Command, 51u);
    EXPECT_EQ(owner.packets[0].body, QByteArray("next"));
    EXPECT_TRUE(socket.IsLinkUp());
}

TEST_F(Link, AbsurdHeadClosesTheLinkAndTheNextRequestReconnects)
{
    // The limit is inclusive and applies to the body without its head: 4096 bytes pass, 4097
    // don't.
    platform::Config::Set(QStringLiteral("Link/MaxPacketBytes"), 4096);
    _Socket_Head absurd = MakeHead(24, COMPRESS_NONE, 0, 4097);
    server.Script(CMD_QUERY_FAILED_SMS, {Reply::Raw({testlink::FramePacket(24, 0, QByteArray(4096, 'x')) + HeadBytes(absurd)
                                                     + testlink::FramePacket(51, 0, "after")})});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_QUERY_FAILED_SMS), Payload(184)));
    // Unlike a packet that fails to unpack, a head beyond the limit ends the whole link, and the
    // valid packet behind it is given up too.
    ASSERT_TRUE(WaitUntil([&] { return !socket.IsConnectIssued(); }));
    testlink::Pump(100);
    ASSERT_EQ(owner.packets.size(), 1u);  // the packet before the bad head, nothing after it
    EXPECT_EQ(owner.packets[0].body.size(), 4096);
    EXPECT_TRUE(owner.errors.empty());

    server.Script(CMD_QUERY_FAILED_SMS, {Reply::Packet(CMD_QUERY_FAILED_SMS, "again")});
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_QUERY_FAILED_SMS), Payload(184)));
    // The list was not cleared, so this is the 4096-byte packet from before plus the new one.
    ASSERT_TRUE(WaitPackets(2));
    EXPECT_EQ(owner.packets[1].body, QByteArray("again"));
    // The first connection and the one opened by the second SendPacket; the link did not reconnect
    // before there was something to send.
    EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST_F(Link, ConnectWithoutForceKeepsTheAttemptAndForceDropsTheQueue)
{
    // A listener that accepts but never reads keeps the packets in our queue until forced.
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_LIST_SMS_TASKS), Payload(304)));
    // Port 1 is ignored: without force, a call during a running attempt returns true and leaves
    // both target and queue as they are.
    EXPECT_TRUE(socket.Connect(testlink::DirectTo(1), false));  // connect already issued: nothing changes
    EXPECT_EQ(socket.QueuedPackets(), 1u);
    EXPECT_TRUE(socket.Connect(testlink::DirectTo(server.Port()), true));
    // Force starts over and throws away the request queued for the old attempt, so callers must
    // send it again if they still need it.
    EXPECT_EQ(socket.QueuedPackets(), 0u);
    ASSERT_TRUE(socket.SendPacket(uint32_t(CMD_GET_USER_INFO), Payload(8)));
    ASSERT_TRUE(server.WaitForRequests(1));
    // Gives the dropped request time to arrive after all, before the count of exactly one is
    // checked.
    testlink::Pump(100);
    ASSERT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests().at(0).head.Command, CMD_GET_USER_INFO);

    socket.Close();
    EXPECT_FALSE(socket.IsConnectIssued());
    EXPECT_FALSE(socket.IsLinkUp());
}

TEST_F(Link, RefusedConnectionPostsErrorOneAndPeerCloseEndsTheLinkQuietly)
{
    // Listening once and closing again yields a port number on which nobody listens any more, so
    // the connect is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const uint16_t port = closed.serverPort();
    closed.close();
    ASSERT_TRUE(socket.Connect(testlink::DirectTo(port), true));
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), Payload(201)));
    ASSERT_TRUE(WaitUntil([&] { return !owner.errors.empty(); }));
    // Exactly one error, with code 1. The failed attempt also clears the waiting login, as the
    // queue check below shows.
    EXPECT_EQ(owner.errors, std::vector<int>{1});
    EXPECT_FALSE(socket.IsConnectIssued());
    EXPECT_EQ(socket.QueuedPackets(), 0u);

    // The error of the first half would otherwise still be in the list when it is checked for
    // being empty at the end.
    owner.errors.clear();
    server.Script(CMD_LOGIN, {Reply::CloseLink()});
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(socket.SendPacket(uint8_t(CMD_LOGIN), Payload(201)));
    ASSERT_TRUE(WaitUntil([&] { return !socket.IsConnectIssued(); }));
    // A close by the server after the link was up posts nothing to the owner; only the cleared
    // connect state tells of it.
    EXPECT_TRUE(owner.errors.empty());
}
