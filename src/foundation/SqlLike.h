#pragma once
// LIKE patterns from typed text: the text matches literally inside "... LIKE ? ESCAPE '\'".
#include <QString>

namespace foundation {

// The text with "\", "%" and "_" each preceded by "\".
inline QString EscapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

}  // namespace foundation
