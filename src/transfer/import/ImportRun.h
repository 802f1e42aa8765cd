#pragma once
// The reading half of an import run, free of widgets and of the database: a text file line
// by line or a worksheet row by row into the target's records, with the count rule and the names of nameless contacts.
// The wizard runs it on its worker thread and delivers the accepted rows on the
// user-interface thread.
#include "transfer/import/ImportPlacement.h"

#include <atomic>
#include <functional>

namespace import {

struct RunSettings {
    QString path;
    ColumnMap map{};
    int target = -1;
    ImportOptions options;
    QString defaultName;   // the default contact name; empty: "IP%d"
    qint64 maxLineBytes = 0;   // 0: the setting
    QString sheet;             // workbooks: the worksheet chosen in the preview
};

// OpenFailed: the file (or the workbook's sheet) cannot be read; EmptySheet: the worksheet
// has no row or no column.
enum class RunResult { Finished, Cancelled, OpenFailed, EmptySheet };

// Reads the file while `running` holds (looked at before every line). For every line the row
// is placed; a row that counts gets its name when it has none and goes to `accept`; then
// `afterLine` gets the number of lines read so far.
RunResult ReadTextFile(const RunSettings& settings, const std::atomic<bool>& running,
                       const std::function<void(ImportRow&)>& accept, const std::function<void(int)>& afterLine);

// A cell of a worksheet as the run places it: white space of every kind removed at both ends,
// every ".00000000" removed, cut to 1023 characters.
QString CleanSheetCell(QString cell);

// Reads the worksheet `settings.sheet` of the workbook like ReadTextFile: row 1 is data, the
// rows go from 1 to the sheet's last used row, empty cells are skipped. After every row
// `afterRow` gets (rows read, the sheet's row count), the count 0 while it is not known (a
// sheet read in one pass that does not state its size, or whose rows go past what it states):
// it is known once the rows end.
RunResult ReadWorkbook(const RunSettings& settings, const std::atomic<bool>& running,
                       const std::function<void(ImportRow&)>& accept, const std::function<void(int, int)>& afterRow);

}  // namespace import
