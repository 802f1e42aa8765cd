#include "shell/net/ProcessSocket.h"

#include "shell/net/Gateway.h"
#include "shell/net/PacketQueue.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Config.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include <cstring>
#include <limits>

namespace {
// The write loop stops filling the socket above this many unsent bytes and goes on when they
// have left, so that the UI thread never waits on the network.
constexpr qint64 kWriteHighWater = 4 * 1024 * 1024;
constexpr unsigned long kGatewayStopWaitMs = 3000;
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

CProcessSocket::CProcessSocket(QObject* parent)
    : CAsyncProxySocket(parent),
      m_queue(std::make_shared<PacketQueue>()),
      m_compression(std::make_shared<std::atomic<int>>(COMPRESS_NONE))
{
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
    if (head.Compression == COMPRESS_NONE) {
        head.PackedLength = 0;
        return Write(reinterpret_cast<const char*>(&head), SOCKET_HEAD_SIZE) == SOCKET_HEAD_SIZE
            && (body.isEmpty() || Write(body.constData(), body.size()) == body.size());
    }
    // Compressed straight behind a copy of the head in one reused buffer, written at once.
    const uint64_t bound = net::CompressBound(head.Compression, static_cast<uint64_t>(body.size()));
    if (bound == 0 || bound > std::numeric_limits<uint32_t>::max())
        return true;  // cannot be compressed: the packet is dropped
    const qsizetype needed = SOCKET_HEAD_SIZE + static_cast<qsizetype>(bound);
    if (m_sendBuffer.size() < needed)
        m_sendBuffer.resize(needed);
    uint64_t produced = bound;
    if (!net::CompressInto(head.Compression, body.constData(), static_cast<uint64_t>(body.size()), m_lzo,
                           m_sendBuffer.data() + SOCKET_HEAD_SIZE, &produced))
        return true;  // compression failed: the packet is dropped
    head.PackedLength = static_cast<uint32_t>(produced);
    std::memcpy(m_sendBuffer.data(), &head, SOCKET_HEAD_SIZE);
    const qint64 total = SOCKET_HEAD_SIZE + static_cast<qint64>(produced);
    const bool written = Write(m_sendBuffer.constData(), total) == total;
    if (m_sendBuffer.size() > kKeptSendBuffer)
        m_sendBuffer = QByteArray();  // a large packet's buffer is not kept
    return written;
}

void CProcessSocket::OnReceive(int error)
{
    const auto sink = [this](const _Socket_Head& head, QByteArray&& wire) {
        if (auto packet = net::UnpackReply(head, wire, m_lzo, *m_compression))
            Deliver(std::move(packet));
    };
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(kReadChunk);
    for (;;) {
        const qint64 n = Read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            return;
        if (!m_assembler.Feed(m_readBuffer.constData(), n, sink)) {
            Close();  // a head announcing an absurd length: the stream cannot be trusted any more
            return;
        }
    }
}

void CProcessSocket::Deliver(std::unique_ptr<SocketPacket> packet)
{
    if (!m_owner)
        return;
    SocketPacket* raw = packet.release();
    platform::PostMessage(m_owner, WM_SOCKET_PACKET, reinterpret_cast<platform::WPARAM>(raw), 0,
                          [raw] { delete raw; });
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
    // Reply packets hop to this object's thread and go to the owner from there, in order.
    context->deliver = [this](std::shared_ptr<SocketPacket> packet) {
        QMetaObject::invokeMethod(this, [this, packet] {
            Deliver(std::make_unique<SocketPacket>(std::move(*packet)));
        }, Qt::QueuedConnection);
    };

    QThread* thread = QThread::create([context] { net::gateway::RunWorker(context); });
    if (!thread)
        return false;
    m_gateway = context;
    m_gatewayThread = thread;
    m_connectIssued = 1;
    m_linkUp = 1;
    thread->start(QThread::LowestPriority);
    return true;
}

void CProcessSocket::StopGateway()
{
    if (!m_gateway)
        return;
    {
        std::lock_guard lock(m_gateway->deliverMutex);
        m_gateway->closed = true;  // nothing is delivered from here on
    }
    m_gateway->stop = true;
    m_queue->Wake();
    QThread* thread = m_gatewayThread;
    m_gatewayThread = nullptr;
    m_gateway.reset();
    if (thread->wait(kGatewayStopWaitMs)) {
        delete thread;
    } else {
        // Still inside a network call: it ends at its next check; nothing is killed.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        if (thread->isFinished())
            thread->deleteLater();
    }
}

void CProcessSocket::Close()
{
    CAsyncProxySocket::Close();
    m_connectIssued = 0;
    m_linkUp = 0;
    StopGateway();
    m_queue->Clear();
    m_assembler.Reset();
}
