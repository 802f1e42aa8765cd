#pragma once
// The database layer's entries in the daily log "SqlError_U" (folder "Log"). Each entry is
// written as plain text: a statement holding '%' is logged unchanged.
#include <QString>

#include <functional>

class CAdoConnection;

namespace ado {

void LogSqlError(const QString& entry);

// An error list that shows a lost link, a failed connect or a time-out: the wrapper reconnects
// and tries again.
bool IsRetryState(const QString& errorList);

// After a statement on `db` failed with `errors` (its GetLastError()): whether to run it again,
// because the database asks for the transaction to be run again, or because the connection
// was really gone and is open again (`beforeReopen` first, the reconnect logged).
bool RetryAfterFailure(CAdoConnection& db, const QString& errors, const std::function<void()>& beforeReopen = {});

}  // namespace ado
