#pragma once
// Incoming messages on their way to smsrecv. The platform hands each message over once, so
// the window never writes one itself: it lists the message as waiting and hands it to a
// worker thread with a connection of its own, which stores it (the sender's name looked up
// in the books on that connection) and reports the RecvID back. A store that is locked or
// cannot be written keeps the messages queued, in order, and is tried again until it takes
// them; what is still queued when the program ends is kept in the file beside the database
// (KeptResults.h) for the next login. A message smsrecv holds already (same sender,
// receiving number, receive time and text) is never stored again, so a kept message stored
// twice by an interrupted login, or handed over again, stays one row.
#include "foundation/database/GroupWriter.h"
#include "sms/inbox/InboxRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;
class QDataStream;

namespace inbox {

// One message waiting for the store.
struct ReceivedSms {
    IncomingSms sms;
    bool personalBook = false;   // the sender's name may come from the personal book
    bool publicBook = false;     // ... or from the public one
    bool popup = false;          // announced by a pop-up once stored
    quint64 ticket = 0;          // the window's mark of its waiting row
};

// What became of one message: its row, the sender's name, and whether this write stored it
// (false: smsrecv held it already).
struct StoredSms {
    quint64 ticket = 0;
    int32_t recvId = 0;
    QString sender;
    bool fresh = false;
};

// Stores the messages in one transaction, in their order, each unless smsrecv holds it
// already; what became of each, or nothing when the write failed (rolled back).
std::optional<std::vector<StoredSms>> StoreMessages(CAdoConnection& db, const std::vector<ReceivedSms>& messages);

// A message as it is kept in the file of results not yet stored.
QDataStream& operator<<(QDataStream& out, const ReceivedSms& r);
QDataStream& operator>>(QDataStream& in, ReceivedSms& r);
// The kind of incoming messages in that file; the login stores them with StoreMessages once
// RegisterKeptMessages has run.
inline const QString kKeptKind = QStringLiteral("recv");
void RegisterKeptMessages();

// The worker; `stored` runs on its thread after each commit, with what became of the
// messages of that commit.
class IncomingWriter : public foundation::GroupWriter<ReceivedSms> {
public:
    using Stored = std::function<void(std::vector<StoredSms>)>;
    explicit IncomingWriter(Stored stored);
};

}  // namespace inbox
