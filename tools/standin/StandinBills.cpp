/*
 * Holds notices, bills and recharge cards in memory and serves them to the bill requests. The free
 * functions lay out reply bodies at fixed offsets over zeroed bytes, so fields not written read as
 * 0. The desk's tables are filled through AddNotice, SetBill and AddCard, and the installed
 * handlers read them through Notices, Bill and Recharge. One mutex covers all of the tables, and
 * the methods return copies, so a reply is built without holding it.
 */
#include "standin/StandinBills.h"

#include "platform/RecordBytes.h"
#include "selfservice/CJCardRecords.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"


#include <algorithm>
#include <cstring>

namespace standin {

namespace {

void PutTime(QByteArray& body, qsizetype at, const SYSTEMTIME& t)
{
    std::memcpy(body.data() + at, &t, sizeof t);
}

// The first 12 bytes are common to the long and the short user bill; the row count at offset 8
// must match the rows appended after the head.
void PutUserHead(QByteArray& body, const selfservice::UserBill& bill)
{
    platform::PutInt32(body, 0, bill.userBalance);
    platform::PutInt32(body, 4, bill.corpBalance);
    platform::PutInt32(body, 8, int32_t(bill.rows.size()));
}

}  // namespace

// A head of 724 bytes is followed by 308 per row, so two rows make 1340 bytes and the second
// starts at 1032. The size is fixed up front because the writes below go straight to offsets and
// don't grow the array.
QByteArray CorpBillBody(const selfservice::CorpBill& bill)
{
    QByteArray body(724 + 308 * qsizetype(bill.rows.size()), '\0');
    platform::PutInt32(body, 8, bill.detail);
    platform::PutInt32(body, 12, bill.userSms);
    platform::PutInt32(body, 16, bill.corpSms);
    platform::PutInt32(body, 20, bill.userMms);
    platform::PutInt32(body, 24, bill.corpMms);
    platform::PutInt32(body, 28, bill.mobileSwitch);
    platform::PutInt32(body, 32, bill.mobileTotal);
    platform::PutInt32(body, 36, bill.mobileMonth);
    PutTime(body, 40, bill.validity);
    PutTime(body, 60, bill.queryTime);
    platform::PutInt32(body, 76, int32_t(bill.rows.size()));
    // The name takes the rest of the head, 640 bytes or 320 UTF-16 characters, and must not reach
    // the first row at 724.
    platform::WriteWide(body.data() + 84, (724 - 84) / 2, bill.corpName);
    for (size_t i = 0; i < bill.rows.size(); ++i) {
        const qsizetype at = 724 + 308 * qsizetype(i);
        const selfservice::CorpBillRow& r = bill.rows[i];
        platform::WriteWide(body.data() + at, 32, r.service);
        platform::PutInt32(body, at + 64, r.count);
        platform::PutInt32(body, at + 212, r.previous);
        platform::PutInt32(body, at + 216, r.added);
        platform::PutInt32(body, at + 228, r.current);
    }
    return body;
}

// Has the same three values per row as the short form, but in 76-byte rows after a 240-byte head:
// three rows make 468 bytes.
QByteArray UserBillBody(const selfservice::UserBill& bill)
{
    QByteArray body(240 + 76 * qsizetype(bill.rows.size()), '\0');
    PutUserHead(body, bill);
    platform::PutInt32(body, 144, bill.previous);
    platform::PutInt32(body, 148, bill.deposited);
    platform::PutInt32(body, 152, bill.given);
    platform::PutInt32(body, 160, bill.current);
    platform::PutInt32(body, 176, bill.mobileSwitch);
    platform::PutInt32(body, 180, bill.mobileTotal);
    platform::PutInt32(body, 184, bill.mobileMonth);
    PutTime(body, 188, bill.smsValidity);
    for (size_t i = 0; i < bill.rows.size(); ++i) {
        const qsizetype at = 240 + 76 * qsizetype(i);
        platform::PutInt32(body, at, bill.rows[i].type);
        platform::PutInt32(body, at + 4, bill.rows[i].sms);
        platform::PutInt32(body, at + 8, bill.rows[i].billed);
    }
    return body;
}

// With no rows this is just the 12-byte head with a count of 0, which the bill handler uses as its
// default answer.
QByteArray ShortUserBillBody(const selfservice::UserBill& bill)
{
    QByteArray body(12 + 12 * qsizetype(bill.rows.size()), '\0');
    PutUserHead(body, bill);
    for (size_t i = 0; i < bill.rows.size(); ++i) {
        const qsizetype at = 12 + 12 * qsizetype(i);
        platform::PutInt32(body, at, bill.rows[i].type);
        platform::PutInt32(body, at + 4, bill.rows[i].sms);
        platform::PutInt32(body, at + 8, bill.rows[i].billed);
    }
    return body;
}

_ANS_Msg_SeeData MakeNotice(int32_t id, const QDateTime& date, int32_t senderKind, int32_t senderId,
                            const QString& sender, const QString& type, const QString& text)
{
    auto n = platform::ZeroRecord<_ANS_Msg_SeeData>();
    n.ID = id;
    n.Date = platform::ToSystemTime(date);
    n.SenderKind = senderKind;
    n.SenderID = senderId;
    PRAVLEN_SET_WIDE(n, _ANS_Msg_SeeData, Sender, sender);
    PRAVLEN_SET_WIDE(n, _ANS_Msg_SeeData, Type, type);
    PRAVLEN_SET_WIDE(n, _ANS_Msg_SeeData, Text, text);
    return n;
}

void BillDesk::AddNotice(int32_t corpId, const _ANS_Msg_SeeData& notice)
{
    std::lock_guard lock(m_lock);
    m_notices[corpId].push_back(notice);
}

// A second call for the same enterprise and user replaces the earlier answer.
void BillDesk::SetBill(int32_t corpId, int32_t userId, Answer answer)
{
    std::lock_guard lock(m_lock);
    m_bills[{corpId, userId}] = std::move(answer);
}

void BillDesk::AddCard(int32_t corpId, const QString& password, int32_t credit)
{
    std::lock_guard lock(m_lock);
    m_cards[{corpId, password}] = credit;
}

int32_t BillDesk::Credit(int32_t corpId, int32_t userId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_credit.find({corpId, userId});
    return it == m_credit.end() ? 0 : it->second;
}

QByteArray BillDesk::Notices(int32_t corpId) const
{
    std::lock_guard lock(m_lock);
    std::vector<_ANS_Msg_SeeData> notices;
    if (const auto it = m_notices.find(corpId); it != m_notices.end())
        notices = it->second;
    // Puts the highest ID first, so 3, 7, 5 go out as 7, 5, 3; notices with equal IDs stay in the
    // order they were added. The sort works on a copy, leaving the stored order alone.
    std::stable_sort(notices.begin(), notices.end(), [](const auto& a, const auto& b) { return a.ID > b.ID; });
    QByteArray body(4, '\0');
    platform::PutInt32(body, 0, int32_t(notices.size()));
    for (const _ANS_Msg_SeeData& n : notices)
        body += platform::RecordBytes(n);
    return body;
}

std::optional<BillDesk::Answer> BillDesk::Bill(int32_t corpId, int32_t userId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_bills.find({corpId, userId});
    if (it == m_bills.end())
        return std::nullopt;
    return it->second;
}

// Lookup, credit and removal of the card happen under one lock, so a card counts once even if two
// requests bring it together. A card of 100 takes a user from 50 to 150, and the same password
// then fails. Cards are keyed by enterprise as well, so the password doesn't work under another
// one.
QByteArray BillDesk::Recharge(int32_t corpId, int32_t userId, const QString& password)
{
    std::lock_guard lock(m_lock);
    QByteArray body(80, '\0');
    QString text;
    const auto it = m_cards.find({corpId, password});
    if (it == m_cards.end()) {
        text = QStringLiteral("充值卡密码无效或已使用。");
    } else {
        m_credit[{corpId, userId}] += it->second;
        text = QStringLiteral("充值成功，本次充值%1条。").arg(it->second);
        // The result at offset 76 stays 0 unless a card was found.
        platform::PutInt32(body, 76, 1);
        // Erased last, because the credit and the text above still read through the iterator.
        m_cards.erase(it);
    }
    // The message follows the 80-byte head as UTF-16, two bytes per unit, and the two zero bytes
    // after it are its terminator.
    body.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    body.append(2, '\0');
    return body;
}

void InstallBills(StandIn& server, std::shared_ptr<BillDesk> desk)
{
    server.SetHandler(CMD_LIST_NOTICES, [desk](StandIn&, const Request& request) {
        if (request.body.size() < 8)
            return QList<Reply>{};
        return QList<Reply>{Reply::Packet(CMD_LIST_NOTICES, desk->Notices(platform::ReadInt32(request.body, 0)))};
    });
    server.SetHandler(CMD_GET_CORP_BILL, [desk](StandIn&, const Request& request) {
        if (request.body.size() < selfservice::kBillRequestBytes)
            return QList<Reply>{};
        // A user without a bill of its own gets an empty short bill.
        const auto answer = desk->Bill(platform::ReadInt32(request.body, 0), platform::ReadInt32(request.body, 4));
        if (!answer)
            return QList<Reply>{Reply::Packet(CMD_REPLY_90, ShortUserBillBody({}))};
        // The stored answer brings its own command code, so the reply need not carry the code of
        // the request.
        return QList<Reply>{Reply::Packet(answer->code, answer->body)};
    });
    server.SetHandler(CMD_RECHARGE, [desk](StandIn&, const Request& request) {
        if (request.body.size() < selfservice::kRechargeRequestBytes)
            return QList<Reply>{};
        // The password field is 32 UTF-16 characters, bytes 8 to 71, after the enterprise and user
        // IDs.
        const QString password = platform::ReadWide(request.body.constData() + 8, 32);
        return QList<Reply>{
            Reply::Packet(CMD_RECHARGE, desk->Recharge(platform::ReadInt32(request.body, 0), platform::ReadInt32(request.body, 4), password))};
    });
}

}  // namespace standin
