/*
 * Packs and unpacks the state questions and answers of the two send logs and makes the texts a log
 * row shows. Fax and MMS share one template for each direction, and each public function picks the
 * record type by LogKind, so a layout change is made in the structs and not here. Readers trust
 * neither the count nor the length of a body: both go through WholeRecords before a record is
 * touched. The text functions keep no state and return the icon index, filling the text only when
 * a pointer is given.
 */
#include "faxmms/logs/LogRecords.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"

#include <algorithm>
#include <cstring>

namespace faxmms::logs {
namespace {

// MakeStatusQuery drops the asks past this number without telling the caller, so a caller must not
// gather more per request.
constexpr int kWindow = 200;

// Copies the bytes because a body may start at an address not aligned for int32_t. It does no
// range check: the callers first make sure that at + 4 bytes are there.
int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.data() + at, sizeof v);
    return v;
}

// Records that can be read: the smaller of the promised count and what fits behind `from`, a cut
// last record not counted. A fax reply of 808 bytes promising 5 has (808 - 36) / 336 = 2. A count
// of 0 or below, or a body shorter than `from`, gives 0, which also keeps a negative count out of
// reserve().
qsizetype WholeRecords(QByteArrayView body, qsizetype from, int32_t count, qsizetype size)
{
    if (count <= 0 || body.size() < from)
        return 0;
    return std::min<qsizetype>(count, (body.size() - from) / size);
}

// The caller passes n no larger than asks.size(); the index is not checked again here.
template <typename Entry>
void AppendEntries(QByteArray& body, const std::vector<StatusAsk>& asks, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        auto e = platform::ZeroRecord<Entry>();
        e.SendID = asks[size_t(i)].sendId;
        e.Row = asks[size_t(i)].row;
        e.Status = asks[size_t(i)].status;
        body.append(platform::RecordBytes(e));
    }
}

template <typename Entry>
std::vector<StatusAsk> ReadEntries(QByteArrayView body)
{
    std::vector<StatusAsk> asks;
    if (body.size() < qsizetype(sizeof(StatusQueryHead)))
        return asks;
    const qsizetype n = WholeRecords(body, sizeof(StatusQueryHead), IntAt(body, 8), sizeof(Entry));
    for (qsizetype i = 0; i < n; ++i) {
        const auto e = platform::ReadRecord<Entry>(
            body.sliced(qsizetype(sizeof(StatusQueryHead)) + i * qsizetype(sizeof(Entry)), sizeof(Entry)));
        asks.push_back({e->SendID, e->Row, e->Status});
    }
    return asks;
}

template <typename Record>
std::vector<StatusNews> ReadRecords(QByteArrayView body)
{
    std::vector<StatusNews> out;
    // Four bytes are enough to read the count; a body of 4 to 35 bytes then gets 0 records from
    // WholeRecords.
    if (body.size() < 4)
        return out;
    const qsizetype n = WholeRecords(body, kReplyRecordsAt, IntAt(body, 0), sizeof(Record));
    out.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const auto r = platform::ReadRecord<Record>(
            body.sliced(kReplyRecordsAt + i * qsizetype(sizeof(Record)), sizeof(Record)));
        StatusNews news;
        news.sendId = r->SendID;
        news.row = r->Row;
        news.status = r->Status;
        // Only the fax record has Times; for MMS the line is not compiled and news.times stays 0.
        if constexpr (std::is_same_v<Record, FaxStatusRecord>)
            news.times = r->Times;
        news.statusMsg = PRAVLEN_WIDE(*r, Record, StatusMsg);
        news.sendTime = PRAVLEN_SYSTEMTIME(*r, Record, SendTime);
        news.recvTime = PRAVLEN_SYSTEMTIME(*r, Record, RecvTime);
        out.push_back(news);
    }
    return out;
}

template <typename Record>
QByteArray WriteRecords(const std::vector<StatusNews>& records, int32_t count)
{
    QByteArray body(kReplyRecordsAt, '\0');
    // A count of 0 is written as 0 even when records follow; only a negative one takes the real
    // number.
    const int32_t n = count >= 0 ? count : int32_t(records.size());
    std::memcpy(body.data(), &n, 4);
    for (const StatusNews& news : records) {
        auto r = platform::ZeroRecord<Record>();
        r.SendID = news.sendId;
        r.Row = news.row;
        r.Status = news.status;
        if constexpr (std::is_same_v<Record, FaxStatusRecord>)
            r.Times = news.times;
        PRAVLEN_SET_WIDE(r, Record, StatusMsg, news.statusMsg);
        PRAVLEN_SET_SYSTEMTIME(r, Record, SendTime, news.sendTime);
        PRAVLEN_SET_SYSTEMTIME(r, Record, RecvTime, news.recvTime);
        body.append(platform::RecordBytes(r));
    }
    return body;
}

