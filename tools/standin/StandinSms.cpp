#include "standin/StandinSms.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

namespace standin {

void KeywordReports::Add(const sms::KeywordHitReport& report)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reports.append(report);
}

QList<sms::KeywordHitReport> KeywordReports::All() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reports;
}

void InstallKeywordReports(StandIn& server, std::shared_ptr<KeywordReports> reports)
{
    server.SetHandler(CMD_REPORT_KEYWORD, [reports](StandIn&, const Request& request) {
        if (const auto report = platform::ReadRecord<sms::KeywordHitReport>(request.body); report && reports)
            reports->Add(*report);
        return QList<Reply>();
    });
}

}  // namespace standin
