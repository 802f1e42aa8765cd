// .xlsx: the zip container through libzip, every part walked by a streaming XML reader fed a
// block at a time. Only the shared strings stay in memory (one UTF-16 buffer and the end of
// each entry), with the date flag of each cell format; a sheet is never held whole.
#include "transfer/workbook/CellText.h"
#include "transfer/workbook/Workbook.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace workbook {
namespace {

// Bounds on what a book may make us keep.
constexpr qsizetype kMaxSharedChars = qsizetype(64) << 20;   // UTF-16 units of all shared strings
constexpr size_t kMaxSharedStrings = size_t(16) << 20;
constexpr size_t kMaxCellFormats = 65536;
constexpr int kMaxNumberFormats = 4096;
constexpr int kMaxSheets = 4096;
constexpr int kMaxRelations = 65536;

// Bounds the runs of a part's bytes before any reader keeps them: text between two tags is cut
// after kMaxTextRun bytes (at a character's first byte outside a reference, so that what is
// left stays well formed), and a tag, comment or declaration longer than kMaxTagRun ends the
// part. A cell cannot hold more than the cut leaves.
class RunLimiter {
public:
    static constexpr qsizetype kMaxTextRun = qsizetype(512) << 10;
    static constexpr qsizetype kMaxTagRun = qsizetype(1) << 20;

    // Appends what is kept of `n` bytes to `out`; false when the part must end here.
    bool Feed(const char* bytes, qsizetype n, std::string& out)
    {
        const size_t before = out.size();
        out.reserve(before + size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            const char c = bytes[i];
            if (m_inTag) {
                if (++m_run > kMaxTagRun)
                    return false;
                if (m_run == 1)
                    m_quotesCount = c != '!' && c != '?';
                if (m_quote) {
                    if (c == m_quote)
                        m_quote = 0;
                } else if (m_quotesCount && (c == '"' || c == '\'')) {
                    m_quote = c;
                } else if (c == '>') {
                    m_inTag = false;
                    m_run = 0;
                    m_dropping = false;
                    m_reference = 0;
                }
                out.push_back(c);
                continue;
            }
            if (c == '<') {
                m_inTag = true;
                m_run = 0;
                m_quote = 0;
                out.push_back(c);
                continue;
            }
            if (m_dropping)
                continue;
            if (++m_run > kMaxTextRun && m_reference == 0 && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                m_dropping = true;
                continue;
            }
            if (c == '&')
                m_reference = 1;
            else if (m_reference && (c == ';' || ++m_reference > 32))
                m_reference = 0;
            out.push_back(c);
        }
        return true;
    }

private:
    bool m_inTag = false;
    bool m_quotesCount = true;
    char m_quote = 0;
    bool m_dropping = false;
    int m_reference = 0;   // bytes since an '&' without its ';' yet
    qsizetype m_run = 0;
};

// One part of the container as a stream of XML tokens. A document type declaration ends the
// stream as an error, so no entity is ever declared or expanded.
class PartReader {
public:
    PartReader() = default;
    PartReader(const PartReader&) = delete;
    PartReader& operator=(const PartReader&) = delete;
    ~PartReader() { Close(); }

    bool Open(zip_t* zip, const QString& name)
    {
        Close();
        const QByteArray utf8 = name.toUtf8();
        zip_int64_t index = zip_name_locate(zip, utf8.constData(), 0);
        if (index < 0)
            index = zip_name_locate(zip, utf8.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return false;
        m_file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        m_xml.clear();
        m_limiter = RunLimiter();
        m_eof = false;
        return m_file != nullptr;
    }
    void Close()
    {
        if (m_file)
            zip_fclose(m_file);
        m_file = nullptr;
    }
    // The next token; Invalid at an error (a damaged or cut part) and after the end.
    QXmlStreamReader::TokenType Next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = m_xml.readNext();
            if (t == QXmlStreamReader::DTD)
                return QXmlStreamReader::Invalid;
            if (t != QXmlStreamReader::Invalid)
                return t;
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_eof || !m_file)
                return QXmlStreamReader::Invalid;
            const zip_int64_t got = zip_fread(m_file, m_buffer, sizeof m_buffer);
            m_kept.clear();
            if (got <= 0 || !m_limiter.Feed(m_buffer, qsizetype(got), m_kept)) {
                m_eof = true;
                return QXmlStreamReader::Invalid;
            }
            if (!m_kept.empty())
                m_xml.addData(QByteArray(m_kept.data(), qsizetype(m_kept.size())));
        }
    }
    QXmlStreamReader& Xml() { return m_xml; }

