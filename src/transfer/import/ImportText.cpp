/*
 * Supplies the import's text input: blank field descriptors, the line limit, the test for workbook
 * paths and a reader that returns a file line by line. LineReader::Open settles the encoding and
 * skips the mark; ReadLine then gathers a line's raw bytes by unit size and decodes them in one
 * go. Open must succeed before ReadLine is called, since the decoder chosen there selects the
 * path.
 */
#include "transfer/import/ImportText.h"

#include "platform/Config.h"
#include "shell/WideField.h"
#include "transfer/import/ImportRecords.h"

#include <cstring>
#include <optional>

// Zeroing first clears `reserved` and the tail of the title. Column -1 keeps the field out of
// BuildColumnMap until the user assigns it.
ImportFieldDesc MakeImportField(const QString& title, int fieldId)
{
    ImportFieldDesc d;
    std::memset(&d, 0, sizeof d);
    shell::SetWide(d.title, title);
    d.fieldId = fieldId;
    d.column = -1;
    return d;
}

namespace import {

qint64 MaxLineBytes()
{
    bool ok = false;
    const qint64 value = platform::Config::Value(QStringLiteral("ImportMaxLineBytes"), 1 << 20).toLongLong(&ok);
    // A setting that is not a number or lies below 64 falls back to 1 MiB (1048576 bytes).
    return ok && value >= 64 ? value : qint64(1) << 20;
}

bool IsWorkbookPath(const QString& path)
{
    return path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

LineReader::LineReader(qint64 maxLineBytes) : m_max(maxLineBytes) {}

bool LineReader::Open(const QString& path)
{
    m_file.setFileName(path);
    // Bytes read ahead from an earlier file must not lead the new one. Call Close before
    // reopening, as QFile's name may not change while it is open.
    m_buffer.clear();
    m_at = 0;
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    // The whole file names its encoding before its first line is read.
    const std::optional<platform::ByteOrderMark> found = platform::FindTextEncoding(m_file);
    if (!found) {
        m_file.close();
        return false;
    }
    m_file.skip(found->size);
    m_decoder = platform::TextDecoder(found->encoding);
    return true;
}

bool LineReader::ReadLine(QString& line)
{
    const bool read = m_decoder.UnitBytes() == 2 ? ReadWideLine(m_bytes) : ReadNarrowLine(m_bytes);
    line = read ? m_decoder.DecodePiece(m_bytes) : QString();
    return read;
}

bool LineReader::ReadNarrowLine(QByteArray& line)
{
    line.clear();
    char buffer[16384];
    bool any = false;
    for (;;) {
        // readLine keeps one byte of the buffer for a zero, so a 40000-byte line arrives as 16383,
        // 16383 and 7234 bytes. A read error ends the file like its true end; a last line without
        // a line feed still counts.
        const qint64 got = m_file.readLine(buffer, sizeof buffer);
        if (got <= 0)
            return any;
        any = true;
        // Beyond the limit the loop goes on reading without storing, so the next call starts at
        // the next line.
        const qint64 room = m_max - line.size();
        if (room > 0)
            line.append(buffer, int(std::min(got, room)));
        if (buffer[got - 1] == '\n')
            return true;
    }
}

bool LineReader::ReadWideLine(QByteArray& line)
{
    // The line-feed unit's two bytes, in the file's order.
    const bool littleEndian = m_decoder.Encoding() == platform::TextEncoding::Utf16LE;
    const char first = littleEndian ? '\n' : '\0', second = littleEndian ? '\0' : '\n';
    line.clear();
    bool any = false;
    for (;;) {
        // At most one byte is left here; it stays in front of the next block, so a unit split
        // between two reads is joined again.
        if (m_buffer.size() - m_at < 2) {
            m_buffer.remove(0, m_at);
            m_at = 0;
            const QByteArray more = m_file.read(16384);
            if (more.isEmpty()) {
                // An odd byte at the end is the line's last.
                if (!m_buffer.isEmpty() && line.size() < m_max)
                    line.append(m_buffer);
                any = any || !m_buffer.isEmpty();
                m_buffer.clear();
                return any;
            }
            m_buffer.append(more);
            continue;
        }
        any = true;
        qsizetype end = m_at;
        bool lineFeed = false;
        // Stepping by whole units and comparing both bytes keeps a 0x0A inside another character,
        // such as U+010A, from ending the line.
        for (; end + 1 < m_buffer.size(); end += 2) {
            if (m_buffer[end] == first && m_buffer[end + 1] == second) {
                end += 2;
                lineFeed = true;
                break;
            }
        }
        // Whole units only, up to the limit.
        const qint64 room = std::max<qint64>(0, m_max - line.size()) & ~qint64(1);
        line.append(m_buffer.constData() + m_at, qsizetype(std::min<qint64>(end - m_at, room)));
        // Advances past the dropped bytes too, not just those appended.
        m_at = end;
        if (lineFeed)
            return true;
    }
}

}  // namespace import
