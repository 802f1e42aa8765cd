#pragma once
// A disk that refuses: while a DiskFault lives, one call of a kind (a write, or a flush to
// disk) on a file directly inside one folder, or on the folder itself, fails with an error of
// the test's choice (EIO, ENOSPC), once or from then on. The C library's write, pwrite64,
// fsync and fdatasync are interposed for the whole test program that uses this (Qt, SQLite and
// the client's own calls alike); without a DiskFault they pass straight through.
//
// A test first counts the calls of a run with `at` past them all (kNever), then fails each
// in turn.
#include <QString>

#include <cerrno>
#include <climits>

namespace testenv {

class DiskFault {
public:
    enum class Call { Write, Sync };
    static constexpr int kNever = INT_MAX;

    // Fails the call number `at` (from 0) of kind `call` on the folder's files with `error`;
    // with `lasting` every later one too (a full disk stays full).
    DiskFault(const QString& folder, Call call, int at, int error, bool lasting);
    ~DiskFault();
    DiskFault(const DiskFault&) = delete;
    DiskFault& operator=(const DiskFault&) = delete;

    // The calls of that kind on the folder's files so far.
    int Seen() const;
    // Whether a call was made to fail.
    bool Struck() const;
};

// One way the disk refuses, as the tests try each: the kind of call, its error, and whether
// every later call fails too.
struct Refusal {
    DiskFault::Call call;
    int error;
    bool lasting;
};
// A failed write or flush (EIO, once) and a full disk (ENOSPC, from then on), at the writes
// and at the flushes.
inline constexpr Refusal kRefusals[] = {
    {DiskFault::Call::Write, EIO, false},
    {DiskFault::Call::Write, ENOSPC, true},
    {DiskFault::Call::Sync, EIO, false},
    {DiskFault::Call::Sync, ENOSPC, true},
};

}  // namespace testenv
