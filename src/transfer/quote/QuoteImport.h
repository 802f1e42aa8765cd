#pragma once
// The quote import: for every customer of a user file, the quotes of the items the customer
// wants, read from a price workbook at the cells a position file names, joined into one text
// that becomes the memo of the customer's send-list row.
//
// Price workbook: the sheets "Sheet1", "Sheet2" and "Sheet3", each read as a table whose
// first row is its header: a cell is addressed by its worksheet row (the header is row 1,
// the first data row 2) and column (A is 1) within A1:IV65536. A cell reads as the database
// layer renders values: numbers "%.8f", dates "YYYY-MM-DD HH:MM:SS", booleans "TRUE" or
// "FALSE", text unchanged; then trimmed. A missing sheet or a cell outside it reads empty.
//
// User file: one customer a line (decoded as platform/TextFile.h tells); name, number and items separated by
// single blanks, the items by "、".
#include "shell/sendlist/RecipientRecord.h"
#include "transfer/quote/PositionFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace workbook {
class Book;
struct CellValue;
}

namespace quote {

inline const QString kPositionFileName = QStringLiteral("报价定位.ini");
// A position file shorter than this is refused.
inline constexpr qint64 kMinPositionFileBytes = 1000;
// Items of a line looked at.
inline constexpr int kMaxItems = 10;
// The sheets' table range: A1:IV65536.
inline constexpr int kSheetRows = 65536;
inline constexpr int kSheetColumns = 256;
// What a customer's record holds (characters before the terminator).
inline constexpr int kNameChars = 23;
inline constexpr int kNumberChars = 23;
inline constexpr int kMemoChars = int(sizeof(RecipientRecord::BZ) / sizeof(char16_t)) - 1;
// The change text of an item whose change cell is empty.
inline const QString kNoChange = QStringLiteral("+0");

// Where an item's quote and change stand.
struct ItemPosition {
    int sheet = 0, quoteRow = 0, quoteColumn = 0, changeRow = 0, changeColumn = 0;
    // Only an item whose five values are all above 0 is used.
    bool Used() const;
    // 1, 2 or 3: 2 and 3 pick Sheet2 and Sheet3, every other value Sheet1.
    int SheetNumber() const;
};
ItemPosition ReadPosition(const PositionFile& positions, const QString& item);

struct UserLine {
    QString name, number;
    QStringList items;   // non-empty, at most kMaxItems
};
UserLine SplitUserLine(const QString& line);

// A cell's value as the database layer renders it (not yet trimmed).
QString RenderCell(const workbook::CellValue& cell);

// The three sheets of a price workbook, read once for the cells asked for beforehand.
class PriceBook {
public:
    PriceBook();
    ~PriceBook();
    bool Open(const QString& path);
    // Reads every cell of `cells` (sheet 1..3, row, column): each sheet once, in row order.
    struct CellRef {
        int sheet, row, column;
    };
    void Load(const std::vector<CellRef>& cells);
    // The trimmed text of a loaded cell; empty for a cell outside the table or its sheet.
    QString Cell(int sheet, int row, int column) const;

private:
    static quint64 Key(int sheet, int row, int column);
    std::unique_ptr<workbook::Book> m_book;
    int m_sheetIndex[4] = {-1, -1, -1, -1};   // the book's sheet of Sheet1..Sheet3
    QHash<quint64, QString> m_cells;
};

// Why a run does not start, in the order the files are checked.
enum class Refusal {
    None,
    NoPriceFile,
    NoPositionFile,
    NoUserFile,
    PriceFileUnreadable,
    UserFileUnreadable,
    PositionFileUnreadable,
    PositionFileTooShort,
};

struct QuoteFiles {
    QString priceBook, positionFile, userFile;
};

struct QuoteCounts {
    int customers = 0;
    int quotes = 0;
};

class QuoteImport {
public:
    // Checks and opens the three files.
    Refusal Open(const QuoteFiles& files);
    // Reads the user file and hands every customer with a number to `add`.
    QuoteCounts Run(bool withChange, const std::function<void(const RecipientRecord&)>& add);

private:
    QuoteFiles m_files;
    PriceBook m_book;
    PositionFile m_positions;
};

}  // namespace quote
