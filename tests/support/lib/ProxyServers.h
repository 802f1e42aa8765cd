#pragma once
// Real proxies for the link's tests, started on free loopback ports with minimal
// configurations written into the test's data folder, and stopped with the object; plus a
// small strict SOCKS 4A responder (dante speaks SOCKS 4 but not 4A).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QProcess;
class QTcpServer;

namespace testproxy {

// A free TCP port on 127.0.0.1 at the time of the call, for a server that binds it later: no
// other test program running at once is handed the same port.
uint16_t FreePort();

class ProxyProcess {
public:
    enum class Kind { MicroSocks, Dante, TinyProxy };

    ProxyProcess();
    ~ProxyProcess();

    // Starts the proxy and waits until it accepts connections. With a user, microsocks and
    // tinyproxy require that user and password. False (with Error()) when it did not come up.
    bool Start(Kind kind, const QString& user = {}, const QString& password = {});
    void Stop();
    uint16_t Port() const { return m_port; }
    QString Error() const { return m_error; }

private:
    bool TryStart(Kind kind, const QString& user, const QString& password);

    std::unique_ptr<QProcess> m_process;
    uint16_t m_port = 0;
    QString m_error;
};

// A SOCKS 4A server that accepts exactly the request of the protocol (version 4, command 1,
// address 0.0.0.x with x not 0, a user id and a host name, each ended by NUL) and refuses
// everything else with code 91; accepted requests are relayed to the named host.
class Socks4aResponder : public QObject {
public:
    Socks4aResponder();
    ~Socks4aResponder() override;
    bool Listen();
    uint16_t Port() const;
    // Host names of the accepted requests, and how many requests were refused.
    QList<QByteArray> Hosts() const { return m_hosts; }
    int Refused() const { return m_refused; }

private:
    void OnConnection();
    QTcpServer* m_server;
    QList<QByteArray> m_hosts;
    int m_refused = 0;
};

}  // namespace testproxy
