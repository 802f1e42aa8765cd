#include "platform/WholeCharacters.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace platform {

qsizetype WholeCharactersEnd(QStringView text, qsizetype from, qsizetype to, qsizetype room, int breakWeight)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to, from, text.size());
    if (room <= 0)
        return from;
    // Whether a place is the end of a character depends on what comes before it and on the one
    // code point after it (at most two units): nothing further on is read, however long the
    // text.
    const qsizetype last = std::min(to, from + room);
    const QStringView seen = text.left(std::min(text.size(), last + 2));
    QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, seen);
    chars.setPosition(from);
    qsizetype kept = from;
    for (qsizetype next = chars.toNextBoundary(); next != -1 && next <= last; next = chars.toNextBoundary()) {
        const QStringView one = text.mid(kept, next - kept);
        room -= one.size() + (breakWeight - 1) * one.count(QLatin1Char('\n'));
        if (room < 0)
            break;
        kept = next;
    }
    return kept;
}

qsizetype WholeCharactersLength(QStringView text, qsizetype limit)
{
    return text.size() <= limit ? text.size() : WholeCharactersEnd(text, 0, text.size(), limit);
}

QString WholeCharacters(const QString& text, qsizetype limit)
{
    return text.left(WholeCharactersLength(text, limit));
}

QStringView WholeCharacters(QStringView text, qsizetype limit)
{
    return text.left(WholeCharactersLength(text, limit));
}

}  // namespace platform
