// Jet files read back through the reader layer, and copied into a SQLite database.
#include "foundation/jet/JetProcess.h"
#include "TestPaths.h"
#include "foundation/jet/JetReader.h"
#include "foundation/jet/JetWriter.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include "SanitizerReports.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace jet;

namespace {

// Writes the two-row file that the tests read back. One row fills each column and the other is
// mostly null, so both cases pass through the same table. The checks are EXPECT, not ASSERT,
// because a function that returns a value can't use gtest's ASSERT macros; a failed write is
// recorded and the path is still returned.
QString WriteSample()
{
    const QString path = testenv::Path(QStringLiteral("sample.mdb"));
    Writer w;
    EXPECT_TRUE(w.Open(path));
    const int t = w.AddTable({QStringLiteral("paddress"),
                              {{QStringLiteral("UserID"), ColumnType::Long},
                               {QStringLiteral("Name"), ColumnType::Text, 50},
                               {QStringLiteral("Birthday"), ColumnType::DateTime},
                               {QStringLiteral("BZ"), ColumnType::Memo}},
                              {}});
    // The memo is two characters repeated 3000 times, 6000 in all, which the SQLite test checks
    // again through length(BZ).
    EXPECT_TRUE(w.AddRow(t, {7, QStringLiteral("张三"), QDateTime(QDate(1990, 5, 6), QTime(0, 0)),
                             QString(QStringLiteral("备注")).repeated(3000)}));
    // Both kinds of quote have a meaning in SQL, so this name shows whether text survives the copy
    // unchanged.
    EXPECT_TRUE(w.AddRow(t, {QVariant(), QStringLiteral("O'Neil \"x\""), QVariant(), QVariant()}));
    EXPECT_TRUE(w.Finish());
    return path;
}

}  // namespace

TEST(JetReader, ReadsTablesRowsAndNulls)
{
    const QString path = WriteSample();
    EXPECT_TRUE(IsJetFile(path));
    QStringList tables;
    QString error;
    ASSERT_TRUE(ListTables(path, &tables, &error)) << error.toStdString();
    EXPECT_EQ(tables, QStringList{QStringLiteral("paddress")});

    TableData data;
    ASSERT_TRUE(ReadTable(path, QStringLiteral("paddress"), &data, &error)) << error.toStdString();
    EXPECT_EQ(data.columns, (QStringList{QStringLiteral("UserID"), QStringLiteral("Name"), QStringLiteral("Birthday"),
                                         QStringLiteral("BZ")}));
    // ASSERT stops the test here on a wrong count, since the lines below index both rows.
    ASSERT_EQ(data.rows.size(), 2u);
    // Cells come back as text whatever the column type: the Long 7 is "7" and the date is
    // "1990-05-06 00:00:00". A null stays an invalid QVariant, distinct from an empty string.
    EXPECT_EQ(data.rows[0], (QVariantList{QStringLiteral("7"), QStringLiteral("张三"), QStringLiteral("1990-05-06 00:00:00"),
                                          QString(QStringLiteral("备注")).repeated(3000)}));
    EXPECT_EQ(data.rows[1], (QVariantList{QVariant(), QStringLiteral("O'Neil \"x\""), QVariant(), QVariant()}));
    EXPECT_FALSE(ReadTable(path, QStringLiteral("nothing"), &data, &error));
}

TEST(JetReader, CopiesIntoAKeyedSqliteDatabaseAndRefusesOtherFiles)
{
    const QString path = WriteSample();
    const QString target = testenv::Path(QStringLiteral("copy.db"));
    QString error;
    ASSERT_TRUE(CopyToSqlite(path, target, QStringLiteral("pw"), &error)) << error.toStdString();
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(target, QStringLiteral("pw")));
    CAdoRecordSet rs(&db);
    // The query checks how values are stored as well as what they say: strftime yields null for a
    // date SQLite can't parse, and typeof tells the integer 7 from the text "7". Ordering by rowid
    // fixes which row comes first.
    ASSERT_TRUE(rs.Open(QStringLiteral("select UserID, Name, strftime('%Y-%m-%d %H:%M:%S', Birthday), length(BZ), typeof(UserID) from paddress order by rowid")));
    QStringList cells;
    // Flattens two rows of five columns into ten strings, so cells 0 to 4 are the first row and 5
    // to 9 the second.
    for (; !rs.IsEOF(); rs.MoveNext())
        for (int i = 0; i < 5; ++i) {
            QString cell;
            rs.GetValueString(i, cell);
            cells << cell;
        }
    // Null cells are expected as empty strings here, while typeof names the null UserID with the
    // word "null".
    EXPECT_EQ(cells, (QStringList{QStringLiteral("7"), QStringLiteral("张三"), QStringLiteral("1990-05-06 00:00:00"), QStringLiteral("6000"),
                                  QStringLiteral("integer"), QString(), QStringLiteral("O'Neil \"x\""), QString(), QString(),
                                  QStringLiteral("null")}));
    rs.Close();
    db.Close();

    const QString text = testenv::Path(QStringLiteral("plain.bak"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    // Closing flushes the buffered bytes to disk before the file is examined by path.
    f.close();
    EXPECT_FALSE(IsJetFile(text));
    const QString refused = testenv::Path(QStringLiteral("refused.db"));
    EXPECT_FALSE(CopyToSqlite(text, refused, QStringLiteral("pw"), &error));
    EXPECT_FALSE(QFile::exists(refused));
}

// A damaged file that makes the library fail ends the helper: the copy is refused, nothing is
// left at the target, and this process goes on.
TEST(JetReader, ADamagedCatalogEndsOnlyTheHelper)
{
    const QString damaged = QStringLiteral(PRAVLEN_FUZZ_CORPUS "/jet/jet-catalog-tdef-10-bytes-zeroed.mdb");
    // The damaged file must still be recognised as Jet, so that the failure below comes from
    // reading its contents and not from an early refusal.
    ASSERT_TRUE(IsJetFile(damaged));
    const QString target = testenv::Path(QStringLiteral("copy.db"));
    QString error;
    {
        // The helper's end on this file is meant; under a sanitizer it reports it, to this test.
        const testenv::ExpectedReports helperEnd;
        EXPECT_FALSE(CopyToSqliteApart(damaged, target, QString(), &error));
        // Reports are counted only when Active() is true; otherwise the false result and the
        // checks below carry the test.
        if (helperEnd.Active()) {
            EXPECT_EQ(helperEnd.Reports().size(), 1) << helperEnd.Reports().join(QLatin1Char('\n')).toStdString();
        }
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));

    // A sound file goes through the helper whole.
    error.clear();
    ASSERT_TRUE(CopyToSqliteApart(WriteSample(), target, QStringLiteral("pw"), &error)) << error.toStdString();
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(target, QStringLiteral("pw")));
    CAdoRecordSet rs(&db);
    // The second row's UserID is null and can't equal 7, so one row matches and is read without a
    // loop.
    ASSERT_TRUE(rs.Open(QStringLiteral("select Name from paddress where UserID = 7")));
    QString name;
    rs.GetValueString(0, name);
    EXPECT_EQ(name, QStringLiteral("张三"));
}
