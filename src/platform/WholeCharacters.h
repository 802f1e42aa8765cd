#pragma once
// Texts cut to a length by whole characters as the user sees them (grapheme clusters: a
// surrogate pair, a flag, an emoji sequence joined by ZWJ, a keycap, a character with its
// variation selector, a letter with its combining marks): the one rule for every cut of a
// text the user typed, imported or was shown, whether a limited field, a record's fixed field
// or a file's cell takes it.
#include <QString>
#include <QStringView>

namespace platform {

// The end of what is kept of text[from, to) when `room` UTF-16 units are left for it: the
// furthest boundary of a character as the user sees one up to which it fits, `from` when not
// even its first character does. A line break counts `breakWeight` units (2 where it becomes a
// CR LF). The characters before `from` and after `to` are read for where a character ends (an
// insertion that starts or ends inside one), never kept or counted.
qsizetype WholeCharactersEnd(QStringView text, qsizetype from, qsizetype to, qsizetype room, int breakWeight = 1);

// How much of `text` is kept in at most `limit` UTF-16 units by whole characters.
qsizetype WholeCharactersLength(QStringView text, qsizetype limit);

// `text` cut to at most `limit` UTF-16 units by whole characters.
QString WholeCharacters(const QString& text, qsizetype limit);
QStringView WholeCharacters(QStringView text, qsizetype limit);

}  // namespace platform
