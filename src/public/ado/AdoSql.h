#pragma once
// The SQL text side of the database layer: a small tokenizer, the rewrite of the Access forms
// the program's statements use into SQLite (date literals #...#, "top n"), the shape of a
// single-table select (so that a record set can address its rows by rowid), and identifier
// quoting.
#include <QString>

#include <vector>

namespace adosql {

struct Token {
    enum Kind { Word, Number, String, QuotedName, DateLiteral, Param, Punct, Space, Comment };
    Kind kind;
    int start;
    int length;
    int depth;   // parenthesis depth at the token
};

std::vector<Token> Tokenize(const QString& sql);

// Access forms → SQLite: "#2024-01-05#" becomes '2024-01-05 00:00:00' (dates are stored and
// compared as "YYYY-MM-DD HH:MM:SS" text), "select top n ..." becomes "select ... LIMIT n".
QString RewriteAccessSql(const QString& sql);

// True when the text holds more than one statement (anything but blanks, comments and
// semicolons after the first statement's end).
bool HasTrailingStatement(const QString& sql, int firstStatementEnd);

// A select over one table whose rows can be addressed by rowid.
struct SelectShape {
    bool keyed = false;
    QString table;        // as written
    QString qualifier;    // the alias, or the table name
    QString selectList;   // between SELECT and FROM
    QString tableRef;     // the table and its alias, as written
    QString fromClause;   // "FROM ..." to the end of the statement
    // The WHERE or ORDER BY names a select-list alias, or orders by a column number: the
    // rows can only be chosen and ordered with the select list in the statement.
    bool needsSelectList = false;
};
SelectShape AnalyzeSelect(const QString& sql);

// "name" with inner quotes doubled.
QString QuoteIdentifier(const QString& name);
// A plain table or column name: letters, digits, '_' and characters beyond ASCII, not empty,
// not starting with a digit.
bool IsPlainName(const QString& name);

}  // namespace adosql
