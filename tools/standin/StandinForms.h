#pragma once
// The stand-in's service pages: answers 82 with taken (1) or refused (0) as the test tells it
// and keeps every application it got; keeps the subscription columns (74, 68, 69, 89, 189)
// and the website-bridge numbers (131-134) in small tables.
#include "services/forms/LmrMobile.h"
#include "services/forms/SpColumns.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace standin {

class StandIn;

class ApplicationDesk {
public:
    void SetTaken(bool taken) { m_taken = taken; }
    QList<QByteArray> Applications() const;
    QByteArray Take(const QByteArray& body);

private:
    mutable std::mutex m_lock;
    QList<QByteArray> m_got;
    std::atomic<bool> m_taken{true};
};

void InstallServiceApplications(StandIn& server, std::shared_ptr<ApplicationDesk> desk);

// The subscription columns. Replies to 68, 69, 89 and 189 are 36 bytes: result, the column,
// enterprise and user ids, the row (echoed, or the one set), the birthday (189).
class SpDesk {
public:
    SpDesk();   // three columns: a daily one, one on Monday, Wednesday and Friday, childcare "XD"
    void SetColumns(std::vector<forms::SpColumnRecord> columns);
    std::vector<forms::SpColumnRecord> Columns() const;
    void SetDone(bool done) { m_done = done; }
    // The row the replies name in place of the request's.
    void SetEchoRow(std::optional<int32_t> row);
    QByteArray Answer(uint32_t code, const QByteArray& body);

    static forms::SpColumnRecord Column(int32_t id, const QString& name, int32_t notDaily, const char* weekdays,
                                        const QString& command, bool subscribed = false);

private:
    mutable std::mutex m_lock;
    std::vector<forms::SpColumnRecord> m_columns;
    std::optional<int32_t> m_echoRow;
    std::atomic<bool> m_done{true};
};

void InstallSpColumns(StandIn& server, std::shared_ptr<SpDesk> desk);

// The website-bridge numbers; new numbers get ids from 501 on.
class LmrDesk {
public:
    LmrDesk();   // two numbers, one enabled
    std::vector<forms::LmrMobileRecord> Numbers() const;
    QByteArray Answer(uint32_t code, const QByteArray& body);

private:
    mutable std::mutex m_lock;
    std::vector<forms::LmrMobileRecord> m_numbers;
    int32_t m_nextId = 501;
};

void InstallLmrMobiles(StandIn& server, std::shared_ptr<LmrDesk> desk);

}  // namespace standin
