/*
 * Passes a script to a Python interpreter with -c, waits for it without a time limit and parses
 * what it printed; TextTable turns a nested array from such a result into rows of strings.
 */
#include "PythonJson.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace testenv {

std::optional<QJsonObject> RunPythonJson(const char* script, const QStringList& arguments, QString* error)
{
    // The system's interpreter has Debian's modules; a python3 earlier on PATH may not.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                : QStringLiteral("python3");
    QProcess process;
    // With -c, the script finds the first of `arguments` at sys.argv[1].
    process.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    // Output that is not a JSON object gives an empty object here, not nullopt, so the caller sees
    // missing keys.
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QList<QStringList> TextTable(const QJsonArray& rows)
{
    QList<QStringList> table;
    for (const QJsonValue& row : rows) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        table.append(cells);
    }
    return table;
}

}  // namespace testenv
