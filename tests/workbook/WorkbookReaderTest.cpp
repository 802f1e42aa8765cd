// The workbook reader against the independent readers (openpyxl for .xlsx, xlrd for .xls) on
// books made here, the text rules of cells, and hostile or damaged books.
#include "workbook/BookFixtures.h"
#include "TestPaths.h"

#include "transfer/workbook/CVeskExcel.h"
#include "transfer/workbook/CellText.h"
#include "transfer/workbook/Workbook.h"

#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

using namespace bookfix;

namespace {

using Grid = QList<QStringList>;

Grid Expected(const QJsonObject& books, const QString& book, const QString& sheet)
{
    return testenv::TextTable(books[book].toObject()[QStringLiteral("cells")].toObject()[sheet].toArray());
}

QStringList ExpectedSheets(const QJsonObject& books, const QString& book)
{
    QStringList names;
    for (const QJsonValue& v : books[book].toObject()[QStringLiteral("sheets")].toArray())
        names << v.toString();
    return names;
}

// Every cell of the selected sheet, rows in order.
Grid ReadAll(CVeskExcel& excel)
{
    Grid grid;
    for (int r = 1; r <= excel.GetRowCount(); ++r) {
        QStringList row;
        for (int c = 1; c <= excel.GetColumnCount(); ++c)
            row << excel.GetCell(r, c);
        grid << row;
    }
    return grid;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

uint32_t Le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// `file` (a compound file of 512-byte sectors whose FAT fits the header) with the sectors of
// its Workbook stream stored in the reverse order and the chain rewritten to match: the same
// book, its stream no longer lying in one run. Empty when the file is not of that kind.
QByteArray WithWorkbookScattered(QByteArray file)
{
    if (file.size() < 512 || file[30] != 9 || Le32(file, 44) > 109)
        return {};
    const auto sectorAt = [](uint32_t s) { return qsizetype(512) * (s + 1); };
    // Where each FAT entry lies in the file.
    std::vector<qsizetype> fatAt;
    for (uint32_t i = 0; i < Le32(file, 44); ++i) {
        for (int k = 0; k < 128; ++k)
            fatAt.push_back(sectorAt(Le32(file, 76 + 4 * i)) + 4 * k);
    }
    const auto next = [&](uint32_t s) { return Le32(file, fatAt[s]); };
    const auto chain = [&](uint32_t s) {
        std::vector<uint32_t> out;
        for (; s < fatAt.size() && out.size() <= fatAt.size(); s = next(s))
            out.push_back(s);
        return out;
    };
    for (const uint32_t d : chain(Le32(file, 48))) {
        for (int e = 0; e < 4; ++e) {
            const qsizetype entry = sectorAt(d) + 128 * e;
            if (QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + entry), 8)
                != QStringLiteral("Workbook"))
                continue;
            const std::vector<uint32_t> sectors = chain(Le32(file, entry + 116));
            if (Le32(file, entry + 120) < 4096 || sectors.size() < 2)
                return {};
            const QByteArray before = file;
            const size_t n = sectors.size();
            for (size_t k = 0; k < n; ++k) {
                // The k-th sector of the stream now lies where the (n-1-k)-th lay.
                std::memcpy(file.data() + sectorAt(sectors[n - 1 - k]), before.constData() + sectorAt(sectors[k]), 512);
                qToLittleEndian<quint32>(k + 1 < n ? sectors[n - 2 - k] : 0xFFFFFFFE, file.data() + fatAt[sectors[n - 1 - k]]);
            }
            qToLittleEndian<quint32>(sectors[n - 1], file.data() + entry + 116);
            return file;
        }
    }
    return {};
}

}  // namespace

