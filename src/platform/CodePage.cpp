#include "platform/CodePage.h"

#include "platform/Config.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <mutex>
#include <optional>

namespace platform {
namespace {

std::mutex g_codePageMutex;
QByteArray g_name;             // guarded by g_codePageMutex
std::atomic<int> g_generation{0};

QByteArray CurrentName()
{
    std::lock_guard lock(g_codePageMutex);
    if (g_name.isEmpty()) {
        QByteArray configured = Config::Value(QStringLiteral("AnsiCodePage"), QStringLiteral("GBK")).toString().toLatin1();
        QStringEncoder probe(configured.constData());
        g_name = probe.isValid() ? configured : QByteArrayLiteral("GBK");
    }
    return g_name;
}

struct ThreadCodec {
    int generation = -1;
    QByteArray name;
    bool utf8 = false;
    // The code page's decoder, made at its first use on the thread: a file of many lines
    // decodes each with the one converter.
    std::optional<QStringDecoder> decoder;
};

ThreadCodec& Codec()
{
    thread_local ThreadCodec codec;
    const int gen = g_generation.load();
    if (codec.generation != gen) {
        codec.name = CurrentName();
        codec.utf8 = codec.name.compare("UTF-8", Qt::CaseInsensitive) == 0;
        codec.decoder.reset();
        codec.generation = gen;
    }
    return codec;
}

bool IsAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool IsAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

}  // namespace

QByteArray AnsiCodePage()
{
    return CurrentName();
}

bool SetAnsiCodePage(const QByteArray& name)
{
    QStringEncoder probe(name.constData());
    if (!probe.isValid())
        return false;
    {
        std::lock_guard lock(g_codePageMutex);
        g_name = name;
    }
    ++g_generation;
    return true;
}

QByteArray ToAnsi(QStringView text, qsizetype* unmapped)
{
    if (IsAscii(text)) {
        QByteArray out(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = static_cast<char>(text[i].unicode());
        return out;
    }
    ThreadCodec& codec = Codec();
    if (codec.utf8)
        return text.toUtf8();
    // The whole text in one conversion; only a text that holds a character the code page lacks
    // goes on one code point at a time, so that each such character turns into a single '?'.
    {
        QStringEncoder whole(codec.name.constData(), QStringConverter::Flag::Stateless);
        QByteArray out = whole.encode(text);
        if (!whole.hasError() && (!out.contains('\x1a') || text.contains(QChar(0x1a))))
            return out;
    }
    // A converter keeps its error once it has failed (resetState does not clear it): each
    // failure gets a new one, so that the characters after it are judged on their own.
    std::optional<QStringEncoder> encoder;
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringView cp = text.mid(i, len);
        if (cp.size() == 1 && cp[0].unicode() < 0x80) {
            out.append(static_cast<char>(cp[0].unicode()));
        } else {
            if (!encoder)
                encoder.emplace(codec.name.constData(), QStringConverter::Flag::Stateless);
            QByteArray enc = encoder->encode(cp);
            if (encoder->hasError() || enc.isEmpty() || (enc.size() == 1 && enc[0] == '\x1a' && cp[0] != QChar(0x1a))) {
                encoder.reset();
                out.append('?');
                if (unmapped)
                    ++*unmapped;
            } else {
                out.append(enc);
            }
        }
        i += len;
    }
    return out;
}

QString FromAnsi(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    ThreadCodec& codec = Codec();
    if (codec.utf8)
        return QString::fromUtf8(bytes);
    if (!codec.decoder)
        codec.decoder.emplace(codec.name.constData(), QStringConverter::Flag::Stateless);
    return codec.decoder->decode(bytes);
}

}  // namespace platform
