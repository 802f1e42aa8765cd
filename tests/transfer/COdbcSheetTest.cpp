/*
 * Drives COdbcSheet through its two kinds of output, workbooks (.xls and .xlsx) and delimited
 * UTF-16 text, and checks the files it leaves on disk. The usual path is to construct a sheet on a
 * path in the test's folder, call BeginBatch, SetTitles, PutRow per row and WriteAll, then read
 * the result back. Workbooks are read back by xlrd or openpyxl, and text by a second COdbcSheet,
 * raw UTF-16 or Python's csv module, so a mistake shared by writer and reader still shows. Some
 * tests compare the whole folder listing, so they need a folder that starts empty. The last two
 * cases call DelimitedReader and WorkbookSheetName directly.
 */
#include "lib/OpenpyxlReader.h"
#include "TestEnv.h"
#include "lib/XlrdReader.h"

#include "transfer/COdbcSheet.h"
#include "transfer/DelimitedText.h"
#include "transfer/SheetFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using testenv::ReadWithXlrd;

// Compared after masking with kAccessBits, so an execute bit for the owner or any bit for group or
// others makes the comparison fail.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Only the owner may read or write (Qt's "User" bits repeat the owner's for the caller).
constexpr int kAccessBits = 0x7077;

// The files of the test's data folder: nothing but what a test wrote may be left there.
QStringList FolderFiles()
{
    // Hidden and system entries are included so that a leftover temporary file with a dot in front
    // shows up too. Sorting by name lets the result be compared with a literal list.
    return QDir(testenv::Home()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The raw content, for before-and-after comparison. A file that cannot be opened gives the same
// empty array as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's bytes taken as UTF-16 units in the machine's own order, which matches the UTF-16LE
// files on a little-endian host. Nothing is stripped, so a byte order mark would stay as the first
// character and break the comparison with the expected text.
QString Utf16File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The length is in characters, hence the division by 2; an odd last byte is dropped.
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

TEST(COdbcSheetWorkbook, CellsReadBackByXlrdAsTextWithChineseAndLimits)
{
    const QString path = testenv::Path(QStringLiteral("电话记录.xls"));
    // 254 + 2 + 4 = 260 UTF-16 units. Unit 255 is the first half of the emoji, so a plain cut at
    // 255 would leave half a pair; the cell has to end at 254.
    const QString longText = QString(254, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    COdbcSheet sheet(path, QStringLiteral("电话记录"), false);
    ASSERT_TRUE(sheet.IsWorkbook());
    sheet.BeginBatch();
    // With false the titles are added behind those already there, which on a new sheet makes them
    // the first ones. The space in front of the first title must survive.
    ASSERT_TRUE(sheet.SetTitles({QStringLiteral(" 序号"), QStringLiteral("时间"), QStringLiteral("内容")}, false));
    // A date, a formula and, in the next row, a number with leading zeros: values that would
    // change if the writer let the cell type follow the text.
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("1"), QStringLiteral("2024-01-05 12:30:00"), QStringLiteral("=1+1")}));
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("007"), QString(), QStringLiteral("it's \"quoted\"; 张三')--")}));
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("3"), QStringLiteral("短信平台"), longText}));
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("4")}));   // shorter rows leave the rest empty
    EXPECT_FALSE(QFile::exists(path)) << "batch mode writes nothing before WriteAll";
    ASSERT_TRUE(sheet.WriteAll()) << sheet.GetLastMessage().toStdString();
    // Counts cells that were cut, not characters lost: longText is the one value over the limit.
    EXPECT_EQ(sheet.GetTruncatedCells(), 1);

    const testenv::XlrdBook book = ReadWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheetNames, QStringList({QStringLiteral("电话记录")}));
    const QList<QStringList>& rows = book.rows;
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QStringList({QStringLiteral(" 序号"), QStringLiteral("时间"), QStringLiteral("内容")}));
    EXPECT_EQ(rows[1], QStringList({QStringLiteral("1"), QStringLiteral("2024-01-05 12:30:00"), QStringLiteral("=1+1")}));
    EXPECT_EQ(rows[2], QStringList({QStringLiteral("007"), QString(), QStringLiteral("it's \"quoted\"; 张三')--")}));
    // Cut to 255 characters without splitting the surrogate pair that straddles the limit.
    EXPECT_EQ(rows[3][2], QString(254, QLatin1Char('x')));
    EXPECT_EQ(rows[4], QStringList({QStringLiteral("4"), QString(), QString()}));
    // Every cell is text (xlrd type 1) or empty (0): nothing became a number or a formula.
    EXPECT_EQ(book.types.at(1), QList<int>({1, 1, 1}));
    // The null string in the middle becomes an empty cell, while 007 beside it stays text.
    EXPECT_EQ(book.types.at(2), QList<int>({1, 0, 1}));
    EXPECT_EQ(QFile(path).permissions() & kAccessBits, kOwnerOnly);
    EXPECT_EQ(FolderFiles(), QStringList({QStringLiteral("电话记录.xls")}));
}

