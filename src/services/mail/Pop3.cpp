/*
 * Talks to mail servers over a non-blocking TCP socket: POP3 to list, fetch and delete messages,
 * SMTP to send them. Commands go out one at a time, and each reply is read to its end before the
 * next, because the reader looks for the terminator at the very end of what has arrived. A connect
 * call must succeed first; Disconnect sends QUIT and marks the cached listings stale. The count
 * from STAT caps what is kept of LIST and UIDL, which are fetched on first need. Failures return
 * false, some with a code in LastError.
 */
#include "services/mail/Pop3.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Config.h"
#include "services/mail/MimeCodec.h"

#include <QDateTime>
#include <QTimeZone>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mail {

namespace {

// One value per thread, so LastError has to be read on the thread that made the failing call.
thread_local int t_lastError = 0;

constexpr int kWsaeConnRefused = 10061;
// Counts the closing CR LF too. Only SendCommand applies it; SMTP lines go straight to the socket.
constexpr int kMaxCommandBytes = 127;
constexpr int kPollMs = 250;

using SteadyClock = std::chrono::steady_clock;

int MsSince(SteadyClock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count());
}

bool StartsWithNoCase(const QByteArray& text, const QByteArray& prefix)
{
    return text.size() >= prefix.size() && qstrnicmp(text.constData(), prefix.constData(), prefix.size()) == 0;
}

// The number after position `at`, leading blanks skipped, up to the first non-digit.
uint32_t NumberAt(const QByteArray& text, qsizetype at)
{
    while (at < text.size() && text[at] == ' ')
        ++at;
    uint64_t value = 0;
    // Stopping once the value reaches 32 bits keeps the 64-bit sum from overflowing on a long run
    // of digits; the result then saturates at 0xFFFFFFFF. No digits gives 0.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 0xFFFFFFFFull)
        value = value * 10 + uint64_t(text[at++] - '0');
    return uint32_t(std::min<uint64_t>(value, 0xFFFFFFFFull));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Base64 of the bytes on one line (no line breaks, however long).
QByteArray Base64Line(const QByteArray& bytes)
{
    // Base64Encode breaks the line after every 57 input bytes, and a CR LF inside a credential
    // would end the AUTH LOGIN answer early.
    QByteArray text = Base64Encode(bytes);
    text.replace("\r\n", "");
    return text;
}

// Every line end of the body (CR LF, a bare LF or a bare CR) becomes CR LF, and every line
// that then begins with "." gets a second one, so that the server reads the lines as they
// were written and no line of the text can end the data early.
QByteArray DotStuffed(const QByteArray& body)
{
    QByteArray out;
    out.reserve(body.size() + body.size() / 16 + 16);
    // True from the start, since the first body line also follows a line end in the message:
    // ".a\n.b" becomes "..a\r\n..b".
    bool lineStart = true;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
                ++i;
            out += "\r\n";
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = false;
    }
    return out;
}

// The last line of an SMTP reply: "250-..." continues, "250 ..." (or a bare code) ends it.
bool ReplyContinues(const QByteArray& reply)
{
    const qsizetype lf = reply.lastIndexOf('\n');
    const QByteArray last = reply.mid(lf + 1);
    return last.size() >= 4 && last[3] == '-';
}

QByteArray HeloName()
{
    return platform::ToAnsi(platform::Config::Value(QStringLiteral("MailHeloName"), QStringLiteral("quvaro")).toString());
}

