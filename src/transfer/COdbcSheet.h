#pragma once
// One table of text values kept in memory and written either as the single sheet of a
// workbook or as a delimited UTF-16LE text file. A file name ending in ".xls" (any case)
// gives an Excel 97-2003 workbook, one ending in ".xlsx" an Office Open XML workbook; the
// second constructor argument is then the sheet name. Any other name gives a text file and
// the second argument is its field separator. Rows are numbered from 1; row 1 is the title
// row. Operations report failure by their result and keep the reason in GetLastMessage();
// nothing is shown to the user.
//
// Workbook cells are all text cells (never a number, formula or SQL). The formats hold at
// most GetMaxRows() rows (titles included) and GetMaxColumns() columns; a cell keeps at
// most GetMaxCellChars() characters (longer ones are cut and counted in
// GetTruncatedCells()). An existing workbook is not read: this class only creates new ones.
//
// Text files hold every value in double quotes, a double quote inside a value doubled, the
// values joined by the separator and each row ended by CR LF; a value may hold the
// separator, quotes and line breaks and reads back whole.
#include "foundation/ReportExport.h"
#include "transfer/SheetFile.h"
#include "foundation/TextRow.h"

#include <QString>
#include <QStringList>

#include <vector>

class COdbcSheet {
public:
    COdbcSheet(const QString& fileName, const QString& sheetOrSeparator, bool backup = false);
    ~COdbcSheet();
    COdbcSheet(const COdbcSheet&) = delete;
    COdbcSheet& operator=(const COdbcSheet&) = delete;

    // Reads the file again (text files; a workbook file that exists is not read).
    bool Load();
    // From now on changes stay in memory until WriteAll (or Discard).
    void BeginBatch();
    // Sets the title row (replace, or a sheet without titles) or adds titles behind the
    // existing ones.
    bool SetTitles(const QStringList& titles, bool replace = false);
    // Row 0 appends; row 1 is the title row; a row within the sheet is replaced (replace)
    // or inserted before; a row past the end is reached with empty rows.
    bool PutRow(const QStringList& values, int row = 0, bool replace = false);
    // Row 0 reads the current row and moves on.
    bool GetRow(QStringList& values, int row = 0);
    // Writes the whole sheet to the file and ends batch mode.
    bool WriteAll();
    // Throws away the changes since the last write by loading the file again.
    bool Discard();

    void GetTitles(QStringList& titles) const { titles = m_titles; }
    int GetColumnCount() const { return m_columnCount; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    bool IsWorkbook() const { return m_format != Format::Text; }
    // Whether a file of this name is written as a workbook (else as a text file).
    static bool IsWorkbookName(const QString& fileName);
    QString GetLastMessage() const { return m_lastMessage; }
    // Cells that the last workbook write cut to GetMaxCellChars() characters.
    int GetTruncatedCells() const { return m_truncatedCells; }
    // What the file's format holds (a text file has no limits of its own).
    int GetMaxRows() const { return Limits().rows; }
    int GetMaxColumns() const { return Limits().columns; }
    int GetMaxCellChars() const { return Limits().cellChars; }

    // The limits of an ".xls" workbook.
    static constexpr int kMaxWorkbookRows = report::kMaxWorkbookRows;
    static constexpr int kMaxWorkbookColumns = report::kMaxWorkbookColumns;
    static constexpr int kMaxCellChars = report::kMaxCellChars;

private:
    enum class Format { Text, Xls, Xlsx };

    transfer::SheetLimits Limits() const;

    bool LoadText();
    bool WriteText(const QString& path);
    bool WriteWorkbook();
    bool Fail(const QString& message);
    bool Stored();   // writes unless batching
    void Clear();

    bool m_exists = false;
    bool m_backup = false;
    Format m_format = Format::Text;
    bool m_batch = false;
    bool m_foreignFile = false;   // a workbook that was there before and could not be read
    int m_currentRow = 1;
    int m_columnCount = 0;
    int m_truncatedCells = 0;
    QString m_fileName;
    QString m_sheetName;
    QString m_separator;
    QString m_lastMessage;
    QStringList m_titles;
    std::vector<foundation::TextRow> m_rows;   // the title row first
};
