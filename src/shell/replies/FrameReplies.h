#pragma once
// Bodies of the session and account replies the main frame handles, and the requests it
// builds for them and for its menu commands. Every reader checks the body's length first;
// a count from the server is only believed as far as whole entries are really there.
#include "platform/SystemTime.h"
#include "shell/KeywordEntry.h"
#include "shell/LoginExtension.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace replies {

// 16-bit text of at most `chars` characters at `at`, cut at the body's end and at the first NUL.
QString TextAt(QByteArrayView body, qsizetype at, qsizetype chars);

// Reply 239: +0 count, +4 count x wchar[32].
inline constexpr int kBlockedNumberBytes = 64;
QStringList ParseBlockedNumbers(QByteArrayView body);
// Reply 81: +0 count, +4 count x 72-byte KeywordEntry.
std::vector<KeywordEntry> ParseKeywords(QByteArrayView body);

// Reply 146.
struct ServerTimeReply {
    int32_t mode = 0;          // 0 answer to a query, 1 the clock was to be set
    SYSTEMTIME time{};
    int32_t count = 0;         // as the server gave it
    QStringList characters;    // the whole entries the body holds
};
std::optional<ServerTimeReply> ParseServerTime(QByteArrayView body);
// True when the two times lie more than ten hours apart, either way.
bool ClocksDiffer(const QDateTime& server, const QDateTime& local);
// The question before adopting the server's time.
QString ServerTimeQuestion(const QDateTime& server, const QDateTime& local);
// "设置本地时间成功，现在时间为：..." with the time that was set.
QString ClockSetText(const QDateTime& when);
// Request 146: 260 bytes, +0 = 1 (adopt the server's time).
QByteArray MakeAdoptServerTimeRequest();

// Replies 65 and 91.
struct NoticeReply {
    QString text;
    QString webAddress;
    QString tooltip;
    QByteArray picture;   // the picture bytes the body holds (at most the length given)
};
NoticeReply ParseNotice(QByteArrayView body);

// Reply 125: the new extension when its MaxSmsChars is in 30..70.
std::optional<LoginExtension> ParseLoginExtension(QByteArrayView body);

// Replies 38 and 103: the default text and, for 103, the user's mobile number.
struct DefaultTextReply {
    bool stored = false;
    int32_t defaultTextOn = 0;
    QString defaultText;
    QString mobile;   // 103 only
};
DefaultTextReply ParseUserInfoStored(QByteArrayView body);          // 38
DefaultTextReply ParsePersonalSettingsStored(QByteArrayView body);  // 103

// The account record's default text: DefaultTextOn at +141, DefaultText wchar[30] at +145.
inline constexpr size_t kDefaultTextOnAt = 141;
inline constexpr size_t kDefaultTextAt = 145;
inline constexpr size_t kDefaultTextChars = 30;

// Reply 255.
struct LogoutReply {
    int32_t userId = 0;       // +1: the user logged out
    int32_t refresh = 0;      // +5: 1 = notices changed
    int32_t refreshUser = 0;  // +9
};
LogoutReply ParseLogout(QByteArrayView body);

// ---- Requests of the menu, toolbar and dialogs.
// Request 2 (165 bytes): 1, user ID, the account's user name, the new password enciphered
// with the user name as key (upper-case hex).
QByteArray MakeChangePasswordRequest(int32_t userId, const QString& userName, const QString& newPassword);
inline constexpr int kChangePasswordBytes = 165;
// Request 37: enterprise ID, user ID.
QByteArray MakeUserInfoRequest(int32_t corpId, int32_t userId);
// Request 147 (294 bytes): a query (+0 = 0) with the enterprise ID at +20.
QByteArray MakeChannelQuery(int32_t corpId);
// Request 147 from the channel dialog's 292-byte record and 2-byte force flag (294 bytes in
// all, shorter input zero-filled), the enterprise ID put at +20.
QByteArray MakeChannelChange(QByteArrayView dialogRecord, int32_t corpId);
// Request 2011 (136 bytes): +0 0, +4 user ID, +8 1.
QByteArray MakeReferralRequest(int32_t userId);
// 136 bytes: enterprise ID, user ID (requests 2070 and 2079).
QByteArray MakeCorpUserRequest(int32_t corpId, int32_t userId);
// Request 2118 (204 bytes): +0 0, +4 enterprise ID, +8 user ID.
QByteArray MakeWhiteListQuery(int32_t corpId, int32_t userId);

// The web work platform's address with its signed query, every value URL-encoded.
QString WebPlatformUrl(const QString& address, int32_t corpId, const QString& loginName, const QString& timeStamp,
                       const QString& digest);
// "%02d%02d%02d%02d%02d": month, day, hour, minute, second.
QString WebPlatformTimeStamp(const QDateTime& now);
// MD5 (upper-case hex) of user name, time stamp and enciphered login password, joined.
QString WebPlatformDigest(const QString& loginName, const QString& timeStamp, const QString& passwordHex);

}  // namespace replies
