/*
 * Keeps each enterprise's reported numbers in memory and answers the three white-list requests
 * from them. InstallWhiteList binds one handler per command; a handler checks that the body can be
 * read, unpacks it and passes plain values to the shared desk, which changes its lists and builds
 * the reply bytes. The lists, record keys and refused numbers sit behind one mutex, so a test can
 * set them up while requests are being answered. Totals are counted from the entries whenever they
 * are needed rather than stored, so they cannot drift from the lists.
 */
#include "standin/StandinWhiteList.h"

#include "platform/RecordBytes.h"
#include "services/whitelist/WhiteList.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

namespace {

// Writes three consecutive 32-bit values: with `at` 88 they land at 88, 92 and 96.
void PutTotals(QByteArray& body, qsizetype at, const WhiteListDesk::Totals& t)
{
    platform::PutInt32(body, at, t.total);
    platform::PutInt32(body, at + 4, t.passed);
    platform::PutInt32(body, at + 8, t.pending);
}

}  // namespace

int32_t WhiteListDesk::Add(int32_t corpId, const QString& number, int32_t state, const QDate& joined)
{
    std::lock_guard lock(m_lock);
    Corp& corp = m_corps[corpId];
    Entry& e = corp.numbers[number];
    // Key 0 marks an entry that operator[] has just created, because nextKey starts at 1. Adding a
    // listed number again therefore keeps its key and only replaces state and date.
    if (e.key == 0)
        e.key = corp.nextKey++;
    e.state = state;
    e.joined = joined;
    return e.key;
}

bool WhiteListDesk::Contains(int32_t corpId, const QString& number) const
{
    std::lock_guard lock(m_lock);
    // find, not operator[], so that asking about an unknown enterprise does not create an empty
    // one.
    const auto corp = m_corps.find(corpId);
    return corp != m_corps.end() && corp->second.numbers.count(number) > 0;
}

WhiteListDesk::Totals WhiteListDesk::TotalsOf(int32_t corpId) const
{
    std::lock_guard lock(m_lock);
    const auto corp = m_corps.find(corpId);
    return corp == m_corps.end() ? Totals{} : TotalsLocked(corp->second);
}

// Takes no lock itself: the caller must hold m_lock. Query and Edit use it instead of TotalsOf,
// which would lock the non-recursive mutex a second time.
WhiteListDesk::Totals WhiteListDesk::TotalsLocked(const Corp& corp) const
{
    Totals t;
    for (const auto& [number, e] : corp.numbers) {
        ++t.total;
        // Any state other than 1 counts as pending, so total is always passed plus pending.
        ++(e.state == 1 ? t.passed : t.pending);
    }
    return t;
}

void WhiteListDesk::Refuse(const QString& number)
{
    std::lock_guard lock(m_lock);
    m_refused.insert(number);
}

QByteArray WhiteListDesk::Query(int32_t corpId, int32_t mode, const QString& number) const
{
    std::lock_guard lock(m_lock);
    auto r = platform::ZeroRecord<whitelist::WhiteQueryReply>();
    r.Result = m_queryResult;
    r.Mode = mode;
    const auto corp = m_corps.find(corpId);
    const Totals t = corp == m_corps.end() ? Totals{} : TotalsLocked(corp->second);
    r.Total = t.total;
    r.Passed = t.passed;
    r.Pending = t.pending;
    // Only mode 1 looks up a number. The number asked for is echoed even when it is not listed;
    // the record fields then stay as ZeroRecord left them.
    if (mode == 1) {
        platform::WriteWide(r.Asked, 32, number);
        if (corp != m_corps.end()) {
            if (const auto e = corp->second.numbers.find(number); e != corp->second.numbers.end()) {
                r.RecordKey = e->second.key;
                platform::WriteWide(r.Recorded, 32, number);
                r.State = e->second.state;
                r.Joined.wYear = uint16_t(e->second.joined.year());
                r.Joined.wMonth = uint16_t(e->second.joined.month());
                r.Joined.wDay = uint16_t(e->second.joined.day());
            }
        }
    }
    return platform::RecordBytes(r);
}