// "Mon, 14 Dec 2026 09:05:01 +0100": English names, the system's zone.
QByteArray DateText(const QDateTime& local)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = local.date();
    const QTime t = local.time();
    // Minutes east of UTC. The sign is written separately because hours and minutes come from the
    // absolute value: -210 gives 210 / 60 = 3 and 210 % 60 = 30, so "-0330".
    const int offset = local.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1StringView(days[d.dayOfWeek() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1StringView(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(offset < 0 ? '-' : '+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

}  // namespace

int LastError()
{
    return t_lastError;
}

void SetLastError(int error)
{
    t_lastError = error;
}

int ConnectTimeoutMs()
{
    return platform::Config::Value(QStringLiteral("MailConnectTimeoutMs"), 20000).toInt();
}

// Values go into commands and header lines unescaped, so a CR or LF in one would start a line of
// its own. A NUL would cut the text short where it is passed on as a C string.
bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// ---- CPop3Socket ------------------------------------------------------------------------

CPop3Socket::~CPop3Socket()
{
    Close();
}

bool CPop3Socket::Connect(const QString& host, uint16_t port)
{
    Close();
    const QByteArray name = platform::ToAnsi(host);
    if (name.isEmpty() || HasLineBreak(host)) {
        SetLastError(WSAEINVAL);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (getaddrinfo(name.constData(), service.constData(), &hints, &found) != 0 || !found) {
        SetLastError(WSAEINVAL);
        return false;
    }
    // The clock starts after name resolution and is shared by all addresses, so the limit covers
    // the whole series of attempts and not each one.
    const auto started = SteadyClock::now();
    const int limit = ConnectTimeoutMs();
    int error = kWsaeConnRefused;
    for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int r;
            do {
                // The remaining time is recomputed after an interrupted wait. It is held at 0 or
                // above because poll takes a negative timeout as waiting forever.
                r = ::poll(&p, 1, std::max(0, limit - MsSince(started)));
            } while (r < 0 && errno == EINTR);
            if (r == 0)
                error = WSAETIMEDOUT;
            // A socket also becomes writable when the connection attempt fails, so only SO_ERROR
            // tells whether it succeeded.
            int soError = 0;
            socklen_t len = sizeof soError;
            ok = r > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
        }
        if (!ok) {
            ::close(fd);
            if (MsSince(started) >= limit)
                break;
            continue;
        }
        const int bufferBytes = 20000;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
        // Every command waits for its reply: it leaves at once, not behind a delayed acknowledgement.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        m_fd = fd;
    }
    freeaddrinfo(found);
    if (m_fd < 0)
        SetLastError(error);
    return m_fd >= 0;
}

// Loops until all bytes are accepted, as a non-blocking send may take only part of them.
// `timeoutMs` spans the whole call, whatever progress is made, while each wait lasts at most
// kPollMs. MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
// would end the process.
bool CPop3Socket::Send(const char* data, int length, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    const auto started = SteadyClock::now();
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(m_fd, data + sent, size_t(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = timeoutMs - MsSince(started);
            pollfd p{m_fd, POLLOUT, 0};
            if (left > 0 && ::poll(&p, 1, std::min(left, kPollMs)) >= 0)
                continue;
            SetLastError(WSAETIMEDOUT);
        }
        return false;
    }
    return true;
}

int CPop3Socket::Receive(char* buffer, int size)
{
    if (m_fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::recv(m_fd, buffer, size_t(size), 0);
    } while (n < 0 && errno == EINTR);
    return int(n);
}

// False means the socket is unusable; a wait that simply ran out, or was interrupted by a signal,
// returns true with `*readable` false so the caller can try again. A hang-up counts as readable,
// and Receive then reports it with 0.
bool CPop3Socket::IsReadable(bool* readable, int waitMs)
{
    *readable = false;
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, waitMs);
    if (r < 0)
        return errno == EINTR;
    *readable = r > 0;
    return true;
}

void CPop3Socket::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// ---- CPop3Connection --------------------------------------------------------------------

CPop3Connection::CPop3Connection() = default;

// Closes without QUIT. A POP3 server removes messages marked by DELE only after QUIT, so deletions
// need an explicit Disconnect to take effect.
CPop3Connection::~CPop3Connection()
{
    m_socket.Close();
}

qsizetype CPop3Connection::MaxReplyBytes()
{
    return platform::Config::Value(QStringLiteral("MailMaxReplyBytes"), 64 * 1024 * 1024).toLongLong();
}

// Collects bytes until the data ends with `terminator`, then hands them over without it. On
// failure `reply` still gets what had arrived. `capacity` is only a first guess at the size and
// `growth` the smallest step by which the buffer is enlarged; neither limits the reply,
// MaxReplyBytes does.
bool CPop3Connection::ReadResponse(QByteArray* reply, qint64 capacity, const QByteArray& terminator, int growth,
                                   bool checkPositive)
{
    QByteArray buffer(qsizetype(std::clamp<qint64>(capacity, terminator.size() + 1, kFirstRoomBytes)), '\0');
    qsizetype length = 0;
    auto lastData = SteadyClock::now();
    const qsizetype limit = MaxReplyBytes();
    const auto finish = [&](bool ok) {
        *reply = buffer.left(length);
        return ok;
    };
    // Comparing the tail of everything received finds a terminator that was split across two
    // reads. A terminator followed by more bytes in the same read does not stop the loop, so one
    // part may hold several lines.
    while (length < terminator.size() ||
           std::memcmp(buffer.constData() + length - terminator.size(), terminator.constData(), size_t(terminator.size())) != 0) {
        // The timeout measures silence, not total time: each arrival restarts it, so a long
        // message over a slow line can still complete.
        const int silent = MsSince(lastData);
        if (silent > m_timeout) {
            SetLastError(WSAETIMEDOUT);
            return finish(false);
        }
        bool readable = false;
        if (!m_socket.IsReadable(&readable, std::min(kPollMs, m_timeout - silent + 1)))
            return finish(false);
        if (!readable)
            continue;
        const int room = int(buffer.size() - length - 1);
        const int got = m_socket.Receive(buffer.data() + length, room);
        if (got <= 0)
            return finish(false);
        length += got;
        lastData = SteadyClock::now();
        // The room is used up. A 100-byte buffer offers 99; with a growth of 4096, more than half
        // its size, it becomes 4196 and offers another 4096. A buffer already at the limit ends
        // the read as a failure.
        if (got == room) {
            const qsizetype more = std::max<qsizetype>(growth, buffer.size() / 2);
            if (buffer.size() >= limit)
                return finish(false);
            buffer.resize(std::min(buffer.size() + more, limit));
        }
    }
    length -= terminator.size();
    finish(true);
    if (checkPositive && !StartsWithNoCase(*reply, "+OK")) {
        SetLastError(WSAEPROTONOSUPPORT);
        return false;
    }
    return true;
}

bool CPop3Connection::ReadCommandResponse()
{
    QByteArray reply;
    return ReadResponse(&reply, 1000, "\r\n", 4096);
}

// Finds the two blanks and reads the number after each: in "+OK 3 1200" they are at 3 and 5,
// giving 3 messages and 1200 bytes. The count is capped at kMaxMessages and also kept in
// m_messageCount, which List and UIDL use.
bool CPop3Connection::ReadStatResponse(int* count, int* size)
{
    QByteArray reply;
    if (!ReadResponse(&reply, 100, "\r\n", 4096) || !reply.startsWith("+OK"))
        return false;
    qsizetype first = 0;
    while (first < reply.size() && !IsBlank(reply[first]))
        ++first;
    qsizetype second = first + 1;
    while (second < reply.size() && !IsBlank(reply[second]))
        ++second;
    if (first >= reply.size() || second >= reply.size())
        return false;
    m_messageCount = int(std::min<uint32_t>(NumberAt(reply, first + 1), kMaxMessages));
    *count = m_messageCount;
    *size = int(std::min<uint32_t>(NumberAt(reply, second + 1), INT32_MAX));
    return true;
}

int CPop3Connection::SkipLine(const QByteArray& text)
{
    const qsizetype lf = text.indexOf('\n');
    return int(lf < 0 ? text.size() : lf + 1);
}

// Past the status line, each blank is taken to stand before a size: "1 120\r\n2 300" gives 120 and
// 300. The message number itself is not read, so m_sizes[n - 1] belongs to message n only while
// the server lists them in order without gaps.
bool CPop3Connection::ReadListResponse(int count)
{
    QByteArray reply;
    if (!ReadResponse(&reply, qint64(std::max(0, count)) * 14 + 100, "\r\n.\r\n", 4096))
        return false;
    m_sizes.clear();
    for (qsizetype i = SkipLine(reply); i < reply.size() && m_sizes.size() < size_t(std::max(0, count)); ++i) {
        if (IsBlank(reply[i]))
            m_sizes.push_back(NumberAt(reply, i + 1));
    }
    return true;
}

bool CPop3Connection::ReadUIDLResponse(int count)
{
    QByteArray reply;
    if (!ReadResponse(&reply, qint64(std::max(0, count)) * 14 + 100, "\r\n.\r\n", 4096))
        return false;
    m_ids.clear();
    // Line by line, as many as the count: the reply is never split whole.
    qsizetype at = SkipLine(reply);
    for (int i = 0; i < count && at <= reply.size(); ++i) {
        qsizetype end = reply.indexOf('\n', at);
        if (end < 0)
            end = reply.size();
        // Only the first 2048 bytes of a line are looked at, and simplified() also removes the
        // trailing CR. A line without a second word still adds an empty id, so later ids keep
        // their positions.
        const QList<QByteArray> tokens = reply.mid(at, std::min<qsizetype>(end - at, 2048)).simplified().split(' ');
        m_ids.append(tokens.size() > 1 ? platform::FromAnsi(tokens[1].left(999)) : QString());
        at = end + 1;
    }
    return true;
}

// Returns what follows the "+OK" line. ReadResponse has already cut the closing CR LF "." CR LF,
// so the last line comes without its line end.
bool CPop3Connection::ReadReturnResponse(QByteArray* text, int size)
{
    QByteArray reply;
    if (!ReadResponse(&reply, qint64(std::max(0, size)) + 100, "\r\n.\r\n", 32000))
        return false;
    *text = reply.mid(SkipLine(reply));
    return true;
}

bool CPop3Connection::SendCommand(const QByteArray& command)
{
    if (command.size() > kMaxCommandBytes) {
        SetLastError(WSAEINVAL);
        return false;
    }
    return m_socket.Send(command.constData(), int(command.size()), m_timeout);
}

bool CPop3Connection::CommandAndReply(const QByteArray& command)
{
    return SendCommand(command) && ReadCommandResponse();
}

bool CPop3Connection::Connect(const QString& host, const QString& user, const QString& password, uint16_t port)
{
    if (HasLineBreak(host) || HasLineBreak(user) || HasLineBreak(password)) {
        SetLastError(WSAEINVAL);
        return false;
    }
    if (!m_socket.Connect(host, port))
        return false;
    m_connected = true;
    if (ReadCommandResponse() && CommandAndReply("USER " + platform::ToAnsi(user) + "\r\n") &&
        CommandAndReply("PASS " + platform::ToAnsi(password) + "\r\n"))
        return true;
    // Saved first, because the QUIT exchange in Disconnect can fail too and would replace the code
    // that explains the refused login.
    const int error = LastError();
    Disconnect();
    SetLastError(error);
    return false;
}

// True only if the server confirmed QUIT; without a session it is false. The socket is closed
// either way, and clearing the flags makes the next session fetch its own count and listings.
bool CPop3Connection::Disconnect()
{
    bool result = false;
    if (m_connected) {
        result = SendCommand("QUIT\r\n") && ReadCommandResponse();
        m_connected = false;
        m_sizesListed = false;
        m_statDone = false;
        m_idsListed = false;
    }
    m_socket.Close();
    return result;
}

bool CPop3Connection::Statistics(int* count, int* size)
{
    return SendCommand("STAT\r\n") && ReadStatResponse(count, size);
}

// Makes sure m_messageCount is set before LIST or UIDL, which keep no more entries than that. Once
// done, it is not repeated until Disconnect.
bool CPop3Connection::StatOnce()
{
    if (!m_statDone) {
        int count = 0, size = 0;
        if (!Statistics(&count, &size))
            return false;
        m_statDone = true;
    }
    return true;
}

bool CPop3Connection::List()
{
    if (!StatOnce() || !SendCommand("LIST\r\n"))
        return false;
    m_sizesListed = ReadListResponse(m_messageCount);
    return m_sizesListed;
}

bool CPop3Connection::UIDL()
{
    if (!StatOnce() || !SendCommand("UIDL\r\n"))
        return false;
    m_idsListed = ReadUIDLResponse(m_messageCount);
    return m_idsListed;
}

bool CPop3Connection::GetMessageSize(int n, uint32_t* size)
{
    if (!m_sizesListed && !List())
        return false;
    // Message numbers start at 1, the cached sizes at index 0.
    if (n < 1 || size_t(n) > m_sizes.size())
        return false;
    *size = m_sizes[size_t(n - 1)];
    return true;
}

bool CPop3Connection::GetMessageID(int n, QString* id)
{
    if (!m_idsListed && !UIDL())
        return false;
    if (n < 1 || n > m_ids.size())
        return false;
    *id = m_ids[n - 1];
    return true;
}

bool CPop3Connection::Retrieve(int n, QByteArray* text)
{
    // The listed size only spares buffer growth, so it is used when already known and never
    // fetched for it. It is capped at 1 << 24; 0 starts small and grows.
    const int size = m_sizesListed && n >= 1 && size_t(n) <= m_sizes.size() ? int(std::min<uint32_t>(m_sizes[size_t(n - 1)], 1 << 24)) : 0;
    return SendCommand("RETR " + QByteArray::number(n) + "\r\n") && ReadReturnResponse(text, size);
}

bool CPop3Connection::GetMessageHeader(int n, QByteArray* text)
{
    return SendCommand("TOP " + QByteArray::number(n) + " 0\r\n") && ReadReturnResponse(text, 0);
}

bool CPop3Connection::Delete(int n)
{
    // The sizes are fetched before the first deletion because LIST leaves out messages marked as
    // deleted, and with such a gap position n - 1 would no longer be message n.
    if (!m_sizesListed && !List())
        return false;
    return CommandAndReply("DELE " + QByteArray::number(n) + "\r\n");
}

bool CPop3Connection::Reset()
{
    return CommandAndReply("RSET\r\n");
}

bool CPop3Connection::Noop()
{
    return CommandAndReply("NOOP\r\n");
}

// ---- SMTP -------------------------------------------------------------------------------

bool CPop3Connection::ReadSmtpReply(QByteArray* reply)
{
    // Joins parts until the last line has no '-' after its code. "250-a" and "250 b" may arrive in
    // one part or in two; either way the line end between them is kept and "250 b" ends the reply.
    // The limit stops a server that keeps sending continuation lines.
    reply->clear();
    const qsizetype limit = MaxReplyBytes();
    for (;;) {
        QByteArray part;
        const bool ok = ReadResponse(&part, 1000, "\r\n", 4096, false);
        if (!reply->isEmpty())
            *reply += "\r\n";
        *reply += part;
        if (!ok || !ReplyContinues(*reply))
            return ok;
        if (reply->size() > limit)
            return false;
    }
}

// The code is compared with the start of the whole reply, so its first line decides. An empty
// reply matches no code.
bool CPop3Connection::CheckSmtpReply(const QByteArray& code)
{
    QByteArray reply;
    ReadSmtpReply(&reply);
    return StartsWithNoCase(reply, code);
}

bool CPop3Connection::SendSmtpLine(const QByteArray& line, const QByteArray& expect)
{
    return m_socket.Send(line.constData(), int(line.size()), m_timeout) && CheckSmtpReply(expect);
}

bool CPop3Connection::Greet()
{
    const QByteArray name = HeloName();
    const QByteArray ehlo = "EHLO " + name + "\r\n";
    QByteArray reply;
    if (!m_socket.Send(ehlo.constData(), int(ehlo.size()), m_timeout) || !ReadSmtpReply(&reply))
        return false;
    if (reply.startsWith("250"))
        return true;
    // A server without the extensions refuses EHLO (5xx) and still takes HELO.
    return reply.startsWith('5') && SendSmtpLine("HELO " + name + "\r\n", "250");
}

// Expects 220, then the greeting, then the login as three exchanges: 334 asks for the user, 334
// again for the password, 235 accepts. An empty user skips the login. Any refusal ends the
// session.
bool CPop3Connection::ConnectSmtp(const QString& host, const QString& user, const QString& password, uint16_t port)
{
    if (HasLineBreak(host) || HasLineBreak(user) || HasLineBreak(password)) {
        SetLastError(WSAEINVAL);
        return false;
    }
    if (!m_socket.Connect(host, port))
        return false;
    m_connected = true;
    bool ok = CheckSmtpReply("220") && Greet();
    if (ok && !user.isEmpty()) {
        ok = SendSmtpLine("AUTH LOGIN\r\n", "334") &&
             SendSmtpLine(Base64Line(platform::ToAnsi(user)) + "\r\n", "334") &&
             SendSmtpLine(Base64Line(platform::ToAnsi(password)) + "\r\n", "235");
    }
    if (!ok)
        Disconnect();
    return ok;
}

bool CPop3Connection::SendMail(const QString& senderName, const QString& senderAddress, const QString& subject,
                               const QString& to1, const QString& to2, const QString& body)
{
    // Checked before anything is sent, so a bad field leaves the session open and usable. The body
    // is exempt, since DotStuffed handles its line ends.
    for (const QString* field : {&senderName, &senderAddress, &subject, &to1, &to2}) {
        if (HasLineBreak(*field)) {
            SetLastError(WSAEINVAL);
            return false;
        }
    }
    const QByteArray from = platform::ToAnsi(senderAddress);
    const QByteArray r1 = platform::ToAnsi(to1);
    const QByteArray r2 = platform::ToAnsi(to2);
    bool ok = SendSmtpLine("MAIL FROM: <" + from + ">\r\n", "250");
    // An empty recipient is left out here and in the "To:" line below, so either one may be
    // missing.
    if (ok && !r1.isEmpty())
        ok = SendSmtpLine("RCPT TO: <" + r1 + ">\r\n", "250");
    if (ok && !r2.isEmpty())
        ok = SendSmtpLine("RCPT TO: <" + r2 + ">\r\n", "250");
    ok = ok && SendSmtpLine("DATA\r\n", "354");
    if (ok) {
        QByteArray message;
        message += "From: \"" + platform::ToAnsi(senderName) + "\" <" + from + ">\r\n";
        message += "To: ";
        if (!r1.isEmpty())
            message += "<" + r1 + ">";
        if (!r1.isEmpty() && !r2.isEmpty())
            message += ", ";
        if (!r2.isEmpty())
            message += "<" + r2 + ">";
        message += "\r\n";
        message += "Date: " + DateText(platform::Clock::Now()) + "\r\n";
        message += "Subject: " + platform::ToAnsi(subject) + "\r\n";
        message += "X-Mailer: " + HeloName() + "\r\n";
        message += "X-Priority: 1 (Highest)\r\n";
        message += "MIME-Version: 1.0\r\n";
        message += "Content-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n";
        // The first CR LF ends the headers. The part declares gb2312 whatever the body holds, so
        // the bytes from ToAnsi have to be in that charset to be shown correctly.
        message += "\r\n\r\n--#BOUNDARY#\r\nContent-Type: text/plain; charset=gb2312\r\n"
                   "Content-Transfer-Encoding: 8bit\r\n\r\n";
        message += DotStuffed(platform::ToAnsi(body));
        // The lone "." that ends DATA is added after the stuffing; passed through DotStuffed it
        // would be doubled and the server would keep waiting.
        message += "\r\n\r\n--#BOUNDARY#--\r\n.\r\n";
        ok = SendSmtpLine(message, "250");
    }
    // A refusal can leave the transaction half done, so the session is closed and the caller has
    // to connect again. After success it stays open for another mail.
    if (!ok)
        Disconnect();
    return ok;
}

}  // namespace mail
