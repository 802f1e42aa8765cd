#pragma once
// The position file of the quote import ("报价定位.ini"): an INI file (in the encoding its
// byte-order mark names, else in UTF-8 or the ANSI code page as its bytes name it:
// platform/TextFile.h) whose sections are quote items and whose keys give the sheet and the
// cells of each item.
// Read as the system's profile functions read such files: section and key names without
// regard to case, blanks around names and values dropped, one pair of enclosing quotes
// removed, lines starting with ";" ignored, the first of repeated sections and keys counts.
#include <QHash>
#include <QString>

namespace quote {

class PositionFile {
public:
    // Values are read into this many characters (the last one the terminator).
    static constexpr int kValueChars = 2048;

    bool Load(const QString& path);
    // The value, or `missing` when the section or key is not there.
    QString Value(const QString& section, const QString& key, const QString& missing = QStringLiteral("0")) const;
    // The value as a decimal integer (leading blanks, a sign and digits; 0 when none).
    int Number(const QString& section, const QString& key) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;   // by lower-case names
};

// The leading decimal integer of a text ("12abc" -> 12, "x" -> 0).
int LeadingInt(const QString& text);

}  // namespace quote
