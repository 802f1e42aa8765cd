#pragma once
// The stand-in's side of the SMS send list: the keyword reports (request 66), which get no
// answer and are kept for a test to read.
#include "sms/SmsText.h"

#include <QList>

#include <memory>
#include <mutex>

namespace standin {

class StandIn;

class KeywordReports {
public:
    void Add(const sms::KeywordHitReport& report);
    QList<sms::KeywordHitReport> All() const;

private:
    mutable std::mutex m_lock;
    QList<sms::KeywordHitReport> m_reports;
};

// Keeps every well-formed request 66 (1148 bytes or more); shorter ones are dropped.
void InstallKeywordReports(StandIn& server, std::shared_ptr<KeywordReports> reports);

}  // namespace standin
