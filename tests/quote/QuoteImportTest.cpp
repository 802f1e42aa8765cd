// The quote import without its window: which customers become rows, with which memo, and
// how the three files are checked.
#include "quote/QuoteFixtures.h"

#include "shell/WideField.h"
#include "transfer/quote/QuoteImport.h"

#include <gtest/gtest.h>

namespace {

// The texts of one RecipientRecord as QStrings. The defaulted comparison covers the three of them,
// so a whole list of customers can be checked, order included, with one EXPECT_EQ.
struct Row {
    QString name, number, memo;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, which would
// otherwise show the raw bytes of the QStrings.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << (r.name + u'|' + r.number + u'|' + r.memo).toStdString();
}

// The counts come from what Run returns and the rows from its callback, so the tests check the two
// against each other.
struct Result {
    quote::QuoteCounts counts;
    std::vector<Row> rows;
};

// The user file and the position file in GBK, or both in UTF-8 without a mark.
Result RunImport(const QString& users, const QString& sections, bool withChange, bool utf8 = false)
{
    quote::QuoteImport run;
    // Open refuses a position file under 1000 bytes, so even a short one is asked for at 1200. The
    // text is measured in the encoding it will be written in, since a Chinese character takes two
    // bytes in GBK and three in UTF-8.
    const qint64 bytes = std::max<qint64>(1200, (utf8 ? sections.toUtf8() : platform::ToAnsi(sections)).size() + 16);
    const QString usersFile = QStringLiteral("users.txt");
    const quote::QuoteFiles files{quotefix::MakePriceBook(),
                                  quotefix::MakePositionFile(sections, bytes, QStringLiteral("报价定位.ini"), utf8),
                                  utf8 ? quotefix::WriteUtf8(usersFile, users) : quotefix::WriteAnsi(usersFile, users)};
    // An ASSERT cannot stand in a function that returns a value, so Run still follows a failed
    // Open here and the test shows both failures.
    EXPECT_EQ(run.Open(files), quote::Refusal::None);
    Result result;
    // The texts are copied out of the record's fixed fields inside the callback, so the rows do
    // not depend on the record after the call. The numbers are the field lengths in UTF-16 units.
    result.counts = run.Run(withChange, [&](const RecipientRecord& r) {
        result.rows.push_back({shell::GetWide(r.Name, 24), shell::GetWide(r.Mobile, 24), shell::GetWide(r.BZ, 1024)});
    });
    return result;
}

TEST(QuoteImport, TheCustomerGetsTheQuoteOfEachPlacedItem)
{
    // B is asked for as well but has no place in the result: it adds no text and is not counted.
    // With the change wanted, the same quote gets "+0" after its price and still counts as one.
    for (bool withChange : {false, true}) {
        const Result r = RunImport(QStringLiteral("张三 13800138000 A、B\r\n"), quotefix::kSectionA, withChange);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0], (Row{QStringLiteral("张三"), QStringLiteral("13800138000"),
                                   withChange ? QStringLiteral("A12.50000000+0") : QStringLiteral("A12.50000000")}));
        EXPECT_EQ(r.counts.customers, 1);
        EXPECT_EQ(r.counts.quotes, 1);
    }
}

TEST(QuoteImport, FilesInUtf8WithoutAMarkAreReadAsUtf8)
{
    // The position file's keys (版面, 报价行 …) and the customers' names are read right.
    const Result r = RunImport(QStringLiteral("张三 13800138000 A\r\n李四 13900139000 A\r\n"), quotefix::kSectionA, false, true);
    // The memos show that the position file was decoded, because A's price can be found only
    // through its keys. The names show the same for the user file.
    EXPECT_EQ(r.rows, (std::vector<Row>{{QStringLiteral("张三"), QStringLiteral("13800138000"), QStringLiteral("A12.50000000")},
                                        {QStringLiteral("李四"), QStringLiteral("13900139000"), QStringLiteral("A12.50000000")}}));
}

