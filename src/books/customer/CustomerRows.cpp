#include "books/customer/CustomerRows.h"

#include "books/PAddress.h"
#include "foundation/SqlLike.h"
#include "platform/Clock.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoConnection.h"

#include <QHash>
#include <QStringList>

#include <limits>

namespace custbook {

CAdoVariant DateValue(SYSTEMTIME date, bool dayOnly)
{
    if (!books::IsValidDate(date))
        return CAdoVariant(nullptr);
    if (dayOnly)
        date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    return CAdoVariant(COleDateTime(date.wYear, date.wMonth, date.wDay, date.wHour, date.wMinute, date.wSecond));
}

CAdoVariant CreateStamp()
{
    // The local time needs the time zone, looked up anew each time: a run of inserts asks for
    // it once a second and reuses it within that second. A frozen clock is read as it stands.
    if (platform::Clock::IsFrozen())
        return CAdoVariant(COleDateTime::FromQDateTime(platform::Clock::Now()));
    thread_local qint64 second = -1;
    thread_local QDateTime local;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        second = now;
        local = platform::Clock::Now();
    }
    return CAdoVariant(COleDateTime::FromQDateTime(local));
}

Query ListQuery(const QString& table, const QString& code, bool wholeBook, const Query& filter)
{
    Query q;
    if (wholeBook) {
        q.sql = QStringLiteral("select * from %1 where UserType='1'").arg(table) + filter.sql;
    } else if (code.isEmpty()) {
        q.sql = QStringLiteral("select * from %1 where (GroupID is null or length(GroupID)=0) and UserType='1'").arg(table) +
                filter.sql + QStringLiteral(" order by CreateTime, UserID");
    } else {
        q.sql = QStringLiteral("select * from %1 where GroupID=? and UserType='1'").arg(table) + filter.sql +
                QStringLiteral(" order by CreateTime, UserID");
        q.params.push_back(CAdoVariant(code));
    }
    for (const CAdoVariant& v : filter.params)
        q.params.push_back(v);
    return q;
}

std::optional<int32_t> InsertRow(CAdoConnection& db, const QString& table, const QStringList& columns,
                                 const AdoParams& values)
{
    // The statement of the last table and columns is kept: an import inserts thousands.
    thread_local QString lastTable, sql;
    thread_local QStringList lastColumns;
    if (table != lastTable || columns != lastColumns) {
        QStringList marks;
        for (qsizetype i = 0; i <= columns.size(); ++i)
            marks << QStringLiteral("?");
        lastTable = table;
        lastColumns = columns;
        sql = QStringLiteral("insert into %1 (%2,CreateTime) values (%3)")
                  .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }
    AdoParams bound = values;
    bound.push_back(CreateStamp());
    // The new key is read on the same connection before any other statement can run on it.
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(sql, bound))
        return std::nullopt;
    const int64_t id = db.GetLastInsertId();
    if (id <= 0 || id > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(id);
}

bool UpdateRow(CAdoConnection& db, const QString& table, const QStringList& columns, AdoParams values, int32_t userId)
{
    QStringList sets;
    for (const QString& column : columns)
        sets << column + QStringLiteral("=?");
    values.push_back(CAdoVariant(userId));
    CAdoRecordSet rs(&db);
    return rs.OpenWith(QStringLiteral("update %1 set %2 where UserID=?").arg(table, sets.join(QLatin1Char(','))), values);
}

bool DeleteRow(CAdoConnection& db, const QString& table, int32_t userId)
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(QStringLiteral("delete from %1 where UserID=?").arg(table), {CAdoVariant(userId)});
}

void FindTerms::Like(const char* column, const QString& text)
{
    if (text.isEmpty())
        return;
    m_query.sql += QStringLiteral(" and %1 like ? escape '\\'").arg(QLatin1String(column));
    m_query.params.push_back(CAdoVariant(QLatin1Char('%') + foundation::EscapeLike(text) + QLatin1Char('%')));
}

void FindTerms::Day(const char* column, const SYSTEMTIME& date)
{
    if (!books::IsValidDate(date))
        return;
    const QString text = m_server ? QString::asprintf("%04d%02d%02d", date.wYear, date.wMonth, date.wDay)
                                  : QString::asprintf("%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
    // A stored date carries its time of day: the day is compared, not the whole value.
    m_query.sql += m_server ? QStringLiteral(" and %1=?").arg(QLatin1String(column))
                            : QStringLiteral(" and substr(%1,1,10)=?").arg(QLatin1String(column));
    m_query.params.push_back(CAdoVariant(text));
}

bool NeedsLookup(const QString& text, const QString& original)
{
    return !text.isEmpty() && text != original;
}

}  // namespace custbook