TEST(WorkbookReader, EveryCellMatchesTheIndependentReaders)
{
    const QJsonObject books = MakeBooks();
    ASSERT_EQ(books.size(), 9);
    for (const QString& book : books.keys()) {
        SCOPED_TRACE(book.toStdString());
        CVeskExcel excel;
        ASSERT_TRUE(excel.Open(BookPath(book)));
        QStringList names;
        EXPECT_EQ(excel.GetSheetNames(names), ExpectedSheets(books, book).size());
        EXPECT_EQ(names, ExpectedSheets(books, book));
        for (const QString& sheet : names) {
            SCOPED_TRACE(sheet.toStdString());
            ASSERT_TRUE(excel.SelectSheet(sheet));
            const Grid expected = Expected(books, book, sheet);
            EXPECT_EQ(excel.GetRowCount(), expected.size());
            EXPECT_EQ(excel.GetColumnCount(), expected.isEmpty() ? 0 : expected[0].size());
            EXPECT_EQ(ReadAll(excel), expected);
            // Going back starts the sheet over; rows not asked for are passed over.
            for (int r = int(expected.size()); r >= 1; r -= 2) {
                for (int c = 1; c <= int(expected[r - 1].size()); ++c)
                    EXPECT_EQ(excel.GetCell(r, c), expected[r - 1][c - 1]) << r << "," << c;
            }
            // One pass, the extent not found first: the rows read in order until they end give
            // the same cells, and rows past the used range hold nothing.
            ASSERT_TRUE(excel.SelectSheet(sheet, CVeskExcel::Reading::OnePass));
            const int width = expected.isEmpty() ? 0 : int(expected[0].size());
            Grid onePass;
            for (int r = 1; excel.HasRowFrom(r); ++r) {
                QStringList row;
                for (int c = 1; c <= width; ++c)
                    row << excel.GetCell(r, c);
                if (r > expected.size())
                    EXPECT_TRUE(row.join(QString()).isEmpty()) << r;
                else
                    onePass << row;
            }
            EXPECT_EQ(onePass, expected);
            EXPECT_FALSE(excel.HasRowFrom(int(expected.size()) + 1000));
            // A preview of these small sheets finds their whole extent.
            ASSERT_TRUE(excel.SelectSheet(sheet, CVeskExcel::Reading::Preview));
            EXPECT_EQ(excel.GetRowCount(), expected.size());
            EXPECT_EQ(ReadAll(excel), expected);
        }
    }
    // Sheets are found by name, exactly; the open book stays usable after a miss.
    CVeskExcel excel;
    ASSERT_TRUE(excel.Open(BookPath(QStringLiteral("main.xlsx"))));
    EXPECT_FALSE(excel.SelectSheet(QStringLiteral("名")));
    EXPECT_EQ(excel.GetRowCount(), 0);
    EXPECT_EQ(excel.GetCell(1, 1), QString());
    ASSERT_TRUE(excel.SelectSheetByIndex(2));
    EXPECT_EQ(excel.GetCell(1, 1), QStringLiteral("张三"));
    EXPECT_FALSE(excel.SelectSheetByIndex(4));
    EXPECT_FALSE(excel.Open(BookPath(QStringLiteral("main.xlsx")), 1));
}

