#pragma once
// Rows of delimited text as the sheet's text files hold them: every value in double
// quotes with a double quote inside it doubled, the values joined by a separator of one or
// more characters, each row ended by CR LF. Inside the quotes a value may hold the
// separator and line breaks.
//
// The reader also takes what people and other programs write: unquoted values (up to the
// next separator or line end), rows ended by LF alone, and a lone double quote inside a
// quoted value that is not followed by a separator or the line's end (kept as a quote), as
// files written before quotes were doubled have them.
#include "foundation/TextRow.h"

#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace transfer {

// Appends the row's values, quoted and joined by `separator`, without a line end.
void AppendDelimitedRow(QString& out, const foundation::TextRow& row, QStringView separator);
void AppendDelimitedRow(QString& out, std::span<const QStringView> values, QStringView separator);

// Writes rows to a UTF-16LE text file as they come, in large writes; the file takes its place
// at Commit() (a writer dropped before that leaves no file).
class DelimitedFileWriter {
public:
    DelimitedFileWriter(const QString& path, QStringView separator) : m_file(path), m_separator(separator) {}
    bool Open();
    template <typename Row>
    void Write(const Row& row)
    {
        AppendDelimitedRow(m_chunk, row, m_separator);
        m_chunk += QStringLiteral("\r\n");
        if (m_chunk.size() > 32768)
            Flush();
    }
    // False when a write failed or the file could not be put in place; ErrorString() then
    // tells why.
    bool Commit();
    QString ErrorString() const { return m_error; }

private:
    void Flush();

    QSaveFile m_file;
    QStringView m_separator;
    QString m_chunk;
    bool m_ok = true;
    QString m_error;
};

class DelimitedReader {
public:
    // Both views must outlive the reader; an empty separator reads one value a line.
    DelimitedReader(QStringView text, QStringView separator) : m_text(text), m_separator(separator) {}
    // The next row's values (an empty line is one empty value); false at the end.
    bool Next(QStringList& values);

private:
    bool SeparatorAt(qsizetype i) const;
    bool FieldEndsAt(qsizetype i) const;
    bool Quoted(QString& value);
    void Unquoted(QString& value);

    QStringView m_text;
    QStringView m_separator;
    qsizetype m_pos = 0;
    // Where a quoted value was found without its closing quote (a damaged file): values
    // that start after it are read unquoted, so such a file is not scanned to its end once
    // for every row.
    qsizetype m_unclosedFrom = -1;
};

}  // namespace transfer
