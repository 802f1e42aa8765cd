#pragma once
// The HTTP gateway mode of the server link: every packet is posted as hex text in a form to
// "/GateWay/GateWayW.asp"; the reply carries any number of reply packets as hex. The formats are
// shared with the platform stand-in; the worker runs on its own thread.
#include "shell/net/LinkOptions.h"
#include "shell/net/SocketHead.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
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
// Walks the packets of a reply body in order. A body without the tag carries nothing; the walk
// stops at a packet cut short or at a head announcing more than `maxBytes`.
void WalkReply(const QByteArray& reply, uint64_t maxBytes,
               const std::function<void(const _Socket_Head&, QByteArray&&)>& sink);

// What a gateway worker shares with the link that started it. The link may let go of it while
// the worker still ends; the worker then posts nothing more.
struct WorkerContext {
    LinkOptions options;
    QString agent;                          // "<application>-<tick count>"
    uint64_t maxPacketBytes = 0;
    uint64_t maxReplyBytes = 0;
    int requestTimeoutMs = 60000;
    std::shared_ptr<PacketQueue> queue;
    std::shared_ptr<std::atomic<int>> compression;
    std::atomic<bool> stop{false};

    // Delivery of reply packets; called under `deliverMutex` and only while `closed` is false.
    std::mutex deliverMutex;
    bool closed = false;
    std::function<void(std::shared_ptr<SocketPacket>)> deliver;
};

// The worker's loop: takes packets off the queue until `stop` is set, posts each, delivers the
// reply packets.
void RunWorker(const std::shared_ptr<WorkerContext>& context);

}  // namespace net::gateway
