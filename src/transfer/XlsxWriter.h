#pragma once
// Writer of Office Open XML workbooks (.xlsx) with one worksheet of text cells, a title
// row and the data rows, through libxlsxwriter. Every cell is a string cell, never a
// number or a formula, so a text such as "=1+1" stays text. Rows are streamed out in
// order, so memory does not grow with the sheet.
#include "transfer/SheetFile.h"
#include "foundation/TextRow.h"

#include <QString>

#include <string>
#include <vector>

namespace transfer {

// 1048576 rows, columns A to XFD, 32767 characters kept of a cell.
constexpr SheetLimits kXlsxLimits{1048576, 16384, 32767};

// Appends `text` to `out` as the UTF-8 a string cell holds. What XML cannot carry as it
// stands (control characters other than tab and line feed, a carriage return, which XML
// readers would turn into a line feed, U+FFFE and U+FFFF) becomes the escape "_xHHHH_"
// that spreadsheet programs decode, and a text that looks like such an escape gets its
// underscore escaped, so every text reads back as it was. The result holds at most
// kXlsxLimits.cellChars characters (UTF-16 units, escapes counted as written, a surrogate pair
// never split); false when the text had to be cut to that.
bool AppendXlsxCell(std::string& out, QStringView text);

// Writes the workbook to `path` (written in full under a temporary name, then renamed over
// it; readable by the owner only); rows[0] is the title row. Rows or columns beyond
// kXlsxLimits give an error and no file.
SheetWriteResult WriteXlsxWorkbook(const QString& path, const QString& sheetName, const std::vector<foundation::TextRow>& rows);

}  // namespace transfer