TEST(QuoteImport, SheetsCellsAndLinesAsTheyAreRead)
{
    // C: 版面 4 reads Sheet1 (C6 text with blanks, D6 = -3); D: Sheet2 (C5 = 99, D5 "+1.5");
    // E: Sheet3 is missing; R: row 1 is the header, row 2 the first data row; Z: 版面 0.
    const QString sections = quotefix::kSectionA
                             + QStringLiteral("[C]\r\n版面=4\r\n报价行=6\r\n报价列=3\r\n升跌行=6\r\n升跌列=4\r\n"
                                              "[D]\r\n版面=2\r\n报价行=5\r\n报价列=3\r\n升跌行=5\r\n升跌列=4\r\n"
                                              "[E]\r\n版面=3\r\n报价行=5\r\n报价列=3\r\n升跌行=5\r\n升跌列=4\r\n"
                                              "[R]\r\n版面=1\r\n报价行=1\r\n报价列=3\r\n升跌行=2\r\n升跌列=3\r\n"
                                              "[Z]\r\n版面=0\r\n报价行=5\r\n报价列=3\r\n升跌行=5\r\n升跌列=4\r\n"
                                              "[F]\r\n版面=1\r\n报价行=5\r\n报价列=3\r\n升跌行=5\r\n");
    // A code page that holds characters beyond the 16-bit range, for a name whose 23rd and
    // 24th units are one character.
    ASSERT_TRUE(platform::SetAnsiCodePage("GB18030"));
    // The name has 25 units: 22 of 长, two for 𠀀 and one for 尾. A field of 24 keeps 23 and its
    // ending zero, which would split 𠀀 in half, so the cut falls before it and 22 characters
    // remain.
    const QString longName = QString(22, QChar(u'长')) + QStringLiteral("𠀀尾");
    // One blank ends a field, so two in a row leave the number empty and the line is skipped.
    // Empty items between 、 are passed over without using up the ten places: 700 of them still let
    // the A behind them through. What follows the next blank, here 其余, is ignored. Lines may end
    // in \n or \r\n.
    const QString users = QStringLiteral("钱七 13600000000 C、D、E、Z、F\n"
                                         "李四\n"                                   // a name only
                                         "王五  13900000000 A\n"                    // two blanks: no number, item "13900000000"
                                         "赵六 13700000000\n"                       // no items
                                         "孙八 13500000000 A、A、A、A、A、A、A、A、A、A、C\n"   // an eleventh item
                                         "周九 13400000000 、、R、\tA\r\n")
                          + longName + QStringLiteral(" 13300000000 ") + QString(700, QChar(u'、')) + QStringLiteral("A 其余\n");
    const Result r = RunImport(users, sections, true);
    // The code page outlives this test and the other tests write their files in GBK, so it is put
    // back before the checks.
    platform::SetAnsiCodePage("GBK");
    // Five of the seven lines become rows. 赵六 has a number and no items and is kept with an empty
    // memo, while 李四 and 王五 have no number and are left out.
    const std::vector<Row> expected = {
        {QStringLiteral("钱七"), QStringLiteral("13600000000"), QStringLiteral("C螺纹钢-3.00000000D99.00000000+1.5E+0")},
        {QStringLiteral("赵六"), QStringLiteral("13700000000"), QString()},
        {QStringLiteral("孙八"), QStringLiteral("13500000000"), QStringLiteral("A12.50000000+0").repeated(10)},
        {QStringLiteral("周九"), QStringLiteral("13400000000"), QStringLiteral("R7.00000000A12.50000000+0")},
        {QString(22, QChar(u'长')), QStringLiteral("13300000000"), QStringLiteral("A12.50000000+0")},
    };
    EXPECT_EQ(r.rows, expected);
    // A customer without a quote is counted too, so this equals the number of rows.
    EXPECT_EQ(r.counts.customers, 5);
    // C, D and E; ten of 孙八; R and A of 周九; A of the last line.
    EXPECT_EQ(r.counts.quotes, 3 + 10 + 2 + 1);
}

TEST(QuoteImport, TheMemoIsCutToItsField)
{
    // Ten sections with names of 100 characters point at the same cell. One quote is the name and
    // "12.50000000", 111 characters, so ten make 1110, more than the 1024 units of the memo field.
    QString sections, items;
    for (int i = 0; i < 10; ++i) {
        const QString name = QString(100, QChar(u'甲' + i));
        sections += QStringLiteral("[%1]\r\n版面=1\r\n报价行=5\r\n报价列=3\r\n升跌行=5\r\n升跌列=4\r\n").arg(name);
        items += (i ? QStringLiteral("、") : QString()) + name;
    }
    const Result r = RunImport(QStringLiteral("甲 13800138000 ") + items, sections, false);
    ASSERT_EQ(r.rows.size(), 1u);
    // The memo is filled to its last character, even though the cut falls inside an item.
    EXPECT_EQ(r.rows[0].memo.size(), quote::kMemoChars);
    // The cut takes the end of the memo and leaves the first quote whole.
    EXPECT_TRUE(r.rows[0].memo.startsWith(QString(100, QChar(u'甲')) + QStringLiteral("12.50000000")));
}

