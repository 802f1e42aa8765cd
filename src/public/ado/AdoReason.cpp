#include "public/ado/AdoReason.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"

#include <sqlcipher/sqlite3.h>

namespace ado {

namespace {

QString CauseOf(int code)
{
    if (code == SQLITE_CONSTRAINT_COMMITHOOK)
        return QStringLiteral("数据库已撤销本次写入");
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序占用或已锁定");
    case SQLITE_CANTOPEN:
        return QStringLiteral("数据库文件无法打开或创建");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满");
    case SQLITE_READONLY:
        return QStringLiteral("数据库为只读，不能写入");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据库的规则拒绝了该记录");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件出错");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏或密码不符");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问数据库文件的权限");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("数据库操作失败");
    }
}

}  // namespace

QString Reason(int code, const QString& detail)
{
    const QString oneLine = detail.simplified();   // line breaks and runs of blanks become one space
    // A statement run inside another (an export, a trigger) fails with a code of its own but
    // keeps the driver's text of a full disk.
    if (oneLine == QLatin1StringView(sqlite3_errstr(SQLITE_FULL)))
        code = SQLITE_FULL;
    const QString cause = CauseOf(code);
    return oneLine.isEmpty() ? cause : QStringLiteral("%1（%2）").arg(cause, oneLine);
}

QString ReasonOf(const CAdoConnection& db)
{
    QStringList reasons;
    if (db.Object()) {
        for (const ErrorRecord& e : db.Object()->Errors())
            reasons << Reason(e.native, e.description);
    }
    return reasons.join(QStringLiteral("；"));
}

QString FileNotMadeReason(const QString& path)
{
    return Reason(SQLITE_CANTOPEN, path);
}

}  // namespace ado
