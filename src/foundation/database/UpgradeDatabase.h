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
// record set is left closed or open on the last statement.
bool UpgradeDatabase(CAdoConnection* connection, CAdoRecordSet* recordSet);

}  // namespace foundation
