/*
 * Holds the checks and adjustments made before a workbook is written: whether the rows fit the
 * format, what the sheet may be called, how long a cell may be and how wide the columns are. It
 * also opens the output file with owner-only access. The functions share no state; problems go
 * back through return values and the caller's error text or counter.
 */
#include "transfer/SheetFile.h"

#include "platform/WholeCharacters.h"

#include <QSaveFile>

#include <algorithm>

namespace transfer {
namespace {

constexpr size_t kWidthRows = 2001;   // the title row and the first 2000 data rows

// Counts UTF-16 units, those from 0x2E80 up as two: "ab宋" is 4 wide. Both halves of a surrogate
// pair lie above that mark, so a pair counts 4.
int DisplayWidth(QStringView text)
{
    int width = 0;
    for (QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

}  // namespace

int FittingColumns(const std::vector<foundation::TextRow>& rows, const SheetLimits& limits, QString* error)
{
    const qsizetype rowCount = static_cast<qsizetype>(rows.size());
    if (rowCount > limits.rows) {
        *error = QStringLiteral("工作表最多只能有 %1 行，现有 %2 行\n").arg(limits.rows).arg(rowCount);
        return -1;
    }
    int columnCount = 0;
    for (const foundation::TextRow& row : rows)
        columnCount = std::max(columnCount, row.Count());
    if (columnCount > limits.columns) {
        *error = QStringLiteral("工作表最多只能有 %1 列，现有 %2 列\n").arg(limits.columns).arg(columnCount);
        return -1;
    }
    return columnCount;
}

QString WorkbookSheetName(const QString& name)
{
    QString clean;
    for (QChar c : name) {
        if (QStringView(u":\\/?*[]").contains(c) || c.unicode() < 0x20)
            clean.append(QLatin1Char('_'));
        else
            clean.append(c);
    }
    // Excel refuses a name that begins or ends with an apostrophe.
    if (clean.startsWith(QLatin1Char('\'')))
        clean[0] = QLatin1Char('_');
    // The cut comes before the check of the last character, because it can leave an apostrophe at
    // the end.
    clean = platform::WholeCharacters(clean, 31);
    if (clean.endsWith(QLatin1Char('\'')))
        clean[clean.size() - 1] = QLatin1Char('_');
    if (clean.trimmed().isEmpty())
        clean = QStringLiteral("Sheet1");
    return clean;
}

QStringView CutCell(QStringView text, qsizetype maxChars, int* truncated)
{
    if (text.size() <= maxChars)
        return text;
    // Adds to the caller's count and does not reset it, so one counter can serve a whole sheet.
    ++*truncated;
    return platform::WholeCharacters(text, maxChars);   // never through a character
}

std::vector<int> ColumnWidths(const std::vector<foundation::TextRow>& rows, int columnCount, qsizetype maxChars)
{
    std::vector<int> widths(static_cast<size_t>(columnCount), 0);
    const size_t count = std::min(rows.size(), kWidthRows);
    for (size_t r = 0; r < count; ++r) {
        const int cells = std::min(rows[r].Count(), columnCount);
        for (int c = 0; c < cells; ++c) {
            int& width = widths[static_cast<size_t>(c)];
            width = std::max(width, DisplayWidth(rows[r].Cell(c).left(maxChars)));
        }
    }
    // Two characters of margin come before the limits: a text 3 wide gives 5 and is raised to 8,
    // 20 gives 22, and 70 gives 72 and is lowered to 60.
    for (int& width : widths)
        width = std::clamp(width + 2, 8, 60);
    return widths;
}

bool OpenPrivate(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before anything is written; commit() keeps it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Drops the temporary file, so a failure here leaves any existing target as it was.
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace transfer
