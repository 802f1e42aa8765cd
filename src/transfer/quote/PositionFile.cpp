/*
 * Parses an INI text into a hash of hashes keyed by trimmed lower-case names and answers lookups
 * from memory. Load fills the table; Value and Number fold their arguments the same way, so a
 * caller may pass any case. Number hands the text, or the "0" that stands for a missing entry, to
 * LeadingInt, so an absent key and a key without digits both read as 0.
 */
#include "transfer/quote/PositionFile.h"

#include "platform/TextFile.h"

#include <QFile>

#include <limits>

namespace quote {

namespace {
QString Unquote(QString value)
{
    if (value.size() >= 2
        && ((value.front() == u'"' && value.back() == u'"') || (value.front() == u'\'' && value.back() == u'\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}
}  // namespace

bool PositionFile::Load(const QString& path)
{
    // Emptied before the file is opened, so a failed load leaves no entries of an earlier one.
    m_sections.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = platform::DecodeTextFile(file.readAll());
    QHash<QString, QString>* section = nullptr;
    bool repeated = false;   // a repeated section adds nothing
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            const qsizetype end = line.indexOf(u']');
            // Length -1 takes the rest of the line, so "[abc" names abc just as "[abc]" does (end
            // 4, three characters from index 1).
            const QString name = line.mid(1, end < 0 ? -1 : end - 1).trimmed().toString().toLower();
            // Must be asked before operator[] below, which inserts the name and would make every
            // section look repeated.
            repeated = m_sections.contains(name);
            section = &m_sections[name];
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!section || repeated || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toString().toLower();
        if (!section->contains(key))
            section->insert(key, Unquote(line.mid(equals + 1).trimmed().toString()).left(kValueChars - 1));
    }
    return true;
}

QString PositionFile::Value(const QString& section, const QString& key, const QString& missing) const
{
    const auto s = m_sections.constFind(section.trimmed().toLower());
    if (s == m_sections.constEnd())
        return missing;
    const auto v = s->constFind(key.trimmed().toLower());
    return v == s->constEnd() ? missing : *v;
}

int PositionFile::Number(const QString& section, const QString& key) const
{
    return LeadingInt(Value(section, key));
}

int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Tested after each digit, so the long long cannot overflow however many digits follow.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

}  // namespace quote
