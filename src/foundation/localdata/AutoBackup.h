#pragma once
// Automatic copies of the address books: once per login, about ten seconds after it, a worker
// thread writes today's copy of the public book (table gaddress) and of the personal book
// (paddress) into "AutoBackAddress/GAddress_YYYYMMDD.dat" and "PAddress_YYYYMMDD.dat" (copies of
// the template, both books in their table paddress) and prunes older copies: the last five
// days stay, between 6 and 100 days back only those of the 1st of a month.
//
// The worker has its own connections (one on the copy, one on the live file) and shares only
// the session-running flag with the UI thread; when the flag drops (the program closes) it
// stops at its next step.
#include "foundation/localdata/AccountDatabase.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace localdata {

// Whether the pruning deletes the copy dated `daysBack` days before today.
bool IsPrunedCopy(int daysBack, const QDate& date);

// Today's copy of one book ("GAddress" or "PAddress"): prunes, copies the template beside
// today's file, upgrades it, fills its paddress from the live book and only then puts it in
// place of today's file. False when a step failed (logged to "AppError") or `running` dropped
// to 0 meanwhile (it then stops early): today's file is then as it was, or missing.
bool AutoBackupBook(const AccountFiles& files, const QString& book, const std::atomic<int>& running,
                    const QDate& today);

// The worker's whole run: waits `waitSteps` steps of `stepMs` while `running` is set, then
// copies GAddress and PAddress while it stays set. 0, or -1 when an exception escaped.
int AutoBackupThread(const AccountFiles& files, const std::atomic<int>& running, int waitSteps = 10,
                     int stepMs = 1000);

// Runs AutoBackupThread on a thread of its own. The flag must outlive the worker; the
// destructor waits for the thread (it ends soon once the flag is 0).
class AutoBackupWorker {
public:
    AutoBackupWorker();
    ~AutoBackupWorker();
    AutoBackupWorker(const AutoBackupWorker&) = delete;
    AutoBackupWorker& operator=(const AutoBackupWorker&) = delete;

    // False when a run was started already.
    bool Start(const AccountFiles& files, const std::atomic<int>& running, int waitSteps = 10, int stepMs = 1000);
    bool IsRunning() const;
    // Waits for the thread to end; false after `timeoutMs` (-1: no limit).
    bool Wait(int timeoutMs = -1);
    int Result() const { return m_result.load(); }

private:
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;  // guarded by m_lock
    std::atomic<int> m_result{0};
};

}  // namespace localdata
