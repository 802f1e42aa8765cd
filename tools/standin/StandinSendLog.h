#pragma once
// The stand-in's send log: the delivery states it knows per SendID (set by tests) answer
// request 51 item by item (-1 for a SendID it knows nothing of); request 24 is answered with
// a scripted list of failed messages.
#include "sms/sendlog/SendLogRecords.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class StandIn;

class SendLogDesk {
public:
    // The state the next questions about `sendId` get.
    void SetState(int32_t sendId, int32_t status, const SYSTEMTIME& sendTime = {}, const SYSTEMTIME& recvTime = {});
    void SetFailed(std::vector<sendlog::FailedSms> entries);
    // The answer to one request 51 / 24.
    QByteArray AnswerStatus(QByteArrayView request) const;
    QByteArray AnswerFailed() const;

private:
    mutable std::mutex m_lock;
    std::map<int32_t, sendlog::StatusNews> m_states;
    std::vector<sendlog::FailedSms> m_failed;
};

void InstallSendLog(StandIn& server, std::shared_ptr<SendLogDesk> desk);

}  // namespace standin
