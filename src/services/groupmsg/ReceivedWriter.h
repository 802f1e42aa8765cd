#pragma once
// Group messages members sent, on their way to WLLog. The platform hands each over once (reply
// 2113), so the log page never writes one itself: it hands them to a worker thread with a
// connection of its own (foundation::HandOverWriter), which stores them and reports back. A
// store that is locked or cannot be written keeps the messages queued, in order, and is tried
// again until it takes them; what is still queued when the program ends is kept beside the
// database (KeptResults.h) for the next login, which takes each kept message out of that file
// in the transaction that stores it. Every message handed over is a row of its own, whatever
// its content and times: WLLog knows a row by its task, which several rows may share, and
// keeps no id of a message's own to tell one handed over twice.
#include "foundation/database/GroupWriter.h"
#include "services/groupmsg/GroupMsgRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;
class QDataStream;

namespace groupmsg {

struct ReceivedMessage {
    WLMessageRecord record{};
    QString text;
    int32_t reader = 0;   // read already (shown in an open chat window)
    quint64 ticket = 0;   // the page's mark of its waiting entry
};

// A message stored.
struct StoredMessage {
    quint64 ticket = 0;
};

// Stores the messages in one transaction, in their order; what became of each, or nothing
// when the write failed (rolled back).
std::optional<std::vector<StoredMessage>> StoreReceived(CAdoConnection& db, const std::vector<ReceivedMessage>& messages);

// A message as it is kept in the file of results not yet stored.
QDataStream& operator<<(QDataStream& out, const ReceivedMessage& m);
QDataStream& operator>>(QDataStream& in, ReceivedMessage& m);
inline const QString kKeptKind = QStringLiteral("wllog");
// The login stores kept messages with StoreReceived once this has run.
void RegisterKeptReceived();
// A kept message as the login names it.
foundation::KeptReceived KeptReceivedOf(const ReceivedMessage& m);

// The worker.
using ReceivedWriter = foundation::HandOverWriter<ReceivedMessage, StoredMessage>;

}  // namespace groupmsg
