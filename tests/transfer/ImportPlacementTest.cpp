// Where the cells of an imported line land: the number, mobile, date and birthday rules,
// the cleaning of a text line, the column map, and whole lines of any length.
#include "TestEnv.h"
#include "lib/MarkedText.h"
#include "foundation/ReportSort.h"
#include "platform/CodePage.h"
#include "shell/WideField.h"
#include "transfer/import/ImportPlacement.h"
#include "transfer/import/ImportText.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace import;

namespace {

// Gives a missing date the word none, so that the table of cases can expect failures and dates in
// the same column.
QString DateText(const std::optional<SYSTEMTIME>& d)
{
    return d ? QString::asprintf("%04d-%02d-%02d", d->wYear, d->wMonth, d->wDay) : QStringLiteral("none");
}

}  // namespace

TEST(ImportPlacement, NumberAndMobileRules)
{
    // The prefixes +86, 0086 and 0 come off when a mobile number is left, whatever the zero flag
    // says. Other numbers keep their text and get a 0 in front if the flag is set and they do not
    // start with one. The mobile rule gives an empty text for anything that is not a mobile
    // number.
    const struct {
        const char16_t* text;
        bool zero;
        const char16_t* number;   // number rule, limit 31
        const char16_t* mobile;   // mobile rule, limit 23
    } cases[] = {
        {u"+8613800138000", false, u"13800138000", u"13800138000"},
        {u"008613800138000", true, u"13800138000", u"13800138000"},
        {u"013800138000", true, u"13800138000", u"13800138000"},
        {u"83456789", true, u"083456789", u""},
        {u"83456789", false, u"83456789", u""},
        {u"075512345678", true, u"075512345678", u""},
        {u"", true, u"", u""},   // an empty cell gets no lone 0
        {u"abc", true, u"0abc", u""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(NumberRule(text, 31, c.zero), QString::fromUtf16(c.number)) << text.toStdString();
        EXPECT_EQ(MobileRule(text, 23), QString::fromUtf16(c.mobile)) << text.toStdString();
    }
    // The 0 in front is cut back to the field.
    EXPECT_EQ(NumberRule(QString(31, u'5'), 31, true), QStringLiteral("0") + QString(30, u'5'));
}

TEST(ImportPlacement, DateAndBirthdayRules)
{
    // The birth date starts behind the first 6 digits. In 15 characters it is 900101 with 19 put
    // in front; in 18 it is 19900101. With fromId false an identity number gives no date, while
    // ordinary dates are read either way. Impossible days such as 1990.2.30 give none.
    const struct {
        const char* text;
        bool fromId;
        const char* date;
    } cases[] = {
        {"110101900101123", true, "1990-01-01"},      // 15-character identity number
        {"110101199001011234", true, "1990-01-01"},   // 18 characters
        {"110101199001011234", false, "none"},
        {"1990.1.2", false, "1990-01-02"},
        {"1990.1.2", true, "1990-01-02"},
        {"1990/3/4", false, "1990-03-04"},
        {"1990-03-04 12:30:00", false, "1990-03-04"},
        {"19900105", false, "1990-01-05"},
        {"1990010512345678", true, "none"},           // 16 characters: read unchanged
        {"12:30", false, "none"},
        {"1990.2.30", false, "none"},
        {"生日", false, "none"},
        {"", false, "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateText(BirthdayRule(QString::fromUtf8(c.text), c.fromId)), QLatin1String(c.date)) << c.text;
    // The report list reads the same dates.
    EXPECT_EQ(report::DateOfText(u"2024/1/5"), QDate(2024, 1, 5));
    EXPECT_EQ(report::DateOfText(u"20240105"), QDate(2024, 1, 5));
}

TEST(ImportPlacement, TextLineFieldsAreCleanedAndPlacedByTheFirstMappedDescriptor)
{
    ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("姓名"), 0), MakeImportField(QStringLiteral("性别"), 2),
                                MakeImportField(QStringLiteral("备注"), 12), MakeImportField(QStringLiteral("昵称"), 1)};
    fields[0].column = 0;
    fields[1].column = 1;
    fields[2].column = 2;
    fields[3].column = 0;   // the same column: the first descriptor wins
    // The map goes from a column to the number given to MakeImportField, not to the descriptor's
    // index: column 1 gives 2 although it is fields[1]. A column without a descriptor gives -1.
    const ColumnMap map = BuildColumnMap(fields, 4);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 2);
    EXPECT_EQ(map[3], -1);

    ImportRow row;
    ImportOptions text;
    // The comma between the quotes splits the cell like any other, so the third field is "a and
    // the rest falls into column 3, which is not mapped. Blanks and tabs around a cell are
    // dropped.
    PlaceTextLine(u"  张三\t ,男性朋友 , \"a,b\" \r\n", map, IMPORT_PERSONAL_BOOK, text, row);
    EXPECT_EQ(shell::GetWide(row.address.Name), QStringLiteral("张三"));
    EXPECT_EQ(shell::GetWide(row.address.NickName), QString());
    EXPECT_EQ(shell::GetWide(row.address.Sex), QStringLiteral("男性朋友"));
    EXPECT_EQ(shell::GetWide(row.address.BZ), QStringLiteral("\"a"));   // no quoting: quotes stay
    ImportOptions workbook;
    workbook.workbook = true;
    // The same cell as above, but marked as coming from a workbook: the sex is then cut to its
    // first character.
    PlaceTextLine(u"张三,男性朋友", map, IMPORT_PERSONAL_BOOK, workbook, row);
    EXPECT_EQ(shell::GetWide(row.address.Sex), QStringLiteral("男"));

    // A 61st field is never read; a cell longer than its field is cut.
    QString line = QStringLiteral("a");
    // Builds 61 fields, a and then f1 to f60, so the field at column n reads fn.
    for (int i = 1; i < 61; ++i)
        line += QStringLiteral(",f%1").arg(i);
    ImportFieldDesc last = MakeImportField(QStringLiteral("备注"), 12);
    // Column 59 is the 60th and last field that is read. Its value must be f59 alone, without the
    // surplus f60 attached.
    last.column = 59;
    PlaceTextLine(line, BuildColumnMap(&last, 1), IMPORT_PERSONAL_BOOK, text, row);
    EXPECT_EQ(shell::GetWide(row.address.BZ), QStringLiteral("f59"));
    // A different caption with the same number, 12, still lands in BZ.
    ImportFieldDesc note = MakeImportField(QStringLiteral("说明"), 12);
    note.column = 0;
    PlaceTextLine(QString(200, u'x'), BuildColumnMap(&note, 1), IMPORT_BLACKLIST, text, row);
    EXPECT_EQ(shell::GetWide(row.address.BZ), QString(63, u'x'));
}

