// Fills a report list with 1,000,000 rows of 6 columns, sorts it by a text column and by a
// number column, and prints the times and the peak memory beside the same work done on a
// plain std::vector of the same strings in this run: three rounds, alternating, their medians
// compared. The first sort by a text column in a process, which a user pays on every list,
// is timed on its own in fresh processes (this program with --first list|rows <rows>), with
// the rows shown again after it on both sides (the list's view, the plain rows drawn into an
// image).
//
//   bench_ReportBench [rows]
//
// The vector orders amounts by value as the list does; every cell of every row is compared
// after the fill and after each sort. Targets: fill and each sort within 2x of the vector,
// the list's peak under 1 GiB. The exit code is 1 when a target is missed.
#include "BenchSupport.h"
#include "foundation/ui/CReportCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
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
    double fill = 0;
    double fillByCells = 0;   // InsertItem and SetItemText per cell, as many pages fill
    double sortText = 0;
    double sortNumber = 0;
    long peakKb = 0;       // the process's peak while the run went on (VmHWM)
    long startKb = 0;      // the process's size when it began
    // Digests of every cell of every row, row by row: after the fill, after the sort by text
    // and after the sort by number.
    QByteArray filled, byText, byNumber, byCells;
};

// A digest of every cell of `rows` rows, row by row.
template <typename TextAt>
QByteArray CellsDigest(int rows, TextAt text)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QString t = text(r, c);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(t.utf16()), t.size() * 2));
            hash.addData(QByteArrayView("\t", 1));
        }
        hash.addData(QByteArrayView("\n", 1));
    }
    return hash.result();
}

QByteArray ListDigest(const CReportCtrl& list)
{
    return CellsDigest(list.GetItemCount(), [&](int r, int c) { return list.GetItemText(r, c); });
}

// The list's columns and their widths, and the size of its window.
constexpr std::array<const char16_t*, kColumns> kTitles = {u"序号", u"姓名", u"手机号码", u"发送时间", u"金额", u"短信内容"};
constexpr std::array<int, kColumns> kWidths = {60, 80, 110, 150, 80, 300};
constexpr QSize kListSize(900, 600);

// A list with the six columns, on the screen, so that the view follows every change.
void ShowEmptyList(CReportCtrl& list)
{
    QString columns;
    for (int c = 0; c < kColumns; ++c)
        columns += QStringLiteral("%1,%2;").arg(QString::fromUtf16(kTitles[size_t(c)])).arg(kWidths[size_t(c)]);
    list.SetColumns(columns);
    list.resize(kListSize);
    list.show();
    QCoreApplication::processEvents();
}

// The list filled by InsertItemEx with the rows' texts, until the view has taken them.
void FillList(CReportCtrl& list, int rows)
{
    RowMaker maker;
    std::array<QStringView, kColumns - 1> others;
    for (int i = 0; i < rows; ++i) {
        maker.Make(i);
        for (int c = 1; c < kColumns; ++c)
            others[static_cast<size_t>(c - 1)] = maker.Cell(c);
        list.InsertItemEx(list.GetItemCount(), maker.Cell(0), std::span<const QStringView>(others));
    }
    QCoreApplication::processEvents();   // the view takes the new rows
}

using Table = std::vector<std::array<QString, kColumns>>;

void FillTable(Table& table, int rows)
{
    RowMaker maker;
    for (int i = 0; i < rows; ++i) {
        maker.Make(i);
        std::array<QString, kColumns> row;
        for (int c = 0; c < kColumns; ++c)
            row[static_cast<size_t>(c)] = maker.Cell(c).toString();
        table.push_back(std::move(row));
    }
}

QByteArray TableDigest(const Table& table)
{
    return CellsDigest(int(table.size()), [&](int r, int c) { return table[size_t(r)][size_t(c)]; });
}

// The rows put in the order of one column's keys: the order found as a permutation (equal keys
// keep their rows' order), then the rows moved into it. Texts compare as texts, amounts by
// value, as the list orders a number column. The milliseconds.
template <typename Key>
double SortTable(Table& table, size_t column, Key key)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<decltype(key(table[0][column])), int>> keys;
    keys.reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        keys.emplace_back(key(table[i][column]), static_cast<int>(i));
    std::sort(keys.begin(), keys.end());
    Table sorted;
    sorted.reserve(table.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(table[static_cast<size_t>(k.second)]));
    table.swap(sorted);
    return bench::Ms(clock);
}
double SortTableByText(Table& table, size_t column)
{
    return SortTable(table, column, [](const QString& t) { return t; });
}
double SortTableByNumber(Table& table, size_t column)
{
    return SortTable(table, column, [](const QString& t) { return t.toDouble(); });
}

