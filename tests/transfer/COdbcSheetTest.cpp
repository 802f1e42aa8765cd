#include "TestEnv.h"

#include "transfer/COdbcSheet.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Reads a workbook with Debian's xlrd: {"sheets": [names], "rows": [[cell texts]],
// "types": [[xlrd cell types]]} of the first sheet.
QJsonObject ReadWithXlrd(const QString& path)
{
    static const char* script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
types = [[sheet.cell_type(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
print(json.dumps({"sheets": book.sheet_names(), "rows": rows, "types": types}))
)";
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), path});
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QList<QStringList> Rows(const QJsonObject& book)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : book.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

QString Utf16File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

TEST(COdbcSheetWorkbook, CellsReadBackByXlrdAsTextWithChineseAndLimits)
{
    const QString path = testenv::Path(QStringLiteral("电话记录.xls"));
    const QString longText = QString(254, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    COdbcSheet sheet(path, QStringLiteral("电话记录"), false);
    ASSERT_TRUE(sheet.IsWorkbook());
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.SetTitles({QStringLiteral(" 序号"), QStringLiteral("时间"), QStringLiteral("内容")}, false));
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("1"), QStringLiteral("2024-01-05 12:30:00"), QStringLiteral("=1+1")}));
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("007"), QString(), QStringLiteral("it's \"quoted\"; 张三')--")}));
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("3"), QStringLiteral("短信平台"), longText}));
    ASSERT_TRUE(sheet.PutRow({QStringLiteral("4")}));   // shorter rows leave the rest empty
    EXPECT_FALSE(QFile::exists(path)) << "batch mode writes nothing before WriteAll";
    ASSERT_TRUE(sheet.WriteAll()) << sheet.GetLastMessage().toStdString();
    EXPECT_EQ(sheet.GetTruncatedCells(), 1);

    const QJsonObject book = ReadWithXlrd(path);
    EXPECT_EQ(book.value(QStringLiteral("sheets")).toArray().at(0).toString(), QStringLiteral("电话记录"));
    const QList<QStringList> rows = Rows(book);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], QStringList({QStringLiteral(" 序号"), QStringLiteral("时间"), QStringLiteral("内容")}));
    EXPECT_EQ(rows[1], QStringList({QStringLiteral("1"), QStringLiteral("2024-01-05 12:30:00"), QStringLiteral("=1+1")}));
    EXPECT_EQ(rows[2], QStringList({QStringLiteral("007"), QString(), QStringLiteral("it's \"quoted\"; 张三')--")}));
    // Cut to 255 characters without splitting the surrogate pair that straddles the limit.
    EXPECT_EQ(rows[3][2], QString(254, QLatin1Char('x')));
    EXPECT_EQ(rows[4], QStringList({QStringLiteral("4"), QString(), QString()}));
    // Every cell is text (xlrd type 1) or empty (0): nothing became a number or a formula.
    const QJsonArray types = book.value(QStringLiteral("types")).toArray();
    EXPECT_EQ(types.at(1).toArray().at(0).toInt(), 1);
    EXPECT_EQ(types.at(1).toArray().at(2).toInt(), 1);
    EXPECT_EQ(types.at(2).toArray().at(1).toInt(), 0);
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
    for (int i = 1; i < COdbcSheet::kMaxWorkbookRows; ++i) {
        const QString n = QString::number(i);
        ASSERT_TRUE(sheet.PutRow({QStringLiteral("张三") + n, QStringLiteral("1380000") + n, note + n, n + note}));
    }
    EXPECT_FALSE(sheet.PutRow({QStringLiteral("one too many")}));
    EXPECT_TRUE(sheet.GetLastMessage().contains(QStringLiteral("65536")));
    ASSERT_TRUE(sheet.WriteAll()) << sheet.GetLastMessage().toStdString();
    EXPECT_GT(QFileInfo(path).size(), 8 * 1024 * 1024);

    const QList<QStringList> rows = Rows(ReadWithXlrd(path));
    ASSERT_EQ(rows.size(), COdbcSheet::kMaxWorkbookRows);
    EXPECT_EQ(rows[0][3], QStringLiteral("地址"));
    for (int i : {1, 2, 1000, 40000, 65535}) {
        const QString n = QString::number(i);
        EXPECT_EQ(rows[i], QStringList({QStringLiteral("张三") + n, QStringLiteral("1380000") + n, note + n, n + note}));
    }
}

