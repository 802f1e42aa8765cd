#pragma once
// A scripted modem for the modem tests: socat makes a pair of pseudo-terminals in the test's
// data folder, tests/support/fake_modem.py answers on one end, and the client's COM port is
// pointed at the other (setting "Modem/COM<n>"). Stopped with the object.
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <memory>

namespace testmodem {

class FakeModem {
public:
    FakeModem();
    ~FakeModem();

    // Starts socat and the script with the configuration (see fake_modem.py) and maps COM
    // port to the client's end. False, with Error(), when either did not come up.
    bool Start(int port, const QJsonObject& config);
    void Stop();
    QString Error() const { return m_error; }
    QString ClientPath() const { return m_client; }

    // Everything the modem received so far: {"cmd": ...} and {"pdu": ...} objects.
    QList<QJsonObject> Events();
    QStringList Commands();
    QStringList Pdus();
    // Announces a new message at the storage index; sends raw bytes as they are.
    void Announce(int index);
    void SendRaw(const QByteArray& bytes);
    // Ends socat: both ends of the line hang up.
    void HangUp();

private:
    std::unique_ptr<QProcess> m_socat;
    std::unique_ptr<QProcess> m_script;
    int m_holdFd = -1;
    QString m_client;
    QString m_error;
    QByteArray m_output;
    QList<QJsonObject> m_events;
};

}  // namespace testmodem
