/*
 * Builds the bodies of requests 2072 and 2073, reads their replies at fixed byte offsets, and
 * reworks phone numbers for storing and dialling. A builder starts from a zeroed packed record,
 * fills it and hands back its bytes. A reader proves the body's length before it touches a field,
 * because IntAt and WideAt pass on a bare pointer without its end. The one piece of state is the
 * last id inside NextRequestId.
 */
#include "calls/CallPackets.h"

#include "devices/phonebox/PhoneBoxState.h"
#include "foundation/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/Config.h"

#include <QtEndian>

#include <atomic>

namespace calls {

namespace {

int32_t IntAt(QByteArrayView body, qsizetype at)
{
    // The caller must have shown that four bytes lie at this offset. The offset need not be
    // aligned, since qFromLittleEndian reads from any address.
    return qFromLittleEndian<int32_t>(body.data() + at);
}

QString WideAt(QByteArrayView body, qsizetype at, size_t chars)
{
    return platform::ReadWide(body.data() + at, chars);
}

constexpr qsizetype kTypeBytes = sizeof(phonebox::_ANS_UBox_CallType);
constexpr qsizetype kLogBytes = sizeof(phonebox::_ANS_UBox_CallLog);

}  // namespace

int32_t CallerBookEnterprise()
{
    // A setting that is not a number makes toInt return 0; the flag turns that into the default
    // instead.
    bool ok = false;
    const int32_t corp = platform::Config::Value(QStringLiteral("CallerBookEnterprise"), 100000).toInt(&ok);
    return ok ? corp : 100000;
}

QByteArray MakeCallerLookup(const LookupFields& fields)
{
    auto request = platform::ZeroRecord<CallerLookupRequest>();
    request.CorpID = fields.corpId;
    request.UserID = fields.userId;
    request.RequestID = fields.requestId;
    // When no contact was found, book 1 and contact 0 go out whatever the fields still hold.
    request.BookKind = fields.found ? fields.book : 1;
    request.ContactID = fields.found ? fields.contactId : 0;
    // The whole conjunction picks the value: with the default setting, enterprise 100000 and no
    // contact give 1, while a found contact or another enterprise gives 0.
    request.NewCaller = !fields.found && fields.corpId == CallerBookEnterprise() ? 1 : 0;
    PRAVLEN_SET_WIDE(request, CallerLookupRequest, Number, fields.number);
    return platform::RecordBytes(request);
}

std::optional<CallerLookupReply> ReadCallerLookupReply(QByteArrayView body)
{
    // Both counts, at 536 and 540, lie inside the head, so this test has to come before they are
    // read.
    if (body.size() < kLookupReplyHeadBytes)
        return std::nullopt;
    const int32_t types = IntAt(body, 536);
    const int32_t records = IntAt(body, 540);
    if (types < 0 || records < 0)
        return std::nullopt;
    // Summed in 64 bits because a large count would overflow 32: 2,000,000 records of 1664 bytes
    // are already 3,328,000,000. A body longer than needed is accepted.
    const qint64 need = qint64(kLookupReplyHeadBytes) + qint64(types) * kTypeBytes + qint64(records) * kLogBytes;
    if (need > body.size())
        return std::nullopt;
    CallerLookupReply reply;
    reply.requestId = IntAt(body, 8);
    reply.known = IntAt(body, 12) != 0;
    reply.region = WideAt(body, 24, 32);
    reply.name = WideAt(body, 88, 32);
    reply.company = WideAt(body, 152, 64);
    reply.job = WideAt(body, 280, 32);
    reply.mobile = WideAt(body, 344, 32);
    reply.tel = WideAt(body, 408, 32);
    reply.location = WideAt(body, 472, 32);
    // The offset runs on through both loops: the history begins right after the last call type, so
    // the loops cannot change places.
    qsizetype at = kLookupReplyHeadBytes;
    for (int32_t i = 0; i < types; ++i, at += kTypeBytes)
        reply.callTypes << WideAt(body, at, 64);
    reply.history.reserve(size_t(records));
    for (int32_t i = 0; i < records; ++i, at += kLogBytes)
        reply.history.push_back(*phonebox::ReadCallLog(body.sliced(at, kLogBytes)));
    return reply;
}

std::optional<CallRecordReply> ReadCallRecordReply(QByteArrayView body)
{
    // The record id at 16 is the last field read and ends at 20.
    if (body.size() < 20)
        return std::nullopt;
    return CallRecordReply{IntAt(body, 0), IntAt(body, 12), IntAt(body, 16)};
}

QByteArray MakeCallRecord(const CallFields& fields)
{
    using phonebox::_ANS_UBox_CallLog;
    auto request = platform::ZeroRecord<CallRecordRequest>();
    request.CorpID = fields.corpId;
    request.UserID = fields.userId;
    request.RequestID = fields.requestId;
    _ANS_UBox_CallLog& call = request.Call;
    call.RecordID = fields.recordId;
    call.CorpID = fields.corpId;
    call.UserID = fields.userId;
    PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, LoginName, fields.loginName);
    call.Answered = fields.answered;
    call.Direction = fields.direction;
    call.CallTime = fields.callTime;
    PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, Region, fields.region);
    PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, Number, fields.number);
    // Without details both texts keep the record's zeros.
    if (fields.includeDetails) {
        PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, CallType, fields.callType);
        PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, Notes, fields.notes);
    }
    call.Duration = fields.duration;
    call.BookKind = fields.book;
    call.ContactID = fields.contactId;
    PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, ContactName, fields.contactName);
    PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, Company, fields.company);
    return platform::RecordBytes(request);
}