struct StateEntry {
    const char16_t* text;
    int image;
};

// The base table for all three status functions. Codes 2 to 5 share one text, and a code not
// listed, such as 8 or -1, gives the unknown text with icon 0.
StateEntry FaxState(int status)
{
    switch (status) {
    case 0: return {u"提交成功", 0};
    case 1: return {u"审核中", 0};
    case 2:
    case 3:
    case 4:
    case 5: return {u"提交失败", 3};
    case 6: return {u"目标有误", 3};
    case 7: return {u"审核失败", 3};
    case 10: return {u"发送成功", 1};
    case 11: return {u"发送失败", 3};
    case 12: return {u"接收成功", 2};
    case 13: return {u"接收失败", 3};
    default: return {u"未知状态", 0};
    }
}

int Give(const StateEntry& e, QString* text)
{
    if (text)
        *text = QString::fromUtf16(e.text);
    return e.image;
}

}  // namespace

QByteArray MakeStatusQuery(LogKind kind, int32_t corpId, const std::vector<StatusAsk>& asks)
{
    // The minimum is taken as size_t before narrowing, so the head's count and the entries
    // appended always agree.
    const auto n = int32_t(std::min<size_t>(asks.size(), kWindow));
    auto head = platform::ZeroRecord<StatusQueryHead>();
    head.CorpID = corpId;
    head.Count = n;
    QByteArray body = platform::RecordBytes(head);
    if (kind == LogKind::Fax)
        AppendEntries<FaxStatusEntry>(body, asks, n);
    else
        AppendEntries<MmsStatusEntry>(body, asks, n);
    return body;
}

std::vector<StatusAsk> ParseStatusQuery(LogKind kind, QByteArrayView body)
{
    return kind == LogKind::Fax ? ReadEntries<FaxStatusEntry>(body) : ReadEntries<MmsStatusEntry>(body);
}

std::vector<StatusNews> ParseStatusReply(LogKind kind, QByteArrayView body)
{
    return kind == LogKind::Fax ? ReadRecords<FaxStatusRecord>(body) : ReadRecords<MmsStatusRecord>(body);
}

QByteArray MakeStatusReply(LogKind kind, const std::vector<StatusNews>& records, int32_t count)
{
    return kind == LogKind::Fax ? WriteRecords<FaxStatusRecord>(records, count)
                                : WriteRecords<MmsStatusRecord>(records, count);
}

int FaxStatusText(int status, QString* text)
{
    return Give(FaxState(status), text);
}

// Differs from the fax table only at 12, which here reads as sent with icon 1 instead of received
// with icon 2.
int MmsListStatusText(int status, QString* text)
{
    if (status == 12)
        return Give({u"发送成功", 1}, text);
    return Give(FaxState(status), text);
}

// Differs from the fax table only at 1, which here reads as submitted instead of under review.
int MmsStatusText(int status, QString* text)
{
    if (status == 1)
        return Give({u"提交成功", 0}, text);
    return Give(FaxState(status), text);
}

// The number is padded to six characters: 1536 bytes give three spaces and then 1.5k.
QString SizeText(int64_t bytes)
{
    return QString::asprintf("%6.1fk", double(bytes) / 1024.0);
}

QString HiddenNumber(QString number)
{
    // The second bound keeps short numbers intact: 12345678901 becomes 1234****901, 123456 becomes
    // 1234**, and four characters or fewer stay as they are.
    for (qsizetype i = 4; i < 8 && i < number.size(); ++i)
        number[i] = u'*';
    return number;
}

QString ReceiverText(const QString& number, const QString& name, bool hidden)
{
    // Masking comes before the name is joined on, so a short number never causes characters of the
    // name to be starred.
    QString text = hidden ? HiddenNumber(number) : number;
    if (!name.isEmpty())
        text += QLatin1Char('-') + name;
    return text;
}

}  // namespace faxmms::logs
