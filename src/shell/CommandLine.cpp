/*
 * Turns the start arguments into an AppCommandLine: the list overload joins them and leaves the
 * parsing to the text overload.
 */
#include "shell/CommandLine.h"

namespace shell {

AppCommandLine ParseCommandLine(const QStringList& arguments)
{
    return ParseCommandLine(arguments.join(QLatin1Char(' ')));
}

AppCommandLine ParseCommandLine(const QString& text)
{
    AppCommandLine cmd;
    cmd.text = text.left(kCommandLineChars);
    static const QString kAddin = QStringLiteral("EXCELADDIN_OPEN");
    if (!cmd.text.startsWith(kAddin))
        return cmd;
    cmd.addinOpen = true;
    // Read as a decimal number: leading blanks skipped, digits up to the first other character.
    const QString rest = cmd.text.mid(kAddin.size(), kAddinHandleChars);
    qsizetype i = 0;
    while (i < rest.size() && (rest[i] == QLatin1Char(' ') || rest[i] == QLatin1Char('\t')))
        ++i;
    // At most 12 characters are read, so the value cannot overflow 64 bits; "EXCELADDIN_OPEN
    // 1234x" gives 1234, and no digits give 0.
    qint64 value = 0;
    for (; i < rest.size() && rest[i] >= QLatin1Char('0') && rest[i] <= QLatin1Char('9'); ++i)
        value = value * 10 + (rest[i].unicode() - u'0');
    cmd.addinWindow = value;
    return cmd;
}

}  // namespace shell
