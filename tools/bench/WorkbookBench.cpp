// bench_WorkbookBench: reading every cell of a 100,000-row x 10-column .xlsx (shared strings
// and numbers) and of a 65,535-row x 10-column .xls through CVeskExcel, beside the raw
// libraries alone in the same run: libzip inflating the shared strings and the sheet with the
// XML reader taking each cell's reference, type and value, and libfreexl fetching every cell,
// numbers written by the baseline's own code. Three rounds of each (five of the .xls), path and
// baseline alternating, their medians compared; every non-empty cell's place and text compared.
// Targets: CVeskExcel within 2x of raw; peak memory for the .xlsx under 300 MiB.
//
//   bench_WorkbookBench [xlsx rows] [xls rows]
#include "BenchSupport.h"
#include "foundation/TextRow.h"
#include "transfer/XlsWriter.h"
#include "transfer/workbook/CVeskExcel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QCryptographicHash>
#include <QXmlStreamReader>

#include <freexl.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using bench::Ms;

constexpr int kColumns = 10;

bool MakeXlsx(const QString& path, int rows)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "名单");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            if (c % 2 == 0) {
                const QByteArray text = QStringLiteral("客户%1-%2").arg(r % 5000).arg(c).toUtf8();
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(), nullptr);
            } else {
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), 13800000000.0 + r * 10 + c + (c == 3 ? 0.5 : 0), nullptr);
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

bool MakeXls(const QString& path, int rows)
{
    std::vector<foundation::TextRow> data;
    data.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < kColumns; ++c)
            cells << QStringLiteral("客户%1-%2").arg(r).arg(c);
        data.emplace_back(cells);
    }
    return transfer::WriteXlsWorkbook(path, QStringLiteral("名单"), data).ok;
}

// Every non-empty cell's place and text, in row order, as both sides read them.
class CellsDigest {
public:
    void Add(int row, int column, const QString& text)
    {
        if (text.isEmpty())
            return;
        const int place[2] = {row, column};
        m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(place), sizeof place));
        m_hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        m_hash.addData(QByteArrayView("\0", 1));
        ++m_cells;
        // PRAVLEN_BENCH_ROWS=n prints the cells of the first n rows, to find where two reads part.
        if (row <= m_shown)
            std::fprintf(stderr, "%d,%d: %s\n", row, column, qPrintable(text));
    }
    QByteArray Result() { return m_hash.result(); }
    long long Cells() const { return m_cells; }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha1};
    long long m_cells = 0;
    int m_shown = qEnvironmentVariableIntValue("PRAVLEN_BENCH_ROWS");
};

// A number as the baseline writes it: integers whole, others with 15 significant digits.
QString PlainNumber(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// The column of a reference such as "AB12" (1-based).
int PlainColumn(QStringView ref)
{
    int column = 0;
    for (QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column;
}

// libzip and the XML reader alone: the shared strings into a list, then every cell of the
// sheet read from its reference, type and value.
double RawXlsx(const QString& path, CellsDigest& cells)
{
    QElapsedTimer t;
    t.start();
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        std::abort();
    QStringList shared;
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        const bool sheet = part[3] == 'w';
        zip_file_t* file = zip_fopen(zip, part, 0);
        if (!file)
            std::abort();
        QXmlStreamReader xml;
        static char buffer[1 << 16];
        int row = 0, column = 0;
        bool isShared = false, inValue = false;
        QString value;
        for (;;) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = xml.name();
                if (!sheet) {
                    if (name == u"si")
                        shared.append(QString());
                    else if (name == u"t")
                        inValue = !shared.isEmpty();
                } else if (name == u"c") {
                    const QXmlStreamAttributes a = xml.attributes();
                    const QStringView ref = a.value(QLatin1StringView("r"));
                    column = PlainColumn(ref);
                    qsizetype digits = 0;
                    while (digits < ref.size() && !ref[digits].isDigit())
                        ++digits;
                    row = ref.mid(digits).toInt();
                    isShared = a.value(QLatin1StringView("t")) == u"s";
                    value.clear();
                } else if (name == u"v") {
                    inValue = true;
                }
            } else if (token == QXmlStreamReader::Characters && inValue) {
                (sheet ? value : shared.last()) += xml.text();
            } else if (token == QXmlStreamReader::EndElement && !sheet) {
                if (xml.name() == u"t")
                    inValue = false;
            } else if (token == QXmlStreamReader::EndElement) {
                if (xml.name() == u"v") {
                    inValue = false;
                } else if (xml.name() == u"c") {
                    cells.Add(row, column, isShared ? shared.value(value.toInt()) : PlainNumber(value.toDouble()));
                }
            }
            if (token != QXmlStreamReader::Invalid)
                continue;
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                break;
            const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
            if (got <= 0)
                break;
            xml.addData(QByteArray(buffer, qsizetype(got)));
        }
        zip_fclose(file);
    }
    zip_discard(zip);
    return Ms(t);
}

