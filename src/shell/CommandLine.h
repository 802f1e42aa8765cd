#pragma once
// The program's command line as the client reads it: the arguments after the program name,
// joined by blanks and cut to 255 characters. The spreadsheet add-in starts the client with
// "EXCELADDIN_OPEN" followed by its window handle in decimal.
#include <QString>
#include <QStringList>

namespace shell {

inline constexpr int kCommandLineChars = 255;
inline constexpr int kAddinHandleChars = 12;

struct AppCommandLine {
    QString text;              // at most 255 characters
    bool addinOpen = false;    // begins with "EXCELADDIN_OPEN"
    qint64 addinWindow = 0;    // the handle that follows (at most 12 characters read), 0 when none
};

// `arguments` without the program name.
AppCommandLine ParseCommandLine(const QStringList& arguments);
AppCommandLine ParseCommandLine(const QString& text);

}  // namespace shell
