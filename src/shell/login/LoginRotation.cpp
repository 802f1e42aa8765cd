/*
 * Decides which server a login attempt goes to. CandidateServers picks a group of four by
 * enterprise number, from the configuration or the built-in defaults, and Rotate maps the attempt
 * number to the chosen server, the alternates and then the candidates.
 */
#include "shell/login/LoginRotation.h"

#include "platform/Config.h"

namespace login {
namespace {

// Deployment data: placeholder names and documentation-range addresses (RFC 5737).
const char* const kDefaultGroups[3] = {
    "sms1.pravlen.example,192.0.2.11,192.0.2.12,sms1b.pravlen.example",
    "sms2.pravlen.example,198.51.100.21,198.51.100.22,sms2b.pravlen.example",
    "sms3.pravlen.example,203.0.113.31,203.0.113.32,sms3b.pravlen.example",
};

QStringList Group(int index)
{
    const QString key = QStringLiteral("LoginServers/Group%1").arg(index + 1);
    const QVariant value = platform::Config::Value(key, QString::fromLatin1(kDefaultGroups[index]));
    // QSettings reads an unquoted "a,b,c" as a list already.
    QStringList servers = value.userType() == QMetaType::QStringList ? value.toStringList()
                                                                     : value.toString().split(QLatin1Char(','));
    for (QString& s : servers)
        s = s.trimmed();
    const QStringList defaults = QString::fromLatin1(kDefaultGroups[index]).split(QLatin1Char(','));
    // Gaps are filled by position: two configured servers are followed by the third and fourth
    // defaults, so callers get four entries.
    while (servers.size() < 4)
        servers.append(defaults[servers.size()]);
    return servers.mid(0, 4);
}

}  // namespace

QStringList CandidateServers(int corpId)
{
    if (corpId >= 200000 && corpId <= 299999)
        return Group(1);
    if (corpId >= 300000 && corpId <= 399999)
        return Group(2);
    return Group(0);
}

RotationStep Rotate(int attempt, const QString& chosenServer, const QString& altServer1,
                    const QString& altServer2, const QStringList& candidates)
{
    const int n = attempt;
    QString server = chosenServer == kAutoServer ? candidates.value(0) : chosenServer;
    // k counts the attempts taken up by alternates, two for each one longer than 8 characters.
    // With none, attempts 2-3, 4-5 and 6-7 use candidates 1, 2 and 3; with both, attempts 2-5 go
    // to the alternates and the candidates start at 6.
    int k = 0;
    if (n >= 2 && altServer1.size() > 8) {
        server = altServer1;
        k = 2;
    }
    if (n >= k + 2 && altServer2.size() > 8) {
        server = altServer2;
        k += 2;
    }
    if (n >= k + 2)
        server = candidates.value(1);
    if (n >= k + 4)
        server = candidates.value(2);
    if (n >= k + 6)
        server = candidates.value(3);
    // The attempt number returns to 0 at 8 without alternates or 12 with both, while that step
    // still names candidate 3.
    return RotationStep{server, n >= k + 8 ? 0 : n};
}

QString SignUpUrl()
{
    return platform::Config::Value(QStringLiteral("Login/SignUpUrl"),
                                   QStringLiteral("https://www.pravlen.example/Trial.aspx"))
        .toString();
}

}  // namespace login
