#pragma once
// The stand-in's call desk: answers the caller look-up (2072) with the number's region (the
// longest matching prefix of a table), a contact it knows by number, the enterprise's call
// types and the calls stored for that number; stores the calls of 2073 under new record ids
// (a record id in the request changes that record) and keeps them for the call log. The
// recordings (2083) go to the recording desk.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <functional>
#include <vector>

namespace standin {

class StandIn;

class CallDesk {
public:
    struct Contact {
        QString name, company, job, mobile, tel, location;
    };

    void SetRegion(const QString& prefix, const QString& region);
    void SetContact(const QString& number, const Contact& contact);
    void SetCallTypes(const QStringList& types);
    QStringList CallTypes() const;
    // The id the next new call record gets (5001 at first).
    void SetNextRecordId(int32_t id);
    // While silent, 2073 is recorded but not answered.
    void SetSilent(bool silent);
    // 2073 answered with result 0 and no id.
    void SetRefusing(bool refusing);

    // Called with each call record as stored (1664 bytes, its id at +0), outside the desk's lock.
    void SetStoredSink(std::function<void(const QByteArray& call)> sink);

    // The stored calls (1664 bytes each, record id at +0) in the order they were first stored.
    std::vector<QByteArray> Calls() const;

    // The handlers' work: the reply body, empty for no reply.
    QByteArray Lookup(const QByteArray& request) const;
    QByteArray Store(const QByteArray& request);

private:
    mutable std::mutex m_lock;
    QMap<QString, QString> m_regions;
    QMap<QString, Contact> m_contacts;
    QStringList m_callTypes;
    std::vector<QByteArray> m_calls;
    int32_t m_nextId = 5001;
    bool m_silent = false;
    bool m_refusing = false;
    std::function<void(const QByteArray& call)> m_sink;
};

void InstallCalls(StandIn& server, std::shared_ptr<CallDesk> desk);
// A desk with a few regions and call types, for the demo run.
std::shared_ptr<CallDesk> DemoCallDesk();

}  // namespace standin
