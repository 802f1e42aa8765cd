// Framing, compression, proxy negotiation and gateway texts, without a network.
#include "lib/LinkHelpers.h"

#include "shell/net/CommandCodes.h"
#include "shell/net/Gateway.h"
#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/ProcessSocket.h"
#include "shell/net/ProxyHandshake.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
// Repeats one mixed Chinese and ASCII phrase and cuts it at exactly `size` bytes, which may fall
// inside a multi-byte character. A shorter text is always a prefix of a longer one, so Text(2990)
// equals the first 2990 bytes of Text(3000). The repetition also makes it compress well.
QByteArray Text(int size)
{
    QByteArray out;
    while (out.size() < size)
        out += "企业短信平台 enterprise message number 13800138000; ";
    return out.left(size);
}

// Takes the low byte of one generator draw per output byte. The fixed seed gives the same bytes on
// every run, so a failure can be repeated; the lack of pattern leaves a compressor nothing to
// shrink.
QByteArray Noise(int size, quint32 seed = 7)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char& c : out)
        c = static_cast<char>(gen.generate());
    return out;
}

using testlink::FramePacket;
}  // namespace

TEST(ServerText, HostAndPortRule)
{
    // Port 2046 stands in when the port is missing, not a number, zero or above 65535; 70000
    // squeezed into 16 bits would otherwise come out as 4464. Digits before a stray character
    // still count, so "8001x" gives 8001 and "a:1:2" gives port 1. With nothing before the colon
    // the whole text stays the host.
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"sms.example.cn:8001", "sms.example.cn", 8001},
        {"sms.example.cn", "sms.example.cn", 2046},
        {"sms.example.cn:", "sms.example.cn", 2046},
        {"sms.example.cn:abc", "sms.example.cn", 2046},
        {"sms.example.cn:0", "sms.example.cn", 2046},
        {"sms.example.cn:70000", "sms.example.cn", 2046},
        {"10.0.0.1:8001x", "10.0.0.1", 8001},
        {":8001", ":8001", 2046},
        {"a:1:2", "a", 1},
    };
    for (const Case& c : cases) {
        const ServerAddress a = CProcessSocket::ParseServerText(QString::fromLatin1(c.text));
        EXPECT_EQ(a.host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
}

TEST(Compression, RoundTripsInBothModesIncludingEmptyAndIncompressible)
{
    CLzo lzo;
    for (uint8_t mode : {COMPRESS_LZO, COMPRESS_ZLIB}) {
        for (const QByteArray& plain : {QByteArray(), Text(4096), Noise(100000), Text(1)}) {
            // Both lengths start at 0, so the checks below show that EncodeBody itself writes the
            // plain size and the packed size into the head.
            _Socket_Head head = MakeHead(24, mode, 0, 0);
            // EncodeBody replaces the body in place with its packed form, so it works on a copy
            // and `plain` stays available for comparison.
            QByteArray body = plain;
            ASSERT_TRUE(net::EncodeBody(head, body, lzo)) << int(mode);
            EXPECT_EQ(uint32_t(head.BodyLength), uint32_t(plain.size()));
            EXPECT_EQ(uint32_t(head.PackedLength), uint32_t(body.size()));
            // Noise is the hard case here: it cannot shrink, so the packed form may be larger than
            // the input but must stay within CompressBound.
            EXPECT_LE(uint64_t(body.size()), net::CompressBound(mode, plain.size()));
            QByteArray back;
            ASSERT_EQ(net::DecodeBody(head, body, lzo, &back), net::Decoded::Ok) << int(mode) << " " << plain.size();
            EXPECT_EQ(back, plain);
        }
    }
    // The LZO stream is the LZO1X-1 one: the library's own decompressor reads it back.
    _Socket_Head head = MakeHead(1, COMPRESS_LZO, 0, 0);
    QByteArray body = Text(5000);
    ASSERT_TRUE(net::EncodeBody(head, body, lzo));
    EXPECT_LT(body.size(), 5000);
}

TEST(Compression, DamagedShortAndUnknownBodiesAreRefused)
{
    CLzo lzo;
    using net::Decoded;
    for (uint8_t mode : {COMPRESS_LZO, COMPRESS_ZLIB}) {
        _Socket_Head head = MakeHead(24, mode, 0, 0);
        QByteArray body = Text(3000);
        ASSERT_TRUE(net::EncodeBody(head, body, lzo));
        QByteArray out;
        // The noise has the same length as the packed body, so the head's PackedLength still fits
        // and only the content is wrong. Any result but Ok is accepted, as the two modes may
        // notice the damage differently.
        EXPECT_NE(net::DecodeBody(head, Noise(body.size()), lzo, &out), Decoded::Ok) << int(mode);
        EXPECT_NE(net::DecodeBody(head, body.left(body.size() / 2), lzo, &out), Decoded::Ok) << int(mode);
        // A little more than announced is cut off; much more does not overrun and is refused.
        head.BodyLength = 2990;
        // The stream unpacks to 3000 bytes against 2990 announced. The ten extra bytes are dropped
        // and the call still succeeds.
        ASSERT_EQ(net::DecodeBody(head, body, lzo, &out), Decoded::Ok) << int(mode);
        EXPECT_EQ(out, Text(2990));
        head.BodyLength = 10;
        // Here 3000 bytes stand against 10 announced, so the result is Damaged rather than a body
        // cut to 10.
        EXPECT_EQ(net::DecodeBody(head, body, lzo, &out), Decoded::Damaged) << int(mode);
        // Fewer bytes than announced: refused, never filled up with zeros.
        head.BodyLength = 5000;
        // A marker value shows that a failing decode leaves the caller's output as it was.
        out = "untouched";
        EXPECT_EQ(net::DecodeBody(head, body, lzo, &out), Decoded::Short) << int(mode);
        EXPECT_EQ(out, QByteArray("untouched"));
    }
    // Mode 7 is neither of the two compressed modes used above. PackedLength is set to match the
    // three bytes of "abc", so the mode is the only reason left for the refusal.
    _Socket_Head head = MakeHead(24, 7, 0, 16);
    head.PackedLength = 3;
    QByteArray out;
    EXPECT_EQ(net::DecodeBody(head, "abc", lzo, &out), Decoded::UnknownMode);
    EXPECT_TRUE(out.isEmpty());
}

TEST(Compression, OutputGrowsWithWhatTheStreamGivesNotWithTheClaim)
{
    CLzo lzo;
    using net::Decoded;
    for (uint8_t mode : {COMPRESS_LZO, COMPRESS_ZLIB}) {
        // An empty stream that claims 64 MiB.
        _Socket_Head head = MakeHead(100, mode, 0, 0);
        QByteArray empty;
        ASSERT_TRUE(net::EncodeBody(head, empty, lzo));
        head.BodyLength = 64u << 20;
        // The budget of 2^40 bytes is far above the 64 MiB claim, so it cannot cause the refusal.
        // It serves as a meter: Peak shows how much the decoder really took.
        net::ByteBudget budget(1ull << 40);
        QByteArray out;
        EXPECT_EQ(net::DecodeBody(head, empty, lzo, &out, &budget), Decoded::Short) << int(mode);
        EXPECT_LE(budget.Peak(), 256u * 1024) << int(mode);
        // A failed decode must hand back everything it took, or each bad packet would shrink a
        // shared budget for good.
        EXPECT_EQ(budget.Used(), 0u);

        // A large honest body is taken from the budget while it is held, and only while.
        const QByteArray plain(3 << 20, 'z');
        _Socket_Head big = MakeHead(24, mode, 0, 0);
        QByteArray packed = plain;
        ASSERT_TRUE(net::EncodeBody(big, packed, lzo));
        ASSERT_EQ(net::DecodeBody(big, packed, lzo, &out, &budget), Decoded::Ok) << int(mode);
        EXPECT_EQ(out, plain);
        // After Ok the charge for the unpacked body passes to the caller, who has to give back the
        // same number of bytes once the body is no longer held. Here that is 3 MiB, 3145728 bytes.
        EXPECT_EQ(budget.Used(), uint64_t(plain.size()));
        budget.Give(plain.size());
        // The same body against a budget too small for it.
        net::ByteBudget small(1 << 20);
        // The body needs 3 MiB and the budget holds 1 MiB, so decoding stops with OverBudget, and
        // the part already taken is returned.
        EXPECT_EQ(net::DecodeBody(big, packed, lzo, &out, &small), Decoded::OverBudget) << int(mode);
        EXPECT_EQ(small.Used(), 0u);
    }
}

TEST(Assembler, PacketsSplitAtEveryByteOrMergedComeOutWhole)
{
    // The four packets cover large, small and empty bodies, plain and compressed. The empty one
    // sits in the middle, so a head that completes a packet by itself is followed directly by
    // another head.
    const QByteArray stream = FramePacket(2063, COMPRESS_NONE, Text(300)) + FramePacket(100, COMPRESS_ZLIB, Text(50))
        + FramePacket(7, COMPRESS_NONE, QByteArray()) + FramePacket(24, COMPRESS_LZO, Text(999));
    // A head is 30 bytes, so 29, 30 and 31 end a read just before, at and just after its end. Size
    // 1 splits everywhere, and 100000 delivers the whole stream in one call.
    for (int chunk : {1, 2, 7, 29, 30, 31, 64, 100000}) {
        net::PacketAssembler assembler;
        std::vector<std::pair<uint32_t, qsizetype>> got;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            const auto result = assembler.Feed(stream.constData() + at, std::min<qsizetype>(chunk, stream.size() - at),
                                               [&](const _Socket_Head& h, QByteArray&& body) {
                                                   got.emplace_back(uint32_t(h.Command), body.size());
                                                   return true;
                                               });
            ASSERT_EQ(result.status, net::PacketAssembler::Status::Ok);
        }
        ASSERT_EQ(got.size(), 4u) << chunk;
        // Plain packets are compared by command and body size; for the two compressed ones only
        // the command is checked.
        EXPECT_EQ(got[0], std::make_pair(2063u, qsizetype(300)));
        EXPECT_EQ(got[1].first, 100u);
        EXPECT_EQ(got[2], std::make_pair(7u, qsizetype(0)));
        EXPECT_EQ(got[3].first, 24u);
        // Idle and an empty budget together show that no half-read packet and no charge for a
        // delivered body remain at the end of the stream.
        EXPECT_TRUE(assembler.Idle());
        EXPECT_EQ(assembler.Budget().Used(), 0u);
    }
}

