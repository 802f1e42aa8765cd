#include "foundation/database/DatabasePassword.h"

#include "platform/Config.h"
#include "public/des/Des.h"

namespace foundation {
namespace {

// The stored enciphered password (48 hex digits, 24 bytes) and the key that deciphers it.
const char kStoredCipherText[] = "7E31C05B94D2A68F0B1E73C95A4D28F6E0B317C49A5D62E8";
const char kStoredKey[] = "Kvt&Lmnq";
constexpr int kStoredKeyLength = 8;

}  // namespace

QString DefaultLocalDatabasePassword()
{
    return CDes::DecryptText(QString::fromLatin1(kStoredCipherText), QString::fromLatin1(kStoredKey), kStoredKeyLength);
}

QString LocalDatabasePassword()
{
    const QVariant value = platform::Config::Value(QString::fromLatin1(kDatabasePasswordSetting));
    if (value.isValid() && !value.toString().isEmpty())
        return value.toString();
    return DefaultLocalDatabasePassword();
}

}  // namespace foundation
