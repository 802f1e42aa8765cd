#pragma once
// The ItemIDs a send list's box holds in its item table, with their SendIDs: a list saved again
// keeps the keys of the rows it held, so that a late answer to a request still finds the row it
// names, and the SendIDs its answers stored.
#include "public/ado/AdoVariant.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

class CAdoConnection;

namespace foundation {

// The ItemIDs of box `boxId` in `table` (a name written in code), each with its SendID (as
// stored, null included); nothing when the read failed.
std::optional<QHash<int32_t, CAdoVariant>> BoxItemKeys(CAdoConnection& db, const QString& table, int boxId);

}  // namespace foundation
