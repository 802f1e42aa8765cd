#pragma once
// A small blocking mail client on plain sockets: the POP3 dialogue (greeting, USER, PASS,
// STAT, LIST, UIDL, RETR, TOP, DELE, RSET, NOOP, QUIT) and an SMTP sender (EHLO, or HELO where
// the server refuses EHLO; AUTH LOGIN; one plain-text message). Every operation blocks its thread: run it off the UI thread.
//
// Text on the wire is ANSI (the system code page). A reply must arrive before `timeout` ms
// pass without data (checked every 250 ms); the connect has its own time-out, the setting
// "MailConnectTimeoutMs" (20000). Hosts are dotted IPv4, IPv6 or names (every address the
// lookup gives is tried in turn).
//
// Failures leave an error value for the calling thread (LastError): 10022 unknown host or
// refused text, 10060 time-out, 10043 unexpected reply. Host, user name and password holding
// CR, LF or NUL are refused before anything is sent (they would smuggle commands), as are
// SMTP names, addresses and subjects with CR or LF. Nothing here logs a password.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace mail {

inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAETIMEDOUT = 10060;

// The last error value of this thread (0 after none was set).
int LastError();
void SetLastError(int error);

// The connect time-out (setting "MailConnectTimeoutMs", default 20000).
int ConnectTimeoutMs();

class CPop3Socket {
public:
    CPop3Socket() = default;
    ~CPop3Socket();
    CPop3Socket(const CPop3Socket&) = delete;
    CPop3Socket& operator=(const CPop3Socket&) = delete;

    // Resolves `host` (an unknown host: WSAEINVAL) and connects to the first address that
    // answers within the connect time-out; the socket is left non-blocking.
    bool Connect(const QString& host, uint16_t port);
    // Sends all bytes (waiting while the peer's window is full, at most `timeoutMs`).
    bool Send(const char* data, int length, int timeoutMs);
    // One receive: its count (0 when the peer closed, negative on error).
    int Receive(char* buffer, int size);
    // Waits up to `waitMs` for data; false when the wait failed, else *readable tells.
    bool IsReadable(bool* readable, int waitMs = 0);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

class CPop3Connection {
public:
    CPop3Connection();
    virtual ~CPop3Connection();
    CPop3Connection(const CPop3Connection&) = delete;
    CPop3Connection& operator=(const CPop3Connection&) = delete;

    void SetTimeout(int ms) { m_timeout = ms; }
    int Timeout() const { return m_timeout; }

    // Greeting, "USER %s", "PASS %s": true when all three replies are positive. On failure
    // the connection is ended (QUIT when it stands).
    bool Connect(const QString& host, const QString& user, const QString& password, uint16_t port = 110);
    // "QUIT" when connected (its reply is the result; false when not connected); always
    // closes the socket.
    bool Disconnect();
    bool Statistics(int* count, int* size);
    bool List();
    bool UIDL();
    // Entry n (1-based) of the cached sizes or ids, listing first when they are not cached;
    // false for a number outside the list.
    bool GetMessageSize(int n, uint32_t* size);
    bool GetMessageID(int n, QString* id);
    // The whole message ("RETR n") or its header ("TOP n 0"), without status line and the
    // closing dot line.
    bool Retrieve(int n, QByteArray* text);
    bool GetMessageHeader(int n, QByteArray* text);
    bool Delete(int n);
    bool Reset();
    bool Noop();

    // SMTP: greeting 220, "EHLO <name>" 250 (a refused EHLO, 5xx, is followed by "HELO <name>"
    // 250), and with a user name AUTH LOGIN (334, 334, 235), the name being the setting
    // "MailHeloName" ("quvaro").
    bool ConnectSmtp(const QString& host, const QString& user, const QString& password, uint16_t port);
    // MAIL FROM, RCPT TO for each recipient given, DATA, the message (every line end of the
    // body made CR LF, then dot-stuffed), 250.
    bool SendMail(const QString& senderName, const QString& senderAddress, const QString& subject,
                  const QString& to1, const QString& to2, const QString& body);
    // Reads one reply (all its lines); true when it begins with `code` (without regard to case).
    bool CheckSmtpReply(const QByteArray& code);

    bool IsConnected() const { return m_connected; }
    int MessageCount() const { return m_messageCount; }

    // The most messages taken from STAT (a larger count reads as this), and the most room a
    // reply starts with.
    static constexpr int kMaxMessages = 1000000;
    static constexpr int kFirstRoomBytes = 64 * 1024;

    // Largest reply text kept (setting "MailMaxReplyBytes", default 64 MiB); more fails.
    static qsizetype MaxReplyBytes();

protected:
    virtual bool ReadStatResponse(int* count, int* size);
    virtual bool ReadCommandResponse();
    virtual bool ReadListResponse(int count);
    virtual bool ReadUIDLResponse(int count);
    virtual bool ReadReturnResponse(QByteArray* text, int size);
    // Receives until the text ends with `terminator`, starting with `capacity` bytes of room
    // (at most kFirstRoomBytes, whatever a count from the server made of it) and growing by
    // `growth`, or by half of what is there when that is more, whenever a receive fills the
    // room; the terminator is cut off. With `checkPositive` the reply must begin with "+OK"
    // (any case).
    virtual bool ReadResponse(QByteArray* reply, qint64 capacity, const QByteArray& terminator, int growth,
                              bool checkPositive = true);

private:
    // STAT once per connection: the message count the listings read.
    bool StatOnce();
    bool SendCommand(const QByteArray& command);
    bool SendSmtpLine(const QByteArray& line, const QByteArray& expect);
    // One SMTP reply, its continued lines ("250-...") joined by CR LF; false on a read failure.
    bool ReadSmtpReply(QByteArray* reply);
    // EHLO, falling back to HELO when the server refuses it.
    bool Greet();
    bool CommandAndReply(const QByteArray& command);
    static int SkipLine(const QByteArray& text);

    CPop3Socket m_socket;
    int m_messageCount = 0;
    bool m_sizesListed = false;
    bool m_statDone = false;
    bool m_idsListed = false;
    std::vector<uint32_t> m_sizes;
    QStringList m_ids;
    bool m_connected = false;
    int m_timeout = 20000;
};

// True when the text holds CR, LF or NUL.
bool HasLineBreak(const QString& text);

}  // namespace mail
