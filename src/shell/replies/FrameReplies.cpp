/*
 * Turns reply bodies into structs and lists, and builds request bodies and a web address, keeping
 * no state between calls. The readers take fields at fixed byte offsets; EntriesPresent limits
 * lists and TextAt limits texts to the bytes that arrived. The request builders start from a
 * zero-filled body of fixed size, so an offset they don't write goes out as zero. For the web
 * address the time stamp comes first, then the digest over it, then the URL that carries both.
 */
#include "shell/replies/FrameReplies.h"

#include "foundation/MD5.h"
#include "platform/CodePage.h"
#include "platform/RecordBytes.h"
#include "public/des/Des.h"

#include <QUrl>
#include <cstdlib>

#include <algorithm>
#include <cstring>

namespace replies {
namespace {

// Writes in the machine's own byte order and checks no bounds, so the caller must size the body to
// at least at + 4 bytes first. The copy works at unaligned offsets too.
void PutInt(QByteArray& body, qsizetype at, int32_t value)
{
    std::memcpy(body.data() + at, &value, sizeof value);
}

// The entries a count promises, limited to the whole entries present from `at` on.
qsizetype EntriesPresent(QByteArrayView body, int32_t count, qsizetype at, qsizetype entryBytes)
{
    if (count <= 0 || body.size() <= at)
        return 0;
    // The division drops a partial last entry. With count 5, 64-byte entries from offset 4 and a
    // 142-byte body, (142 - 4) / 64 gives 2, so two entries are read.
    return std::min<qsizetype>(count, (body.size() - at) / entryBytes);
}

}  // namespace

QString TextAt(QByteArrayView body, qsizetype at, qsizetype chars)
{
    if (at < 0 || at >= body.size())
        return {};
    // Halving turns bytes into 16-bit characters and drops an odd last byte: a 7-byte body read at
    // 2 has room for 2 characters, whatever larger number was asked for.
    const qsizetype n = std::min<qsizetype>(chars, (body.size() - at) / 2);
    return platform::ReadWide(body.data() + at, size_t(n));
}

QStringList ParseBlockedNumbers(QByteArrayView body)
{
    const qsizetype n = EntriesPresent(body, platform::ReadInt32(body, 0), 4, kBlockedNumberBytes);
    QStringList numbers;
    numbers.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        numbers.append(platform::ReadWide(body.data() + 4 + i * kBlockedNumberBytes, kBlockedNumberBytes / 2));
    return numbers;
}

std::vector<KeywordEntry> ParseKeywords(QByteArrayView body)
{
    const qsizetype n = EntriesPresent(body, platform::ReadInt32(body, 0), 4, sizeof(KeywordEntry));
    // The entries are copied as raw bytes, so KeywordEntry must keep exactly the layout sent. With
    // no entries the copy is skipped, as an empty vector's data pointer may be null.
    std::vector<KeywordEntry> entries(static_cast<size_t>(n));
    if (n)
        std::memcpy(entries.data(), body.data() + 4, size_t(n) * sizeof(KeywordEntry));
    return entries;
}

std::optional<ServerTimeReply> ParseServerTime(QByteArrayView body)
{
    // 20 bytes cover the mode and the 16-byte time, the least a usable reply needs. The entries
    // start at 276, so a shorter body still gives a reply, with an empty character list.
    if (body.size() < 20)
        return std::nullopt;
    ServerTimeReply reply;
    reply.mode = platform::ReadInt32(body, 0);
    std::memcpy(&reply.time, body.data() + 4, sizeof reply.time);
    reply.count = platform::ReadInt32(body, 20);
    const qsizetype n = EntriesPresent(body, reply.count, 276, 16);
    for (qsizetype i = 0; i < n; ++i)
        reply.characters.append(platform::ReadWide(body.data() + 276 + i * 16, 8));
    return reply;
}

bool ClocksDiffer(const QDateTime& server, const QDateTime& local)
{
    // An invalid time can't be compared and counts as no difference.
    if (!server.isValid() || !local.isValid())
        return false;
    constexpr qint64 kTenHours = 10LL * 3600;
    // secsTo is negative when the local clock is behind, hence the absolute value. A gap of
    // exactly 36000 seconds doesn't count as different.
    return std::abs(server.secsTo(local)) > kTenHours;
}

namespace {
QString Stamp(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", d.year(), d.month(), d.day(), c.hour(), c.minute());
}
}  // namespace

QString ServerTimeQuestion(const QDateTime& server, const QDateTime& local)
{
    return QStringLiteral("你本机时间与短信服务器时间差别过大，是否同步服务器时间？\r\n现服务器时间是:") + Stamp(server)
           + QStringLiteral("，本机时间是：") + Stamp(local)
           + QStringLiteral("如不同步，可能会有以下情况出现：\r\n1、短信收发时间错乱。\r\n2、定时短信、日程提醒时间错乱。\r\n"
                            "3、生日提醒短信时间出错，可能立即发送。\r\n4、其它未知异常。\r\n");
}

QString ClockSetText(const QDateTime& when)
{
    return QStringLiteral("设置本地时间成功，现在时间为：") + Stamp(when);
}

QByteArray MakeAdoptServerTimeRequest()
{
    QByteArray body(260, '\0');
    PutInt(body, 0, 1);
    return body;
}

NoticeReply ParseNotice(QByteArrayView body)
{
    NoticeReply notice;
    // The fields follow one another at two bytes a character: 448 characters end at 896, 64 more
    // at 1024, and 64 more at 1152, where the picture's length stands.
    notice.text = TextAt(body, 0, 448);
    notice.webAddress = TextAt(body, 896, 64);
    notice.tooltip = TextAt(body, 1024, 64);
    const int32_t length = platform::ReadInt32(body, 1152);
    // A length larger than what follows is cut to the bytes present, so the picture may be
    // incomplete; with no positive length it stays empty.
    if (length > 0 && body.size() > 1156)
        notice.picture = body.sliced(1156, std::min<qsizetype>(length, body.size() - 1156)).toByteArray();
    return notice;
}

std::optional<LoginExtension> ParseLoginExtension(QByteArrayView body)
{
    auto ext = platform::ReadRecord<LoginExtension>(body);
    // The minimum length reaches to the end of MaxSmsChars, so the range check below tests a value
    // that was received, not a filled-in zero.
    if (!ext) {
        // A shorter extension counts with its missing bytes zero.
        if (body.size() < qsizetype(offsetof(LoginExtension, MaxSmsChars) + 4))
            return std::nullopt;
        LoginExtension e = platform::ZeroRecord<LoginExtension>();
        std::memcpy(&e, body.data(), size_t(body.size()));
        ext = e;
    }
    if (ext->MaxSmsChars < 30 || ext->MaxSmsChars > 70)
        return std::nullopt;
    return ext;
}

DefaultTextReply ParseUserInfoStored(QByteArrayView body)
{
    DefaultTextReply r;
    // The 16 bytes are the part before the text. A shorter body leaves stored false, and a missing
    // text comes out empty through TextAt.
    r.stored = body.size() >= 16 && platform::ReadInt32(body, 0) == 1;
    r.defaultTextOn = platform::ReadInt32(body, 12);
    r.defaultText = TextAt(body, 16, kDefaultTextChars);
    return r;
}

DefaultTextReply ParsePersonalSettingsStored(QByteArrayView body)
{
    DefaultTextReply r;
    r.stored = body.size() >= 240 && platform::ReadInt32(body, 0) == 1;
    // The number's 24 characters fill 188 to 236, directly before the flag; the default text
    // starts at 240.
    r.mobile = TextAt(body, 188, 24);
    r.defaultTextOn = platform::ReadInt32(body, 236);
    r.defaultText = TextAt(body, 240, kDefaultTextChars);
    return r;
}

LogoutReply ParseLogout(QByteArrayView body)
{
    LogoutReply r;
    // The ID follows a single byte, so it ends at 5; a shorter body leaves it 0.
    if (body.size() >= 5)
        r.userId = platform::ReadInt32(body, 1);
    r.refresh = platform::ReadInt32(body, 5);
    r.refreshUser = platform::ReadInt32(body, 9);
    return r;
}

QByteArray MakeChangePasswordRequest(int32_t userId, const QString& userName, const QString& newPassword)
{
    // Layout: a byte of 1, the ID at 1, 16 characters of name at 5, and 64 characters of hex at
    // 37, which end at 165.
    QByteArray body(kChangePasswordBytes, '\0');
    body[0] = 1;
    std::memcpy(body.data() + 1, &userId, 4);
    platform::WriteWide(body.data() + 5, 16, userName);
    // Key: the user name's first 8 bytes in the ANSI code page, zero-padded.
    const QByteArray key = platform::ToAnsi(userName).left(8).leftJustified(8, '\0');
    const QByteArray hex = CDes::EncryptHex(platform::ToAnsi(newPassword), key, 8);
    platform::WriteWide(body.data() + 37, 64, QString::fromLatin1(hex));
    return body;
}

QByteArray MakeUserInfoRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(8, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    return body;
}

QByteArray MakeChannelQuery(int32_t corpId)
{
    QByteArray body(294, '\0');
    PutInt(body, 20, corpId);
    return body;
}

QByteArray MakeChannelChange(QByteArrayView dialogRecord, int32_t corpId)
{
    QByteArray body(294, '\0');
    std::memcpy(body.data(), dialogRecord.data(), size_t(std::min<qsizetype>(dialogRecord.size(), 294)));
    // Must come after the copy, so that this enterprise ID replaces whatever the dialog's record
    // holds at 20 to 23.
    PutInt(body, 20, corpId);
    return body;
}

QByteArray MakeReferralRequest(int32_t userId)
{
    QByteArray body(136, '\0');
    PutInt(body, 4, userId);
    PutInt(body, 8, 1);
    return body;
}

QByteArray MakeCorpUserRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(136, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    return body;
}

QByteArray MakeWhiteListQuery(int32_t corpId, int32_t userId)
{
    QByteArray body(204, '\0');
    // Here the IDs start at 4, unlike in MakeCorpUserRequest, where they start at 0.
    PutInt(body, 4, corpId);
    PutInt(body, 8, userId);
    return body;
}

QString WebPlatformUrl(const QString& address, int32_t corpId, const QString& loginName, const QString& timeStamp,
                       const QString& digest)
{
    auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // All four values go into one arg call, which replaces the markers in a single pass. Chained
    // calls could take a percent sequence inside an encoded value for a marker. The address is
    // joined on afterwards, so its own percent signs stay untouched.
    return address + QStringLiteral("?CorpID=%1&LoginName=%2&TimeStamp=%3&Passwd=%4")
                         .arg(QString::number(corpId), enc(loginName), enc(timeStamp), enc(digest));
}

QString WebPlatformTimeStamp(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Always two digits each, without the year: 5 March, 14:07:09 gives 0305140709.
    return QString::asprintf("%02d%02d%02d%02d%02d", d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString WebPlatformDigest(const QString& loginName, const QString& timeStamp, const QString& passwordHex)
{
    // The digest covers the values before URL encoding, and the time stamp must be the same string
    // that goes into WebPlatformUrl.
    return CMD5::GetMD5(loginName + timeStamp + passwordHex).toUpper();
}

}  // namespace replies
