/*
 * Builds one record per customer line by looking up each wanted item's cells and joining their
 * texts. QuoteImport::Open has to succeed first, since Run relies on the workbook and positions it
 * loaded. Run then makes two passes: the first resolves each distinct item to its cells and has
 * PriceBook load them, the second composes the texts from that cache. PriceBook::Cell does not go
 * back to the workbook, so a cell that the first pass did not request reads as empty.
 */
#include "transfer/quote/QuoteImport.h"

#include "transfer/SheetFile.h"
#include "transfer/import/ImportText.h"
#include "transfer/workbook/Workbook.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace quote {

bool ItemPosition::Used() const
{
    // PositionFile::Number gives 0 for a missing key, so an item without a section fails here. An
    // item lacking only its change cell fails too, even in a run without changes.
    return sheet > 0 && quoteRow > 0 && quoteColumn > 0 && changeRow > 0 && changeColumn > 0;
}

int ItemPosition::SheetNumber() const
{
    // Maps 0 to Sheet1 as well, so Used() has to be asked first, as Run does.
    return sheet == 2 || sheet == 3 ? sheet : 1;
}

ItemPosition ReadPosition(const PositionFile& positions, const QString& item)
{
    ItemPosition p;
    p.sheet = positions.Number(item, QStringLiteral("版面"));
    p.quoteRow = positions.Number(item, QStringLiteral("报价行"));
    p.quoteColumn = positions.Number(item, QStringLiteral("报价列"));
    p.changeRow = positions.Number(item, QStringLiteral("升跌行"));
    p.changeColumn = positions.Number(item, QStringLiteral("升跌列"));
    return p;
}

UserLine SplitUserLine(const QString& line)
{
    UserLine out;
    // Empty parts are kept, so every single blank separates fields: "Li  138 A" with two blanks
    // gives an empty number and takes "138" as the items.
    const QStringList fields = line.split(u' ');
    const auto field = [&](int i) {
        QString f = i < fields.size() ? fields[i] : QString();
        f.remove(u'\t');
        f.remove(u'\r');
        f.remove(u'\n');
        return f;
    };
    out.name = field(0);
    out.number = field(1);
    for (const QString& item : field(2).split(u'、', Qt::SkipEmptyParts)) {
        // Counts items after empty ones are skipped; an item named twice takes two of the places.
        if (out.items.size() == kMaxItems)
            break;
        out.items.append(item);
    }
    return out;
}

QString RenderCell(const workbook::CellValue& cell)
{
    switch (cell.kind) {
    case workbook::CellKind::Number:
        return QString::asprintf("%.8f", cell.number);
    case workbook::CellKind::Date:
        // Dates read as date and time; a time alone stands on the day before the first date.
        if (cell.text.size() == 10)
            return cell.text + QStringLiteral(" 00:00:00");
        if (cell.text.size() == 8 && cell.text[2] == u':')
            return QStringLiteral("1899-12-30 ") + cell.text;
        return cell.text;
    case workbook::CellKind::Boolean:
        return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return cell.text;
    }
}

// ---- The price workbook.

PriceBook::PriceBook() = default;
// Defined here, where Workbook.h is included, because the header only forward-declares
// workbook::Book and unique_ptr needs the complete type to delete it.
PriceBook::~PriceBook() = default;

quint64 PriceBook::Key(int sheet, int row, int column)
{
    // Row and column get 20 bits each; their largest values, 65536 and 256, stay below 1048576, so
    // the parts cannot overlap and two cells cannot share a key. Sheet 2, row 3, column 4 gives 2
    // * 2^40 + 3 * 2^20 + 4.
    return quint64(sheet) << 40 | quint64(row) << 20 | quint64(column);
}

bool PriceBook::Open(const QString& path)
{
    m_cells.clear();
    std::fill(std::begin(m_sheetIndex), std::end(m_sheetIndex), -1);
    m_book = workbook::OpenBook(path);
    if (!m_book)
        return false;
    const QStringList names = m_book->SheetNames();
    // Slots 1 to 3 match the sheet numbers and slot 0 stays unused. A sheet that is not found
    // keeps -1, which Load skips, so the open still succeeds and its cells read as empty.
    for (int s = 1; s <= 3; ++s) {
        const QString wanted = QStringLiteral("Sheet%1").arg(s);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(wanted, Qt::CaseInsensitive) == 0) {
                m_sheetIndex[s] = int(i);
                break;
            }
        }
    }
    return true;
}

