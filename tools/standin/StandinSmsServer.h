#pragma once
// The stand-in's side of what the SMS pages keep on the server: the scheduled SMS, listed (97)
// and searched (2123) in packets of a size the test sets and deleted by request 98 (refusals
// scripted by id); and the SMS tasks, listed (2063) from a table the test fills, their states
// changed by request 2065 (refusals scripted by task id, with their reason).
#include "sms/boxes/ScheduledSms.h"
#include "sms/boxes/SmsTasks.h"
#include "standin/StandinTaskTable.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class StandIn;

class ScheduledSmsTable {
public:
    // A row with these values (times as given; the server's own bytes stay zero).
    static sms::boxes::ScheduledSmsRecord Row(int32_t id, const QString& mobile, const QString& name, const QString& msg,
                                              const QDateTime& submitted, const QDateTime& scheduled);
    void SetRows(std::vector<sms::boxes::ScheduledSmsRecord> rows);
    std::vector<sms::boxes::ScheduledSmsRecord> Rows() const;
    // Rows per reply packet (at least 1; default 100).
    void SetPacketSize(int rows);
    // Request 98 naming this id leaves it in place (absent from the reply).
    void RefuseDelete(int32_t id);

    // The reply packets' bodies of a listing of `rows`.
    QList<QByteArray> ListingBodies(const std::vector<sms::boxes::ScheduledSmsRecord>& rows) const;
    // The rows a request 2123 selects.
    std::vector<sms::boxes::ScheduledSmsRecord> Find(const sms::boxes::FindScheduledSmsRequest& request) const;
    // Deletes what request 98 names (unless refused); the pairs deleted, as named.
    std::vector<sms::boxes::ScheduledRef> Delete(const std::vector<sms::boxes::ScheduledRef>& refs);

private:
    mutable std::mutex m_lock;
    std::vector<sms::boxes::ScheduledSmsRecord> m_rows;
    QSet<int32_t> m_refused;
    int m_packetSize = 100;
};

// Refuse(): request 2065 for this task fails with the reason.
class SmsTaskTable : public TaskTable<sms::boxes::_ANS_PLTaskSms_SeeData> {
public:
    static sms::boxes::_ANS_PLTaskSms_SeeData Task(int32_t id, int32_t state, int32_t numbers, int32_t sent,
                                                   const QString& user, const QString& msg);
    QByteArray ListBody() const;
};

// Handlers for 97, 98 and 2123 on `scheduled`, and 2063 and 2065 on `tasks`.
void InstallSmsServerPages(StandIn& server, std::shared_ptr<ScheduledSmsTable> scheduled,
                           std::shared_ptr<SmsTaskTable> tasks);

}  // namespace standin
