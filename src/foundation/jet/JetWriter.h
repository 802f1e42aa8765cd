#pragma once
// A minimal writer of Jet 4.0 database files (4096-byte pages): the header page, the
// system catalog MSysObjects, table definitions, data pages, long-value pages for
// memo and OLE columns, and non-unique indexes over text or integer columns.
//
// Rows are written as they come; the catalog, the usage maps and the indexes are
// produced by Finish(). A file that Finish() did not complete is removed.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace jet {

enum class ColumnType : uint8_t {
    Byte = 0x02,
    Integer = 0x03,   // 16 bits
    Long = 0x04,      // 32 bits
    Double = 0x07,
    DateTime = 0x08,  // OLE automation date (days since 1899-12-30)
    Binary = 0x09,    // up to 255 bytes
    Text = 0x0A,      // up to 255 characters
    Ole = 0x0B,       // long binary
    Memo = 0x0C,      // long text
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int length = 0;  // characters for Text, bytes for Binary; ignored otherwise
};

struct IndexDef {
    QString name;
    std::vector<int> columns;  // column positions, ascending order
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
};

// Values of a row, one per column: a null QVariant is NULL; integers and doubles for the
// numeric columns (DateTime takes a QDateTime or an OLE date as double), QString for Text
// and Memo, QByteArray for Binary and Ole.
using Row = std::vector<QVariant>;

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates (or truncates) the file. False with the reason in Error().
    bool Open(const QString& path);
    // Adds a table; returns its handle, or -1 on a bad definition.
    int AddTable(const TableDef& table);
    bool AddRow(int table, const Row& row);
    // Writes catalog, indexes, maps and header; closes the file.
    bool Finish();
    QString Error() const { return m_error; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_error;
};

// The OLE automation date of a local date and time.
double ToOleDate(const QDateTime& time);

}  // namespace jet
