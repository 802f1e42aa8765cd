#include "public/ado/AdoLog.h"

#include "public/SAStatusLog/SAStatusLog.h"

namespace ado {

void LogSqlError(const QString& entry)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("SqlError_U"));
    log.WriteText(entry);
}

bool IsRetryState(const QString& errorList)
{
    return errorList.contains(QLatin1String("State: 08S01")) || errorList.contains(QLatin1String("State: 08001"))
           || errorList.contains(QLatin1String("State: HYT00"));
}

}  // namespace ado
