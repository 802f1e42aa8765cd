#pragma once
// A stream socket on the UI thread that can reach its peer through a proxy (SOCKS 4, 4A, 5 or
// HTTP/1.1 CONNECT) and then reads and writes plainly. Notifications come as virtual calls in
// the manner of an asynchronous socket: OnConnect once the tunnel (or the direct link) is up or
// failed, OnReceive when bytes wait, OnSend when written bytes left, OnClose when the peer
// closed, OnProxyFailed when the proxy refused or spoke nonsense. The socket takes a bounded
// amount from the system ahead of the reader: bytes left unread hold the peer back.
#include "shell/net/ProxyHandshake.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;

class CAsyncProxySocket : public QObject {
public:
    explicit CAsyncProxySocket(QObject* parent = nullptr);
    ~CAsyncProxySocket() override;

    // The proxy of later connects; ProxyKind::None connects directly.
    void SetProxy(net::ProxyKind kind, const QString& host = {}, uint16_t port = 0,
                  const QByteArray& user = {}, const QByteArray& password = {});
    // Starts connecting to host:port. False when no attempt could be started.
    bool ConnectTo(const QString& host, uint16_t port);

    bool IsTunnelUp() const { return m_state == State::Up; }
    // Everything received so far (tunnel bytes that came with the proxy's answer first).
    QByteArray ReadAll();
    // Up to `max` received bytes into `data`; 0 when nothing waits.
    qint64 Read(char* data, qint64 max);
    // Queues bytes for sending; -1 when the link is not up or failed.
    qint64 Write(const char* data, qint64 length);
    qint64 BytesToWrite() const;
    // Writes what the system takes at once, without waiting. False when the link is gone.
    bool Flush();

    // Drops the connection at once; no notification follows.
    virtual void Close();

protected:
    virtual void OnConnect(int error) {}
    // `error` is 0, or the error that is ending the link (OnClose follows): what was received
    // is then to be read at once.
    virtual void OnReceive(int error) {}
    virtual void OnSend(int error) {}
    virtual void OnClose(int error) {}
    virtual void OnProxyFailed(int reason) {}
    virtual void OnListenDone(int error) {}

private:
    enum class State { Idle, Resolving, Connecting, Negotiating, Up };
    void ConnectSocket(uint32_t targetIpv4);
    void HandleConnected();
    void HandleReadyRead();
    void HandleError(int error);
    void ProxyFailed();
    void ReleaseSocket();

    net::ProxySpec m_proxy;
    QString m_host;
    uint16_t m_port = 0;
    State m_state = State::Idle;
    QTcpSocket* m_socket = nullptr;
    std::unique_ptr<net::ProxyHandshake> m_handshake;
    QByteArray m_pending;
    int m_lookupId = -1;
};
