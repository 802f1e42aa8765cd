#include "TestEnv.h"
#include "lib/XlrdReader.h"

#include "transfer/COdbcSheet.h"
#include "transfer/XlsWriter.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testenv::ReadWithXlrd;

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
    EXPECT_EQ(book.types.at(2), QList<int>({1, 0, 1}));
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

    const testenv::XlrdBook book = ReadWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    const QList<QStringList>& rows = book.rows;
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

TEST(COdbcSheetWorkbook, SheetNamesExcelAccepts)
{
    const QList<QPair<QString, QString>> cases{
        {QStringLiteral("电话记录"), QStringLiteral("电话记录")},
        {QStringLiteral("a/b\\c?d*e:f[g]"), QStringLiteral("a_b_c_d_e_f_g_")},
        {QStringLiteral("'quoted'"), QStringLiteral("_quoted_")},
        {QString(), QStringLiteral("Sheet1")},
        {QString(40, QLatin1Char('x')), QString(31, QLatin1Char('x'))},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(transfer::XlsSheetName(name), expected) << name.toStdString();
}
