#pragma once
// A small writer of Excel 97-2003 workbooks (BIFF8 inside an OLE2 compound file) with one
// worksheet of text cells: a title row and the data rows. Every cell is written as a
// shared string, never as a number or a formula, so a text such as "=1+1" stays text.
#include "transfer/SheetFile.h"
#include "foundation/TextRow.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace transfer {

// A BIFF8 sheet: 65536 rows, columns A to IV, 255 characters kept of a cell.
constexpr SheetLimits kXlsLimits{65536, 256, 255};

// Writes the workbook to `path` (replacing it atomically, readable by the owner only);
// rows[0] is the title row. Rows or columns beyond kXlsLimits give an error and no file.
SheetWriteResult WriteXlsWorkbook(const QString& path, const QString& sheetName, const std::vector<foundation::TextRow>& rows);

}  // namespace transfer
