#pragma once
// Which server a login attempt goes to, and when the login dialog gives up.
//
// Attempt n of a login (0 for the first) starts from the server the user chose ("自动" =
// the first candidate of the enterprise's group) and rotates through the alternative
// servers of the settings and the other candidates of the group:
//   n >= 2 and AltServer1 longer than 8 characters: AltServer1, k = 2
//   n >= k + 2 and AltServer2 longer than 8 characters: AltServer2, k += 2
//   n >= k + 2: candidate 2, n >= k + 4: candidate 3, n >= k + 6: candidate 4
//   n >= k + 8: the counter starts again at 0 (this attempt still uses candidate 4).
#include <QString>
#include <QStringList>

namespace login {

inline const QString kAutoServer = QStringLiteral("自动");

// The four candidate servers (host name, address, address, host name) of the group that
// serves the enterprise: group 2 for IDs 200000..299999, group 3 for 300000..399999,
// group 1 for every other ID. The groups are settings ("LoginServers/Group1".."Group3",
// four comma-separated names each) with placeholder defaults.
QStringList CandidateServers(int corpId);

struct RotationStep {
    QString server;   // where this attempt connects
    int attempt;      // the counter after the rotation (0 after a reset)
};
RotationStep Rotate(int attempt, const QString& chosenServer, const QString& altServer1,
                    const QString& altServer2, const QStringList& candidates);

// Failure limits: the attempt counter after a failure must stay below these for another
// try 3 s later.
constexpr int kConnectRetryLimit = 13;      // connection not started, or no reply in 10 s
constexpr int kSocketErrorRetryLimit = 10;  // the link reported a failed connect or proxy

// Where the sign-up link points (setting "Login/SignUpUrl").
QString SignUpUrl();

}  // namespace login
