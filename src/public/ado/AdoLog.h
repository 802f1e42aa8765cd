#pragma once
// The database layer's entries in the daily log "SqlError_U" (folder "Log"). Each entry is
// written as plain text: a statement holding '%' is logged unchanged.
#include <QString>

#include <functional>

class CAdoConnection;

namespace ado {

void LogSqlError(const QString& entry);

// After a statement on `db` failed with the text `message` and the error list `errors` (its
// GetLastError()): whether to run it again, because the database asks for the transaction to
// be run again, or because the connection was really gone (the list shows it, or the text names
// the lock time-out #3121) and is open again. `beforeReopen` runs first; the reconnect is
// logged, its entries marked with `logMark` (the wrapper's statements mark theirs "2").
bool RetryAfterFailure(CAdoConnection& db, const QString& message, const QString& errors,
                       const std::function<void()>& beforeReopen = {}, const QString& logMark = {});

}  // namespace ado
