#include "shell/net/ProcessSocket.h"

#include "shell/net/Gateway.h"
#include "shell/net/PacketQueue.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Config.h"
#include "platform/PostCall.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
// The write loop stops filling the socket above this many unsent bytes and goes on when they
// have left, so that the UI thread never waits on the network.
constexpr qint64 kWriteHighWater = 4 * 1024 * 1024;
constexpr int kGatewayStopWaitMs = 3000;
constexpr qsizetype kReadChunk = 256 * 1024;
constexpr qint64 kFlushEvery = 64 * 1024;
constexpr qint64 kSendSliceMs = 20;
constexpr qsizetype kKeptSendBuffer = 1024 * 1024;

uint64_t MaxGatewayReplyBytes(uint64_t maxPacket)
{
    const qint64 fallback = static_cast<qint64>(std::min<uint64_t>(4 * maxPacket + 65536, std::numeric_limits<int32_t>::max()));
    bool ok = false;
    const qint64 value = platform::Config::Value(QStringLiteral("Link/MaxGatewayReplyBytes"), fallback).toLongLong(&ok);
    return ok && value > 0 ? static_cast<uint64_t>(value) : static_cast<uint64_t>(fallback);
}
}  // namespace

// The gateway worker's thread; `done` (under `lock`) is set once the worker has returned.
struct GatewayThread {
    std::thread thread;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

CProcessSocket::CProcessSocket(QObject* parent)
    : CAsyncProxySocket(parent),
      m_queue(std::make_shared<PacketQueue>()),
      m_budget(std::make_shared<net::ByteBudget>()),
      m_drops(std::make_shared<net::DropLog>()),
      m_assembler(net::MaxPacketBytes(), m_budget, m_drops),
      m_compression(std::make_shared<std::atomic<int>>(COMPRESS_NONE)),
      m_receiveTurn(new QTimer(this))
{
    // A zero timer: the next turn comes after the event loop has handled what is pending,
    // painting included.
    m_receiveTurn->setSingleShot(true);
    m_receiveTurn->setInterval(0);
    QObject::connect(m_receiveTurn, &QTimer::timeout, this, [this] { ReceiveTurn(false); });
}

CProcessSocket::~CProcessSocket()
{
    Close();
}

ServerAddress CProcessSocket::ParseServerText(const QString& server)
{
    ServerAddress address;
    const qsizetype colon = server.indexOf(QLatin1Char(':'));
    if (colon <= 0) {
        address.host = server;
        return address;
    }
    address.host = server.left(colon);
    // The port is the run of digits right after the colon (as atoi reads it).
    const QString rest = server.mid(colon + 1);
    qsizetype digits = 0;
    while (digits < rest.size() && digits < 6 && rest.at(digits).isDigit() && rest.at(digits).unicode() < 128)
        ++digits;
    const int port = rest.left(digits).toInt();
    if (port > 0 && port <= 65535)
        address.port = static_cast<uint16_t>(port);
    return address;
}

bool CProcessSocket::Connect(const LinkOptions& options, bool force)
{
    if (m_connectIssued.load() && !force)
        return true;
    Close();
    m_options = options;
    m_assembler.SetMaxBytes(net::MaxPacketBytes());
    m_budget->SetLimit(net::MaxBufferedBytes());
    m_received = 0;

    if (m_options.useGateway)
        return OpenGateway();

    if (m_options.useProxy) {
        const net::ProxyKind kind = net::ProxyKindFromSettings(m_options.proxyType);
        if (kind == net::ProxyKind::None || m_options.proxyPort < 1 || m_options.proxyPort > 65535)
            return false;
        QByteArray user;
        QByteArray password;
        if ((kind == net::ProxyKind::Socks5 || kind == net::ProxyKind::Http11) && !m_options.proxyUser.isEmpty()) {
            user = platform::ToAnsi(m_options.proxyUser);
            password = platform::ToAnsi(m_options.proxyPassword);
        }
        SetProxy(kind, m_options.proxyHost, static_cast<uint16_t>(m_options.proxyPort), user, password);
    } else {
        SetProxy(net::ProxyKind::None);
    }

    const ServerAddress address = ParseServerText(m_options.server);
    if (!ConnectTo(address.host, address.port)) {
        m_connectIssued = 0;
        return false;
    }
    m_connectIssued = 1;
    return true;
}

bool CProcessSocket::SendPacket(uint8_t code, QByteArray body)
{
    return Queue(code, std::move(body));
}

bool CProcessSocket::SendPacket(uint32_t code, QByteArray body)
{
    return Queue(code, std::move(body));
}

bool CProcessSocket::Queue(uint32_t code, QByteArray body)
{
    if (!m_connectIssued.load() && !Connect(LinkOptions(m_options), false))
        return false;
    if (static_cast<uint64_t>(body.size()) > std::numeric_limits<uint32_t>::max())
        return false;
    OutgoingPacket packet;
    packet.head = MakeHead(code, static_cast<uint8_t>(m_compression->load()), m_userId.load(),
                           static_cast<uint32_t>(body.size()));
    packet.body = std::move(body);
    m_queue->Push(std::move(packet));
    if (!m_gateway && m_linkUp.load())
        ScheduleSend();
    return true;
}

void CProcessSocket::SetOwner(QObject* owner)
{
    m_owner = owner;
}

void CProcessSocket::SetUserId(uint32_t id)
{
    m_userId = id;
}

void CProcessSocket::SetCompression(int mode)
{
    m_compression->store(net::NormalizeCompression(mode));
}

size_t CProcessSocket::QueuedPackets() const
{
    return m_queue->Size();
}

void CProcessSocket::ScheduleSend()
{
    if (m_sendScheduled)
        return;
    m_sendScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_sendScheduled = false;
        OnSend(0);
    }, Qt::QueuedConnection);
}

