/*
 * Builds the byte bodies of session replies at fixed offsets and sends them, as the answer to a
 * server-time request or as a push. Bodies with fixed fields start out zeroed, so gaps and unused
 * space go out as zeros. The list builders take a separate count, which may therefore disagree
 * with the entries that follow it.
 */
#include "standin/StandinReplies.h"

#include "platform/Clock.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "shell/KeywordEntry.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {
namespace {

}  // namespace

QByteArray ServerTimeBody(int32_t mode, const QDateTime& time, const QStringList& characters, int32_t count)
{
    // Two characters give 276 + 32 = 308 bytes, the second starting at 292.
    QByteArray body(276 + characters.size() * 16, '\0');
    platform::PutInt32(body, 0, mode);
    const SYSTEMTIME st = platform::ToSystemTime(time);
    // The time takes 16 bytes, +4 to +19, right up to the count at +20.
    std::memcpy(body.data() + 4, &st, sizeof st);
    // The marker is INT32_MIN, so 0 and -1 can still be sent as literal counts.
    platform::PutInt32(body, 20, count == kEntriesGiven ? int32_t(characters.size()) : count);
    for (qsizetype i = 0; i < characters.size(); ++i)
        platform::WriteWide(body.data() + 276 + i * 16, 8, characters[i]);
    return body;
}

void InstallServerTime(StandIn& server, std::shared_ptr<const ServerClock> clock)
{
    server.SetHandler(CMD_SERVER_TIME, [clock](StandIn&, const Request& request) {
        // A body too short to hold a mode is answered as mode 0.
        int32_t mode = 0;
        if (request.body.size() >= 4)
            std::memcpy(&mode, request.body.constData(), 4);
        // The offset is read anew for each request.
        const QDateTime now = platform::Clock::Now().addSecs(clock->offsetSeconds);
        return QList<Reply>{Reply::Packet(CMD_SERVER_TIME, ServerTimeBody(mode == 1 ? 1 : 0, now, clock->characters))};
    });
}

QByteArray BlockedNumbersBody(const QStringList& numbers, int32_t count)
{
    QByteArray body(4 + numbers.size() * 64, '\0');
    platform::PutInt32(body, 0, count == kEntriesGiven ? int32_t(numbers.size()) : count);
    for (qsizetype i = 0; i < numbers.size(); ++i)
        platform::WriteWide(body.data() + 4 + i * 64, 32, numbers[i]);
    return body;
}

QByteArray KeywordsBody(const QStringList& keywords, int32_t count)
{
    QByteArray body(4 + keywords.size() * qsizetype(sizeof(KeywordEntry)), '\0');
    platform::PutInt32(body, 0, count == kEntriesGiven ? int32_t(keywords.size()) : count);
    // Only the text at the start of an entry is filled; the rest stays zero.
    for (qsizetype i = 0; i < keywords.size(); ++i)
        platform::WriteWide(body.data() + 4 + i * qsizetype(sizeof(KeywordEntry)), 30, keywords[i]);
    return body;
}

QByteArray NoticeBody(const QString& text, const QString& webAddress, const QString& tooltip, const QByteArray& picture)
{
    // 448 characters end at 896, 64 more at 1024 and 64 more at 1152; the picture's length
    // follows, and its bytes start at 1156.
    QByteArray body(1156, '\0');
    platform::WriteWide(body.data(), 448, text);
    platform::WriteWide(body.data() + 896, 64, webAddress);
    platform::WriteWide(body.data() + 1024, 64, tooltip);
    platform::PutInt32(body, 1152, int32_t(picture.size()));
    return body + picture;
}

QByteArray LogoutBody(int32_t userId, int32_t refresh, int32_t refreshUser)
{
    // Byte 0 stays zero, and three unaligned integers follow: 1 + 3 * 4 = 13.
    QByteArray body(13, '\0');
    platform::PutInt32(body, 1, userId);
    platform::PutInt32(body, 5, refresh);
    platform::PutInt32(body, 9, refreshUser);
    return body;
}

QByteArray LoginExtensionBody(int32_t maxSmsChars, int32_t whiteList)
{
    LoginExtension ext = platform::ZeroRecord<LoginExtension>();
    ext.MaxSmsChars = maxSmsChars;
    ext.WhiteListEnabled = whiteList;
    return platform::RecordBytes(ext);
}

QByteArray ServerMessageBody(const QString& text)
{
    // The size counts UTF-16 units of 2 bytes. The terminator is added by hand, so an empty text
    // gives 2 bytes.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2) + QByteArray(2, '\0');
}

void PushReply(StandIn& server, uint32_t code, const QByteArray& body)
{
    server.Push(Reply::Packet(code, body));
}

}  // namespace standin
