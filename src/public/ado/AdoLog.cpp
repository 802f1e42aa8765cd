#include "public/ado/AdoLog.h"

#include "public/SAStatusLog/SAStatusLog.h"
#include "public/ado/AdoConnection.h"

namespace ado {

void LogSqlError(const QString& entry)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("SqlError_U"));
    log.WriteText(entry);
}

namespace {

// An error list that shows a lost link, a failed connect or a time-out.
bool IsRetryState(const QString& errorList)
{
    return errorList.contains(QLatin1String("State: 08S01")) || errorList.contains(QLatin1String("State: 08001"))
           || errorList.contains(QLatin1String("State: HYT00"));
}

}  // namespace

bool RetryAfterFailure(CAdoConnection& db, const QString& message, const QString& errors,
                       const std::function<void()>& beforeReopen, const QString& logMark)
{
    bool again = errors.contains(QStringLiteral("重新运行该事务"));
    // Only a connection that is really gone is reopened: a lock that another connection holds
    // fails this statement alone.
    if ((message.contains(QLatin1String("#3121")) || IsRetryState(errors)) && db.CanReconnect()) {
        LogSqlError(QStringLiteral("超时状态%1，重新连接数据库...").arg(logMark));
        if (beforeReopen)
            beforeReopen();
        if (db.Open(QString(), -1)) {
            LogSqlError(QStringLiteral("超时重连%1，重新连接数据库成功！").arg(logMark));
            again = true;
        } else {
            LogSqlError(QStringLiteral("超时重连%1，重新连接数据库失败，放弃！").arg(logMark));
        }
    }
    return again;
}

}  // namespace ado
