// The number file as the server receives it: a Jet database the mdb tools read back.
#include "numfiles/NumberFileWriter.h"

#include "TestEnv.h"
#include "jet/MdbTools.h"
#include "lib/SmallDisk.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace numfiles;
using jettest::ExportRows;
using jettest::RunTool;

// Fills a store through the import filters, writes it and reads the file back with separate tools,
// so the result does not rest on the writer's own idea of the format.
TEST(NumberFileWriter, ImportedRowsAreExactlyTheFileRows)
{
    NumberStore store;
    // Duplicates are dropped and a message is required. The second row cleans to the first row's
    // number, so three of the four rows stay.
    const ImportFilters filters{true, true, {}};
    store.Add(QStringLiteral("+8613800138000"), QStringLiteral(" 你好，\"朋友\"，明天见 "), filters);
    store.Add(QStringLiteral("0086 13800138000"), QStringLiteral("重复"), filters);
    store.Add(QStringLiteral("13900139000"), QStringLiteral("it's, fine"), filters);
    // 600 characters are more than the 255 a Jet Text column can hold, so this row needs Msg to be
    // a real memo.
    store.Add(QStringLiteral("13700137000"), QString(QStringLiteral("长")).repeated(600), filters);
    const QString path = testenv::Path(QStringLiteral("MobileFile.dat"));
    QString error;
    ASSERT_TRUE(WriteNumberFile(store.Rows(), path, &error)) << error.toStdString();

    EXPECT_EQ(RunTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}).out, "Mobile\n");
    const QByteArray schema = RunTool(QStringLiteral("mdb-schema"), {path, QStringLiteral("access")}).out;
    EXPECT_TRUE(schema.contains("[Mobile]\t\t\tText (16)")) << schema.constData();
    EXPECT_TRUE(schema.contains("[Msg]\t\t\tMemo/Hyperlink (255)")) << schema.constData();
    EXPECT_TRUE(RunTool(QStringLiteral("mdb-schema"), {path, QStringLiteral("mysql")})
                    .out.contains("ALTER TABLE `Mobile` ADD INDEX `iMobile` (`Mobile`);"));
    QByteArray header;
    const auto rows = ExportRows(path, QStringLiteral("Mobile"), &header);
    // The export separates columns with \x1f and encloses text in \x1d, so the commas and quotes
    // in the messages cannot be taken for delimiters.
    EXPECT_EQ(header, "Mobile\x1fMsg");
    QList<QByteArray> expected;
    for (const NumberRow& r : store.Rows())
        expected.append("\x1d" + r.mobile.toUtf8() + "\x1d\x1f\x1d" + r.msg.toUtf8() + "\x1d");
    EXPECT_EQ(rows, expected);
    // Comparing with the store alone would also pass if both sides were empty or short, so the
    // count is fixed here.
    EXPECT_EQ(rows.size(), 3);
}

TEST(NumberFileWriter, TwoHundredThousandNumbersWithoutMessages)
{
    std::vector<NumberRow> rows;
    // The numbers run from 13000000000 to 13000199999, distinct and eleven digits long, which
    // gives the first and last rows checked below.
    for (int i = 0; i < 200000; ++i)
        rows.push_back({QString::number(13000000000LL + i), QString()});
    const QString path = testenv::Path(QStringLiteral("MobileFile.dat"));
    QString error;
    ASSERT_TRUE(WriteNumberFile(rows, path, &error)) << error.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("mdb-count"), {path, QStringLiteral("Mobile")}).out, "200000\n");
    const auto exported = ExportRows(path, QStringLiteral("Mobile"));
    ASSERT_EQ(exported.size(), 200000);
    // The missing message exports as nothing after \x1f, without the \x1d pair. The literal is
    // split because a hex escape takes in all hex digits that follow, and the number would become
    // part of it.
    EXPECT_EQ(exported.front(), "\x1d" "13000000000\x1d\x1f");
    EXPECT_EQ(exported.back(), "\x1d" "13000199999\x1d\x1f");
}

// A number file written over an older one on a disk that cannot hold it: the older file stays
// byte for byte, the failure names the full disk, and no draft is left on the disk.
TEST(NumberFileWriter, AFileTheDiskCannotHoldKeepsTheOldOne)
{
    // Each row has 11 digits and 17 characters of message. Even at one byte a character, 20000
    // rows need 560000 bytes, well over the disk's 262144, while the ten rows written first fit.
    std::vector<NumberRow> rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back({QString::number(13000000000LL + i), QStringLiteral("会议改到明天上午九点，请准时参加。")});
    testenv::SmallDisk disk(256 * 1024);
    SMALL_DISK_OR_SKIP(disk);
    const QString path = disk.FilePath(QStringLiteral("MobileFile.dat"));
    QString error;
    ASSERT_TRUE(WriteNumberFile({rows.begin(), rows.begin() + 10}, path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    // Measured with the old file in place, so an equal figure after the failed write shows that no
    // draft still takes up space.
    const qint64 free = disk.Free();

    EXPECT_FALSE(WriteNumberFile(rows, path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("磁盘已满"))) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
    EXPECT_TRUE(file.readAll() == old);
    EXPECT_EQ(disk.Free(), free);
    EXPECT_EQ(ExportRows(path, QStringLiteral("Mobile")).size(), 10);
}
