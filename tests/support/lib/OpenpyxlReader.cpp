/*
 * Runs a Python script on the workbook and turns the JSON it prints into an OpenpyxlBook. The
 * script's second argument chooses between the whole first sheet and its extent with the last row.
 * Keys a mode does not fill come back as 0 or empty lists, and ok is set last, so a failed run
 * leaves it false with the error text.
 */
#include "OpenpyxlReader.h"

#include "PythonJson.h"

namespace testenv {

OpenpyxlBook ReadWithOpenpyxl(const QString& path, bool extentOnly)
{
    // The unescaping turns "_x0041_" into "A". In extent mode the last row's texts come only from
    // t elements inside the row itself, so plain numbers do not appear in lastRow, and a sheet
    // without rows makes rindex raise.
    static const char* script = R"py(
import json, re, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheet = book.worksheets[0]
out = {"sheets": book.sheetnames, "maxRow": sheet.max_row or 0, "maxColumn": sheet.max_column or 0,
       "rows": [], "types": []}
unescape = lambda s: re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)
if sys.argv[2] == "extent":
    # The last row straight from the sheet's XML: openpyxl would walk every row to reach it.
    import zipfile
    with zipfile.ZipFile(sys.argv[1]) as z:
        xml = z.read("xl/worksheets/sheet1.xml").decode("utf-8")
    last = xml[xml.rindex("<row "):]
    last = last[:last.index("</row>")]
    out["lastRowNumber"] = int(re.search(r'<row r="(\d+)"', last).group(1))
    out["lastRow"] = [unescape(t) for t in re.findall(r"<t[^>]*>([^<]*)</t>", last)]
else:
    for row in sheet.iter_rows():
        out["rows"].append(["" if c.value is None else unescape(str(c.value)) for c in row])
        out["types"].append(["" if c.value is None else c.data_type for c in row])
print(json.dumps(out))
)py";
    OpenpyxlBook book;
    const auto json = RunPythonJson(script, {path, extentOnly ? QStringLiteral("extent") : QStringLiteral("all")}, &book.error);
    if (!json)
        return book;
    for (const QJsonValue& name : json->value(QStringLiteral("sheets")).toArray())
        book.sheetNames.append(name.toString());
    book.maxRow = json->value(QStringLiteral("maxRow")).toInt();
    book.maxColumn = json->value(QStringLiteral("maxColumn")).toInt();
    book.lastRowNumber = json->value(QStringLiteral("lastRowNumber")).toInt();
    for (const QJsonValue& cell : json->value(QStringLiteral("lastRow")).toArray())
        book.lastRow.append(cell.toString());
    book.rows = TextTable(json->value(QStringLiteral("rows")).toArray());
    book.types = TextTable(json->value(QStringLiteral("types")).toArray());
    book.ok = true;
    return book;
}

}  // namespace testenv