// The plain rows' counterpart of the list's paint: the cells of the first rows that a window of
// the list's size holds, drawn into `image` at the list's column widths with the application's
// font.
void PaintRows(const Table& table, QImage& image)
{
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    const int height = QFontMetrics(QApplication::font()).height() + 6;
    for (int r = 0; r * height < image.height() && size_t(r) < table.size(); ++r) {
        int x = 0;
        for (size_t c = 0; c < kColumns; ++c) {
            painter.drawText(QRect(x + 3, r * height, kWidths[c] - 6, height), Qt::AlignLeft | Qt::AlignVCenter,
                             table[size_t(r)][c]);
            x += kWidths[c];
        }
    }
}

// A small list sorts by a text column in a few milliseconds, where the machine's other work
// weighs as much as the sort: three sorts from the fill's order on each side in each round,
// their median taken.
int TextSortRuns(int rows)
{
    return rows <= 10000 ? 3 : 1;
}

Figures RunList(int rows)
{
    Figures f;
    ResetPeak();
    f.startKb = StatusKb("VmRSS:");
    {
        CReportCtrl list;
        ShowEmptyList(list);

        QElapsedTimer timer;
        timer.start();
        FillList(list, rows);
        f.fill = bench::Ms(timer);
        f.filled = ListDigest(list);

        std::vector<double> textRuns;
        for (int k = 0; k < TextSortRuns(rows); ++k) {
            if (k > 0) {   // back in the fill's order (by the row number), outside the timer
                list.SortByColumn(0, true);
                QCoreApplication::processEvents();
            }
            timer.restart();
            list.SortByColumn(1, true);
            QCoreApplication::processEvents();
            textRuns.push_back(bench::Ms(timer));
        }
        f.sortText = bench::Median(textRuns);
        f.byText = ListDigest(list);

        timer.restart();
        list.SortByColumn(4, true);
        QCoreApplication::processEvents();
        f.sortNumber = bench::Ms(timer);
        f.byNumber = ListDigest(list);
        f.peakKb = StatusKb("VmHWM:");
        std::printf("list store: %.1f MiB for %d rows (%.0f bytes a row)\n",
                    static_cast<double>(list.StoreBytes()) / 1048576.0, list.GetItemCount(),
                    static_cast<double>(list.StoreBytes()) / std::max(list.GetItemCount(), 1));
    }
    malloc_trim(0);

    // The other way pages fill a list: the row's text first, then each further cell.
    {
        RowMaker maker;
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
        f.fillByCells = bench::Ms(timer);
        f.peakKb = std::max(f.peakKb, StatusKb("VmHWM:"));
        f.byCells = ListDigest(list);
    }
    malloc_trim(0);
    return f;
}

Figures RunVector(int rows)
{
    Figures f;
    ResetPeak();
    f.startKb = StatusKb("VmRSS:");
    {
        QElapsedTimer timer;
        timer.start();
        Table table;
        FillTable(table, rows);
        f.fill = bench::Ms(timer);
        f.filled = TableDigest(table);

        std::vector<double> textRuns;
        for (int k = 0; k < TextSortRuns(rows); ++k) {
            if (k > 0)   // back in the fill's order (by the row number), outside the timer
                SortTableByNumber(table, 0);
            textRuns.push_back(SortTableByText(table, 1));
        }
        f.sortText = bench::Median(textRuns);
        f.byText = TableDigest(table);
        f.sortNumber = SortTableByNumber(table, 4);
        f.byNumber = TableDigest(table);
        f.peakKb = StatusKb("VmHWM:");
    }
    malloc_trim(0);
    return f;
}

// The first sort by a text column in a fresh process (this program with --first): the rows
// filled and shown outside the timer, then one sort by the names and the rows shown again, of
// the list on the screen ("list") or of the plain rows drawn into an image of the list's size
// ("rows"): the rows shown after a sort hold glyphs drawn for the first time in the process on
// both sides. Prints the milliseconds and the digest of every cell in the sorted order.
int FirstSort(const char* side, int rows)
{
    double ms = 0;
    QByteArray digest;
    if (qstrcmp(side, "list") == 0) {
        CReportCtrl list;
        ShowEmptyList(list);
        FillList(list, rows);
        QElapsedTimer timer;
        timer.start();
        list.SortByColumn(1, true);
        QCoreApplication::processEvents();
        ms = bench::Ms(timer);
        digest = ListDigest(list);
    } else {
        Table table;
        FillTable(table, rows);
        QImage image(kListSize, QImage::Format_ARGB32_Premultiplied);
        PaintRows(table, image);
        QElapsedTimer timer;
        timer.start();
        SortTableByText(table, 1);
        PaintRows(table, image);
        ms = bench::Ms(timer);
        digest = TableDigest(table);
    }
    std::printf("FIRST %.4f %s\n", ms, digest.toHex().constData());
    return 0;
}

