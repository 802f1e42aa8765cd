#pragma once
// The system's ANSI code page: every byte string the client forms (cipher input, digests,
// log files, text files) is in this code page. It is a setting ("AnsiCodePage"), "GBK" by
// default, which is code page 936.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

QByteArray AnsiCodePage();
// Switches the code page (tests, or a setting read at start-up). Returns false and keeps the
// old one when the name is unknown.
bool SetAnsiCodePage(const QByteArray& name);

// Wide → narrow. Each character the code page cannot hold becomes one '?', as WideCharToMultiByte
// does, and every other character is written as it is; `unmapped`, when given, is increased by
// the number of such characters.
QByteArray ToAnsi(QStringView text, qsizetype* unmapped = nullptr);
// Narrow → wide. Bytes that are not valid in the code page become U+FFFD.
QString FromAnsi(QByteArrayView bytes);

}  // namespace platform
