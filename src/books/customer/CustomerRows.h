#pragma once
// What the customer books' tables share beneath their pages: reading a row's text columns
// into fixed fields, binding fields back, a group's list statement, the insert and update of
// a whole row, the find terms and the removal of rows. Every outside value is bound; find
// terms are LIKE patterns with '\' as escape character, so quotes, '%' and '_' match
// themselves.
#include "platform/SystemTime.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoVariant.h"
#include "shell/WideField.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class CAdoConnection;

namespace custbook {

struct Query {
    QString sql;
    AdoParams params;
};

template <size_t N>
void ReadText(CAdoRecordSet& rs, const QString& column, char16_t (&field)[N])
{
    rs.GetValueString(column, field, int(N));
}

template <size_t N>
QString FieldText(const char16_t (&field)[N])
{
    return shell::GetWide(field, N);
}

template <size_t N>
CAdoVariant TextValue(const char16_t (&field)[N])
{
    return CAdoVariant(FieldText(field));
}

// A date bound for storing: none for an invalid date, else the date (its time of day cleared
// with `dayOnly`).
CAdoVariant DateValue(SYSTEMTIME date, bool dayOnly);

// The contacts a list of `table` shows: with `wholeBook` every contact of the book in stored
// order; otherwise those of the group `code` (an empty code: those outside every group)
// oldest first. `filter` is a FindTerms statement part, its values appended after the code's.
Query ListQuery(const QString& table, const QString& code, bool wholeBook, const Query& filter = {});

// The moment of an insert, to the second, for CreateTime.
CAdoVariant CreateStamp();

// "insert into table (columns…, CreateTime) values (?…, the moment)": the new UserID, or
// nothing when the insert failed.
std::optional<int32_t> InsertRow(CAdoConnection& db, const QString& table, const QStringList& columns,
                                 const AdoParams& values);
// Rewrites `columns` of the row `userId` of `table`.
bool UpdateRow(CAdoConnection& db, const QString& table, const QStringList& columns, AdoParams values, int32_t userId);
// Deletes the row; false when the statement did not run.
bool DeleteRow(CAdoConnection& db, const QString& table, int32_t userId);

// Collects the find terms of an editor's record in the order they are added.
class FindTerms {
public:
    explicit FindTerms(bool serverDialect = false) : m_server(serverDialect) {}
    // " and column like '%text%'" for a non-empty text.
    void Like(const char* column, const QString& text);
    // The day of a valid date (as "yyyy-MM-dd", or "yyyyMMdd" for the server dialect).
    void Day(const char* column, const SYSTEMTIME& date);
    const Query& Result() const { return m_query; }

private:
    Query m_query;
    bool m_server;
};

// True when `text` is not empty and differs from what the record held when it was opened.
bool NeedsLookup(const QString& text, const QString& original);

}  // namespace custbook