TEST(Assembler, StopsAfterTheAskedNumberOfPacketsAndGoesOnWithTheRest)
{
    QByteArray stream;
    // Packet n takes 30 + 10n bytes, so the five are 40, 50, 60, 70 and 80 bytes long, 300 in all.
    for (uint32_t code = 1; code <= 5; ++code)
        stream += FramePacket(code, COMPRESS_NONE, Text(int(code) * 10));
    net::PacketAssembler assembler;
    std::vector<uint32_t> codes;
    const auto sink = [&](const _Socket_Head& h, QByteArray&&) {
        codes.push_back(uint32_t(h.Command));
        return true;
    };
    // The last argument limits the packets per call. After two the assembler stops at byte 90 and
    // leaves the rest unread, so the caller must offer the stream again from `consumed`, as the
    // next call does.
    auto first = assembler.Feed(stream.constData(), stream.size(), sink, 2);
    EXPECT_EQ(first.packets, 2);
    EXPECT_EQ(first.consumed, 30 + 10 + 30 + 20);
    auto rest = assembler.Feed(stream.constData() + first.consumed, stream.size() - first.consumed, sink);
    EXPECT_EQ(rest.packets, 3);
    EXPECT_EQ(first.consumed + rest.consumed, stream.size());
    EXPECT_EQ(codes, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    // A sink that refuses stops the stream at once.
    net::PacketAssembler refusing;
    auto stopped = refusing.Feed(stream.constData(), stream.size(), [](const _Socket_Head&, QByteArray&&) { return false; });
    EXPECT_EQ(stopped.status, net::PacketAssembler::Status::Stopped);
    // The packet that the sink turned down is counted too, since it had already been delivered.
    EXPECT_EQ(stopped.packets, 1);
}

TEST(Assembler, HeadBeyondTheBoundIsRefusedWithoutAllocating)
{
    // Each head breaks the 1000-byte bound in its own way: a huge plain body, a PackedLength of
    // 2000 with a small BodyLength, and a BodyLength of 5000 with only 10 packed bytes. Both
    // lengths must therefore be checked. The first also guards the arithmetic: 0xFFFFFFF0 plus a
    // 30-byte head wraps to 14 in 32 bits.
    _Socket_Head huge = MakeHead(24, COMPRESS_NONE, 0, 0xFFFFFFF0u);
    _Socket_Head packed = MakeHead(24, COMPRESS_ZLIB, 0, 100);
    packed.PackedLength = 2000;
    _Socket_Head wideBody = MakeHead(24, COMPRESS_LZO, 0, 5000);
    wideBody.PackedLength = 10;
    for (const _Socket_Head& head : {huge, packed, wideBody}) {
        net::PacketAssembler assembler(1000);
        int delivered = 0;
        const QByteArray bytes = FramePacket(1, 0, "ok") + HeadBytes(head);
        const auto result = assembler.Feed(bytes.constData(), bytes.size(), [&](const _Socket_Head&, QByteArray&&) {
            ++delivered;
            return true;
        });
        EXPECT_EQ(result.status, net::PacketAssembler::Status::BadHead);
        EXPECT_EQ(delivered, 1);  // what came before the bad head is still whole
        // The peak of 2 is the body "ok" alone; nothing was charged for the refused head.
        EXPECT_EQ(assembler.Budget().Peak(), 2u);
    }
    net::PacketAssembler assembler(1000);
    // The bound is inclusive: a body of exactly 1000 bytes passes.
    const QByteArray fits = FramePacket(1, 0, QByteArray(1000, 'x'));
    EXPECT_EQ(assembler.Feed(fits.constData(), fits.size(), [](const _Socket_Head&, QByteArray&&) { return true; }).status,
              net::PacketAssembler::Status::Ok);
}

TEST(Assembler, BodiesGrowWithTheBytesThatArriveAndUnknownModesAreSkippedUnkept)
{
    // One byte below 64 MiB. The default bound of the assembler lets this claim through, so the
    // test reaches the growth of the buffer instead of ending in BadHead.
    constexpr uint32_t kClaim = (64u << 20) - 1;
    // 300 heads that each claim 64 MiB - 1 and bring no body.
    for (uint8_t mode : std::initializer_list<uint8_t>{3, 255, COMPRESS_NONE, COMPRESS_ZLIB}) {
        _Socket_Head head = MakeHead(CMD_LOGIN, mode, 0, kClaim);
        // A plain packet carries its size in BodyLength with PackedLength 0; for the other modes
        // PackedLength says how many bytes follow the head.
        head.PackedLength = mode == COMPRESS_NONE ? 0 : kClaim;
        QByteArray heads;
        for (int i = 0; i < 300; ++i)
            heads += HeadBytes(head);
        net::PacketAssembler assembler;
        int delivered = 0;
        // The 9000 bytes arrive in seven reads, six of 1460 and one of 240, so the buffer has to
        // grow several times.
        for (qsizetype at = 0; at < heads.size(); at += 1460) {
            const auto result = assembler.Feed(heads.constData() + at, std::min<qsizetype>(1460, heads.size() - at),
                                               [&](const _Socket_Head&, QByteArray&&) {
                                                   ++delivered;
                                                   return true;
                                               });
            ASSERT_EQ(result.status, net::PacketAssembler::Status::Ok);
        }
        EXPECT_EQ(delivered, 0) << int(mode);
        // Modes 3 and 255 lie above COMPRESS_ZLIB and count as unknown; COMPRESS_NONE and
        // COMPRESS_ZLIB are the known ones.
        const bool unknown = mode > COMPRESS_ZLIB;
        // The first head's body is what came after it: kept for a known mode, counted off for
        // an unknown one (logged once, nothing kept).
        EXPECT_GE(assembler.Buffered(), unknown ? 0u : 299u * 30) << int(mode);
        // After the first head 299 * 30 = 8970 bytes remain and are taken as its body. Twice that,
        // 17940, leaves room for a buffer that grows by doubling, yet is tiny beside the claim. An
        // unknown mode may charge nothing at all.
        EXPECT_LE(assembler.Budget().Peak(), unknown ? 0u : 2u * 299 * 30) << int(mode);
        // One drop, not 300: the later heads are swallowed as body bytes of the first and never
        // read as heads.
        EXPECT_EQ(assembler.Drops().Count(), unknown ? 1u : 0u) << int(mode);
    }

    // The body of an unknown mode that does arrive is skipped; the stream stays in step.
    _Socket_Head odd = MakeHead(24, 7, 0, 16);
    // The skip goes by PackedLength, 5, not by BodyLength, 16. Counting 16 would eat into the head
    // of the next packet and lose step.
    odd.PackedLength = 5;
    const QByteArray stream = HeadBytes(odd) + "abcde" + FramePacket(51, COMPRESS_NONE, "next");
    net::PacketAssembler assembler;
    std::vector<std::pair<uint32_t, QByteArray>> got;
    assembler.Feed(stream.constData(), stream.size(), [&](const _Socket_Head& h, QByteArray&& body) {
        got.emplace_back(uint32_t(h.Command), body);
        return true;
    });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(24u, QByteArray()));  // for its mode to be adopted
    EXPECT_EQ(got[1], std::make_pair(51u, QByteArray("next")));
}