TEST(WorkbookReader, CellTextRules)
{
    const struct {
        double value;
        const char* text;
    } numbers[] = {{13800138000.0, "13800138000"}, {12.5, "12.5"},     {0.1 + 0.2, "0.3"},
                   {-7.25, "-7.25"},              {1e20, "1e+20"},     {123456789012345678.0, "1.23456789012346e+17"},
                   {0.0, "0"},                    {-3.0, "-3"},        {1.0 / 3, "0.333333333333333"}};
    for (const auto& n : numbers)
        EXPECT_EQ(workbook::NumberText(n.value), QLatin1String(n.text)) << n.text;

    // Stored number texts read exactly as the locale's reader reads them, bit for bit, and
    // what it refuses stays refused.
    for (const char* stored : {"13800138000", "12.5", "-7.25", " 42 ", "0.1", "1e20", "1.5E-3", "-0", "2.2250738585072014e-308",
                               "4.9e-324", "1e400", "-1e-400", "+5", "1e+5", ".5", "5.", "1e", "1.2.3", "--1", "1e-",
                               "inf", "nan", "0x10", "12abc", "", " ", "-", "1,5", "123456789012345678901234567890",
                               "0.30000000000000004", "9007199254740993", "1e-5-"}) {
        const QString text = QString::fromLatin1(stored);
        bool expectedOk = false, ok = !expectedOk;
        const double expected = text.toDouble(&expectedOk);
        const double got = workbook::ParseNumber(text, &ok);
        EXPECT_EQ(ok, expectedOk) << stored;
        if (ok && expectedOk) {
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << stored << " " << got << " " << expected;
        }
    }

    const struct {
        double serial;
        bool date1904;
        const char* text;
    } dates[] = {{45356, false, "2024-03-05"},         {45356.5, false, "2024-03-05 12:00:00"},
                 {1, false, "1900-01-01"},             {59, false, "1900-02-28"},
                 {61, false, "1900-03-01"},            {0, true, "1904-01-01"},
                 {45356.999999999, false, "2024-03-06"}, {-1, false, ""},
                 {std::nan(""), false, ""}};
    for (const auto& d : dates)
        EXPECT_EQ(workbook::SerialDateText(d.serial, d.date1904), QLatin1String(d.text)) << d.serial;

    const struct {
        const char16_t* code;
        bool date;
    } formats[] = {{u"yyyy-mm-dd", true},        {u"m/d/yy h:mm", true},  {u"[$-804]yyyy\"年\"m\"月\"", true},
                   {u"[h]:mm:ss", true},         {u"0.00", false},        {u"General", false},
                   {u"[Red]0.00", false},        {u"\"day\"0", false},    {u"0;[Red]-0;yyyy", false},
                   {u"#,##0_);(#,##0)", false},  {u"\\d0", false},        {u"0.00E+00", false}};
    for (const auto& f : formats)
        EXPECT_EQ(workbook::IsDateFormatCode(QString::fromUtf16(f.code)), f.date) << QString::fromUtf16(f.code).toStdString();
    EXPECT_TRUE(workbook::IsBuiltinDateFormat(14));
    EXPECT_TRUE(workbook::IsBuiltinDateFormat(22));
    EXPECT_FALSE(workbook::IsBuiltinDateFormat(0));
    EXPECT_FALSE(workbook::IsBuiltinDateFormat(49));
}

TEST(WorkbookReader, HostileBooksGiveAnErrorOrTheCellsThatAreThere)
{
    MakeBooks();
    CVeskExcel excel;
    // No zip, a declared document type (never expanded), an encrypted book.
    EXPECT_FALSE(excel.Open(BookPath(QStringLiteral("notzip.xlsx"))));
    EXPECT_FALSE(excel.Open(BookPath(QStringLiteral("dtdbook.xlsx"))));
    EXPECT_FALSE(excel.Open(BookPath(QStringLiteral("encrypted.xls"))));
    EXPECT_FALSE(excel.Open(BookPath(QStringLiteral("missing.xlsx"))));
    ASSERT_TRUE(excel.Open(BookPath(QStringLiteral("dtdsheet.xlsx"))));
    EXPECT_TRUE(excel.SelectSheetByIndex(1));
    EXPECT_EQ(excel.GetRowCount(), 0);

    // String indexes past the end or not numbers, a column past XFD and a row past the last.
    ASSERT_TRUE(excel.Open(BookPath(QStringLiteral("badindex.xlsx"))));
    ASSERT_TRUE(excel.SelectSheetByIndex(1));
    EXPECT_EQ(excel.GetRowCount(), 1);
    EXPECT_EQ(excel.GetColumnCount(), 4);
    EXPECT_EQ(ReadAll(excel), (Grid{{QStringLiteral("二"), QString(), QString(), QString()}}));

    // A sheet claiming 65,536 x 256 cells for three.
    ASSERT_TRUE(excel.Open(BookPath(QStringLiteral("liedim.xls"))));
    ASSERT_TRUE(excel.SelectSheetByIndex(1));
    EXPECT_EQ(ReadAll(excel), (Grid{{QStringLiteral("a"), QString(), QString()},
                                    {QString(), QStringLiteral("b"), QString()},
                                    {QString(), QString(), QStringLiteral("c")}}));

    // A sheet cut halfway: the rows before the cut.
    ASSERT_TRUE(excel.Open(BookPath(QStringLiteral("cutsheet.xlsx"))));
    ASSERT_TRUE(excel.SelectSheetByIndex(1));
    EXPECT_GT(excel.GetRowCount(), 100);
    EXPECT_LT(excel.GetRowCount(), 2000);
    for (int r = 1; r <= excel.GetRowCount(); ++r) {
        EXPECT_EQ(excel.GetCell(r, 1), QString::number(r));
        if (r < excel.GetRowCount()) {
            EXPECT_EQ(excel.GetCell(r, 2), QStringLiteral("富文本"));
        }
    }
}

