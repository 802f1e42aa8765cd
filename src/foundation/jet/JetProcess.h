#pragma once
// Jet files from outside are read in a helper program of our own (PravlenJet, beside the
// client), so that a damaged file that makes the library fail ends the helper, not the client.
#include <QString>

namespace jet {

// The helper's file name, and where the client looks for it (beside its own executable unless
// set otherwise, as tests do).
inline constexpr char kHelperName[] = "PravlenJet";
QString HelperProgram();
void SetHelperProgram(const QString& path);

// CopyToSqlite run in the helper: true when the helper made `target`; otherwise `target` is
// removed and `error` says why (the helper failed, died, or ran past the time allowed).
bool CopyToSqliteApart(const QString& jetPath, const QString& target, const QString& password, QString* error);

// The helper's work: arguments are the Jet file and the target, the password comes as the
// first line of standard input. Returns the exit code.
int RunHelper(int argc, char** argv);

}  // namespace jet
