#pragma once
// A small writer of Excel 97-2003 workbooks (BIFF8 inside an OLE2 compound file) with one
// worksheet of text cells: a title row and the data rows. Every cell is written as a
// shared string, never as a number or a formula, so a text such as "=1+1" stays text.
#include "transfer/TextRow.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace transfer {

struct XlsLimits {
    static constexpr int kMaxRows = 65536;      // a BIFF8 sheet, title row included
    static constexpr int kMaxColumns = 256;     // columns A to IV
    static constexpr int kMaxCellChars = 255;   // characters kept of one cell
};

struct XlsWriteResult {
    bool ok = false;
    QString error;           // why the file was not written
    int truncatedCells = 0;  // cells cut to kMaxCellChars
};

// A name Excel accepts for a sheet: at most 31 characters, none of : \ / ? * [ ], no
// apostrophe first or last, not empty; each character Excel refuses becomes "_".
QString XlsSheetName(const QString& name);

// Writes the workbook to `path` (replacing it atomically); rows[0] is the title row. At
// most kMaxRows rows and kMaxColumns columns; more gives an error and no file.
XlsWriteResult WriteXlsWorkbook(const QString& path, const QString& sheetName, const std::vector<TextRow>& rows);

}  // namespace transfer
