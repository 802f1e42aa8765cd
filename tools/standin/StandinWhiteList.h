#pragma once
// The stand-in's white lists: per enterprise, the numbers reported (passed or pending review)
// with their record keys and join dates. Answers 2118 (totals and one number), 2119 (add,
// delete, reset) and 2120 (batches of an upload), accepting or refusing numbers as the test
// tells it.
#include <QDate>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace standin {

class StandIn;

class WhiteListDesk {
public:
    struct Entry {
        int32_t key = 0;
        int32_t state = 0;   // 1 passed, 0 pending
        QDate joined;
    };
    struct Totals {
        int32_t total = 0;
        int32_t passed = 0;
        int32_t pending = 0;
    };

    // Puts a number on an enterprise's list; its record key.
    int32_t Add(int32_t corpId, const QString& number, int32_t state, const QDate& joined);
    bool Contains(int32_t corpId, const QString& number) const;
    Totals TotalsOf(int32_t corpId) const;
    // Numbers refused when added or uploaded.
    void Refuse(const QString& number);
    // The upload batch that starts at this index is answered with result 0 (once).
    void FailUploadAt(int32_t first) { m_failAt = first; }
    // Every 2118 is answered with this result (1 by default).
    void SetQueryResult(int32_t result) { m_queryResult = result; }

    // The handlers' work (under the desk's lock).
    QByteArray Query(int32_t corpId, int32_t mode, const QString& number) const;
    QByteArray Edit(int32_t corpId, int32_t operation, int32_t key, const QString& number);
    QByteArray Upload(int32_t corpId, bool reReport, int32_t first, const QList<QString>& numbers);

private:
    struct Corp {
        std::map<QString, Entry> numbers;
        int32_t nextKey = 1;
    };
    Totals TotalsLocked(const Corp& corp) const;

    mutable std::mutex m_lock;
    std::map<int32_t, Corp> m_corps;
    QSet<QString> m_refused;
    std::atomic<int32_t> m_failAt{-1};
    std::atomic<int32_t> m_queryResult{1};
};

void InstallWhiteList(StandIn& server, std::shared_ptr<WhiteListDesk> desk);

}  // namespace standin
