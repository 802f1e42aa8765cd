#pragma once
// The stand-in's side of a logged-in session: it knows a session by the user ID that the
// client writes into every head after login, so that a client that lost its connection can go
// on over a new one with a keep-alive, without logging in again. It also answers the requests
// the client sends right after login (keywords, blacklist, notice, update check, server time).
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace standin {

class StandIn;

class SessionTable {
public:
    void Add(uint32_t userId);
    void Remove(uint32_t userId);
    bool Has(uint32_t userId) const;

private:
    mutable std::mutex m_mutex;
    std::set<uint32_t> m_users;
};

// The notice the stand-in sends for request 65.
inline const QString kDemoNotice = QStringLiteral("欢迎使用Ostrel短信平台（演示服务器）");

// Keep-alive (100): answered with the request's body when the head's user ID belongs to a
// session, on whichever connection it comes; other keep-alives get no answer.
void InstallSessionKeepAlive(StandIn& server, std::shared_ptr<const SessionTable> sessions);
// Requests 81, 239, 65, 127 and 146 with empty lists, the demo notice and the current time.
void InstallPostLoginReplies(StandIn& server);

}  // namespace standin
