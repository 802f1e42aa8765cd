// Fills a report list with 1,000,000 rows of 6 columns, sorts it by a text column and by a
// number column, and prints the times and the peak memory beside the same work done on a
// plain std::vector of the same strings in this run.
//
//   bench_ReportBench [rows]
//
// The vector orders amounts by value as the list does; the rows' final order (their first
// column) is compared. Targets: fill and each sort within 2x of the vector, the list's peak
// under 1 GiB. The exit code is 1 when a target is missed.
#include "BenchSupport.h"
#include "foundation/ui/CReportCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kColumns = 6;

// One row's texts, made from the row number alone, so both runs see the same strings.
class RowMaker {
public:
    void Make(int i)
    {
        m_used = 0;
        uint64_t h = Mix(static_cast<uint64_t>(i) + 1);
        Start(0);
        Number(static_cast<uint64_t>(i) + 1);
        Start(1);   // a name: surname and one or two given characters
        static const char16_t surnames[] = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
        static const char16_t given[] = u"伟芳娜秀敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰红";
        Put(surnames[h % 20]);
        Put(given[(h >> 8) % 30]);
        if ((h >> 16) % 3)
            Put(given[(h >> 24) % 30]);
        h = Mix(h);
        Start(2);   // a mobile number
        Put(u'1');
        Put(u'3');
        Digits(h % 1000000000ull, 9);
        h = Mix(h);
        Start(3);   // a time
        Digits(2020 + h % 5, 4);
        Put(u'-');
        Digits(1 + (h >> 8) % 12, 2);
        Put(u'-');
        Digits(1 + (h >> 16) % 28, 2);
        Put(u' ');
        Digits((h >> 24) % 24, 2);
        Put(u':');
        Digits((h >> 32) % 60, 2);
        Put(u':');
        Digits((h >> 40) % 60, 2);
        h = Mix(h);
        Start(4);   // an amount
        Number(h % 100000);
        Put(u'.');
        Digits((h >> 20) % 100, 2);
        Start(5);   // a message
        for (char16_t c : std::u16string_view(u"您好，您的订单"))
            Put(c);
        Number(h % 9999991);
        for (char16_t c : std::u16string_view(u"已发货，请注意查收。"))
            Put(c);
        m_end[5] = m_used;
    }

    QStringView Cell(int c) const { return QStringView(m_buffer + m_begin[c], m_end[c] - m_begin[c]); }

private:
    static uint64_t Mix(uint64_t x)
    {
        x += 0x9E3779B97F4A7C15ull;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    void Start(int c)
    {
        if (c > 0)
            m_end[c - 1] = m_used;
        m_begin[c] = m_used;
    }
    void Put(char16_t c) { m_buffer[m_used++] = c; }
    void Number(uint64_t v)
    {
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(v));
        for (int k = 0; k < n; ++k)
            Put(static_cast<char16_t>(digits[k]));
    }
    void Digits(uint64_t v, int width)
    {
        for (int k = width - 1; k >= 0; --k) {
            m_buffer[m_used + k] = static_cast<char16_t>(u'0' + v % 10);
            v /= 10;
        }
        m_used += width;
    }

    char16_t m_buffer[256];
    int m_used = 0;
    int m_begin[kColumns] = {};
    int m_end[kColumns] = {};
};

using bench::ResetPeak;
using bench::StatusKb;

double Mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

struct Figures {
    qint64 fill = 0;
    qint64 fillByCells = 0;   // InsertItem and SetItemText per cell, as many pages fill
    qint64 sortText = 0;
    qint64 sortNumber = 0;
    long peakKb = 0;       // the process's peak while the run went on (VmHWM)
    long startKb = 0;      // the process's size when it began
    QByteArray order;      // a digest of the first column's texts in the final order
};

template <typename TextAt>
QByteArray OrderDigest(int rows, TextAt text)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < rows; ++r) {
        const QString t = text(r);
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(t.utf16()), t.size() * 2));
        hash.addData(QByteArrayView("\n", 1));
    }
    return hash.result();
}

// A list with the six columns, on the screen, so that the view follows every change.
void ShowEmptyList(CReportCtrl& list)
{
    list.SetColumns(QStringLiteral("序号,60;姓名,80;手机号码,110;发送时间,150;金额,80;短信内容,300;"));
    list.resize(900, 600);
    list.show();
    QCoreApplication::processEvents();
}

// A small list sorts by a text column in a few milliseconds, where the machine's other work
// weighs as much as the sort: three sorts from the fill's order on each side, their medians
// compared.
int TextSortRuns(int rows)
{
    return rows <= 10000 ? 3 : 1;
}

