#pragma once
// How googletest shows the Qt values a test compares: texts as quoted text (control characters
// and quotes escaped), a list of texts as a braced list of them, bytes as quoted text when they
// are UTF-8 and with \xNN escapes where they are not (their first 2 KiB, and their size).
// Without these a failure shows "2-byte object <73-00>". Every file of the test support and of
// every test program includes this header before its own first line (tests/CMakeLists.txt), so
// that a program's files all print a type alike.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace testprint {

// `bytes` quoted, with C escapes for quotes, backslashes and control characters; bytes of
// 0x80 and up are kept as they are when `utf8`, escaped as \xNN otherwise.
inline std::string Quoted(QByteArrayView bytes, bool utf8)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7f || (u >= 0x80 && !utf8)) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace testprint

inline void PrintTo(const QString& text, std::ostream* os)
{
    if (text.isNull()) {
        *os << "null QString";
        return;
    }
    *os << testprint::Quoted(text.toUtf8(), true);
}

inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(texts[i], os);
    }
    *os << '}';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    constexpr qsizetype kShown = 2048;   // a whole file's bytes would bury the message
    const QByteArrayView shown = QByteArrayView(bytes).first(std::min(bytes.size(), kShown));
    *os << testprint::Quoted(shown, QByteArrayView(bytes).isValidUtf8());
    if (bytes.size() > kShown)
        *os << "...";
    if (!bytes.isEmpty())
        *os << " (" << bytes.size() << " bytes)";
}
