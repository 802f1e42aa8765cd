/*
 * Converts between the packed byte layouts of messages 51 and 24 and plain structs, and maps the
 * text shown in a list row back to its status code. The Make functions fill zeroed records and
 * append their raw bytes; the Parse functions read the count, cut it to the whole records present
 * and copy the records out one by one. CollectStatusAsks filters rows through IsAskable, and its
 * result feeds MakeStatusQuery. No state is kept between calls. Integers are copied in host byte
 * order, so the little-endian layout relies on a little-endian machine.
 */
#include "sms/sendlog/SendLogRecords.h"

#include "platform/Clock.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace sendlog {
namespace {

// Copies the bytes instead of casting the pointer, because the position need not be aligned for an
// int32_t. There is no bounds check: the caller must know that four bytes exist at `at`.
int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.data() + at, sizeof v);
    return v;
}

// The number of whole records of `size` bytes that `count` promises and the body holds
// from `from` on.
qsizetype WholeRecords(QByteArrayView body, qsizetype from, int32_t count, qsizetype size)
{
    // A body shorter than `from` could make the division below negative, and the callers would
    // turn that into a huge reserve.
    if (count <= 0 || body.size() < from)
        return 0;
    // With 100 bytes, `from` 4, `size` 44 and a count of 5, 96 / 44 gives 2: two records are read
    // and the 8 bytes after them are ignored.
    return std::min<qsizetype>(count, (body.size() - from) / size);
}

void Append(QByteArray& out, int32_t v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

std::vector<StatusAsk> CollectStatusAsks(int window, int rowCount, const std::function<int(int row)>& codeOf,
                                         const std::function<int32_t(int row)>& sendIdOf)
{
    std::vector<StatusAsk> asks;
    // The product is made in 64 bits so that a high window number cannot overflow. Window 2 starts
    // at row 400 but does not stop at 599: the scan goes on until 200 askable rows are found or
    // the list ends, so neighbouring windows may overlap.
    for (qint64 row = qint64(window) * kStatusWindow; row < rowCount && asks.size() < size_t(kStatusWindow); ++row) {
        const int code = codeOf(int(row));
        if (IsAskable(code))
            asks.push_back({sendIdOf(int(row)), int32_t(row), code});
    }
    return asks;
}

QByteArray MakeStatusQuery(int32_t corpId, const std::vector<StatusAsk>& asks)
{
    // The same clamped n is written as the count and bounds the loop, so the count matches the
    // items that follow. Three asks give 8 + 44 * 3 = 140 bytes.
    const auto n = static_cast<int32_t>(std::min<size_t>(asks.size(), kStatusWindow));
    QByteArray body;
    body.reserve(8 + 44 * n);
    Append(body, corpId);
    Append(body, n);
    for (int32_t i = 0; i < n; ++i) {
        auto item = platform::ZeroRecord<SmsStatusItem>();
        item.SendID = asks[size_t(i)].sendId;
        item.Row = asks[size_t(i)].row;
        item.Status = asks[size_t(i)].status;
        body.append(platform::RecordBytes(item));
    }
    return body;
}

std::vector<StatusNews> ParseStatusReply(QByteArrayView body)
{
    std::vector<StatusNews> items;
    // IntAt needs four bytes for the count.
    if (body.size() < 4)
        return items;
    const qsizetype n = WholeRecords(body, 4, IntAt(body, 0), sizeof(SmsStatusItem));
    items.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const auto item = platform::ReadRecord<SmsStatusItem>(body.sliced(4 + i * qsizetype(sizeof(SmsStatusItem)),
                                                                          sizeof(SmsStatusItem)));
        if (!item)
            break;
        StatusNews news;
        news.sendId = item->SendID;
        news.row = item->Row;
        news.status = item->Status;
        news.sendTime = PRAVLEN_SYSTEMTIME(*item, SmsStatusItem, SendTime);
        news.recvTime = PRAVLEN_SYSTEMTIME(*item, SmsStatusItem, RecvTime);
        items.push_back(news);
    }
    return items;
}

QByteArray MakeStatusReply(const std::vector<StatusNews>& items)
{
    QByteArray body;
    // The count is the full size of the vector; unlike MakeStatusQuery, nothing is cut at
    // kStatusWindow here.
    Append(body, int32_t(items.size()));
    for (const StatusNews& news : items) {
        auto item = platform::ZeroRecord<SmsStatusItem>();
        item.SendID = news.sendId;
        item.Row = news.row;
        item.Status = news.status;
        PRAVLEN_SET_SYSTEMTIME(item, SmsStatusItem, SendTime, news.sendTime);
        PRAVLEN_SET_SYSTEMTIME(item, SmsStatusItem, RecvTime, news.recvTime);
        body.append(platform::RecordBytes(item));
    }
    return body;
}