void CProcessSocket::OnSend(int error)
{
    // A flush may report written bytes at once, which calls here again: the running loop goes on.
    if (m_gateway || !IsTunnelUp() || m_inSend)
        return;
    m_inSend = true;
    const auto done = qScopeGuard([this] { m_inSend = false; });
    QElapsedTimer slice;
    slice.start();
    while (BytesToWrite() < kWriteHighWater) {
        std::optional<OutgoingPacket> packet = m_queue->Take();
        if (!packet)
            return;
        // Head and body go out whole or not at all: a failed write ends the link, so that no
        // other packet can follow a partial one (the watchdog reconnects).
        if (!WritePacket(*packet)) {
            Close();
            return;
        }
        // Hand what has gathered to the system now and then, so that the peer reads while we
        // compress (never waits: the system takes what it can).
        if (BytesToWrite() >= kFlushEvery && !Flush())
            return;
        // Compressing a long queue must not hold up the window: give the event loop a turn.
        if (slice.hasExpired(kSendSliceMs)) {
            if (m_queue->Size() > 0)
                ScheduleSend();
            return;
        }
    }
    // The rest follows when the socket has sent what it holds (OnSend again).
}

bool CProcessSocket::WritePacket(OutgoingPacket& packet)
{
    _Socket_Head& head = packet.head;
    const QByteArray& body = packet.body;
    // Head and body (compressed, or as they are) behind each other in one reused buffer,
    // written at once: the packet leaves whole.
    const bool plain = head.Compression == COMPRESS_NONE;
    const uint64_t bound = plain ? static_cast<uint64_t>(body.size())
                                 : net::CompressBound(head.Compression, static_cast<uint64_t>(body.size()));
    if (!plain && (bound == 0 || bound > std::numeric_limits<uint32_t>::max()))
        return true;  // cannot be compressed: the packet is dropped
    const qsizetype needed = SOCKET_HEAD_SIZE + static_cast<qsizetype>(bound);
    if (m_sendBuffer.size() < needed)
        m_sendBuffer.resize(needed);
    uint64_t produced = bound;
    if (plain) {
        if (!body.isEmpty())
            std::memcpy(m_sendBuffer.data() + SOCKET_HEAD_SIZE, body.constData(), static_cast<size_t>(body.size()));
        produced = 0;  // a plain packet's head carries no packed length
    } else if (!net::CompressInto(head.Compression, body.constData(), static_cast<uint64_t>(body.size()), m_lzo,
                                  m_sendBuffer.data() + SOCKET_HEAD_SIZE, &produced)) {
        return true;  // compression failed: the packet is dropped
    }
    head.PackedLength = static_cast<uint32_t>(produced);
    std::memcpy(m_sendBuffer.data(), &head, SOCKET_HEAD_SIZE);
    const qint64 total = SOCKET_HEAD_SIZE + static_cast<qint64>(plain ? bound : produced);
    const bool written = Write(m_sendBuffer.constData(), total) == total;
    if (m_sendBuffer.size() > kKeptSendBuffer)
        m_sendBuffer = QByteArray();  // a large packet's buffer is not kept
    return written;
}