Figures RunList(int rows)
{
    Figures f;
    RowMaker maker;
    ResetPeak();
    f.startKb = StatusKb("VmRSS:");
    {
        CReportCtrl list;
        ShowEmptyList(list);

        QElapsedTimer timer;
        timer.start();
        std::array<QStringView, kColumns - 1> others;
        for (int i = 0; i < rows; ++i) {
            maker.Make(i);
            for (int c = 1; c < kColumns; ++c)
                others[static_cast<size_t>(c - 1)] = maker.Cell(c);
            list.InsertItemEx(list.GetItemCount(), maker.Cell(0), std::span<const QStringView>(others));
        }
        QCoreApplication::processEvents();   // the view takes the new rows
        f.fill = timer.nsecsElapsed() / 1000;

        std::vector<double> textRuns;
        for (int k = 0; k < TextSortRuns(rows); ++k) {
            if (k > 0) {   // back in the fill's order (by the row number), outside the timer
                list.SortByColumn(0, true);
                QCoreApplication::processEvents();
            }
            timer.restart();
            list.SortByColumn(1, true);
            QCoreApplication::processEvents();
            textRuns.push_back(double(timer.nsecsElapsed() / 1000));
        }
        f.sortText = qint64(bench::Median(textRuns));

        timer.restart();
        list.SortByColumn(4, true);
        QCoreApplication::processEvents();
        f.sortNumber = timer.nsecsElapsed() / 1000;

        // Check the result while it is there: amounts ascending by value.
        double last = -1;
        for (int r = 0; r < list.GetItemCount(); r += 997) {
            const double v = list.GetItemText(r, 4).toDouble();
            if (v < last) {
                std::printf("ERROR: row %d is out of order\n", r);
                f.sortNumber = -1;
                break;
            }
            last = v;
        }
        f.peakKb = StatusKb("VmHWM:");
        f.order = OrderDigest(list.GetItemCount(), [&](int r) { return list.GetItemText(r, 0); });
        std::printf("list store: %.1f MiB for %d rows (%.0f bytes a row)\n",
                    static_cast<double>(list.StoreBytes()) / 1048576.0, list.GetItemCount(),
                    static_cast<double>(list.StoreBytes()) / std::max(list.GetItemCount(), 1));
    }
    malloc_trim(0);

    // The other way pages fill a list: the row's text first, then each further cell.
    {
        CReportCtrl list;
        ShowEmptyList(list);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rows; ++i) {
            maker.Make(i);
            const int row = list.InsertItem(list.GetItemCount(), maker.Cell(0).toString());
            for (int c = 1; c < kColumns; ++c)
                list.SetItemText(row, c, maker.Cell(c).toString());
        }
        QCoreApplication::processEvents();
        f.fillByCells = timer.nsecsElapsed() / 1000;
        f.peakKb = std::max(f.peakKb, StatusKb("VmHWM:"));
    }
    malloc_trim(0);
    return f;
}

Figures RunVector(int rows)
{
    Figures f;
    RowMaker maker;
    ResetPeak();
    f.startKb = StatusKb("VmRSS:");
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<std::array<QString, kColumns>> table;
        for (int i = 0; i < rows; ++i) {
            maker.Make(i);
            std::array<QString, kColumns> row;
            for (int c = 0; c < kColumns; ++c)
                row[static_cast<size_t>(c)] = maker.Cell(c).toString();
            table.push_back(std::move(row));
        }
        f.fill = timer.nsecsElapsed() / 1000;

        // The rows put in the order of one column's keys: the order found as a permutation (equal
        // keys keep their rows' order), then the rows moved into it. Texts compare as texts,
        // amounts by value, as the list orders a number column.
        const auto sortBy = [&table](size_t column, auto key) {
            QElapsedTimer clock;
            clock.start();
            std::vector<std::pair<decltype(key(table[0][column])), int>> keys;
            keys.reserve(table.size());
            for (size_t i = 0; i < table.size(); ++i)
                keys.emplace_back(key(table[i][column]), static_cast<int>(i));
            std::sort(keys.begin(), keys.end());
            std::vector<std::array<QString, kColumns>> sorted;
            sorted.reserve(table.size());
            for (const auto& k : keys)
                sorted.push_back(std::move(table[static_cast<size_t>(k.second)]));
            table.swap(sorted);
            return clock.nsecsElapsed() / 1000;
        };
        const auto sortText = [&](size_t column) { return sortBy(column, [](const QString& t) { return t; }); };
        const auto sortNumber = [&](size_t column) { return sortBy(column, [](const QString& t) { return t.toDouble(); }); };
        std::vector<double> textRuns;
        for (int k = 0; k < TextSortRuns(rows); ++k) {
            if (k > 0)   // back in the fill's order (by the row number), outside the timer
                sortNumber(0);
            textRuns.push_back(double(sortText(1)));
        }
        f.sortText = qint64(bench::Median(textRuns));
        f.sortNumber = sortNumber(4);
        f.peakKb = StatusKb("VmHWM:");
        f.order = OrderDigest(int(table.size()), [&](int r) { return table[size_t(r)][0]; });
    }
    malloc_trim(0);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 1, 1000000);

    const Figures list = RunList(rows);
    const Figures vec = RunVector(rows);

    // The figures are in microseconds.
    const auto ms = [](qint64 us) { return double(us) / 1000.0; };
    std::printf("\n%d rows x %d columns; fill by InsertItem + SetItemText %.1f ms\n", rows, kColumns,
                ms(list.fillByCells));
    std::printf("process peak (VmHWM) during run    %8.1f MiB  %8.1f MiB\n", Mb(list.peakKb), Mb(vec.peakKb));
    std::printf("  of which above the start         %8.1f MiB  %8.1f MiB\n", Mb(list.peakKb - list.startKb),
                Mb(vec.peakKb - vec.startKb));
    const bool same = list.order == vec.order;
    bench::Verdict verdict("ReportBench", rows);
    verdict.Line("fill (InsertItemEx / push_back)", ms(list.fill), ms(vec.fill), true);
    verdict.Line(TextSortRuns(rows) > 1 ? "sort by text column (names), median of three" : "sort by text column (names)",
                 ms(list.sortText), ms(vec.sortText), true);
    verdict.Line("sort by number column (amounts), final order compared", ms(list.sortNumber), ms(vec.sortNumber),
                 same && list.sortNumber >= 0);
    verdict.Check("list under 1 GiB", list.peakKb < 1024 * 1024);
    return verdict.Exit();
}
