/*
 * Computes upper-case hex digests; the pointer and wide-text overloads both convert their argument
 * and pass it to the byte-view one.
 */
#include "foundation/MD5.h"

#include "platform/CodePage.h"

#include <QCryptographicHash>

QByteArray CMD5::GetMD5(QByteArrayView text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toUpper();
}

QByteArray CMD5::GetMD5(const char* text)
{
    // Null is digested like an empty string.
    return GetMD5(QByteArrayView(text ? text : ""));
}

QString CMD5::GetMD5(const QString& text)
{
    return QString::fromLatin1(GetMD5(QByteArrayView(platform::ToAnsi(text))));
}