private:
    zip_file_t* m_file = nullptr;
    QXmlStreamReader m_xml;
    RunLimiter m_limiter;
    std::string m_kept;
    bool m_eof = false;
    char m_buffer[1 << 16];
};

bool Is(QStringView name, QLatin1StringView what) { return name == what; }

// "xl/" + "worksheets/sheet1.xml", "/xl/x.xml", "../x.xml" -> a part name.
QString ResolvePart(const QString& baseDir, const QString& target)
{
    QString path = target.startsWith(u'/') ? target.mid(1) : baseDir + target;
    QStringList out;
    for (const QString& piece : path.split(u'/')) {
        if (piece.isEmpty() || piece == u".")
            continue;
        if (piece == u"..") {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(piece);
    }
    return out.join(u'/');
}

QString DirOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

struct Relation {
    QString type;
    QString part;
};

// The relations of a part: id -> type and resolved target.
QHash<QString, Relation> ReadRelations(zip_t* zip, const QString& ofPart)
{
    QHash<QString, Relation> out;
    const QString dir = DirOf(ofPart);
    const QString name = dir + QStringLiteral("_rels/") + ofPart.mid(dir.size()) + QStringLiteral(".rels");
    PartReader reader;
    if (!reader.Open(zip, name))
        return out;
    for (;;) {
        const auto t = reader.Next();
        if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
            break;
        if (t != QXmlStreamReader::StartElement || !Is(reader.Xml().name(), QLatin1StringView("Relationship")))
            continue;
        const QXmlStreamAttributes a = reader.Xml().attributes();
        if (a.value(QLatin1StringView("TargetMode")) == QLatin1StringView("External"))
            continue;
        if (out.size() >= kMaxRelations)
            break;
        out.insert(a.value(QLatin1StringView("Id")).toString(),
                   {a.value(QLatin1StringView("Type")).toString(), ResolvePart(dir, a.value(QLatin1StringView("Target")).toString())});
    }
    return out;
}

int ParseInt(QStringView text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

// The column of a reference such as "AB12" (1-based); 0 without letters, -1 past the limit.
int ColumnOfRef(QStringView ref)
{
    int col = 0;
    for (QChar ch : ref) {
        const char16_t c = ch.unicode();
        int digit = 0;
        if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 1;
        else if (c >= u'a' && c <= u'z')
            digit = c - u'a' + 1;
        else
            break;
        col = col * 26 + digit;
        if (col > kMaxColumns)
            return -1;
    }
    return col;
}

// The last row and column of a sheet holding a value, found from the part's bytes without
// building tokens: the same rules as the row reader below (rows and cells without "r" follow
// the one before, a cell counts when it holds <v> or <is>, rows outside the format's limits
// hold nothing). A part it cannot follow exactly (another encoding, a document type, a prefixed
// element, an entity or line break inside a reference) makes it give up, and the caller then
// walks the tokens instead.
class ExtentScan {
public:
    enum class Result { Done, GaveUp, NoPart };

    // `stopAfter` > 0: the scan ends after that many rows read, whether they hold a value or
    // not (a sheet of blank cells is not read to its end for a preview).
    Result Run(zip_t* zip, const QString& part, int& rows, int& columns, int stopAfter = 0)
    {
        m_stopAfter = stopAfter;
        const QByteArray utf8 = part.toUtf8();
        zip_int64_t index = zip_name_locate(zip, utf8.constData(), 0);
        if (index < 0)
            index = zip_name_locate(zip, utf8.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return Result::NoPart;
        m_file = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!m_file)
            return Result::NoPart;
        m_limiter = RunLimiter();
        const bool done = Scan();
        zip_fclose(m_file);
        m_file = nullptr;
        if (!done)
            return Result::GaveUp;
        rows = m_rows;
        columns = m_columns;
        return Result::Done;
    }

private:
    static constexpr size_t npos = std::string::npos;

    // Appends the next block; false at the end of the part.
    bool More()
    {
        if (m_eof || !m_file)
            return false;
        if (m_pos > (size_t(1) << 16) && m_pos * 2 > m_data.size()) {
            m_data.erase(0, m_pos);
            m_pos = 0;
        }
        char block[1 << 16];
        const zip_int64_t got = zip_fread(m_file, block, sizeof block);
        if (got <= 0 || !m_limiter.Feed(block, qsizetype(got), m_data)) {
            m_eof = true;
            return false;
        }
        return true;
    }

    // The offset of `what` at or after `from`, reading on as needed; npos at the end.
    size_t Find(size_t from, std::string_view what)
    {
        for (;;) {
            const size_t at = std::string_view(m_data).find(what, from);
            if (at != npos)
                return at;
            const size_t size = m_data.size();
            const size_t kept = m_pos;
            if (!More())
                return npos;
            from = std::max(from, size >= what.size() ? size - what.size() + 1 : 0) - (kept - m_pos);
        }
    }

    bool Has(size_t from, size_t count)
    {
        while (m_data.size() < from + count) {
            const size_t kept = m_pos;
            if (!More())
                return false;
            from -= kept - m_pos;
        }
        return true;
    }

    bool StartsWith(size_t at, std::string_view what)
    {
        // Offsets are relative to m_pos here, so compaction cannot move them.
        return Has(m_pos + at, what.size()) && std::string_view(m_data).substr(m_pos + at, what.size()) == what;
    }

    // The end of the tag starting at m_pos ('>' outside quoted values), relative to m_pos.
    size_t TagEnd()
    {
        char quote = 0;
        for (size_t i = 1;; ++i) {
            if (m_pos + i >= m_data.size() && !Has(m_pos + i, 1))
                return npos;
            const char c = m_data[m_pos + i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            }
        }
    }

    // Skips to just past `end`, searched from `from` (relative to m_pos); false at the end.
    bool SkipPast(size_t from, std::string_view end)
    {
        const size_t at = Find(m_pos + from, end);
        if (at == npos)
            return false;
        m_pos = at + end.size();
        return true;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The value of the attribute `name` of a tag's text (after the element name); sets
    // `unsafe` when the value holds what the token reader would change (entities, line breaks).
    static std::string_view Attribute(std::string_view tag, std::string_view name, bool& unsafe)
    {
        size_t i = 0;
        while (i < tag.size()) {
            while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == '/'))
                ++i;
            const size_t nameStart = i;
            while (i < tag.size() && tag[i] != '=' && !IsSpace(tag[i]))
                ++i;
            const std::string_view attribute = tag.substr(nameStart, i - nameStart);
            while (i < tag.size() && IsSpace(tag[i]))
                ++i;
            if (i >= tag.size() || tag[i] != '=')
                return {};
            ++i;
            while (i < tag.size() && IsSpace(tag[i]))
                ++i;
            if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
                return {};
            const char quote = tag[i++];
            const size_t valueStart = i;
            while (i < tag.size() && tag[i] != quote)
                ++i;
            const std::string_view value = tag.substr(valueStart, i - valueStart);
            ++i;
            const size_t colon = attribute.find(':');
            const std::string_view local = colon == npos ? attribute : attribute.substr(colon + 1);
            if (local == name) {
                if (colon != npos || value.find_first_of("&\t\r\n") != npos)
                    unsafe = true;
                return value;
            }
        }
        return {};
    }

    static int ColumnOf(std::string_view ref)
    {
        int col = 0;
        for (const char c : ref) {
            int digit = 0;
            if (c >= 'A' && c <= 'Z')
                digit = c - 'A' + 1;
            else if (c >= 'a' && c <= 'z')
                digit = c - 'a' + 1;
            else
                break;
            col = col * 26 + digit;
            if (col > kMaxColumns)
                return -1;
        }
        return col;
    }

    void EndRow()
    {
        if (m_rowLastColumn > 0) {
            m_rows = std::max(m_rows, m_rowNumber);
            m_columns = std::max(m_columns, m_rowLastColumn);
        }
        ++m_rowsRead;
        m_inRow = false;
    }

    bool Enough() const { return m_stopAfter > 0 && m_rowsRead >= m_stopAfter; }

    void EndCell()
    {
        m_inCell = false;
        if (m_rowValid && m_hasValue && m_column >= 1 && m_column <= kMaxColumns)
            m_rowLastColumn = std::max(m_rowLastColumn, m_column);
    }

    // False when the part holds something this scan does not follow.
    bool Scan()
    {
        if (!Has(0, 4))
            return true;   // nothing or next to nothing: no rows
        const auto* head = reinterpret_cast<const unsigned char*>(m_data.data());
        if ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0xFF && head[1] == 0xFE) || !head[0] || !head[1]
            || !head[2] || !head[3])
            return false;   // UTF-16 or UTF-32
        bool first = true;
        for (;;) {
            const size_t lt = Find(m_pos, "<");
            if (lt == npos)
                break;
            m_pos = lt;
            if (StartsWith(1, "!--")) {
                if (!SkipPast(4, "-->"))
                    break;
                continue;
            }
            if (StartsWith(1, "![CDATA[")) {
                if (!SkipPast(9, "]]>"))
                    break;
                continue;
            }
            if (StartsWith(1, "!"))
                return false;   // a document type declaration
            if (StartsWith(1, "?")) {
                const size_t end = Find(m_pos + 2, "?>");
                if (end == npos)
                    break;
                if (first) {
                    std::string declaration = m_data.substr(m_pos, end - m_pos);
                    for (char& c : declaration)
                        c = char(std::tolower(static_cast<unsigned char>(c)));
                    const size_t encoding = declaration.find("encoding");
                    if (encoding != npos && declaration.find("utf-8", encoding) == npos)
                        return false;
                }
                first = false;
                m_pos = end + 2;
                continue;
            }
            first = false;
            const size_t end = TagEnd();
            if (end == npos)
                break;   // a cut part: what was read stands
            std::string_view tag = std::string_view(m_data).substr(m_pos + 1, end - 1);
            m_pos += end + 1;
            const bool closing = !tag.empty() && tag[0] == '/';
            if (closing)
                tag.remove_prefix(1);
            size_t nameEnd = 0;
            while (nameEnd < tag.size() && !IsSpace(tag[nameEnd]) && tag[nameEnd] != '/')
                ++nameEnd;
            const std::string_view name = tag.substr(0, nameEnd);
            if (name.find(':') != npos)
                return false;
            const bool selfClosing = !closing && !tag.empty() && tag.back() == '/';
            if (closing) {
                if (name == "row") {
                    if (m_inRow)
                        EndRow();
                    if (Enough())
                        break;
                } else if (name == "c") {
                    if (m_inRow && m_inCell)
                        EndCell();
                } else if (name == "sheetData" && !m_inRow) {
                    break;
                }
                continue;
            }
            if (!m_inRow) {
                if (selfClosing && name == "sheetData")
                    break;
                if (name != "row")
                    continue;
                bool unsafe = false;
                const std::string_view r = Attribute(tag.substr(nameEnd), "r", unsafe);
                if (unsafe)
                    return false;
                const int number = r.empty() ? m_lastRowNumber + 1
                                             : ParseInt(QString::fromUtf8(r.data(), qsizetype(r.size())), -1);
                m_rowValid = number >= 1 && number <= kMaxRows;
                if (m_rowValid)
                    m_lastRowNumber = number;
                m_rowNumber = m_rowValid ? number : 0;
                m_rowLastColumn = 0;
                m_column = 0;
                m_inCell = false;
                m_inRow = true;
                if (selfClosing)
                    EndRow();
                if (Enough())
                    break;
            } else if (name == "c") {
                bool unsafe = false;
                const std::string_view r = Attribute(tag.substr(nameEnd), "r", unsafe);
                if (unsafe)
                    return false;
                const int fromRef = r.empty() ? 0 : ColumnOf(r);
                m_column = fromRef == 0 ? m_column + 1 : fromRef;
                m_inCell = true;
                m_hasValue = false;
                if (selfClosing)
                    EndCell();
            } else if (m_inCell && (name == "v" || name == "is")) {
                m_hasValue = true;
            }
        }
        if (m_inRow)
            EndRow();
        return true;
    }

    zip_file_t* m_file = nullptr;
    RunLimiter m_limiter;
    std::string m_data;
    size_t m_pos = 0;
    bool m_eof = false;
    int m_rows = 0, m_columns = 0;
    int m_lastRowNumber = 0, m_rowNumber = 0, m_rowLastColumn = 0, m_column = 0;
    bool m_inRow = false, m_rowValid = false, m_inCell = false, m_hasValue = false;
    int m_stopAfter = 0, m_rowsRead = 0;
};

