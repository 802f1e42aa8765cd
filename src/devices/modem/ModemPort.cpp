/*
 * Drives a modem on a serial device and cuts its byte stream into response frames. Init has to
 * succeed before Open, which takes the device exclusively, applies the line settings and starts a
 * reader thread; after Close a new Init is needed. Received bytes pass through ReadAvailable,
 * Receive and CutFrames, where FindFrameEnd finds the frame and SplitLines prepares the two lines
 * handed to the owner on the reader thread. Writing and closing the descriptor share m_writeLock,
 * the accumulator has a lock of its own, and an eventfd wakes the reader out of poll. DecodePdu
 * uses no port state and turns the hex digits of an SMS PDU into text fields.
 */
#include "devices/modem/ModemPort.h"
#include "devices/modem/ModemRecords.h"

#include "foundation/TextHelpers.h"
#include "platform/CodePage.h"
#include "platform/Config.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace modem {

namespace {

void LogError(const QString& text)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(text);
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A rate outside the table gives B0, which ApplyLineSettings turns into EINVAL. B0 must not reach
// the device as a speed, because there it means hang up.
speed_t SpeedOf(int baud)
{
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {
        {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
        {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
        {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Rate& r : kRates)
        if (r.baud == baud)
            return r.speed;
    return B0;
}

// Compares raw bytes, so a NUL in the pattern counts like any other byte. The caller guarantees
// that n bytes can be read at both places.
bool Matches(const char* at, const char* text, int n)
{
    return std::memcmp(at, text, size_t(n)) == 0;
}

// Position of pattern in bytes[0, length), or -1.
int IndexOf(const char* bytes, int length, const char* pattern, int from = 0)
{
    const int n = int(std::strlen(pattern));
    // A negative from counts as 0. The bound keeps each comparison inside the buffer, which has no
    // terminator to stop at.
    for (int p = std::max(from, 0); p + n <= length; ++p)
        if (Matches(bytes + p, pattern, n))
            return p;
    return -1;
}

// Just after the first "\r\n" at or after from, or -1.
int EndOfLineAfter(const char* bytes, int length, int from)
{
    const int p = IndexOf(bytes, length, "\r\n", from);
    return p < 0 ? -1 : p + 2;
}

}  // namespace

ModemPort::ModemPort() = default;

// Destroying a std::thread that is still joinable would terminate the process, so even a reader
// that has already ended on its own goes through Close. That path sleeps twice for 100 ms.
ModemPort::~ModemPort()
{
    if (m_initialised || IsOpen() || m_reader.joinable()) {
        Close();
    } else if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

// Clears flags and the owner only; device, event and thread stay as they are. A running reader
// sees m_running at its next check, on an idle line after at most one poll timeout.
void ModemPort::Reset()
{
    m_initialised = false;
    m_running = false;
    m_owner = nullptr;
}

QString ModemPort::DevicePath(int portNumber)
{
    // COM 3 looks up "Modem/COM3" and falls back to "/dev/ttyS2". An empty path makes Open fail
    // with ENOENT.
    if (portNumber <= 0)
        return {};
    return platform::Config::Value(QStringLiteral("Modem/COM%1").arg(portNumber),
                                   QStringLiteral("/dev/ttyS%1").arg(portNumber - 1))
        .toString();
}

int ModemPort::Init(int id, int portNumber, int baud, uint8_t byteSize, uint8_t parityCode, uint8_t stopBitCode)
{
    m_id = id;
    m_portNumber = portNumber;
    m_baud = baud;
    m_byteSize = byteSize;
    m_parityCode = parityCode;
    m_stopBitCode = stopBitCode;
    // ClosePort keeps the event, so a repeated Init reuses it instead of leaking a descriptor. The
    // line values stored above take effect at the next ApplyLineSettings.
    if (m_wakeFd < 0) {
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0) {
            m_lastError = errno;
            return 0;
        }
    }
    m_initialised = true;
    m_closing = false;
    m_dtrEnable = true;
    m_rtsEnable = true;
    return 1;
}

int ModemPort::Open()
{
    if (!m_initialised || m_wakeFd < 0 || IsOpen())
        return 0;
    // Assigning to a joinable std::thread terminates the process, so the old thread is joined
    // before m_reader is used again.
    StopReader();   // a reader that ended on a line error
    int result = 0;
    const QByteArray path = QFile::encodeName(DevicePath(m_portNumber));
    // O_NONBLOCK keeps open from waiting for a carrier and makes later reads and writes return
    // EAGAIN, which the polling loops rely on. O_NOCTTY keeps the modem from becoming the
    // controlling terminal.
    const int fd = path.isEmpty() ? -1 : ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = path.isEmpty() ? ENOENT : errno;
        return 0;
    }
    // Exclusive: no second open of the device while we hold it.
    if (::ioctl(fd, TIOCEXCL) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        m_lastError = errno;
        ::close(fd);
        return 0;
    }
    ::tcflush(fd, TCIOFLUSH);
    // A wake-up left over from an earlier StopReader would end the new reader at its first poll.
    // The event is non-blocking, so the loop stops once the counter is zero.
    uint64_t drained;
    while (::read(m_wakeFd, &drained, sizeof drained) > 0) {
    }
    m_fd = fd;
    {
        // Bytes of an earlier connection must not run into the new data. m_scan describes
        // m_accumulator[0, m_fill), so both are reset together.
        std::lock_guard lock(m_accumulatorLock);
        m_fill = 0;
        m_scan = FrameScan();
    }
    if (ApplyLineSettings()) {
        // Set before the thread starts, because ReaderThread tests it first and would return at
        // once.
        m_running = true;
        try {
            m_reader = std::thread(&ModemPort::ReaderThread, this);
            int bits = TIOCM_DTR;
            ::ioctl(fd, TIOCMBIS, &bits);   // a pseudo-terminal has no modem lines
            result = 1;
        } catch (const std::system_error&) {
            m_running = false;
            CloseDevice();
        }
    } else {
        m_running = false;
        CloseDevice();
    }
    bool ok = false;
    const int settle = platform::Config::Value(QStringLiteral("Modem/SettleMs"), 2000).toInt(&ok);
    // Runs after a failed line setup too, so the caller is blocked for the settle time either way.
    // The reader is already working meanwhile, and frames can reach the owner before Open returns.
    Sleep(ok ? std::clamp(settle, 0, 10000) : 2000);
    m_closing = false;
    return result;
}

// Starts from the device's current settings and changes them in a local copy, so a rejected baud
// rate leaves the device untouched. Needs an open device: with m_fd at -1 tcgetattr fails and the
// result is 0.
int ModemPort::ApplyLineSettings()
{
    const int fd = m_fd.load();
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        m_lastError = errno;
        return 0;
    }
    ::cfmakeraw(&tio);
    if (m_baud > 0) {
        const speed_t speed = SpeedOf(m_baud);
        if (speed == B0) {
            m_lastError = EINVAL;
            return 0;
        }
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
    }
    // The cases below only set bits, so the old values have to go first. Byte size 7 with parity
    // code 2 and stop bit code 0 then gives CS7 | PARENB.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (m_byteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
    }
    switch (m_parityCode) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 (mark) together with PARODD, 0 (space) without it.
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (m_stopBitCode == 1 || m_stopBitCode == 2)
        tio.c_cflag |= CSTOPB;
    // CLOCAL ignores the carrier line, so a modem that is not connected can still be talked to;
    // without CREAD nothing would be received.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        m_lastError = errno;
        return 0;
    }
    int bits = TIOCM_DTR;
    ::ioctl(fd, m_dtrEnable ? TIOCMBIS : TIOCMBIC, &bits);
    bits = TIOCM_RTS;
    ::ioctl(fd, m_rtsEnable ? TIOCMBIS : TIOCMBIC, &bits);
    return 1;
}

