#pragma once
// The packet head of the server link: 30 bytes, packed, little-endian, the same on the wire
// and in memory. A packet on the wire is the head followed by PackedLength bytes when
// Compression is not 0, else by BodyLength bytes.
#include <QByteArray>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the packet head is read and written in place");

// Body compression of a packet.
enum : uint8_t {
    COMPRESS_NONE = 0,
    COMPRESS_LZO = 1,   // LZO1X-1
    COMPRESS_ZLIB = 2,  // zlib stream (RFC 1950), default level
};

// On every outgoing head; its high 16 bits are 6880, the client version 6.8.8.0.
constexpr uint32_t PACKET_TAG = 0x1AE0AFFFu;
constexpr uint8_t PACKET_MARKER = 1;

#pragma pack(push, 1)
struct _Socket_Head {
    uint32_t Command;       // a request and its reply carry the same code
    uint8_t Compression;    // COMPRESS_*
    uint32_t Tag;           // PACKET_TAG when sent; ignored on receive
    uint8_t Marker;         // PACKET_MARKER when sent; ignored on receive
    uint32_t UserId;        // the logged-in account, 0 before login
    uint32_t BodyLength;    // length of the plain body
    uint32_t PackedLength;  // length of the compressed body, 0 when Compression is 0
    uint32_t BodyPointer;   // travels unchanged; the receiver ignores it (we send 0)
    uint32_t Reserved;      // 0 on send; passed on unchanged on receive
};
#pragma pack(pop)

static_assert(sizeof(_Socket_Head) == 30);
static_assert(offsetof(_Socket_Head, Command) == 0);
static_assert(offsetof(_Socket_Head, Compression) == 4);
static_assert(offsetof(_Socket_Head, Tag) == 5);
static_assert(offsetof(_Socket_Head, Marker) == 9);
static_assert(offsetof(_Socket_Head, UserId) == 10);
static_assert(offsetof(_Socket_Head, BodyLength) == 14);
static_assert(offsetof(_Socket_Head, PackedLength) == 18);
static_assert(offsetof(_Socket_Head, BodyPointer) == 22);
static_assert(offsetof(_Socket_Head, Reserved) == 26);

constexpr int SOCKET_HEAD_SIZE = static_cast<int>(sizeof(_Socket_Head));

// Bytes of the body that follow a head on the wire.
inline uint32_t WireBodyLength(const _Socket_Head& head)
{
    return head.Compression != COMPRESS_NONE ? head.PackedLength : head.BodyLength;
}

// A head read from at least SOCKET_HEAD_SIZE bytes (the caller checks the length).
inline _Socket_Head ReadHead(const char* bytes)
{
    _Socket_Head head;
    std::memcpy(&head, bytes, sizeof head);
    return head;
}

inline QByteArray HeadBytes(const _Socket_Head& head)
{
    return QByteArray(reinterpret_cast<const char*>(&head), SOCKET_HEAD_SIZE);
}

// A head as every outgoing packet carries it, before compression.
inline _Socket_Head MakeHead(uint32_t command, uint8_t compression, uint32_t userId, uint32_t bodyLength)
{
    _Socket_Head head{};
    head.Command = command;
    head.Compression = compression;
    head.Tag = PACKET_TAG;
    head.Marker = PACKET_MARKER;
    head.UserId = userId;
    head.BodyLength = bodyLength;
    return head;
}

// A copy of a head's fields in their natural alignment, for records that keep a head to be
// looked at (the stand-in's record of requests, test owners). A packed head's multi-byte fields
// sit at odd offsets, so a reference bound to one of them (a comparison taking its arguments
// by reference, a container's find) would be misaligned; these never are.
struct SocketHeadFields {
    uint32_t Command = 0;
    uint8_t Compression = 0;
    uint32_t Tag = 0;
    uint8_t Marker = 0;
    uint32_t UserId = 0;
    uint32_t BodyLength = 0;
    uint32_t PackedLength = 0;
    uint32_t BodyPointer = 0;
    uint32_t Reserved = 0;

    SocketHeadFields() = default;
    SocketHeadFields(const _Socket_Head& head)  // NOLINT: a head converts as it is
        : Command(head.Command), Compression(head.Compression), Tag(head.Tag), Marker(head.Marker),
          UserId(head.UserId), BodyLength(head.BodyLength), PackedLength(head.PackedLength),
          BodyPointer(head.BodyPointer), Reserved(head.Reserved)
    {
    }
};

// A received packet as the server link hands it to its owner window.
struct SocketPacket {
    _Socket_Head head;  // as received (Compression, PackedLength and the rest as on the wire)
    QByteArray body;    // the plain body, head.BodyLength bytes
};