class XlsxBook final : public Book {
public:
    ~XlsxBook() override
    {
        m_sheet.Close();
        if (m_zip)
            zip_discard(m_zip);
    }

    bool Open(const QString& path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip)
            return false;
        QString bookPart = QStringLiteral("xl/workbook.xml");
        const auto packageRels = ReadRelations(m_zip, QString());
        for (const Relation& r : packageRels) {
            if (r.type.endsWith(QLatin1StringView("/officeDocument"))) {
                bookPart = r.part;
                break;
            }
        }
        const auto rels = ReadRelations(m_zip, bookPart);
        for (const Relation& r : rels) {
            if (r.type.endsWith(QLatin1StringView("/sharedStrings")))
                m_sharedPart = r.part;
            else if (r.type.endsWith(QLatin1StringView("/styles")))
                m_stylesPart = r.part;
        }
        PartReader reader;
        if (!reader.Open(m_zip, bookPart))
            return false;
        for (;;) {
            const auto t = reader.Next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = reader.Xml().name();
            const QXmlStreamAttributes a = reader.Xml().attributes();
            if (Is(name, QLatin1StringView("workbookPr"))) {
                const auto v = a.value(QLatin1StringView("date1904"));
                m_date1904 = v == QLatin1StringView("1") || v == QLatin1StringView("true");
            } else if (Is(name, QLatin1StringView("sheet")) && m_sheets.size() < kMaxSheets) {
                QString id;
                for (const QXmlStreamAttribute& attr : a) {
                    if (attr.name() == QLatin1StringView("id") && !attr.namespaceUri().isEmpty())
                        id = attr.value().toString();
                }
                const auto rel = rels.constFind(id);
                if (rel == rels.constEnd() || !rel->type.endsWith(QLatin1StringView("/worksheet")))
                    continue;   // a chart sheet, a macro sheet or a sheet without its part
                m_sheets.push_back({a.value(QLatin1StringView("name")).toString(), rel->part});
            }
        }
        return !m_sheets.empty();
    }

    QStringList SheetNames() const override
    {
        QStringList names;
        for (const SheetPart& s : m_sheets)
            names.append(s.name);
        return names;
    }

    bool SelectSheet(int index) override { return Select(index, Extent::Whole, 0); }
    bool SelectSheetHead(int index, int rows) override { return Select(index, Extent::Head, std::max(1, rows)); }
    bool SelectSheetOnePass(int index) override { return Select(index, Extent::Unknown, 0); }

    bool HasRowFrom(int row) override
    {
        if (m_current < 0 || row < 1)
            return false;
        if (m_extent != Extent::Unknown)
            return row <= m_rows;
        if (row < m_requested && !Restart())
            return false;
        ReadOnTo(row);
        return !m_ended || row <= m_lastRowNumber;
    }

    int KnownRowCount() const override
    {
        if (m_extent != Extent::Unknown)
            return m_rows;
        return m_ended ? m_lastRowNumber : m_statedRows;
    }

    int RowCount() const override { return m_rows; }
    int ColumnCount() const override { return m_columns; }

    QString Cell(int row, int column) override
    {
        if (m_current < 0 || row < 1 || row > m_rows || column < 1 || column > m_columns)
            return {};
        if (row < m_requested && !Restart())
            return {};
        m_requested = row;
        ReadOnTo(row);
        if (m_buffered.number != row)
            return {};
        return m_cells[size_t(column - 1)];
    }

    CellValue Value(int row, int column) override
    {
        CellValue v;
        v.text = Cell(row, column);
        if (!v.text.isEmpty()) {
            v.kind = m_kinds[size_t(column - 1)].kind;
            v.number = m_kinds[size_t(column - 1)].number;
        }
        return v;
    }