// The order matters. m_closing first makes writers and the reader give up, the pause gives them
// time to notice, and ClosePort stops the reader before the event it polls is closed.
int ModemPort::Close()
{
    m_closing = true;
    Sleep(100);
    ClosePort();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    m_initialised = false;
    Sleep(100);
    m_closing = false;
    return 1;
}

void ModemPort::StopReader()
{
    if (!m_reader.joinable())
        return;
    // The owner may close the port from inside ParseResponse, and a thread cannot join itself.
    // ClosePort has cleared m_running by then, so the detached thread leaves its loop after the
    // callback; the object has to outlive that.
    if (m_reader.get_id() == std::this_thread::get_id()) {
        m_reader.detach();
        return;
    }
    // Without this the join could wait for the reader's poll to time out. The count stays in the
    // event until the next Open drains it.
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
    }
    m_reader.join();
}

int ModemPort::ClosePort()
{
    // Cleared before StopReader so that a reader busy with incoming data leaves as well.
    // m_initialised and the event remain, so Open can follow without another Init.
    m_running = false;
    StopReader();
    if (!IsOpen())
        return 0;
    CloseDevice();
    return 1;
}

void ModemPort::CloseDevice()
{
    // Waits for a write in progress, so the descriptor is not closed, and its number not reused,
    // under the writer.
    std::lock_guard lock(m_writeLock);
    // The reader after a line error and a closing thread may both get here; the exchange lets one
    // of them close the descriptor, and the other finds -1.
    const int fd = m_fd.exchange(-1);
    if (fd < 0)
        return;
    int bits = TIOCM_DTR;
    ::ioctl(fd, TIOCMBIC, &bits);
    ::tcflush(fd, TCIOFLUSH);
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

int ModemPort::WaitWritable(int fd)
{
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, kPollMs);
}

