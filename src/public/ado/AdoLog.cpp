#include "public/ado/AdoLog.h"

#include "public/SAStatusLog/SAStatusLog.h"

namespace ado {

void LogSqlError(const QString& entry)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("SqlError_U"));
    log.WriteText(entry);
}

}  // namespace ado
