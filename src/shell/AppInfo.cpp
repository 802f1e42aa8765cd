/*
 * Reads the support contacts from the configuration, with built-in fallbacks, and puts the build
 * date into the product line.
 */
#include "shell/AppInfo.h"

#include "platform/Config.h"

namespace shell {

QString SupportAddress()
{
    return platform::Config::Value(QStringLiteral("SupportAddress"), QStringLiteral("support@ostrel.example")).toString();
}

QString SupportHotline()
{
    return platform::Config::Value(QStringLiteral("SupportHotline"), QStringLiteral("400-880-6618")).toString();
}

QString SupportText()
{
    return QStringLiteral("技术支持：") + SupportAddress();
}

QString FormatBuildLine(const QString& text, const QString& date)
{
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at <= 0)
        return text;
    QString out = text;
    // Replaces just the two characters found, so a second "%s" stays as text.
    out.replace(at, 2, date);
    return out;
}

}  // namespace shell
