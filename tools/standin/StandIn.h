#pragma once
// The platform stand-in: a server on a loopback port that speaks the client's packet link and
// its HTTP gateway ("/GateWay/GateWayW.asp", on the same port), records every request it
// receives and answers from scripted replies or from handlers by command code.
//
//   standin::StandIn server;
//   server.Listen();                                   // a free port on 127.0.0.1
//   server.SetCompression(COMPRESS_ZLIB);              // mode of its replies
//   server.Script(CMD_LOGIN, {Reply::Packet(CMD_LOGIN, body)});   // next request 1 gets this
//   server.SetHandler(CMD_KEEPALIVE, handler);         // every request 100 goes here
//   server.WaitForRequests(1);  server.Requests()[0].head / .body
#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/SocketHead.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace standin {

// One request as the stand-in received it.
struct Request {
    int connection = 0;        // TCP connection number (from 1); 0 for a gateway post
    bool viaGateway = false;
    SocketHeadFields head;     // as received
    QByteArray rawHead;        // the 30 head bytes as they came
    QByteArray wireBody;       // the bytes that followed the head (compressed when Compression != 0)
    QByteArray body;           // the plain body (when decoded)
    bool decoded = false;      // false: the body did not decompress
    QByteArray httpHead;       // gateway only: request line and headers
    QByteArray form;           // gateway only: the posted form text
};

// One answer: a framed packet, or raw bytes written in pieces (split or malformed replies).
struct Reply {
    uint32_t command = 0;
    QByteArray body;
    int compression = -1;      // -1: the stand-in's current mode
    uint32_t userId = 0;
    QList<QByteArray> rawPieces;  // when not empty: sent as they are instead of a packet
    int pauseMs = 0;              // pause before each raw piece after the first
    bool closeAfter = false;      // close the connection after this reply

    static Reply Packet(uint32_t command, QByteArray body, int compression = -1);
    static Reply Raw(QList<QByteArray> pieces, int pauseMs = 40);
    static Reply CloseLink();
};

class StandIn;
using Handler = std::function<QList<Reply>(StandIn& server, const Request& request)>;

class StandIn : public QObject {
public:
    explicit StandIn(QObject* parent = nullptr);
    ~StandIn() override;

    // Listens on 127.0.0.1 (port 0: a free one). False when the port cannot be had.
    bool Listen(uint16_t port = 0);
    uint16_t Port() const;
    void Stop();

    // The compression of replies that do not name their own (0 none, 1 LZO, 2 zlib).
    void SetCompression(int mode);
    int Compression() const;

    // Answers to the next requests with `command`, one list per request, in order; scripted
    // answers win over handlers.
    void Script(uint32_t command, QList<Reply> replies);
    void SetHandler(uint32_t command, Handler handler);
    // The handler of `command` (empty when none), so that a test can wrap it.
    Handler HandlerFor(uint32_t command) const;
    // For codes without script or handler; without it such requests get no answer.
    void SetFallbackHandler(Handler handler);

    // Late: the answers to requests with `command` leave a TCP connection only once the
    // program clock (platform::Clock, which tests freeze and move) has moved `ms` past the
    // request's arrival; 0 answers at once. Gateway posts are answered at once.
    void SetReplyDelay(uint32_t command, int ms);

    // Silent: every request is still read and recorded, but nothing is answered (a server that
    // stopped answering); replies are not kept for later.
    void SetSilent(bool on);
    bool IsSilent() const;

    // Sends a reply unasked to every open TCP connection.
    void Push(const Reply& reply);
    // Sends a reply unasked to TCP connection `connection` (Request::connection) while it is
    // open; false when it is gone.
    bool PushTo(int connection, const Reply& reply);
    // Drops every open TCP connection.
    void DropConnections();

    // The record of every request, in the order received.
    QList<Request> Requests() const;
    int RequestCount() const;
    // Runs the event loop until `count` requests are recorded or the time is up.
    bool WaitForRequests(int count, int timeoutMs = 5000) const;
    void ClearRecord();
    // Off: the record keeps heads only (benchmarks); the count still grows.
    void SetRecordBodies(bool on);
    // On: connections accepted from now on answer as many servers do, without TCP_NODELAY and
    // with each reply's head and body in two writes (the body then waits for the client's
    // acknowledgement of the head). Off (the default): TCP_NODELAY, each reply in one write.
    void SetSplitReplies(bool on);
    int ConnectionCount() const;

    // A packet as the stand-in frames it: head and wire body.
    QByteArray Frame(const Reply& reply);

private:
    struct Connection;
    void OnNewConnection();
    void OnReadyRead(Connection* c);
    // Reads and handles up to net::kPacketsPerTurn requests (all when `drain`); the next turn
    // follows on the next pass of the event loop while more wait.
    void ReadPackets(Connection* c, bool drain);
    void HandlePacket(Connection* c, const _Socket_Head& head, QByteArray&& wire);
    void HandleHttp(Connection* c);
    void Record(Request request);
    QList<Reply> Answer(const Request& request);
    void SendTo(Connection* c, const Reply& reply, std::optional<uint32_t> dueTick = std::nullopt);
    void Pump(Connection* c);
    void Drop(Connection* c);

    QTcpServer* m_server = nullptr;
    CLzo m_lzo;
    int m_compression = COMPRESS_NONE;
    bool m_silent = false;
    std::map<uint32_t, std::deque<QList<Reply>>> m_scripts;
    std::map<uint32_t, Handler> m_handlers;
    std::map<uint32_t, int> m_replyDelays;
    Handler m_fallback;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
    int m_connectionsSeen = 0;
    uint64_t m_maxBytes;
    uint64_t m_maxBuffered;

    mutable std::mutex m_recordMutex;
    QList<Request> m_record;
    int m_count = 0;
    bool m_recordBodies = true;
    bool m_splitReplies = false;
};

}  // namespace standin
