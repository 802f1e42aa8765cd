#pragma once
// Runs a small script with the system's Python and reads the JSON object it prints: the
// independent readers of the files the client writes use it.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace testenv {

// The object printed on standard output, or nothing (with the interpreter's error text) when
// the script failed. It runs as long as it needs (the test's own time-out bounds it).
std::optional<QJsonObject> RunPythonJson(const char* script, const QStringList& arguments, QString* error);

// An array of arrays of texts as rows of texts.
QList<QStringList> TextTable(const QJsonArray& rows);

}  // namespace testenv
