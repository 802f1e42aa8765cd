#include "shell/AppInfo.h"

namespace shell {

QString FormatBuildLine(const QString& text, const QString& date)
{
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at <= 0)
        return text;
    QString out = text;
    out.replace(at, 2, date);
    return out;
}

}  // namespace shell
