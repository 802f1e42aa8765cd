#pragma once
// The spreadsheet add-in's link: a local socket that the add-in finds as "addin" in the folder
// "run" of the data folder (the folder only the user may enter), a link to the socket itself,
// which lies in a short folder of the user's own (see AddinListenPath). The add-in is another
// program; the two sides exchange window messages as frames, little-endian:
//
//   u32 message, i64 wParam, i64 lParam, u32 dwData, u32 n, then n data bytes
//
// Every frame with a message other than 0 is answered by the other side with one frame of
// message 0 that carries the handler's result in lParam. While a side waits for its answer it
// still answers the frames the other side sends it meanwhile (as a window answers messages
// sent to it while its own send is under way).
//
// A connection stands for the add-in window whose number it gave in an open message; the
// client's sends to that number go to it.
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace addin {

// The message numbers on the link.
inline constexpr uint32_t kMsgOpen = 0xC000;          // registered "ZARARIROZORA_MSG_OPEN"
inline constexpr uint32_t kMsgCopyData = 0x4A;        // WM_COPYDATA
inline constexpr uint32_t kMsgAnswer = 0;             // the answer to a frame
// dwData of the copy-data frames.
inline constexpr uint32_t ADDIN_DATA_NUMBERS = 11110;
inline constexpr uint32_t ADDIN_DATA_GROUPS = 11111;
inline constexpr uint32_t ADDIN_DATA_CONTACTS = 11112;

inline constexpr int kFrameHeadBytes = 28;
// The largest data block a frame may carry (a hundred thousand contacts fit); a connection
// whose frame claims more is closed.
inline constexpr uint32_t kMaxFrameData = 256u << 20;
// How long a send waits for the add-in's answer before it counts as failed.
inline constexpr int kSendWaitMs = 2000;
// Connections served at once; further ones are closed at once.
inline constexpr int kMaxConnections = 8;

struct AddinFrame {
    uint32_t message = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    uint32_t dwData = 0;
    QByteArray data;
};

QByteArray EncodeFrame(const AddinFrame& frame);

enum class FrameTake { Frame, More, Bad };
// Takes the first whole frame off the front of `buffer` into `out`. More: not all of it is
// there yet; Bad: its head claims more than kMaxFrameData.
FrameTake TakeFrame(QByteArray& buffer, AddinFrame& out);

// Where an add-in finds the socket: "<data folder>/run/addin", a symbolic link to
// AddinListenPath().
QString AddinSocketPath();
// The socket itself: a short path whatever the length of the data folder's (a socket's address
// holds at most 107 bytes): "<runtime folder>/pravlen-<user id>/addin-<16 hex digits>", the
// digits from the data folder's canonical path, so that every client of one data folder finds
// the one socket. The runtime folder is XDG_RUNTIME_DIR when it is set and short, else /tmp; the
// folder "pravlen-<user id>" is made the user's alone (0700) and refused when it is not theirs.
QString AddinListenPath();

class AddinLink : public QObject {
    Q_OBJECT
public:
    // Handles a frame from a connection (not an answer); `senderWindow` is the window number
    // the connection gave in its open message (that message included), 0 when it gave none.
    // The result goes back to the connection as the answer.
    using Handler = std::function<int64_t(const AddinFrame& frame, int64_t senderWindow)>;

    explicit AddinLink(Handler handler = {}, QObject* parent = nullptr);
    ~AddinLink() override;
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

    // Listens on AddinListenPath() and puts the link AddinSocketPath() to it in place, the
    // folder "run" and the socket's folder made (or set) to mode 0700. False, with the cause in
    // `why`, when it cannot, or when another running client already answers there (it keeps
    // the add-in).
    bool Listen(QString* why = nullptr);
    // Stops listening and closes every connection; the link goes with the socket.
    void Close();
    bool IsListening() const;
    // Listens (on) or closes (off); nothing when already so. A link that cannot listen is
    // logged with the cause (AppError).
    void SetListening(bool on);

    // Sends `frame` to the connection of `window` and waits up to kSendWaitMs for its answer;
    // the answer's lParam, or nothing when no connection has that window, it went away or
    // stayed silent (a silent connection is closed: an answer that comes late would be taken
    // for the answer to a later send).
    std::optional<int64_t> Send(int64_t window, const AddinFrame& frame);

    int ConnectionCount() const { return int(m_connections.size()); }
    // How long a send waits (kSendWaitMs unless changed; tests on a loaded machine give more).
    void SetSendWait(int milliseconds) { m_sendWaitMs = milliseconds; }

private:
    struct Connection;
    void OnNewConnection();
    // Reads what arrived and handles every whole frame.
    void Pump(Connection* c);
    void Drop(Connection* c);
    Connection* Find(int64_t window) const;

    Handler m_handler;
    QLocalServer* m_server = nullptr;
    std::vector<Connection*> m_connections;
    int m_depth = 0;   // frames being handled, one inside another
    int m_sendWaitMs = kSendWaitMs;
};

}  // namespace addin
