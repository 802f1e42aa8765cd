#pragma once
// Table QueryLog (the query-service log, written only by its page) and the look-up of a
// querier's name in the address books.
#include "services/querylog/QueryLogRecords.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

class CAdoConnection;

namespace querylog {

// The names of a batch of queriers from the personal and public books, found in one pass over
// each book: a number is matched by every contact whose mobile ends with it (taken literally,
// "%" and "_" included), the personal book first, in each book the first row of the table.
// An empty number matches nobody.
class BookNames {
public:
    void Load(CAdoConnection& db, const QStringList& numbers, bool personalBook, bool publicBook);
    QString Find(const QString& number) const;

private:
    // Fills the names still missing from one book; false when none was missing.
    bool Scan(CAdoConnection& db, const char* table);
    QHash<QString, QString> m_names;   // number → name found ("" while none)
    std::unordered_map<std::u16string_view, QString*> m_open;   // the numbers still without one
    std::vector<size_t> m_lengths;   // the distinct lengths of those numbers
};

struct LogRow {
    int32_t sendId = 0;
    int32_t status = 0;
    QString sendNum, sender, recvMsg, retMsg;
    QString timeText;   // "YYYY.MM.DD HH:MM", empty without a valid time
};

// The querier's number of a record.
QString NumberOf(const QueryLogRecord& record);
// Appends the record with Status 0 and the name found; false when the insert failed.
[[nodiscard]] bool Insert(CAdoConnection& db, const QueryLogRecord& record, const QString& sender);
// The querier's name stored with each row of the platform's `queryLogIds` that QueryLog holds
// already (ids of 0 or less are none), read with a statement for every few hundred ids; nothing
// when the look-up failed.
std::optional<QHash<int32_t, QString>> SendersOfLogIds(CAdoConnection& db, const std::vector<int32_t>& queryLogIds);
// Every row (or those sent on `today` or later), newest first; `each` gets the row and its
// ordinal (the newest the highest, the oldest 1). Returns the rows read, -1 on an error.
int ForEachRow(CAdoConnection& db, std::optional<QDate> from, const std::function<void(const LogRow&, int)>& each);
// Writes the state into the first row of that SendID; false when there is none.
bool UpdateStatus(CAdoConnection& db, int32_t sendId, int32_t status);
// Deletes the rows of that SendID; false when the statement failed.
bool Delete(CAdoConnection& db, int32_t sendId);
// The first row of that SendID.
std::optional<LogRow> ReadBySendId(CAdoConnection& db, int32_t sendId);

}  // namespace querylog