// Writes as much of data as the device takes, polling a full queue up to kWritePolls times.
// -1 when the first write failed other than by a full queue; otherwise 1 and *written.
int ModemPort::WriteLocked(int fd, const char* data, int length, int* written)
{
    *written = 0;
    // Counts over the whole call and is not reset by progress: 200 waits of at most 15 ms limit
    // the waiting to about 3 seconds.
    int polls = 0;
    bool first = true;
    while (*written < length) {
        const ssize_t n = ::write(fd, data + *written, size_t(length - *written));
        if (n > 0) {
            *written += int(n);
            first = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            m_lastError = errno;
            return first ? -1 : 1;
        }
        // A full queue counts as a started write, so a hard error after it returns 1 with the
        // partial count instead of -1.
        first = false;
        if (++polls > kWritePolls || m_closing)
            break;
        WaitWritable(fd);
    }
    return 1;
}

int ModemPort::Write(QByteArrayView text, int length)
{
    if (!m_initialised || m_closing)
        return 0;
    // A length beyond the text is cut to its size: "AT\r" is written whole for length 0 or 10, and
    // as "AT" for length 2.
    int n = length > 0 ? std::min<int>(length, int(text.size())) : int(text.size());
    std::lock_guard lock(m_writeLock);
    const int fd = m_fd.load();
    if (fd < 0)
        return 0;
    int written = 0;
    return WriteLocked(fd, text.data(), n, &written) < 0 ? 0 : 1;
}

int ModemPort::WriteLong(QByteArrayView text)
{
    if (!m_initialised)
        return -1;
    if (m_closing)
        return 0;
    std::lock_guard lock(m_writeLock);
    const int fd = m_fd.load();
    if (fd < 0)
        return 0;
    int done = 0;
    const int total = int(text.size());
    // A round that finds no room also uses up an attempt, after one wait of at most 15 ms. Empty
    // text skips the loop and returns 1.
    for (int attempt = 0; attempt < kWriteLongAttempts && done < total; ++attempt) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
            queued = 0;
        // With an empty queue, 5000 bytes go out as 4091 first; if 4000 of those are still queued
        // at the next attempt, the room is 91 and the chunk shrinks to that.
        const int room = std::max(kWriteLongRoom - queued, 0);
        const int chunk = std::min(room, total - done);
        if (chunk == 0) {
            WaitWritable(fd);
            continue;
        }
        int written = 0;
        if (WriteLocked(fd, text.data() + done, chunk, &written) < 0)
            return 0;
        done += written;
    }
    return done == total ? 1 : 0;
}

// Returns 0 for no data, no device and a failed read alike, so ReaderThread tells a lost line by
// combining this result with poll's flags.
int ModemPort::ReadAvailable(char* buffer, int maximum)
{
    if (!m_initialised)
        return -1;
    const int fd = m_fd.load();
    if (fd < 0 || maximum <= 0)
        return 0;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0)
        return 0;
    const int want = std::min(waiting, maximum);
    for (int polls = 0; polls <= kWritePolls; ++polls) {
        const ssize_t n = ::read(fd, buffer, size_t(want));
        if (n >= 0)
            return int(n);
        if (errno != EAGAIN && errno != EINTR)
            return 0;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, kPollMs);
    }
    return 0;
}