TEST(COdbcSheetWorkbook, FullSheetOfLongChineseRowsAndTheRowLimit)
{
    // 65,536 rows of distinct Chinese texts make a stream of about 20 MB: the shared
    // strings run over many CONTINUE records and the container needs DIFAT sectors.
    const QString path = testenv::Path(QStringLiteral("big.xls"));
    COdbcSheet sheet(path, QStringLiteral("Sheet1"), false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.SetTitles({QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("备注"), QStringLiteral("地址")}));
    const QString note = QStringLiteral("北京市海淀区中关村大街第一百号院");
    // The titles take the first of the 65,536 rows, so the loop adds 65,535 and fills the sheet
    // exactly.
    for (int i = 1; i < COdbcSheet::kMaxWorkbookRows; ++i) {
        const QString n = QString::number(i);
        ASSERT_TRUE(sheet.PutRow({QStringLiteral("张三") + n, QStringLiteral("1380000") + n, note + n, n + note}));
    }
    // The refused row must not spoil the batch: WriteAll still succeeds afterwards and the row
    // count read back is unchanged.
    EXPECT_FALSE(sheet.PutRow({QStringLiteral("one too many")}));
    EXPECT_TRUE(sheet.GetLastMessage().contains(QStringLiteral("65536")));
    ASSERT_TRUE(sheet.WriteAll()) << sheet.GetLastMessage().toStdString();
    // The container's header lists 109 allocation sectors. With 512-byte sectors each one maps 128
    // sectors, so the header alone reaches 109 * 128 * 512 = 7,143,424 bytes. A file above 8 MiB
    // is past that point and proves the DIFAT path was taken.
    EXPECT_GT(QFileInfo(path).size(), 8 * 1024 * 1024);

    const testenv::XlrdBook book = ReadWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QList<QStringList>& rows = book.rows;
    ASSERT_EQ(rows.size(), COdbcSheet::kMaxWorkbookRows);
    EXPECT_EQ(rows[0][3], QStringLiteral("地址"));
    // Samples from the start, the middle and the very last row. Row 0 holds the titles, so row i
    // carries the texts built from i.
    for (int i : {1, 2, 1000, 40000, 65535}) {
        const QString n = QString::number(i);
        EXPECT_EQ(rows[i], QStringList({QStringLiteral("张三") + n, QStringLiteral("1380000") + n, note + n, n + note}));
    }
}