TEST(COdbcSheetWorkbook, RefusalsOfTheWorkbookMode)
{
    const QString path = testenv::Path(QStringLiteral("dup.XLS"));
    COdbcSheet sheet(path, QStringLiteral("s"), false);
    EXPECT_TRUE(sheet.IsWorkbook());
    sheet.BeginBatch();
    EXPECT_FALSE(sheet.PutRow({QStringLiteral("a")}));
    EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("没有列头，首先要加入列头\n"));
    EXPECT_FALSE(sheet.SetTitles({QStringLiteral("时间"), QStringLiteral("号码"), QStringLiteral("时间")}));
    EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("首行列头字段重复:时间\n"));
    EXPECT_FALSE(sheet.WriteAll());
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(sheet.SetTitles({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(sheet.PutRow({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("列数大于表格中总列数\n"));
    QStringList wide;
    for (int i = 0; i < 257; ++i)
        wide.append(QString::number(i));
    EXPECT_FALSE(sheet.SetTitles(wide, true));
    ASSERT_TRUE(sheet.WriteAll());
    // Once the sheet exists its titles can grow but not shrink.
    EXPECT_FALSE(sheet.SetTitles({QStringLiteral("a")}, true));
    EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("新列头数不能小于原列头数"));
    EXPECT_FALSE(sheet.SetTitles({QStringLiteral("b")}, false));
    EXPECT_EQ(sheet.GetLastMessage(), QStringLiteral("首行列头字段重复:b\n"));

    // A workbook that is already there (not made by this object) is never overwritten.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    COdbcSheet again(path, QStringLiteral("s"), false);
    again.SetTitles({QStringLiteral("x")});
    EXPECT_FALSE(again.WriteAll());
    const QByteArray after = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after);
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
        ASSERT_TRUE(sheet.PutRow({QStringLiteral("e"), QStringLiteral("f")}, 5));   // pads rows 4
        EXPECT_EQ(sheet.GetRowCount(), 5);
        ASSERT_TRUE(sheet.WriteAll());
    }
    EXPECT_EQ(Utf16File(path), QStringLiteral("\"姓名\",\"号码\"\r\n\"a\",\"b\"\r\n\"只有一个\"\r\n\"\",\"\"\r\n\"e\",\"f\"\r\n"));

    COdbcSheet back(path, QStringLiteral(","), false);
    EXPECT_EQ(back.GetRowCount(), 5);
    EXPECT_EQ(back.GetColumnCount(), 2);
    QStringList titles;
    back.GetTitles(titles);
    EXPECT_EQ(titles, QStringList({QStringLiteral("姓名"), QStringLiteral("号码")}));
    QStringList values;
    ASSERT_TRUE(back.GetRow(values, 3));
    EXPECT_EQ(values, QStringList({QStringLiteral("只有一个")}));
    ASSERT_TRUE(back.GetRow(values));   // the next row
    EXPECT_EQ(values, QStringList({QString(), QString()}));
    EXPECT_FALSE(back.GetRow(values, 9));
    EXPECT_EQ(back.GetLastMessage(), QStringLiteral("指定行大于表格中总行数\n"));

    // Without batch mode every change is written at once; titles are added behind.
    ASSERT_TRUE(back.SetTitles({QStringLiteral("备注")}, false));
    COdbcSheet third(path, QStringLiteral(","), false);
    third.GetTitles(titles);
    EXPECT_EQ(titles, QStringList({QStringLiteral("姓名"), QStringLiteral("号码"), QStringLiteral("备注")}));
}

TEST(COdbcSheetText, XlsxNameIsTextWithTheSheetNameAsSeparator)
{
    const QString path = testenv::Path(QStringLiteral("a.xlsx"));
    COdbcSheet sheet(path, QStringLiteral("|"), false);
    EXPECT_FALSE(sheet.IsWorkbook());
    ASSERT_TRUE(sheet.SetTitles({QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(Utf16File(path), QStringLiteral("\"x\"|\"y\"\r\n"));
}
