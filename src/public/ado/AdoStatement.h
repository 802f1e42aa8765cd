#pragma once
// Statements of a long run of rows (an import: a look-up and an insert for each row) run
// without a record set: taken from the connection's kept statements (or prepared), bound,
// stepped and given back. A failure is logged as a record set's is and leaves the connection's
// errors telling why (CAdoConnection::LastFailureIsStore, ado::ReasonOf); as with a record
// set, a transaction the database asks to run again and a connection that is really gone
// (reopened) are tried again, up to three times in all.
#include "public/ado/AdoVariant.h"

#include <QString>

#include <cstdint>
#include <optional>

class CAdoConnection;

namespace ado {

// Runs `sql`, a statement that returns no rows: the rows it changed; nothing after a failure.
std::optional<int64_t> RunStatement(CAdoConnection& db, const QString& sql, const AdoParams& params);
// Whether `sql` returns a row with `params`; nothing after a failure.
std::optional<bool> StatementHasRow(CAdoConnection& db, const QString& sql, const AdoParams& params);

}  // namespace ado
