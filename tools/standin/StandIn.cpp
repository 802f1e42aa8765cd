/*
 * Runs a scriptable server on the loopback interface that speaks the packet protocol, bare or
 * carried in HTTP posts. The first bytes of a connection choose the reader: ReadPackets assembles
 * packets in limited turns, HandleHttp waits for one whole post. Both decode the request, ask
 * Answer for replies, record the request and queue the output as pieces, which Pump writes in
 * order, keeping pauses and due times. The connection map owns each connection until Drop takes it
 * out. The request record has its own mutex, since other threads may read it or wait on it.
 */
#include "standin/StandIn.h"

#include "platform/Clock.h"
#include "shell/net/Gateway.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace standin {
namespace {
// A connection whose HTTP head has not ended within this many bytes is dropped.
constexpr int kMaxHttpHead = 64 * 1024;
constexpr qsizetype kReadChunk = 256 * 1024;
// What a connection's socket takes from the system ahead of the reader.
constexpr qint64 kSocketReadBuffer = 256 * 1024;
}

// Owned by the map under its socket. Callbacks that can run after a drop look the socket up again
// instead of keeping a pointer to this.
struct StandIn::Connection {
    enum class Kind { Unknown, Packets, Http };
    QTcpSocket* socket = nullptr;
    int number = 0;
    Kind kind = Kind::Unknown;
    // Set by Drop while the object still exists, so that read loops further up the stack know to
    // stop.
    bool dropped = false;
    // Bytes of requests under way; past the limit the connection is dropped.
    std::shared_ptr<net::ByteBudget> budget = std::make_shared<net::ByteBudget>();
    // Must stay declared after budget: members are initialised in declaration order and this one
    // takes it.
    net::PacketAssembler assembler{net::MaxPacketBytes(), budget};
    // Read from the socket, [readPos, readEnd) not yet assembled.
    QByteArray readBuffer;
    // Equal positions mean the buffer is used up and may be overwritten by the next read.
    qsizetype readPos = 0;
    qsizetype readEnd = 0;
    QTimer* turn = nullptr;  // the next turn of reading
    QByteArray http;
    // One step of output: wait pauseMs, write the bytes if there are some, then close if asked.
    struct Piece {
        QByteArray bytes;
        int pauseMs = 0;
        bool close = false;
        std::optional<uint32_t> dueTick;   // not before this tick count of the program clock
    };
    std::deque<Piece> out;
    // True while a timer is pending; Pump then returns at once, so new pieces queue up behind the
    // waiting one.
    bool pumping = false;
    bool splitReplies = false;   // each packet's head and body written apart
};

Reply Reply::Packet(uint32_t command, QByteArray body, int compression)
{
    Reply r;
    r.command = command;
    r.body = std::move(body);
    r.compression = compression;
    return r;
}

// The pieces go out without a head. The pause comes before each piece but the first: three pieces
// with 50 ms leave at about 0, 50 and 100 ms.
Reply Reply::Raw(QList<QByteArray> pieces, int pauseMs)
{
    Reply r;
    r.rawPieces = std::move(pieces);
    r.pauseMs = pauseMs;
    return r;
}

Reply Reply::CloseLink()
{
    Reply r;
    r.closeAfter = true;
    return r;
}

