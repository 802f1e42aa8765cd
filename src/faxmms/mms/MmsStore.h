#pragma once
// Where an MMS list and its run write: the recipient rows of a saved list (table mmsitem, in
// one transaction that also removes the box's earlier rows) and the results of a run
// (mmsitem's Status and SendID, with an mmslog row each when the detailed log is ticked).
// The fax list's workers run them on connections of their own.
#include "faxmms/fax/FaxStore.h"

namespace faxmms {

// Writes the rows of box `boxId` (faxNum holds the mobile number) in one transaction, first
// deleting its earlier rows when `replace` is set. The new ItemIDs in row order; nothing when
// anything failed (rolled back).
std::optional<std::vector<int32_t>> WriteMmsItems(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                  bool replace);

// Writes the results in one transaction; false when it failed (rolled back).
bool WriteMmsStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results);
// The same for kept results (KeptResults.h): a result whose SendID mmslog holds already was
// stored before, and is left as it is.
bool WriteKeptMmsStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results);

}  // namespace faxmms
