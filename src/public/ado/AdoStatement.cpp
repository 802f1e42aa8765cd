/*
 * Runs one statement with bound parameters and no record set, yielding a change count or a yes/no
 * answer. Both entry points give Run a callback that does the stepping; Run prepares, binds, calls
 * it and releases the statement. An empty optional means that there was no connection or no
 * attempt succeeded, which callers must tell apart from 0 or false.
 */
#include "public/ado/AdoStatement.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoConvert.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoLog.h"

#include <sqlite3.h>

namespace ado {
namespace {

// Runs `step` on the prepared, bound statement of `sql`, then gives the statement back; a
// failure is retried as a record set's open is.
template <class Result, class Step>
std::optional<Result> Run(CAdoConnection& db, const QString& sql, const AdoParams& params, Step step)
{
    db.SetLastSql(sql);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Fetched anew on each attempt, because a retry may follow a reopening of the connection.
        const std::shared_ptr<ConnectionObject> connection = db.Object();
        if (!connection)
            return std::nullopt;
        try {
            connection->RequireOpen();
            sqlite3_stmt* stmt = connection->Prepare(sql);
            try {
                connection->Bind(stmt, params);
            } catch (...) {
                // Only a failed bind is released here; the step runs outside this inner try, as
                // its failure has already finalized the statement.
                connection->Release(stmt);
                throw;
            }
            // A step that fails finalizes the statement as it throws.
            const Result result = step(*connection, stmt);
            connection->Release(stmt);
            return result;
        } catch (const CAdoError& e) {
            const QString errors = db.GetLastError();
            LogSqlError(sql);
            LogSqlError(QStringLiteral("Warning: 执行语句发生异常. 错误信息: %1   %2\r\n").arg(e.Message(), errors));
            if (!RetryAfterFailure(db, e.Message(), errors))
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> RunStatement(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    return Run<int64_t>(db, sql, params, [](ConnectionObject& connection, sqlite3_stmt* stmt) -> int64_t {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            connection.FailStatement(stmt, true);
        // sqlite3_changes still holds an earlier write's count after a read-only statement, so
        // that case returns 0.
        return sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(connection.Db());
    });
}

std::optional<bool> StatementHasRow(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    return Run<bool>(db, sql, params, [](ConnectionObject& connection, sqlite3_stmt* stmt) {
        // One step decides: a first row means true, SQLITE_DONE false.
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            connection.FailStatement(stmt, true);
        return rc == SQLITE_ROW;
    });
}

}  // namespace ado
