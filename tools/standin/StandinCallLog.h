#pragma once
// The stand-in's call log: the calls it keeps (seeded, or stored by the call pop-up), the
// enterprise's call types and the recordings. Answers 2074 (filtered, split into replies of at
// most a set number of records), 2075, 2076, 2078, 2079, 2080, 2082 and 2084 (in pieces).
#include "devices/phonebox/CallRecords.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class StandIn;

class CallLogDesk {
public:
    using Call = phonebox::_ANS_UBox_CallLog;

    // A call of `corpId`/`userId` by `loginName`; the other fields zero.
    static Call MakeCall(int32_t recordId, int32_t corpId, int32_t userId, const QString& loginName);
    void AddCall(const Call& call);
    // A call stored by the call pop-up (2073): replaces the call with its id, else is added.
    void PutCall(QByteArrayView record);
    std::vector<Call> Calls() const;
    void SetRecording(int32_t recordId, QByteArray bytes);
    void SetCallTypes(const QStringList& names);
    QStringList CallTypes() const;
    void SetRecordsPerReply(int n);
    void SetPieceBytes(int n);

    QList<QByteArray> Query(QByteArrayView request) const;
    QByteArray TypeList() const;
    QByteArray SaveTypes(QByteArrayView request);
    QByteArray Modify(QByteArrayView request);
    QByteArray Delete(QByteArrayView request);
    QByteArray ContactLog(QByteArrayView request) const;
    QList<QByteArray> Recording(QByteArrayView request) const;

private:
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
    QHash<int32_t, QByteArray> m_recordings;
    QStringList m_types{QStringLiteral("咨询"), QStringLiteral("投诉"), QStringLiteral("售后")};
    int m_perReply = 200;
    int m_pieceBytes = 20480;
};

void InstallCallLog(StandIn& server, std::shared_ptr<CallLogDesk> desk);

}  // namespace standin