QByteArray MakeFailedQuery(int32_t corpId, const QDateTime& start, const QDateTime& end, const QString& number,
                           bool noReport)
{
    auto q = platform::ZeroRecord<FailedSmsQuery>();
    q.CorpID = corpId;
    PRAVLEN_SET_SYSTEMTIME(q, FailedSmsQuery, Start, platform::ToSystemTime(start));
    PRAVLEN_SET_SYSTEMTIME(q, FailedSmsQuery, End, platform::ToSystemTime(end));
    q.Unused1 = -1;
    q.Unused2 = -1;
    const bool hasNumber = !number.isEmpty();
    q.HasNumber = hasNumber ? 1 : 0;
    PRAVLEN_SET_WIDE(q, FailedSmsQuery, Number, hasNumber ? number : QStringLiteral("FAIL"));
    q.NoReport = (noReport && !hasNumber) ? 10 : -1;
    return platform::RecordBytes(q);
}

std::vector<FailedSms> ParseFailedReply(QByteArrayView body)
{
    std::vector<FailedSms> entries;
    if (body.size() < 12)
        return entries;
    const qsizetype n = WholeRecords(body, 12, IntAt(body, 8), sizeof(FailedSmsEntry));
    entries.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const auto e = platform::ReadRecord<FailedSmsEntry>(
            body.sliced(12 + i * qsizetype(sizeof(FailedSmsEntry)), sizeof(FailedSmsEntry)));
        if (!e)
            break;
        FailedSms f;
        f.status = e->Status;
        f.sendNum = PRAVLEN_WIDE(*e, FailedSmsEntry, SendNum);
        f.recvNum = PRAVLEN_WIDE(*e, FailedSmsEntry, RecvNum);
        f.msg = PRAVLEN_WIDE(*e, FailedSmsEntry, Msg);
        f.sendTime = PRAVLEN_SYSTEMTIME(*e, FailedSmsEntry, SendTime);
        entries.push_back(f);
    }
    return entries;
}

QByteArray MakeFailedReply(const std::vector<FailedSms>& entries)
{
    // Eight zero bytes put the count at offset 8, where ParseFailedReply looks for it.
    QByteArray body(8, '\0');
    Append(body, int32_t(entries.size()));
    for (const FailedSms& f : entries) {
        auto e = platform::ZeroRecord<FailedSmsEntry>();
        e.Status = f.status;
        PRAVLEN_SET_WIDE(e, FailedSmsEntry, SendNum, f.sendNum);
        PRAVLEN_SET_WIDE(e, FailedSmsEntry, RecvNum, f.recvNum);
        PRAVLEN_SET_WIDE(e, FailedSmsEntry, Msg, f.msg);
        PRAVLEN_SET_SYSTEMTIME(e, FailedSmsEntry, SendTime, f.sendTime);
        body.append(platform::RecordBytes(e));
    }
    return body;
}

int RowStatusCode(QStringView stateText, QStringView timeText, const QDateTime& now)
{
    // mid() clips at the end of the text and toInt() gives 0 for what is not a number, so a short
    // or damaged time yields a zero part and takes the fallback to today. "2024.03.05 14:20" gives
    // 2024, 3 and 5.
    const auto number = [&](int from, int length) { return timeText.mid(from, length).toInt(); };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    QDate date(year, month, day);
    if (year <= 0 || month <= 0 || day <= 0 || !date.isValid())
        date = now.date();
    if (platform::Clock::MidnightAfterDaysPassed(date, kStatusMaxAgeDays, now))
        return kNoAsk;
    static const struct {
        const char16_t* text;
        int code;
    } kStates[] = {{u"提交成功", 0}, {u"审核中", 1},   {u"提交失败", 2},  {u"目标有误", 6}, {u"审核失败", 7},
                   {u"发送成功", 10}, {u"发送失败", 11}, {u"接收成功", 12}, {u"接收失败", 13}};
    // The text must match in full; one differing character makes the row one that is not asked
    // about.
    for (const auto& s : kStates) {
        if (stateText == QStringView(s.text))
            return s.code;
    }
    return kNoAsk;
}

bool IsAskable(int code)
{
    return code == 0 || code == 1 || code == 10 || code == 11;
}

QString ListTimeText(const SYSTEMTIME& t)
{
    // Without this test an all-zero time would be printed as "0000.00.00 00:00". The dotted form
    // below puts year, month and day at positions 0, 5 and 8, where RowStatusCode reads them.
    if (!platform::FromSystemTime(t).isValid())
        return {};
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

}  // namespace sendlog
