#pragma once
// The one rule every writer of results and handed-over records follows when the store refuses a
// write, the kept apply among them: a write is one transaction over records in their order.
// When the store itself refuses it (another connection's lock, a file or journal that cannot be
// written), nothing of it is stored and the run stops there: the records from that point on are
// tried again later, in their order. When it is refused for a reason of the records' own (a
// constraint, a trigger), the write is split in halves and each half written on its own, down
// to single records: only a record the store refuses alone is refused, and it holds back no
// other. A group of n records with k such records costs about 2k*log2(n) more transactions.
#include <cstddef>
#include <functional>

namespace foundation {

struct WrittenInOrder {
    size_t done = 0;            // records dealt with from the front: stored, or refused alone
    bool storeFailed = false;   // the store itself failed at `done`: the rest is to be tried again
};

// Writes records [0, n) by `write(from, count)` (true when committed, false when rolled back).
// After a failed write `storeFailed()` tells whether the store itself failed; a record refused
// alone goes to `refused(index)` (its reason is the store's last error then).
WrittenInOrder WriteRecordByRecord(size_t n, const std::function<bool(size_t from, size_t count)>& write,
                                   const std::function<bool()>& storeFailed,
                                   const std::function<void(size_t index)>& refused);

}  // namespace foundation
