#include "sms/inbox/InboxRecords.h"

#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"

#include <algorithm>
#include <cstring>

namespace inbox {

namespace {

// Writes `value` in decimal at `out`, zero-padded to `width` digits at least.
void PutPadded(char16_t*& out, unsigned value, int width)
{
    char16_t digits[10];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        *out++ = u'0';
    while (n > 0)
        *out++ = digits[--n];
}

}  // namespace

IncomingSms FromEntry(const IncomingSmsEntry& e)
{
    IncomingSms s;
    s.msgId = e.MsgID;
    s.sendNum = PRAVLEN_WIDE(e, IncomingSmsEntry, SendNum);
    s.recvNum = PRAVLEN_WIDE(e, IncomingSmsEntry, RecvNum);
    s.msg = PRAVLEN_WIDE(e, IncomingSmsEntry, Msg);
    s.province = PRAVLEN_WIDE(e, IncomingSmsEntry, Province);
    s.city = PRAVLEN_WIDE(e, IncomingSmsEntry, City);
    std::memcpy(&s.recvTime, reinterpret_cast<const char*>(&e) + offsetof(IncomingSmsEntry, RecvTime), sizeof s.recvTime);
    return s;
}

IncomingSmsEntry ConvertPushed(const PushedSmsEntry& p)
{
    auto e = platform::ZeroRecord<IncomingSmsEntry>();
    e.MsgID = p.MsgID;
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, SendNum, PRAVLEN_WIDE(p, PushedSmsEntry, SendNum));
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, RecvNum, PRAVLEN_WIDE(p, PushedSmsEntry, RecvNum));
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, Msg, PRAVLEN_WIDE(p, PushedSmsEntry, Msg));
    std::memcpy(reinterpret_cast<char*>(&e) + offsetof(IncomingSmsEntry, RecvTime),
                reinterpret_cast<const char*>(&p) + offsetof(PushedSmsEntry, RecvTime), sizeof(SYSTEMTIME));
    return e;
}

IncomingSmsEntry MakeEntry(const IncomingSms& s)
{
    auto e = platform::ZeroRecord<IncomingSmsEntry>();
    e.MsgID = s.msgId;
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, SendNum, s.sendNum);
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, RecvNum, s.recvNum);
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, Msg, s.msg);
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, Province, s.province);
    PRAVLEN_SET_WIDE(e, IncomingSmsEntry, City, s.city);
    std::memcpy(reinterpret_cast<char*>(&e) + offsetof(IncomingSmsEntry, RecvTime), &s.recvTime, sizeof(SYSTEMTIME));
    return e;
}

PushedSmsEntry MakePushed(const IncomingSms& s)
{
    auto p = platform::ZeroRecord<PushedSmsEntry>();
    p.MsgID = s.msgId;
    PRAVLEN_SET_WIDE(p, PushedSmsEntry, SendNum, s.sendNum);
    PRAVLEN_SET_WIDE(p, PushedSmsEntry, RecvNum, s.recvNum);
    PRAVLEN_SET_WIDE(p, PushedSmsEntry, Msg, s.msg);
    std::memcpy(reinterpret_cast<char*>(&p) + offsetof(PushedSmsEntry, RecvTime), &s.recvTime, sizeof(SYSTEMTIME));
    return p;
}

std::vector<IncomingSms> ParseReply(uint32_t code, QByteArrayView body, int32_t* count)
{
    std::vector<IncomingSms> out;
    int32_t n = 0;
    if (body.size() >= 4)
        std::memcpy(&n, body.data(), 4);
    if (count)
        *count = n;
    if (n <= 0)
        return out;
    const qsizetype width = code == CMD_NEW_MESSAGES ? qsizetype(sizeof(PushedSmsEntry)) : qsizetype(sizeof(IncomingSmsEntry));
    const qsizetype whole = (body.size() - 4) / width;
    const qsizetype take = std::min<qsizetype>(n, whole);
    out.reserve(size_t(take));
    for (qsizetype i = 0; i < take; ++i) {
        const QByteArrayView bytes = body.sliced(4 + i * width, width);
        if (code == CMD_NEW_MESSAGES)
            out.push_back(FromEntry(ConvertPushed(*platform::ReadRecord<PushedSmsEntry>(bytes))));
        else
            out.push_back(FromEntry(*platform::ReadRecord<IncomingSmsEntry>(bytes)));
    }
    return out;
}

QByteArray MakeReplyBody(uint32_t code, const std::vector<IncomingSms>& messages)
{
    const int32_t n = int32_t(messages.size());
    QByteArray body(reinterpret_cast<const char*>(&n), 4);
    for (const IncomingSms& m : messages)
        body += code == CMD_NEW_MESSAGES ? platform::RecordBytes(MakePushed(m)) : platform::RecordBytes(MakeEntry(m));
    return body;
}

QByteArray MakeFetchRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(8, '\0');
    std::memcpy(body.data(), &corpId, 4);
    std::memcpy(body.data() + 4, &userId, 4);
    return body;
}

QString TimeText(const SYSTEMTIME& t)
{
    // yyyy.MM.dd hh:mm, written directly: a list shows one per row.
    char16_t text[32];
    char16_t* out = text;
    PutPadded(out, t.wYear, 4);
    *out++ = u'.';
    PutPadded(out, t.wMonth, 2);
    *out++ = u'.';
    PutPadded(out, t.wDay, 2);
    *out++ = u' ';
    PutPadded(out, t.wHour, 2);
    *out++ = u':';
    PutPadded(out, t.wMinute, 2);
    return QString::fromUtf16(text, out - text);
}

bool IsValidTime(const SYSTEMTIME& t)
{
    return platform::FromSystemTime(t).isValid();
}

QString LocationText(const QString& province, const QString& city)
{
    return city.isEmpty() ? province : province + QLatin1Char('-') + city;
}

}  // namespace inbox
