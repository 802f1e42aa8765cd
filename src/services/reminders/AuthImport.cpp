#include "services/reminders/AuthImport.h"

#include "platform/RecordBytes.h"
#include "platform/TextFile.h"

#include <QIODevice>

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

class AuthRecordParser {
public:
    explicit AuthRecordParser(const AuthImportOptions& options)
        : m_options(options), m_separator(RecordSeparatorText(options.recordSeparator))
    {
    }

    // Takes the records of `text` that a separator ends (none ends before `searchFrom`);
    // returns where the rest begins.
    qsizetype TakeEnded(QStringView text, qsizetype searchFrom, AuthEntryList& out)
    {
        // The entries' text is at most the records': room for it at once, growing the pool
        // geometrically over many chunks.
        std::vector<char16_t>& pool = out.m_text;
        const size_t needed = pool.size() + size_t(text.size());
        if (pool.capacity() < needed)
            pool.reserve(std::max(needed, pool.capacity() * 2));
        qsizetype start = 0;
        for (;;) {
            const qsizetype at = text.indexOf(m_separator, std::max(start, searchFrom));
            if (at < 0)
                return start;
            TakeText(text.sliced(start, at - start), out);
            start = at + m_separator.size();
        }
    }

    // The record at the end of the file, which no separator ends.
    void TakeLast(QStringView text, AuthEntryList& out)
    {
        if (!text.isEmpty())
            TakeText(text, out);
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
    QString m_text;
};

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
    const qsizetype separatorSize = RecordSeparatorText(options.recordSeparator).size();
    if (separatorSize == 0)
        return out;
    AuthRecordParser parser(options);
    // The encoding is named before the first record is taken: by the mark, or by all the
    // bytes of a file without one. A device that cannot be read twice (a pipe) has its bytes
    // held by the decoder until they have named it.
    platform::TextDecoder decoder;
    if (const std::optional<platform::ByteOrderMark> found = platform::FindTextEncoding(file)) {
        file.skip(found->size);
        decoder = platform::TextDecoder(found->encoding);
    }
    QByteArray buffer;
    QString text;   // decoded, from the first record not yet taken
    qsizetype searchFrom = 0;   // no separator ends before this point of the text
    size_t reported = 0;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        // Read straight into the buffer, no more than the file holds when its size is known.
        const qint64 left = file.isSequential() ? kChunkBytes : file.size() - file.pos();
        buffer.resize(qsizetype(std::clamp<qint64>(left, 1, kChunkBytes)));
        const qint64 got = file.read(buffer.data(), buffer.size());
        const bool end = got <= 0;
        if (end)
            decoder.Finish(text);
        else
            decoder.Feed(QByteArrayView(buffer).first(qsizetype(got)), text);
        text.remove(0, parser.TakeEnded(text, searchFrom, out));
        if (end) {
            parser.TakeLast(text, out);
            break;
        }
        // A separator may start in the text kept; search again from there.
        searchFrom = std::max<qsizetype>(0, text.size() - separatorSize + 1);
        if (progress && out.size() >= reported + kProgressEvery) {
            reported = out.size();
            progress(int(reported));
        }
    }
    if (progress)
        progress(int(out.size()));
    return out;
}

}  // namespace reminders