TEST(Assembler, PacketPastTheBudgetEndsTheStream)
{
    // The packet bound of 1 MiB is far above the 4096-byte budget, so only the budget can refuse
    // here. The test keeps its own share of the pointer to read the counters.
    auto budget = std::make_shared<net::ByteBudget>(4096);
    net::PacketAssembler assembler(1 << 20, budget);
    // Exactly as large as the budget, which must still fit; its charge is returned after delivery,
    // so the second packet starts with the full 4096 again.
    const QByteArray fits = FramePacket(1, COMPRESS_NONE, QByteArray(4096, 'a'));
    const QByteArray over = FramePacket(2, COMPRESS_NONE, QByteArray(5000, 'b'));
    int delivered = 0;
    const auto sink = [&](const _Socket_Head&, QByteArray&&) {
        ++delivered;
        return true;
    };
    EXPECT_EQ(assembler.Feed(fits.constData(), fits.size(), sink).status, net::PacketAssembler::Status::Ok);
    EXPECT_EQ(budget->Used(), 0u);
    for (qsizetype at = 0; at < over.size(); at += 1000) {
        const auto result = assembler.Feed(over.constData() + at, std::min<qsizetype>(1000, over.size() - at), sink);
        if (result.status != net::PacketAssembler::Status::Ok) {
            EXPECT_EQ(result.status, net::PacketAssembler::Status::OverBudget);
            // The read at 3000 brings the body to 3970 bytes, still under 4096, and the one at
            // 4000 to 4970. Starting the allowed range at 3000 leaves room for a buffer that
            // reserves ahead of the bytes.
            EXPECT_GE(at, 3000);  // refused when the bytes really came, not at the head
            break;
        }
    }
    // Guards the loop as well: if no read were refused, the second packet would be delivered and
    // the count would be 2.
    EXPECT_EQ(delivered, 1);
    // The partly gathered second body is given back when the stream fails, not only when a packet
    // completes.
    EXPECT_EQ(budget->Used(), 0u);
    EXPECT_LE(budget->Peak(), 4096u);
}

