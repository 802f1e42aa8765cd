/*
 * Checks the database upgrade by building files in two ways and comparing them as text. One route
 * creates a fresh template; the other writes an older, smaller file from the same dbschema tables
 * and runs the upgrade on it. DescribeSchema turns either file into sorted lines that can be
 * compared directly, while Query reads rows for the data checks. The upgrade reports failed
 * statements through the log, so the tests read the log as well as the file. The helper that
 * upgrades uses a connection local to itself, and the tests then open the file again to see what
 * was stored.
 */
#include "DbTestUtil.h"

#include <QRegularExpression>

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/Schema.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/database/UpgradeDatabase.h"
#include "platform/Config.h"

#include <QCoreApplication>
#include <QHash>

using namespace dbtest;

namespace {

// A row comes back as one string with its fields joined by '|', which is why callers can cut
// fields off with section() and compare whole rows with literals such as "100|0".
QStringList Query(CAdoRecordSet& rs, const QString& sql)
{
    return Rows(rs, sql);
}

// Every table with its columns (name, type, not-null, default, key), the number of text
// columns compared without case, whether the key counts up; every index with its column.
QStringList DescribeSchema(const QString& path, const QString& password = kPassword)
{
    CAdoConnection c;
    // A function that returns a value cannot use ASSERT_TRUE, so a failed open is recorded here
    // and the queries still run.
    EXPECT_TRUE(c.ConnectAccess(path, password));
    CAdoRecordSet rs(&c);
    QStringList out;
    // The filter drops SQLite's own tables such as sqlite_sequence. Sorting by name without case
    // keeps the order in which the two routes create their tables out of the comparison.
    const QStringList tables = Query(rs, QStringLiteral("select name from sqlite_master where type='table' and name not like "
                                                        "'sqlite%' order by name collate nocase"));
    for (const QString& table : tables) {
        const QStringList create = Query(rs, QStringLiteral("select sql from sqlite_master where name='%1'").arg(table));
        const QString sql = create.value(0);
        out << table + QStringLiteral(" nocase=") + QString::number(sql.count(QLatin1String("COLLATE NOCASE"), Qt::CaseInsensitive))
                   + QStringLiteral(" autoincrement=") + QString::number(sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive));
        // section('|', 1) drops the column's position: "0|DYID|INTEGER|0||1" becomes
        // "DYID|INTEGER|0||1". A different column order still shows, because the lines follow it.
        for (const QString& column : Query(rs, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            out << QStringLiteral("  ") + column.section(QLatin1Char('|'), 1);
        // Indexes that SQLite makes by itself for a key or UNIQUE have a null sql and are left
        // out.
        for (const QString& index : Query(rs, QStringLiteral("select name from sqlite_master where type='index' and tbl_name='%1' "
                                                             "and sql is not null order by name").arg(table))) {
            // A row of index_info is sequence, column position and name, so an index over Mobile
            // gives a line that ends in "|Mobile". The first test below relies on that ending.
            out << QStringLiteral("  index ") + index + QLatin1Char(' ')
                       + Query(rs, QStringLiteral("PRAGMA index_info(\"%1\")").arg(index)).join(QLatin1Char(','));
        }
    }
    return out;
}

// A file as an older version of the program left it: the base tables without the columns
// later versions added, narrower text columns, no tables of later versions, some rows.
QString OlderFile(const QString& name)
{
    // Keys are "table.column" and are compared with case. A key that matches no column of the
    // schema changes nothing and raises no error, so keep the spelling in step with dbschema.
    const QHash<QString, QString> narrower = {
        {"smsrecv.RecvNum", "VARCHAR(20)"}, {"smsrecv.SendNum", "VARCHAR(20)"}, {"smsrecv.Sender", "VARCHAR(15)"},
        {"smslog.RecvNum", "VARCHAR(20)"},  {"smslog.Recver", "VARCHAR(20)"},   {"smslog.Msg", "VARCHAR(200)"},
        {"smsitem.BZ", "VARCHAR(100)"},     {"calendar.Msg", "VARCHAR(100)"},   {"smsdy.Msg", "VARCHAR(200)"},
        {"paddress.Tel", "VARCHAR(20)"},    {"paddress.BZ", "VARCHAR(100)"},    {"paddress.Name", "VARCHAR(16)"},
        {"paddress.Email", "VARCHAR(50)"},  {"paddress.Mobile", "VARCHAR(20)"},
    };
    QStringList statements;
    for (const dbschema::Table& table : dbschema::Tables()) {
        // Tables left out here are the ones the upgrade has to create from nothing.
        if (!table.base)
            continue;
        QStringList columns;
        for (const dbschema::Column& c : table.columns) {
            if (c.added)
                continue;
            const QString key = QLatin1String(table.name) + QLatin1Char('.') + QLatin1String(c.name);
            // Only the width differs from the current column; the collation stays. For
            // paddress.Name this gives "Name" VARCHAR(16) COLLATE NOCASE, which the upgrade must
            // widen to 24.
            columns << (narrower.contains(key) ? QStringLiteral("\"%1\" %2 COLLATE NOCASE").arg(QLatin1String(c.name), narrower[key])
                                               : dbschema::ColumnSql(c));
        }
        statements << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(QLatin1String(table.name), columns.join(QStringLiteral(", ")));
    }
    // The first two paddress rows take the ids 1 and 2, and deleting the second leaves a gap. A
    // counter restored from the largest remaining id would hand out 2 again; one that is carried
    // over gives 3. The smslog row gets its id, 77, explicitly.
    statements << QStringLiteral("INSERT INTO paddress (UserType, GroupID, Name, Mobile, CreateTime) VALUES "
                                 "('1', 'A', '张三', '13800138000', '2010-01-02 03:04:05')")
               << QStringLiteral("INSERT INTO paddress (UserType, GroupID, Name) VALUES ('0', 'A', 'group')")
               << QStringLiteral("DELETE FROM paddress WHERE UserType='0'")
               << QStringLiteral("INSERT INTO smslog (SendID, RecvNum, Msg, Status, SubTime) VALUES "
                                 "(77, '13900000000', 'hello', 12, '2010-01-02 03:04:05')")
               << QStringLiteral("INSERT INTO smsdy (Msg, Type) VALUES ('phrase', '')");
    return NewDatabase(name, statements);
}

// Shares its name with the fixture below. Inside a test body the class name hides this function,
// hence the calls written ::Upgrade.
void Upgrade(const QString& path)
{
    CAdoConnection c;
    // A failed assertion leaves this helper but not the calling test, which goes on with the file
    // as it is.
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    CAdoRecordSet rs(&c);
    // True is expected even when single statements fail, as in the partial file below; those show
    // in the log instead.
    EXPECT_TRUE(foundation::UpgradeDatabase(&c, &rs));
}

// Freezes the clock so that creation times filled in by default can be compared with a fixed text.
class Upgrade : public testing::Test {
protected:
    void SetUp() override { platform::Clock::Freeze(kNow); }
};

// Runs both routes, compares their schemas, then checks that old rows, counters and defaults came
// through.
TEST_F(Upgrade, TemplateAndOlderFileEndWithTheSameSchema)
{
    const QString templ = testenv::Path(QStringLiteral("SMSData.dat"));
    ASSERT_TRUE(foundation::CreateTemplateDatabase(templ, kPassword));
    EXPECT_FALSE(foundation::CreateTemplateDatabase(templ, kPassword));   // never over a file
    const QString older = OlderFile(QStringLiteral("old.dat"));
    ::Upgrade(older);
    const QStringList expected = DescribeSchema(templ);
    const QStringList upgraded = DescribeSchema(older);
    EXPECT_EQ(upgraded, expected);
    EXPECT_TRUE(LogEntries().isEmpty()) << qPrintable(LogEntries().join(QLatin1Char('\n')));
    // the member book's mobile numbers gained their index
    const qsizetype member = upgraded.indexOf(QRegularExpression(QStringLiteral("saddress .*")));
    // The pattern has to match a whole line, so "saddress nocase=..." is found but an index line
    // that mentions the table is not.
    ASSERT_GE(member, 0);
    bool mobileIndex = false;
    // Column and index lines are indented and table lines are not, so the loop ends at the next
    // table.
    for (qsizetype i = member + 1; i < upgraded.size() && upgraded[i].startsWith(QLatin1Char(' ')); ++i)
        mobileIndex = mobileIndex || (upgraded[i].startsWith(QLatin1String("  index ")) && upgraded[i].endsWith(QLatin1String("|Mobile")));
    EXPECT_TRUE(mobileIndex) << qPrintable(upgraded.mid(member, 40).join(QLatin1Char('\n')));

    // the rows of the older file are all there, its counters go on
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(older, kPassword));
    CAdoRecordSet rs(&c);
    EXPECT_EQ(Query(rs, QStringLiteral("select UserID, Name, Mobile, CreateTime, Addr from paddress")),
              QStringList{"1|张三|13800138000|2010-01-02 03:04:05|"});
    // The old row was inserted without KF and reads 1 after the upgrade.
    EXPECT_EQ(Query(rs, QStringLiteral("select SendID, RecvNum, Msg, KF from smslog")), QStringList{"77|13900000000|hello|1"});
    // The empty Type of the old phrase became 100, the DYID of the smsdytype row checked next.
    EXPECT_EQ(Query(rs, QStringLiteral("select Msg, Type from smsdy")), QStringList{"phrase|100"});
    EXPECT_EQ(Query(rs, QStringLiteral("select DYID, Title from smsdytype")), QStringList{"100|常用短语"});
    ASSERT_TRUE(rs.Open(QStringLiteral("paddress"), adCmdTable));
    ASSERT_TRUE(rs.AddNew());
    rs.PutCollect(QStringLiteral("Name"), QStringLiteral("next"));
    ASSERT_TRUE(rs.Update());
    int32_t id = 0;
    rs.GetCollect(QStringLiteral("UserID"), id);
    EXPECT_EQ(id, 3);   // 2 was used and deleted before the upgrade
    // the new tables count from 100 and fill their defaults
    EXPECT_TRUE(rs.Open(QStringLiteral("insert into faxbox (Title) values ('t')")));
    EXPECT_EQ(Query(rs, QStringLiteral("select BoxID, BoxType, FaxUpID, CreateTime from faxbox")),
              QStringList{"100|0|0|2024-01-05 09:03:07"});
    EXPECT_TRUE(rs.Open(QStringLiteral("insert into smsrecv (SendNum) values ('1')")));
    EXPECT_EQ(Query(rs, QStringLiteral("select Reader from smsrecv")), QStringList{"0"});
    EXPECT_EQ(Query(rs, QStringLiteral("select count(*) from paddress where Mobile='13800138000' and Name like '张%'")),
              QStringList{"1"});
}

// Comparing bytes is stricter than comparing schemas: it also catches rows added or altered by the
// second run.
TEST_F(Upgrade, ASecondRunChangesNothing)
{
    const QString older = OlderFile(QStringLiteral("old.dat"));
    ::Upgrade(older);
    const QByteArray once = ReadFile(older);
    ::Upgrade(older);
    EXPECT_EQ(ReadFile(older), once);
    EXPECT_TRUE(LogEntries().isEmpty());
}

// Compares the created file with dbschema itself, so a mistake shared by both routes of the first
// test would still show.
TEST_F(Upgrade, TheResultIsTheSchemaTable)
{
    const QString templ = testenv::Path(QStringLiteral("SMSData.dat"));
    ASSERT_TRUE(foundation::CreateTemplateDatabase(templ, kPassword));
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(templ, kPassword));
    CAdoRecordSet rs(&c);
    int tables = 0;
    for (const dbschema::Table& table : dbschema::Tables()) {
        SCOPED_TRACE(table.name);
        QStringList expected;
        for (const dbschema::Column& column : table.columns) {
            QString type = dbschema::TypeSql(column);
            // Keeps the bare type, as table_info lists it: "VARCHAR(24) COLLATE NOCASE" becomes
            // "VARCHAR(24)".
            type = type.section(QStringLiteral(" DEFAULT "), 0, 0).section(QStringLiteral(" COLLATE"), 0, 0);
            QString defaultValue = column.defaultValue ? QString::fromLatin1(column.defaultValue) : QString();
            if (defaultValue.startsWith(QLatin1Char('(')))
                defaultValue = defaultValue.mid(1, defaultValue.size() - 2);   // listed without its parentheses
            if (column.type == dbschema::ColumnType::Counter)
                type = QStringLiteral("INTEGER");
            // The fields are name, type, not-null, default and key. No column is declared
            // not-null, and only counters are keys.
            expected << QStringLiteral("%1|%2|0|%3|%4").arg(QLatin1String(column.name), type, defaultValue,
                                                            column.type == dbschema::ColumnType::Counter ? QStringLiteral("1") : QStringLiteral("0"));
        }
        QStringList actual;
        for (const QString& row : Query(rs, QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(table.name))))
            actual << row.section(QLatin1Char('|'), 1);
        EXPECT_EQ(actual, expected);
        ++tables;
    }
    // The loop visits known tables only; this count catches a table that dbschema does not list.
    EXPECT_EQ(Query(rs, QStringLiteral("select count(*) from sqlite_master where type='table' and name<>'sqlite_sequence'")),
              QStringList{QString::number(tables)});
    EXPECT_EQ(Query(rs, QStringLiteral("select count(*) from sqlite_master where type='index'")),
              QStringList{QString::number(dbschema::Indexes().size())});
    // the widths callers size their buffers by
    EXPECT_EQ(dbschema::ColumnWidth(QStringLiteral("paddress"), QStringLiteral("name")), 24);
    EXPECT_EQ(dbschema::ColumnWidth(QStringLiteral("sendtemp2"), QStringLiteral("Mobile")), 25);
    // 0 stands for text without a width limit. -1 answers for a column that has no text width and
    // for an unknown table alike, so a caller cannot tell those two apart.
    EXPECT_EQ(dbschema::ColumnWidth(QStringLiteral("smslog"), QStringLiteral("Msg")), 0);
    EXPECT_EQ(dbschema::ColumnWidth(QStringLiteral("smslog"), QStringLiteral("SendID")), -1);
    EXPECT_EQ(dbschema::ColumnWidth(QStringLiteral("nothere"), QStringLiteral("x")), -1);
}

