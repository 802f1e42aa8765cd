/*
 * Builds a new encrypted database beside its final name, creates the base tables in one
 * transaction, lets the schema upgrade add the rest, and renames the file into place at the end.
 */
#include "foundation/database/TemplateDatabase.h"

#include "foundation/database/Schema.h"
#include "foundation/database/UpgradeDatabase.h"
#include "platform/DataFolder.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <QFile>

#include <cstdio>

namespace foundation {

QString TemplateDatabasePath()
{
    return platform::ExecutableFolder() + QLatin1Char('/') + QLatin1String(kTemplateFileName);
}

bool CreateTemplateDatabase(const QString& path, const QString& password)
{
    if (QFile::exists(path))
        return false;
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    // SQLite would take a journal left by an interrupted run for that of the new file and could
    // roll its pages back into it.
    QFile::remove(partial + QStringLiteral("-journal"));
    if (!CAdoConnection::CreateDB(partial, password))
        return false;
    bool ok = true;
    {
        CAdoConnection connection;
        CAdoRecordSet rs;
        rs.SetAdoConnection(&connection);
        ok = connection.ConnectAccess(partial, password);
        if (ok) {
            CAdoTransaction transaction(connection);
            ok = transaction.Level() == 1;
            // The columns marked Added are left out, so UpgradeDatabase has to run next to supply
            // them.
            for (const dbschema::Table& table : dbschema::Tables()) {
                if (ok && table.base)
                    ok = rs.Open(dbschema::CreateTableSql(table, false));
            }
            ok = ok && transaction.Commit();
        }
        if (ok)
            ok = UpgradeDatabase(&connection, &rs);
        rs.Close();
        connection.Close();
    }
    // The connection was closed with the block above, so the file is complete and no longer in use
    // when it is renamed.
    if (!ok || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

}  // namespace foundation
