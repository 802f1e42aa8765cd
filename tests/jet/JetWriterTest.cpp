// Files written by the Jet writer, read back with the mdb tools.
#include "foundation/jet/JetWriter.h"
#include "MdbTools.h"

#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace jet;
using jettest::ExportRows;
using jettest::RunTool;

namespace {

// An index names its columns by position in the column list, so {0} is Mobile. The Text width of
// 16 is a limit the tests probe from both sides: 16 digits are stored, 17 are refused.
TableDef NumberTable()
{
    return {QStringLiteral("Mobile"),
            {{QStringLiteral("Mobile"), ColumnType::Text, 16}, {QStringLiteral("Msg"), ColumnType::Memo}},
            {{QStringLiteral("iMobile"), {0}}}};
}

// The writer is local to this call, so it has finished and is destroyed before a tool opens the
// returned path. A failed step is recorded but does not stop the call, so the path comes back in
// that case too.
QString Written(const QString& name, const TableDef& def, const std::vector<Row>& rows)
{
    const QString path = testenv::Path(name);
    Writer w;
    EXPECT_TRUE(w.Open(path)) << w.Error().toStdString();
    // A positive number stands for the table in the AddRow calls that follow; a refused definition
    // gives -1.
    const int t = w.AddTable(def);
    EXPECT_GT(t, 0) << w.Error().toStdString();
    for (const Row& r : rows)
        EXPECT_TRUE(w.AddRow(t, r)) << w.Error().toStdString();
    EXPECT_TRUE(w.Finish()) << w.Error().toStdString();
    return path;
}

// The field bytes mdb-export gives for a text value (quoted unless empty or NULL).
QByteArray Quoted(const QString& s) { return s.isEmpty() ? QByteArray() : "\x1d" + s.toUtf8() + "\x1d"; }

}  // namespace

TEST(JetWriter, ToolsListTableSchemaAndRows)
{
    // At two bytes a character in UTF-16 this is 18200 bytes, more than four Jet 4 pages of 4096
    // bytes, so the value has to be split. The 1500 characters in the last row take 3000 bytes and
    // fit in one page.
    const QString longMemo = QString(QStringLiteral("长短信内容，跨越多个页面。")).repeated(700);  // 9100 characters
    // The rows cover a null string, an empty string and a null variant, which all export as an
    // empty field, and a number of exactly 16 characters that fills its column.
    std::vector<Row> rows{
        {QStringLiteral("13800138000"), QStringLiteral("你好，世界")},
        {QStringLiteral("13900139000"), QString()},
        {QStringLiteral(""), QStringLiteral("")},
        {QVariant(), QVariant()},
        {QStringLiteral("1234567890123456"), longMemo},
        {QStringLiteral("13700137000"), QString(QStringLiteral("中")).repeated(1500)},  // one long-value row
    };
    const QString path = Written(QStringLiteral("numbers.mdb"), NumberTable(), rows);

    const auto tables = RunTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path});
    // The exact comparison also proves that no other table, such as a system table, shows up in
    // the list.
    EXPECT_EQ(tables.out, "Mobile\n") << tables.err.constData();
    EXPECT_TRUE(tables.err.isEmpty()) << tables.err.constData();

    const auto ver = RunTool(QStringLiteral("mdb-ver"), {path});
    EXPECT_EQ(ver.out, "JET4\n");

    const auto schema = RunTool(QStringLiteral("mdb-schema"), {path, QStringLiteral("access")});
    EXPECT_TRUE(schema.err.isEmpty()) << schema.err.constData();
    const QString s = QString::fromUtf8(schema.out);
    EXPECT_TRUE(s.contains(QStringLiteral("[Mobile]\t\t\tText (16)"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QStringLiteral("[Msg]\t\t\tMemo/Hyperlink (255)"))) << s.toStdString();
    // The mysql dialect is asked for because it prints an index as an ALTER TABLE statement that
    // can be matched whole.
    const auto indexes = RunTool(QStringLiteral("mdb-schema"), {path, QStringLiteral("mysql")});
    EXPECT_TRUE(indexes.out.contains("ALTER TABLE `Mobile` ADD INDEX `iMobile` (`Mobile`);")) << indexes.out.constData();

    const auto rowsOut = ExportRows(path, QStringLiteral("Mobile"));
    // This has to stop the test on a mismatch, since the loop below indexes the exported rows by
    // the position of the written ones.
    ASSERT_EQ(rowsOut.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        // The first row becomes \x1d13800138000\x1d, \x1f and the quoted message; the row of two
        // nulls is the single byte \x1f.
        const QByteArray expected = Quoted(rows[i][0].toString()) + "\x1f" + Quoted(rows[i][1].toString());
        EXPECT_EQ(rowsOut[qsizetype(i)], expected) << "row " << i;
    }
    const auto count = RunTool(QStringLiteral("mdb-count"), {path, QStringLiteral("Mobile")});
    EXPECT_EQ(count.out, "6\n");
}