TEST_F(Upgrade, StatementsThatFailAreLoggedAndTheRestRuns)
{
    // a file without the personal book: its steps fail (logged), every other step runs
    const QString path = NewDatabase(QStringLiteral("partial.dat"), {QStringLiteral("CREATE TABLE smsdy (DYID INTEGER PRIMARY KEY, Msg VARCHAR(10), Type VARCHAR(4))")});
    ::Upgrade(path);
    EXPECT_FALSE(LogEntries().isEmpty());
    CAdoConnection c;
    ASSERT_TRUE(c.ConnectAccess(path, kPassword));
    CAdoRecordSet rs(&c);
    EXPECT_EQ(Query(rs, QStringLiteral("select count(*) from sqlite_master where name in ('WLLog', 'faxbox', 'smsdytype', 'gaddress')")),
              QStringList{"3"});
    // Msg is widened although other steps failed, while Type and the key stay as they were. The
    // parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ(Query(rs, QStringLiteral("PRAGMA table_info(smsdy)")),
              (QStringList{"0|DYID|INTEGER|0||1", "1|Msg|LONGTEXT|0||0", "2|Type|VARCHAR(4)|0||0"}));
}

TEST_F(Upgrade, TheShippedTemplateOpensWithThePasswordSetting)
{
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + QLatin1String(foundation::kTemplateFileName);
    ASSERT_TRUE(QFile::exists(shipped)) << qPrintable(shipped);
    const QString password = foundation::LocalDatabasePassword();
    EXPECT_FALSE(password.isEmpty());
    EXPECT_EQ(password, foundation::DefaultLocalDatabasePassword());
    const QString copy = testenv::Path(QStringLiteral("copy.dat"));
    // Works on a copy so that opening it cannot change the shipped file.
    ASSERT_TRUE(QFile::copy(shipped, copy));
    CAdoConnection c;
    // The test password must be refused; otherwise the successful open below would prove nothing
    // about the setting.
    EXPECT_FALSE(c.ConnectAccess(copy, kPassword));
    ASSERT_TRUE(c.ConnectAccess(copy, password));
    c.Close();

    const QString fresh = testenv::Path(QStringLiteral("fresh.dat"));
    ASSERT_TRUE(foundation::CreateTemplateDatabase(fresh, password));
    EXPECT_EQ(DescribeSchema(copy, password), DescribeSchema(fresh, password));

    // the setting takes the place of the built-in value
    platform::Config::Set(QString::fromLatin1(foundation::kDatabasePasswordSetting), QStringLiteral("other"));
    // Comes last because the password read from here on is no longer the one the files above were
    // made with.
    EXPECT_EQ(foundation::LocalDatabasePassword(), "other");
}
}  // namespace
