/*
 * Converts null-terminated strings between the ANSI code page and UTF-16 into the caller's buffer,
 * which ends up holding an empty string when the text is null.
 */
#include "public/ado/AdoText.h"

#include "platform/CodePage.h"
#include "platform/WholeCharacters.h"

#include <cstring>

char16_t* AnsiToUnicode(const char* text, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return buffer;
    buffer[0] = 0;
    if (!text)
        return buffer;
    const QString wide = platform::FromAnsi(QByteArrayView(text, qsizetype(std::strlen(text))));
    // One unit is kept for the terminator, so capacity 1 gives an empty string.
    const qsizetype n = platform::WholeCharactersLength(wide, capacity - 1);   // never through a character
    std::memcpy(buffer, wide.utf16(), size_t(n) * sizeof(char16_t));
    buffer[n] = 0;
    return buffer;
}

char* UnicodeToAnsi(const char16_t* text, char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return buffer;
    buffer[0] = 0;
    if (!text)
        return buffer;
    const QString wide = QString::fromUtf16(text);
    QByteArray narrow = platform::ToAnsi(wide);
    if (narrow.size() > capacity - 1) {
        // cut at a whole character: encode one character at a time up to the limit
        narrow.clear();
        for (qsizetype i = 0; i < wide.size();) {
            // A surrogate pair is encoded as one piece, since neither half is a character by
            // itself.
            const qsizetype len = wide[i].isHighSurrogate() && i + 1 < wide.size() ? 2 : 1;
            const QByteArray one = platform::ToAnsi(QStringView(wide).mid(i, len));
            // With capacity 4 and two-byte characters, the second would make 4 bytes where 3 fit,
            // so the result is 2 bytes.
            if (narrow.size() + one.size() > capacity - 1)
                break;
            narrow += one;
            i += len;
        }
    }
    std::memcpy(buffer, narrow.constData(), size_t(narrow.size()));
    buffer[narrow.size()] = 0;
    return buffer;
}
