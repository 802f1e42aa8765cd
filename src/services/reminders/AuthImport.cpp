#include "services/reminders/AuthImport.h"

#include "platform/CodePage.h"
#include "platform/RecordBytes.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace reminders {

namespace {

constexpr qint64 kChunkBytes = 1 << 20;
constexpr int kNameChars = 31;     // 63 bytes
constexpr int kRemarkChars = 255;  // 511 bytes
constexpr int kProgressEvery = 4096;

bool IsDropped(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\t';
}

// One field appended to `pool`: outer blanks off, then carriage returns, line feeds and tabs
// out, at most `limit` characters. Returns the characters appended.
uint16_t PutField(std::vector<char16_t>& pool, int limit, QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (end > begin && text[end - 1] == u' ')
        --end;
    while (begin < end && text[begin] == u' ')
        ++begin;
    int n = 0;
    for (qsizetype i = begin; i < end && n < limit; ++i) {
        const char16_t c = text[i].unicode();
        if (!IsDropped(c)) {
            pool.push_back(c);
            ++n;
        }
    }
    return uint16_t(n);
}

}  // namespace

// Bytes to text in the ANSI code page, with one decoder for the whole file.
class AuthDecoder {
public:
    AuthDecoder() : m_decoder(platform::AnsiCodePage().constData(), QStringConverter::Flag::Stateless) {}
    void Decode(QByteArrayView bytes, QString& out)
    {
        out.resize(bytes.size());
        char16_t* dst = reinterpret_cast<char16_t*>(out.data());
        qsizetype i = 0;
        for (; i < bytes.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x80)
                break;
            dst[i] = c;
        }
        if (i == bytes.size())
            return;
        const QByteArrayView rest = bytes.sliced(i);
        if (!m_decoder.isValid()) {
            out.resize(i);
            out += platform::FromAnsi(rest);
            return;
        }
        // Decoded in place after the plain bytes, without a second string to copy from.
        out.resize(i + m_decoder.requiredSpace(rest.size()));
        QChar* end = m_decoder.appendToBuffer(out.data() + i, rest);
        out.truncate(end - out.constData());
    }

private:
    QStringDecoder m_decoder;
};

class AuthRecordParser {
public:
    explicit AuthRecordParser(const AuthImportOptions& options)
        : m_options(options), m_separator(RecordSeparatorText(options.recordSeparator))
    {
    }

    // Takes one record's bytes; appends an entry when it holds a mobile number.
    void Take(QByteArrayView bytes, AuthEntryList& out)
    {
        m_decoder.Decode(bytes, m_decoded);
        TakeText(m_decoded, out);
    }

    // Takes bytes holding whole records, each ended by the separator: decoded at once, then
    // cut at the separator's text.
    void TakeBlock(QByteArrayView bytes, AuthEntryList& out)
    {
        m_decoder.Decode(bytes, m_block);
        const QStringView text(m_block);
        // The entries' text is at most the block's: room for it at once, growing the pool
        // geometrically over many blocks.
        std::vector<char16_t>& pool = out.m_text;
        const size_t needed = pool.size() + size_t(text.size());
        if (pool.capacity() < needed)
            pool.reserve(std::max(needed, pool.capacity() * 2));
        qsizetype start = 0;
        for (;;) {
            const qsizetype at = text.indexOf(m_separator, start);
            if (at < 0)
                break;
            TakeText(text.sliced(start, at - start), out);
            start = at + m_separator.size();
        }
        if (start < text.size())
            TakeText(text.sliced(start), out);
    }

private:
    void TakeText(QStringView record, AuthEntryList& out)
    {
        Clean(record);
        QStringView fields[3];
        QStringView rest(m_text);
        bool more = true;
        for (size_t k = 0; k < m_options.fields.size() && more; ++k) {
            const qsizetype at = rest.indexOf(m_options.fieldSeparator);
            const QStringView field = at < 0 ? rest : rest.first(at);
            rest = at < 0 ? QStringView() : rest.sliced(at + 1);
            more = at >= 0;
            const int id = m_options.fields[k];
            if (id >= FIELD_NAME && id <= FIELD_REMARK)
                fields[id] = field;
        }
        out.m_type = m_options.allow ? 1 : 0;
        std::vector<char16_t>& pool = out.m_text;
        const size_t at = pool.size();
        AuthEntryList::Span span{at, 0, 0, 0};
        span.name = PutField(pool, kNameChars, fields[FIELD_NAME]);
        span.mobile = PutField(pool, kNameChars, fields[FIELD_MOBILE]);
        if (span.mobile == 0) {
            pool.resize(at);
            return;
        }
        if (span.name == 0) {
            // A nameless entry is named after the number of entries taken before it.
            const QString name = QStringLiteral("IP%1").arg(out.m_spans.size());
            pool.insert(pool.begin() + qsizetype(at), name.utf16(), name.utf16() + name.size());
            span.name = uint16_t(name.size());
        }
        span.remark = PutField(pool, kRemarkChars, fields[FIELD_REMARK]);
        out.m_spans.push_back(span);
    }