TEST(ImportText, LinesAreReadWholeUpToTheLimitInEveryEncoding)
{
    platform::SetAnsiCodePage("GBK");
    const QString longLine = QStringLiteral("用,") + QString(2000, u'x') + QStringLiteral("\r\n");
    // Three lines: one far longer than the small limit below, one ended by a bare \n, and a last
    // one with no line end at all.
    const QString text = longLine + QString(100, u'y') + QStringLiteral("\n") + QStringLiteral("末");
    for (const testenv::TextForm& form : testenv::kTextForms) {
        SCOPED_TRACE(form.name);
        const platform::TextEncoding encoding = form.encoding;
        const QString path = testenv::WriteEncoded(testenv::FormFileName("lines", form, ".csv"), text, form);

        LineReader reader(1 << 20);
        ASSERT_TRUE(reader.Open(path));
        QString line;
        ASSERT_TRUE(reader.ReadLine(line));
        // The line end is part of what ReadLine returns, \r\n or \n as it stood in the file.
        EXPECT_EQ(line, longLine);
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line, QString(100, u'y') + u'\n');
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line, QStringLiteral("末"));
        EXPECT_FALSE(reader.ReadLine(line));

        // Beyond the limit (of the file's bytes) the rest of the line is skipped, and the next
        // line starts whole.
        const bool wide = encoding == platform::TextEncoding::Utf16LE || encoding == platform::TextEncoding::Utf16BE;
        // 64 bytes hold 32 UTF-16 characters. The first character takes 3 bytes in UTF-8, leaving
        // 61 for single-byte ones, 62 characters in all; in GBK it takes 2, which makes 63.
        const int characters = wide ? 32 : encoding == platform::TextEncoding::Utf8 ? 64 - 2 : 64 - 1;
        LineReader small(64);
        ASSERT_TRUE(small.Open(path));
        ASSERT_TRUE(small.ReadLine(line));
        EXPECT_EQ(line, longLine.left(characters));
        ASSERT_TRUE(small.ReadLine(line));
        // The second line has 100 characters of one byte each outside UTF-16, so it is cut as
        // well, at 64 or 32.
        EXPECT_EQ(line, QString(wide ? 32 : 64, u'y'));
    }
}

TEST(ImportText, TheEncodingIsNamedByTheWholeFileAndAFileCutShortStaysUtf8)
{
    platform::SetAnsiCodePage("GBK");
    QStringList names;
    for (int i = 0; i < 12; ++i)
        names << QStringLiteral("1380000%1,用户%2\r\n").arg(i, 4, 10, QLatin1Char('0')).arg(i);
    const QByteArray utf8 = names.join(QString()).toUtf8();
    const QByteArray head("mobile,name\r\n");
    const QByteArray gbkLine = platform::ToAnsi(QStringLiteral("13900000000,李四\r\n"));
    // The first lines alone would mislead: the first case starts as plain ASCII, and the second is
    // valid UTF-8 until its last line. One GBK line makes the whole file GBK, but a character cut
    // off at the very end does not.
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"an ASCII first line, UTF-8 names after it", head + utf8, true},
        {"UTF-8 names, then a GBK one", utf8 + gbkLine, false},
        {"UTF-8 names, the last byte missing", utf8 + QStringLiteral("13900000000,李").toUtf8().chopped(1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = testenv::Path(QStringLiteral("names.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        LineReader reader(1 << 20);
        ASSERT_TRUE(reader.Open(path));
        QString read, line;
        // Lines keep their ends, so joining them must give back the whole text of the file.
        while (reader.ReadLine(line))
            read += line;
        QString expected = c.utf8 ? QString::fromUtf8(c.bytes) : platform::FromAnsi(c.bytes);
        // Holds for the third case alone; the others end in a line break. The two bytes left of
        // the three-byte character come out as a single U+FFFD.
        if (c.bytes.endsWith(QStringLiteral("李").toUtf8().chopped(1)))
            expected = names.join(QString()) + QStringLiteral("13900000000,\uFFFD");
        EXPECT_EQ(read, expected);
    }
}

// The last extension of the file name decides, in any case; .xls in the middle of the name or in a
// folder's name does not count.
TEST(ImportText, WorkbooksAreNamedByTheirExtension)
{
    EXPECT_TRUE(IsWorkbookPath(QStringLiteral("/d/book.XLS")));
    EXPECT_TRUE(IsWorkbookPath(QStringLiteral("/d/book.xlsx")));
    EXPECT_FALSE(IsWorkbookPath(QStringLiteral("/d/a.xls.txt")));
    EXPECT_FALSE(IsWorkbookPath(QStringLiteral("/d.xls/a.csv")));
}
