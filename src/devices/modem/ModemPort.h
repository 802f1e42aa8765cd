#pragma once
// The serial link to a GSM modem or phone that answers AT commands: opens the device of a
// COM port number, sets the line, writes commands, and runs a reader thread that cuts the
// modem's output into response frames and hands each frame with its first two lines to its
// owner. Also holds the decoder of SMS PDUs read back from the modem.
//
// COM n is the device named by the setting "Modem/COM<n>" (Pravlen.ini), "/dev/ttyS<n-1>"
// when none is set; port 0 (infrared) has no device. The settle time after opening is the
// setting "Modem/SettleMs" (2000).
//
// Threads: the owner's thread opens, writes and closes; the reader thread reads, frames and
// calls the owner, which may write from there. Every write goes through one lock; the flags
// shared between the threads are atomics.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace modem {

// Receives the frames of the port, on the port's reader thread.
class ModemPortOwner {
public:
    virtual ~ModemPortOwner() = default;
    virtual void ParseResponse(const QString& line1, const QString& line2, const QString& frame, int frameEnd) = 0;
};

class ModemPort {
public:
    static constexpr int kQueueBytes = 4096;       // accumulator, input and output queues
    static constexpr int kLine1Chars = 1023;       // longer first lines are cut
    static constexpr int kLine2Chars = 4095;
    static constexpr int kWritePolls = 200;        // a pending write or read is polled ...
    static constexpr int kPollMs = 15;             // ... this often, this far apart
    static constexpr int kWriteLongAttempts = 5;
    static constexpr int kWriteLongRoom = 4091;    // of the 4096-byte output queue

    ModemPort();
    ~ModemPort();
    ModemPort(const ModemPort&) = delete;
    ModemPort& operator=(const ModemPort&) = delete;

    void Reset();
    void SetOwner(ModemPortOwner* owner) { m_owner.store(owner); }

    // Stores the line values and makes the reader's wake-up event; 0 when it cannot be made.
    // Parity: 1 odd, 2 even, 3 mark, 4 space, else none. Stop bits: 0 one, 1 one and a half
    // (two on this platform), 2 two, else one. Baud 0 keeps the device's rate.
    int Init(int id, int portNumber, int baud, uint8_t byteSize, uint8_t parityCode, uint8_t stopBitCode);
    // Opens the device exclusively, sets the line, starts the reader thread, raises DTR and
    // waits for the modem to settle. Non-zero on success.
    int Open();
    // Stops the reader, closes the device and the event; returns 1.
    int Close();
    // Closes the device (the reader is stopped first); 0 when nothing was open.
    int ClosePort();
    bool IsOpen() const { return m_fd.load() >= 0; }

    // Writes a command (length 0: all of it). 0 when not initialised, closing, or when the
    // write failed at once; 1 once the write started, also when waiting for it gave up.
    int Write(QByteArrayView text, int length = 0);
    // Writes a long command into the output queue in up to five attempts: 1 when all bytes
    // are written, 0 when they were not (or a write failed), -1 when not initialised.
    int WriteLong(QByteArrayView text);
    // Reads at most the bytes waiting (and at most maximum); -1 when not initialised.
    int ReadAvailable(char* buffer, int maximum);
    // 1 when the line settings were written; 0 otherwise (LastError() has the system code).
    int ApplyLineSettings();
    int LastError() const { return m_lastError.load(); }

    // The device path of COM n ("" for 0 and below).
    static QString DevicePath(int portNumber);

    // How far a search for a frame end got in bytes that stay where they are and only grow:
    // a later search over more bytes goes on from there instead of starting over.
    struct FrameScan {
        int scanned = 0;             // ends 1-3 are not found before this position
        int callSearched = 0;        // call lines are looked for in [0, callSearched)
        int callFound[5] = {-1, -1, -1, -1, -1};
        int callChosen = -1;         // the kind whose line end is looked for
        int lineSearched = 0;        // its line end is not found before this position
    };

    // The end (one past the last byte) of the first frame in the received bytes, -1 when no
    // frame is complete; *start is where the frame begins (0 but for call-state lines).
    static int FindFrameEnd(const char* bytes, int length, int* start);
    // The same, going on from an earlier search over the first bytes of the same data.
    static int FindFrameEnd(const char* bytes, int length, int* start, FrameScan& scan);
    // The first two lines of count characters of text (CR, LF, NUL and the last character
    // separate lines). 1 when the first line ended.
    static int SplitLines(QStringView text, int count, QString& line1, QString& line2);
    // 1-based position of the first occurrence of pattern that starts within the first length
    // bytes of text (length 0: all); 0 when absent.
    static int FindText(QByteArrayView text, QByteArrayView pattern, int length = 0);

    // Decodes one PDU as read with AT+CMGR (service centre in front). Returns 1. Every length
    // inside the PDU is bounded by the digits that remain; outputs are cut to the record's
    // sizes (numbers and time stamp 31 characters, text 511).
    static int DecodePdu(QStringView pdu, int* statusReport, QString* address, QString* text, QString* timeStamp,
                         QString* serviceCentre = nullptr);

    // Hands one chunk of received bytes to the framing as the reader thread does (tests and the
    // reader itself). Frames found go to the owner.
    void Receive(QByteArrayView bytes);
    // Bytes received and not yet part of a frame.
    QByteArray Pending() const;

private:
    void ReaderThread();
    void CutFrames();
    void CloseDevice();
    void StopReader();
    int WaitWritable(int fd);
    int WriteLocked(int fd, const char* data, int length, int* written);

    std::atomic<int> m_id{0};
    std::atomic<int> m_fd{-1};
    int m_portNumber = 0;
    int m_baud = 0;
    uint8_t m_byteSize = 8;
    uint8_t m_parityCode = 0;
    uint8_t m_stopBitCode = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_initialised{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_dtrEnable{false};
    std::atomic<bool> m_rtsEnable{false};
    std::atomic<int> m_lastError{0};
    std::atomic<ModemPortOwner*> m_owner{nullptr};
    int m_wakeFd = -1;
    std::thread m_reader;
    std::mutex m_writeLock;   // every write, and closing the device
    mutable std::mutex m_accumulatorLock;
    char m_accumulator[kQueueBytes] = {};
    int m_fill = 0;
    FrameScan m_scan;   // over m_accumulator[0, m_fill)
};

}  // namespace modem
