/*
 * Drives a GSM modem with AT commands from a worker thread that handles one queued request at a
 * time. A handler clears its flag, writes a command and polls the flag. The port's reader thread
 * meanwhile enters ParseResponse, recognises the echoed command, and either writes the next
 * command of a chain or sets the flag. The two threads share the strings under m_stateLock and the
 * remaining state through atomics. An open request has to succeed before reading, sending or
 * deleting can, and Quit cuts short every wait.
 */
#include "devices/modem/CSendThread.h"

#include "devices/modem/WindowRegistry.h"
#include "foundation/TextHelpers.h"
#include "platform/CodePage.h"
#include "platform/RecordBytes.h"

#include <chrono>
#include <memory>

namespace modem {

namespace {

// Ends the PDU typed after AT+CMGS and makes the modem send it.
constexpr char16_t kCtrlZ = 26;
constexpr int kModelChars = 31;

// A modem's refusal: "ERROR", or an error line with a code.
bool IsErrorLine(const QString& line)
{
    return line == u"ERROR" || line.startsWith(u"+CME ERROR") || line.startsWith(u"+CMS ERROR");
}

// Address digits: type, semi-octets swapped with an 'F' pad for an odd count.
struct Address {
    QString type;
    QString digits;   // without the pad
    QString swapped;  // with the pad, pairs swapped
};

// Type 91 marks an international number, 81 one of unknown type. "+12345" gives type 91 and digits
// "12345", which are padded to "12345F" and swapped to "2143F5".
Address MakeAddress(const QString& number)
{
    Address a;
    const bool international = number.startsWith(u'+');
    a.type = international ? QStringLiteral("91") : QStringLiteral("81");
    a.digits = international ? number.mid(1) : number;
    a.swapped = a.digits;
    if (a.swapped.size() % 2)
        a.swapped.append(u'F');
    SwapCharPairs(a.swapped);
    return a;
}

QString Hex2(int value)
{
    return QString::asprintf("%02X", value & 0xFF);
}

}  // namespace

CSendThread::CSendThread()
{
    m_port.Reset();
    ResetState();
}

CSendThread::~CSendThread()
{
    Quit();
}

bool CSendThread::CreateThread()
{
    // The lock keeps the assignment of m_thread apart from the joinable test in PostThreadMessage.
    // m_quit is not cleared again, so a worker that has ended cannot be restarted.
    std::lock_guard lock(m_queueLock);
    if (m_thread.joinable() || m_quit)
        return false;
    try {
        m_thread = std::thread(&CSendThread::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool CSendThread::PostThreadMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    const Message m{message, wParam, lParam};
    {
        std::lock_guard lock(m_queueLock);
        // Quit sets m_quit under the same lock, so a message is either queued in time for
        // ExitInstance to free it or refused and freed below.
        if (m_thread.joinable() && !m_quit) {
            m_queue.push_back(m);
            m_queueSignal.notify_one();
            return true;
        }
    }
    Free(m);
    return false;
}

// Only these two messages carry a heap record; in WM_MODEM_DELETE, wParam is a plain index.
void CSendThread::Free(const Message& m)
{
    if (m.message == WM_MODEM_OPEN)
        delete reinterpret_cast<ModemOpenRequest*>(m.wParam);
    else if (m.message == WM_MODEM_SEND)
        delete reinterpret_cast<ModemSendRequest*>(m.wParam);
}

void CSendThread::Quit()
{
    {
        std::lock_guard lock(m_queueLock);
        m_quit = true;
        m_queueSignal.notify_all();
    }
    // The worker cannot join itself, so when it calls Quit it only sets the flag and Run finishes
    // on its own. If no thread was ever started, the cleanup runs right here.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    else if (!m_thread.joinable())
        ExitInstance();
}

void CSendThread::Run()
{
    for (;;) {
        Message m;
        {
            std::unique_lock lock(m_queueLock);
            m_queueSignal.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            // Quit wins over waiting messages; those stay in the queue for ExitInstance to free.
            if (m_quit)
                break;
            m = m_queue.front();
            m_queue.pop_front();
        }
        // Runs without the queue lock, because a handler may wait for many seconds and posting
        // must not block meanwhile.
        Dispatch(m);
    }
    ExitInstance();
}

void CSendThread::Dispatch(const Message& m)
{
    switch (m.message) {
    case WM_MODEM_OPEN: OnOpen(reinterpret_cast<ModemOpenRequest*>(m.wParam)); break;
    case WM_MODEM_READ_ALL: OnReadAll(); break;
    case WM_MODEM_SEND: OnSend(reinterpret_cast<ModemSendRequest*>(m.wParam)); break;
    case WM_MODEM_DELETE: OnDelete(int(m.wParam)); break;
    case WM_MODEM_DELETE_ALL: OnDeleteAll(); break;
    default: break;
    }
}

void CSendThread::ExitInstance()
{
    // Both Run and Quit can get here; the exchange lets the cleanup happen once.
    if (m_exited.exchange(true))
        return;
    std::deque<Message> dropped;
    {
        std::lock_guard lock(m_queueLock);
        dropped.swap(m_queue);
    }
    for (const Message& m : dropped)
        Free(m);
    Shutdown();
}

void CSendThread::Shutdown()
{
    m_exit = true;
    // Longer than two polling steps of 100 ms, so a Pause on the reader thread can notice m_exit
    // before the port closes.
    std::this_thread::sleep_for(std::chrono::milliseconds(240));
    m_port.Close();
}

// Returns to the defaults before each open. m_quit is left alone, so a Quit that has already come
// still counts in Ending. With m_capacity at 0, deletes are refused until the modem has reported
// its storage size.
void CSendThread::ResetState()
{
    {
        std::lock_guard lock(m_stateLock);
        m_serviceCentre.clear();
        m_pduBuffer.clear();
        m_text.clear();
        m_number.clear();
        m_modelName.clear();
    }
    m_window = 0;
    m_timeout = 20;
    m_portNumber = 1;
    m_cookie = 0;
    m_statusReport = false;
    m_flash = false;
    m_busy = false;
    m_open = false;
    m_part = 0;
    m_lastPartResult = 0;
    m_deleteResult = 100;
    m_capacity = 0;
    m_readIndex = 0;
    m_readCount = 0;
    m_readAll = false;
    m_indicationIndex = 0;
    m_exit = false;
    m_initialised = false;
    m_sendDone = false;
    m_readAllDone = false;
    m_deleteDone = false;
}

QString CSendThread::ModelName() const
{
    std::lock_guard lock(m_stateLock);
    return m_modelName;
}

bool CSendThread::WaitFor(const std::atomic<bool>& flag, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        // The flag is tested before the clock, so a flag already set counts even with a timeout of
        // 0.
        if (flag)
            return true;
        if (Ending() || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

void CSendThread::Pause(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Ending()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        // Sleeps in steps of at most 100 ms so that Quit is noticed quickly: 250 ms becomes about
        // 100, 100 and 50.
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kPollMs)));
    }
}

void CSendThread::WriteCommand(const QString& command)
{
    m_port.Write(platform::ToAnsi(command));
}

void CSendThread::PostResult(unsigned message, int cookie, platform::LPARAM value)
{
    // Window 0 means nobody is listening. The cookie from the open request lets the window tell
    // which session a result belongs to.
    if (const int32_t window = m_window.load())
        WindowRegistry::Post(window, message, platform::WPARAM(cookie), value);
}

template <typename Record>
void CSendThread::PostCopy(unsigned message, const Record& record)
{
    const int32_t window = m_window.load();
    if (!window)
        return;
    // The window owns the copy: the message event frees it once handled.
    auto* copy = new Record(record);
    WindowRegistry::Post(window, message, platform::WPARAM(m_cookie.load()), platform::LPARAM(copy),
                         [copy] { delete copy; });
}

// ---------------------------------------------------------------------------------------
// Requests

void CSendThread::OnOpen(ModemOpenRequest* raw)
{
    const std::unique_ptr<ModemOpenRequest> request(raw);
    if (!request)
        return;
    ResetState();
    m_port.SetOwner(this);
    if (m_port.IsOpen())
        m_port.Close();

    const ModemOpenRequest r = *request;
    {
        std::lock_guard lock(m_stateLock);
        m_serviceCentre = PRAVLEN_WIDE(r, ModemOpenRequest, ServiceCentre);
    }
    m_window = r.Window;
    m_timeout = r.TimeoutSeconds;
    m_portNumber = r.Port;
    m_cookie = r.Cookie;

    if (!m_port.Init(0, r.Port, r.Baud, 8, 255, 255) || !m_port.Open()) {
        PostResult(WM_MODEM_OPENED, r.Cookie, -1);
        return;
    }
    m_open = true;
    Pause(50);
    // The leading Ctrl-Z ends a message entry the modem may still be in, where it would take
    // commands as text. AT&F0 restores factory settings, so E1 and +CMGF=0 must follow it:
    // ParseResponse needs the echo to recognise replies, and the messages are exchanged as PDUs.
    // AT+CPMS? comes last because its reply starts the chain that sets m_initialised.
    const QString commands[] = {
        QString(QChar(kCtrlZ)) + QStringLiteral("ATZ\r"),
        QStringLiteral("AT\rAT&F0 E1 +CMGF=0\r"),
        QStringLiteral("AT+CNMI=1,1,0,2,1\r"),
        QStringLiteral("AT+CPMS=\"MT\"\r"),
        QStringLiteral("AT+CPMS?\r"),
    };
    for (const QString& command : commands) {
        if (Ending())
            return;
        WriteCommand(command);
        Pause(50);
    }
    // Integer division comes first: a timeout of 20 waits 10 seconds, one of 15 waits 7. The
    // results are 0 for ready, -1 for a port that did not open and -3 for no complete answer in
    // time.
    if (WaitFor(m_initialised, m_timeout / 2 * 1000)) {
        PostResult(WM_MODEM_OPENED, r.Cookie, 0);
        return;
    }
    if (Ending())
        return;
    // We closed the port ourselves: sends and deletes now report it as not open.
    m_port.Close();
    m_open = false;
    PostResult(WM_MODEM_OPENED, r.Cookie, -3);
}

void CSendThread::OnReadAll()
{
    const int cookie = m_cookie;
    if (!m_open) {
        PostResult(WM_MODEM_READ_DONE, cookie, -1);
        return;
    }
    // All of this must be set before the command goes out, since the reader thread may handle the
    // reply at once. Only index 1 is requested here; ParseResponse asks for each following one.
    m_readIndex = 1;
    m_readCount = 0;
    m_readAll = true;
    m_readAllDone = false;
    WriteCommand(QStringLiteral("AT+CMGR=%1\r").arg(1));
    // One limit covers the whole pass, 60 seconds with a timeout of 20. The result is the number
    // of messages posted, or -2 when time runs out.
    const bool done = WaitFor(m_readAllDone, 3 * m_timeout * 1000);
    // Stops the chain after a timeout: ParseResponse checks this flag before requesting the next
    // index.
    m_readAll = false;
    if (!done && Ending())
        return;
    PostResult(WM_MODEM_READ_DONE, cookie, done ? m_readCount.load() : -2);
}

void CSendThread::OnSend(ModemSendRequest* raw)
{
    const std::unique_ptr<ModemSendRequest> request(raw);
    if (!request)
        return;
    ModemSendRequest r = *request;
    // Read first, because Result is also the output field and is overwritten below.
    const bool modeHundred = r.Result == kSendModeHundred;
    if (m_busy || !m_open) {
        r.Result = m_busy ? -3 : -4;
        PostCopy(WM_MODEM_SENT, r);
        return;
    }
    if (r.DelaySeconds > 0) {
        Pause(r.DelaySeconds * 1000);
        if (Ending())
            return;
    }
    {
        std::lock_guard lock(m_stateLock);
        m_text = PRAVLEN_WIDE(r, ModemSendRequest, Text);
        m_number = PRAVLEN_WIDE(r, ModemSendRequest, Number).left(kNumberChars);
    }
    m_statusReport = r.StatusReport != 0;
    m_flash = r.Flash != 0;
    m_lastPartResult = 0;
    m_part = 0;
    m_busy = true;
    // Cleared before the first part, as an empty text sets it again inside SendNextPart.
    m_sendDone = false;
    // Sends only part 1; the reader thread sends the others as the modem answers each one.
    SendNextPart();
    if (WaitFor(m_sendDone, m_timeout * 1000)) {
        // SendNextPart counts one past the last part before it reports the end, so three parts
        // leave m_part at 4 and give Result 3. An empty text leaves it at 1 and gives 0.
        if (m_lastPartResult == -1)
            r.Result = -1;
        else
            r.Result = modeHundred ? kSendModeHundred : m_part - 1;
    } else {
        {
            // No further parts of this message once its time is up.
            std::lock_guard lock(m_stateLock);
            // An empty buffer no longer matches a late PDU echo, and an empty text has no parts
            // left to send.
            m_pduBuffer.clear();
            m_text.clear();
        }
        if (Ending()) {
            m_busy = false;
            return;
        }
        r.Result = -2;
    }
    PostCopy(WM_MODEM_SENT, r);
    m_busy = false;
}

void CSendThread::OnDelete(int index)
{
    const int cookie = m_cookie;
    if (!m_open) {
        PostResult(WM_MODEM_DELETED, cookie, -4);
        return;
    }
    // Storage indexes run from 1 to m_capacity. The codes are -4 for not open, -5 for a bad index,
    // -2 for no answer, and otherwise 0 or -1 as the modem accepted or refused.
    if (index < 1 || index > m_capacity) {
        PostResult(WM_MODEM_DELETED, cookie, -5);
        return;
    }
    m_deleteDone = false;
    WriteCommand(QStringLiteral("AT+CMGD=%1\r").arg(index));
    if (WaitFor(m_deleteDone, m_timeout / 2 * 1000))
        PostResult(WM_MODEM_DELETED, cookie, m_deleteResult.load());
    else if (!Ending())
        PostResult(WM_MODEM_DELETED, cookie, -2);
}

// Waits the full timeout and posts nothing; -2 means silence, which the caller must tell apart
// from the modem's refusal, -1.
int CSendThread::DeleteOne(int index)
{
    m_deleteDone = false;
    WriteCommand(QStringLiteral("AT+CMGD=%1\r").arg(index));
    return WaitFor(m_deleteDone, m_timeout * 1000) ? m_deleteResult.load() : -2;
}

void CSendThread::OnDeleteAll()
{
    const int cookie = m_cookie;
    if (!m_open || m_capacity <= 0) {
        PostResult(WM_MODEM_ALL_DELETED, cookie, -4);
        return;
    }
    const int capacity = m_capacity;
    for (int index = 1; index <= capacity; ++index) {
        const int result = DeleteOne(index);
        if (Ending())
            return;
        // A refusal does not stop the loop, but silence does, since each remaining index could
        // cost another full timeout.
        if (result == -2) {
            PostResult(WM_MODEM_ALL_DELETED, cookie, -2);
            return;
        }
    }
    PostResult(WM_MODEM_ALL_DELETED, cookie, 0);
}

// ---------------------------------------------------------------------------------------
// Sending

QString CSendThread::GetPart(const QString& text, int part, int partSize, int* partCount)
{
    QString slice;
    int count = 0;
    GetTextPart(text, slice, part, partSize, &count);
    // An empty text counts as no parts, so SendNextPart finishes without sending anything.
    if (partCount)
        *partCount = text.isEmpty() ? 0 : count;
    return slice;
}

// Called by the worker for part 1 and by the reader thread after each answer. A text of 150 units
// goes out as 70, 70 and 10; the fourth call finds 4 > 3 and reports the end. The caller must not
// hold m_stateLock, which is taken here and is not recursive.
void CSendThread::SendNextPart()
{
    const int part = ++m_part;
    QString command;
    {
        std::lock_guard lock(m_stateLock);
        int count = 0;
        const QString slice = GetPart(m_text, part, kPartChars, &count);
        if (part > count) {
            m_pduBuffer.clear();
            m_sendDone = true;
            return;
        }
        QString pdu;
        int tpduLength = 0;
        BuildSubmitPdu(m_serviceCentre, m_number, slice, &pdu, &tpduLength, m_statusReport, m_flash);
        // Stored before the command is written, because the echo of AT+CMGS makes ParseResponse
        // send this buffer.
        m_pduBuffer = pdu + QChar(kCtrlZ);
        command = QStringLiteral("AT+CMGS=%1\r").arg(tpduLength);
    }
    WriteCommand(command);
}

int CSendThread::BuildSubmitPdu(const QString& serviceCentre, const QString& number, const QString& text, QString* pdu,
                                int* tpduLength, bool statusReport, bool flash)
{
    const Address centre = MakeAddress(serviceCentre);
    // The length counts octets including the type: "2143F5" is 3 octets, plus 1, so "04".
    const QString centrePart = Hex2(int(centre.swapped.size() / 2 + 1)) + centre.type + centre.swapped;

    const Address destination = MakeAddress(number);
    QString tpdu;
    // 11 is a submit with a relative validity period; 31 adds the bit that requests a status
    // report.
    tpdu += statusReport ? QStringLiteral("31") : QStringLiteral("11");
    tpdu += QStringLiteral("00");   // message reference: the modem assigns it
    // The destination length counts digits, without the pad and not in octets: "12345" gives "05".
    tpdu += Hex2(int(destination.digits.size())) + destination.type + destination.swapped;
    tpdu += QStringLiteral("00");   // protocol identifier
    // 08 selects UCS-2; 18 also makes it class 0, which phones show at once.
    tpdu += flash ? QStringLiteral("18") : QStringLiteral("08");
    tpdu += QStringLiteral("A7");   // valid for 24 hours
    const QString units = text.left(kPartChars);
    // The length is in octets, so 70 units give 140, or "8C".
    tpdu += Hex2(int(units.size() * 2));
    for (const QChar c : units)
        tpdu += QString::asprintf("%04X", unsigned(c.unicode()));

    if (pdu)
        *pdu = centrePart + tpdu;
    // Two hex digits make an octet, and AT+CMGS leaves out the service centre part. Number
    // "+12345" with the text "A" gives 13.
    if (tpduLength)
        *tpduLength = int(tpdu.size() / 2);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Frames

void CSendThread::ParseResponse(const QString& line1, const QString& line2, const QString& frame, int frameEnd)
{
    // Tries each position in the first line, so stray characters before the echo do not hide it.
    // Fewer than three remaining characters are not examined.
    for (qsizetype p = 0; p + 3 <= line1.size(); ++p) {
        const QStringView tail = QStringView(line1).sliced(p);
        if (tail == u"AT+CPMS?") {
            int capacity = 0;
            const qsizetype at = line2.indexOf(u"+CPMS:");
            if (!IsErrorLine(line2) && at >= 0) {
                QString rest = line2.mid(at + 6);
                TrimSpaces(rest);
                // The added comma closes the last field. Fields count from 0, so in "MT",5,50
                // field 2 is the total, 50; an error line or unreadable number leaves the capacity
                // at 0.
                rest.append(u',');
                QString field;
                GetDelimitedField(rest, field, 2, u',');
                capacity = std::max(field.trimmed().toInt(), 0);
            }
            m_capacity = capacity;
            WriteCommand(QStringLiteral("AT+CGMM\r"));
            return;
        }
        if (tail == u"AT+CGMM") {
            {
                std::lock_guard lock(m_stateLock);
                m_modelName = IsErrorLine(line2) ? QString() : line2.left(kModelChars);
            }
            // The model reply ends the opening chain, so by now the capacity is known too.
            m_initialised = true;
            return;
        }
        if (tail.startsWith(u"AT+CMGD=")) {
            m_deleteResult = IsErrorLine(line2) ? -1 : 0;
            m_deleteDone = true;
            return;
        }
        if (tail.startsWith(u"AT+CMGS=")) {
            QString pdu;
            {
                std::lock_guard lock(m_stateLock);
                pdu = m_pduBuffer;
            }
            m_port.WriteLong(platform::ToAnsi(pdu));
            return;
        }
        {
            std::unique_lock lock(m_stateLock);
            // The modem echoes the PDU without its Ctrl-Z, so a frame that begins with it is the
            // answer to the part just sent.
            if (!m_pduBuffer.isEmpty() && frame.startsWith(QStringView(m_pduBuffer).chopped(1))) {
                // Cleared so that one answer advances the message only once, then unlocked because
                // SendNextPart takes the same lock.
                m_pduBuffer.clear();
                lock.unlock();
                m_lastPartResult = frame.contains(u"+CMGS:") ? 0 : -1;
                SendNextPart();
                return;
            }
        }
        if (tail.startsWith(u"+CMTI:") || tail.startsWith(u"+CDSI:")) {
            QString rest = tail.toString();
            rest.remove(QStringLiteral("+CMTI:"));
            rest.remove(QStringLiteral("+CDSI:"));
            rest.append(QStringLiteral(",,,"));
            QString field;
            GetDelimitedField(rest, field, 1, u',');
            const int index = field.trimmed().toInt();
            // The coming AT+CMGR reply must be reported under m_indicationIndex and not counted as
            // part of a full read.
            m_readAll = false;
            m_indicationIndex = index;
            WriteCommand(QStringLiteral("AT+CMGR=%1\r").arg(index));
            return;
        }
        if (tail.startsWith(u"AT+CMGR=")) {
            QString collected;
            QString piece;
            bool collecting = false;
            int returns = 0;
            // Collects what follows "+CMGR:" up to the second carriage return: the header line and
            // the PDU line. The character right after the colon is skipped.
            for (qsizetype i = 0; i < frame.size(); ++i) {
                if (i >= 6 && QStringView(frame).sliced(i - 6, 6) == u"+CMGR:") {
                    collecting = true;
                    piece.clear();
                    returns = 0;
                    continue;
                }
                if (!collecting)
                    continue;
                const QChar c = frame[i];
                if (c == u'\r' && ++returns == 2) {
                    collecting = false;
                    if (piece.size() >= 3)
                        collected += piece;
                    piece.clear();
                    continue;
                }
                piece.append(c);
            }
            if (collecting && piece.size() >= 3)
                collected += piece;
            TrimSpaces(collected);
            collected.append(QStringLiteral("\r\r\r"));
            collected.remove(u'\n');
            QString pdu;
            // Field 0 is the rest of the header, field 1 the PDU; the added returns make sure
            // field 1 exists.
            GetDelimitedField(collected, pdu, 1, u'\r');

            const bool readAll = m_readAll;
            // An empty slot or an error yields no usable PDU. No record is posted then, but a full
            // read still moves on to the next index.
            if (pdu.size() >= 11) {
                int report = 0;
                QString address, text, stamp, centre;
                ModemPort::DecodePdu(pdu, &report, &address, &text, &stamp, &centre);
                if (!address.isEmpty()) {
                    auto record = platform::ZeroRecord<ModemMessageRecord>();
                    record.StatusReport = report;
                    if (readAll) {
                        ++m_readCount;
                        record.Index = m_readIndex;
                        record.FromReadAll = 1;
                    } else {
                        record.Index = m_indicationIndex;
                        record.FromReadAll = 0;
                    }
                    PRAVLEN_SET_WIDE(record, ModemMessageRecord, ServiceCentre, centre);
                    PRAVLEN_SET_WIDE(record, ModemMessageRecord, Address, address);
                    PRAVLEN_SET_WIDE(record, ModemMessageRecord, TimeStamp, stamp);
                    PRAVLEN_SET_WIDE(record, ModemMessageRecord, Text, text);
                    PostCopy(WM_MODEM_MESSAGE, record);
                }
            }
            if (readAll) {
                const int next = ++m_readIndex;
                if (next <= m_capacity) {
                    Pause(kReadPaceMs);
                    // Tested again because OnReadAll may have given up during the pause.
                    if (m_readAll)
                        WriteCommand(QStringLiteral("AT+CMGR=%1\r").arg(next));
                } else {
                    m_readAllDone = true;
                }
            }
            return;
        }
    }
}

}  // namespace modem
