#pragma once
// What the workbook writers share: their result, the sheet names Excel accepts, the
// column widths and the files they put in place, written in full first and readable by
// their owner only.
#include "foundation/TextRow.h"

#include <QString>

#include <vector>

class QSaveFile;

namespace transfer {

// The most a workbook format holds.
struct SheetLimits {
    int rows;        // title row included
    int columns;
    int cellChars;   // characters (UTF-16 units) kept of one cell
};

struct SheetWriteResult {
    bool ok = false;
    QString error;           // why the file was not written
    int truncatedCells = 0;  // cells cut to the format's longest text
};

// The number of columns of the widest row when the rows fit `limits`; otherwise -1 with
// the reason in `error`.
int FittingColumns(const std::vector<foundation::TextRow>& rows, const SheetLimits& limits, QString* error);

// A name Excel accepts for a sheet: at most 31 characters, none of : \ / ? * [ ], no
// apostrophe first or last, not empty; each character Excel refuses becomes "_".
QString WorkbookSheetName(const QString& name);

// `text` cut to `maxChars` UTF-16 units by whole characters as the user sees them; a cut counts
// in `truncated`.
QStringView CutCell(QStringView text, qsizetype maxChars, int* truncated);

// Column widths in characters (8 to 60) that fit the first rows' texts, counting a wide
// (CJK) character twice.
std::vector<int> ColumnWidths(const std::vector<foundation::TextRow>& rows, int columnCount, qsizetype maxChars);

// Opens `file` for writing with a temporary file only the owner may read; commit() puts
// it in place.
bool OpenPrivate(QSaveFile& file);

}  // namespace transfer
