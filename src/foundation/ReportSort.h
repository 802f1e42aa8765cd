#pragma once
// How the report list orders the texts of one column. Each cell is trimmed and classed
// once: empty, a number text, a date (and time) text, or other text. Two numbers compare by
// value, two dates by time, two texts by their UTF-16 code units; cells of different
// classes compare by class (empty < number < date < text). This is a total order, so a
// column that mixes classes sorts the same way every time, and the sort is stable.
#include <QDate>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace report {

enum class CellKind : uint8_t { Empty = 0, Number = 1, Date = 2, Text = 3 };

// A number text: digits, at most one ".", a "-" only as the first of at least two
// characters, "+" anywhere.
bool IsNumberText(QStringView text);
// The value of the longest numeric prefix (as wcstod reads it), 0 when there is none.
double NumberValue(QStringView text);
// "2024-01-05", "2024/1/5", "2024.01.05", "2024年1月5日", each optionally followed by a
// time "12:30[:45[.123]]", or a time alone; milliseconds on one scale, nothing for no date.
std::optional<int64_t> DateValue(QStringView text);
// The calendar date of a text as DateValue reads it (any time after it is dropped), and also
// eight digits "yyyymmdd"; nothing for a time alone or a text that is no date. The import
// wizard's date rule reads its dates with this parser (after turning "." into "-").
std::optional<QDate> DateOfText(QStringView text);
CellKind Classify(QStringView trimmed);
// The integer at the start of a text as _wtoi reads it (blanks, sign, digits), 0 for none.
int LeadingInt(QStringView text);
QStringView TrimmedCell(QStringView text);

// -1, 0 or 1 for two cell texts under the order above (ascending).
int CompareCells(QStringView a, QStringView b);

// The row order that sorts `count` rows by the cell that `cell(row)` returns; the texts must
// stay in place until the call returns. result[i] is the row that goes to position i.
std::vector<int> SortOrder(int count, const std::function<QStringView(int)>& cell, bool ascending);

}  // namespace report
