/*
 * Works through a range depth first, left half before right, with one Run shared by all levels, so
 * `done` moves only forward and ends at the first record not dealt with.
 */
#include "foundation/database/RecordByRecord.h"

namespace foundation {

namespace {

struct Run {
    const std::function<bool(size_t, size_t)>& write;
    const std::function<bool()>& storeFailed;
    const std::function<void(size_t)>& refused;
    WrittenInOrder out;
    bool stopped = false;
};

void Write(Run& run, size_t from, size_t count)
{
    // Once `stopped` is set, the right halves still waiting in the outer levels end here, so
    // nothing is written past the failure.
    if (run.stopped || count == 0)
        return;
    if (run.write(from, count)) {
        run.out.done = from + count;
        return;
    }
    if (run.storeFailed()) {
        run.stopped = true;
        run.out.done = from;
        run.out.storeFailed = true;
        return;
    }
    if (count == 1) {
        run.refused(from);
        run.out.done = from + 1;
        return;
    }
    // With n = 4 and record 2 refused: (0,4) fails, (0,2) commits, (2,2) fails, (2,1) goes to
    // `refused(2)`, (3,1) commits, and `done` ends at 4.
    const size_t half = count / 2;
    Write(run, from, half);
    Write(run, from + half, count - half);
}

}  // namespace

WrittenInOrder WriteRecordByRecord(size_t n, const std::function<bool(size_t from, size_t count)>& write,
                                   const std::function<bool()>& storeFailed,
                                   const std::function<void(size_t index)>& refused)
{
    Run run{write, storeFailed, refused, {}};
    Write(run, 0, n);
    return run.out;
}

}  // namespace foundation
