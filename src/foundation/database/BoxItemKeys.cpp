/*
 * Runs one query and gathers its rows into a hash; a box without rows gives an empty hash, not
 * nullopt.
 */
#include "foundation/database/BoxItemKeys.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

namespace foundation {

std::optional<QHash<int32_t, CAdoVariant>> BoxItemKeys(CAdoConnection& db, const QString& table, int boxId)
{
    CAdoRecordSet rs(&db);
    // SQL cannot bind a table name, so only boxId is a parameter.
    if (!rs.OpenWith(QStringLiteral("select ItemID, SendID from %1 where BoxID=?").arg(table), {CAdoVariant(int32_t(boxId))}))
        return std::nullopt;
    QHash<int32_t, CAdoVariant> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CAdoVariant id, sendId;
        rs.GetCollect(0, id);
        rs.GetCollect(1, sendId);
        // For a repeated ItemID, the last row read wins.
        keys.insert(int32_t(id.Integer()), sendId);
    }
    return keys;
}

}  // namespace foundation
