#pragma once
// What the address records of every book (the personal book's contacts, the customer books'
// rows) do alike with their tables: a text column into a record field and a field as a bound
// text, a date as a bound value, reading a contact row by its UserID, and an insert that gives
// the new row's UserID.
#include "platform/SystemTime.h"
#include "public/ado/AdoVariant.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class CAdoConnection;
class CAdoRecordSet;

namespace books {

// A text column into a record field, cut to the field.
void ReadTextColumn(CAdoRecordSet& rs, const QString& column, char16_t* field, size_t chars);
template <size_t N>
void ReadText(CAdoRecordSet& rs, const QString& column, char16_t (&field)[N])
{
    ReadTextColumn(rs, column, field, N);
}
// A record field as a bound text.
CAdoVariant TextValue(const char16_t* field, size_t chars);
template <size_t N>
CAdoVariant Text(const char16_t (&field)[N])
{
    return TextValue(field, N);
}
// A date as a bound value: no value for an empty or invalid date; with `dayOnly` the time of
// day is cleared.
CAdoVariant DateValue(SYSTEMTIME date, bool dayOnly);

// Opens `rs` on the contact row (UserType '1') with this UserID of `table`, one of the books'
// table names; false when there is none.
bool OpenContactRow(CAdoRecordSet& rs, const QString& table, int32_t userId);
// Runs an insert on `db`; the new row's UserID, or nothing when the insert failed.
std::optional<int32_t> InsertAndGetUserId(CAdoConnection& db, const QString& sql, const AdoParams& values);

}  // namespace books