StandIn::StandIn(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_maxBytes(net::MaxPacketBytes()),
      m_maxBuffered(net::MaxBufferedBytes())
{
    connect(m_server, &QTcpServer::newConnection, this, &StandIn::OnNewConnection);
}

// The sockets are children of the QTcpServer, which QObject's destructor deletes after this
// class's members are gone, so their signals are cut here first.
StandIn::~StandIn()
{
    Stop();
}

// Port 0 lets the system choose a free port, which Port() then reports.
bool StandIn::Listen(uint16_t port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

uint16_t StandIn::Port() const
{
    return m_server->serverPort();
}

// Closing the listener leaves accepted sockets open, so they are dropped separately.
void StandIn::Stop()
{
    m_server->close();
    DropConnections();
}

// Read when a reply is framed: pieces already queued keep their old encoding.
void StandIn::SetCompression(int mode)
{
    m_compression = net::NormalizeCompression(mode);
}

int StandIn::Compression() const
{
    return m_compression;
}

// Each call adds the answer to one further request of this command. Answer uses them up in call
// order before it turns to the handler.
void StandIn::Script(uint32_t command, QList<Reply> replies)
{
    m_scripts[command].push_back(std::move(replies));
}

void StandIn::SetHandler(uint32_t command, Handler handler)
{
    m_handlers[command] = std::move(handler);
}

Handler StandIn::HandlerFor(uint32_t command) const
{
    auto it = m_handlers.find(command);
    return it == m_handlers.end() ? Handler() : it->second;
}

// Zero or less removes the delay. Only bare packet connections are delayed; answers over HTTP
// leave at once.
void StandIn::SetReplyDelay(uint32_t command, int ms)
{
    if (ms > 0)
        m_replyDelays[command] = ms;
    else
        m_replyDelays.erase(command);
}

// Silent requests are still recorded, but Answer is not called, so scripts are not used up. HTTP
// clients still get a 200, with no packets in it.
void StandIn::SetSilent(bool on)
{
    m_silent = on;
}

bool StandIn::IsSilent() const
{
    return m_silent;
}

void StandIn::SetFallbackHandler(Handler handler)
{
    m_fallback = std::move(handler);
}

QList<Request> StandIn::Requests() const
{
    std::lock_guard lock(m_recordMutex);
    return m_record;
}

int StandIn::RequestCount() const
{
    std::lock_guard lock(m_recordMutex);
    return m_count;
}

// Counts everything since the last ClearRecord, so with three requests recorded a wait for three
// returns at once. On the server's own thread it must run the event loop, or no request could
// arrive; other threads just poll.
bool StandIn::WaitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (RequestCount() < count) {
        if (deadline.hasExpired())
            return false;
        if (thread() == QThread::currentThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        else
            QThread::msleep(5);
    }
    return true;
}

void StandIn::ClearRecord()
{
    std::lock_guard lock(m_recordMutex);
    m_record.clear();
    m_count = 0;
}

// Copied into a connection when it is accepted, so open connections keep their setting.
void StandIn::SetSplitReplies(bool on)
{
    m_splitReplies = on;
}

void StandIn::SetRecordBodies(bool on)
{
    std::lock_guard lock(m_recordMutex);
    m_recordBodies = on;
}

// Counts every connection accepted so far; drops do not lower it. The same counter gives
// connections their numbers.
int StandIn::ConnectionCount() const
{
    return m_connectionsSeen;
}

// Raw pieces are joined unchanged, so their pauses are lost here; SendTo queues them itself, and
// only the HTTP path relies on the join.
QByteArray StandIn::Frame(const Reply& reply)
{
    if (!reply.rawPieces.isEmpty())
        return reply.rawPieces.join();
    // A reply's own mode wins when it is zero or more; a negative one means the server's mode.
    const int mode = reply.compression >= 0 ? reply.compression : m_compression;
    _Socket_Head head = MakeHead(reply.command, static_cast<uint8_t>(mode), reply.userId,
                                 static_cast<uint32_t>(reply.body.size()));
    QByteArray body = reply.body;
    if (mode == COMPRESS_LZO || mode == COMPRESS_ZLIB) {
        // On failure the frame is empty. Pump writes nothing for it, so a packet client sees no
        // answer.
        if (!net::EncodeBody(head, body, m_lzo))
            return {};
    } else if (mode != COMPRESS_NONE) {
        head.PackedLength = static_cast<uint32_t>(body.size());  // unknown mode: bytes as they are
    }
    return HeadBytes(head) + body;
}

void StandIn::OnNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setReadBufferSize(kSocketReadBuffer);
        if (!m_splitReplies)
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // each reply leaves at once
        auto c = std::make_unique<Connection>();
        c->splitReplies = m_splitReplies;
        c->socket = socket;
        c->number = ++m_connectionsSeen;
        c->assembler.SetMaxBytes(m_maxBytes);
        c->budget->SetLimit(m_maxBuffered);
        // A child of the socket, so it is deleted with it; Drop stops it earlier.
        c->turn = new QTimer(socket);
        c->turn->setSingleShot(true);
        // Zero interval: the next turn starts once the event loop has gone round, which lets other
        // connections be served in between.
        c->turn->setInterval(0);
        Connection* raw = c.get();
        m_connections[socket] = std::move(c);
        connect(raw->turn, &QTimer::timeout, this, [this, raw] {
            if (!raw->dropped)
                ReadPackets(raw, false);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { OnReadyRead(raw); });
        // Queued: a close seen while a read is being handled must not pull the connection away
        // under it.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A queued call still arrives after Drop has disconnected the signals, so the
            // connection may already be gone.
            auto it = m_connections.find(socket);
            if (it == m_connections.end())
                return;
            Connection* c = it->second.get();
            if (c->kind == Connection::Kind::Packets)
                ReadPackets(c, true);  // what came before the close is still handled
            // A handler may have dropped c during that read. It stays allocated until the event
            // loop comes round, and Drop then finds no entry and returns.
            Drop(c);
        }, Qt::QueuedConnection);
    }
}

