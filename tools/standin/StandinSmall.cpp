/*
 * Holds a small in-memory model of the referral programme, region table and lottery log, and
 * serializes it into reply bodies. A test fills it through the setters; an accepted referral or
 * redemption adds a record and may move the balance, which the next referral and gift lists then
 * show. One mutex covers this state; the scripted result of a referral is a separate atomic. The
 * handlers check the request size where they need its contents and leave the rest to the desk.
 */
#include "standin/StandinSmall.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

namespace {

}  // namespace

void SmallDesk::SetUserInfo(const QString& name, const QString& phone, const QString& mobile, const QString& email)
{
    // All four fields change under one lock, so a reply built meanwhile cannot mix old and new
    // details.
    std::lock_guard lock(m_lock);
    m_name = name;
    m_phone = phone;
    m_mobile = mobile;
    m_email = email;
}

void SmallDesk::SetWebPage(int32_t webPage, const QString& address)
{
    std::lock_guard lock(m_lock);
    m_webPage = webPage;
    m_address = address;
}

void SmallDesk::SetBalance(int32_t points)
{
    std::lock_guard lock(m_lock);
    m_balance = points;
}

int32_t SmallDesk::Balance() const
{
    std::lock_guard lock(m_lock);
    return m_balance;
}

void SmallDesk::AddGift(const QString& name, int32_t points)
{
    std::lock_guard lock(m_lock);
    m_gifts.push_back({name, points});
}

void SmallDesk::AddRegion(const QString& prefix, const QString& region)
{
    std::lock_guard lock(m_lock);
    // Adding a known prefix again replaces its region.
    m_regions[prefix] = region;
}

void SmallDesk::AddLogEntry(const QString& text, const QDateTime& time)
{
    std::lock_guard lock(m_lock);
    // IDs count up from 100 in the order of adding: the size is taken before the entry goes in, so
    // the first gets 100 and the second 101.
    m_log.push_back({int32_t(m_log.size()) + 100, time, text});
}

std::vector<small::CommendRecord> SmallDesk::Records() const
{
    std::lock_guard lock(m_lock);
    return m_records;
}

// Details and address are written into the same record whatever the flag says. The fields adjoin:
// 32 wide characters take 64 bytes, so +4 is followed by +68, +132 and +196, and the 64 characters
// of the email end at +324, where the flag sits.
QByteArray SmallDesk::CommendInfo() const
{
    std::lock_guard lock(m_lock);
    QByteArray body(644, '\0');
    platform::WriteWide(body.data() + 4, 32, m_name);
    platform::WriteWide(body.data() + 68, 32, m_phone);
    platform::WriteWide(body.data() + 132, 32, m_mobile);
    platform::WriteWide(body.data() + 196, 64, m_email);
    platform::PutInt32(body, 324, m_webPage);
    platform::WriteWide(body.data() + 328, (644 - 328) / 2, m_address);
    return body;
}

// The head carries the record count at +0 and the current balance at +4; the records follow in the
// order they were kept.
QByteArray SmallDesk::ReferralList() const
{
    std::lock_guard lock(m_lock);
    QByteArray body(small::kListHeadBytes, '\0');
    platform::PutInt32(body, 0, int32_t(m_records.size()));
    platform::PutInt32(body, 4, m_balance);
    for (const small::CommendRecord& r : m_records)
        body += platform::RecordBytes(r);
    return body;
}

QByteArray SmallDesk::GiftList() const
{
    std::lock_guard lock(m_lock);
    QByteArray body(small::kListHeadBytes, '\0');
    platform::PutInt32(body, 0, int32_t(m_gifts.size()));
    platform::PutInt32(body, 4, m_balance);
    // Gift IDs are positions starting at 1, given out anew for each list. They stay the same
    // between lists because gifts are only ever appended.
    int32_t id = 1;
    for (const Gift& g : m_gifts) {
        auto r = platform::ZeroRecord<small::GiftRecord>();
        r.ID = id++;
        PRAVLEN_SET_WIDE(r, small::GiftRecord, Name, g.name);
        r.Points = g.points;
        body += platform::RecordBytes(r);
    }
    return body;
}