void CProcessSocket::OnReceive(int error)
{
    if (error != 0) {
        ReceiveTurn(true);  // the link is closing: nothing more will come
        return;
    }
    if (!m_receiveTurn->isActive())  // else the next turn reads
        ReceiveTurn(false);
}

void CProcessSocket::ReceiveTurn(bool drain)
{
    const int limit = drain ? std::numeric_limits<int>::max() : net::kPacketsPerTurn;
    int handled = 0;
    if (m_gateway) {
        for (; handled < limit; ++handled) {
            std::unique_ptr<SocketPacket> packet = net::gateway::TakeReply(*m_gateway);
            if (!packet)
                break;
            Deliver(std::move(packet));
        }
    } else {
        if (m_readBuffer.isEmpty())
            m_readBuffer.resize(kReadChunk);
        const auto sink = [this](const _Socket_Head& head, QByteArray&& wire) { return Unpack(head, std::move(wire)); };
        while (handled < limit) {
            if (m_readPos == m_readEnd) {
                const qint64 n = Read(m_readBuffer.data(), m_readBuffer.size());
                if (n <= 0)
                    break;
                m_readPos = 0;
                m_readEnd = static_cast<qsizetype>(n);
                m_received += static_cast<uint64_t>(n);
            }
            const net::PacketAssembler::Result result =
                m_assembler.Feed(m_readBuffer.constData() + m_readPos, m_readEnd - m_readPos, sink, limit - handled);
            m_readPos += static_cast<qsizetype>(result.consumed);
            handled += result.packets;
            if (result.status == net::PacketAssembler::Status::BadHead) {
                CloseBroken(QStringLiteral("a packet head announces more than %1 bytes").arg(net::MaxPacketBytes()));
                return;
            }
            if (result.status != net::PacketAssembler::Status::Ok) {
                CloseBroken(QStringLiteral("more than %1 bytes received and not yet handled").arg(m_budget->Limit()));
                return;
            }
        }
    }
    if (handled >= limit)
        m_receiveTurn->start();
}

bool CProcessSocket::Unpack(const _Socket_Head& head, QByteArray&& wire)
{
    std::unique_ptr<SocketPacket> packet;
    const net::Decoded result = net::UnpackReply(head, wire, m_lzo, *m_compression, *m_budget, &packet);
    wire = QByteArray();
    switch (result) {
    case net::Decoded::Ok:
        Deliver(std::move(packet));
        return true;
    case net::Decoded::OverBudget:
        return false;  // the stream stops; the link is closed
    case net::Decoded::UnknownMode:
        return true;   // logged with its head already
    default:
        m_drops->Dropped(head, net::DecodeFailure(result, head));
        return true;
    }
}

