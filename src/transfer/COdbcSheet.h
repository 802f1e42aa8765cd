#pragma once
// One table of text values kept in memory and written either as the single sheet of an
// Excel 97-2003 workbook (a file name ending in ".xls", any case) or as a delimited
// UTF-16LE text file (any other name; the second constructor argument is then the field
// separator). Rows are numbered from 1; row 1 is the title row. Operations report failure
// by their result and keep the reason in GetLastMessage(); nothing is shown to the user.
//
// The workbook is written by our own BIFF8 writer: every cell is a text cell (never a
// number, formula or SQL), a sheet holds at most 65536 rows (titles included) and 256
// columns, and a cell keeps at most 255 characters (longer ones are cut and counted in
// GetTruncatedCells()). An existing workbook is not read: this class only creates new ones.
#include "transfer/TextRow.h"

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
    bool IsWorkbook() const { return m_workbook; }
    QString GetLastMessage() const { return m_lastMessage; }
    // Cells that the last workbook write cut to 255 characters.
    int GetTruncatedCells() const { return m_truncatedCells; }

    static constexpr int kMaxWorkbookRows = 65536;
    static constexpr int kMaxWorkbookColumns = 256;
    static constexpr int kMaxCellChars = 255;

private:
    bool LoadText();
    bool WriteText(const QString& path);
    bool WriteWorkbook();
    bool Fail(const QString& message);
    bool Stored();   // writes unless batching
    QString RowText(const transfer::TextRow& row) const;
    QStringList SplitRowText(const QString& text) const;
    void Clear();

    bool m_exists = false;
    bool m_backup = false;
    bool m_workbook = false;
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
    std::vector<transfer::TextRow> m_rows;   // the title row first
};