QByteArray SmallDesk::Commend(const small::CommendRecord& record)
{
    // Read once, so the result in the reply and the decision to keep the record agree even if a
    // test changes it meanwhile.
    const int32_t result = m_result;
    QByteArray body(140, '\0');
    platform::PutInt32(body, 0, result);
    platform::PutInt32(body, 136, record.Kind);
    // With any other result the client gets its reply, but no record is kept and the balance stays
    // as it was.
    if (result != 1)
        return body;
    std::lock_guard lock(m_lock);
    small::CommendRecord kept = record;
    // The ID sent by the client is overwritten with the next number, starting at 1.
    kept.ID = int32_t(m_records.size()) + 1;
    // Other kinds are kept without touching the balance. With a balance of 500, a record of kind 1
    // with -200 points leaves 300.
    if (kept.Kind == 1)
        m_balance += kept.Points;   // a redemption carries minus the gift's points
    m_records.push_back(kept);
    return body;
}

QByteArray SmallDesk::Region(const QString& text) const
{
    std::lock_guard lock(m_lock);
    QString region = QStringLiteral("未知地区");
    // Tries the whole text first and drops a character from the end each time, so the longest
    // prefix wins: with "138" and "13800" known, "1380013" matches "13800" on the third try. Empty
    // text skips the loop and keeps the default.
    for (qsizetype n = text.size(); n > 0; --n) {
        if (const auto found = m_regions.find(text.left(n)); found != m_regions.end()) {
            region = found->second;
            break;
        }
    }
    QByteArray body(256 + 64, '\0');
    // The region follows 256 bytes that stay zero and has room for 32 wide characters.
    platform::WriteWide(body.data() + 256, 32, region);
    return body;
}

// The head here is just the 4-byte count, without the balance that the referral and gift lists
// carry.
QByteArray SmallDesk::LotteryLog() const
{
    std::lock_guard lock(m_lock);
    QByteArray body(4, '\0');
    platform::PutInt32(body, 0, int32_t(m_log.size()));
    for (const LogEntry& e : m_log) {
        auto r = platform::ZeroRecord<small::CJLogEntry>();
        r.ID = e.id;
        r.Time = platform::ToSystemTime(e.time);
        PRAVLEN_SET_WIDE(r, small::CJLogEntry, Text, e.text);
        body += platform::RecordBytes(r);
    }
    return body;
}

void InstallSmall(StandIn& server, std::shared_ptr<SmallDesk> desk)
{
    server.SetHandler(CMD_GET_COMMEND_INFO, [desk](StandIn&, const Request&) {
        return QList<Reply>{Reply::Packet(CMD_GET_COMMEND_INFO, desk->CommendInfo())};
    });
    server.SetHandler(CMD_LIST_COMMENDS, [desk](StandIn&, const Request&) {
        return QList<Reply>{Reply::Packet(CMD_LIST_COMMENDS, desk->ReferralList())};
    });
    server.SetHandler(CMD_LIST_GIFTS, [desk](StandIn&, const Request&) {
        return QList<Reply>{Reply::Packet(CMD_LIST_GIFTS, desk->GiftList())};
    });
    server.SetHandler(CMD_COMMEND, [desk](StandIn&, const Request& request) {
        // Must come before the record is cut out, since slicing past the end of a short body is
        // not allowed. A short request gets no reply.
        if (request.body.size() < small::kCommendRequestBytes)
            return QList<Reply>{};
        const auto record = platform::ReadRecord<small::CommendRecord>(
            QByteArrayView(request.body).sliced(small::kCommendRecordAt));
        return QList<Reply>{Reply::Packet(CMD_COMMEND, desk->Commend(*record))};
    });
    server.SetHandler(CMD_LOOKUP_REGION, [desk](StandIn&, const Request& request) {
        if (request.body.size() < small::kRegionRequestBytes)
            return QList<Reply>{};
        return QList<Reply>{Reply::Packet(
            CMD_LOOKUP_REGION, desk->Region(platform::ReadWide(request.body.constData(), small::kRegionRequestBytes / 2)))};
    });
    server.SetHandler(CMD_LIST_REMINDER_LOG, [desk](StandIn&, const Request& request) {
        if (request.body.size() < 8)
            return QList<Reply>{};
        return QList<Reply>{Reply::Packet(CMD_LIST_REMINDER_LOG, desk->LotteryLog())};
    });
}

}  // namespace standin
