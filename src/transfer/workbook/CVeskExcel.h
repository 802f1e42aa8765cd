#pragma once
// One worksheet of an .xls or .xlsx workbook as the import wizard reads it: open the book,
// list its worksheets, select one, then take its cells as text by row and column (1-based)
// from A1 to the last used row and column. Row 1 is data. Cells are best taken row by row;
// going back to an earlier row reads the sheet again from its start.
//
// The wizard never writes a workbook, so there is no operation to change a cell, save or
// create a book: Open with a non-zero create flag fails.
#include <QString>
#include <QStringList>

#include <memory>

namespace workbook {
class Book;
}

class CVeskExcel {
public:
    // GetSheetNames lists at most this many worksheets.
    static constexpr int kMaxSheetNames = 100;
    // The rows a preview selection reads, whether they hold a value or not.
    static constexpr int kPreviewRows = 100;

    // How a worksheet is selected: its extent found from all its rows (Whole), from its first
    // kPreviewRows rows read only, the rest unread (Preview), or not at all, for one
    // reading of the rows in order to their end (OnePass: the row and column counts are the
    // largest sheet's, HasRowFrom tells where the rows end).
    enum class Reading { Whole, Preview, OnePass };

    CVeskExcel();
    virtual ~CVeskExcel();
    CVeskExcel(const CVeskExcel&) = delete;
    CVeskExcel& operator=(const CVeskExcel&) = delete;

    // Opens a workbook for reading; false for a missing, damaged or encrypted file or one that
    // is no workbook. A previous book is closed first.
    bool Open(const QString& path, int create = 0);
    // Appends the worksheet names in book order (at most kMaxSheetNames); the number appended.
    int GetSheetNames(QStringList& names) const;
    // Makes the worksheet of that exact name (or 1-based index) current.
    bool SelectSheet(const QString& name, Reading reading = Reading::Whole);
    bool SelectSheetByIndex(int index, Reading reading = Reading::Whole);
    // Whether the current worksheet has a row at or after `row` (1-based) in its used range.
    bool HasRowFrom(int row);
    // The current worksheet's rows in all as far as they are known while it is read: its row
    // count, or with one pass what the sheet states (0 when it states nothing) until its rows
    // end, then the rows it had.
    int GetKnownRowCount() const;
    // The current worksheet's last used row and column; 0 without one.
    int GetRowCount() const;
    int GetColumnCount() const;
    // The cell's text; empty outside the used range or without a worksheet.
    QString GetCell(int row, int column);

private:
    std::unique_ptr<workbook::Book> m_book;
    bool m_selected = false;
};
