#pragma once
// The stand-in's SMS query-service log and channel bindings, kept per enterprise.
//   - Query log: records a test adds are handed out once by the next 118 of their enterprise;
//     51 reports the state a test set for a SendID (-1 when none is set).
//   - Channel bindings: the bindings of 2015, added (2016, one per imported number), changed
//     (2017) and deleted (2018) with the counts the client's replies carry; the result of adds
//     and changes can be set to 0.
#include "services/channels/ChannelBindings.h"
#include "services/querylog/QueryLogRecords.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace standin {

class StandIn;

class QueryLogDesk {
public:
    void AddRecords(int32_t corpId, std::vector<querylog::QueryLogRecord> records);
    // The next 118 of that enterprise is answered with these bytes instead.
    void SetRawReply(int32_t corpId, QByteArray body);
    void SetStatus(int32_t sendId, int32_t status);
    QByteArray AnswerNewRecords(const QByteArray& body);
    QByteArray AnswerStatus(const QByteArray& body);
    // Whether a request 51 asks for a record this desk handed out or has a state for.
    bool Knows(const QByteArray& body);

private:
    std::mutex m_lock;
    std::map<int32_t, std::vector<querylog::QueryLogRecord>> m_pending;
    std::map<int32_t, QByteArray> m_raw;
    QHash<int32_t, int32_t> m_status;
    QSet<int32_t> m_known;
};

class ChannelBindingDesk {
public:
    static channels::_ANS_TDSet_Data Binding(int32_t id, const QString& mobile, const QString& tag,
                                             const QString& allNetwork = QStringLiteral("0"), int32_t status = 1,
                                             const QString& remark = {});
    void SetBindings(int32_t corpId, std::vector<channels::_ANS_TDSet_Data> bindings);
    std::vector<channels::_ANS_TDSet_Data> Bindings(int32_t corpId);
    void SetResult(int32_t result) { m_result = result; }
    QByteArray Answer(uint32_t code, const QByteArray& body);

private:
    std::mutex m_lock;
    std::map<int32_t, std::vector<channels::_ANS_TDSet_Data>> m_bindings;
    int32_t m_result = 1;
    int32_t m_nextId = 7001;
};

void InstallQueryLog(StandIn& server, std::shared_ptr<QueryLogDesk> desk);
void InstallChannelBindings(StandIn& server, std::shared_ptr<ChannelBindingDesk> desk);

}  // namespace standin
