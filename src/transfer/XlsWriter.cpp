/*
 * Builds a whole BIFF8 workbook stream in memory and then writes it to disk inside a compound
 * file. The cell texts are collected first into a table of distinct strings, and the cells keep
 * only indexes into it. The stream then takes the workbook globals, the string table with its
 * lookup offsets, and the worksheet, whose position is patched into the globals once it is known.
 * The file is opened only after the stream is complete, so a sheet that does not fit leaves the
 * disk untouched.
 */
#include "transfer/XlsWriter.h"

#include "platform/FileSync.h"
#include "transfer/CompoundFile.h"

#include <QHash>
#include <QSaveFile>

#include <algorithm>

namespace transfer {
namespace {

// The longest body a BIFF8 record may have; longer data has to go on in CONTINUE records.
constexpr int kMaxRecordData = 8224;
constexpr uint16_t kCellXf = 15;   // the first cell format after the 15 style formats

// Collects numbers with the low byte first, as BIFF stores them, whatever the byte order of the
// machine.
class Bytes {
public:
    QByteArray data;
    void U8(uint8_t v) { data.append(static_cast<char>(v)); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v & 0xFF));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v & 0xFFFF));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Raw(const char* p, int n) { data.append(p, n); }
    qsizetype Size() const { return data.size(); }
    // Overwrites four bytes that must already be in the buffer; it does not extend it.
    void Patch32(qsizetype at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

// The length field has 16 bits and nothing is split here, so the caller keeps the body within
// kMaxRecordData.
void Record(Bytes& out, uint16_t id, const Bytes& body)
{
    out.U16(id);
    out.U16(static_cast<uint16_t>(body.Size()));
    out.data.append(body.data);
}

bool Compressible(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

void Characters(Bytes& out, QStringView text, bool compressed)
{
    for (QChar c : text) {
        if (compressed)
            out.U8(static_cast<uint8_t>(c.unicode()));
        else
            out.U16(c.unicode());
    }
}

// ShortXLUnicodeString: 8-bit count, option byte, characters.
void ShortString(Bytes& out, QStringView text)
{
    // The count is one byte, so the text may have at most 255 UTF-16 units; sheet names are held
    // to 31 beforehand.
    const bool compressed = Compressible(text);
    out.U8(static_cast<uint8_t>(text.size()));
    out.U8(compressed ? 0 : 1);
    Characters(out, text, compressed);
}

// The shared-string table as SST and CONTINUE records, with the bucket offsets of EXTSST.
class StringTable {
public:
    // Returns the index of the text in the table, adding it on first sight. m_total counts every
    // call, repeats included, because the record stores both totals. Only views are kept, so the
    // texts must stay alive until Write has run.
    uint32_t Add(QStringView text)
    {
        ++m_total;
        auto it = m_index.constFind(text);
        if (it != m_index.cend())
            return *it;
        const auto id = static_cast<uint32_t>(m_strings.size());
        m_index.insert(text, id);
        m_strings.push_back(text);
        return id;
    }

    // Appends the records; `base` is the stream offset at which they start.
    void Write(Bytes& out, qsizetype base)
    {
        const qsizetype count = static_cast<qsizetype>(m_strings.size());
        // Strings per bucket, chosen to give at most 1024 buckets, so that the EXTSST body (2
        // bytes plus 8 a bucket) fits one record. For 20000 strings it is 21023 / 1024 = 20, which
        // makes 1000 buckets and 8002 bytes.
        m_bucket = std::max<qsizetype>(8, (count + 1023) / 1024);
        Bytes rec;   // body of the current record
        uint16_t recId = 0x00FC;
        rec.U32(m_total);
        rec.U32(static_cast<uint32_t>(count));
        // Writes the collected body under the current id and sets the id for the next one: the
        // first record is the SST, those after it are CONTINUE.
        auto flush = [&](uint16_t nextId) {
            Record(out, recId, rec);
            rec.data.clear();
            recId = nextId;
        };
        for (qsizetype i = 0; i < count; ++i) {
            const QStringView text = m_strings[static_cast<size_t>(i)];
            const bool compressed = Compressible(text);
            const int unit = compressed ? 1 : 2;
            // The count and option byte and at least one character go into one record.
            if (rec.Size() + 3 + unit > kMaxRecordData)
                flush(0x003C);
            // The current record is written at out.Size() when it is flushed.
            if (i % m_bucket == 0)
                m_offsets.push_back({base + out.Size() + 4 + rec.Size(), static_cast<uint16_t>(4 + rec.Size())});
            rec.U16(static_cast<uint16_t>(text.size()));
            rec.U8(compressed ? 0 : 1);
            qsizetype done = 0;
            while (done < text.size()) {
                // Whole characters that still fit. With 8221 bytes used and two-byte characters, 3
                // / 2 = 1 more goes in; the one byte left then gives 0 and starts a new record, so
                // no character is split between records.
                const qsizetype room = (kMaxRecordData - rec.Size()) / unit;
                if (room <= 0) {
                    flush(0x003C);
                    rec.U8(compressed ? 0 : 1);   // a continued string repeats its option byte
                    continue;
                }
                const qsizetype take = std::min(room, text.size() - done);
                Characters(rec, text.mid(done, take), compressed);
                done += take;
            }
        }
        flush(0x003C);
    }

    // Needs Write to have run, as that sets the bucket size and gathers the offsets.
    void WriteExtSst(Bytes& out) const
    {
        Bytes body;
        body.U16(static_cast<uint16_t>(m_bucket));
        // Each bucket stores where its first string lies, once from the start of the stream and
        // once from the start of its record, header included. The first string follows the two
        // 4-byte totals, so its second offset is 4 + 8 = 12.
        for (const auto& [position, offset] : m_offsets) {
            body.U32(static_cast<uint32_t>(position));
            body.U16(offset);
            body.U16(0);
        }
        Record(out, 0x00FF, body);
    }

private:
    QHash<QStringView, uint32_t> m_index;
    std::vector<QStringView> m_strings;
    uint32_t m_total = 0;
    qsizetype m_bucket = 8;
    std::vector<std::pair<qsizetype, uint16_t>> m_offsets;
};

void Globals(Bytes& out, const QString& sheetName, qsizetype* sheetOffsetAt)
{
    Bytes b;
    b.U16(0x0600);   // BIFF8
    b.U16(0x0005);   // workbook globals
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(0x06);
    Record(out, 0x0809, b);

    b = {};
    b.U16(1200);   // UTF-16
    Record(out, 0x0042, b);

    b = {};
    for (uint16_t v : {0, 0, 0x3A00, 0x2300, 0x0038, 0, 0, 1, 0x0258})
        b.U16(v);
    Record(out, 0x003D, b);   // WINDOW1

    b = {};
    b.U16(0);
    Record(out, 0x0022, b);   // dates from 1900

    for (int i = 0; i < 4; ++i) {
        b = {};
        b.U16(220);      // 11 points
        b.U16(0);
        b.U16(0x7FFF);   // automatic colour
        b.U16(400);      // normal weight
        b.U16(0);
        b.U8(0);
        b.U8(0);
        b.U8(134);       // GB2312 character set
        b.U8(0);
        ShortString(b, u"宋体");
        Record(out, 0x0031, b);
    }

    // XF: font, format, type and parent, alignment, rotation, indent, used attributes,
    // two border words, then the pattern colours. 15 style formats and one cell format.
    static const unsigned char styleXf[18] = {0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0};
    static const unsigned char cellXf[18] = {0, 0, 0, 0, 0x01, 0x00, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    static_assert(sizeof styleXf + 2 == 20 && sizeof cellXf + 2 == 20, "an XF record is 20 bytes");
    // A format is known by its place in this sequence, so the cell format has to come last, at
    // index 15, to match kCellXf.
    for (int i = 0; i < 16; ++i) {
        b = {};
        b.Raw(reinterpret_cast<const char*>(i < 15 ? styleXf : cellXf), 18);
        b.U16(0x20C0);   // pattern colours: automatic foreground and background
        Record(out, 0x00E0, b);
    }

    b = {};
    b.U16(0x8000);   // built-in style on format 0
    b.U8(0);         // Normal
    b.U8(0xFF);
    Record(out, 0x0293, b);

    // The offset must stay the first field of this record: its place is noted as the current size
    // plus the 4-byte record header, and the caller patches it there.
    b = {};
    b.U32(0);   // the sheet's offset, patched later
    b.U8(0);
    b.U8(0);
    ShortString(b, sheetName);
    *sheetOffsetAt = out.Size() + 4;
    Record(out, 0x0085, b);
}

}  // namespace

SheetWriteResult WriteXlsWorkbook(const QString& path, const QString& sheetName, const std::vector<foundation::TextRow>& rows)
{
    SheetWriteResult result;
    const int columnCount = FittingColumns(rows, kXlsLimits, &result.error);
    if (columnCount < 0)
        return result;

    // Shared strings first: every non-empty cell, titles included.
    StringTable strings;
    struct Cell {
        uint16_t row;
        uint16_t column;
        uint32_t sst;
    };
    std::vector<Cell> cells;
    // Empty cells get no record. Texts are cut before the lookup, so long texts that agree after
    // the cut share one entry. The 16-bit casts hold because FittingColumns has already limited
    // rows and columns.
    auto addCell = [&](int row, int column, QStringView text) {
        if (text.isEmpty())
            return;
        text = CutCell(text, kXlsLimits.cellChars, &result.truncatedCells);
        cells.push_back({static_cast<uint16_t>(row), static_cast<uint16_t>(column), strings.Add(text)});
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].Count(); ++c)
            addCell(static_cast<int>(r), c, rows[r].Cell(c));
    }

    Bytes stream;
    qsizetype sheetOffsetAt = 0;
    const QString name = WorkbookSheetName(sheetName);
    Globals(stream, name, &sheetOffsetAt);
    // The base is 0 because the buffer is the whole stream, so its size is already the position
    // from the start.
    strings.Write(stream, 0);
    strings.WriteExtSst(stream);
    Record(stream, 0x000A, {});

    // The globals have just been closed by their end record, so the sheet's first record starts at
    // the present size.
    stream.Patch32(sheetOffsetAt, static_cast<uint32_t>(stream.Size()));
    Bytes b;
    b.U16(0x0600);
    b.U16(0x0010);   // worksheet
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0);
    b.U32(0x06);
    Record(stream, 0x0809, b);

    const std::vector<int> widths = ColumnWidths(rows, columnCount, kXlsLimits.cellChars);
    for (int c = 0; c < columnCount; ++c) {
        b = {};
        const int chars = widths[static_cast<size_t>(c)];
        b.U16(static_cast<uint16_t>(c));
        b.U16(static_cast<uint16_t>(c));
        // The unit is 1/256 of a character; the widest column, 60, gives 15360, which fits 16
        // bits.
        b.U16(static_cast<uint16_t>(chars * 256));
        b.U16(kCellXf);
        b.U16(0);
        b.U16(0);
        Record(stream, 0x007D, b);   // COLINFO
    }

    b = {};
    const bool empty = cells.empty();
    b.U32(0);
    // The field holds the last used row plus one. Cells were added row by row, so the last one has
    // the highest row: index 9 gives 10.
    b.U32(empty ? 0 : static_cast<uint32_t>(cells.back().row) + 1);
    b.U16(0);
    b.U16(empty ? 0 : static_cast<uint16_t>(columnCount));
    b.U16(0);
    Record(stream, 0x0200, b);   // DIMENSIONS

    for (const Cell& cell : cells) {
        b = {};
        b.U16(cell.row);
        b.U16(cell.column);
        b.U16(kCellXf);
        b.U32(cell.sst);
        Record(stream, 0x00FD, b);   // LABELSST
    }

    b = {};
    b.U16(0x06B6);
    b.U16(0);
    b.U16(0);
    b.U32(0x40);
    b.U16(0);
    b.U16(0);
    b.U32(0);
    Record(stream, 0x023E, b);   // WINDOW2
    Record(stream, 0x000A, {});

    QSaveFile file(path);
    if (!OpenPrivate(file)) {
        result.error = file.errorString() + QLatin1Char('\n');
        return result;
    }
    QString why;
    // The container is written while the arguments are evaluated, so CommitWhole starts with the
    // outcome of that write.
    if (!platform::CommitWhole(file, WriteCompoundFile(file, QStringLiteral("Workbook"), stream.data), &why)) {
        result.error = why + QLatin1Char('\n');
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace transfer