double RawXls(const QString& path, CellsDigest& cells)
{
    QElapsedTimer t;
    t.start();
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK)
        std::abort();
    freexl_select_active_worksheet(handle, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(handle, &rows, &columns);
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                continue;
            QString text;
            if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                text = QString::fromUtf8(v.value.text_value);
            else if (v.type == FREEXL_CELL_INT)
                text = QString::number(v.value.int_value);
            else if (v.type == FREEXL_CELL_DOUBLE)
                text = PlainNumber(v.value.double_value);
            cells.Add(int(r) + 1, c + 1, text);
        }
    }
    freexl_close(handle);
    return Ms(t);
}

// CVeskExcel: open, select and every cell as text, rows in order.
double Vesk(const QString& path, CellsDigest& cells)
{
    QElapsedTimer t;
    t.start();
    CVeskExcel excel;
    if (!excel.Open(path) || !excel.SelectSheetByIndex(1))
        std::abort();
    const int rows = excel.GetRowCount();
    const int columns = excel.GetColumnCount();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c)
            cells.Add(r, c, excel.GetCell(r, c));
    }
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int xlsxRows = bench::SizeArgument(argc, argv, 1, 100000);
    const int xlsRows = argc > 2 ? std::atoi(argv[2]) : std::min(65535, xlsxRows);
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("big.xlsx"));
    const QString xls = dir.filePath(QStringLiteral("big.xls"));
    if (!MakeXlsx(xlsx, xlsxRows) || !MakeXls(xls, xlsRows)) {
        std::fprintf(stderr, "the books could not be made\n");
        return 1;
    }

    // Three rounds of each (five of the .xls, whose reading moves most with the machine's other
    // work), path and baseline alternating; every round's cells are compared.
    bool sameXlsx = true, sameXls = true;
    long long xlsxCells = 0, xlsCells = 0;
    long peakKb = 0, rssBefore = 0;
    const auto xlsxLine = bench::Alternate(
        3,
        [&] {
            CellsDigest path, raw;
            bench::ResetPeak();
            rssBefore = bench::StatusKb("VmRSS:");
            const double ms = Vesk(xlsx, path);
            peakKb = std::max(peakKb, bench::StatusKb("VmHWM:"));
            RawXlsx(xlsx, raw);   // outside the path's timer: what it is compared with
            sameXlsx = sameXlsx && path.Result() == raw.Result() && path.Cells() == (long long)xlsxRows * kColumns;
            xlsxCells = path.Cells();
            return ms;
        },
        [&] {
            CellsDigest raw;
            return RawXlsx(xlsx, raw);
        });
    const auto xlsLine = bench::Alternate(
        5,
        [&] {
            CellsDigest path, raw;
            const double ms = Vesk(xls, path);
            RawXls(xls, raw);
            sameXls = sameXls && path.Result() == raw.Result() && path.Cells() == (long long)xlsRows * kColumns;
            xlsCells = path.Cells();
            return ms;
        },
        [&] {
            CellsDigest raw;
            return RawXls(xls, raw);
        });
    std::printf(".xlsx %d rows x %d columns: %lld cells; peak resident %.1f MiB (%.1f MiB before; target 300)\n",
                xlsxRows, kColumns, xlsxCells, peakKb / 1024.0, rssBefore / 1024.0);
    std::printf(".xls %d rows x %d columns: %lld cells\n", xlsRows, kColumns, xlsCells);
    bench::Verdict verdict("WorkbookBench", xlsxRows);
    verdict.Line(".xlsx every cell through CVeskExcel vs libzip + XML reader, median of three, every cell compared",
                 xlsxLine, sameXlsx);
    verdict.Line(".xls every cell through CVeskExcel vs libfreexl, median of five, every cell compared", xlsLine, sameXls);
    verdict.Check(".xlsx peak under 300 MiB above the start", peakKb - rssBefore < 300 * 1024);
    return verdict.Exit();
}
