#include "books/AddressRows.h"

#include "books/PAddress.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoStatement.h"
#include "shell/WideField.h"

#include <limits>

namespace books {

void ReadTextColumn(CAdoRecordSet& rs, const QString& column, char16_t* field, size_t chars)
{
    rs.GetValueString(column, field, int(chars));
}

CAdoVariant TextValue(const char16_t* field, size_t chars)
{
    return CAdoVariant(shell::GetWide(field, chars));
}

CAdoVariant DateValue(SYSTEMTIME date, bool dayOnly)
{
    if (!IsValidDate(date))
        return CAdoVariant(nullptr);
    if (dayOnly)
        date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    return CAdoVariant(COleDateTime(date.wYear, date.wMonth, date.wDay, date.wHour, date.wMinute, date.wSecond));
}

bool OpenContactRow(CAdoRecordSet& rs, const QString& table, int32_t userId)
{
    // The table name is one of the books' constants; the UserID is bound.
    return rs.OpenWith(QStringLiteral("select * from %1 where UserID=? and UserType='1'").arg(table),
                       {CAdoVariant(userId)})
           && !rs.IsEOF();
}

std::optional<int32_t> InsertAndGetUserId(CAdoConnection& db, const QString& sql, const AdoParams& values)
{
    // The new row's key comes from the insert itself, read on the same connection before any
    // other statement can run on it.
    if (!ado::RunStatement(db, sql, values))
        return std::nullopt;
    const int64_t id = db.GetLastInsertId();
    if (id <= 0 || id > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(id);
}

}  // namespace books
