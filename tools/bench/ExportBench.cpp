// Exports a report list of 1,000,000 rows x 6 columns to an .xlsx workbook and to a
// delimited text file, and prints the times beside the same files written straight from a
// vector of the same strings in this run: libxlsxwriter called directly for the workbook,
// a plain loop of quoted UTF-16 lines into a QSaveFile for the text file. Each figure is
// the process's CPU time (the work is single-threaded, and a busy machine stretches the
// wall time, in fractions of a millisecond) with the wall time beside it. Three rounds,
// alternating (nine for a small list), their medians compared; every round's files compared.
//
//   bench_ExportBench [rows]
//
// Targets: each export's CPU time within 2x of its baseline's, the text export the same bytes
// as its baseline and the workbook the same cells (read back from both). The exit code is 1
// when one is missed.
#include "BenchSupport.h"
#include "foundation/ui/CReportCtrl.h"
#include "transfer/ReportExportSheet.h"
#include "transfer/workbook/Workbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kColumns = 6;
using Row = std::array<QString, kColumns>;

std::vector<Row> MakeRows(int count)
{
    static const QString names[] = {QStringLiteral("王伟"), QStringLiteral("李娜"), QStringLiteral("张秀英"),
                                    QStringLiteral("刘强"), QStringLiteral("陈静"), QStringLiteral("杨磊")};
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < count; ++i) {
        h ^= h << 13;
        h ^= h >> 7;
        h ^= h << 17;
        rows.push_back({QString::number(i + 1), names[h % 6], QStringLiteral("13%1").arg(h % 1000000000, 9, 10, QLatin1Char('0')),
                        QStringLiteral("2024-%1-%2 %3:%4:00")
                            .arg(1 + h % 12, 2, 10, QLatin1Char('0'))
                            .arg(1 + (h >> 8) % 28, 2, 10, QLatin1Char('0'))
                            .arg((h >> 16) % 24, 2, 10, QLatin1Char('0'))
                            .arg((h >> 24) % 60, 2, 10, QLatin1Char('0')),
                        QStringLiteral("%1.%2").arg((h >> 32) % 100000).arg((h >> 20) % 100, 2, 10, QLatin1Char('0')),
                        QStringLiteral("您好，您的订单%1已发货，请注意查收。").arg(h % 9999991)});
    }
    return rows;
}

struct Time {
    double cpuMs = -1;
    qint64 wallMs = -1;
};

class Stopwatch {
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu = CpuNs();
    }
    Time Stop() const { return {double(CpuNs() - m_cpu) / 1e6, m_wall.elapsed()}; }

private:
    static qint64 CpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

const QStringList kTitles{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("手机号码"),
                          QStringLiteral("发送时间"), QStringLiteral("金额"), QStringLiteral("短信内容")};

Time RawXlsx(const std::vector<Row>& rows, const QString& path)
{
    const Stopwatch watch;
    QByteArray scratch = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch.data();
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kTitles[c].toUtf8().constData(), nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < kColumns; ++c)
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(c),
                                   rows[r][static_cast<size_t>(c)].toUtf8().constData(), nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        return {};
    return watch.Stop();
}

Time RawText(const std::vector<Row>& rows, const QString& path)
{
    const Stopwatch watch;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QString chunk;
    auto line = [&](auto&& cell) {
        for (int c = 0; c < kColumns; ++c) {
            if (c)
                chunk += QLatin1Char(',');
            chunk += QLatin1Char('"');
            chunk += cell(c);
            chunk += QLatin1Char('"');
        }
        chunk += QStringLiteral("\r\n");
        if (chunk.size() > 32768) {
            file.write(reinterpret_cast<const char*>(chunk.utf16()), chunk.size() * 2);
            chunk.clear();
        }
    };
    line([](int c) { return kTitles[c]; });
    for (const Row& row : rows)
        line([&row](int c) { return row[static_cast<size_t>(c)]; });
    file.write(reinterpret_cast<const char*>(chunk.utf16()), chunk.size() * 2);
    if (!file.commit())
        return {};
    return watch.Stop();
}

Time ListExport(CReportCtrl& list, const QString& path, const QString& sheet, int rows)
{
    const Stopwatch watch;
    if (list.ExportToExcel(path, sheet) != rows)
        return {};
    return watch.Stop();
}

// Whether two workbooks hold the same cells on their first sheet.
bool SameCells(const QString& a, const QString& b)
{
    const std::unique_ptr<workbook::Book> x = workbook::OpenBook(a), y = workbook::OpenBook(b);
    if (!x || !y || !x->SelectSheet(0) || !y->SelectSheet(0) || x->RowCount() != y->RowCount()
        || x->ColumnCount() != y->ColumnCount() || x->RowCount() == 0)
        return false;
    for (int r = 1; r <= x->RowCount(); ++r) {
        for (int c = 1; c <= x->ColumnCount(); ++c) {
            if (x->Cell(r, c) != y->Cell(r, c))
                return false;
        }
    }
    return true;
}

