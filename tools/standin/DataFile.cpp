/*
 * Parses the data file's text with Qt's JSON reader and hands out one array of its top-level
 * object; an object without that array gives an empty array.
 */
#include "standin/DataFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace standin {

std::optional<QJsonArray> EnterprisesOf(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    return doc.object().value(QLatin1String("enterprises")).toArray();
}

}  // namespace standin