// A preview reads a bounded number of rows, blank or not: a sheet of blank cells is not read on
// to a value far below them, and a sheet read whole still has every row.
TEST(WorkbookReader, PreviewReadsItsRowsWhetherBlankOrNot)
{
    MakeBooks();
    CVeskExcel excel;
    ASSERT_TRUE(excel.Open(BookPath(QStringLiteral("blankhead.xlsx"))));
    for (int sheet : {1, 2}) {   // extent from the part's bytes, then token by token
        SCOPED_TRACE(sheet);
        ASSERT_TRUE(excel.SelectSheetByIndex(sheet, CVeskExcel::Reading::Preview));
        EXPECT_EQ(excel.GetRowCount(), 50);
        EXPECT_EQ(excel.GetColumnCount(), 1);
        EXPECT_EQ(excel.GetCell(50, 1), QStringLiteral("甲"));
        EXPECT_EQ(excel.GetCell(151, 1), QString());
        ASSERT_TRUE(excel.SelectSheetByIndex(sheet));
        EXPECT_EQ(excel.GetRowCount(), 151);
        EXPECT_EQ(excel.GetCell(50, 1), QStringLiteral("甲"));
        EXPECT_EQ(excel.GetCell(151, 1), QStringLiteral("乙"));
    }
}

TEST(WorkbookReader, CutOrDamagedBooksGiveAnErrorOrTheCellsThatAreThere)
{
    const QJsonObject books = MakeBooks();
    for (const QString& book : {QStringLiteral("main.xlsx"), QStringLiteral("main.xls"), QStringLiteral("odd.xlsx")}) {
        const QByteArray whole = ReadFile(BookPath(book));
        ASSERT_GT(whole.size(), 1000);
        const bool xlsx = book.endsWith(QLatin1String("x"));
        for (int mode = 0; mode < (xlsx ? 2 : 1); ++mode) {
            for (int i = 0; i < 16; ++i) {
                const qsizetype at = whole.size() * i / 16 + (i == 0 ? 0 : 7);
                QByteArray data = whole;
                if (mode == 0)
                    data.truncate(at);
                else
                    data[at] = char(data[at] ^ 0x5a);   // a damaged byte inside the container
                const QString path = BookPath(QStringLiteral("damaged-") + book);
                WriteFile(path, data);
                SCOPED_TRACE(QStringLiteral("%1 mode %2 at %3").arg(book).arg(mode).arg(at).toStdString());
                CVeskExcel excel;
                if (!excel.Open(path))
                    continue;
                QStringList names;
                excel.GetSheetNames(names);
                for (const QString& sheet : names) {
                    if (!excel.SelectSheet(sheet))
                        continue;
                    const Grid expected = Expected(books, book, sheet);
                    const Grid got = ReadAll(excel);
                    // A damaged byte may change what inflates before the part's check sum
                    // fails; a cut keeps every cell before the cut as it was.
                    if (mode == 1)
                        continue;
                    for (int r = 0; r < got.size(); ++r) {
                        for (int c = 0; c < got[r].size(); ++c) {
                            if (got[r][c].isEmpty())
                                continue;
                            ASSERT_LT(r, expected.size());
                            ASSERT_LT(c, expected[r].size());
                            EXPECT_EQ(got[r][c], expected[r][c]);
                        }
                    }
                }
            }
        }
    }
}

TEST(WorkbookReader, MillionSharedStrings)
{
    MakeBooks({QStringLiteral("million")});
    CVeskExcel excel;
    ASSERT_TRUE(excel.Open(BookPath(QStringLiteral("million.xlsx"))));
    ASSERT_TRUE(excel.SelectSheetByIndex(1));
    EXPECT_EQ(ReadAll(excel), (Grid{{QStringLiteral("s0"), QStringLiteral("s500000"), QStringLiteral("s999999")}}));
}

