#pragma once
// The stand-in's side of the calendar reminders (2041-2043, 63, 64), the SMS query commands
// (114-117) and the query authentication list (119-122): lists kept per enterprise, IDs it
// assigns, and the results a test tells it (a refused add or change, a delete it keeps).
// The enterprise of a request is the one its head's user ID last named in a body.
#include "services/reminders/CalendarRecords.h"
#include "services/reminders/QueryRecords.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class StandIn;

class ReminderServer {
public:
    // A reminder with these values (the server's ID, no enterprise or user).
    static reminders::CalendarItemRecord Reminder(int32_t id, int32_t type, const QString& weekdays, const QDateTime& alarm,
                                                  const QString& text, int32_t status = 1, const QString& otherMobile = {});
    static reminders::QueryCommandEntry Command(int32_t id, const QString& keyword, const QString& reply,
                                                int32_t count = 0, int32_t status = 1, const QString& remark = {});
    static reminders::_ANS_QueryFilt_Data AuthEntry(int32_t id, const QString& mobile, const QString& name = {},
                                                    int32_t type = 1, int32_t status = 1, const QString& remark = {});

    void SetReminders(int32_t corpId, std::vector<reminders::CalendarItemRecord> rows);
    std::vector<reminders::CalendarItemRecord> Reminders(int32_t corpId) const;
    void SetCommands(int32_t corpId, std::vector<reminders::QueryCommandEntry> rows);
    std::vector<reminders::QueryCommandEntry> Commands(int32_t corpId) const;
    void SetAuthEntries(int32_t corpId, std::vector<reminders::_ANS_QueryFilt_Data> rows);
    std::vector<reminders::_ANS_QueryFilt_Data> AuthEntries(int32_t corpId) const;

    // The result of every later add or change of this code (1 by default); 0 stores nothing.
    void SetResult(uint32_t code, int32_t result);
    // An add of the authentication list for this number is answered with result 0.
    void RefuseAuthMobile(const QString& mobile);
    // Deletes naming this ID leave it (and leave it out of their reply).
    void KeepOnDelete(int32_t id);

    // The reply bodies to one request (its code, head's user ID and body).
    QList<QByteArray> Answer(uint32_t code, uint32_t userId, const QByteArray& body);

private:
    struct Store {
        std::vector<reminders::CalendarItemRecord> reminders;
        std::vector<reminders::QueryCommandEntry> commands;
        std::vector<reminders::_ANS_QueryFilt_Data> auth;
    };
    int32_t CorpOf(uint32_t userId) const;
    int32_t Result(uint32_t code) const;

    mutable std::mutex m_lock;
    std::map<int32_t, Store> m_stores;
    QHash<uint32_t, int32_t> m_corpOfUser;
    QHash<uint32_t, int32_t> m_results;
    QSet<QString> m_refusedMobiles;
    QSet<int32_t> m_kept;
    int32_t m_nextId = 5001;
};

// Handlers for 2041-2043, 63, 64, 114-117 and 119-122 on `server`.
void InstallReminderServer(StandIn& server, std::shared_ptr<ReminderServer> reminders);

}  // namespace standin
