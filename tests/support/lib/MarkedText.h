#pragma once
// Text files as other programs save them: with the byte-order mark of UTF-8, UTF-16 LE or
// UTF-16 BE, or in the ANSI code page without one.
#include "TestEnv.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace testenv {

inline QByteArray Encoded(const QString& text, platform::TextEncoding encoding)
{
    switch (encoding) {
    case platform::TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case platform::TextEncoding::Utf16LE:
    case platform::TextEncoding::Utf16BE: {
        const bool little = encoding == platform::TextEncoding::Utf16LE;
        QByteArray out(little ? "\xFF\xFE" : "\xFE\xFF");
        for (QChar c : text) {
            const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
            out.append(little ? low : high).append(little ? high : low);
        }
        return out;
    }
    case platform::TextEncoding::Ansi:
        break;
    }
    return platform::ToAnsi(text);
}

inline const char* EncodingName(platform::TextEncoding encoding)
{
    switch (encoding) {
    case platform::TextEncoding::Utf8:
        return "UTF-8 with its mark";
    case platform::TextEncoding::Utf16LE:
        return "UTF-16 LE with its mark";
    case platform::TextEncoding::Utf16BE:
        return "UTF-16 BE with its mark";
    case platform::TextEncoding::Ansi:
        break;
    }
    return "GBK without a mark";
}

// The file `name` of the test's folder holding `text` so encoded; its path.
inline QString WriteEncoded(const QString& name, const QString& text, platform::TextEncoding encoding)
{
    const QString path = Path(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Encoded(text, encoding)) < 0)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

constexpr platform::TextEncoding kTextEncodings[] = {platform::TextEncoding::Utf8, platform::TextEncoding::Utf16LE,
                                                     platform::TextEncoding::Utf16BE, platform::TextEncoding::Ansi};

}  // namespace testenv