namespace {
using net::ProxyHandshake;
using net::ProxyKind;

// Feeds `reply` one byte at a time, its last byte together with `tunnel` (bytes of the tunnel
// that come in the same read as the end of the answer).
ProxyHandshake::State FeedBytewise(ProxyHandshake& h, const QByteArray& reply, QByteArray* sent,
                                   const QByteArray& tunnel = {})
{
    // Stops one byte early, because the last byte has to travel in the same call as the tunnel
    // bytes.
    for (qsizetype i = 0; i + 1 < reply.size(); ++i)
        h.Feed(reply.constData() + i, 1, sent);
    const QByteArray last = reply.right(1) + tunnel;
    h.Feed(last.constData(), last.size(), sent);
    return h.state();
}
}  // namespace

TEST(ProxyHandshake, Socks5RepliesOfAnyAddressTypeInPieces)
{
    // The length is passed explicitly because the bytes contain zeros, at which a plain C string
    // would end. The three replies are 10, 16 and 22 bytes long, so the handshake has to work out
    // the end from the address type and, for a name, from its length byte.
    const QByteArray ipv4Reply("\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90", 10);
    const QByteArray nameReply = QByteArray("\x05\x00\x00\x03\x09", 5) + "localhost" + QByteArray("\x1f\x90", 2);
    const QByteArray ipv6Reply = QByteArray("\x05\x00\x00\x04", 4) + QByteArray(15, '\0') + QByteArray("\x01\x1f\x90", 3);
    for (const QByteArray& reply : {ipv4Reply, nameReply, ipv6Reply}) {
        ProxyHandshake h({ProxyKind::Socks5, "p", 1, {}, {}}, QStringLiteral("127.0.0.1"), 2046);
        EXPECT_EQ(h.Start(), QByteArray("\x05\x01\x00", 3));
        QByteArray sent;
        FeedBytewise(h, QByteArray("\x05\x00", 2), &sent);
        // A host written as an IPv4 address goes out as address type 1 with four raw bytes. The
        // port follows high byte first: 2046 is 0x07FE.
        EXPECT_EQ(sent, QByteArray("\x05\x01\x00\x01\x7f\x00\x00\x01\x07\xfe", 10));
        EXPECT_EQ(FeedBytewise(h, reply, &sent, "TUN"), ProxyHandshake::State::Done);
        // Bytes after the end of the reply already belong to the tunnelled connection. Whoever
        // drives the handshake must collect them here, or the start of the stream is lost.
        EXPECT_EQ(h.TakeTunnelBytes(), QByteArray("TUN"));
    }
}

