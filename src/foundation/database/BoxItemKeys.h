#pragma once
// The ItemIDs a send list's box holds in its item table: a list saved again keeps the keys of
// the rows it held, so that a late answer to a request still finds the row it names.
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

class CAdoConnection;

namespace foundation {

// The ItemIDs of box `boxId` in `table` (a name written in code); nothing when the read failed.
std::optional<QSet<int32_t>> BoxItemKeys(CAdoConnection& db, const QString& table, int boxId);

}  // namespace foundation
