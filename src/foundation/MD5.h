#pragma once
// MD5 message digest (RFC 1321) as 32 upper-case hex digits, used to sign web links.
// Byte strings are digested as they are; wide text is digested in the ANSI code page.
// Each call returns its own result, so calls on different threads do not disturb each other.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class CMD5 {
public:
    static QByteArray GetMD5(QByteArrayView text);   // the bytes of text, no terminator
    static QByteArray GetMD5(const char* text);      // a NUL-terminated narrow string
    static QString GetMD5(const QString& text);      // text converted with platform::ToAnsi
};