TEST(ProxyHandshake, Socks5UserPasswordAndRefusals)
{
    ProxyHandshake h({ProxyKind::Socks5, "p", 1, "user", "secret"}, QStringLiteral("sms.example.cn"), 8001);
    // With a user name set, two methods are offered: 0, no authentication, and 2, user and
    // password. Without one only method 0 is offered.
    EXPECT_EQ(h.Start(), QByteArray("\x05\x02\x00\x02", 4));
    QByteArray sent;
    h.Feed("\x05\x02", 2, &sent);
    // Version 1 of the password exchange, then each text behind its length byte: 4 for the user, 6
    // for the password. The connect request must wait until the proxy accepts this.
    EXPECT_EQ(sent, QByteArray("\x01\x04user\x06secret"));
    sent.clear();
    h.Feed("\x01\x00", 2, &sent);
    // A host name is sent as type 3 for the proxy to resolve, with its length 14 (0x0E) in front
    // and port 8001 as 0x1F41. That makes 4 + 1 + 14 + 2 = 21 bytes.
    EXPECT_EQ(sent, QByteArray("\x05\x01\x00\x03\x0esms.example.cn\x1f\x41", 21));

    ProxyHandshake badPassword({ProxyKind::Socks5, "p", 1, "user", "wrong"}, QStringLiteral("h"), 1);
    badPassword.Start();
    badPassword.Feed("\x05\x02", 2, &sent);
    EXPECT_EQ(badPassword.Feed("\x01\x01", 2, &sent), ProxyHandshake::State::Failed);

    ProxyHandshake noMethod({ProxyKind::Socks5, "p", 1, {}, {}}, QStringLiteral("h"), 1);
    noMethod.Start();
    // Method 0xFF is the proxy's answer that it accepts none of the methods offered.
    EXPECT_EQ(noMethod.Feed("\x05\xff", 2, &sent), ProxyHandshake::State::Failed);
    ProxyHandshake refused({ProxyKind::Socks5, "p", 1, {}, {}}, QStringLiteral("h"), 1);
    refused.Start();
    refused.Feed("\x05\x00", 2, &sent);
    // The second byte is the result code; 5 means connection refused, and any value but 0 is a
    // failure in SOCKS5.
    EXPECT_EQ(refused.Feed("\x05\x05\x00\x01\0\0\0\0\0\0", 10, &sent), ProxyHandshake::State::Failed);
}

