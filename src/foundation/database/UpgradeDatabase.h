#pragma once
// The schema upgrade every local database file gets before the program uses it (the live
// account file, the template, book backups and copies, SMS-log backups). Each step looks
// whether its change is there and does nothing when it is, so a second run changes nothing;
// nothing is ever removed or renamed. A failing statement is logged by the record set and the
// upgrade goes on; the result is always TRUE.
//
// The main frame's CMainFrame::UpgradeDatabase(connection, recordSet) calls this.
class CAdoConnection;
class CAdoRecordSet;

namespace foundation {

// connection: open on the file; recordSet: bound to that connection (SetAdoConnection). The
// record set is left closed or open on the last statement. `waitForLock` false (another program
// holds the file's write lock): the upgrade does not take the write lock as it begins, so that a
// file already upgraded is only read; a change it still needs then fails at once, not after the
// busy time (the next opening makes it).
bool UpgradeDatabase(CAdoConnection* connection, CAdoRecordSet* recordSet, bool waitForLock = true);

}  // namespace foundation
