#pragma once
// The stand-in's service applications: answers 82 with taken (1) or refused (0) as the test
// tells it, and keeps every application it got.
#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <mutex>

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

}  // namespace standin
