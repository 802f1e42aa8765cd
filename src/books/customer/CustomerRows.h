#pragma once
// What the customer books do alike with their rows: the list statement of a group, the root
// or the whole book; texts and dates between record fields and bound values; the insert and
// update of a row from a column list; and find terms that match literally.
#include "books/AddressRows.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoVariant.h"
#include "shell/WideField.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;

namespace custbook {

// The top of every customer book's group paths.
inline const QString kCustomerCaption = QStringLiteral("客户通讯录");

struct Query {
    QString sql;
    AdoParams params;
};

// The contacts a list shows: with `wholeBook` every contact of the book in stored order;
// otherwise those of the group `code` (an empty code: those outside every group) oldest first.
// `filter` is a find's statement part, its values appended after the code's.
Query BookListQuery(const QString& table, const QString& code, bool wholeBook, const Query& filter = {});

// Texts and dates between record fields and columns, as every book's records have them.
using books::DateValue;
using books::ReadText;
using books::ReadTextColumn;
using books::Text;
using books::TextValue;
// A record field as text.
template <size_t N>
QString FieldText(const char16_t (&field)[N])
{
    return shell::GetWide(field, N);
}
// "insert into table (columns…,CreateTime) values (?…,?)" (InsertRow binds the moment of the
// insert) and
// "update table set column=?… where UserID=?".
QString InsertStatement(const QString& table, const QStringList& columns);
QString UpdateStatement(const QString& table, const QStringList& columns);
// Runs an insert made by InsertStatement; the new UserID, or nothing when it failed.
std::optional<int32_t> InsertRow(CAdoConnection& db, const QString& sql, const AdoParams& values);
// Runs an update made by UpdateStatement on the row of `userId`.
bool UpdateRow(CAdoConnection& db, const QString& sql, AdoParams values, int32_t userId);

// Find terms: " and Column like ? escape '\'" matching the text anywhere, literally, and
// " and substr(Column,1,10)=?" for the day of a date (stored dates carry a time of day).
class FindTerms {
public:
    void Like(const char* column, const QString& text);
    void Day(const char* column, const SYSTEMTIME& date);
    Query& Result() { return m_query; }

private:
    Query m_query;
};

// True when a contact row (UserType '1') of `table` has exactly this mobile.
bool MobileTaken(CAdoConnection& db, const QString& table, const QString& mobile);
// True when an editor's mobile is to be looked up: not empty and not the one it held.
bool MobileChanged(const QString& mobile, const QString& originalMobile);

// One of the editor's checks that failed: the control to focus and the text to show. A
// question ("…已有记录，是否继续？") lets the user go on; an error keeps the dialog open.
struct EditorCheck {
    int control = 0;
    QString text;
    bool question = false;
};

}  // namespace custbook
