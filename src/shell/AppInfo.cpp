#include "shell/AppInfo.h"

#include <QDate>
#include <QLocale>

namespace shell {

QString BuildDate()
{
    // __DATE__ is "Mmm dd yyyy" (day padded with a blank).
    const QString text = QString::fromLatin1(__DATE__).simplified();
    const QDate date = QLocale::c().toDate(text, QStringLiteral("MMM d yyyy"));
    if (!date.isValid())
        return QStringLiteral("0000-00-00");
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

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
