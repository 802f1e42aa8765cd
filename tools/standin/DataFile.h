#pragma once
// The stand-in's data file: a JSON object whose "enterprises" array holds one object per
// enterprise (accounts, public book…). Each reader takes the part it needs.
#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <optional>

namespace standin {

// The "enterprises" array of the data file; nothing (and *error set) when the text is not a
// JSON object.
std::optional<QJsonArray> EnterprisesOf(const QByteArray& json, QString* error);

}  // namespace standin