void StandIn::OnReadyRead(Connection* c)
{
    if (c->kind == Connection::Kind::Unknown) {
        // Too short to tell the kinds apart; the bytes stay in the socket until more arrive.
        if (c->socket->bytesAvailable() < 5)
            return;
        // Peeked, not read, so the chosen reader still gets these bytes.
        const QByteArray start = c->socket->peek(5);
        c->kind = start.startsWith("POST ") || start.startsWith("GET ") ? Connection::Kind::Http
                                                                          : Connection::Kind::Packets;
    }
    if (c->kind == Connection::Kind::Http) {
        c->http += c->socket->readAll();
        // HTTP text does not go through the assembler, so the budget's limit is checked by hand.
        if (static_cast<uint64_t>(c->http.size()) > c->budget->Limit()) {
            Drop(c);
            return;
        }
        HandleHttp(c);
        return;
    }
    if (!c->turn->isActive())  // else the next turn reads
        ReadPackets(c, false);
}

// Alternates between filling readBuffer and feeding it to the assembler, which calls HandlePacket
// for each whole packet. A normal call stops after kPacketsPerTurn packets and leaves the rest to
// the timer; drain goes on until the socket is empty.
void StandIn::ReadPackets(Connection* c, bool drain)
{
    const int limit = drain ? std::numeric_limits<int>::max() : net::kPacketsPerTurn;
    // Allocated on first use, so HTTP connections never carry this buffer.
    if (c->readBuffer.isEmpty())
        c->readBuffer.resize(kReadChunk);
    const auto sink = [this, c](const _Socket_Head& head, QByteArray&& wire) {
        HandlePacket(c, head, std::move(wire));
        return !c->dropped;  // a handler may drop the connections
    };
    int handled = 0;
    while (handled < limit) {
        // Reads only when all earlier bytes are consumed, because the read overwrites the buffer
        // from its start.
        if (c->readPos == c->readEnd) {
            const qint64 n = c->socket->read(c->readBuffer.data(), c->readBuffer.size());
            if (n <= 0)
                break;
            c->readPos = 0;
            c->readEnd = static_cast<qsizetype>(n);
        }
        const net::PacketAssembler::Result result =
            c->assembler.Feed(c->readBuffer.constData() + c->readPos, c->readEnd - c->readPos, sink, limit - handled);
        // Feed may stop inside the buffer at the packet limit; the next turn goes on from here.
        c->readPos += static_cast<qsizetype>(result.consumed);
        handled += result.packets;
        if (c->dropped)
            return;
        // After a framing error the start of the next packet is unknown, so the connection cannot
        // go on.
        if (result.status != net::PacketAssembler::Status::Ok) {
            Drop(c);
            return;
        }
    }
    // Unfed bytes may remain in readBuffer, and no readyRead would announce them, so the timer has
    // to bring the next turn.
    if (handled >= limit)
        c->turn->start();
}

