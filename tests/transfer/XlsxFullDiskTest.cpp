// An .xlsx workbook written on a real full disk: the library's own writes (its scratch files,
// its zip container) fail there without a word, so what it wrote is read back before it is put
// in place.
#include "lib/SmallDisk.h"

#include "transfer/XlsxWriter.h"
#include "transfer/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// 3,000 rows of numbers, names and a text, the title row first.
std::vector<foundation::TextRow> ThreeThousandRows()
{
    std::vector<foundation::TextRow> rows;
    rows.emplace_back(QStringList{QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("内容")});
    for (int i = 1; i < 3000; ++i)
        rows.emplace_back(QStringList{QStringLiteral("1380013%1").arg(i, 4, 10, QLatin1Char('0')),
                                      QStringLiteral("客户%1").arg(i),
                                      QStringLiteral("第%1条：会议改到明天上午九点，请准时参加。").arg(i)});
    return rows;
}

}  // namespace

// Over an older export, with less and less room left: each run either puts the whole workbook
// in place (every row reads back) or keeps the old file byte for byte, tells the full disk and
// leaves nothing else on the disk.
TEST(XlsxFullDisk, AWorkbookTheDiskCannotHoldKeepsTheOldFileAndSaysSo)
{
    const auto OnDisk = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const std::vector<foundation::TextRow> rows = ThreeThousandRows();
    const QByteArray old = QByteArray("PK older export ").repeated(64);
    int whole = 0;
    int refused = 0;
    for (qint64 kib = 2560; kib >= 128; kib -= 96) {
        SCOPED_TRACE(testing::Message() << kib << " KiB");
        testenv::SmallDisk disk(kib * 1024);
        SMALL_DISK_OR_SKIP(disk);
        const QString path = disk.FilePath(QStringLiteral("导出.xlsx"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(old), old.size());
        }
        const transfer::SheetWriteResult result = transfer::WriteXlsxWorkbook(path, QStringLiteral("Sheet1"), rows);
        EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("导出.xlsx")});
        if (result.ok) {
            ++whole;
            const std::unique_ptr<workbook::Book> book = workbook::OpenXlsx(path);
            ASSERT_TRUE(book);
            ASSERT_TRUE(book->SelectSheet(0));
            EXPECT_EQ(book->RowCount(), 3000);
            EXPECT_EQ(book->Cell(3000, 3), QStringLiteral("第2999条：会议改到明天上午九点，请准时参加。"));
        } else {
            ++refused;
            EXPECT_TRUE(OnDisk(path) == old) << OnDisk(path).size() << " bytes";
            EXPECT_TRUE(result.error.contains(QStringLiteral("磁盘已满"))) << result.error.toStdString();
        }
    }
    // The room asked for spans both outcomes.
    EXPECT_GT(whole, 0);
    EXPECT_GT(refused, 0);
}
