#pragma once
// The local database's tables as the schema upgrade leaves them: every table, its columns in
// order with type, width and default, and the indexes. This is the one place that holds the
// column widths; callers size buffers and refuse overlong input by ColumnWidth.
//
// Dates are stored as "YYYY-MM-DD HH:MM:SS" text so that they compare in order. Text columns
// compare without regard to case (COLLATE NOCASE), as the Access files did.
#include <QString>
#include <QStringView>

#include <vector>

namespace dbschema {

enum class ColumnType {
    Counter,   // the table's autoincrement key
    Int,
    Text,      // VARCHAR(width)
    Memo,      // long text
    Date,
    Binary,    // long binary data
    Real,
};

struct Column {
    const char* name;
    ColumnType type;
    int width;                  // characters, for Text
    const char* defaultValue;   // SQL text of the default, or nullptr
    bool added;                 // added to an existing table by the upgrade (older files lack it)
};

struct Table {
    const char* name;
    bool base;                  // ships with the template; the upgrade creates the others
    int counterStart;           // first value of the counter (1 or 100)
    std::vector<Column> columns;
};

struct Index {
    const char* table;
    const char* column;
    int step;                   // the upgrade step that creates it
};

const std::vector<Table>& Tables();
const std::vector<Index>& Indexes();
const Table* FindTable(const QString& name);
const Column* FindColumn(const QString& table, const QString& column);

// Characters a text column holds; 0 for long text (no limit); -1 for other columns and
// unknown names.
int ColumnWidth(const QString& table, const QString& column);

// SQLite DDL.
QString TypeSql(const Column& column);          // "VARCHAR(25) COLLATE NOCASE", "INT DEFAULT 0", ...
QString ColumnSql(const Column& column);        // "\"Name\" VARCHAR(24) COLLATE NOCASE"
// CREATE TABLE with all columns, or without the columns the upgrade adds (withAdded false).
QString CreateTableSql(const Table& table, bool withAdded = true);
QString IndexName(const Index& index);          // i<table>_<column>: unique in the file
QString CreateIndexSql(const Index& index);     // CREATE INDEX IF NOT EXISTS ...

}  // namespace dbschema