TEST(QuoteImport, FilesAreCheckedInTurn)
{
    const QString book = quotefix::MakePriceBook();
    const QString users = quotefix::WriteAnsi(QStringLiteral("users.txt"), QStringLiteral("张三 13800138000 A"));
    // 1000 bytes is the shortest file accepted and 999 the longest refused, so the two files stand
    // on either side of the limit.
    const QString positions = quotefix::MakePositionFile(quotefix::kSectionA, 1000);
    const QString shortPositions = quotefix::MakePositionFile(quotefix::kSectionA, 999, QStringLiteral("short.ini"));
    // The name ends in .xls but the content is plain text, so the refusal must come from reading
    // the file and not from its name.
    const QString notABook = quotefix::WriteAnsi(QStringLiteral("book.xls"), QStringLiteral("不是工作簿"));
    const QString missing = testenv::Path(QStringLiteral("missing.txt"));
    struct Case {
        quote::QuoteFiles files;
        quote::Refusal refusal;
    };
    // The order matters where two things are wrong at once. With both the position file and the
    // user file missing, the user file is reported, so it is opened first. The length of the
    // position file is judged once that file could be read.
    const Case cases[] = {
        {{{}, {}, {}}, quote::Refusal::NoPriceFile},
        {{book, {}, {}}, quote::Refusal::NoPositionFile},
        {{book, positions, {}}, quote::Refusal::NoUserFile},
        {{notABook, positions, users}, quote::Refusal::PriceFileUnreadable},
        {{missing, positions, users}, quote::Refusal::PriceFileUnreadable},
        {{book, missing, missing}, quote::Refusal::UserFileUnreadable},
        {{book, missing, users}, quote::Refusal::PositionFileUnreadable},
        {{book, shortPositions, users}, quote::Refusal::PositionFileTooShort},
        {{book, positions, users}, quote::Refusal::None},
    };
    for (const Case& c : cases) {
        // A new import for each case, so that a book opened by an earlier one cannot influence the
        // next.
        quote::QuoteImport run;
        EXPECT_EQ(run.Open(c.files), c.refusal) << c.files.priceBook.toStdString() << " "
                                                << c.files.positionFile.toStdString() << " "
                                                << c.files.userFile.toStdString();
    }
}

TEST(QuoteImport, PositionFileReadsLikeAProfile)
{
    // Blanks around section names, keys and values are dropped, and so are quotes around a value.
    // The 3000 characters of 长 have to fit, hence the 4000 bytes.
    const QString path = quotefix::MakePositionFile(
        QStringLiteral("; 注释\r\n[ 铜 ]\r\n 报价行 = 12abc \r\n报价列=\"7\"\r\n报价行=99\r\n升跌行=-2\r\n"
                       "长=%1\r\n[铜]\r\n版面=3\r\n")
            .arg(QString(3000, QChar(u'x'))),
        4000);
    quote::PositionFile file;
    ASSERT_TRUE(file.Load(path));
    // A number is read as far as its digits go, so "12abc" gives 12.
    EXPECT_EQ(file.Number(QStringLiteral("铜"), QStringLiteral("报价行")), 12);   // the first key counts
    EXPECT_EQ(file.Number(QStringLiteral("铜"), QStringLiteral("报价列")), 7);
    EXPECT_EQ(file.Number(QStringLiteral("铜"), QStringLiteral("升跌行")), -2);
    EXPECT_EQ(file.Number(QStringLiteral("铜"), QStringLiteral("版面")), 0);      // a repeated section adds nothing
    // A missing key and a missing section both give the text "0", which Number turns into 0.
    EXPECT_EQ(file.Value(QStringLiteral("铜"), QStringLiteral("无")), QStringLiteral("0"));
    EXPECT_EQ(file.Value(QStringLiteral("无"), QStringLiteral("报价行")), QStringLiteral("0"));
    // The value is cut one below kValueChars, as in a buffer that keeps a place for its ending
    // zero.
    EXPECT_EQ(file.Value(QStringLiteral("铜"), QStringLiteral("长")).size(), quote::PositionFile::kValueChars - 1);
}

}  // namespace
