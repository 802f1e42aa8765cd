// bench_WorkbookBench: reading every cell of a 100,000-row x 10-column .xlsx (shared strings
// and numbers) and of a 65,535-row x 10-column .xls through CVeskExcel, beside the raw
// libraries alone in the same run: libzip inflating the sheet and its shared strings with the
// XML reader walking every element, and libfreexl fetching every cell.
// Three runs of each, alternating; the medians are compared.
// Targets: CVeskExcel within 2x of raw; peak memory for the .xlsx under 300 MiB.
//
//   bench_WorkbookBench [xlsx rows] [xls rows]
#include "BenchSupport.h"
#include "foundation/TextRow.h"
#include "transfer/XlsWriter.h"
#include "transfer/workbook/CVeskExcel.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <freexl.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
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

// libzip and the XML reader alone: every element of the shared strings and the sheet.
double RawXlsx(const QString& path, long long* elements)
{
    QElapsedTimer t;
    t.start();
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        std::abort();
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        zip_file_t* file = zip_fopen(zip, part, 0);
        if (!file)
            std::abort();
        QXmlStreamReader xml;
        static char buffer[1 << 16];
        for (;;) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                ++*elements;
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

double RawXls(const QString& path, long long* cells)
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
            if (freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL)
                ++*cells;
        }
    }
    freexl_close(handle);
    return Ms(t);
}

// CVeskExcel: open, select and every cell as text, rows in order.
double Vesk(const QString& path, long long* cells, long long* chars)
{
    QElapsedTimer t;
    t.start();
    CVeskExcel excel;
    if (!excel.Open(path) || !excel.SelectSheetByIndex(1))
        std::abort();
    const int rows = excel.GetRowCount();
    const int columns = excel.GetColumnCount();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const QString text = excel.GetCell(r, c);
            if (!text.isEmpty())
                ++*cells;
            *chars += text.size();
        }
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

    std::vector<double> rawXlsxRuns, vxlsxRuns, rawXlsRuns, vxlsRuns;
    long long elements = 0, xlsxCells = 0, xlsxChars = 0, rawCells = 0, xlsCells = 0, xlsChars = 0;
    long peakKb = 0, rssBefore = 0;
    for (int run = 0; run < 3; ++run) {
        elements = xlsxCells = xlsxChars = rawCells = xlsCells = xlsChars = 0;
        rawXlsxRuns.push_back(RawXlsx(xlsx, &elements));
        bench::ResetPeak();
        rssBefore = bench::StatusKb("VmRSS:");
        vxlsxRuns.push_back(Vesk(xlsx, &xlsxCells, &xlsxChars));
        peakKb = std::max(peakKb, bench::StatusKb("VmHWM:"));
        rawXlsRuns.push_back(RawXls(xls, &rawCells));
        vxlsRuns.push_back(Vesk(xls, &xlsCells, &xlsChars));
    }
    std::printf(".xlsx %d rows x %d columns: %lld cells, raw %lld elements; peak resident %.1f MiB (%.1f MiB "
                "before; target 300)\n", xlsxRows, kColumns, xlsxCells, elements, peakKb / 1024.0, rssBefore / 1024.0);
    std::printf(".xls %d rows x %d columns: %lld cells, raw %lld cells\n", xlsRows, kColumns, xlsCells, rawCells);
    bench::Verdict verdict("WorkbookBench", xlsxRows);
    verdict.Line(".xlsx every cell through CVeskExcel vs libzip + XML walk, median of three",
                 bench::Median(vxlsxRuns), bench::Median(rawXlsxRuns), xlsxCells == (long long)xlsxRows * kColumns);
    verdict.Line(".xls every cell through CVeskExcel vs libfreexl, median of three, cell counts compared",
                 bench::Median(vxlsRuns), bench::Median(rawXlsRuns), xlsCells == rawCells);
    verdict.Check(".xlsx peak under 300 MiB above the start", peakKb - rssBefore < 300 * 1024);
    return verdict.Exit();
}