TEST(COdbcSheetXlsx, CellsReadBackByOpenpyxlAsTextWithChineseAndLimits)
{
    const QString path = testenv::Path(QStringLiteral("电话记录.xlsx"));
    // Longer than a cell holds, with a surrogate pair straddling the limit.
    const QString longText = QString(32766, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    const QStringList titles{QStringLiteral(" 序号"), QStringLiteral("时间"), QStringLiteral("内容"), QStringLiteral("备注")};
    // Each row targets one risk: texts that look like numbers or formulas, XML markup and
    // blank-only cells, control characters and escapes, characters XML 1.0 does not allow (U+FFFF,
    // U+FFFE), and a short row.
    const QList<QStringList> rows{
        {QStringLiteral("1"), QStringLiteral("2024-01-05 12:30:00"), QStringLiteral("=1+1"), QStringLiteral("1e5")},
        {QStringLiteral("007"), QString(), QStringLiteral("it's \"quoted\"; <张三> & ')--"), QStringLiteral("  ")},
        // Line breaks, a tab, control characters and texts that look like the format's escapes.
        {QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("tab\there"), QStringLiteral("bell\x07 esc\x1b"),
         QStringLiteral("_x0041_ _X0041_ _x00zz_ __x0042__")},
        {QString::fromUtf8("\xF0\x9F\x98\x80表情"), QString(QChar(0xFFFF)) + QChar(0xFFFE), longText},
        {QStringLiteral("4")},   // shorter rows leave the rest empty
    };
    COdbcSheet sheet(path, QStringLiteral("电话记录"), false);
    ASSERT_TRUE(sheet.IsWorkbook());
    // The limits depend on the file's extension: the .xls sheet above stops at 65,536 rows and 255
    // characters.
    EXPECT_EQ(sheet.GetMaxRows(), 1048576);
    EXPECT_EQ(sheet.GetMaxCellChars(), 32767);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.SetTitles(titles, false));
    for (const QStringList& row : rows)
        ASSERT_TRUE(sheet.PutRow(row));
    EXPECT_FALSE(QFile::exists(path)) << "batch mode writes nothing before WriteAll";
    ASSERT_TRUE(sheet.WriteAll()) << sheet.GetLastMessage().toStdString();
    // longText has 32766 + 2 + 4 = 32772 units against a limit of 32767; the other cells fit.
    EXPECT_EQ(sheet.GetTruncatedCells(), 1);
    EXPECT_EQ(QFile(path).permissions() & kAccessBits, kOwnerOnly);
    EXPECT_EQ(FolderFiles(), QStringList({QStringLiteral("电话记录.xlsx")})) << "no temporary file is left";

    const testenv::OpenpyxlBook book = testenv::ReadWithOpenpyxl(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheetNames, QStringList({QStringLiteral("电话记录")}));
    ASSERT_EQ(book.rows.size(), 6);
    EXPECT_EQ(book.rows[0], titles);
    // Row r of the input is row r + 1 of the sheet, behind the titles. These three must match
    // exactly: _x0041_ has to come back as those seven characters, not as the letter A, and \r\n,
    // \r and \n must stay distinct.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(book.rows[r + 1], rows[r]) << r;
    // The third cell of this row was cut, so it is left out here and checked on its own below.
    EXPECT_EQ(book.rows[4].mid(0, 2), rows[3].mid(0, 2));
    EXPECT_EQ(book.rows[4][2], QString(32766, QLatin1Char('x')));
    EXPECT_EQ(book.rows[5], QStringList({QStringLiteral("4"), QString(), QString(), QString()}));
    // Every cell is text: nothing became a number or a formula.
    EXPECT_EQ(book.types[1], QStringList({"s", "s", "s", "s"}));
    // An empty cell has no type, but the cell of two spaces is still a string and must not be
    // taken for an empty one.
    EXPECT_EQ(book.types[2], QStringList({"s", "", "s", "s"}));
}

TEST(COdbcSheetXlsx, AFullSheetOfTheFormatAndTheRowLimit)
{
    const QString path = testenv::Path(QStringLiteral("big.xlsx"));
    COdbcSheet sheet(path, QStringLiteral("Sheet1"), false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.SetTitles({QStringLiteral("号码"), QStringLiteral("序号")}));
    const int last = sheet.GetMaxRows();
    // Counts in sheet rows: the titles are row 1, so the data runs from 2 up to and including the
    // limit, and each row holds its own row number.
    for (int i = 2; i <= last; ++i)
        ASSERT_TRUE(sheet.PutRow({QStringLiteral("1380000%1").arg(i), QString::number(i)}));
    EXPECT_FALSE(sheet.PutRow({QStringLiteral("one too many")}));
    EXPECT_TRUE(sheet.GetLastMessage().contains(QStringLiteral("1048576")));
    ASSERT_TRUE(sheet.WriteAll()) << sheet.GetLastMessage().toStdString();

    const testenv::OpenpyxlBook book = testenv::ReadWithOpenpyxl(path, true);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.maxRow, last);
    EXPECT_EQ(book.maxColumn, 2);
    EXPECT_EQ(book.lastRowNumber, last);
    // The last row was written with i = 1048576, so 1380000 followed by that number gives
    // 13800001048576. A lost or shifted row would show here.
    EXPECT_EQ(book.lastRow, QStringList({QStringLiteral("13800001048576"), QStringLiteral("1048576")}));
}