void StandIn::HandlePacket(Connection* c, const _Socket_Head& head, QByteArray&& wire)
{
    Request request;
    request.connection = c->number;
    request.head = head;
    if (m_recordBodies)
        request.rawHead = HeadBytes(head);
    // A body that fails to decode still reaches the handlers, with decoded false. The wire bytes
    // are moved only after this.
    request.decoded = net::DecodeBody(head, wire, m_lzo, &request.body) == net::Decoded::Ok;
    request.wireBody = std::move(wire);
    const QList<Reply> replies = m_silent ? QList<Reply>() : Answer(request);
    std::optional<uint32_t> due;
    if (auto delay = m_replyDelays.find(+head.Command); delay != m_replyDelays.end())
        due = platform::Clock::GetTickCount() + static_cast<uint32_t>(delay->second);
    // Recorded after the handler has run and before replies are sent: a client holding its answer
    // finds its request already counted.
    Record(std::move(request));
    for (const Reply& reply : replies)
        SendTo(c, reply, due);
}

// Called on every arrival and starts over from the buffered text until head and body are complete.
// Each answer closes the connection.
void StandIn::HandleHttp(Connection* c)
{
    const qsizetype headEnd = c->http.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (c->http.size() > kMaxHttpHead)
            Drop(c);
        return;
    }
    const QByteArray head = c->http.left(headEnd);
    qint64 length = 0;
    // Splitting at the line feed leaves a carriage return, which trimmed() removes. Without a
    // length line the body counts as empty.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The negative test comes first, since the cast would turn a negative length into a huge one.
    // With m_maxBytes at 1,000,000, lengths above 2,001,024 are dropped.
    if (length < 0 || static_cast<uint64_t>(length) > 2 * m_maxBytes + 1024) {
        Drop(c);
        return;
    }
    // The 4 is the blank line's two CR LF pairs: a 100-byte head with length 50 needs 154 bytes.
    if (c->http.size() < headEnd + 4 + length)
        return;
    const QByteArray form = c->http.mid(headEnd + 4, length);
    c->http.clear();
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));

    // Only queues the response; the Pump call at the end of the function sends it.
    auto respond = [c](const QByteArray& status, const QByteArray& body) {
        QByteArray out = "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        c->out.push_back({out, 0, true, std::nullopt});
    };
    const QList<QByteArray> parts = requestLine.split(' ');
    QByteArray path = parts.size() >= 2 ? parts.at(1) : QByteArray();
    if (path.startsWith("http://")) {  // absolute form through an HTTP proxy
        // Position 7 is just past the scheme's slashes, so this finds the slash that begins the
        // path.
        const qsizetype slash = path.indexOf('/', 7);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    Request request;
    _Socket_Head packetHead{};
    request.viaGateway = true;
    request.httpHead = head;
    request.form = form;
    // Requests refused here or by the parse below are answered but not recorded.
    if (parts.value(0) != "POST" || path != net::gateway::kPath) {
        respond("404 Not Found", "not found");
    } else if (!net::gateway::ParseRequestText(form, &packetHead, &request.wireBody)) {
        respond("400 Bad Request", "bad request");
    } else {
        request.head = packetHead;
        request.rawHead = HeadBytes(packetHead);
        request.decoded = net::DecodeBody(packetHead, request.wireBody, m_lzo, &request.body) == net::Decoded::Ok;
        QList<QByteArray> packets;
        // A reply that only closes the link has no packet to frame, so it is left out.
        for (const Reply& reply : m_silent ? QList<Reply>() : Answer(request))
            if (!reply.closeAfter || !reply.rawPieces.isEmpty() || reply.command != 0)
                packets.append(Frame(reply));
        Record(std::move(request));
        respond("200 OK", net::gateway::ReplyText(packets));
    }
    Pump(c);
}

void StandIn::Record(Request request)
{
    std::lock_guard lock(m_recordMutex);
    ++m_count;
    // Strips only the record's copy; the handler has already seen the full bodies.
    if (!m_recordBodies) {
        request.wireBody.clear();
        request.body.clear();
        request.form.clear();
    }
    m_record.append(std::move(request));
}

QList<Reply> StandIn::Answer(const Request& request)
{
    const uint32_t command = request.head.Command;
    auto script = m_scripts.find(command);
    // A scripted list may itself be empty: the request then gets no reply and the handler is not
    // called.
    if (script != m_scripts.end() && !script->second.empty()) {
        QList<Reply> replies = std::move(script->second.front());
        script->second.pop_front();
        return replies;
    }
    auto handler = m_handlers.find(command);
    if (handler != m_handlers.end())
        return handler->second(*this, request);
    if (m_fallback)
        return m_fallback(*this, request);
    return {};
}

