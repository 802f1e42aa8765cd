// The export files' writer: ANSI bytes with CR LF, characters the code page lacks as '?',
// and a file put in place only when the export finished.
#include "TestEnv.h"

#include "platform/CodePage.h"
#include "transfer/export/ExportText.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// The marker for a file that cannot be opened keeps a missing file apart from an empty one in the
// comparisons.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ExportText, LinesInTheCodePageWithUnmappableCharactersAsQuestionMarks)
{
    // The byte counts and the expected bytes below hold for GBK, so the test sets the code page
    // itself.
    ASSERT_TRUE(platform::SetAnsiCodePage("GBK"));
    const QString path = testenv::Path(QStringLiteral("lines.txt"));
    transfer::ExportTextFile file(path);
    ASSERT_TRUE(file.Open());
    file.BeginLine();
    file.AddField(QStringLiteral("中"));
    file.AddField(QStringLiteral("a\u0e01b"));
    // Lengths are in bytes written, line end included: 2 for 中, 1 for the comma, 3 for a?b and 2
    // for CR LF make 8.
    EXPECT_EQ(file.EndLine(), 8);
    EXPECT_EQ(file.WriteLine(u"plain"), 7);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadAll(path), QByteArray("\xd6\xd0,a?b\r\nplain\r\n"));
}

TEST(ExportText, EveryLineKeepsWhatTheCodePageHoldsAfterACharacterItLacks)
{
    ASSERT_TRUE(platform::SetAnsiCodePage("GBK"));
    const QString path = testenv::Path(QStringLiteral("after.txt"));
    const QStringList lines = {QStringLiteral("中国😀北京"), QStringLiteral("上海贸易公司"), QStringLiteral("Café Ltd"),
                               QStringLiteral("김철수,广州"), QStringLiteral("李四")};
    // Characters right behind an unmappable one must survive: 北京 after the emoji, the comma and 广州
    // after the Korean name.
    const QStringList written = {QStringLiteral("中国?北京"), QStringLiteral("上海贸易公司"), QStringLiteral("Café Ltd"),
                                 QStringLiteral("???,广州"), QStringLiteral("李四")};
    transfer::ExportTextFile file(path);
    ASSERT_TRUE(file.Open());
    for (const QString& line : lines)
        file.WriteLine(line);
    // One for the emoji, although it is two UTF-16 units, and three for the Korean name; the count
    // runs over all lines of the file.
    EXPECT_EQ(file.Unmapped(), 4);
    ASSERT_TRUE(file.Commit());
    QStringEncoder gbk("GBK");
    EXPECT_EQ(ReadAll(path), gbk.encode(written.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

TEST(ExportText, AnUnfinishedExportLeavesTheOldFileAsItWas)
{
    const QString path = testenv::Path(QStringLiteral("keep.txt"));
    {
        // The block closes the file, so the old content is on disk before the exports start.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    {
        transfer::ExportTextFile file(path);
        ASSERT_TRUE(file.Open());
        file.WriteLine(u"new");
        file.Cancel();
    }
    {
        transfer::ExportTextFile file(path);
        ASSERT_TRUE(file.Open());
        file.WriteLine(u"new");
        // destroyed without Commit
    }
    // Checked after both objects are gone: neither Cancel nor destruction may have put the new
    // text in place.
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    transfer::ExportTextFile missing(testenv::Path(QStringLiteral("no/folder/x.txt")));
    EXPECT_FALSE(missing.Open());
}

// The dot is looked for in the file name alone: in /a.d/b it belongs to the folder, so the
// extension is still added.
TEST(ExportText, DefaultExtensionOnlyForNamesWithout)
{
    EXPECT_EQ(transfer::WithDefaultExtension(QStringLiteral("/a/b"), QStringLiteral("csv")), QStringLiteral("/a/b.csv"));
    EXPECT_EQ(transfer::WithDefaultExtension(QStringLiteral("/a.d/b.txt"), QStringLiteral("csv")), QStringLiteral("/a.d/b.txt"));
    EXPECT_EQ(transfer::WithDefaultExtension(QStringLiteral("/a.d/b"), QStringLiteral("txt")), QStringLiteral("/a.d/b.txt"));
}

}  // namespace
