/*
 * Reads and writes the blacklist table through a connection that the caller supplies and may pass
 * as null. LoadAll, Insert, Update and Remove serve editing, IsBlacklisted answers for one number,
 * and ImportedStatus turns imported text into a status. Without a connection, the calls give an
 * empty list, nullopt or false, the same as a failed statement gives.
 */
#include "services/blacklist/BackTable.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

namespace blacklist {

std::vector<BackRow> LoadAll(CAdoConnection* db)
{
    std::vector<BackRow> rows;
    if (!db)
        return rows;
    CAdoRecordSet rs(db);
    if (!rs.Open(QStringLiteral("select BackID, Status, Mobile, BZ from Back order by Mobile")))
        return rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        BackRow row;
        rs.GetCollect(0, row.backId);
        rs.GetCollect(1, row.status);
        rs.GetValueString(2, row.mobile);
        rs.GetValueString(3, row.remark);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<int32_t> Insert(CAdoConnection* db, int32_t status, const QString& mobile, const QString& remark)
{
    if (!db)
        return std::nullopt;
    CAdoRecordSet rs(db);
    if (!rs.OpenWith(QStringLiteral("insert into Back (Status, Mobile, BZ) values (?, ?, ?)"),
                     {CAdoVariant(status), CAdoVariant(mobile), CAdoVariant(remark)}))
        return std::nullopt;
    // last_insert_rowid() is kept per connection, so it has to be asked on the same connection and
    // before any other insert.
    if (!rs.Open(QStringLiteral("select last_insert_rowid()")) || rs.IsEOF())
        return std::nullopt;
    int32_t id = 0;
    if (!rs.GetCollect(0, id) || id <= 0)
        return std::nullopt;
    return id;
}

bool Update(CAdoConnection* db, int32_t backId, int32_t status, const QString& mobile, const QString& remark)
{
    if (!db)
        return false;
    int32_t affected = 0;
    // An update that matches no row still executes without error, so the affected count is what
    // shows that the row existed.
    return db->Execute(QStringLiteral("update Back set Status=?, Mobile=?, BZ=? where BackID=?"),
                       {CAdoVariant(status), CAdoVariant(mobile), CAdoVariant(remark), CAdoVariant(backId)}, &affected)
           && affected > 0;
}

bool Remove(CAdoConnection* db, int32_t backId)
{
    return db && db->Execute(QStringLiteral("delete from Back where BackID=?"), {CAdoVariant(backId)});
}

bool IsBlacklisted(CAdoConnection* db, const QString& mobile)
{
    if (!db)
        return false;
    CAdoRecordSet rs(db);
    // The number is compared as text, so a country prefix or a space makes it a different number.
    // The unary plus on Status keeps SQLite from using an index on that column, leaving the lookup
    // to Mobile.
    return rs.OpenWith(QStringLiteral("select BackID from Back where Mobile=? and +Status=1 limit 1"),
                       {CAdoVariant(mobile)})
           && !rs.IsEOF();
}

// Looks at the digits without building a number, so a long digit string cannot overflow. " -05"
// skips the blank, the sign and the 0, then meets 5 and gives 1; "0x1" stops at the x and gives 0,
// as does "abc".
int32_t ImportedStatus(QStringView text)
{
    if (text.isEmpty())
        return 1;
    qsizetype i = 0;
    auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    while (i < text.size() && blank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Any non-zero digit before the first other character makes the value non-zero.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (text[i] != u'0')
            return 1;
    }
    return 0;
}

}  // namespace blacklist