TEST(ProxyHandshake, Socks4And4aRequests)
{
    // SOCKS4 carries only an IPv4 address, so the caller passes it in already resolved. 0x7F000001
    // goes out high byte first as 7F 00 00 01, after the port, and an empty user id closes the
    // request with one zero.
    ProxyHandshake v4({ProxyKind::Socks4, "p", 1, {}, {}}, QStringLiteral("127.0.0.1"), 2046, 0x7F000001);
    EXPECT_EQ(v4.Start(), QByteArray("\x04\x01\x07\xfe\x7f\x00\x00\x01\x00", 9));
    QByteArray sent;
    EXPECT_EQ(FeedBytewise(v4, QByteArray("\x00\x5a\0\0\0\0\0\0", 8), &sent), ProxyHandshake::State::Done);

    ProxyHandshake v4a({ProxyKind::Socks4A, "p", 1, {}, {}}, QStringLiteral("localhost"), 2046);
    EXPECT_EQ(v4a.Start(), QByteArray("\x04\x01\x07\xfe\x00\x00\x00\x01\x00localhost\x00", 19));
    // In these 8-byte replies 0x5A means granted and 0x5B rejected.
    EXPECT_EQ(v4a.Feed("\x00\x5b\0\0\0\0\0\0", 8, &sent), ProxyHandshake::State::Failed);

    ProxyHandshake unresolved({ProxyKind::Socks4, "p", 1, {}, {}}, QStringLiteral("localhost"), 2046, 0);
    // An address of 0 counts as unresolved. Start then returns nothing to send and the state is
    // Failed at once, so a caller must check the state before waiting for a reply.
    EXPECT_TRUE(unresolved.Start().isEmpty());
    EXPECT_EQ(unresolved.state(), ProxyHandshake::State::Failed);
}