double Mib(const QString& path)
{
    return static_cast<double>(QFileInfo(path).size()) / 1048576.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    transfer::RegisterReportExport();
    const int count = bench::SizeArgument(argc, argv, 1, 1000000);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    const std::vector<Row> rows = MakeRows(count);
    CReportCtrl list;
    list.SetColumns(QStringLiteral("序号,60;姓名,80;手机号码,110;发送时间,150;金额,80;短信内容,300;"));
    std::array<QStringView, kColumns - 1> others;
    for (const Row& row : rows) {
        for (int c = 1; c < kColumns; ++c)
            others[static_cast<size_t>(c - 1)] = row[static_cast<size_t>(c)];
        list.InsertItemEx(list.GetItemCount(), row[0], std::span<const QStringView>(others));
    }

    const QString rawBook = dir.filePath(QStringLiteral("raw.xlsx"));
    const QString ourBook = dir.filePath(QStringLiteral("list.xlsx"));
    const QString rawText = dir.filePath(QStringLiteral("raw.txt"));
    const QString ourText = dir.filePath(QStringLiteral("list.txt"));
    // Three rounds of each (nine for a small list, a text export of a few milliseconds), the
    // export first in even rounds and the baseline first in odd ones, their medians compared
    // (CPU and wall apart); every round's files compared.
    std::vector<double> cpu[4], wall[4];
    bool sameText = true, sameCells = true;
    const int rounds = count <= 10000 ? 9 : 3;
    for (int round = 0; round < rounds; ++round) {
        const auto record = [&](int side, const Time& t) {
            cpu[side].push_back(t.cpuMs);
            wall[side].push_back(double(t.wallMs));
        };
        if (round % 2 == 0) {
            record(0, ListExport(list, ourBook, QStringLiteral("Sheet1"), count));
            record(1, RawXlsx(rows, rawBook));
            record(2, ListExport(list, ourText, QStringLiteral(","), count));
            record(3, RawText(rows, rawText));
        } else {
            record(1, RawXlsx(rows, rawBook));
            record(0, ListExport(list, ourBook, QStringLiteral("Sheet1"), count));
            record(3, RawText(rows, rawText));
            record(2, ListExport(list, ourText, QStringLiteral(","), count));
        }
        sameText = sameText && bench::SameFileBytes(ourText, rawText) && QFileInfo(ourText).size() > 0;
        sameCells = sameCells && SameCells(ourBook, rawBook);
    }
    const auto median = [&](int side) {
        return Time{bench::Median(cpu[side]), qint64(bench::Median(wall[side]))};
    };
    const Time ourXlsx = median(0), rawXlsx = median(1), ourTxt = median(2), rawTxt = median(3);

    auto ratio = [](const Time& a, const Time& b) {
        return b.cpuMs > 0 ? a.cpuMs / b.cpuMs : 0.0;
    };
    auto line = [&](const char* what, const Time& ours, const Time& base, const QString& ourFile, const QString& baseFile) {
        std::printf("%-36s %7.1f ms (%7lld) %7.1f ms (%7lld)  %5.2f  %6.1f / %6.1f MiB\n", what, ours.cpuMs,
                    static_cast<long long>(ours.wallMs), base.cpuMs, static_cast<long long>(base.wallMs), ratio(ours, base),
                    Mib(ourFile), Mib(baseFile));
    };
    std::printf("%d rows x %d columns, CPU (wall)      ExportToExcel         baseline          ratio  files\n", count,
                kColumns);
    line(".xlsx workbook vs libxlsxwriter", ourXlsx, rawXlsx, ourBook, rawBook);
    line("UTF-16 text vs a plain write loop", ourTxt, rawTxt, ourText, rawText);
    std::printf("text export bytes: %s; workbook cells: %s\n", sameText ? "same as the baseline's" : "DIFFERENT",
                sameCells ? "same as the baseline's" : "DIFFERENT");
    bench::Verdict verdict("ExportBench", count);
    verdict.Line(bench::MedianName(".xlsx workbook vs libxlsxwriter (CPU)", rounds, ", every cell compared"), ourXlsx.cpuMs,
                 rawXlsx.cpuMs, sameCells);
    verdict.Line(bench::MedianName("UTF-16 text vs a plain write loop (CPU)", rounds, ", bytes compared"), ourTxt.cpuMs,
                 rawTxt.cpuMs, sameText);
    return verdict.Exit();
}
