#pragma once
// The stand-in's side services: the feedback desk (request 83) and bodies of the service
// replies the server pushes (referral programme, gift and referral results, white list).
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

namespace standin {

class StandIn;

// Request 83 is answered with `accepted` at +0 (1 by default, 0 to refuse).
struct FeedbackDesk {
    std::atomic<int32_t> accepted{1};
};
void InstallFeedback(StandIn& server, std::shared_ptr<FeedbackDesk> desk);

// 2011: the 644-byte referral-programme record, web-page flag at +324, address at +328.
QByteArray CommendInfoBody(int32_t webPage, const QString& address);
// 2007: status at +0, kind at +136.
QByteArray CommendResultBody(int32_t status, int32_t kind);
// 2118: status at +0 and the rest of the 308-byte record.
QByteArray WhiteListBody(int32_t status);

}  // namespace standin
