#pragma once
// The stand-in's fax and MMS delivery states: the states it knows per SendID (set by tests or
// the demo) answer requests 2024 and 2029 entry by entry, -1 for a SendID without news. On
// demand the answer comes in reverse order, or promises more records than it holds.
#include "faxmms/logs/LogRecords.h"

#include <map>
#include <memory>
#include <mutex>

namespace standin {

class StandIn;

class FaxMmsLogDesk {
public:
    using Kind = faxmms::logs::LogKind;
    // The state the next questions about `sendId` of that log get.
    void SetState(Kind kind, const faxmms::logs::StatusNews& state);
    // Answers in reverse order of the entries asked about.
    void SetReversed(bool reversed);
    // Drops this many records from the end of each answer while its count stays.
    void SetMissing(int records);
    // The answer to one request 2024 (fax) or 2029 (MMS).
    QByteArray Answer(Kind kind, QByteArrayView request) const;

private:
    mutable std::mutex m_lock;
    std::map<int32_t, faxmms::logs::StatusNews> m_fax, m_mms;
    bool m_reversed = false;
    int m_missing = 0;
};

void InstallFaxMmsLogs(StandIn& server, std::shared_ptr<FaxMmsLogDesk> desk);

}  // namespace standin