// A book whose Workbook stream is scattered over the file reads as the same book, and a sheet
// spanning more cells than it holds is refused there too.
TEST(WorkbookReader, ScatteredXlsStreamsReadAsTheSameBook)
{
    const QJsonObject books = MakeBooks();
    for (const QString& book : {QStringLiteral("main.xls"), QStringLiteral("many.xls"), QStringLiteral("liedim.xls")}) {
        SCOPED_TRACE(book.toStdString());
        const QByteArray scattered = WithWorkbookScattered(ReadFile(BookPath(book)));
        ASSERT_FALSE(scattered.isEmpty());
        const QString path = BookPath(QStringLiteral("scattered-") + book);
        WriteFile(path, scattered);
        CVeskExcel excel, plain;
        ASSERT_TRUE(excel.Open(path));
        ASSERT_TRUE(plain.Open(BookPath(book)));
        QStringList names, plainNames;
        excel.GetSheetNames(names);
        plain.GetSheetNames(plainNames);
        EXPECT_EQ(names, plainNames);
        for (const QString& sheet : names) {
            SCOPED_TRACE(sheet.toStdString());
            ASSERT_TRUE(excel.SelectSheet(sheet));
            ASSERT_TRUE(plain.SelectSheet(sheet));
            const Grid cells = ReadAll(excel);
            EXPECT_EQ(cells, ReadAll(plain));
            if (books.contains(book)) {
                EXPECT_EQ(cells, Expected(books, book, sheet));
            }
        }
    }
    // A sheet whose one cell lies at the far corner spans far more cells than it holds: refused,
    // whether its stream lies in one run or is scattered.
    const QString farCell = BookPath(QStringLiteral("farcell.xls"));
    const QByteArray farScattered = WithWorkbookScattered(ReadFile(farCell));
    ASSERT_FALSE(farScattered.isEmpty());
    WriteFile(BookPath(QStringLiteral("scattered-farcell.xls")), farScattered);
    EXPECT_EQ(workbook::OpenXls(farCell), nullptr);
    EXPECT_EQ(workbook::OpenXls(BookPath(QStringLiteral("scattered-farcell.xls"))), nullptr);
}

// Hostile .xls files: a directory entry's name past its field is refused before the library
// reads it; a sheet claiming 65,536 x 256 cells reads as the cells it holds.
TEST(WorkbookReader, HostileXlsContainersAreRefusedAndClaimsCutToTheCells)
{
    const QString corpus = QStringLiteral(PRAVLEN_FUZZ_CORPUS "/xls/");
    EXPECT_EQ(workbook::OpenXls(corpus + QStringLiteral("xls-dirname-length-ffff.xls")), nullptr);
    CVeskExcel excel;
    EXPECT_FALSE(excel.Open(corpus + QStringLiteral("xls-dirname-length-ffff.xls")));

    auto book = workbook::OpenXls(corpus + QStringLiteral("xls-dimensions-max.xls"));
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->SelectSheet(0));
    EXPECT_LE(book->RowCount(), 4);
    EXPECT_LE(book->ColumnCount(), 3);
    EXPECT_GT(book->RowCount() * book->ColumnCount(), 0);
}

// Runs of blanks between sheet elements and a shared string far past a cell's length stream
// through: the cells read, the long text cut to a cell's length.
TEST(WorkbookReader, HugeXmlRunsAreCutAsTheyStream)
{
    const QString folder = testenv::Path(QStringLiteral("bombs"));
    QProcess make;
    make.start(QStringLiteral("python3"), {QStringLiteral(PRAVLEN_FUZZ_CORPUS "/../xlsx_bombs.py"), folder, QStringLiteral("3")});
    ASSERT_TRUE(make.waitForFinished(-1));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().constData();

    auto blanks = workbook::OpenXlsx(folder + QStringLiteral("/blanks.xlsx"));
    ASSERT_NE(blanks, nullptr);
    ASSERT_TRUE(blanks->SelectSheet(0));
    EXPECT_EQ(blanks->RowCount(), 1);
    EXPECT_EQ(blanks->Cell(1, 1), QStringLiteral("甲"));

    auto longText = workbook::OpenXlsx(folder + QStringLiteral("/longtext.xlsx"));
    ASSERT_NE(longText, nullptr);
    ASSERT_TRUE(longText->SelectSheet(0));
    EXPECT_EQ(longText->Cell(1, 1), QString(workbook::kMaxCellChars, u'x'));
    EXPECT_EQ(longText->Cell(1, 2), QStringLiteral("13800138000"));
}
