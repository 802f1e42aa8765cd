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

// Bytes to text in the ANSI code page, with one decoder for the whole file.
class Decoder {
public:
    Decoder() : m_decoder(platform::AnsiCodePage().constData(), QStringConverter::Flag::Stateless) {}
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
        out.resize(i);
        out += m_decoder.isValid() ? m_decoder.decode(bytes.sliced(i)) : platform::FromAnsi(bytes.sliced(i));
    }

private:
    QStringDecoder m_decoder;
};

bool IsDropped(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\t';
}

// One field: outer blanks off, then carriage returns, line feeds and tabs out, at most
// `limit` characters.
void PutField(char16_t* field, int limit, QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (end > begin && text[end - 1] == u' ')
        --end;
    while (begin < end && text[begin] == u' ')
        ++begin;
    int n = 0;
    for (qsizetype i = begin; i < end && n < limit; ++i) {
        const char16_t c = text[i].unicode();
        if (!IsDropped(c))
            field[n++] = c;
    }
    field[n] = 0;
}

class RecordParser {
public:
    explicit RecordParser(const AuthImportOptions& options)
        : m_options(options), m_separator(RecordSeparatorText(options.recordSeparator))
    {
    }

    // Takes one record's bytes; appends an entry when it holds a mobile number.
    void Take(QByteArrayView bytes, std::vector<_ANS_QueryFilt_Data>& out)
    {
        m_decoder.Decode(bytes, m_text);
        Clean();
        auto entry = platform::ZeroRecord<_ANS_QueryFilt_Data>();
        QStringView rest(m_text);
        bool more = true;
        for (size_t k = 0; k < m_options.fields.size(); ++k) {
            QStringView field;
            if (more) {
                const qsizetype at = rest.indexOf(m_options.fieldSeparator);
                field = at < 0 ? rest : rest.first(at);
                rest = at < 0 ? QStringView() : rest.sliced(at + 1);
                more = at >= 0;
            }
            switch (m_options.fields[k]) {
            case FIELD_NAME: PutField(entry.Name, kNameChars, field); break;
            case FIELD_MOBILE: PutField(entry.Mobile, kNameChars, field); break;
            case FIELD_REMARK: PutField(entry.BZ, kRemarkChars, field); break;
            default: break;
            }
        }
        if (entry.Mobile[0] == 0)
            return;
        if (entry.Name[0] == 0)
            platform::WriteWide(entry.Name, 32, QStringLiteral("IP%1").arg(out.size()));
        entry.Status = 1;
        entry.Type = m_options.allow ? 1 : 0;
        out.push_back(entry);
    }

private:
    // Every carriage return, line feed and occurrence of the record separator out.
    void Clean()
    {
        if (m_separator.size() > 1 && m_text.contains(m_separator))
            m_text.remove(m_separator);
        const char16_t single = m_separator.size() == 1 ? m_separator[0].unicode() : u'\r';
        char16_t* p = reinterpret_cast<char16_t*>(m_text.data());
        const qsizetype n = m_text.size();
        qsizetype w = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c != u'\r' && c != u'\n' && c != single)
                p[w++] = c;
        }
        m_text.truncate(w);
    }

    const AuthImportOptions& m_options;
    const QString m_separator;
    Decoder m_decoder;
    QString m_text;
};

}  // namespace

QString RecordSeparatorText(const QString& typed)
{
    return typed == QStringLiteral("换行") ? QStringLiteral("\n") : typed;
}

std::vector<_ANS_QueryFilt_Data> ReadAuthEntries(QIODevice& file, const AuthImportOptions& options,
                                                 const std::function<void(int taken)>& progress,
                                                 const std::atomic<bool>* cancel)
{
    std::vector<_ANS_QueryFilt_Data> out;
    const QByteArray separator = platform::ToAnsi(RecordSeparatorText(options.recordSeparator));
    if (separator.isEmpty())
        return out;
    RecordParser parser(options);
    QByteArray buffer;
    qsizetype searchFrom = 0;   // no separator ends before this point of the buffer
    size_t reported = 0;
    bool end = false;
    while (!end) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const QByteArray chunk = file.read(kChunkBytes);
        end = chunk.isEmpty();
        buffer.append(chunk);
        qsizetype start = 0;
        for (;;) {
            const qsizetype at = buffer.indexOf(separator, std::max(start, searchFrom));
            if (at < 0)
                break;
            parser.Take(QByteArrayView(buffer).sliced(start, at + separator.size() - start), out);
            start = at + separator.size();
            if (progress && out.size() >= reported + kProgressEvery) {
                reported = out.size();
                progress(int(reported));
            }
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
