#include "services/querylog/QueryLogStore.h"

#include "public/ado/AdoConnection.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoRecordSet.h"
#include "sms/sendlog/SendLogRecords.h"

#include <algorithm>

namespace querylog {
namespace {

const QString kColumns = QStringLiteral("SendID, Status, SendNum, Sender, RecvMsg, RetMsg, SendTime");

QString Reversed(const QString& text)
{
    QString out(text.size(), Qt::Uninitialized);
    std::reverse_copy(text.cbegin(), text.cend(), out.begin());
    return out;
}

bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

LogRow RowOf(CAdoRecordSet& rs)
{
    LogRow row;
    rs.GetCollect(0, row.sendId);
    rs.GetCollect(1, row.status);
    rs.GetValueString(2, row.sendNum);
    rs.GetValueString(3, row.sender);
    rs.GetValueString(4, row.recvMsg);
    rs.GetValueString(5, row.retMsg);
    SYSTEMTIME time{};
    if (!rs.IsFieldNull(6) && rs.GetCollect(6, time))
        row.timeText = sendlog::ListTimeText(time);
    return row;
}

}  // namespace

void BookNames::Read(CAdoConnection& db, const char* table, std::vector<Entry>& out)
{
    out.clear();
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select rowid, Mobile, Name from %1 where Mobile is not null and Mobile<>''")
                         .arg(QLatin1String(table)),
                     {}))
        return;
    QString mobile;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Entry e;
        double rowid = 0;
        rs.GetCollect(0, rowid);
        e.rowid = qint64(rowid);
        rs.GetValueString(1, mobile);
        e.reversed = Reversed(mobile);
        rs.GetValueString(2, e.name);
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.reversed < b.reversed || (a.reversed == b.reversed && a.rowid < b.rowid);
    });
}

void BookNames::Load(CAdoConnection& db, bool personalBook, bool publicBook)
{
    m_personal.clear();
    m_public.clear();
    if (personalBook)
        Read(db, "paddress", m_personal);
    if (publicBook)
        Read(db, "gaddress", m_public);
}

const BookNames::Entry* BookNames::FindIn(const std::vector<Entry>& book, const QString& reversed)
{
    auto it = std::lower_bound(book.begin(), book.end(), reversed,
                               [](const Entry& e, const QString& key) { return e.reversed < key; });
    const Entry* first = nullptr;
    for (; it != book.end() && it->reversed.startsWith(reversed); ++it) {
        if (!first || it->rowid < first->rowid)
            first = &*it;
    }
    return first;
}

QString BookNames::Find(const QString& number) const
{
    if (number.isEmpty())
        return {};
    const QString reversed = Reversed(number);
    for (const std::vector<Entry>* book : {&m_personal, &m_public}) {
        const Entry* e = FindIn(*book, reversed);
        if (e && !e->name.isEmpty())
            return e->name;
    }
    return {};
}

bool Insert(CAdoConnection& db, const QueryLogRecord& r, const QString& sender)
{
    const QDateTime time = platform::FromSystemTime(r.SendTime);
    return Run(db,
               QStringLiteral("insert into QueryLog (QueryLogID, QueryID, CorpID, UserID, SendID, Status, Sender, "
                              "SendNum, RecvMsg, RetMsg, SendTime) values (?,?,?,?,?,0,?,?,?,?,?)"),
               {CAdoVariant(r.QueryLogID), CAdoVariant(r.QueryID), CAdoVariant(r.CorpID), CAdoVariant(r.UserID),
                CAdoVariant(r.SendID), CAdoVariant(sender), CAdoVariant(PRAVLEN_WIDE(r, QueryLogRecord, SendNum)),
                CAdoVariant(PRAVLEN_WIDE(r, QueryLogRecord, RecvMsg)),
                CAdoVariant(PRAVLEN_WIDE(r, QueryLogRecord, RetMsg)),
                time.isValid() ? CAdoVariant(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                               : CAdoVariant(nullptr)});
}

int ForEachRow(CAdoConnection& db, std::optional<QDate> from, const std::function<void(const LogRow&, int)>& each)
{
    AdoParams params;
    QString where;
    if (from) {
        where = QStringLiteral(" where SendTime>=?");
        params.push_back(CAdoVariant(from->toString(QStringLiteral("yyyy-MM-dd"))));
    }
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select ") + kColumns + QStringLiteral(" from QueryLog") + where
                         + QStringLiteral(" order by SendTime desc, rowid desc"),
                     params))
        return -1;
    long total = rs.GetRecordCount();
    if (total < 0) {
        CAdoRecordSet count(&db);
        if (!count.OpenWith(QStringLiteral("select count(*) from QueryLog") + where, params) || count.IsEOF())
            return -1;
        int32_t n = 0;
        count.GetCollect(0, n);
        total = n;
    }
    int ordinal = int(total);
    for (; !rs.IsEOF() && ordinal > 0; rs.MoveNext())
        each(RowOf(rs), ordinal--);
    return int(total) - ordinal;
}

bool UpdateStatus(CAdoConnection& db, int32_t sendId, int32_t status)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select rowid from QueryLog where SendID=? limit 1"), {CAdoVariant(sendId)})
        || rs.IsEOF())
        return false;
    double rowid = 0;
    rs.GetCollect(0, rowid);
    return Run(db, QStringLiteral("update QueryLog set Status=? where rowid=?"),
               {CAdoVariant(status), CAdoVariant(int64_t(rowid))});
}

bool Delete(CAdoConnection& db, int32_t sendId)
{
    return Run(db, QStringLiteral("delete from QueryLog where SendID=?"), {CAdoVariant(sendId)});
}

std::optional<LogRow> ReadBySendId(CAdoConnection& db, int32_t sendId)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select ") + kColumns + QStringLiteral(" from QueryLog where SendID=? limit 1"),
                     {CAdoVariant(sendId)})
        || rs.IsEOF())
        return std::nullopt;
    return RowOf(rs);
}

}  // namespace querylog
