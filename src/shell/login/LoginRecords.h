#pragma once
// The login exchange on the wire: the 201-byte request (code 1), the reply's 449-byte
// account record and the account's send options that may follow it (LoginExtension, see
// shell/LoginExtension.h).
// Records are packed and little-endian; fields are read and written by value or through
// memcpy, and a received body is checked for length before any field of it is read.
#include "platform/RecordBytes.h"
#include "shell/LoginExtension.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

static_assert(std::endian::native == std::endian::little, "records are little-endian");

namespace login {

constexpr uint32_t LOGIN_CLIENT_TAG = 0x1AE02716;   // high 16 bits 6880: client 6.8.8.0

#pragma pack(push, 1)
struct LoginRequest {
    uint8_t Kind;
    uint32_t ClientTag;
    char16_t UserName[32];
    char16_t PasswordHex[64];
    int32_t CorpId;
};

struct LoginReply {
    uint8_t Result;              // 0 accepted
    int32_t Role;                // 0 系统管理员, 1 客户服务员, 2 一般员工, 3 资料录入员
    int32_t Rights;              // UserRights
    int32_t UserId;
    char16_t DisplayName[58];
    int32_t Edition;             // 1, 2 or 3
    int32_t EnterpriseCredit;
    int32_t UserCredit;          // negative: unlimited
    int32_t DefaultTextOn;
    char16_t DefaultText[30];
    char16_t ErrorText[120];     // the server's explanation of a refusal
    int32_t CompanyFlags;
};

#pragma pack(pop)

static_assert(sizeof(LoginRequest) == 201);
static_assert(offsetof(LoginRequest, ClientTag) == 1);
static_assert(offsetof(LoginRequest, UserName) == 5);
static_assert(offsetof(LoginRequest, PasswordHex) == 69);
static_assert(offsetof(LoginRequest, CorpId) == 197);

static_assert(sizeof(LoginReply) == 449);
static_assert(offsetof(LoginReply, Role) == 1);
static_assert(offsetof(LoginReply, Rights) == 5);
static_assert(offsetof(LoginReply, UserId) == 9);
static_assert(offsetof(LoginReply, DisplayName) == 13);
static_assert(offsetof(LoginReply, Edition) == 129);
static_assert(offsetof(LoginReply, EnterpriseCredit) == 133);
static_assert(offsetof(LoginReply, UserCredit) == 137);
static_assert(offsetof(LoginReply, DefaultTextOn) == 141);
static_assert(offsetof(LoginReply, DefaultText) == 145);
static_assert(offsetof(LoginReply, ErrorText) == 205);
static_assert(offsetof(LoginReply, CompanyFlags) == 445);

static_assert(sizeof(LoginReply) == LOGIN_REPLY_KEPT_BYTES);
constexpr int kLoginRecordSize = sizeof(LoginReply);        // the part the main frame keeps
constexpr int kExtensionSize = sizeof(LoginExtension);

// Wide text fields of the packed records above (PRAVLEN_WIDE, PRAVLEN_SET_WIDE).
using platform::ReadWide;
using platform::WriteWide;

// The password as the login request carries it: CDes of its ANSI bytes (zero-padded to
// whole blocks) with the first 8 ANSI bytes of the user name as the key, upper-case hex.
// An empty password gives an empty text.
QString LoginPasswordHex(const QString& userName, const QString& password);

// The request with every field the login needs; the password goes as its cipher text.
LoginRequest MakeLoginRequest(int32_t corpId, const QString& userName, const QString& passwordHex);
QByteArray ToBytes(const LoginRequest& request);

bool IsValidExtension(const LoginExtension& extension);   // MaxSmsChars in 30..70

// Body of reply 1, read with its length checked first.
struct LoginReplyData {
    LoginReply record{};            // bytes 0..448
    bool hasExtension = false;      // the body ran on past the record
    LoginExtension extension{};     // min(body - 449, 604) bytes, the rest zero

    bool Accepted() const { return record.Result == 0; }
    QString DisplayName() const { return PRAVLEN_WIDE(record, LoginReply, DisplayName); }
    QString DefaultText() const { return PRAVLEN_WIDE(record, LoginReply, DefaultText); }
    QString ErrorText() const { return PRAVLEN_WIDE(record, LoginReply, ErrorText); }
};
// Nothing when the body is shorter than the 449-byte record.
std::optional<LoginReplyData> ParseLoginReply(QByteArrayView body);

// An extension alone (also the body of reply 125): up to 604 bytes copied, the rest zero.
// Nothing when the body is empty.
std::optional<LoginExtension> ParseLoginExtension(QByteArrayView bytes);

}  // namespace login
