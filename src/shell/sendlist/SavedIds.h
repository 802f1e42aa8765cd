#pragma once
// What a save of a send list's rows hands back to the list. The rows are copied on the list's
// thread with the key each row keeps while it is in the list (the report list's row key, never
// its place), written on the row writer's thread, and their ItemIDs come back with those keys:
// the list sets each id on the row that holds its key, wherever a sort, an add or a removal
// has put it since the copy.
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace sendlist {

// A row's key in its list (CReportCtrl::RowKey).
using RowKey = uint32_t;

// One save's outcome: the keys of the rows copied, in the copy's order, and the ItemIDs the
// store gave them in the same order; no ids and the store's reason when the save failed.
struct SavedIds {
    std::vector<RowKey> keys;
    std::optional<std::vector<int32_t>> ids;
    QString error;
};

// The outcome of the last save, from the row writer's thread to the list's thread. A save's
// outcome replaces one not taken yet: saves run one after the other, and the later copy holds
// what the earlier one's rows became.
class SavedIdsSlot {
public:
    void Put(SavedIds saved);
    std::optional<SavedIds> Take();

private:
    std::mutex m_lock;
    std::optional<SavedIds> m_saved;
};

// For tests: `hook` runs on each row writer's thread before the copy is written (a test holds
// a save there until it lets it go). Unset (empty) in the program.
void SetBeforeRowsWrite(std::function<void()> hook);
// Called by the row writers on their thread.
void BeforeRowsWrite();

}  // namespace sendlist