bool KeepsWholeNumber(const QString& number)
{
    // For example, "190012345678" has 12 characters and starts with "19", so it is kept whole; an
    // 11-character mobile number or one starting with "10" is not.
    if (number.size() <= 11 || number.size() < 2 || number[0] != u'1')
        return false;
    const QChar second = number[1];
    return second >= u'2' && second <= u'9';
}

QString StripCallPrefix(const QString& number, const QString& prefixes)
{
    QString out = NormalizeMobile(number);
    if (!KeepsWholeNumber(out)) {
        QStringList parts;
        phonebox::SplitString(prefixes, QStringLiteral(","), parts);
        for (const QString& p : std::as_const(parts)) {
            // The first match wins, so the order of the list matters: with "9,90", "9055501"
            // becomes "055501". A number equal to a prefix is left alone, so nothing is cut down
            // to empty.
            if (out.size() > p.size() && out.startsWith(p)) {
                out.remove(0, p.size());
                break;
            }
        }
    }
    return NormalizeMobile(out);
}

QString DialDigits(const QString& number, const QString& localAreaCode, const QString& outgoingPrefixes)
{
    QString digits = number;
    // With area code "021" and prefixes "9,0", "02155501234" becomes "55501234" and then
    // "955501234". A number that is just the area code stays.
    if (!localAreaCode.isEmpty() && localAreaCode.size() < digits.size() && digits.startsWith(localAreaCode))
        digits.remove(0, localAreaCode.size());
    QStringList parts;
    // The count guards first(), which must not be called on an empty list.
    if (phonebox::SplitString(outgoingPrefixes, QStringLiteral(","), parts) > 0)
        digits.prepend(parts.first());
    return digits;
}

int32_t NextRequestId()
{
    static std::atomic<int32_t> last{0};
    // The mask clears the sign bit, so the tick is never negative. When it wraps to 0, ids go on
    // from the last one.
    const int32_t tick = int32_t(platform::Clock::GetTickCount() & 0x7FFFFFFF);
    int32_t prev = last.load();
    int32_t next;
    // A failed exchange reloads prev with the id another thread just stored, and the next one is
    // worked out afresh. With last id 5000 and tick 5000, the result is 5001.
    do {
        next = tick > prev ? tick : prev + 1;
        if (next <= 0)
            next = 1;
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}

}  // namespace calls