void PriceBook::Load(const std::vector<CellRef>& cells)
{
    if (!m_book)
        return;
    for (int s = 1; s <= 3; ++s) {
        std::vector<CellRef> wanted;
        for (const CellRef& c : cells) {
            // Row 1 holds the column names, not a record.
            if (c.sheet == s && c.row >= 2 && c.row <= kSheetRows && c.column >= 1 && c.column <= kSheetColumns)
                wanted.push_back(c);
        }
        if (wanted.empty() || m_sheetIndex[s] < 0 || !m_book->SelectSheet(m_sheetIndex[s]))
            continue;
        // Sorting also puts repeated references side by side; the check in the loop below then
        // renders each cell once.
        std::sort(wanted.begin(), wanted.end(),
                  [](const CellRef& a, const CellRef& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
        for (const CellRef& c : wanted) {
            const quint64 key = Key(s, c.row, c.column);
            if (!m_cells.contains(key))
                m_cells.insert(key, RenderCell(m_book->Value(c.row, c.column)).trimmed());
        }
    }
}

QString PriceBook::Cell(int sheet, int row, int column) const
{
    if (sheet < 1 || sheet > 3 || row < 0 || row > kSheetRows || column < 0 || column > kSheetColumns)
        return {};
    // A cell that was never loaded, such as one in row 1, yields the hash's default, an empty
    // string.
    return m_cells.value(Key(sheet, row, column));
}

// ---- The run.

Refusal QuoteImport::Open(const QuoteFiles& files)
{
    m_files = files;
    if (files.priceBook.isEmpty())
        return Refusal::NoPriceFile;
    if (files.positionFile.isEmpty())
        return Refusal::NoPositionFile;
    if (files.userFile.isEmpty())
        return Refusal::NoUserFile;
    if (!m_book.Open(files.priceBook))
        return Refusal::PriceFileUnreadable;
    // Opened only to prove that it can be read; Run opens the file again through LineReader.
    QFile user(files.userFile);
    if (!user.open(QIODevice::ReadOnly))
        return Refusal::UserFileUnreadable;
    QFile position(files.positionFile);
    if (!position.open(QIODevice::ReadOnly))
        return Refusal::PositionFileUnreadable;
    // Measured in bytes, before any parsing: 999 is refused, 1000 passes.
    if (position.size() < kMinPositionFileBytes)
        return Refusal::PositionFileTooShort;
    position.close();
    if (!m_positions.Load(files.positionFile))
        return Refusal::PositionFileUnreadable;
    return Refusal::None;
}

QuoteCounts QuoteImport::Run(bool withChange, const std::function<void(const RecipientRecord&)>& add)
{
    QuoteCounts counts;
    // The customers first, so that each sheet is read once for every cell they need.
    std::vector<UserLine> lines;
    {
        import::LineReader reader;
        if (!reader.Open(m_files.userFile))
            return counts;
        QString line;
        while (reader.ReadLine(line))
            lines.push_back(SplitUserLine(line));
    }
    QHash<QString, ItemPosition> positions;
    std::vector<PriceBook::CellRef> cells;
    for (const UserLine& line : lines) {
        for (const QString& item : line.items) {
            // Unused positions are remembered too, so the position file is consulted once per
            // distinct item, however many customers want it.
            if (positions.contains(item))
                continue;
            const ItemPosition p = ReadPosition(m_positions, item);
            positions.insert(item, p);
            if (!p.Used())
                continue;
            cells.push_back({p.SheetNumber(), p.quoteRow, p.quoteColumn});
            if (withChange)
                cells.push_back({p.SheetNumber(), p.changeRow, p.changeColumn});
        }
    }
    // Has to come after all customers are collected and before the loop below, which reads only
    // loaded cells.
    m_book.Load(cells);

    int cut = 0;
    for (const UserLine& line : lines) {
        QString quote;
        for (const QString& item : line.items) {
            const ItemPosition p = positions.value(item);
            if (!p.Used())
                continue;
            // Counts every usable item on every line, also where the price cell is empty or the
            // customer has no number and gets no record. With A at 12.5 and an empty change cell,
            // and B without a position, the items "A、B" give "A12.50000000+0" and one quote when
            // changes are wanted.
            ++counts.quotes;
            quote += item + m_book.Cell(p.SheetNumber(), p.quoteRow, p.quoteColumn);
            if (withChange) {
                const QString change = m_book.Cell(p.SheetNumber(), p.changeRow, p.changeColumn);
                quote += change.isEmpty() ? kNoChange : change;
            }
        }
        if (line.number.isEmpty())
            continue;
        add(MakeRecipient(transfer::CutCell(line.name, kNameChars, &cut).toString(), {},
                          transfer::CutCell(line.number, kNumberChars, &cut).toString(), {},
                          transfer::CutCell(quote, kMemoChars, &cut).toString()));
        ++counts.customers;
    }
    return counts;
}

}  // namespace quote