TEST(COdbcSheetWorkbook, RefusalsOfTheWorkbookMode)
{
    // The upper-case extension shows that a workbook is recognised whatever the case of its name.
    for (const QString& name : {QStringLiteral("dup.XLS"), QStringLiteral("dup.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = testenv::Path(name);
        COdbcSheet sheet(path, QStringLiteral("s"), false);
        EXPECT_TRUE(sheet.IsWorkbook());
        sheet.BeginBatch();
        EXPECT_FALSE(sheet.PutRow({QStringLiteral("a")}));
        EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("没有列头，首先要加入列头\n"));
        // A refused title list is not kept in part: the sheet still has no titles, so the WriteAll
        // below has nothing to write and fails without creating the file.
        EXPECT_FALSE(sheet.SetTitles({QStringLiteral("时间"), QStringLiteral("号码"), QStringLiteral("时间")}));
        EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("首行列头字段重复:时间\n"));
        EXPECT_FALSE(sheet.WriteAll());
        EXPECT_FALSE(QFile::exists(path));

        // The same object stays usable after its refusals; no reset is needed before valid titles
        // are set.
        ASSERT_TRUE(sheet.SetTitles({QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_FALSE(sheet.PutRow({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("列数大于表格中总列数\n"));
        QStringList wide;
        // The loop runs up to and including the limit, which makes one title more than the sheet
        // can hold.
        for (int i = 0; i <= sheet.GetMaxColumns(); ++i)
            wide.append(QString::number(i));
        // The refusal must leave a and b in place. The checks after WriteAll rely on it: one title
        // is fewer than two, and b is a duplicate.
        EXPECT_FALSE(sheet.SetTitles(wide, true));
        EXPECT_TRUE(sheet.GetLastMessage().contains(QString::number(sheet.GetMaxColumns())));
        ASSERT_TRUE(sheet.WriteAll());
        // Once the sheet exists its titles can grow but not shrink.
        EXPECT_FALSE(sheet.SetTitles({QStringLiteral("a")}, true));
        EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("新列头数不能小于原列头数"));
        EXPECT_FALSE(sheet.SetTitles({QStringLiteral("b")}, false));
        EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("首行列头字段重复:b\n"));

        // A workbook that is already there (not made by this object) is never overwritten.
        const QByteArray before = FileBytes(path);
        // This object is not in batch mode, so SetTitles already tries to write; its result is
        // left unchecked. What counts is that WriteAll fails and the bytes stay the same.
        COdbcSheet again(path, QStringLiteral("s"), false);
        again.SetTitles({QStringLiteral("x")});
        EXPECT_FALSE(again.WriteAll());
        EXPECT_EQ(FileBytes(path), before);

        // A file that cannot be made is an error, and nothing is left behind.
        COdbcSheet nowhere(testenv::Path(QStringLiteral("missing/") + name), QStringLiteral("s"), false);
        EXPECT_FALSE(nowhere.SetTitles({QStringLiteral("x")}));   // written at once without batch mode
        EXPECT_FALSE(nowhere.GetLastMessage().isEmpty());
    }
    // The refused writes of both rounds added no file, not even a temporary one.
    EXPECT_EQ(FolderFiles(), QStringList({QStringLiteral("dup.XLS"), QStringLiteral("dup.xlsx")}));
}

TEST(COdbcSheetText, QuotedUtf16LinesAndReadingBack)
{
    const QString path = testenv::Path(QStringLiteral("list.csv"));
    {
        COdbcSheet sheet(path, QStringLiteral(","), false);
        EXPECT_FALSE(sheet.IsWorkbook());
        sheet.BeginBatch();
        ASSERT_TRUE(sheet.SetTitles({QStringLiteral("姓名"), QStringLiteral("号码")}));
        ASSERT_TRUE(sheet.PutRow({QStringLiteral("a"), QStringLiteral("b")}));
        ASSERT_TRUE(sheet.PutRow({QStringLiteral("只有一个")}));
        // Row numbers start at 1 and include the titles, so this row is number 5. Rows 1 to 3 are
        // taken, and the gap at 4 is filled with an empty row.
        ASSERT_TRUE(sheet.PutRow({QStringLiteral("e"), QStringLiteral("f")}, 5));   // pads rows 4
        EXPECT_EQ(sheet.GetRowCount(), 5);
        ASSERT_TRUE(sheet.WriteAll());
    }
    // The padding row has a quoted empty value for each column, while the short row keeps its
    // single value and is not widened.
    EXPECT_EQ(Utf16File(path), QStringLiteral("\"姓名\",\"号码\"\r\n\"a\",\"b\"\r\n\"只有一个\"\r\n\"\",\"\"\r\n\"e\",\"f\"\r\n"));

    // Constructing the object on an existing text file loads it, so the counts are known before
    // any other call.
    COdbcSheet back(path, QStringLiteral(","), false);
    EXPECT_EQ(back.GetRowCount(), 5);
    EXPECT_EQ(back.GetColumnCount(), 2);
    QStringList titles;
    back.GetTitles(titles);
    EXPECT_EQ(titles, QStringList({QStringLiteral("姓名"), QStringLiteral("号码")}));
    QStringList values;
    // Reading by number also moves the current row: the call below without a number goes on to row
    // 4.
    ASSERT_TRUE(back.GetRow(values, 3));
    EXPECT_EQ(values, QStringList({QStringLiteral("只有一个")}));
    ASSERT_TRUE(back.GetRow(values));   // the next row
    EXPECT_EQ(values, QStringList({QString(), QString()}));
    EXPECT_FALSE(back.GetRow(values, 9));
    EXPECT_EQ(back.GetLastMessage(), QStringLiteral("指定行大于表格中总行数\n"));

    // Without batch mode every change is written at once; titles are added behind.
    ASSERT_TRUE(back.SetTitles({QStringLiteral("备注")}, false));
    COdbcSheet third(path, QStringLiteral(","), false);
    // The list still holds the two titles from before; GetTitles must replace them, not append to
    // them.
    third.GetTitles(titles);
    EXPECT_EQ(titles, QStringList({QStringLiteral("姓名"), QStringLiteral("号码"), QStringLiteral("备注")}));
}

// The rows of a delimited UTF-16LE file as Python's csv module reads them.
QList<QStringList> ReadWithPythonCsv(const QString& path, const QString& separator)
{
    static const char* script = R"(
import csv, json, sys
with open(sys.argv[1], encoding="utf-16-le", newline="") as f:
    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))
)";
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path, separator});
    QList<QStringList> rows;
    // Waits without a time limit. If Python does not start or the script fails, the result is an
    // empty list, which cannot equal the caller's rows and so fails the test.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

