#pragma once
// Reads an .xlsx workbook back with an independent reader, Debian's python3-openpyxl, and
// decodes the "_xHHHH_" escapes of its texts as spreadsheet programs do (openpyxl keeps
// them as they stand).
#include <QList>
#include <QString>
#include <QStringList>

namespace testenv {

struct OpenpyxlBook {
    bool ok = false;
    QString error;
    QStringList sheetNames;
    int maxRow = 0;             // the first sheet's extent
    int maxColumn = 0;
    QList<QStringList> rows;    // its cell values as text (empty cells as "")
    QList<QStringList> types;   // openpyxl data types: "s" text, "n" number, "f" formula; "" empty
    int lastRowNumber = 0;      // extent only: the last row in the sheet's XML and its texts
    QStringList lastRow;
};

// With `extentOnly`, only the sheet names, the extent and the last row are read (fast for
// huge sheets); rows and types stay empty.
OpenpyxlBook ReadWithOpenpyxl(const QString& path, bool extentOnly = false);

}  // namespace testenv
