/*
 * Has a Python script open the workbook with xlrd and print its sheet names plus the first sheet's
 * values and cell types as JSON, then copies these into an XlrdBook.
 */
#include "XlrdReader.h"

#include "PythonJson.h"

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
    XlrdBook book;
    // On failure the interpreter's error output is in book.error and `ok` stays false.
    const auto json = RunPythonJson(script, {path}, &book.error);
    if (!json)
        return book;
    for (const QJsonValue& name : json->value(QStringLiteral("sheets")).toArray())
        book.sheetNames.append(name.toString());
    book.rows = TextTable(json->value(QStringLiteral("rows")).toArray());
    // Indexed like book.rows: types[r][c] belongs to rows[r][c].
    for (const QJsonValue& row : json->value(QStringLiteral("types")).toArray()) {
        QList<int> types;
        for (const QJsonValue& type : row.toArray())
            types.append(type.toInt());
        book.types.append(types);
    }
    book.ok = true;
    return book;
}

}  // namespace testenv