TEST(COdbcSheetText, ValuesHoldingTheSeparatorQuotesOrLineBreaksReadBackWhole)
{
    const QList<QStringList> rows{
        {QStringLiteral("姓名"), QStringLiteral("备注")},
        {QStringLiteral("a,b"), QStringLiteral("say \"hi\"")},
        {QStringLiteral("only,one")},   // a single value holding the separator
        {QStringLiteral("\""), QString()},
        {QStringLiteral("line1\r\nline2"), QStringLiteral("x\",\"y")},
        {QStringLiteral("\"quoted\""), QStringLiteral("tail\"")},
        {QStringLiteral("||"), QStringLiteral("\t|")},
        {QStringLiteral("lone\rcr"), QStringLiteral("\n")},
    };
    for (const QString& separator : {QStringLiteral(","), QStringLiteral("\t"), QStringLiteral("||")}) {
        SCOPED_TRACE(separator.toStdString());
        // Named by the separator's code, so that each round has its own file: list44.txt for the
        // comma, list9.txt for the tab and list0.txt for the two-character separator.
        const QString path = testenv::Path(QStringLiteral("list%1.txt").arg(separator.size() == 1 ? separator.at(0).unicode() : 0));
        {
            COdbcSheet sheet(path, separator, false);
            sheet.BeginBatch();
            ASSERT_TRUE(sheet.SetTitles(rows[0]));
            for (qsizetype r = 1; r < rows.size(); ++r)
                ASSERT_TRUE(sheet.PutRow(rows[r]));
            ASSERT_TRUE(sheet.WriteAll());
        }
        EXPECT_EQ(QFile(path).permissions() & kAccessBits, kOwnerOnly);
        COdbcSheet back(path, separator, false);
        // Line breaks inside quoted values must not count as row ends, or there would be more than
        // the 8 rows written.
        ASSERT_EQ(back.GetRowCount(), rows.size());
        QStringList values;
        for (int r = 1; r <= back.GetRowCount(); ++r) {
            ASSERT_TRUE(back.GetRow(values, r));
            // The null string written in the fourth row reads back as an empty one; Qt compares
            // the two as equal.
            EXPECT_EQ(values, rows[r - 1]) << r;
        }
        // Python's csv module accepts a delimiter of one character only, so the || file is checked
        // by its raw text below.
        if (separator.size() == 1) {   // delimited text as other programs read it
            EXPECT_EQ(ReadWithPythonCsv(path, separator), rows);
        }
    }
    // Section 1 is the second line, rows[1]. It shows the quotes inside a value doubled and a
    // comma left alone when it is not the separator.
    EXPECT_EQ(Utf16File(testenv::Path(QStringLiteral("list0.txt"))).section(QStringLiteral("\r\n"), 1, 1),
              QStringLiteral("\"a,b\"||\"say \"\"hi\"\"\""));
}