QByteArray WhiteListDesk::Edit(int32_t corpId, int32_t operation, int32_t key, const QString& number)
{
    std::lock_guard lock(m_lock);
    Corp& corp = m_corps[corpId];
    int32_t result = 0;
    auto byKey = corp.numbers.end();
    for (auto it = corp.numbers.begin(); it != corp.numbers.end(); ++it) {
        // Key and number must both match, so a key sent with another record's number changes
        // nothing.
        if (it->second.key == key && it->first == number)
            byKey = it;
    }
    switch (operation) {
    case whitelist::EDIT_ADD:
        // Adding ignores the key sent. A refused or already listed number leaves the list alone
        // and gives result 0.
        if (!m_refused.contains(number) && !corp.numbers.count(number)) {
            corp.numbers[number] = Entry{corp.nextKey++, 0, QDate::currentDate()};
            result = 1;
        }
        break;
    case whitelist::EDIT_DELETE:
        if (key > 0 && byKey != corp.numbers.end()) {
            corp.numbers.erase(byKey);
            result = 1;
        }
        break;
    case whitelist::EDIT_RESET:
        if (key > 0 && byKey != corp.numbers.end()) {
            byKey->second.state = 0;
            result = 1;
        }
        break;
    default: break;
    }
    QByteArray body(208, '\0');
    platform::PutInt32(body, 0, result);
    platform::PutInt32(body, 4, operation);
    // Counted after the change, so the reply shows the list as it now stands, also when the result
    // is 0.
    PutTotals(body, 88, TotalsLocked(corp));
    return body;
}

QByteArray WhiteListDesk::Upload(int32_t corpId, bool reReport, int32_t first, const QList<QString>& numbers)
{
    QByteArray body(152, '\0');
    int32_t expected = first;
    // The exchange puts -1 back in the same step, so the planned failure hits one batch only and a
    // repeat of that batch goes through. It returns before any number is stored.
    if (m_failAt.compare_exchange_strong(expected, -1)) {
        platform::PutInt32(body, 0, 0);
        return body;
    }
    std::lock_guard lock(m_lock);
    Corp& corp = m_corps[corpId];
    int32_t accepted = 0, refused = 0;
    for (const QString& number : numbers) {
        const auto present = corp.numbers.find(number);
        // A listed number is refused unless this is a re-report, which sets it back to pending and
        // keeps its key and date.
        if (m_refused.contains(number) || (present != corp.numbers.end() && !reReport)) {
            ++refused;
            continue;
        }
        if (present != corp.numbers.end())
            present->second.state = 0;
        else
            corp.numbers[number] = Entry{corp.nextKey++, 0, QDate::currentDate()};
        ++accepted;
    }
    platform::PutInt32(body, 0, 1);
    // The index after this batch, refused numbers included: first 100 with 50 numbers gives 150.
    platform::PutInt32(body, 16, first + int32_t(numbers.size()));
    platform::PutInt32(body, 24, accepted);
    platform::PutInt32(body, 28, refused);
    return body;
}

// Each handler holds its own copy of the shared_ptr, so the desk lives as long as the handlers do.
void InstallWhiteList(StandIn& server, std::shared_ptr<WhiteListDesk> desk)
{
    server.SetHandler(CMD_QUERY_WHITELIST, [desk](StandIn&, const Request& request) {
        const auto r = platform::ReadRecord<whitelist::WhiteQueryRequest>(request.body);
        if (!r)
            return QList<Reply>{};
        return QList<Reply>{
            Reply::Packet(CMD_QUERY_WHITELIST, desk->Query(r->CorpID, r->Mode, platform::ReadWide(r->Mobile, 32)))};
    });
    server.SetHandler(CMD_EDIT_WHITELIST, [desk](StandIn&, const Request& request) {
        const auto r = platform::ReadRecord<whitelist::WhiteEditRequest>(request.body);
        if (!r)
            return QList<Reply>{};
        return QList<Reply>{Reply::Packet(
            CMD_EDIT_WHITELIST, desk->Edit(r->CorpID, r->Operation, r->RecordKey, platform::ReadWide(r->Mobile, 32)))};
    });
    server.SetHandler(CMD_UPLOAD_WHITELIST, [desk](StandIn&, const Request& request) {
        const auto head = platform::ReadRecord<whitelist::WhiteUploadHead>(request.body);
        // Count comes from the request, so it is bounded before it enters the size calculation and
        // the loop.
        if (!head || head->Count < 0 || head->Count > whitelist::kUploadBatch)
            return QList<Reply>{};
        const qsizetype slot = whitelist::kUploadNumberChars * 2;
        // Every slot must be present in full, two bytes per character, before the loop reads by
        // offset.
        if (request.body.size() < qsizetype(sizeof(whitelist::WhiteUploadHead)) + head->Count * slot)
            return QList<Reply>{};
        QList<QString> numbers;
        for (int i = 0; i < head->Count; ++i)
            numbers.append(platform::ReadWide(request.body.constData() + sizeof(whitelist::WhiteUploadHead) + i * slot,
                                              whitelist::kUploadNumberChars));
        return QList<Reply>{
            Reply::Packet(CMD_UPLOAD_WHITELIST, desk->Upload(head->CorpID, head->ReReport != 0, head->First, numbers))};
    });
}

}  // namespace standin