void ModemPort::ReaderThread()
{
    bool error = false;
    // Kept for the whole run: Open stops this thread before it opens another descriptor.
    const int fd = m_fd.load();
    char chunk[kQueueBytes];
    while (m_running && !m_closing) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // The timeout makes the loop look at m_running and m_closing again even when nobody writes
        // the event, as after Reset.
        const int ready = ::poll(fds, 2, 1000);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            error = true;
            break;
        }
        // A stop request goes before data that arrived at the same time.
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            int got = 0;
            while (!m_closing && m_running) {
                int room;
                {
                    std::lock_guard lock(m_accumulatorLock);
                    // Limits a read to what the accumulator can still take, so that a long burst
                    // is framed piece by piece.
                    room = kQueueBytes - m_fill;
                }
                const int n = ReadAvailable(chunk, std::max(room, 1));
                if (n <= 0)
                    break;
                got += n;
                Receive(QByteArrayView(chunk, n));
            }
            // Polls again even when a hang-up was flagged along with the data, so bytes still
            // waiting are read before the line counts as gone.
            if (got > 0)
                continue;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL | POLLIN)) {
            // Readable without bytes, hung up or failed: the line is gone.
            error = true;
            break;
        }
    }
    if (error) {
        // From here IsOpen() is false and writes return 0. The thread itself is left for a later
        // StopReader to join.
        m_running = false;
        CloseDevice();
    }
}

void ModemPort::Receive(QByteArrayView bytes)
{
    // Stays locked through CutFrames and so through the owner's ParseResponse. The mutex is not
    // recursive: from there the owner may write, but must not call Receive, Pending or Open.
    std::lock_guard lock(m_accumulatorLock);
    while (!bytes.isEmpty()) {
        const int room = kQueueBytes - m_fill;
        const int n = std::min<int>(room, int(bytes.size()));
        std::memcpy(m_accumulator + m_fill, bytes.data(), size_t(n));
        m_fill += n;
        bytes = bytes.sliced(n);
        if (m_fill >= 4)
            CutFrames();
        // With the accumulator full the next round would have no room and the loop would never
        // end. Of 5000 bytes without a frame end, 4096 are dropped and 904 stay.
        if (m_fill == kQueueBytes) {
            // Full without a frame end: nothing could ever complete a frame here.
            LogError(QStringLiteral("modem: %1 bytes without a frame end dropped").arg(m_fill));
            m_fill = 0;
            m_scan = FrameScan();
        }
    }
}

QByteArray ModemPort::Pending() const
{
    std::lock_guard lock(m_accumulatorLock);
    return QByteArray(m_accumulator, m_fill);
}

// Called with m_accumulatorLock held. One chunk can complete several frames, hence the loop.
void ModemPort::CutFrames()
{
    int start = 0;
    int end;
    while (m_fill > 0 && (end = FindFrameEnd(m_accumulator, m_fill, &start, m_scan)) > 0) {
        // Copied before the memmove overwrites it. Bytes in front of start are removed with the
        // frame but are not part of it.
        const QByteArray frameBytes(m_accumulator + start, end - start);
        std::memmove(m_accumulator, m_accumulator + end, size_t(m_fill - end));
        m_fill -= end;
        m_scan = FrameScan();   // the bytes moved: what is left is searched afresh
        const QString frame = platform::FromAnsi(frameBytes);
        QString line1;
        QString line2;
        ModemPortOwner* owner = m_owner.load();
        // A frame without any line content is dropped without a call to the owner.
        if (SplitLines(frame, end - start, line1, line2) && owner)
            owner->ParseResponse(line1, line2, frame, end);
    }
}

int ModemPort::FindFrameEnd(const char* b, int length, int* start)
{
    FrameScan scan;
    return FindFrameEnd(b, length, start, scan);
}

