/*
 * Answers the caller look-up and stores call records, both as raw bytes at fixed offsets. Store
 * puts a record into m_calls and passes it to the sink; Lookup later returns the stored records
 * whose number equals the caller's. Requests of any other length than expected get no reply. One
 * mutex guards the tables, the records and the switches, and is released before the sink runs.
 */
#include "standin/StandinCalls.h"
#include "platform/RecordBytes.h"

#include "standin/StandIn.h"

#include "shell/net/CommandCodes.h"


#include <cstring>

namespace standin {

namespace {

constexpr int kLookupRequestBytes = 216;
constexpr int kStoreRequestBytes = 1804;
constexpr int kCallBytes = 1664;
constexpr int kTypeBytes = 128;
constexpr int kLookupHeadBytes = 672;

// Reads up to the first zero or `chars` units, so a full field needs no terminator. The caller
// must make sure the field lies within the data.
QString WideAt(const QByteArray& data, int at, int chars)
{
    const auto* p = reinterpret_cast<const char16_t*>(data.constData() + at);
    int n = 0;
    while (n < chars && p[n])
        ++n;
    return QString::fromUtf16(p, n);
}

// Clears the field, then writes at most chars - 1 units so that a zero always ends the text: a
// field of 32 keeps 31 characters.
void PutWide(QByteArray& data, int at, int chars, const QString& text)
{
    std::memset(data.data() + at, 0, size_t(chars) * 2);
    const int n = std::min<int>(int(text.size()), chars - 1);
    std::memcpy(data.data() + at, text.utf16(), size_t(n) * 2);
}

}  // namespace

void CallDesk::SetRegion(const QString& prefix, const QString& region)
{
    std::lock_guard lock(m_lock);
    m_regions[prefix] = region;
}

void CallDesk::SetContact(const QString& number, const Contact& contact)
{
    std::lock_guard lock(m_lock);
    m_contacts[number] = contact;
}

void CallDesk::SetCallTypes(const QStringList& types)
{
    std::lock_guard lock(m_lock);
    m_callTypes = types;
}

void CallDesk::SetNextRecordId(int32_t id)
{
    std::lock_guard lock(m_lock);
    m_nextId = id;
}

void CallDesk::SetSilent(bool silent)
{
    std::lock_guard lock(m_lock);
    m_silent = silent;
}

void CallDesk::SetRefusing(bool refusing)
{
    std::lock_guard lock(m_lock);
    m_refusing = refusing;
}

std::vector<QByteArray> CallDesk::Calls() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

QByteArray CallDesk::Lookup(const QByteArray& request) const
{
    if (request.size() != kLookupRequestBytes)
        return {};
    // The number field ends exactly at the request's end: 24 + 96 * 2 = 216.
    const QString number = WideAt(request, 24, 96);
    std::lock_guard lock(m_lock);
    QString region;
    // Starts at -1 so that even an empty prefix can match, as a fallback. With prefixes 139 and
    // 1390, the number 13900139003 takes the region of 1390.
    int longest = -1;
    for (auto it = m_regions.cbegin(); it != m_regions.cend(); ++it) {
        if (number.startsWith(it.key()) && it.key().size() > longest) {
            longest = int(it.key().size());
            region = it.value();
        }
    }
    // Points into m_calls, so the lock must be held until the records are copied into the reply.
    std::vector<const QByteArray*> history;
    for (const QByteArray& call : m_calls)
        if (WideAt(call, 164, 32) == number)
            history.push_back(&call);

    // Sized once for head, types and calls: three types and two calls make 672 + 3 * 128 + 2 *
    // 1664 = 4384 bytes. The zero fill leaves the contact flag at +12 and the contact fields empty
    // for an unknown number.
    QByteArray reply(kLookupHeadBytes + kTypeBytes * int(m_callTypes.size()) + kCallBytes * int(history.size()), '\0');
    platform::PutInt32(reply, 0, platform::ReadInt32(request, 0));
    platform::PutInt32(reply, 4, platform::ReadInt32(request, 4));
    platform::PutInt32(reply, 8, platform::ReadInt32(request, 8));
    PutWide(reply, 24, 32, region);
    const auto known = m_contacts.constFind(number);
    if (known != m_contacts.cend()) {
        platform::PutInt32(reply, 12, 1);
        PutWide(reply, 88, 32, known->name);
        PutWide(reply, 152, 64, known->company);
        PutWide(reply, 280, 32, known->job);
        PutWide(reply, 344, 32, known->mobile);
        PutWide(reply, 408, 32, known->tel);
        PutWide(reply, 472, 32, known->location);
    }
    platform::PutInt32(reply, 536, int32_t(m_callTypes.size()));
    platform::PutInt32(reply, 540, int32_t(history.size()));
    // Types come first, then calls; both loops share `at`, so their order must follow the counts
    // at +536 and +540.
    int at = kLookupHeadBytes;
    for (const QString& type : m_callTypes) {
        PutWide(reply, at, 64, type);
        at += kTypeBytes;
    }
    for (const QByteArray* call : history) {
        std::memcpy(reply.data() + at, call->constData(), kCallBytes);
        at += kCallBytes;
    }
    return reply;
}

QByteArray CallDesk::Store(const QByteArray& request)
{
    if (request.size() != kStoreRequestBytes)
        return {};
    std::unique_lock lock(m_lock);
    if (m_silent)
        return {};
    QByteArray reply(24, '\0');
    platform::PutInt32(reply, 12, platform::ReadInt32(request, 8));
    if (m_refusing)
        return reply;
    QByteArray call = request.mid(12, kCallBytes);
    int32_t id = platform::ReadInt32(call, 0);
    bool stored = false;
    if (id > 0) {
        for (QByteArray& old : m_calls) {
            if (platform::ReadInt32(old, 0) == id) {
                old = call;
                stored = true;
            }
        }
    }
    // An id that is zero, negative or not kept here leads to a new record. Asked to change 7000
    // while no such record exists, a fresh desk stores it as 5001, and the reply names that id.
    if (!stored) {
        id = m_nextId++;
        // Written into the record too, so that the sink and later look-ups see the new id.
        platform::PutInt32(call, 0, id);
        m_calls.push_back(call);
    }
    // The sink is copied and the lock released before the call: the mutex is not recursive, so a
    // sink that calls back into the desk would otherwise block.
    const auto sink = m_sink;
    lock.unlock();
    if (sink)
        sink(call);
    platform::PutInt32(reply, 0, 1);
    platform::PutInt32(reply, 16, id);
    return reply;
}

void InstallCalls(StandIn& server, std::shared_ptr<CallDesk> desk)
{
    server.SetHandler(CMD_CALLER_LOOKUP, [desk](StandIn&, const Request& request) {
        const QByteArray reply = desk->Lookup(request.body);
        // An empty body means no packet is sent.
        return reply.isEmpty() ? QList<Reply>{} : QList<Reply>{Reply::Packet(CMD_CALLER_LOOKUP, reply)};
    });
    server.SetHandler(CMD_SAVE_CALL, [desk](StandIn&, const Request& request) {
        const QByteArray reply = desk->Store(request.body);
        return reply.isEmpty() ? QList<Reply>{} : QList<Reply>{Reply::Packet(CMD_SAVE_CALL, reply)};
    });
}

QStringList CallDesk::CallTypes() const
{
    std::lock_guard lock(m_lock);
    return m_callTypes;
}

// Replaces the sink set before; an empty function turns the notice off.
void CallDesk::SetStoredSink(std::function<void(const QByteArray& call)> sink)
{
    std::lock_guard lock(m_lock);
    m_sink = std::move(sink);
}

std::shared_ptr<CallDesk> DemoCallDesk()
{
    auto desk = std::make_shared<CallDesk>();
    desk->SetRegion(QStringLiteral("139"), QStringLiteral("江苏 南京 移动"));
    desk->SetRegion(QStringLiteral("138"), QStringLiteral("北京 移动"));
    desk->SetRegion(QStringLiteral("010"), QStringLiteral("北京"));
    desk->SetRegion(QStringLiteral("021"), QStringLiteral("上海"));
    desk->SetCallTypes({QStringLiteral("业务咨询"), QStringLiteral("售后服务"), QStringLiteral("投诉建议")});
    return desk;
}

}  // namespace standin