void CProcessSocket::Deliver(std::unique_ptr<SocketPacket> packet)
{
    const uint64_t counted = net::CountedBytes(*packet);
    if (!m_owner) {
        m_budget->Give(counted);
        return;
    }
    SocketPacket* raw = packet.release();
    platform::PostMessage(m_owner, WM_SOCKET_PACKET, reinterpret_cast<platform::WPARAM>(raw), 0,
                          [raw, counted, budget = m_budget] {
                              delete raw;
                              budget->Give(counted);
                          });
}

void CProcessSocket::CloseBroken(const QString& why)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(QStringLiteral("Server link closed: %1").arg(why));
    Close();
}

void CProcessSocket::PostError(int kind)
{
    if (m_owner)
        platform::PostMessage(m_owner, WM_SOCKET_ERROR, static_cast<platform::WPARAM>(kind), 0);
}

void CProcessSocket::OnConnect(int error)
{
    if (error != 0) {
        m_linkUp = 0;
        Close();
        PostError(1);
        return;
    }
    m_linkUp = 1;
    ScheduleSend();  // what waited in the queue leaves now
}

void CProcessSocket::OnClose(int error)
{
    Close();
}

void CProcessSocket::OnProxyFailed(int reason)
{
    Close();
    PostError(2);
}

bool CProcessSocket::OpenGateway()
{
    auto context = std::make_shared<net::gateway::WorkerContext>();
    context->options = m_options;
    const QString application = QCoreApplication::applicationName();
    context->agent = QStringLiteral("%1-%2").arg(application.isEmpty() ? QStringLiteral("Pravlen") : application)
                         .arg(platform::Clock::GetTickCount());
    context->maxPacketBytes = net::MaxPacketBytes();
    context->maxReplyBytes = MaxGatewayReplyBytes(context->maxPacketBytes);
    context->queue = m_queue;
    context->compression = m_compression;
    context->budget = m_budget;
    context->drops = m_drops;
    // Reply packets wait in the context and go to the owner from this object's thread, a turn's
    // worth at a time.
    context->wake = [this] {
        platform::PostCall(this, [this] {
            if (!m_receiveTurn->isActive())
                ReceiveTurn(false);
        });
    };
    std::weak_ptr<net::gateway::WorkerContext> weak = context;
    context->overBudget = [this, weak] {
        platform::PostCall(this, [this, weak] {
            const auto running = weak.lock();
            if (running && running == m_gateway)
                CloseBroken(QStringLiteral("more than %1 bytes received and not yet handled").arg(m_budget->Limit()));
        });
    };

    auto runner = std::make_shared<GatewayThread>();
    try {
        runner->thread = std::thread([context, runner] {
            net::gateway::RunWorker(context);
            std::lock_guard lock(runner->lock);
            runner->done = true;
            runner->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    m_gateway = context;
    m_gatewayThread = runner;
    m_connectIssued = 1;
    m_linkUp = 1;
    return true;
}

void CProcessSocket::StopGateway()
{
    if (!m_gateway)
        return;
    net::gateway::CloseReplies(*m_gateway);  // nothing is handed on from here on
    m_gateway->stop = true;
    m_queue->Wake();
    const std::shared_ptr<GatewayThread> runner = std::move(m_gatewayThread);
    m_gateway.reset();
    bool ended;
    {
        std::unique_lock lock(runner->lock);
        ended = runner->ended.wait_for(lock, std::chrono::milliseconds(kGatewayStopWaitMs), [&] { return runner->done; });
    }
    if (ended)
        runner->thread.join();
    else
        runner->thread.detach();  // still inside a network call: it ends at its next check; nothing is killed
}

void CProcessSocket::Close()
{
    CAsyncProxySocket::Close();
    m_connectIssued = 0;
    m_linkUp = 0;
    StopGateway();
    m_queue->Clear();
    m_assembler.Reset();
    m_receiveTurn->stop();
    m_readPos = 0;
    m_readEnd = 0;
}