// Walks the data and returns at the first position where a rule matches. For "\r\n^CEND:1\r\n" the
// call line is found when i is 7: start is 2 and the result 11, so the leading line break is left
// out of the frame.
int ModemPort::FindFrameEnd(const char* b, int length, int* start, FrameScan& scan)
{
    *start = 0;
    // Only the last two letters before the line break are compared: "ERROR\r\n" ends a frame
    // through "OR", and so does any other line with that ending.
    static const char* const kEndings[] = {"OK\r\n", "OR\r\n", "NG\r\n", "ER\r\n", "NE\r\n", "SY\r\n", "\r\n> "};
    static const char* const kCallLines[] = {"^CONF", "^CONN", "^CEND", "^ORIG", "+CLIP"};
    static_assert(std::size(kCallLines) == sizeof(FrameScan::callFound) / sizeof(int));
    // The fourth byte is a NUL that must have been received, since all four are compared.
    static const char kPromptZero[4] = {'\n', '>', ' ', '\0'};
    constexpr int kCallLineBytes = 5;
    // Call-state and caller-id lines count anywhere in the received data: the first kind
    // present decides, once its line has ended. Each kind's first place is kept, so that more
    // data is only searched where it is new.
    const auto callLine = [&](int* callStart) {
        // Steps back four bytes so that a name split between two chunks is found: after 10
        // searched bytes the search goes on at 6.
        const int from = std::max(0, scan.callSearched - (kCallLineBytes - 1));
        for (size_t k = 0; k < std::size(kCallLines); ++k) {
            if (scan.callFound[k] < 0)
                scan.callFound[k] = IndexOf(b, length, kCallLines[k], from);
        }
        scan.callSearched = length;
        // The order of the table decides, not the place in the data. With "+CLIP" at 2 and "^CONF"
        // at 40 the result depends on the "^CONF" line alone, even while that line is unfinished.
        for (size_t k = 0; k < std::size(kCallLines); ++k) {
            if (scan.callFound[k] < 0)
                continue;
            *callStart = scan.callFound[k];
            // Later data can bring a kind that stands earlier in the table; the search for the
            // line end then starts anew behind that name.
            if (scan.callChosen != int(k)) {
                scan.callChosen = int(k);
                scan.lineSearched = scan.callFound[k] + kCallLineBytes;
            }
            const int end = EndOfLineAfter(b, length, scan.lineSearched);
            // The last byte is searched again next time, because it may be a "\r" whose "\n" has
            // yet to arrive.
            scan.lineSearched = std::max(scan.lineSearched, length - 1);
            return end;
        }
        return -1;
    };
    // The call lines are looked at once eight bytes are there, before the ends 1-3 further on.
    const int resume = scan.scanned >= 8 ? scan.scanned : 0;
    // A resumed search no longer passes i == 7, so the call lines are checked here. After 20 bytes
    // the loop goes on at 20, and the windows below reach back far enough to catch an ending split
    // at that point.
    if (resume > 0) {
        int callStart = 0;
        const int callEnd = callLine(&callStart);
        if (callEnd > 0) {
            *start = callStart;
            return callEnd;
        }
    }
    for (int i = resume; i < length; ++i) {
        // 1: the echo of a voice dial command.
        if (i >= 2 && b[i - 1] == ';' && b[i] == '\r')
            return i + 1;
        // 2: final result codes and the text prompt.
        if (i >= 4) {
            const char* w = b + i - 3;
            for (const char* e : kEndings)
                if (Matches(w, e, 4))
                    return i + 1;
            if (Matches(w, kPromptZero, 4))
                return i + 1;
        }
        // 3: error lines with a code, and new-message indications.
        if (i >= 11 && b[i - 1] == '\r' && b[i] == '\n') {
            // The window is the last 11 bytes with fixed places: "ERROR: 10\r\n" fits the first
            // test with a two-digit code, "RROR: 500\r\n" the second with three digits.
            const char* w = b + i - 10;
            if (Matches(w, "ERROR:", 6) || Matches(w, "RROR: ", 6))
                return i + 1;
            // Again two widths: I: "SM",5 fits with a one-digit index and : "SM",12 with two
            // digits, each followed by the line break.
            bool indication = false;
            for (const char* store : {"\"SM\"", "\"ME\"", "\"MT\""}) {
                if ((Matches(w, "I: ", 3) && Matches(w + 3, store, 4)) || (Matches(w, ": ", 2) && Matches(w + 2, store, 4)))
                    indication = true;
            }
            if (indication) {
                // A finished "+CMGS" line anywhere in the data sets the end instead. If +CMTI:
                // "SM",5 and its line break take 15 bytes and "+CMGS: 7\r\n" follows, the frame
                // ends at 25 and holds both.
                const int p = IndexOf(b, length, "+CMGS");
                const int after = p < 0 ? -1 : EndOfLineAfter(b, length, p + 5);
                return after > 0 ? after : i + 1;
            }
        }
        // 4: call-state and caller-id lines.
        if (i == 7) {
            int callStart = 0;
            const int callEnd = callLine(&callStart);
            if (callEnd > 0) {
                *start = callStart;
                return callEnd;
            }
        }
    }
    scan.scanned = length;
    return -1;
}

