/*
 * Remembers which user IDs are logged in and answers keep-alives for them, and answers the
 * requests that follow a login with fixed bodies. The session table is shared between whoever adds
 * and removes users and the keep-alive handler, so its set is guarded by a mutex. The post-login
 * replies need no session: they are built from constants and the clock, whoever asks.
 */
#include "standin/StandinSession.h"

#include "platform/Clock.h"
#include "platform/SystemTime.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {
namespace {

QByteArray Count0()
{
    return QByteArray(4, '\0');
}

// Reply 65: +0 notice text, +896 web-platform address, +1024 banner tooltip, +1152 picture
// length, +1156 the picture.
QByteArray Notice()
{
    QByteArray body(1156, '\0');
    auto put = [&](int at, int chars, const QString& text) {
        // One character less than the field holds is copied, so the zero-filled body always leaves
        // a terminator. The notice's 448 characters take 896 bytes and end where the address
        // begins; the picture length stays 0, so the body stops at +1156.
        const QString cut = text.left(chars - 1);
        std::memcpy(body.data() + at, cut.utf16(), size_t(cut.size()) * 2);
    };
    put(0, 448, kDemoNotice);
    put(896, 64, QStringLiteral("http://127.0.0.1/"));
    return body;
}

// Reply 146: +0 mode 0, +4 the server's time, +20 count 0.
QByteArray ServerTime()
{
    QByteArray body(276, '\0');
    const SYSTEMTIME now = platform::ToSystemTime(platform::Clock::Now());
    // The 16 bytes of SYSTEMTIME fill +4 to +19, leaving the mode before them and the count at +20
    // zero.
    std::memcpy(body.data() + 4, &now, sizeof now);
    return body;
}

}  // namespace

// IDs form a set, so adding a user twice still makes one entry, and a single Remove ends it.
void SessionTable::Add(uint32_t userId)
{
    std::lock_guard lock(m_mutex);
    m_users.insert(userId);
}

void SessionTable::Remove(uint32_t userId)
{
    std::lock_guard lock(m_mutex);
    m_users.erase(userId);
}

bool SessionTable::Has(uint32_t userId) const
{
    std::lock_guard lock(m_mutex);
    return m_users.count(userId) != 0;
}

void InstallSessionKeepAlive(StandIn& server, std::shared_ptr<const SessionTable> sessions)
{
    server.SetHandler(CMD_KEEPALIVE, [sessions](StandIn&, const Request& request) {
        if (!sessions->Has(request.head.UserId))
            return QList<Reply>{};
        Reply reply = Reply::Packet(CMD_KEEPALIVE, request.body);
        reply.userId = request.head.UserId;
        return QList<Reply>{reply};
    });
}

void InstallPostLoginReplies(StandIn& server)
{
    auto fixed = [&server](uint32_t code, QByteArray (*body)()) {
        // The handler outlives this call, so it copies the code and the function pointer. The body
        // is built per request, which keeps the server time current.
        server.SetHandler(code, [code, body](StandIn&, const Request&) {
            return QList<Reply>{Reply::Packet(code, body())};
        });
    };
    fixed(CMD_GET_KEYWORDS, Count0);
    fixed(CMD_GET_BLOCKED_NUMBERS, Count0);
    fixed(CMD_CHECK_UPDATE, Count0);
    fixed(CMD_GET_NOTICE, Notice);
    fixed(CMD_SERVER_TIME, ServerTime);
}

}  // namespace standin
