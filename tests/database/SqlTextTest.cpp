/*
 * Exact-text checks of the adosql helpers, which are called here on plain strings with no database
 * opened. Access-style statements go through RewriteAccessSql and must come back as SQLite text.
 * AnalyzeSelect must tell a plain select on one table from other statements and split the former
 * into its parts. The last test covers the check for a second statement and identifier quoting.
 */
#include "public/ado/AdoSql.h"

#include "DbTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlText, AccessFormsBecomeSqlite)
{
    // A date without a time becomes midnight, and 2024-1-5 is padded to 2024-01-05. TOP 50 moves
    // to the end as LIMIT 50, ahead of a closing semicolon. Only left followed by a parenthesis is
    // renamed, so a left join survives, and top without a number stays.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"select * from t", "select * from t"},
        {"select * from smslog where SubTime>=#2024-01-05# order by SubTime desc",
         "select * from smslog where SubTime>='2024-01-05 00:00:00' order by SubTime desc"},
        {"select * from smsrecv where RecvTime<=#2024-1-5 10:02:03#", "select * from smsrecv where RecvTime<='2024-01-05 10:02:03'"},
        {"select * from t where a='#2024-01-05#'", "select * from t where a='#2024-01-05#'"},   // inside a literal
        {"select top 50 * from WLLog where Rtx_GroupID=3 order by Subtime desc",
         "select * from WLLog where Rtx_GroupID=3 order by Subtime desc LIMIT 50"},
        {"SELECT TOP 1 * FROM paddress ORDER BY UserID DESC;", "SELECT * FROM paddress ORDER BY UserID DESC LIMIT 1;"},
        {"select * from users where left(SMSNum,3)='123'", "select * from users where jet_left(SMSNum,3)='123'"},
        {"select * from a left join b on a.x=b.x", "select * from a left join b on a.x=b.x"},
        {"select top = 1 from t", "select top = 1 from t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adosql::RewriteAccessSql(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

TEST(SqlText, ShapeOfSingleTableSelects)
{
    // A subquery in the WHERE clause keeps a select keyed, but one in FROM does not, nor does a
    // parameter among the columns. The qualifier is the alias if there is one, otherwise the table
    // as written: [Back] gives table Back but qualifier [Back]. The from text loses its trailing
    // semicolon or space.
    const struct {
        const char* sql;
        bool keyed;
        const char* table;
        const char* qualifier;
        const char* from;
    } cases[] = {
        {"select * from smslog where SendID=? order by SubTime desc", true, "smslog", "smslog",
         "from smslog where SendID=? order by SubTime desc"},
        {"SELECT p.Name, p.Mobile FROM paddress AS p WHERE p.UserType='1';", true, "paddress", "p",
         "FROM paddress AS p WHERE p.UserType='1'"},
        {"select * from [Back] order by Mobile ", true, "Back", "[Back]", "from [Back] order by Mobile"},
        {"select count(*) as abc from users", false, "", "", ""},
        {"select distinct Name from users", false, "", "", ""},
        {"select GroupID from users where GroupID like 'a_' group by GroupID", false, "", "", ""},
        {"select * from a, b", false, "", "", ""},
        {"select * from a join b on a.x=b.x", false, "", "", ""},
        {"select * from (select * from a)", false, "", "", ""},
        {"select ?, Name from users", false, "", "", ""},
        {"select * from a union select * from b", false, "", "", ""},
        {"PRAGMA table_info(users)", false, "", "", ""},
        {"select * from smslog where SendID in (select SendID from smsitem)", true, "smslog", "smslog",
         "from smslog where SendID in (select SendID from smsitem)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const adosql::SelectShape shape = adosql::AnalyzeSelect(QString::fromUtf8(c.sql));
        EXPECT_EQ(shape.keyed, c.keyed);
        // For unkeyed rows the empty strings are only fillers and are not compared.
        if (c.keyed) {
            EXPECT_EQ(shape.table, QString::fromUtf8(c.table));
            EXPECT_EQ(shape.qualifier, QString::fromUtf8(c.qualifier));
            EXPECT_EQ(shape.fromClause, QString::fromUtf8(c.from));
        }
    }
}

TEST(SqlText, TrailingStatements)
{
    // A lone semicolon, white space and both comment styles do not count as a statement.
    EXPECT_FALSE(adosql::HasTrailingStatement(QStringLiteral(" ; -- done\n /* x */ "), 0));
    EXPECT_TRUE(adosql::HasTrailingStatement(QStringLiteral("; drop table t"), 0));
    EXPECT_EQ(adosql::QuoteIdentifier(QStringLiteral("a\"b")), "\"a\"\"b\"");
}
}  // namespace
