/*
 * Answers delivery-state questions for fax and MMS from two maps keyed by SendID, one for each
 * log. States are put in beforehand, and a later one for the same SendID replaces the earlier.
 * Both handlers lead to the same answer routine, which differs by kind in the map it reads and the
 * record format.
 */
#include "standin/StandinFaxMmsLogs.h"

#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <algorithm>

namespace standin {

void FaxMmsLogDesk::SetState(Kind kind, const faxmms::logs::StatusNews& state)
{
    std::lock_guard lock(m_lock);
    (kind == Kind::Fax ? m_fax : m_mms)[state.sendId] = state;
}

void FaxMmsLogDesk::SetReversed(bool reversed)
{
    std::lock_guard lock(m_lock);
    m_reversed = reversed;
}

void FaxMmsLogDesk::SetMissing(int records)
{
    std::lock_guard lock(m_lock);
    m_missing = std::max(records, 0);
}

QByteArray FaxMmsLogDesk::Answer(Kind kind, QByteArrayView request) const
{
    std::vector<faxmms::logs::StatusNews> records;
    std::lock_guard lock(m_lock);
    const auto& states = kind == Kind::Fax ? m_fax : m_mms;
    for (const faxmms::logs::StatusAsk& ask : faxmms::logs::ParseStatusQuery(kind, request)) {
        faxmms::logs::StatusNews news;
        if (const auto it = states.find(ask.sendId); it != states.end())
            news = it->second;
        // SendID and row are taken from the question, since the stored state may carry another row
        // and an unknown SendID has only a default record.
        news.sendId = ask.sendId;
        news.row = ask.row;
        records.push_back(news);
    }
    if (m_reversed)
        std::reverse(records.begin(), records.end());
    // The count is taken before records are dropped. With five records and two missing, the reply
    // says five and holds three; the limit keeps seven missing from wrapping below zero. As the
    // reversal is done already, a reversed answer loses the entries asked about first.
    const auto count = int32_t(records.size());
    records.resize(records.size() - std::min<size_t>(size_t(m_missing), records.size()));
    return faxmms::logs::MakeStatusReply(kind, records, count);
}

void InstallFaxMmsLogs(StandIn& server, std::shared_ptr<FaxMmsLogDesk> desk)
{
    server.SetHandler(CMD_FAX_STATUS, [desk](StandIn&, const Request& request) -> QList<Reply> {
        return {Reply::Packet(CMD_FAX_STATUS, desk->Answer(FaxMmsLogDesk::Kind::Fax, request.body))};
    });
    server.SetHandler(CMD_MMS_STATUS, [desk](StandIn&, const Request& request) -> QList<Reply> {
        return {Reply::Packet(CMD_MMS_STATUS, desk->Answer(FaxMmsLogDesk::Kind::Mms, request.body))};
    });
}

}  // namespace standin