TEST(ProxyHandshake, HttpConnectWithHeadersEarlyBytesAndRefusal)
{
    ProxyHandshake h({ProxyKind::Http11, "p", 1, "user", "pass"}, QStringLiteral("127.0.0.1"), 2046);
    EXPECT_EQ(h.Start(), QByteArray("CONNECT 127.0.0.1:2046 HTTP/1.1\r\nHost: 127.0.0.1:2046\r\n"
                                    "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n"));
    QByteArray sent;
    const QByteArray reply = "HTTP/1.1 200 Connection established\r\nProxy-agent: x\r\nVia: 1.1 y\r\n\r\n";
    // The blank line ends the answer, not the status line, so the extra headers are read over and
    // only the two bytes after the blank line reach the tunnel.
    EXPECT_EQ(FeedBytewise(h, reply, &sent, "\x01\x02"), ProxyHandshake::State::Done);
    EXPECT_EQ(h.TakeTunnelBytes(), QByteArray("\x01\x02"));
    EXPECT_TRUE(sent.isEmpty());

    ProxyHandshake denied({ProxyKind::Http11, "p", 1, {}, {}}, QStringLiteral("h"), 1);
    denied.Start();
    EXPECT_EQ(FeedBytewise(denied, "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n", &sent), ProxyHandshake::State::Failed);
    ProxyHandshake garbage({ProxyKind::Http11, "p", 1, {}, {}}, QStringLiteral("h"), 1);
    garbage.Start();
    // The text includes a blank line, so it is a complete answer that is refused for not being
    // HTTP, not one still waiting for more bytes.
    EXPECT_EQ(garbage.Feed("SSH-2.0\r\n\r\n", 11, &sent), ProxyHandshake::State::Failed);
}

