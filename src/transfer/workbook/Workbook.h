#pragma once
// Reading the worksheets of an .xls or .xlsx workbook as text, one sheet at a time, row by
// row. The kind is taken from the file's first bytes, not from its name.
//
// A book is opened, a worksheet is selected (which finds its last used row and column), and
// its cells are asked for in row order; asking for an earlier row starts the sheet over.
// Damaged or hostile files end in a failed open or in the cells that could be read; nothing
// read from a file sizes an allocation before it is bounded.
#include <QString>
#include <QStringList>

#include <memory>

namespace workbook {

// The largest sheet either format can describe.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// The longest cell text (longer texts are cut).
inline constexpr int kMaxCellChars = 32767;

// A cell with its kind, for readers that render values themselves: a number or a boolean
// (1 or 0) keeps its value, a date-formatted number its serial number in `number` (0 when
// the format gave only text); `text` is the cell as Cell gives it.
enum class CellKind { Empty, Text, Number, Date, Boolean };
struct CellValue {
    CellKind kind = CellKind::Empty;
    double number = 0;
    QString text;
};

class Book {
public:
    virtual ~Book() = default;
    // The worksheets in book order (chart sheets and macro sheets are not listed).
    virtual QStringList SheetNames() const = 0;
    // Makes sheet `index` (from 0) current; false when it cannot be read.
    virtual bool SelectSheet(int index) = 0;
    // The current sheet's last used row and column (1-based; 0 for an empty sheet): the sheet
    // is read from A1 to there.
    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    // The text of a cell (1-based), empty outside the used range.
    virtual QString Cell(int row, int column) = 0;
    // The same cell with its kind (Empty when its text is empty).
    virtual CellValue Value(int row, int column) = 0;

    // Makes sheet `index` current with its extent found from its first `rows` rows read, with
    // values or blank, the rest of the sheet not read (a preview). Formats read whole select as
    // SelectSheet does.
    virtual bool SelectSheetHead(int index, int rows)
    {
        (void)rows;
        return SelectSheet(index);
    }
    // Makes sheet `index` current for one reading of its rows in order, without a pass to find
    // its extent first: RowCount and ColumnCount give the largest sheet, and HasRowFrom tells
    // where the rows end. Formats read whole select as SelectSheet does.
    virtual bool SelectSheetOnePass(int index) { return SelectSheet(index); }
    // Whether the current sheet has a row at or after `row` (1-based) in its used range; with
    // one pass, the sheet is read on to it.
    virtual bool HasRowFrom(int row) { return row >= 1 && row <= RowCount(); }
    // The current sheet's rows in all as far as they are known: RowCount, or with one pass the
    // last row the sheet states it uses (0 when it states none) until its rows end, then the
    // last row it had.
    virtual int KnownRowCount() const { return RowCount(); }
};

enum class BookKind { None, Xls, Xlsx };
BookKind KindOfFile(const QString& path);
// Nothing when the file cannot be opened as a workbook (missing, damaged, encrypted, neither kind).
std::unique_ptr<Book> OpenBook(const QString& path);
std::unique_ptr<Book> OpenXlsx(const QString& path);
std::unique_ptr<Book> OpenXls(const QString& path);

}  // namespace workbook