void StandIn::SendTo(Connection* c, const Reply& reply, std::optional<uint32_t> dueTick)
{
    if (!reply.rawPieces.isEmpty()) {
        for (qsizetype i = 0; i < reply.rawPieces.size(); ++i)
            c->out.push_back({reply.rawPieces.at(i), i == 0 ? 0 : reply.pauseMs, false, dueTick});
    } else if (reply.command != 0 || !reply.closeAfter) {
        // Command 0 together with closeAfter means no packet, only the close queued below.
        c->out.push_back({Frame(reply), 0, false, dueTick});
    }
    if (reply.closeAfter)
        c->out.push_back({{}, 0, true, dueTick});
    Pump(c);
}

// Writes queued pieces until one has to wait; a timer then calls it again, so order holds across
// pauses.
void StandIn::Pump(Connection* c)
{
    if (c->pumping)
        return;
    while (!c->out.empty()) {
        Connection::Piece& piece = c->out.front();
        // The signed difference survives the counter's wrap: now 0xFFFFFFFB and due 5 give -10,
        // still early.
        const bool early = piece.dueTick && static_cast<int32_t>(platform::Clock::GetTickCount() - *piece.dueTick) < 0;
        if (early || piece.pauseMs > 0) {
            // A late answer looks at the program clock again shortly.
            const int pause = early ? 5 : piece.pauseMs;
            // While the piece is early its own pause is kept, so that pause starts only after the
            // due tick.
            if (!early)
                piece.pauseMs = 0;
            c->pumping = true;
            QTcpSocket* socket = c->socket;
            QTimer::singleShot(pause, this, [this, socket] {
                auto it = m_connections.find(socket);
                if (it == m_connections.end())
                    return;
                it->second->pumping = false;
                Pump(it->second.get());
            });
            return;
        }
        Connection::Piece next = std::move(piece);
        c->out.pop_front();
        if (!next.bytes.isEmpty()) {
            // The flush between the two writes hands the head to the system before the body is
            // written.
            if (c->splitReplies && c->kind != Connection::Kind::Http && next.bytes.size() > SOCKET_HEAD_SIZE) {
                c->socket->write(next.bytes.first(SOCKET_HEAD_SIZE));
                c->socket->flush();
                c->socket->write(next.bytes.sliced(SOCKET_HEAD_SIZE));
            } else {
                c->socket->write(next.bytes);
            }
            c->socket->flush();
        }
        if (next.close) {
            // Bytes already written are still sent before the socket closes; pieces left in the
            // queue are not.
            c->socket->disconnectFromHost();
            return;
        }
    }
}

// Also reaches connections that have sent nothing yet, whose kind is still unknown; PushTo does
// not.
void StandIn::Push(const Reply& reply)
{
    std::vector<Connection*> open;
    for (auto& [socket, c] : m_connections)
        if (c->kind != Connection::Kind::Http)
            open.push_back(c.get());
    for (Connection* c : open)
        SendTo(c, reply);
}

bool StandIn::PushTo(int connection, const Reply& reply)
{
    for (auto& [socket, c] : m_connections) {
        if (c->number == connection && c->kind == Connection::Kind::Packets) {
            SendTo(c.get(), reply);
            return true;
        }
    }
    return false;
}

void StandIn::DropConnections()
{
    // Starts from begin() each time because Drop erases the entry, which would invalidate a
    // running iterator.
    while (!m_connections.empty())
        Drop(m_connections.begin()->second.get());
}

// Harmless to repeat: once the entry is gone it returns at once.
void StandIn::Drop(Connection* c)
{
    auto it = m_connections.find(c->socket);
    if (it == m_connections.end())
        return;
    std::shared_ptr<Connection> owned(it->second.release());
    m_connections.erase(it);
    owned->dropped = true;
    owned->turn->stop();
    // Must come before abort(), which emits disconnected and would otherwise queue another round
    // for this socket.
    owned->socket->disconnect(this);
    owned->socket->abort();
    owned->socket->deleteLater();
    // The connection may be in use further up the stack (a handler that drops every
    // connection): it goes when the event loop comes round.
    QMetaObject::invokeMethod(this, [owned] {}, Qt::QueuedConnection);
}

}  // namespace standin
