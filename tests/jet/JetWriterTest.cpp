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

TableDef NumberTable()
{
    return {QStringLiteral("Mobile"),
            {{QStringLiteral("Mobile"), ColumnType::Text, 16}, {QStringLiteral("Msg"), ColumnType::Memo}},
            {{QStringLiteral("iMobile"), {0}}}};
}

QString Written(const QString& name, const TableDef& def, const std::vector<Row>& rows)
{
    const QString path = testenv::Path(name);
    Writer w;
    EXPECT_TRUE(w.Open(path)) << w.Error().toStdString();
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
    const QString longMemo = QString(QStringLiteral("长短信内容，跨越多个页面。")).repeated(700);  // 9100 characters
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
    EXPECT_EQ(tables.out, "Mobile\n") << tables.err.constData();
    EXPECT_TRUE(tables.err.isEmpty()) << tables.err.constData();

    const auto ver = RunTool(QStringLiteral("mdb-ver"), {path});
    EXPECT_EQ(ver.out, "JET4\n");

    const auto schema = RunTool(QStringLiteral("mdb-schema"), {path, QStringLiteral("access")});
    EXPECT_TRUE(schema.err.isEmpty()) << schema.err.constData();
    const QString s = QString::fromUtf8(schema.out);
    EXPECT_TRUE(s.contains(QStringLiteral("[Mobile]\t\t\tText (16)"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QStringLiteral("[Msg]\t\t\tMemo/Hyperlink (255)"))) << s.toStdString();
    const auto indexes = RunTool(QStringLiteral("mdb-schema"), {path, QStringLiteral("mysql")});
    EXPECT_TRUE(indexes.out.contains("ALTER TABLE `Mobile` ADD INDEX `iMobile` (`Mobile`);")) << indexes.out.constData();

    const auto rowsOut = ExportRows(path, QStringLiteral("Mobile"));
    ASSERT_EQ(rowsOut.size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const QByteArray expected = Quoted(rows[i][0].toString()) + "\x1f" + Quoted(rows[i][1].toString());
        EXPECT_EQ(rowsOut[qsizetype(i)], expected) << "row " << i;
    }
    const auto count = RunTool(QStringLiteral("mdb-count"), {path, QStringLiteral("Mobile")});
    EXPECT_EQ(count.out, "6\n");
}
