#pragma once
// The modem worker: a thread with its own message queue that opens and initialises a GSM
// modem, reads every stored message, sends messages (cut into parts of 70 characters),
// deletes stored messages and reports the messages the modem announces. Requests arrive as
// thread messages (ModemRecords.h); results are posted to the window named in the open
// request. The port's reader thread calls ParseResponse for every frame; it writes the
// follow-up commands and sets the flags the request handlers wait for.
#include "devices/modem/ModemPort.h"
#include "devices/modem/ModemRecords.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace modem {

class CSendThread : public ModemPortOwner {
public:
    static constexpr int kPartChars = 70;
    static constexpr int kPollMs = 100;
    static constexpr int kReadPaceMs = 300;

    CSendThread();
    ~CSendThread() override;
    CSendThread(const CSendThread&) = delete;
    CSendThread& operator=(const CSendThread&) = delete;

    // Starts the thread (InitInstance); false when it runs already or cannot start.
    bool CreateThread();
    // Queues a thread message. WM_MODEM_OPEN and WM_MODEM_SEND carry in wParam a record made
    // with new, which belongs to the worker from then on (also when the call fails).
    bool PostThreadMessage(unsigned message, platform::WPARAM wParam = 0, platform::LPARAM lParam = 0);
    // Ends the thread: waits stop at once, queued requests are dropped, the port closes
    // (ExitInstance). Safe to call more than once.
    void Quit();

    // One SMS-SUBMIT in UCS-2 (at most 70 UTF-16 units of text) with the service centre in
    // front; *tpduLength is the octet count for AT+CMGS. Returns 1.
    static int BuildSubmitPdu(const QString& serviceCentre, const QString& number, const QString& text, QString* pdu,
                              int* tpduLength, bool statusReport, bool flash);
    // Part `part` (from 1) of text in slices of partSize; *partCount is the number of parts.
    static QString GetPart(const QString& text, int part, int partSize, int* partCount);

    void ParseResponse(const QString& line1, const QString& line2, const QString& frame, int frameEnd) override;

    // State, for the window that drives the worker.
    int Capacity() const { return m_capacity.load(); }
    QString ModelName() const;
    bool IsBusy() const { return m_busy.load(); }

private:
    struct Message {
        unsigned message;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
    };

    void Run();
    void Dispatch(const Message& message);
    static void Free(const Message& message);
    void ExitInstance();
    void Shutdown();
    void ResetState();

    void OnOpen(ModemOpenRequest* request);
    void OnReadAll();
    void OnSend(ModemSendRequest* request);
    void OnDelete(int index);
    void OnDeleteAll();

    void SendNextPart();
    int DeleteOne(int index);
    void PostResult(unsigned message, int cookie, platform::LPARAM value);
    template <typename Record>
    void PostCopy(unsigned message, const Record& record);
    // Waits until flag is set (true), the time ran out or the worker is ending (false).
    bool WaitFor(const std::atomic<bool>& flag, int milliseconds);
    bool Ending() const { return m_exit.load() || m_quit.load(); }
    void Pause(int milliseconds);
    void WriteCommand(const QString& command);

    ModemPort m_port;

    std::thread m_thread;
    std::mutex m_queueLock;
    std::condition_variable m_queueSignal;
    std::deque<Message> m_queue;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_exited{false};

    mutable std::mutex m_stateLock;   // the texts below
    QString m_serviceCentre;
    QString m_pduBuffer;
    QString m_text;
    QString m_number;
    QString m_modelName;

    std::atomic<int32_t> m_window{0};
    std::atomic<int> m_timeout{20};
    std::atomic<int> m_portNumber{1};
    std::atomic<int> m_cookie{0};
    std::atomic<bool> m_statusReport{false};
    std::atomic<bool> m_flash{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_open{false};
    std::atomic<int> m_part{0};
    std::atomic<int> m_lastPartResult{0};
    std::atomic<int> m_deleteResult{100};
    std::atomic<int> m_capacity{0};
    std::atomic<int> m_readIndex{0};
    std::atomic<int> m_readCount{0};
    std::atomic<bool> m_readAll{false};
    std::atomic<int> m_indicationIndex{0};
    std::atomic<bool> m_exit{false};
    std::atomic<bool> m_initialised{false};
    std::atomic<bool> m_sendDone{false};
    std::atomic<bool> m_readAllDone{false};
    std::atomic<bool> m_deleteDone{false};
};

}  // namespace modem
