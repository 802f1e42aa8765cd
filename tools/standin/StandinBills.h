#pragma once
// The stand-in's notices, bills and recharge cards, kept per enterprise and account: answers
// 238 (the enterprise's notices, highest id first), 2088 (the bill set for the queried user,
// as a business bill 2088, a user bill 136 or a short user bill 90) and
// 235 (a card booked once, crediting the account). A user without a bill gets an empty
// short bill (90).
#include "selfservice/BillRecords.h"
#include "selfservice/NoticeRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace standin {

class StandIn;

// The reply bodies as the platform lays them out.
QByteArray CorpBillBody(const selfservice::CorpBill& bill);
QByteArray UserBillBody(const selfservice::UserBill& bill);        // reply 136
QByteArray ShortUserBillBody(const selfservice::UserBill& bill);   // reply 90
_ANS_Msg_SeeData MakeNotice(int32_t id, const QDateTime& date, int32_t senderKind, int32_t senderId,
                            const QString& sender, const QString& type, const QString& text);

class BillDesk {
public:
    struct Answer {
        uint32_t code = 0;   // 2088, 136 or 90
        QByteArray body;
    };

    void AddNotice(int32_t corpId, const _ANS_Msg_SeeData& notice);
    // The answer to 2088 for this enterprise and queried user (-1 the whole enterprise).
    void SetBill(int32_t corpId, int32_t userId, Answer answer);
    // A card the platform books once, with its credit (messages).
    void AddCard(int32_t corpId, const QString& password, int32_t credit);
    int32_t Credit(int32_t corpId, int32_t userId) const;

    QByteArray Notices(int32_t corpId) const;
    std::optional<Answer> Bill(int32_t corpId, int32_t userId) const;
    QByteArray Recharge(int32_t corpId, int32_t userId, const QString& password);

private:
    mutable std::mutex m_lock;
    std::map<int32_t, std::vector<_ANS_Msg_SeeData>> m_notices;
    std::map<std::pair<int32_t, int32_t>, Answer> m_bills;
    std::map<std::pair<int32_t, QString>, int32_t> m_cards;
    std::map<std::pair<int32_t, int32_t>, int32_t> m_credit;
};

void InstallBills(StandIn& server, std::shared_ptr<BillDesk> desk);

}  // namespace standin
