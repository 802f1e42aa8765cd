#pragma once
// The stand-in's side of what the MMS pages keep on the server: the scheduled MMS, listed (2092)
// in packets whose sizes the test sets and deleted by request 2093 (refusals scripted by id);
// and the MMS tasks, listed (2067) in one packet or two, their states changed by request 2069
// (refusals scripted by task id, with their reason).
#include "faxmms/server/ServerMms.h"
#include "standin/StandinTaskTable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class StandIn;

class ScheduledMmsTable {
public:
    // An entry with these values (times as given; the server's own bytes stay zero).
    static faxmms::server::ScheduledMmsEntry Entry(int32_t id, const QString& recipient, const QString& extra,
                                                   const QString& title, const QDateTime& submitted,
                                                   const QDateTime& scheduled);
    void SetEntries(std::vector<faxmms::server::ScheduledMmsEntry> entries);
    std::vector<faxmms::server::ScheduledMmsEntry> Entries() const;
    // Entries per reply packet, in order (e.g. {2, 2, 1}); the last size repeats while entries
    // remain. Empty (the default): one packet.
    void SetPieces(QList<int> pieces);
    // Request 2093 naming this id leaves it in place (absent from the reply).
    void RefuseDelete(int32_t id);

    QList<QByteArray> ListingBodies() const;
    // The reply body to a request 2093.
    QByteArray Delete(QByteArrayView request);

private:
    mutable std::mutex m_lock;
    std::vector<faxmms::server::ScheduledMmsEntry> m_entries;
    QList<int> m_pieces;
    QSet<int32_t> m_refused;
};

// Refuse(): request 2069 for this task fails with the reason.
class MmsTaskTable : public TaskTable<faxmms::server::_ANS_PLTaskMms_SeeData> {
public:
    static faxmms::server::_ANS_PLTaskMms_SeeData Task(int32_t id, int32_t state, int32_t numbers, int32_t sent,
                                                       const QString& user, const QString& title);
    // A listing answers with a first packet of these tasks before the table's own packet.
    void SetFirstPacket(std::vector<faxmms::server::_ANS_PLTaskMms_SeeData> tasks);

    QList<QByteArray> ListBodies() const;

private:
    std::vector<faxmms::server::_ANS_PLTaskMms_SeeData> m_first;
};

// Handlers for 2092 and 2093 on `scheduled`, and 2067 and 2069 on `tasks`.
void InstallServerMmsPages(StandIn& server, std::shared_ptr<ScheduledMmsTable> scheduled,
                           std::shared_ptr<MmsTaskTable> tasks);

}  // namespace standin
