#include "foundation/database/DatabasePassword.h"

#include "platform/CodePage.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"
#include "public/des/Des.h"

#include <QStringDecoder>

namespace foundation {
namespace {

// The stored enciphered password (48 hex digits, 24 bytes) and the key that deciphers it.
const char kStoredCipherText[] = "7E31C05B94D2A68F0B1E73C95A4D28F6E0B317C49A5D62E8";
const char kStoredKey[] = "Kvt&Lmnq";
constexpr int kStoredKeyLength = 8;
// The code page earlier builds read the bytes in unless configured otherwise.
const char kDefaultCodePage[] = "GBK";

}  // namespace

QByteArray DefaultLocalDatabaseKey()
{
    QByteArray plain = CDes::DecryptHex(QByteArrayView(kStoredCipherText), QByteArrayView(kStoredKey), kStoredKeyLength);
    const qsizetype end = plain.indexOf('\0');
    if (end >= 0)
        plain.truncate(end);
    return plain;
}

QString DefaultLocalDatabasePassword()
{
    const QString password = ado::PasswordFromKeyBytes(DefaultLocalDatabaseKey());
    // Files of earlier builds open under it too, and get it at that opening.
    ado::SetEarlierPasswords(password, EarlierLocalDatabasePasswords());
    return password;
}

QStringList EarlierLocalDatabasePasswords()
{
    const QByteArray key = DefaultLocalDatabaseKey();
    const QString present = ado::PasswordFromKeyBytes(key);
    QStringDecoder byDefault(kDefaultCodePage, QStringConverter::Flag::Stateless);
    QStringList earlier;
    const QString readInDefault = byDefault.decode(key);
    for (const QString& text : {platform::FromAnsi(key), readInDefault}) {
        if (text != present && !earlier.contains(text))
            earlier.append(text);
    }
    return earlier;
}

QString LocalDatabasePassword()
{
    const QVariant value = platform::Config::Value(QString::fromLatin1(kDatabasePasswordSetting));
    if (value.isValid() && !value.toString().isEmpty())
        return value.toString();
    return DefaultLocalDatabasePassword();
}

}  // namespace foundation
