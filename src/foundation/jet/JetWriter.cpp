/*
 * Builds a complete Jet 4 database file from table definitions and rows, page by page. Open
 * reserves the first pages and registers the catalog as table 0; AddTable lays out columns; AddRow
 * encodes a row, puts it on the table's open data page and collects its index keys in memory.
 * Finish adds what needs the whole picture: catalog rows, sorted indexes, usage maps, definitions
 * and the header page, and then commits the file. Page numbers come from one rising counter. After
 * a failure in AddRow or Finish the writer refuses further work until Open.
 */
#include "foundation/jet/JetWriter.h"

#include "platform/FileSync.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace jet {

namespace {

constexpr int kPage = 4096;
constexpr int kDataHeader = 14;         // type, 1, free space, owner, 4 unknown, row count
constexpr int kMaxRowsPerPage = 255;    // an index entry names its row in one byte
// 4096 - 14 - 2 = 4080: the largest row that fits alone on a page, beside the header and its own
// two-byte slot.
constexpr int kMaxRowBytes = kPage - kDataHeader - 2;
constexpr int kMemoHeader = 12;
constexpr int kInlineLongValue = 1024;  // longer memo and OLE values go to long-value pages
// Four bytes of each chained row hold the pointer to the next, leaving 4076 for data.
constexpr int kLongValueChunk = kMaxRowBytes - 4;
constexpr int kMapRowBytes = 69;        // type, start page (or first pointer), 64 bytes
// 64 bytes of bits reach 512 pages, counted from the start page.
constexpr uint32_t kInlineMapPages = 64 * 8;
// A bitmap page gives all but its first four bytes to bits: 4092 * 8 = 32736 pages.
constexpr uint32_t kMapPagePages = (kPage - 4) * 8;
// In a pointer map the 68 bytes after the type hold 17 page numbers.
constexpr int kMaxMapPointers = (kMapRowBytes - 1) / 4;
constexpr int kIndexMask = 0x1B;
constexpr int kIndexEntries = 0x1E0;
// 3616 bytes for entries. The mask area before them has 453 bytes, or 3624 bits, enough for one
// bit per entry offset, the end offset 3616 included.
constexpr int kIndexSpace = kPage - kIndexEntries;
constexpr int kCatalogTdef = 2;
constexpr int kMapPage = 1;
constexpr int kMaxColumns = 255;
constexpr int kMaxIndexColumns = 10;

enum PageType : uint8_t { kDataPage = 0x01, kTdefPage = 0x02, kNodePage = 0x03, kLeafPage = 0x04, kBitmapPage = 0x05 };

void Put16(char* p, uint32_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
void Put32(char* p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
void Append16(QByteArray& b, uint32_t v)
{
    char t[2];
    Put16(t, v);
    b.append(t, 2);
}
void Append32(QByteArray& b, uint32_t v)
{
    char t[4];
    Put32(t, v);
    b.append(t, 4);
}
// Index entries name pages and rows most significant byte first.
void AppendBigEndian(QByteArray& b, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// Two bytes per UTF-16 unit, low byte first, with no terminator. A character outside the basic
// plane takes two units, so four bytes.
QByteArray Utf16(const QString& text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* p = out.data();
    for (QChar c : text) {
        *p++ = char(c.unicode() & 0xFF);
        *p++ = char(c.unicode() >> 8);
    }
    return out;
}
// The row sits in the low byte and the page above it: page 5, row 3 gives 0x503. kMaxRowsPerPage
// keeps the row within its byte.
uint32_t PageRow(uint32_t page, int row) { return (page << 8) | uint32_t(row); }

// This split decides the row layout: fixed columns get an offset in the fixed area, the others a
// place in the offset table.
bool IsFixed(ColumnType t)
{
    switch (t) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
    case ColumnType::Double:
    case ColumnType::DateTime:
        return true;
    default:
        return false;
    }
}
bool IsLongValue(ColumnType t) { return t == ColumnType::Memo || t == ColumnType::Ole; }
int FixedSize(ColumnType t)
{
    switch (t) {
    case ColumnType::Byte: return 1;
    case ColumnType::Integer: return 2;
    case ColumnType::Long: return 4;
    default: return 8;
    }
}

// RC4, which masks the header area of the first page.
void Rc4(const uint8_t* key, int keyLength, char* data, int length)
{
    // XOR with the key stream is its own inverse, so the same call masks and unmasks.
    std::array<uint8_t, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] = char(uint8_t(data[n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

// One page of rows, filled from its end toward its header.
struct RowPage {
    uint32_t number = 0;
    QByteArray bytes;
    int rows = 0;
    // Offset of the lowest row byte so far. Rows grow down from the page's end while their slots
    // grow up from the header.
    int top = kPage;

    // Seal empties the bytes, so an empty array means that no page is in progress.
    bool IsOpen() const { return !bytes.isEmpty(); }
    void Start(uint32_t page, const char owner[4])
    {
        number = page;
        bytes = QByteArray(kPage, '\0');
        bytes[0] = char(kDataPage);
        bytes[1] = 1;
        std::memcpy(bytes.data() + 4, owner, 4);
        rows = 0;
        top = kPage;
    }
    // Counts the new row's slot as well. On an empty page a row of 4080 bytes leaves 16, exactly
    // the header plus one slot.
    bool Fits(int size) const { return rows < kMaxRowsPerPage && top - size >= kDataHeader + 2 * (rows + 1); }
    // Requires that Fits has passed for this size. Returns the row's number on the page, from 0,
    // which index entries and long-value pointers then use.
    int Add(const char* data, int size)
    {
        top -= size;
        std::memcpy(bytes.data() + top, data, size_t(size));
        Put16(bytes.data() + kDataHeader + 2 * rows, uint32_t(top));
        return rows++;
    }
    // Fills in the free space and the row count, which are known only now, and hands the page
    // over. Start must run before the next Add.
    QByteArray Seal()
    {
        Put16(bytes.data() + 2, uint32_t(top - kDataHeader - 2 * rows));
        Put16(bytes.data() + 12, uint32_t(rows));
        QByteArray out = bytes;
        bytes.clear();
        return out;
    }
};

struct IndexEntry {
    // An offset and not a pointer, because the key array moves in memory as it grows.
    uint32_t keyOffset;
    uint16_t keyLength;
    uint32_t page;
    uint8_t row;
};

struct ColumnLayout {
    int number = 0;       // column number, also its bit in the null mask
    int varIndex = -1;    // place among the variable-length columns
    int fixedOffset = 0;  // place in the fixed-length area
    int length = 0;       // bytes in the definition
};

// One per memo or OLE column. The open page gathers values that fit in one row, while chained
// values take pages of their own; the numbers of both go into the same list for the usage map.
struct LongValueStore {
    int column = 0;
    RowPage page;
    std::vector<uint32_t> pages;
    uint32_t usedMap = 0, freeMap = 0;
};

// Keys pile up here while rows are added and are sorted only in BuildIndex, so memory use grows
// with the row count until Finish.
struct IndexState {
    IndexDef def;
    QByteArray keys;                 // every entry's key bytes, end to end
    std::vector<IndexEntry> entries;
    uint32_t root = 0;
    std::vector<uint32_t> pages;
    uint32_t usedMap = 0;
};

// Each table keeps its own open data page, so rows may be added to several tables in turn.
struct Table {
    TableDef def;
    bool system = false;
    uint32_t tdefPage = 0;
    std::vector<ColumnLayout> layout;
    int fixedBytes = 0;
    int varColumns = 0;
    RowPage page;
    std::vector<uint32_t> pages;
    std::vector<LongValueStore> longValues;
    std::vector<IndexState> indexes;
    uint32_t rowCount = 0;
    uint32_t usedMap = 0, freeMap = 0;
};

}  // namespace

double ToOleDate(const QDateTime& time)
{
    static const QDate epoch(1899, 12, 30);
    // Noon on 1899-12-31 gives 1.5. Six o'clock in the morning of 1899-12-29 is day -1 with
    // fraction 0.25 and gives -1.25, not -0.75.
    const qint64 days = epoch.daysTo(time.date());
    const double fraction = time.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero as the days do.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

struct Writer::Impl {
    // Written beside the file and put in place whole by Finish: until then an older file of
    // that name stays as it was.
    QSaveFile file;
    QString path;
    uint32_t nextPage = 0;
    std::vector<Table> tables;  // the catalog first
    bool failed = false;

    // The one source of page numbers after the fixed ones. A number is often given out well before
    // its page is written, so WritePage seeks and pages reach the file out of order.
    uint32_t Allocate() { return nextPage++; }

    // Expects exactly kPage bytes; another size is reported as a write error.
    bool WritePage(uint32_t number, const QByteArray& bytes, QString* error)
    {
        // Cleared so that the cause of some earlier failure is not reported for this one.
        errno = 0;
        if (!file.seek(qint64(number) * kPage) || file.write(bytes) != kPage) {
            *error = QStringLiteral("写入数据库文件错误：%1").arg(platform::FileErrorCause(file, errno));
            return false;
        }
        return true;
    }

    bool Encode(Table& t, const Row& row, QByteArray& out, QString* error);
    // Puts an encoded row on the table's current data page (a full page is written first);
    // the row's number on that page, or -1 on a write error.
    int PlaceRow(Table& t, const QByteArray& bytes, QString* error);
    bool StoreLongValue(Table& t, int column, const QByteArray& data, QByteArray& header, QString* error);
    void AddIndexKeys(Table& t, const Row& row, uint32_t page, int rowNumber);
    bool BuildIndex(Table& t, IndexState& index, QString* error);
    QByteArray Definition(const Table& t) const;
};

namespace {

// Finish fills these columns by position, so this order and the indexes in its catalogRow must
// change together.
TableDef CatalogTable()
{
    using T = ColumnType;
    return {QStringLiteral("MSysObjects"),
            {{QStringLiteral("Id"), T::Long},
             {QStringLiteral("ParentId"), T::Long},
             {QStringLiteral("Name"), T::Text, 255},
             {QStringLiteral("Type"), T::Integer},
             {QStringLiteral("DateCreate"), T::DateTime},
             {QStringLiteral("DateUpdate"), T::DateTime},
             {QStringLiteral("Owner"), T::Binary, 255},
             {QStringLiteral("Flags"), T::Long},
             {QStringLiteral("Database"), T::Memo},
             {QStringLiteral("Connect"), T::Memo},
             {QStringLiteral("ForeignName"), T::Text, 255},
             {QStringLiteral("RmtInfoShort"), T::Binary, 255},
             {QStringLiteral("RmtInfoLong"), T::Ole},
             {QStringLiteral("Lv"), T::Ole},
             {QStringLiteral("LvProp"), T::Ole},
             {QStringLiteral("LvModule"), T::Ole},
             {QStringLiteral("LvExtra"), T::Ole}},
            {}};
}

// Catalog ids of the containers; a table's id is the page of its definition.
constexpr uint32_t kTablesContainer = 0x0F000000;
constexpr uint32_t kDatabasesContainer = 0x0F000001;
constexpr uint32_t kRelationshipsContainer = 0x0F000002;
constexpr uint32_t kDatabaseObject = 0x0F000003;
constexpr uint32_t kSystemFlags = 0x80000002;
constexpr int kObjectTable = 1;
constexpr int kObjectDatabase = 2;
constexpr int kObjectContainer = 3;

// Returns an empty text when the definition is accepted. Long-value, Binary, Double and DateTime
// columns are refused in an index because AddIndexKeys has no sortable form for them.
QString CheckDefinition(const TableDef& def)
{
    if (def.name.isEmpty() || def.name.size() > 64)
        return QStringLiteral("数据表名称无效");
    if (def.columns.empty() || def.columns.size() > kMaxColumns)
        return QStringLiteral("数据表%1的列数无效").arg(def.name);
    for (const ColumnDef& c : def.columns) {
        if (c.name.isEmpty() || c.name.size() > 64)
            return QStringLiteral("数据表%1的列名无效").arg(def.name);
        if ((c.type == ColumnType::Text || c.type == ColumnType::Binary) && (c.length < 1 || c.length > 255))
            return QStringLiteral("列%1的长度无效").arg(c.name);
    }
    for (const IndexDef& i : def.indexes) {
        if (i.name.isEmpty() || i.columns.empty() || i.columns.size() > kMaxIndexColumns)
            return QStringLiteral("索引%1无效").arg(i.name);
        // Index columns are positions in def.columns, counted from 0.
        for (int c : i.columns) {
            if (c < 0 || c >= int(def.columns.size()))
                return QStringLiteral("索引%1无效").arg(i.name);
            const ColumnType t = def.columns[size_t(c)].type;
            if (IsLongValue(t) || t == ColumnType::Binary || t == ColumnType::Double || t == ColumnType::DateTime)
                return QStringLiteral("索引%1的列类型不支持").arg(i.name);
        }
    }
    return {};
}

// The key of a text value in the alphabetic order of text indexes: digits and Latin
// letters (case folded) as the sort codes; other characters keep a stable place of their own.
void AppendTextKey(QByteArray& key, const QString& text)
{
    // Digits give 0x56 to 0x5F and letters 0x60 to 0x79, so "b7" and "B7" both become 61 5D 00.
    // Characters that have no code of their own start with 0x7A and sort after the letters: U+4E2D
    // gives 7A 4E 2D. A zero byte in such a character is written as 1, because zero ends the key
    // and must sort below all else; that puts "AB" before "ABC".
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9')
            key.append(char(0x56 + (c - u'0')));
        else if (c >= u'A' && c <= u'Z')
            key.append(char(0x60 + (c - u'A')));
        else if (c >= u'a' && c <= u'z')
            key.append(char(0x60 + (c - u'a')));
        else if (c > 0 && c < 0x56)
            key.append(char(c));
        else {
            key.append(char(0x7A));
            key.append(char(c >> 8 ? c >> 8 : 1));
            key.append(char(c & 0xFF ? c & 0xFF : 1));
        }
    }
    key.append('\0');
}

void AppendIntegerKey(QByteArray& key, qint64 value, int bytes)
{
    // Big-endian with the sign bit flipped, so that the bytes sort as the numbers do.
    const uint64_t bias = uint64_t(1) << (8 * bytes - 1);
    // For two bytes the bias is 0x8000: -1 becomes 7F FF, 0 becomes 80 00 and 1 becomes 80 01.
    AppendBigEndian(key, uint32_t((uint64_t(value) + bias) & 0xFFFFFFFFu), bytes);
}

}  // namespace

// Puts the data on long-value pages and appends to the header the twelve bytes that stand for it
// in the row: the length with a flag, the page and row of the first piece, and a zero. Encode
// comes here only for data longer than kInlineLongValue.
bool Writer::Impl::StoreLongValue(Table& t, int column, const QByteArray& data, QByteArray& header, QString* error)
{
    LongValueStore* store = nullptr;
    // AddTable made a store for each memo and OLE column, so the search finds one.
    for (LongValueStore& s : t.longValues)
        if (s.column == column)
            store = &s;
    const char lval[4] = {'L', 'V', 'A', 'L'};
    // Both branches open pages through this, so each page is recorded for the column's usage map.
    auto open = [&](RowPage& page) {
        const uint32_t number = Allocate();
        page.Start(number, lval);
        store->pages.push_back(number);
    };
    auto flush = [&](RowPage& page) { return WritePage(page.number, page.Seal(), error); };
    const uint32_t length = uint32_t(data.size());
    if (data.size() <= kMaxRowBytes) {
        // One row on a shared long-value page.
        if (!store->page.IsOpen() || !store->page.Fits(int(data.size()))) {
            if (store->page.IsOpen() && !flush(store->page))
                return false;
            open(store->page);
        }
        const int row = store->page.Add(data.constData(), int(data.size()));
        // The flag marks a value held in one row. A chain carries the bare length, and an inline
        // value has 0x80000000 from Encode.
        Append32(header, length | 0x40000000u);
        Append32(header, PageRow(store->page.number, row));
        Append32(header, 0);
        return true;
    }
    // A chain of rows, each on a page of its own, each naming the next.
    const int chunks = int((data.size() + kLongValueChunk - 1) / kLongValueChunk);
    // Nothing else allocates during the loop, so chunk i lands on page first + i, and a row can
    // name page.number + 1 before that page exists. 10000 bytes make three chunks of 4076, 4076
    // and 1848.
    const uint32_t first = nextPage;
    for (int i = 0; i < chunks; ++i) {
        RowPage page;
        open(page);
        const qsizetype from = qsizetype(i) * kLongValueChunk;
        const int size = int(std::min<qsizetype>(kLongValueChunk, data.size() - from));
        QByteArray row;
        row.reserve(size + 4);
        Append32(row, i + 1 < chunks ? PageRow(page.number + 1, 0) : 0);
        row.append(data.constData() + from, size);
        page.Add(row.constData(), int(row.size()));
        if (!flush(page))
            return false;
    }
    Append32(header, length);
    Append32(header, PageRow(first, 0));
    Append32(header, 0);
    return true;
}

// A row is the column count, the fixed area, the variable data, the offsets in reverse, the number
// of variable columns and the null mask. A Long and the text "AB" take 2 + 4 + 4 + 4 + 2 + 1 = 17
// bytes, with offsets 10 and 6 and mask 0x03.
bool Writer::Impl::Encode(Table& t, const Row& row, QByteArray& out, QString* error)
{
    const auto& columns = t.def.columns;
    const int n = int(columns.size());
    if (int(row.size()) != n) {
        *error = QStringLiteral("数据表%1的行与列数不符").arg(t.def.name);
        return false;
    }
    const int maskBytes = (n + 7) / 8;
    QByteArray mask(maskBytes, '\0');
    QByteArray fixed(t.fixedBytes, '\0');
    std::vector<QByteArray> vars(size_t(t.varColumns));
    for (int i = 0; i < n; ++i) {
        const ColumnDef& c = columns[size_t(i)];
        const ColumnLayout& l = t.layout[size_t(i)];
        const QVariant& v = row[size_t(i)];
        // A null leaves its bit clear but keeps its place: zero bytes in the fixed area or an
        // empty range in the variable data, so the other columns do not shift.
        if (v.isNull())
            continue;
        // A set bit means that a value is present; column 10 is bit 2 of byte 1.
        mask[l.number / 8] = char(mask[l.number / 8] | (1 << (l.number % 8)));
        char* f = fixed.data() + l.fixedOffset;
        switch (c.type) {
        case ColumnType::Byte:
            f[0] = char(v.toInt());
            break;
        case ColumnType::Integer:
            Put16(f, uint32_t(v.toInt()));
            break;
        case ColumnType::Long:
            // Only the low 32 bits are kept, so -1 and 4294967295 are both stored as FF FF FF FF.
            Put32(f, uint32_t(v.toLongLong()));
            break;
        case ColumnType::Double:
        case ColumnType::DateTime: {
            // A value that is already a double is taken as an OLE date and stored as it is; the
            // catalog rows in Finish rely on that.
            const double d = (c.type == ColumnType::DateTime && v.canConvert<QDateTime>() && v.typeId() != QMetaType::Double)
                                 ? ToOleDate(v.toDateTime())
                                 : v.toDouble();
            std::memcpy(f, &d, 8);
            break;
        }
        case ColumnType::Text: {
            const QString s = v.toString();
            // Counted in UTF-16 units, not bytes: a column of length 255 takes up to 510 bytes.
            if (s.size() > c.length) {
                *error = QStringLiteral("列%1的值超过%2个字符：%3").arg(c.name).arg(c.length).arg(s);
                return false;
            }
            vars[size_t(l.varIndex)] = Utf16(s);
            break;
        }
        case ColumnType::Binary: {
            const QByteArray b = v.toByteArray();
            if (b.size() > c.length) {
                *error = QStringLiteral("列%1的值超过%2个字节").arg(c.name).arg(c.length);
                return false;
            }
            vars[size_t(l.varIndex)] = b;
            break;
        }
        case ColumnType::Memo:
        case ColumnType::Ole: {
            const QByteArray data = c.type == ColumnType::Memo ? Utf16(v.toString()) : v.toByteArray();
            QByteArray header;
            // The limit is in bytes, so a memo stays inside the row up to 512 UTF-16 units.
            if (data.size() <= kInlineLongValue) {
                Append32(header, uint32_t(data.size()) | 0x80000000u);
                Append32(header, 0);
                Append32(header, 0);
                header.append(data);
            } else if (!StoreLongValue(t, i, data, header, error)) {
                return false;
            }
            vars[size_t(l.varIndex)] = header;
            break;
        }
        }
    }
    out.clear();
    Append16(out, uint32_t(n));
    out.append(fixed);
    if (t.varColumns > 0) {
        std::vector<uint32_t> offsets;
        offsets.reserve(size_t(t.varColumns) + 1);
        // Offsets count from the start of the row, column count included. A null and an empty text
        // give the same empty range; only the mask tells them apart.
        for (const QByteArray& v : vars) {
            offsets.push_back(uint32_t(out.size()));
            out.append(v);
        }
        offsets.push_back(uint32_t(out.size()));  // the end of the data
        // Last to first, so the end of the data leads and the first column's offset stands right
        // before the count.
        for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
            Append16(out, *it);
        Append16(out, uint32_t(t.varColumns));
    }
    out.append(mask);
    // Long values already stored for a refused row stay on their pages, but the callers mark the
    // writer failed, so that file is not committed.
    if (out.size() > kMaxRowBytes) {
        *error = QStringLiteral("数据表%1的一行超过%2字节").arg(t.def.name).arg(kMaxRowBytes);
        return false;
    }
    return true;
}

int Writer::Impl::PlaceRow(Table& t, const QByteArray& bytes, QString* error)
{
    // A page is also closed when the row is merely too big for what is left of it, and it is not
    // filled further afterwards.
    if (!t.page.IsOpen() || !t.page.Fits(int(bytes.size()))) {
        if (t.page.IsOpen() && !WritePage(t.page.number, t.page.Seal(), error))
            return -1;
        char owner[4];
        // A data page names its table by the page of the definition, which is why AddTable settles
        // that number before the first row.
        Put32(owner, t.tdefPage);
        t.page.Start(Allocate(), owner);
        t.pages.push_back(t.page.number);
    }
    return t.page.Add(bytes.constData(), int(bytes.size()));
}

// A key is the parts of its columns end to end: 00 for a null, otherwise 7F and the value, so
// nulls sort first. The Long 5 gives 7F 80 00 00 05.
void Writer::Impl::AddIndexKeys(Table& t, const Row& row, uint32_t page, int rowNumber)
{
    for (IndexState& index : t.indexes) {
        const auto from = index.keys.size();
        for (int c : index.def.columns) {
            const QVariant& v = row[size_t(c)];
            if (v.isNull()) {
                index.keys.append('\0');
                continue;
            }
            index.keys.append(char(0x7F));
            switch (t.def.columns[size_t(c)].type) {
            case ColumnType::Text:
                AppendTextKey(index.keys, v.toString());
                break;
            case ColumnType::Byte:
                // Byte values need no bias, because the sort compares unsigned bytes.
                index.keys.append(char(v.toInt()));
                break;
            case ColumnType::Integer:
                AppendIntegerKey(index.keys, v.toInt(), 2);
                break;
            default:
                AppendIntegerKey(index.keys, v.toLongLong(), 4);
                break;
            }
        }
        index.entries.push_back({uint32_t(from), uint16_t(index.keys.size() - from), page, uint8_t(rowNumber)});
    }
}

// Sorts the collected keys, packs them into leaf pages and adds node levels until one page is
// left, the root. An index without entries still gets one empty leaf, so the root is a page of its
// own in that case too.
bool Writer::Impl::BuildIndex(Table& t, IndexState& index, QString* error)
{
    const char* keys = index.keys.constData();
    auto entryBytes = [&](const IndexEntry& e) {
        QByteArray b(keys + e.keyOffset, e.keyLength);
        AppendBigEndian(b, e.page, 3);
        b.append(char(e.row));
        return b;
    };
    // When one key is the beginning of another, the shorter comes first; equal keys follow page
    // and row, so duplicates have a fixed order.
    std::stable_sort(index.entries.begin(), index.entries.end(), [keys](const IndexEntry& a, const IndexEntry& b) {
        const int c = std::memcmp(keys + a.keyOffset, keys + b.keyOffset, std::min(a.keyLength, b.keyLength));
        if (c != 0)
            return c < 0;
        if (a.keyLength != b.keyLength)
            return a.keyLength < b.keyLength;
        return std::tie(a.page, a.row) < std::tie(b.page, b.row);
    });

    struct Built {
        uint32_t page;
        QByteArray last;  // the last entry's key and row pointer
    };
    // Packs entries into pages of one level; returns the pages with their last entries.
    auto level = [&](uint8_t type, const std::vector<QByteArray>& entries, const std::vector<QByteArray>& lasts,
                     std::vector<Built>& built) -> bool {
        // A page is closed when the next entry would pass 3616 bytes. An entry on one Long column
        // has 5 key bytes and 4 for page and row, so a leaf takes 401 of them, 3609 bytes.
        std::vector<std::pair<size_t, size_t>> spans;  // [first, end) per page
        size_t first = 0;
        int used = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (used + entries[i].size() > kIndexSpace) {
                spans.emplace_back(first, i);
                first = i;
                used = 0;
            }
            used += int(entries[i].size());
        }
        spans.emplace_back(first, entries.size());
        std::vector<uint32_t> numbers;
        // All page numbers of the level are drawn first, since each page names its right neighbour
        // before that one is written.
        for (size_t s = 0; s < spans.size(); ++s) {
            numbers.push_back(Allocate());
            index.pages.push_back(numbers.back());
        }
        for (size_t s = 0; s < spans.size(); ++s) {
            QByteArray page(kPage, '\0');
            char* p = page.data();
            p[0] = char(type);
            p[1] = 1;
            Put32(p + 4, t.tdefPage);
            Put32(p + 0x0C, s > 0 ? numbers[s - 1] : 0);
            Put32(p + 0x10, s + 1 < spans.size() ? numbers[s + 1] : 0);
            int at = 0;
            for (size_t i = spans[s].first; i < spans[s].second; ++i) {
                std::memcpy(p + kIndexEntries + at, entries[i].constData(), size_t(entries[i].size()));
                at += int(entries[i].size());
                // Marks where the entry just copied ends, which is also where the next would
                // start: after a first entry of nine bytes, bit 1 of the second mask byte.
                p[kIndexMask + at / 8] = char(p[kIndexMask + at / 8] | (1 << (at % 8)));
            }
            Put16(p + 2, uint32_t(kIndexSpace - at));
            if (!WritePage(numbers[s], page, error))
                return false;
            // Lasts are kept apart from the entries because a node entry ends in a child pointer,
            // which must not be carried up to the next level.
            built.push_back({numbers[s], spans[s].second > spans[s].first ? lasts[spans[s].second - 1] : QByteArray()});
        }
        return true;
    };

    std::vector<QByteArray> entries;
    entries.reserve(index.entries.size());
    for (const IndexEntry& e : index.entries)
        entries.push_back(entryBytes(e));
    // The entries now hold copies of the key bytes, so the collected ones are freed before the
    // pages are built. The pointer keys, and with it entryBytes, must not be used from here on.
    index.keys.clear();
    index.entries.clear();
    index.entries.shrink_to_fit();
    std::vector<Built> built;
    if (!level(kLeafPage, entries, entries, built))
        return false;
    // A node entry is the last entry of a child page followed by the child's number in four bytes.
    // On a Long column that makes 13 bytes, so one node page covers 278 children.
    while (built.size() > 1) {
        std::vector<QByteArray> nodes, lasts;
        for (const Built& b : built) {
            QByteArray e = b.last;
            AppendBigEndian(e, b.page, 4);
            nodes.push_back(e);
            lasts.push_back(b.last);
        }
        built.clear();
        if (!level(kNodePage, nodes, lasts, built))
            return false;
    }
    index.root = built.front().page;
    return true;
}

// Needs the final row count, index roots and map positions, so Finish calls it after those are
// set. The result is not padded and may exceed a page, which Finish checks.
QByteArray Writer::Impl::Definition(const Table& t) const
{
    const auto& columns = t.def.columns;
    QByteArray d(0x3F, '\0');
    char* p = d.data();
    p[0] = char(kTdefPage);
    p[1] = 1;
    Put32(p + 0x10, t.rowCount);
    p[0x28] = char(t.system ? 0x53 : 0x4E);
    Put16(p + 0x29, uint32_t(columns.size()));
    Put16(p + 0x2B, uint32_t(t.varColumns));
    Put16(p + 0x2D, uint32_t(columns.size()));
    Put32(p + 0x2F, uint32_t(t.indexes.size()));
    Put32(p + 0x33, uint32_t(t.indexes.size()));
    Put32(p + 0x37, t.usedMap);
    Put32(p + 0x3B, t.freeMap);
    // The blocks that follow have no directory: a block is found by walking past those before it,
    // so their order and entry sizes are part of the format.
    for (size_t k = 0; k < t.indexes.size(); ++k) {
        Append32(d, 0);
        Append32(d, t.rowCount);
        Append32(d, 0);
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& c = columns[i];
        const ColumnLayout& l = t.layout[i];
        const bool fixed = IsFixed(c.type);
        const bool text = c.type == ColumnType::Text || c.type == ColumnType::Memo;
        // Each column takes 25 bytes here whatever its type; fields that do not apply are written
        // as zero.
        d.append(char(c.type));
        Append32(d, 0);
        Append16(d, uint32_t(l.number));
        Append16(d, fixed ? 0 : uint32_t(l.varIndex));
        Append16(d, uint32_t(l.number));
        Append16(d, text ? 0x0409 : 0);  // General sort order
        Append16(d, 0);
        d.append(char((fixed ? 0x01 : 0x00) | 0x02));  // every column may be null
        d.append('\0');                                 // stored uncompressed
        Append32(d, 0);
        Append16(d, fixed ? uint32_t(l.fixedOffset) : 0);
        Append16(d, uint32_t(l.length));
    }
    for (const ColumnDef& c : columns) {
        Append16(d, uint32_t(c.name.size() * 2));
        d.append(Utf16(c.name));
    }
    for (const IndexState& i : t.indexes) {
        Append32(d, 0);
        // Ten places of three bytes are written whatever the index uses; unused ones hold 0xFFFF
        // for the column number.
        for (int k = 0; k < kMaxIndexColumns; ++k) {
            if (k < int(i.def.columns.size())) {
                Append16(d, uint32_t(t.layout[size_t(i.def.columns[size_t(k)])].number));
                d.append(char(1));  // ascending
            } else {
                Append16(d, 0xFFFF);
                d.append('\0');
            }
        }
        Append32(d, i.usedMap);
        Append32(d, i.root);
        d.append('\0');  // neither unique nor required
        d.append(QByteArray(9, '\0'));
    }
    for (size_t k = 0; k < t.indexes.size(); ++k) {
        Append32(d, 0);
        // Both numbers are k because the named indexes and the index structures above run one to
        // one in the same order.
        Append32(d, uint32_t(k));
        Append32(d, uint32_t(k));
        d.append('\0');
        Append32(d, 0xFFFFFFFFu);
        Append32(d, 0);
        d.append('\0');
        d.append('\0');
        d.append('\0');  // an ordinary index
        Append32(d, 0);
    }
    for (const IndexState& i : t.indexes) {
        Append16(d, uint32_t(i.def.name.size() * 2));
        d.append(Utf16(i.def.name));
    }
    for (const LongValueStore& s : t.longValues) {
        Append16(d, uint32_t(t.layout[size_t(s.column)].number));
        Append32(d, s.usedMap);
        Append32(d, s.freeMap);
    }
    // Ends the list of long-value columns and is written even when there are none.
    Append16(d, 0xFFFF);
    // Both sizes can be set only now that all blocks are appended; the length leaves out the first
    // eight bytes.
    Put32(d.data() + 8, uint32_t(d.size() - 8));
    Put16(d.data() + 2, uint32_t(kPage - d.size() - 8));
    return d;
}

Writer::Writer() : d(std::make_unique<Impl>()) {}
Writer::~Writer()
{
    platform::CancelWhole(d->file);   // an unfinished file never takes the old one's place
}

bool Writer::Open(const QString& path)
{
    platform::CancelWhole(d->file);   // an unfinished file is given up
    d->file.setFileName(path);
    d->path = path;
    if (!d->file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("无法创建数据库文件%1：%2").arg(path, platform::FileErrorCause(d->file, errno));
        return false;
    }
    // Pages 0, 1 and 2 have fixed uses and are written in Finish, so allocation starts at 3.
    d->nextPage = kCatalogTdef + 1;  // header, maps, catalog definition
    d->tables.clear();
    d->failed = false;
    // The catalog must come first: AddTable gives the table that finds the list empty page 2 and
    // the system mark.
    if (AddTable(CatalogTable()) != 0)
        return false;
    return true;
}

// Returns the index to pass to AddRow, or -1. A refused definition takes no page number and does
// not mark the writer failed, so the caller may go on with other tables.
int Writer::AddTable(const TableDef& def)
{
    if (!d->file.isOpen() || d->failed) {
        m_error = QStringLiteral("数据库文件未打开");
        return -1;
    }
    const QString problem = CheckDefinition(def);
    if (!problem.isEmpty()) {
        m_error = problem;
        return -1;
    }
    // The catalog is in this list too, so its name is refused for other tables in whatever case it
    // is written.
    for (const Table& t : d->tables)
        if (t.def.name.compare(def.name, Qt::CaseInsensitive) == 0) {
            m_error = QStringLiteral("数据表%1已存在").arg(def.name);
            return -1;
        }
    Table t;
    t.def = def;
    t.system = d->tables.empty();
    t.tdefPage = t.system ? uint32_t(kCatalogTdef) : d->Allocate();
    // Long, Text of 50 and Double give fixed offsets 0 and 4, twelve fixed bytes in all, and
    // variable place 0 with a length of 100 bytes.
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const ColumnDef& c = def.columns[i];
        ColumnLayout l;
        l.number = int(i);
        if (IsFixed(c.type)) {
            l.fixedOffset = t.fixedBytes;
            l.length = FixedSize(c.type);
            t.fixedBytes += l.length;
        } else {
            l.varIndex = t.varColumns++;
            l.length = c.type == ColumnType::Text ? c.length * 2 : c.type == ColumnType::Binary ? c.length : 0;
            if (IsLongValue(c.type))
                t.longValues.push_back({int(i), {}, {}});
        }
        t.layout.push_back(l);
    }
    for (const IndexDef& i : def.indexes)
        t.indexes.push_back({i, {}, {}, 0, {}, 0});
    d->tables.push_back(std::move(t));
    return int(d->tables.size() - 1);
}

bool Writer::AddRow(int table, const Row& row)
{
    // Table 0 is the catalog, whose rows come from Finish. After an earlier failure the message of
    // that failure is left as it is.
    if (d->failed || table <= 0 || table >= int(d->tables.size())) {
        if (!d->failed)
            m_error = QStringLiteral("数据表无效");
        return false;
    }
    Table& t = d->tables[size_t(table)];
    QByteArray bytes;
    if (!d->Encode(t, row, bytes, &m_error)) {
        // A failed row may already have put long values on pages, so it ends the whole file and
        // cannot simply be skipped.
        d->failed = true;
        return false;
    }
    const int at = d->PlaceRow(t, bytes, &m_error);
    if (at < 0) {
        d->failed = true;
        return false;
    }
    // PlaceRow may have moved to a new page, so the page number is read only after it.
    d->AddIndexKeys(t, row, t.page.number, at);
    ++t.rowCount;
    return true;
}

// The order matters. Rows come first, then the open pages and the indexes, then the maps, which
// need complete page lists, then the definitions, which need row counts, roots and map positions,
// and at the end the header and the commit.
bool Writer::Finish()
{
    if (!d->file.isOpen() || d->failed) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("数据库文件未打开");
        return false;
    }
    auto fail = [this]() {
        d->failed = true;
        return false;
    };
    // The catalog: containers, the database object, the catalog itself and every table.
    const QDateTime now = QDateTime::currentDateTime();
    // Columns not set here stay null. The step through int32_t makes 0x80000002 negative, and
    // Encode stores the same 32 bits again.
    auto catalogRow = [&](uint32_t id, uint32_t parent, const QString& name, int type, uint32_t flags) {
        Row r(d->tables.front().def.columns.size());
        r[0] = qint64(int32_t(id));
        r[1] = qint64(int32_t(parent));
        r[2] = name;
        r[3] = type;
        r[4] = ToOleDate(now);
        r[5] = ToOleDate(now);
        r[7] = qint64(int32_t(flags));
        return r;
    };
    std::vector<Row> catalog{
        catalogRow(kTablesContainer, kTablesContainer, QStringLiteral("Tables"), kObjectContainer, 0),
        catalogRow(kDatabasesContainer, kTablesContainer, QStringLiteral("Databases"), kObjectContainer, 0),
        catalogRow(kRelationshipsContainer, kTablesContainer, QStringLiteral("Relationships"), kObjectContainer, 0),
        catalogRow(kDatabaseObject, kDatabasesContainer, QStringLiteral("MSysDb"), kObjectDatabase, 0),
    };
    for (const Table& t : d->tables)
        catalog.push_back(catalogRow(t.tdefPage, kTablesContainer, t.def.name, kObjectTable, t.system ? kSystemFlags : 0));
    // Rows of the catalog go through the same path as any table's.
    {
        // AddRow refuses table 0, so its steps are repeated here; the catalog has no indexes and
        // needs no keys.
        Table& cat = d->tables.front();
        for (const Row& r : catalog) {
            QByteArray bytes;
            if (!d->Encode(cat, r, bytes, &m_error))
                return fail();
            if (d->PlaceRow(cat, bytes, &m_error) < 0)
                return fail();
            ++cat.rowCount;
        }
    }
    // After this loop only map and bitmap pages are still allocated, so the page lists the maps
    // are made from are final.
    for (Table& t : d->tables) {
        if (t.page.IsOpen() && !d->WritePage(t.page.number, t.page.Seal(), &m_error))
            return fail();
        for (LongValueStore& s : t.longValues)
            if (s.page.IsOpen() && !d->WritePage(s.page.number, s.page.Seal(), &m_error))
                return fail();
        for (IndexState& i : t.indexes)
            if (!d->BuildIndex(t, i, &m_error))
                return fail();
    }

    // Usage maps: the global one first, then per table its pages, its pages with free space
    // (none: the file is written compact), each index's pages and each long-value column's.
    struct Map {
        std::vector<uint32_t> pages;
        // Points into d->tables, so no table may be added while the maps are in use.
        uint32_t* target;
    };
    std::vector<Map> maps;
    uint32_t globalMap = 0;
    // Being first puts the global map at row 0 of page 1. Its page list stays empty here because
    // the total is not known yet.
    maps.push_back({{}, &globalMap});
    for (Table& t : d->tables) {
        maps.push_back({t.pages, &t.usedMap});
        maps.push_back({{}, &t.freeMap});
        for (IndexState& i : t.indexes)
            maps.push_back({i.pages, &i.usedMap});
        for (LongValueStore& s : t.longValues) {
            maps.push_back({s.pages, &s.usedMap});
            maps.push_back({{}, &s.freeMap});
        }
    }
    // 4082 / 71 = 57 maps fit on a page, so map 60 is row 3 of the second map page.
    const int perPage = (kPage - kDataHeader) / (kMapRowBytes + 2);
    std::vector<uint32_t> mapPages{kMapPage};
    while (int(mapPages.size()) * perPage < int(maps.size()))
        mapPages.push_back(d->Allocate());
    // A map's position depends only on its place in the list, so it can be handed out before the
    // map is encoded.
    for (size_t m = 0; m < maps.size(); ++m)
        *maps[m].target = PageRow(mapPages[m / size_t(perPage)], int(m % size_t(perPage)));

    std::vector<std::pair<uint32_t, QByteArray>> bitmapPages;
    // Turns a page list into a map row of 69 bytes. Pages within a span of 512 become bits counted
    // from the lowest: pages 10 and 13 give start 10 and a first byte of 0x09. A wider list gives
    // type 1 with pointers to bitmap pages, which are allocated here but written later.
    auto encode = [&](std::vector<uint32_t> pages) -> QByteArray {
        QByteArray row(kMapRowBytes, '\0');
        std::sort(pages.begin(), pages.end());
        if (pages.empty() || pages.back() - pages.front() < kInlineMapPages) {
            const uint32_t start = pages.empty() ? 0 : pages.front();
            Put32(row.data() + 1, start);
            for (uint32_t p : pages)
                row[5 + int((p - start) / 8)] = char(row[5 + int((p - start) / 8)] | (1 << ((p - start) % 8)));
            return row;
        }
        row[0] = 1;
        // Slot s covers the pages from s * 32736 on, so page 40000 is bit 7264 of slot 1. A slot
        // without pages keeps the pointer 0 and costs no bitmap page.
        const uint32_t count = pages.back() / kMapPagePages + 1;
        std::vector<int> owner(count, -1);
        for (uint32_t p : pages) {
            const uint32_t slot = p / kMapPagePages;
            if (owner[slot] < 0) {
                owner[slot] = int(bitmapPages.size());
                QByteArray b(kPage, '\0');
                b[0] = char(kBitmapPage);
                b[1] = 1;
                bitmapPages.emplace_back(d->Allocate(), b);
                Put32(row.data() + 1 + 4 * int(slot), bitmapPages.back().first);
            }
            const uint32_t bit = p % kMapPagePages;
            // Looked up again for each page, since emplace_back may have moved the elements.
            QByteArray& b = bitmapPages[size_t(owner[slot])].second;
            b[4 + int(bit / 8)] = char(b[4 + int(bit / 8)] | (1 << (bit % 8)));
        }
        return row;
    };
    // The last number is the highest because allocation only rises. A row has room for 17 pointers
    // of 32736 pages each, so page 556512 is the first out of reach.
    for (const Map& m : maps)
        if (!m.pages.empty() && m.pages.back() / kMapPagePages >= uint32_t(kMaxMapPointers)) {
            m_error = QStringLiteral("数据库文件过大");
            return fail();
        }
    std::vector<QByteArray> rows(maps.size());
    // The global map waits, because encoding the others may still allocate bitmap pages that it
    // has to cover.
    for (size_t m = 1; m < maps.size(); ++m)
        rows[m] = encode(maps[m].pages);
    // The global map covers every page of the file, its own bitmap pages included.
    {
        uint32_t total = d->nextPage;
        // The global map's bitmap pages add to the total they must cover, so k grows until k of
        // them are enough. With 1000 pages k is 1 and the total 1001; with 32736 pages a single
        // bitmap would face 32737, so k becomes 2.
        if (total > kInlineMapPages) {
            uint32_t k = 1;
            while (d->nextPage + k > k * kMapPagePages)
                ++k;
            total = d->nextPage + k;
        }
        std::vector<uint32_t> all(total);
        for (uint32_t p = 0; p < total; ++p)
            all[p] = p;
        rows[0] = encode(all);
        // encode must have allocated exactly the k pages counted in the total, or the map would
        // not match the file.
        if (d->nextPage != total) {
            m_error = QStringLiteral("数据库文件过大");
            return fail();
        }
    }
    for (auto& [number, bytes] : bitmapPages)
        if (!d->WritePage(number, bytes, &m_error))
            return fail();
    for (size_t p = 0; p < mapPages.size(); ++p) {
        RowPage page;
        const char none[4] = {0, 0, 0, 0};
        page.Start(mapPages[p], none);
        // Rows are added in the order of the map list, so their numbers match the positions
        // already handed out.
        for (size_t m = p * size_t(perPage); m < std::min(maps.size(), (p + 1) * size_t(perPage)); ++m)
            page.Add(rows[m].constData(), int(rows[m].size()));
        if (!d->WritePage(page.number, page.Seal(), &m_error))
            return fail();
    }

    for (const Table& t : d->tables) {
        QByteArray page = d->Definition(t);
        // A definition has to fit one page. A column costs 27 bytes plus two per UTF-16 unit of
        // its name, so 100 columns with names of ten letters need 4700 bytes and fail here, not in
        // AddTable.
        if (page.size() > kPage) {
            m_error = QStringLiteral("数据表%1的定义过长").arg(t.def.name);
            return fail();
        }
        page.append(QByteArray(kPage - page.size(), '\0'));
        if (!d->WritePage(t.tdefPage, page, &m_error))
            return fail();
    }

    // The header page; its settings area is stored masked.
    QByteArray header(kPage, '\0');
    char* h = header.data();
    h[1] = 1;
    // Sixteen bytes: the name with its NUL, ending right before the version at 0x14.
    std::memcpy(h + 4, "Standard Jet DB", 16);
    Put32(h + 0x14, 1);  // Jet 4
    Put16(h + 0x3C, 936);
    Put32(h + 0x6E, 0x0409);
    static const uint8_t kHeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
    // Covers 0x18 to 0x97, so the fields at 0x3C and 0x6E must be set before this, while the name
    // and version stay readable.
    Rc4(kHeaderKey, 4, h + 0x18, 128);
    if (!d->WritePage(0, header, &m_error))
        return fail();
    QString why;
    if (!platform::CommitWhole(d->file, true, &why)) {
        m_error = QStringLiteral("写入数据库文件错误：%1").arg(why);
        return fail();
    }
    return true;
}

}  // namespace jet
