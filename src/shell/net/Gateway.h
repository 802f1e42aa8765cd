#pragma once
// The HTTP gateway mode of the server link: every packet is posted as hex text in a form to
// "/GateWay/GateWayW.asp"; the reply carries any number of reply packets as hex. The formats are
// shared with the platform stand-in; the worker runs on its own thread.
#include "shell/net/LinkOptions.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/SocketHead.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class PacketQueue;

namespace net::gateway {

inline constexpr char kTag[] = "BEKINPQESABNH161";
inline constexpr char kPath[] = "/GateWay/GateWayW.asp";
inline constexpr char kSubmit[] = "&Submit=%CC%E1%BD%BB";

// The form text of one packet: "SMS=", the tag, the hex length as ten digits, the head and the
// wire body (as sent: compressed when Compression is not 0) in upper-case hex, "&Submit=...".
QByteArray RequestText(const _Socket_Head& head, const QByteArray& wireBody);
// The packet carried by a form text; false when the text is not one.
bool ParseRequestText(const QByteArray& form, _Socket_Head* head, QByteArray* wireBody);

// A reply body: the tag, then every packet (head and wire body) in upper-case hex.
QByteArray ReplyText(const QList<QByteArray>& wirePackets);

// Reads a reply body as it arrives: checks the tag, turns the hex (two characters a byte, any
// other character reading as 0) into bytes and hands them to `assembler`, whose packets go to
// `sink`. A body without the tag carries nothing; a packet cut short by the end of the body is
// not delivered (the caller resets the assembler).
class ReplyReader {
public:
    ReplyReader(PacketAssembler& assembler, PacketAssembler::Sink sink);
    // False when the rest of the body is to be ignored: no tag, or the assembler stopped (see
    // status()).
    bool Feed(const char* text, qsizetype length);
    PacketAssembler::Status status() const { return m_status; }

private:
    PacketAssembler& m_assembler;
    PacketAssembler::Sink m_sink;
    QByteArray m_start;  // the first characters, until the tag is known
    bool m_tagSeen = false;
    bool m_ignore = false;
    int m_highNibble = -1;
    QByteArray m_bytes;
    PacketAssembler::Status m_status = PacketAssembler::Status::Ok;
};

// Walks the packets of a whole reply body in order. The walk stops at a packet cut short or at
// a head announcing more than `maxBytes`.
void WalkReply(const QByteArray& reply, uint64_t maxBytes, const PacketAssembler::Sink& sink);

// What a gateway worker shares with the link that started it. The link may let go of it while
// the worker still ends; the worker then hands on nothing more.
struct WorkerContext {
    LinkOptions options;
    QString agent;                          // "<application>-<tick count>"
    uint64_t maxPacketBytes = 0;
    uint64_t maxReplyBytes = 0;
    int requestTimeoutMs = 60000;
    std::shared_ptr<PacketQueue> queue;
    std::shared_ptr<std::atomic<int>> compression;
    std::shared_ptr<ByteBudget> budget;     // the link's
    std::shared_ptr<DropLog> drops;         // the link's
    std::atomic<bool> stop{false};

    // Reply packets decoded by the worker, waiting for the link's thread; under `mutex`. Each
    // holds CountedBytes of the budget.
    std::mutex mutex;
    std::condition_variable taken;
    bool closed = false;
    std::deque<std::unique_ptr<SocketPacket>> replies;
    uint64_t replyBytes = 0;
    // Called under `mutex` while not closed: `wake` when a packet arrives and none waited before,
    // `overBudget` when the budget ran out (the worker then ends; the link is to close).
    std::function<void()> wake;
    std::function<void()> overBudget;
};

// The worker's side: hands a decoded reply packet on, first waiting while the link still holds
// many. False (the packet dropped) once the link is closed or the worker stops.
bool PushReply(WorkerContext& ctx, std::unique_ptr<SocketPacket> packet);
// The link's side: the next reply packet (its bytes still taken from the budget), or null.
std::unique_ptr<SocketPacket> TakeReply(WorkerContext& ctx);
// The link's side: nothing more is handed on; what waits is dropped.
void CloseReplies(WorkerContext& ctx);

// The worker's loop: takes packets off the queue until `stop` is set, posts each, hands on the
// reply packets.
void RunWorker(const std::shared_ptr<WorkerContext>& context);

}  // namespace net::gateway
