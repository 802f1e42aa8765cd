#pragma once
// Group messages members sent, on their way to WLLog. The platform hands each over once (reply
// 2113), so the log page never writes one itself: it hands them to a worker thread with a
// connection of its own, which stores them and reports back. A store that is locked or cannot
// be written keeps the messages queued, in order, and is tried again until it takes them;
// what is still queued when the program ends is kept beside the database (KeptResults.h) for
// the next login. A message WLLog holds already (same task, sender, number, group, type,
// submit time and content, as received) is never stored again, so a message kept twice, or
// handed over again, stays one row.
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
};

// Stores the messages in one transaction, in their order, each unless WLLog holds it already;
// how many this write stored, or nothing when it failed (rolled back).
std::optional<int> StoreReceived(CAdoConnection& db, const std::vector<ReceivedMessage>& messages);

// A message as it is kept in the file of results not yet stored.
QDataStream& operator<<(QDataStream& out, const ReceivedMessage& m);
QDataStream& operator>>(QDataStream& in, ReceivedMessage& m);
inline const QString kKeptKind = QStringLiteral("wllog");
// The login stores kept messages with StoreReceived once this has run.
void RegisterKeptReceived();

// The worker; `stored` runs on its thread after each commit with the number of messages that
// commit took off the queue.
class ReceivedWriter : public foundation::GroupWriter<ReceivedMessage> {
public:
    using Stored = std::function<void(size_t taken, int fresh)>;
    explicit ReceivedWriter(Stored stored);
};

}  // namespace groupmsg
