#pragma once
// Checks an .xls file before the BIFF library sees it: the compound file's header, sector
// chains and directory must be sound, and the sheets are sized by the cells really present.
#include <QByteArray>

#include <optional>

namespace workbook {

// Cells the sheets of a book may claim together whatever the file holds, and for each cell
// record that is there.
inline constexpr qint64 kXlsFreeCells = qint64(1) << 21;
inline constexpr qint64 kXlsCellsPerRecord = 16;
// The largest .xls file read.
inline constexpr qint64 kMaxXlsBytes = qint64(256) << 20;

// The file's bytes to hand to the library, each worksheet's claimed size cut to the cells it
// holds (changed in place where `file` is not shared); nothing when the file is not sound or
// its sheets span too much for what they hold.
std::optional<QByteArray> SoundXls(QByteArray file);

}  // namespace workbook