// Runs of separators count as one, so empty lines are skipped: "AT+CSQ\r\r\n+CSQ: 20,0\r\n" gives
// "AT+CSQ" and "+CSQ: 20,0". Lines after the second are ignored.
int ModemPort::SplitLines(QStringView text, int count, QString& line1, QString& line2)
{
    line1.clear();
    line2.clear();
    int line = 0;   // 0 collecting line 1, 1 collecting line 2
    bool inRun = false;
    bool firstEnded = false;
    for (int i = 0; i < count; ++i) {
        // CutFrames passes a count of bytes, while decoding can make the text shorter; the missing
        // places read as NUL and act as separators.
        const QChar c = i < text.size() ? text[i] : QChar(0);
        // The last position ends a line whatever it holds: "\r\n> " with count 4 gives ">" as the
        // first line.
        const bool separator = c == u'\r' || c == u'\n' || c.unicode() == 0 || i == count - 1;
        if (separator) {
            if (inRun) {
                inRun = false;
                if (line == 0) {
                    firstEnded = true;
                    line = 1;
                } else {
                    break;
                }
            }
            continue;
        }
        inRun = true;
        QString& target = line == 0 ? line1 : line2;
        const int limit = line == 0 ? kLine1Chars : kLine2Chars;
        if (target.size() < limit)
            target.append(c);
    }
    return firstEnded ? 1 : 0;
}

int ModemPort::FindText(QByteArrayView text, QByteArrayView pattern, int length)
{
    if (pattern.isEmpty())
        return 0;
    // length limits where a match may start, not where it ends: "CD" in "ABCD" gives 3 for length
    // 3, and 0 for length 2.
    const qsizetype n = length > 0 ? std::min<qsizetype>(length, text.size()) : text.size();
    for (qsizetype p = 0; p < n && p + pattern.size() <= text.size(); ++p)
        if (text.sliced(p, pattern.size()) == pattern)
            return int(p + 1);
    return 0;
}

// ---------------------------------------------------------------------------------------
// PDU decoding

namespace {

constexpr int kTextChars = 511;

// Reads hex digits of a PDU front to back; nothing is read past the end.
class HexReader {
public:
    explicit HexReader(QStringView pdu) : m_pdu(pdu) {}
    int Octet()
    {
        const int v = HexPairToInt(Take(2));
        return v;
    }
    QStringView Take(qsizetype digits)
    {
        // Asking for more than is left yields the rest, and a negative count yields nothing. A
        // wrong length inside the PDU therefore shortens fields but cannot move the position past
        // the end.
        const qsizetype n = std::clamp<qsizetype>(digits, 0, m_pdu.size() - m_pos);
        const QStringView part = m_pdu.sliced(m_pos, n);
        m_pos += n;
        return part;
    }
    void Skip(qsizetype digits) { Take(digits); }
    qsizetype Remaining() const { return m_pdu.size() - m_pos; }

private:
    QStringView m_pdu;
    qsizetype m_pos = 0;
};

// Semi-octet digits: pairs swapped, a trailing 'F' pad dropped.
QString SemiOctets(QStringView digits)
{
    // "2143F5" becomes "12345F" and then "12345"; the pad fills up numbers with an odd count of
    // digits.
    QString text = digits.toString();
    SwapCharPairs(text);
    if (text.endsWith(u'F') || text.endsWith(u'f'))
        text.chop(1);
    return text;
}

QString TimeStamp(QStringView digits)
{
    QString t = digits.toString();
    SwapCharPairs(t);
    auto two = [&](int i) { return t.mid(2 * i, 2); };
    // Six of the seven pairs are shown; the last one, the time zone, is left out. Missing digits
    // leave empty fields between the separators.
    return two(0) + u'.' + two(1) + u'.' + two(2) + u' ' + two(3) + u':' + two(4) + u':' + two(5);
}

QString StatusText(int status)
{
    switch (status) {
    case 0x00: return QStringLiteral("状态报告:发送成功!");
    case 0x30: return QStringLiteral("状态报告:发送暂缓!");
    case 0x41: return QStringLiteral("状态报告:无此号码!");
    case 0x46: return QStringLiteral("状态报告:发送失败!");
    case 0x62: return QStringLiteral("状态报告:发送超时!");
    default: return QStringLiteral("状态报告:未知状态!");
    }
}

}  // namespace

