/*
 * Builds and runs the SQL that the customer books share. The statement builders return text with ?
 * marks and leave the values to be bound separately, so the order of the values must follow the
 * order of the marks. InsertStatement pairs with InsertRow and UpdateStatement with UpdateRow,
 * where the runner appends the last value itself. FindTerms gathers a filter that BookListQuery
 * sets behind its own condition.
 */
#include "books/customer/CustomerRows.h"

#include "books/PAddress.h"
#include "foundation/SqlLike.h"
#include "platform/Clock.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

namespace custbook {

// The code's value goes in before the filter's because its mark stands first in the text.
// filter.sql is glued on unchanged, so it must be empty or begin with " and ", as FindTerms writes
// it.
Query BookListQuery(const QString& table, const QString& code, bool wholeBook, const Query& filter)
{
    Query q;
    const QString select = QStringLiteral("select * from %1 where ").arg(table);
    if (wholeBook) {
        q.sql = select + QStringLiteral("UserType='1'") + filter.sql;
    } else if (code.isEmpty()) {
        q.sql = select + QStringLiteral("(GroupID is null or length(GroupID)=0) and UserType='1'") + filter.sql +
                QStringLiteral(" order by CreateTime, UserID");
    } else {
        q.sql = select + QStringLiteral("GroupID=? and UserType='1'") + filter.sql +
                QStringLiteral(" order by CreateTime, UserID");
        q.params.push_back(CAdoVariant(code));
    }
    for (const CAdoVariant& v : filter.params)
        q.params.push_back(v);
    return q;
}

// For the columns Name and Tel this gives "(Name,Tel,CreateTime) values (?,?,?)": two marks from
// the loop and a fixed one for the time.
QString InsertStatement(const QString& table, const QStringList& columns)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("insert into %1 (%2,CreateTime) values (%3,?)")
        .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

QString UpdateStatement(const QString& table, const QStringList& columns)
{
    QStringList sets;
    for (const QString& column : columns)
        sets << column + QStringLiteral("=?");
    return QStringLiteral("update %1 set %2 where UserID=?").arg(table, sets.join(QLatin1Char(',')));
}

namespace {

// The moment of an insert, to the second, as the database stores it. The local time needs the
// time zone, looked up anew each time: a run of inserts asks for it once a second and reuses
// its text within that second. A frozen clock is read as it stands.
CAdoVariant CreateStamp()
{
    if (platform::Clock::IsFrozen())
        return CAdoVariant(COleDateTime::FromQDateTime(platform::Clock::Now()));
    // One cache per thread, so no lock is needed; -1 makes the first call fill it.
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        second = now;
        text = COleDateTime::FromQDateTime(platform::Clock::Now()).ToDbText();
    }
    return CAdoVariant(text);
}

}  // namespace

std::optional<int32_t> InsertRow(CAdoConnection& db, const QString& sql, const AdoParams& values)
{
    AdoParams bound = values;
    bound.push_back(CreateStamp());
    return books::InsertAndGetUserId(db, sql, bound);
}

bool UpdateRow(CAdoConnection& db, const QString& sql, AdoParams values, int32_t userId)
{
    values.push_back(CAdoVariant(userId));
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, values);
}

void FindTerms::Like(const char* column, const QString& text)
{
    if (text.isEmpty())
        return;
    // The column name is spliced into the text, so it has to be a fixed name; the searched text
    // travels as a bound value.
    m_query.sql += QStringLiteral(" and %1 like ? escape '\\'").arg(QLatin1String(column));
    m_query.params.push_back(CAdoVariant(QLatin1Char('%') + foundation::EscapeLike(text) + QLatin1Char('%')));
}

void FindTerms::Day(const char* column, const SYSTEMTIME& date)
{
    if (!books::IsValidDate(date))
        return;
    m_query.sql += QStringLiteral(" and substr(%1,1,10)=?").arg(QLatin1String(column));
    m_query.params.push_back(CAdoVariant(QString::asprintf("%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay)));
}

bool MobileTaken(CAdoConnection& db, const QString& table, const QString& mobile)
{
    // A table name cannot be bound, so it is compared with the three known names before it goes
    // into the statement. Another name answers false without a query, and a query that fails
    // answers false too.
    if (table != u"kaddress" && table != u"caddress" && table != u"saddress")
        return false;
    CAdoRecordSet rs(&db);
    return rs.OpenWith(QStringLiteral("select UserID from %1 where Mobile=? and UserType='1' limit 1").arg(table),
                       {CAdoVariant(mobile)}) &&
           !rs.IsEOF();
}

bool MobileChanged(const QString& mobile, const QString& originalMobile)
{
    return !mobile.isEmpty() && mobile != originalMobile;
}

}  // namespace custbook
