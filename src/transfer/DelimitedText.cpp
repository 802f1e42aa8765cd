/*
 * Turns rows into quoted text joined by a separator, sends it to a file in chunks, and splits such
 * text back into values. When writing, rows gather in a chunk that Flush passes to the temporary
 * file and Commit finishes; Open has to succeed first. When reading, Next moves one position
 * forward through the text and picks Quoted or Unquoted for each value; both leave the position
 * just after the value.
 */
#include "transfer/DelimitedText.h"

#include "platform/FileSync.h"
#include "transfer/SheetFile.h"

#include <cerrno>

namespace transfer {

namespace {

// Each slice copied ends with the quote that was found, and a second quote follows it: a"b is
// copied as a", then ", then b. An empty cell becomes two quotes.
void AppendQuoted(QString& out, QStringView cell)
{
    out += QLatin1Char('"');
    qsizetype from = 0;
    for (qsizetype quote = cell.indexOf(u'"'); quote >= 0; quote = cell.indexOf(u'"', from)) {
        out += cell.mid(from, quote + 1 - from);
        out += QLatin1Char('"');
        from = quote + 1;
    }
    out += cell.mid(from);
    out += QLatin1Char('"');
}

}  // namespace

void AppendDelimitedRow(QString& out, const foundation::TextRow& row, QStringView separator)
{
    for (int i = 0; i < row.Count(); ++i) {
        if (i)
            out += separator;
        AppendQuoted(out, row.Cell(i));
    }
}

void AppendDelimitedRow(QString& out, std::span<const QStringView> values, QStringView separator)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += separator;
        AppendQuoted(out, values[i]);
    }
}

bool DelimitedFileWriter::Open()
{
    m_ok = OpenPrivate(m_file);
    if (!m_ok)
        m_error = platform::FileErrorCause(errno);
    return m_ok;
}

void DelimitedFileWriter::Flush()
{
    const auto bytes = m_chunk.size() * qsizetype(sizeof(char16_t));
    // After a failed or short write m_ok stays false and later chunks are dropped unsent, but the
    // chunk is still cleared, so it does not keep growing.
    m_ok = m_ok && m_file.write(reinterpret_cast<const char*>(m_chunk.utf16()), bytes) == bytes;
    m_chunk.clear();
}

bool DelimitedFileWriter::Commit()
{
    Flush();
    return platform::CommitWhole(m_file, m_ok, &m_error);
}

// `i` is inside the text.
bool DelimitedReader::SeparatorAt(qsizetype i) const
{
    // The empty separator is ruled out first: it has no character 0, and any text starts with it.
    return !m_separator.isEmpty() && m_text[i] == m_separator[0] && m_text.mid(i).startsWith(m_separator);
}

// A field ends at the text's end, a separator or a line end (LF, CR LF or a CR last).
bool DelimitedReader::FieldEndsAt(qsizetype i) const
{
    if (i >= m_text.size())
        return true;
    const char16_t c = m_text[i].unicode();
    if (c == u'\n' || (c == u'\r' && (i + 1 == m_text.size() || m_text[i + 1] == u'\n')))
        return true;
    return SeparatorAt(i);
}

// Expects m_pos on the opening quote. For "a""b" the first slice is a" (from 1, length 2), the
// scan resumes at 4, and the closing quote at 5 adds b: the value is a"b and m_pos becomes 6.
bool DelimitedReader::Quoted(QString& value)
{
    const qsizetype size = m_text.size();
    qsizetype i = m_pos + 1;
    qsizetype from = i;   // start of the characters not yet copied into value
    while (i < size) {
        if (m_text[i] != u'"') {
            ++i;
            continue;
        }
        if (i + 1 < size && m_text[i + 1] == u'"') {   // a doubled quote
            value += m_text.mid(from, i + 1 - from);
            i += 2;
            from = i;
        } else if (FieldEndsAt(i + 1)) {
            value += m_text.mid(from, i - from);
            m_pos = i + 1;
            return true;
        } else {
            ++i;   // a lone quote: part of the value
        }
    }
    // m_pos has not moved, so Next reads the same value again through Unquoted, which keeps the
    // opening quote as text.
    m_unclosedFrom = m_pos;
    value.clear();
    return false;
}

void DelimitedReader::Unquoted(QString& value)
{
    const qsizetype size = m_text.size();
    qsizetype i = m_pos;
    while (i < size && m_text[i] != u'\n' && !SeparatorAt(i))
        ++i;
    qsizetype end = i;
    if (end > m_pos && end < size && m_text[end - 1] == u'\r')
        --end;   // the CR of a CR LF
    else if (end == size && end > m_pos && m_text[end - 1] == u'\r')
        --end;   // a CR that ends the text
    value = m_text.mid(m_pos, end - m_pos).toString();
    m_pos = end;
}

bool DelimitedReader::Next(QStringList& values)
{
    values.clear();
    const qsizetype size = m_text.size();
    if (m_pos >= size)
        return false;
    for (;;) {
        QString value;
        const bool quoted = m_pos < size && m_text[m_pos] == u'"' &&
                            (m_unclosedFrom < 0 || m_pos < m_unclosedFrom) && Quoted(value);
        if (!quoted)
            Unquoted(value);
        values.append(value);
        if (m_pos < size && SeparatorAt(m_pos)) {
            // A separator at the very end of the text still leads to another pass, which adds an
            // empty last value.
            m_pos += m_separator.size();
            continue;
        }
        // The line's end: CR LF, LF or a CR that ends the text.
        if (m_pos < size && m_text[m_pos] == u'\r')
            ++m_pos;
        if (m_pos < size && m_text[m_pos] == u'\n')
            ++m_pos;
        return true;
    }
}

}  // namespace transfer