TEST(DelimitedReader, LinesOfEarlierFilesAndOtherPrograms)
{
    struct Case {
        QString text;
        QString separator;
        QList<QStringList> rows;
    };
    // Unquoted, quoted and mixed values share one reader. A blank line is a row with one empty
    // value, the last line break opens no further row, and with an empty separator the whole line
    // is one value. In "say "hi" now" the inner quotes are followed by neither separator nor line
    // end, so they do not close the value.
    const QList<Case> cases{
        {QStringLiteral("\"a\",\"b\"\r\n\"c\"\r\n"), QStringLiteral(","), {{"a", "b"}, {"c"}}},
        {QStringLiteral("a,b\nc"), QStringLiteral(","), {{"a", "b"}, {"c"}}},
        {QStringLiteral("\"a\",b,\"\"\n"), QStringLiteral(","), {{"a", "b", ""}}},
        // Quotes inside values, written before they were doubled.
        {QStringLiteral("\"say \"hi\" now\",\"x\"\r\n"), QStringLiteral(","), {{"say \"hi\" now", "x"}}},
        {QStringLiteral("\r\n\r\n"), QStringLiteral(","), {{""}, {""}}},
        {QStringLiteral("\"a\"\r"), QStringLiteral(","), {{"a"}}},
        {QStringLiteral("\"x\"电话\"y\""), QStringLiteral("电话"), {{"x", "y"}}},
        // A quote that is never closed: the value is read as it stands.
        {QStringLiteral("\"abc,def\n\"g\n"), QStringLiteral(","), {{"\"abc", "def"}, {"\"g"}}},
        {QStringLiteral("a,b\n"), QString(), {{"a,b"}}},
    };
    for (const Case& c : cases) {
        transfer::DelimitedReader reader(c.text, c.separator);
        QList<QStringList> rows;
        QStringList values;
        // Next refills the same list for each line and returns false at the end of the text, so
        // the row has to be copied out before the next call.
        while (reader.Next(values))
            rows.append(values);
        EXPECT_EQ(rows, c.rows) << c.text.toStdString();
    }
}

TEST(COdbcSheetWorkbook, SheetNamesExcelAccepts)
{
    // The limit is 31 UTF-16 units. The flag takes 4, so 29 + 4 = 33 is too long, and a cut at 31
    // would keep one of its two halves; the name stops at 29. Likewise 30 + 2 = 32 would lose the
    // accent, so the e goes with it.
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("电话记录"), QStringLiteral("电话记录")},
        {QStringLiteral("a/b\\c?d*e:f[g]"), QStringLiteral("a_b_c_d_e_f_g_")},
        {QStringLiteral("'quoted'"), QStringLiteral("_quoted_")},
        {QString(), QStringLiteral("Sheet1")},
        {QString(40, QLatin1Char('x')), QString(31, QLatin1Char('x'))},
        // A name longer than a sheet's is cut before a character that does not fit whole.
        {QString(29, QLatin1Char('x')) + QStringLiteral("🇨🇳"), QString(29, QLatin1Char('x'))},
        {QString(30, QLatin1Char('x')) + QStringLiteral("e\u0301"), QString(30, QLatin1Char('x'))},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(transfer::WorkbookSheetName(name), expected) << name.toStdString();
}