    // The record without carriage returns, line feeds and occurrences of the record separator.
    void Clean(QStringView record)
    {
        const char16_t single = m_separator.size() == 1 ? m_separator[0].unicode() : u'\r';
        m_text.resize(record.size());
        char16_t* p = reinterpret_cast<char16_t*>(m_text.data());
        qsizetype w = 0;
        for (const QChar ch : record) {
            const char16_t c = ch.unicode();
            if (c != u'\r' && c != u'\n' && c != single)
                p[w++] = c;
        }
        m_text.truncate(w);
        if (m_separator.size() > 1 && m_text.contains(m_separator))
            m_text.remove(m_separator);
    }

    const AuthImportOptions& m_options;
    const QString m_separator;
    AuthDecoder m_decoder;
    QString m_decoded;
    QString m_block;
    QString m_text;
};

namespace {

// A one-byte separator below 0x40 never stands inside a character of a multi-byte code page
// (their second bytes start at 0x40), so blocks of records can be decoded at once and cut
// after decoding.
bool SplitsAfterDecoding(const QByteArray& separator)
{
    return separator.size() == 1 && static_cast<unsigned char>(separator[0]) < 0x40;
}

}  // namespace

QString RecordSeparatorText(const QString& typed)
{
    return typed == QStringLiteral("换行") ? QStringLiteral("\n") : typed;
}

_ANS_QueryFilt_Data AuthEntryList::Entry(size_t i) const
{
    auto e = platform::ZeroRecord<_ANS_QueryFilt_Data>();
    if (i >= m_spans.size())
        return e;
    const Span& s = m_spans[i];
    const char16_t* text = m_text.data() + s.at;
    std::memcpy(e.Name, text, s.name * sizeof(char16_t));
    std::memcpy(e.Mobile, text + s.name, s.mobile * sizeof(char16_t));
    std::memcpy(e.BZ, text + s.name + s.mobile, s.remark * sizeof(char16_t));
    e.Status = 1;
    e.Type = m_type;
    return e;
}

void AuthEntryList::clear()
{
    m_text.clear();
    m_text.shrink_to_fit();
    m_spans.clear();
    m_spans.shrink_to_fit();
}

AuthEntryList ReadAuthEntries(QIODevice& file, const AuthImportOptions& options,
                              const std::function<void(int taken)>& progress, const std::atomic<bool>* cancel)
{
    AuthEntryList out;
    const QByteArray separator = platform::ToAnsi(RecordSeparatorText(options.recordSeparator));
    if (separator.isEmpty())
        return out;
    AuthRecordParser parser(options);
    const bool blocks = SplitsAfterDecoding(separator);
    QByteArray buffer;
    qsizetype searchFrom = 0;   // no separator ends before this point of the buffer
    size_t reported = 0;
    bool end = false;
    while (!end) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        // Read straight into the buffer, no more than the file holds when its size is known.
        const qint64 left = file.isSequential() ? kChunkBytes : file.size() - file.pos();
        const qsizetype kept = buffer.size();
        buffer.resize(kept + qsizetype(std::clamp<qint64>(left, 1, kChunkBytes)));
        const qint64 got = file.read(buffer.data() + kept, buffer.size() - kept);
        buffer.truncate(kept + qsizetype(std::max<qint64>(got, 0)));
        end = got <= 0;
        qsizetype start = 0;
        if (blocks) {
            // Every whole record of the buffer at once.
            const qsizetype last = buffer.lastIndexOf(separator);
            if (last >= 0) {
                start = last + separator.size();
                parser.TakeBlock(QByteArrayView(buffer).first(start), out);
            }
        } else {
            for (;;) {
                const qsizetype at = buffer.indexOf(separator, std::max(start, searchFrom));
                if (at < 0)
                    break;
                parser.Take(QByteArrayView(buffer).sliced(start, at + separator.size() - start), out);
                start = at + separator.size();
            }
        }
        if (progress && out.size() >= reported + kProgressEvery) {
            reported = out.size();
            progress(int(reported));
        }
        buffer.remove(0, start);
        // A separator may start in the bytes kept; search again from there.
        searchFrom = std::max<qsizetype>(0, buffer.size() - separator.size() + 1);
        if (end && !buffer.isEmpty())
            parser.Take(QByteArrayView(buffer), out);
    }
    if (progress)
        progress(int(out.size()));
    return out;
}

}  // namespace reminders