TEST(JetWriter, FixedColumnsNullsSeveralPagesAndTablesReadBack)
{
    // The index lists position 1 before 0, so Kind leads and UserID follows, the reverse of the
    // table's column order. The schema check at the end expects just that order.
    const TableDef people{QStringLiteral("联系人"),
                          {{QStringLiteral("UserID"), ColumnType::Long},
                           {QStringLiteral("Kind"), ColumnType::Integer},
                           {QStringLiteral("Name"), ColumnType::Text, 50},
                           {QStringLiteral("When"), ColumnType::DateTime},
                           {QStringLiteral("Score"), ColumnType::Double},
                           {QStringLiteral("Note"), ColumnType::Memo}},
                          {{QStringLiteral("iKind"), {1, 0}}}};
    const QString path = testenv::Path(QStringLiteral("people.mdb"));
    // The writer is driven directly here because both tables must be open at once, with their rows
    // added in turn.
    Writer w;
    ASSERT_TRUE(w.Open(path));
    const int t = w.AddTable(people);
    const int second = w.AddTable({QStringLiteral("Second"), {{QStringLiteral("X"), ColumnType::Long}}, {}});
    ASSERT_GT(t, 0);
    ASSERT_GT(second, t);
    QList<QByteArray> expected;
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 14, 15));
    for (int i = 0; i < 1000; ++i) {  // some twenty data pages, interleaved with the other table's
        // The remainder minus one cycles through -1, 0 and 1, so the Integer column also holds
        // negative values. Odd rows have no Note.
        Row r{i, i % 3 - 1, QStringLiteral("名字%1").arg(i), when, 1.5 * i,
              i % 2 ? QVariant() : QVariant(QStringLiteral("备注"))};
        // Row 5 is odd, so its Note is null already; with these three only Kind (5 % 3 - 1 = 1)
        // and Name keep a value. Nulls in fixed-size columns must not shift their neighbours.
        if (i == 5)
            r[0] = r[3] = r[4] = QVariant();
        ASSERT_TRUE(w.AddRow(t, r)) << w.Error().toStdString();
        ASSERT_TRUE(w.AddRow(second, {i * -1000000}));
        // Numbers are exported bare, while text, memos and dates carry the quote bytes. The
        // largest score, 1.5 * 999 = 1498.5, still fits the six significant digits that
        // QByteArray::number gives by default.
        expected.append((i == 5 ? QByteArray() : QByteArray::number(i)) + "\x1f" + QByteArray::number(i % 3 - 1) + "\x1f"
                        + Quoted(r[2].toString()) + "\x1f" + (i == 5 ? QByteArray() : Quoted(QStringLiteral("2024-02-29 13:14:15"))) + "\x1f"
                        + (i == 5 ? QByteArray() : QByteArray::number(1.5 * i)) + "\x1f" + Quoted(r[5].toString()));
    }
    ASSERT_TRUE(w.Finish()) << w.Error().toStdString();

    const auto tables = RunTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path});
    // The tables are listed in the order in which they were added.
    EXPECT_EQ(tables.out, QStringLiteral("联系人\nSecond\n").toUtf8());
    EXPECT_EQ(ExportRows(path, QStringLiteral("联系人")), expected);
    const auto seconds = ExportRows(path, QStringLiteral("Second"));
    ASSERT_EQ(seconds.size(), 1000);
    // The last row holds 999 * -1000000, which is within the range of a 32-bit Long.
    EXPECT_EQ(seconds[999], "-999000000");
    const auto schema = RunTool(QStringLiteral("mdb-schema"), {path, QStringLiteral("mysql")});
    EXPECT_TRUE(schema.out.contains(QStringLiteral("ALTER TABLE `联系人` ADD INDEX `iKind` (`Kind`, `UserID`);").toUtf8()))
        << schema.out.constData();
}

TEST(JetWriter, RefusesWhatTheFormatCannotHoldAndLeavesNoFile)
{
    const QString path = testenv::Path(QStringLiteral("refused.mdb"));
    {
        // The inner scope destroys the writer before the test looks for the file.
        Writer w;
        ASSERT_TRUE(w.Open(path));
        const int t = w.AddTable(NumberTable());
        // This number has 17 characters for a column of 16. It is refused, not cut short, and the
        // error text quotes the value.
        EXPECT_FALSE(w.AddRow(t, {QStringLiteral("12345678901234567"), QVariant()}));
        EXPECT_TRUE(w.Error().contains(QStringLiteral("12345678901234567"))) << w.Error().toStdString();
        // One refused row spoils the whole file: Finish fails although the table itself was
        // accepted.
        EXPECT_FALSE(w.Finish());
    }
    EXPECT_FALSE(QFile::exists(path));

    Writer w;
    ASSERT_TRUE(w.Open(path));
    // Jet text columns end at 255 characters, so a width of 300 is refused.
    EXPECT_EQ(w.AddTable({QStringLiteral("T"), {{QStringLiteral("A"), ColumnType::Text, 300}}, {}}), -1);
    // The column alone would be valid, as NumberTable has a Memo too; it is the index on it that
    // is refused.
    EXPECT_EQ(w.AddTable({QStringLiteral("T"), {{QStringLiteral("A"), ColumnType::Memo}}, {{QStringLiteral("i"), {0}}}}), -1);
    // The name differs from the system table MSysObjects only in case, and Jet compares names
    // without regard to case.
    EXPECT_EQ(w.AddTable({QStringLiteral("msysobjects"), {{QStringLiteral("A"), ColumnType::Long}}, {}}), -1);
    EXPECT_FALSE(w.Open(testenv::Path(QStringLiteral("no/such/folder/x.mdb"))));
}
