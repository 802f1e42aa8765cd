#include "XlrdReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace testenv {

XlrdBook ReadWithXlrd(const QString& path)
{
    static const char* script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
types = [[sheet.cell_type(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
print(json.dumps({"sheets": book.sheet_names(), "rows": rows, "types": types}))
)";
    // The system's interpreter has Debian's modules; a python3 earlier on PATH may not.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                : QStringLiteral("python3");
    XlrdBook book;
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        book.error = QString::fromUtf8(process.readAllStandardError());
        return book;
    }
    const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    for (const QJsonValue& name : json.value(QStringLiteral("sheets")).toArray())
        book.sheetNames.append(name.toString());
    for (const QJsonValue& row : json.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        book.rows.append(cells);
    }
    for (const QJsonValue& row : json.value(QStringLiteral("types")).toArray()) {
        QList<int> types;
        for (const QJsonValue& type : row.toArray())
            types.append(type.toInt());
        book.types.append(types);
    }
    book.ok = true;
    return book;
}

}  // namespace testenv