private:
    struct SheetPart {
        QString name;
        QString part;
    };
    // How the current sheet's extent was found: from all its rows, from its first rows only, or
    // not at all (one pass: the largest sheet, the rows read until they end).
    enum class Extent { Whole, Head, Unknown };

    bool Select(int index, Extent extent, int headRows)
    {
        if (index < 0 || size_t(index) >= m_sheets.size())
            return false;
        if (!m_tablesRead) {
            m_tablesRead = true;
            ReadSharedStrings();
            ReadStyles();
        }
        m_current = index;
        m_extent = extent;
        m_rows = m_columns = 0;
        m_statedRows = 0;
        if (!Restart())
            return false;
        if (extent == Extent::Unknown) {
            m_rows = kMaxRows;
            m_columns = kMaxColumns;
        } else {
            // The last used row and column come first, from the part's bytes where it can; the
            // cells are not kept.
            ExtentScan scan;
            if (scan.Run(m_zip, m_sheets[size_t(m_current)].part, m_rows, m_columns, headRows)
                == ExtentScan::Result::GaveUp) {
                m_rows = m_columns = 0;
                Row row;
                int read = 0;
                while ((headRows == 0 || read < headRows) && ReadRow(row, false)) {
                    ++read;
                    if (row.lastColumn > 0) {
                        m_rows = std::max(m_rows, row.number);
                        m_columns = std::max(m_columns, row.lastColumn);
                    }
                }
            }
        }
        m_cells.assign(size_t(m_columns), QString());
        m_kinds.assign(size_t(m_columns), Kind{});
        if (!Restart())
            return false;
        if (extent != Extent::Unknown)
            return true;
        // With one pass, the size the sheet states ahead of its rows stands for their total until
        // they end. The rows are read on from there, or from the start again when a row came
        // before any <sheetData>.
        bool rowTaken = false;
        m_statedRows = StatedRows(rowTaken);
        return !rowTaken || Restart();
    }

    // The last row of the range the current sheet's <dimension> states (0 without one, or when
    // it does not name a row the format can hold), read from the part's start up to its rows.
    // `rowTaken` is set when a row's start was read without a <sheetData> before it.
    int StatedRows(bool& rowTaken)
    {
        for (;;) {
            const auto t = m_sheet.Next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                return 0;
            if (t != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = m_sheet.Xml().name();
            if (Is(name, QLatin1StringView("sheetData")))
                return 0;
            if (Is(name, QLatin1StringView("row"))) {
                rowTaken = true;
                return 0;
            }
            if (!Is(name, QLatin1StringView("dimension")))
                continue;
            // "A1:E100000" or "B7": the row of the range's last cell.
            QStringView last = m_sheet.Xml().attributes().value(QLatin1StringView("ref"));
            last = last.mid(last.lastIndexOf(u':') + 1);
            while (!last.isEmpty() && (last.front().isLetter() || last.front() == u'$'))
                last = last.mid(1);
            const int row = ParseInt(last, 0);
            return row >= 1 && row <= kMaxRows ? row : 0;
        }
    }

    // Reads rows until the buffered one is at or past `row` or the rows end.
    void ReadOnTo(int row)
    {
        while (m_buffered.number < row && !m_ended) {
            if (!ReadRow(m_buffered, true)) {
                m_ended = true;
                m_buffered.number = kMaxRows + 1;
            }
        }
    }
    struct Kind {
        CellKind kind = CellKind::Empty;
        double number = 0;
    };
    // A cell's "t": empty or "n", "s", "str" or "inlineStr", "b", "d"; anything else ("e")
    // shows as nothing.
    enum class CellType { Number, Shared, Text, Boolean, Date, Other };
    static CellType TypeOf(QStringView t)
    {
        if (t.isEmpty() || t == QLatin1StringView("n"))
            return CellType::Number;
        if (t == QLatin1StringView("s"))
            return CellType::Shared;
        if (t == QLatin1StringView("str") || t == QLatin1StringView("inlineStr"))
            return CellType::Text;
        if (t == QLatin1StringView("b"))
            return CellType::Boolean;
        if (t == QLatin1StringView("d"))
            return CellType::Date;
        return CellType::Other;
    }
    struct Row {
        int number = 0;
        int lastColumn = 0;   // of the cells holding a value
    };

    bool Restart()
    {
        m_requested = 0;
        m_lastRowNumber = 0;
        m_buffered = Row{};
        m_ended = false;
        for (int c : m_filled)
            m_cells[size_t(c)].clear();
        m_filled.clear();
        return m_sheet.Open(m_zip, m_sheets[size_t(m_current)].part);
    }

    void ReadSharedStrings()
    {
        PartReader reader;
        if (m_sharedPart.isEmpty() || !reader.Open(m_zip, m_sharedPart))
            return;
        bool inItem = false, inText = false;
        int phonetic = 0;
        qsizetype start = 0;
        for (;;) {
            const auto t = reader.Next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                break;
            const QStringView name = reader.Xml().name();
            if (t == QXmlStreamReader::StartElement) {
                if (Is(name, QLatin1StringView("si"))) {
                    inItem = true;
                    start = m_shared.size();
                } else if (Is(name, QLatin1StringView("rPh"))) {
                    ++phonetic;
                } else if (Is(name, QLatin1StringView("t"))) {
                    inText = inItem && phonetic == 0;
                }
            } else if (t == QXmlStreamReader::Characters) {
                if (inText) {
                    const QStringView text = reader.Xml().text();
                    const qsizetype room = std::min<qsizetype>(kMaxCellChars - (m_shared.size() - start),
                                                                kMaxSharedChars - m_shared.size());
                    if (room > 0)
                        m_shared.append(text.left(room));
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (Is(name, QLatin1StringView("t"))) {
                    inText = false;
                } else if (Is(name, QLatin1StringView("rPh"))) {
                    phonetic = std::max(0, phonetic - 1);
                } else if (Is(name, QLatin1StringView("si")) && inItem) {
                    inItem = false;
                    if (m_sharedEnd.size() >= kMaxSharedStrings || m_shared.size() >= kMaxSharedChars)
                        break;
                    m_sharedEnd.push_back(quint32(m_shared.size()));
                }
            }
        }
        m_shared.squeeze();
    }

    QString SharedString(QStringView index) const
    {
        bool ok = false;
        const qulonglong i = index.trimmed().toULongLong(&ok);
        if (!ok || i >= m_sharedEnd.size())
            return {};
        const quint32 begin = i == 0 ? 0 : m_sharedEnd[size_t(i - 1)];
        return m_shared.mid(begin, m_sharedEnd[size_t(i)] - begin);
    }

    void ReadStyles()
    {
        PartReader reader;
        if (m_stylesPart.isEmpty() || !reader.Open(m_zip, m_stylesPart))
            return;
        QHash<int, bool> custom;
        int depthInXfs = 0;   // > 0 inside cellXfs
        for (;;) {
            const auto t = reader.Next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                break;
            const QStringView name = reader.Xml().name();
            if (t == QXmlStreamReader::StartElement) {
                const QXmlStreamAttributes a = reader.Xml().attributes();
                if (Is(name, QLatin1StringView("numFmt")) && custom.size() < kMaxNumberFormats) {
                    custom.insert(ParseInt(a.value(QLatin1StringView("numFmtId")), -1),
                                  IsDateFormatCode(a.value(QLatin1StringView("formatCode"))));
                } else if (Is(name, QLatin1StringView("cellXfs"))) {
                    depthInXfs = 1;
                } else if (depthInXfs > 0) {
                    if (depthInXfs == 1 && Is(name, QLatin1StringView("xf")) && m_dateStyles.size() < kMaxCellFormats) {
                        const int id = ParseInt(a.value(QLatin1StringView("numFmtId")), 0);
                        const auto found = custom.constFind(id);
                        m_dateStyles.push_back(found != custom.constEnd() ? *found : IsBuiltinDateFormat(id));
                    }
                    ++depthInXfs;
                }
            } else if (t == QXmlStreamReader::EndElement && depthInXfs > 0) {
                --depthInXfs;
            }
        }
    }

    bool IsDateStyle(int style) const
    {
        return style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
    }

    // The cell's text; its kind (and value) go to `kind`.
    QString CellText(CellType type, int style, const QString& value, Kind& kind) const
    {
        kind = Kind{CellKind::Text, 0};
        if (type == CellType::Number) {
            bool ok = false;
            const double number = ParseNumber(value, &ok);
            if (!ok)
                return value.trimmed();
            kind = Kind{IsDateStyle(style) ? CellKind::Date : CellKind::Number, number};
            return kind.kind == CellKind::Date ? SerialDateText(number, m_date1904) : NumberText(number);
        }
        if (type == CellType::Shared)
            return SharedString(value);
        if (type == CellType::Text)
            return value;
        if (type == CellType::Boolean) {
            const QString v = value.trimmed();
            if (v.isEmpty())
                return {};
            const bool on = v == u"1" || v.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
            kind = Kind{CellKind::Boolean, on ? 1.0 : 0.0};
            return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
        if (type == CellType::Date) {
            QDateTime when = QDateTime::fromString(value.trimmed(), Qt::ISODate);
            if (!when.isValid())
                when = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
            if (!when.isValid())
                return value.trimmed();
            kind = Kind{CellKind::Date, 0};
            return DropMidnight(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        return {};   // "e": an error value shows as nothing
    }

    // Reads the sheet's next row. With `keep` its cells go to m_cells; the row's number and
    // its last column holding a value are reported either way. False at the end of the rows
    // or of the readable data.
    bool ReadRow(Row& row, bool keep)
    {
        if (keep) {
            for (int c : m_filled)
                m_cells[size_t(c)].clear();
            m_filled.clear();
        }
        PartReader& s = m_sheet;
        // Find the next row.
        for (;;) {
            const auto t = s.Next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                return false;
            if (t == QXmlStreamReader::EndElement && Is(s.Xml().name(), QLatin1StringView("sheetData")))
                return false;
            if (t == QXmlStreamReader::StartElement && Is(s.Xml().name(), QLatin1StringView("row")))
                break;
        }
        const QXmlStreamAttributes rowAttributes = s.Xml().attributes();
        const QStringView r = rowAttributes.value(QLatin1StringView("r"));
        const int number = r.isEmpty() ? m_lastRowNumber + 1 : ParseInt(r, -1);
        const bool valid = number >= 1 && number <= kMaxRows;
        if (valid)
            m_lastRowNumber = number;
        row.number = valid ? number : 0;
        row.lastColumn = 0;
        int column = 0;
        CellType type = CellType::Number;
        int style = -1;
        QString value;
        bool inCell = false, hasValue = false, inValue = false, inInline = false, inText = false;
        int phonetic = 0;
        for (;;) {
            const auto t = s.Next();
            if (t == QXmlStreamReader::Invalid || t == QXmlStreamReader::EndDocument)
                break;   // a cut sheet: the row read so far stands
            const QStringView name = s.Xml().name();
            if (t == QXmlStreamReader::StartElement) {
                if (Is(name, QLatin1StringView("c"))) {
                    // One look at the attributes: r (reference), t (type), s (style).
                    const QXmlStreamAttributes attributes = s.Xml().attributes();
                    QStringView ref, typeText, styleText;
                    for (const QXmlStreamAttribute& attribute : attributes) {
                        const QStringView n = attribute.name();
                        if (n.size() != 1)
                            continue;
                        if (n[0] == u'r')
                            ref = attribute.value();
                        else if (n[0] == u't')
                            typeText = attribute.value();
                        else if (n[0] == u's')
                            styleText = attribute.value();
                    }
                    const int fromRef = ref.isEmpty() ? 0 : ColumnOfRef(ref);
                    column = fromRef == 0 ? column + 1 : fromRef;
                    if (keep) {
                        type = TypeOf(typeText);
                        style = ParseInt(styleText, -1);
                    }
                    value.resize(0);
                    inCell = true;
                    hasValue = false;
                } else if (inCell && Is(name, QLatin1StringView("v"))) {
                    inValue = hasValue = true;
                } else if (inCell && Is(name, QLatin1StringView("is"))) {
                    inInline = hasValue = true;
                } else if (inInline && Is(name, QLatin1StringView("rPh"))) {
                    ++phonetic;
                } else if (inInline && Is(name, QLatin1StringView("t"))) {
                    inText = phonetic == 0;
                }
            } else if (t == QXmlStreamReader::Characters) {
                if (keep && (inValue || inText)) {
                    const QStringView text = s.Xml().text();
                    const qsizetype room = kMaxCellChars - value.size();
                    if (room > 0)
                        value.append(text.left(room));
                }
            } else if (t == QXmlStreamReader::EndElement) {
                if (Is(name, QLatin1StringView("row")))
                    return true;
                if (Is(name, QLatin1StringView("v"))) {
                    inValue = false;
                } else if (Is(name, QLatin1StringView("t"))) {
                    inText = false;
                } else if (Is(name, QLatin1StringView("rPh"))) {
                    phonetic = std::max(0, phonetic - 1);
                } else if (Is(name, QLatin1StringView("is"))) {
                    inInline = false;
                } else if (Is(name, QLatin1StringView("c")) && inCell) {
                    inCell = false;
                    if (!valid || !hasValue || column < 1 || column > kMaxColumns)
                        continue;
                    row.lastColumn = std::max(row.lastColumn, column);
                    if (keep && column <= m_columns) {
                        QString& cell = m_cells[size_t(column - 1)];
                        cell = CellText(type, style, value, m_kinds[size_t(column - 1)]);
                        m_filled.push_back(column - 1);
                    }
                }
            }
        }
        return row.number > 0 || row.lastColumn > 0;
    }

    zip_t* m_zip = nullptr;
    std::vector<SheetPart> m_sheets;
    QString m_sharedPart, m_stylesPart;
    bool m_date1904 = false;
    bool m_tablesRead = false;
    QString m_shared;
    std::vector<quint32> m_sharedEnd;
    std::vector<bool> m_dateStyles;

    int m_current = -1;
    Extent m_extent = Extent::Whole;
    int m_rows = 0, m_columns = 0;
    int m_statedRows = 0;   // with one pass: what the sheet states, 0 for nothing
    PartReader m_sheet;
    int m_lastRowNumber = 0;
    int m_requested = 0;
    Row m_buffered;
    bool m_ended = false;
    std::vector<QString> m_cells;
    std::vector<Kind> m_kinds;
    std::vector<int> m_filled;
};

}  // namespace

std::unique_ptr<Book> OpenXlsx(const QString& path)
{
    auto book = std::make_unique<XlsxBook>();
    if (!book->Open(path))
        return nullptr;
    return book;
}

}  // namespace workbook
