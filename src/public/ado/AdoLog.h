#pragma once
// The database layer's entries in the daily log "SqlError_U" (folder "Log"). Each entry is
// written as plain text: a statement holding '%' is logged unchanged.
#include <QString>

namespace ado {

void LogSqlError(const QString& entry);

// An error list that shows a lost link, a failed connect or a time-out: the wrapper reconnects
// and tries again.
bool IsRetryState(const QString& errorList);

}  // namespace ado