int ModemPort::DecodePdu(QStringView pdu, int* statusReport, QString* address, QString* text, QString* timeStamp,
                         QString* serviceCentre)
{
    HexReader r(pdu);
    QString centre;
    QString number;
    QString body;
    QString stamp;
    int report = 0;

    const int centreLength = r.Octet();
    if (centreLength >= 1) {
        const int type = r.Octet();
        // The length counts octets including the type just read: 7 leaves 12 digits for the
        // number.
        centre = (type == 0x91 ? QStringLiteral("+") : QString()) + SemiOctets(r.Take(2 * centreLength - 2));
    }
    const QStringView firstOctetDigits = r.Take(2);
    const int firstOctet = HexPairToInt(firstOctetDigits);
    const bool submit = (firstOctet & 0x01) != 0;
    // Compares the digits themselves, so a first octet with other bits set takes the message path.
    const bool status = firstOctetDigits == u"06";
    if (submit || status)
        r.Skip(2);   // message reference
    const int digits = r.Octet();
    const int type = r.Octet();
    // This length counts digits, not octets: 11 digits occupy 12 places, the pad included.
    number = (type == 0x91 ? QStringLiteral("+") : QString()) + SemiOctets(r.Take(digits + (digits & 1)));

    if (status) {
        r.Skip(14);   // the service centre's time stamp
        stamp = TimeStamp(r.Take(14));
        body = StatusText(r.Octet());
        report = 1;
    } else {
        r.Skip(2);   // protocol identifier
        const int coding = r.Octet();
        if (!submit)
            stamp = TimeStamp(r.Take(14));
        else if (centreLength >= 1)
            r.Skip(2);   // validity period
        const int length = r.Octet();
        const bool sevenBit = (coding & 0x0C) == 0;
        // For 7-bit text the length counts characters, packed eight into seven octets: 10
        // characters take 10 - 1 = 9 octets, or 18 hex digits. Otherwise it counts octets.
        const QStringView data = r.Take(sevenBit ? 2 * (length - length / 8) : 2 * length);
        if (coding & 0x08) {
            // Four digits form one UTF-16 unit, so "4F60" becomes U+4F60; an incomplete group at
            // the end is ignored.
            for (qsizetype i = 0; i + 4 <= data.size() && body.size() < kTextChars; i += 4)
                body.append(QChar(char16_t(HexPairToInt(data.sliced(i, 2)) << 8 | HexPairToInt(data.sliced(i + 2, 2)))));
        } else if (coding & 0x04) {
            body = HexToWideChars(data);
        } else if (!data.isEmpty()) {
            const QByteArray octets = HexToBytes(data);
            QByteArray septets;
            Gsm7BitDecode(octets, septets, int(octets.size()));
            // Seven characters take 7 octets, whose 56 bits have room for an eighth septet; the
            // cut to length removes it.
            septets.truncate(length);   // the fill bits of the last octet are no character
            const qsizetype end = septets.indexOf('\0');
            if (end >= 0)
                septets.truncate(end);
            body = platform::FromAnsi(septets);
        }
    }
    // Each output may be null when the caller has no use for it.
    if (statusReport)
        *statusReport = report;
    if (address)
        *address = number.left(kNumberChars);
    if (text)
        *text = body.left(kTextChars);
    if (timeStamp)
        *timeStamp = stamp.left(kNumberChars);
    if (serviceCentre)
        *serviceCentre = centre.left(kNumberChars);
    return 1;
}

}  // namespace modem
