#pragma once
// The client's single link to the platform server. Every request is framed with a
// _Socket_Head, its body compressed in the mode the server last used, queued until the link can
// write, and sent; replies are read back into head and body, decompressed and posted to the
// owner window as WM_SOCKET_PACKET. The link runs over TCP (directly or through a proxy) or,
// when the options choose it, over HTTP posts to the gateway (a worker thread).
#include "shell/net/AsyncProxySocket.h"
#include "shell/net/LinkOptions.h"
#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/SocketHead.h"
#include "platform/WindowMessages.h"

#include <QPointer>

#include <atomic>
#include <memory>

class PacketQueue;
class QTimer;
struct OutgoingPacket;
namespace net::gateway {
struct WorkerContext;
}

// Posted to the owner for every received packet. wParam is a SocketPacket*; the packet belongs
// to the message and is freed when the message has been handled (or dropped undelivered): a
// handler reads it and copies what it keeps. At most net::kPacketsPerTurn are posted per turn of
// the event loop; until handled they count against the link's budget.
constexpr unsigned WM_SOCKET_PACKET = platform::WM_USER + 201;
// Posted to the owner when the link failed: wParam 1 connection attempt failed, 2 proxy
// negotiation failed.
constexpr unsigned WM_SOCKET_ERROR = platform::WM_USER + 200;

constexpr uint16_t DEFAULT_SERVER_PORT = 2046;

struct ServerAddress {
    QString host;
    uint16_t port = DEFAULT_SERVER_PORT;
};

class CProcessSocket : public CAsyncProxySocket {
public:
    explicit CProcessSocket(QObject* parent = nullptr);
    ~CProcessSocket() override;

    // Opens the link the options describe. With `force` false and a connect already issued it
    // does nothing and returns true; otherwise the link is closed first (dropping the queue).
    // True when the attempt has started (TCP) or the gateway is open.
    bool Connect(const LinkOptions& options, bool force);

    // Queues a request (connecting first when needed). The body belongs to the link from the
    // call on. False when no connection could be started or the body is too large to frame.
    bool SendPacket(uint8_t code, QByteArray body);
    bool SendPacket(uint32_t code, QByteArray body);

    void SetOwner(QObject* owner);
    QObject* Owner() const { return m_owner; }
    // The user ID written into all later heads.
    void SetUserId(uint32_t id);
    uint32_t UserId() const { return m_userId.load(); }
    // The compression of later requests; a value outside 0..2 becomes 0.
    void SetCompression(int mode);
    int Compression() const { return m_compression->load(); }

    // Ends the link, stops the gateway worker and drops everything queued.
    void Close() override;

    bool IsLinkUp() const { return m_linkUp.load() != 0; }
    bool IsConnectIssued() const { return m_connectIssued.load() != 0; }
    bool IsGateway() const { return m_gateway != nullptr; }
    size_t QueuedPackets() const;
    const LinkOptions& Options() const { return m_options; }

    // Bytes received and not yet handled by the owner (the packet under way, decoded packets
    // waiting or posted). Past its limit (setting "Link/MaxBufferedBytes") the link is closed
    // as for a broken stream, and the watchdog reconnects.
    const net::ByteBudget& Budget() const { return *m_budget; }
    // Received packets dropped (unknown compression, damaged or short bodies); each is logged.
    uint64_t DroppedPackets() const { return m_drops->Count(); }
    // Bytes read from the TCP link since it was last opened.
    uint64_t ReceivedBytes() const { return m_received; }

    // "host" or "host:port": the host is the text before the first ':' when that ':' is not the
    // first character; the port is the number after it when it is 1..65535, else 2046.
    static ServerAddress ParseServerText(const QString& server);

protected:
    void OnConnect(int error) override;
    // With an error the link is closing: everything still received is read at once.
    void OnReceive(int error) override;
    void OnSend(int error) override;
    void OnClose(int error) override;
    void OnProxyFailed(int reason) override;
    void OnListenDone(int error) override {}

private:
    bool Queue(uint32_t code, QByteArray body);
    bool WritePacket(OutgoingPacket& packet);
    bool OpenGateway();
    void StopGateway();
    void ScheduleSend();
    // One turn of receiving: up to net::kPacketsPerTurn packets read, decoded and posted (all
    // of them when `drain`); another turn follows on the next pass of the event loop while more
    // wait.
    void ReceiveTurn(bool drain);
    bool Unpack(const _Socket_Head& head, QByteArray&& wire);
    void Deliver(std::unique_ptr<SocketPacket> packet);
    // Ends a link whose stream cannot go on (logged); no message is posted, as when the peer
    // closes: the owner's watchdog notices.
    void CloseBroken(const QString& why);
    void PostError(int kind);

    LinkOptions m_options;
    QPointer<QObject> m_owner;
    std::atomic<int> m_linkUp{0};
    std::atomic<int> m_connectIssued{0};
    CLzo m_lzo;
    std::shared_ptr<PacketQueue> m_queue;
    std::atomic<uint32_t> m_userId{0};
    std::shared_ptr<net::ByteBudget> m_budget;
    std::shared_ptr<net::DropLog> m_drops;
    net::PacketAssembler m_assembler;
    std::shared_ptr<std::atomic<int>> m_compression;
    std::shared_ptr<net::gateway::WorkerContext> m_gateway;
    std::shared_ptr<struct GatewayThread> m_gatewayThread;
    QTimer* m_receiveTurn = nullptr;
    bool m_sendScheduled = false;
    bool m_inSend = false;
    // Received bytes read from the socket: [m_readPos, m_readEnd) are not yet assembled.
    QByteArray m_readBuffer;
    qsizetype m_readPos = 0;
    qsizetype m_readEnd = 0;
    uint64_t m_received = 0;
    QByteArray m_sendBuffer;
};
