#include "foundation/database/BoxItemKeys.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

namespace foundation {

std::optional<QSet<int32_t>> BoxItemKeys(CAdoConnection& db, const QString& table, int boxId)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select ItemID from %1 where BoxID=?").arg(table), {CAdoVariant(int32_t(boxId))}))
        return std::nullopt;
    QSet<int32_t> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CAdoVariant v;
        rs.GetCollect(0, v);
        keys.insert(int32_t(v.Integer()));
    }
    return keys;
}

}  // namespace foundation