// One first sort in a child process; its milliseconds and digest (-1 and nothing on failure).
double RunFirstSort(const char* side, int rows, QByteArray* digest)
{
    const QList<QByteArray> fields = bench::RunFirstChild(side, rows);
    if (fields.size() != 2)
        return -1;
    *digest = fields[1];
    return fields[0].toDouble();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--first") == 0)
        return FirstSort(argv[2], std::atoi(argv[3]));
    const int rows = bench::SizeArgument(argc, argv, 1, 1000000);

    // The first sort of a process, as a user pays it: three rounds of a fresh process on each
    // side (nine for a small list, whose sort of a few milliseconds one burst of the machine's
    // other work outweighs), alternating, their medians compared.
    const int firstRounds = rows <= 100000 ? 9 : 3;
    bool sameFirst = true;
    QByteArray firstDigest;
    const auto firstSort = [&](const char* side) {
        QByteArray digest;
        const double ms = RunFirstSort(side, rows, &digest);
        if (firstDigest.isEmpty())
            firstDigest = digest;
        sameFirst = sameFirst && ms >= 0 && !digest.isEmpty() && digest == firstDigest;
        return ms;
    };
    const bench::Medians first = bench::Alternate(firstRounds, [&] { return firstSort("list"); }, [&] { return firstSort("rows"); });

    // Three rounds of the list and the plain rows, alternating; every round's cells compared
    // after the fill and after each sort.
    std::vector<Figures> lists, vectors;
    for (int round = 0; round < 3; ++round) {
        if (round % 2 == 0) {
            lists.push_back(RunList(rows));
            vectors.push_back(RunVector(rows));
        } else {
            vectors.push_back(RunVector(rows));
            lists.push_back(RunList(rows));
        }
    }
    bool sameFill = true, sameText = true, sameNumber = true;
    std::vector<double> fill[2], byCells, sortText[2], sortNumber[2];
    long peakKb = 0, startKb = 0, vecPeakKb = 0, vecStartKb = 0;
    for (size_t k = 0; k < lists.size(); ++k) {
        const Figures &l = lists[k], &v = vectors[k];
        sameFill = sameFill && l.filled == v.filled && l.byCells == v.filled;
        sameText = sameText && l.byText == v.byText;
        sameNumber = sameNumber && l.byNumber == v.byNumber;
        fill[0].push_back(l.fill);
        fill[1].push_back(v.fill);
        byCells.push_back(l.fillByCells);
        sortText[0].push_back(l.sortText);
        sortText[1].push_back(v.sortText);
        sortNumber[0].push_back(l.sortNumber);
        sortNumber[1].push_back(v.sortNumber);
        if (l.peakKb - l.startKb > peakKb - startKb) {
            peakKb = l.peakKb;
            startKb = l.startKb;
        }
        vecPeakKb = std::max(vecPeakKb, v.peakKb);
        vecStartKb = v.startKb;
    }

    std::printf("\n%d rows x %d columns; fill by InsertItem + SetItemText %.1f ms (median)\n", rows, kColumns,
                bench::Median(byCells));
    std::printf("process peak (VmHWM) during run    %8.1f MiB  %8.1f MiB\n", Mb(peakKb), Mb(vecPeakKb));
    std::printf("  of which above the start         %8.1f MiB  %8.1f MiB\n", Mb(peakKb - startKb),
                Mb(vecPeakKb - vecStartKb));
    bench::Verdict verdict("ReportBench", rows);
    verdict.Line(bench::MedianName("first sort by text column (names) in a fresh process, the rows shown again",
                                   firstRounds, ", every cell compared"),
                 first, sameFirst);
    verdict.Line("fill (InsertItemEx / push_back), median of three, every cell compared", bench::Median(fill[0]),
                 bench::Median(fill[1]), sameFill);
    verdict.Line("sort by text column (names), median of three, every cell compared", bench::Median(sortText[0]),
                 bench::Median(sortText[1]), sameText);
    verdict.Line("sort by number column (amounts), median of three, every cell compared", bench::Median(sortNumber[0]),
                 bench::Median(sortNumber[1]), sameNumber);
    verdict.Check("list under 1 GiB", peakKb < 1024 * 1024);
    return verdict.Exit();
}
