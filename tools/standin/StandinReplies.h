#pragma once
// The stand-in's session replies: the server time (request 146, answered in the mode asked)
// and bodies of the replies the server pushes unasked (notices, blacklist, logout, ...).
#include "shell/LoginExtension.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <climits>
#include <cstdint>
#include <memory>

namespace standin {

class StandIn;

// A count argument left out: the count of the entries given.
inline constexpr int32_t kEntriesGiven = INT32_MIN;

// What request 146 is answered with: the program clock moved by `offsetSeconds`, and the
// unsupported characters.
struct ServerClock {
    int64_t offsetSeconds = 0;
    QStringList characters;
};
// Request 146: +0 of the request is the mode of the reply (0 query, 1 clock set).
void InstallServerTime(StandIn& server, std::shared_ptr<const ServerClock> clock);

// Reply bodies.
// 146: mode, time, count, then the characters from +276 (wchar[8] each).
QByteArray ServerTimeBody(int32_t mode, const QDateTime& time, const QStringList& characters, int32_t count = kEntriesGiven);
// 239: count, then wchar[32] numbers.
QByteArray BlockedNumbersBody(const QStringList& numbers, int32_t count = kEntriesGiven);
// 81: count, then 72-byte keyword entries.
QByteArray KeywordsBody(const QStringList& keywords, int32_t count = kEntriesGiven);
// 65 / 91: notice, web address, tooltip, picture.
QByteArray NoticeBody(const QString& text, const QString& webAddress, const QString& tooltip = {},
                      const QByteArray& picture = {});
// 255: +1 the user to log out, +5 refresh flag, +9 its user.
QByteArray LogoutBody(int32_t userId, int32_t refresh, int32_t refreshUser);
// 125: the extension with MaxSmsChars set.
QByteArray LoginExtensionBody(int32_t maxSmsChars, int32_t whiteList = 0);
// 70: the message text.
QByteArray ServerMessageBody(const QString& text);

// Pushes a reply to every open connection.
void PushReply(StandIn& server, uint32_t code, const QByteArray& body);

}  // namespace standin
