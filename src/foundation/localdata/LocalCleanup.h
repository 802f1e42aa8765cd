#pragma once
// The start-up clean-up of the local database: the temporary send tables are emptied at every
// opening; periodically (every CleanupIntervalDays days after LastCleanup) or when forced,
// old SMS boxes with their items, received messages and send-log rows go, by the switches
// and the AutoDeleteDays of the settings. A completed run stores its time in LastCleanup and
// asks for a compaction at the next opening.
#include <QDate>
#include <QDateTime>

#include <functional>

class CAdoConnection;
class CAdoRecordSet;
struct ConnectionSettings;

namespace localdata {

// Whether a run that is not forced is due at `now`: CleanupIntervalDays above 0, LastCleanup
// a stored time, and at least that many times 24 hours since.
bool IsCleanupDue(const ConnectionSettings& settings, const QDateTime& now);

// Rows created before this moment go: midnight of today minus (autoDeleteDays - 1) days.
QDateTime CleanupCutOff(int autoDeleteDays, const QDate& today);

// Deletes every row of `table` (a name of ours, never outside input); a table that holds none
// is only read, so that nothing is committed for it. False when the delete failed (the rows stay).
bool EmptyTable(CAdoRecordSet& rs, const QString& table);

// Whether another connection (another program) holds a lock on the database of `db` now that
// would hold back a commit (its write lock, or a read it keeps open): the exclusive lock is
// asked for, waiting at most `waitMs`, and let go. False when the database can be had, or fails
// for another reason. Needs no transaction open on `db`.
bool HeldByAnother(CAdoConnection& db, int waitMs);

// recordSetA runs the statements, recordSetB the per-box item deletes; both are bound to the
// live database. Returns true when a full run was done (recorded in the settings and saved
// through `saveSettings`); a failing statement is logged by the record set and the run goes on.
// What the run deletes commits once.
bool CleanupLocalData(CAdoRecordSet& recordSetA, CAdoRecordSet& recordSetB, ConnectionSettings& settings, bool forced,
                      const std::function<bool()>& saveSettings);

}  // namespace localdata