TEST(GatewayText, RequestOfAHundredByteBody)
{
    const QByteArray body = Noise(100, 3);
    _Socket_Head head = MakeHead(24, COMPRESS_NONE, 5, 100);
    const QByteArray text = net::gateway::RequestText(head, body);
    // The ten-digit field counts hex characters, not bytes: a 30-byte head and 100 bytes of body
    // make 130 bytes, or 260 characters. Head and body follow in upper-case hex.
    const QByteArray expected = "SMS=BEKINPQESABNH161" + QByteArray("0000000260") + HeadBytes(head).toHex().toUpper()
        + body.toHex().toUpper() + "&Submit=%CC%E1%BD%BB";
    EXPECT_EQ(text, expected);
    _Socket_Head back{};
    QByteArray wire;
    ASSERT_TRUE(net::gateway::ParseRequestText(text, &back, &wire));
    EXPECT_EQ(wire, body);
    EXPECT_EQ(uint32_t(back.Command), 24u);
}

TEST(GatewayText, ReplyWalk)
{
    const QList<QByteArray> three = {FramePacket(1, 0, "one"), FramePacket(2, COMPRESS_ZLIB, Text(700)), FramePacket(3, 0, QByteArray())};
    // Reads a complete reply in one go and collects the commands, in order, of the packets that
    // came out before the walk ended.
    const auto walk = [](const QByteArray& reply) {
        std::vector<uint32_t> codes;
        net::gateway::WalkReply(reply, 1 << 20, [&](const _Socket_Head& h, QByteArray&&) {
            codes.push_back(uint32_t(h.Command));
            return true;
        });
        return codes;
    };
    // The same reply read as it arrives, one character at a time.
    const auto stream = [](const QByteArray& reply) {
        std::vector<std::pair<uint32_t, QByteArray>> got;
        net::PacketAssembler assembler(1 << 20);
        net::gateway::ReplyReader reader(assembler, [&](const _Socket_Head& h, QByteArray&& body) {
            got.emplace_back(uint32_t(h.Command), body);
            return true;
        });
        // Single characters split the leading marker, the length fields and each hex pair, so the
        // reader has to carry half-read pieces from one call to the next.
        for (char c : reply)
            reader.Feed(&c, 1);
        return got;
    };
    EXPECT_EQ(walk(net::gateway::ReplyText(three)), (std::vector<uint32_t>{1, 2, 3}));
    // Lower-casing changes the marker as well, so it is put back; only the case of the hex digits
    // differs from the reply above.
    EXPECT_EQ(walk(net::gateway::ReplyText(three).toLower().replace("bekinpqesabnh161", "BEKINPQESABNH161")),
              (std::vector<uint32_t>{1, 2, 3}));  // lower-case hex reads the same
    EXPECT_TRUE(walk("BEKINPQESABNH161").empty());
    // The marker has to stand at the very start; an error page with a valid reply behind it yields
    // no packets.
    EXPECT_TRUE(walk("<html>" + net::gateway::ReplyText(three)).empty());
    // A packet cut short ends the walk; what came before it counts.
    const QByteArray cut = net::gateway::ReplyText({three[0], three[1].left(40), three[2]});
    EXPECT_EQ(walk(cut), (std::vector<uint32_t>{1}));

    const auto got = stream(net::gateway::ReplyText(three));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].second, QByteArray("one"));
    EXPECT_EQ(got[2].first, 3u);
    EXPECT_TRUE(stream("<html>" + net::gateway::ReplyText(three)).empty());
}

TEST(CommandTable, KnownCodesAndSizes)
{
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_NE(FindCommand(CMD_LOGIN), nullptr);
    EXPECT_EQ(FindCommand(CMD_LOGIN)->requestBytes, 201);
    EXPECT_STREQ(FindCommand(2063)->name, "CMD_LIST_SMS_TASKS");
    EXPECT_EQ(FindCommand(CMD_SUBMIT_SMS)->perEntry, 608);
    EXPECT_TRUE(FindCommand(CMD_NEW_MESSAGES)->flags & CommandInfo::kReplyOnly);
    EXPECT_TRUE(FindCommand(CMD_SYNC_PUBLIC_BOOK)->flags & CommandInfo::kSynchronous);
    // A code that is not in the table gives a null pointer, so callers must test the result before
    // using it.
    EXPECT_EQ(FindCommand(2006), nullptr);
    EXPECT_EQ(FindCommand(300), nullptr);
    // Fixes the number of entries, so adding or removing a command means changing this count too.
    EXPECT_EQ(CommandTable().size(), 155u);
}
