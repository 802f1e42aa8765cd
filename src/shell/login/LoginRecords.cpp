/*
 * Packs login data into request bytes and splits a received reply into its fixed record and
 * optional extension. Outgoing, the hex text from LoginPasswordHex goes into MakeLoginRequest,
 * whose result ToBytes copies out; incoming, ParseLoginReply checks the length, copies the record
 * and leaves any remaining bytes to ParseLoginExtension.
 */
#include "shell/login/LoginRecords.h"

#include "public/des/Des.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace login {

QString LoginPasswordHex(const QString& userName, const QString& password)
{
    return CDes::EncryptText(password, userName, 8);
}

LoginRequest MakeLoginRequest(int32_t corpId, const QString& userName, const QString& passwordHex)
{
    LoginRequest request;
    std::memset(&request, 0, sizeof request);
    request.Kind = 1;
    request.ClientTag = LOGIN_CLIENT_TAG;
    // The packed layout puts UserName at odd offset 5, so the text fields are written through byte
    // addresses instead of char16_t pointers.
    auto* base = reinterpret_cast<char*>(&request);
    WriteWide(base + offsetof(LoginRequest, UserName), 32, userName);
    // The cipher text may fill all 64 characters of its field.
    WriteWide(base + offsetof(LoginRequest, PasswordHex), 64, passwordHex, false);
    request.CorpId = corpId;
    return request;
}

QByteArray ToBytes(const LoginRequest& request)
{
    return QByteArray(reinterpret_cast<const char*>(&request), sizeof request);
}

bool IsValidExtension(const LoginExtension& extension)
{
    return extension.MaxSmsChars >= 30 && extension.MaxSmsChars <= 70;
}

std::optional<LoginExtension> ParseLoginExtension(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    LoginExtension extension;
    std::memset(&extension, 0, sizeof extension);
    std::memcpy(&extension, bytes.data(), std::min<size_t>(bytes.size(), sizeof extension));
    return extension;
}

std::optional<LoginReplyData> ParseLoginReply(QByteArrayView body)
{
    if (body.size() < kLoginRecordSize)
        return std::nullopt;
    LoginReplyData data;
    std::memcpy(&data.record, body.data(), kLoginRecordSize);
    std::memset(&data.extension, 0, sizeof data.extension);
    if (body.size() > kLoginRecordSize) {
        data.hasExtension = true;
        // At least one byte follows the record here, and ParseLoginExtension returns nothing only
        // for an empty view, so the result can be dereferenced.
        data.extension = *ParseLoginExtension(body.sliced(kLoginRecordSize));
    }
    return data;
}

}  // namespace login
