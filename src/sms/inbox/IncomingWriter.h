#pragma once
// Incoming messages on their way to smsrecv. The platform hands each message over once, so
// the window never writes one itself: it lists the message as waiting and hands it to a
// worker thread with a connection of its own (foundation::HandOverWriter), which stores it
// (the sender's name looked up in the books on that connection) and reports the RecvID back.
// A store that is locked or cannot be written keeps the messages queued, in order, and is
// tried again until it takes them; what is still queued when the program ends is kept in the
// file beside the database (KeptResults.h) for the next login, which takes each kept message
// out of that file in the transaction that stores it. Every message handed over is a row of
// its own, whatever its text and time: two messages alike are two messages (smsrecv keeps no
// id of the platform's to tell a message handed over twice).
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

// What became of one message: its row and the sender's name.
struct StoredSms {
    quint64 ticket = 0;
    int32_t recvId = 0;
    QString sender;
};

// Stores the messages in one transaction, in their order; what became of each, or nothing
// when the write failed (rolled back).
std::optional<std::vector<StoredSms>> StoreMessages(CAdoConnection& db, const std::vector<ReceivedSms>& messages);

// A message as it is kept in the file of results not yet stored.
QDataStream& operator<<(QDataStream& out, const ReceivedSms& r);
QDataStream& operator>>(QDataStream& in, ReceivedSms& r);
// The kind of incoming messages in that file; the login stores them with StoreMessages once
// RegisterKeptMessages has run.
inline const QString kKeptKind = QStringLiteral("recv");
void RegisterKeptMessages();
// A kept message as the login names it.
foundation::KeptReceived KeptReceivedOf(const ReceivedSms& r);

// The worker.
using IncomingWriter = foundation::HandOverWriter<ReceivedSms, StoredSms>;

}  // namespace inbox
