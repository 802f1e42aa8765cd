#include "sms/inbox/IncomingWriter.h"

#include "platform/OleDateTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "sms/inbox/InboxStore.h"

#include <QDataStream>

#include <cstring>
#include <utility>

namespace inbox {

namespace {

// The row smsrecv holds for this message already, with its sender's name.
std::optional<std::pair<int32_t, QString>> StoredAlready(CAdoConnection& db, const IncomingSms& sms, bool* failed)
{
    // Bound as StoreMessage binds them: empty texts and an invalid time as NULL, compared with
    // "is" so that NULL matches NULL.
    const auto text = [](const QString& s) { return s.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(s); };
    const CAdoVariant time = IsValidTime(sms.recvTime) ? CAdoVariant(COleDateTime(sms.recvTime)) : CAdoVariant(nullptr);
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select RecvID, Sender from smsrecv where SendNum is ? and RecvNum is ? "
                                    "and Msg is ? and RecvTime is ? order by RecvID limit 1"),
                     {text(sms.sendNum), text(sms.recvNum), text(sms.msg), time})) {
        *failed = true;
        return std::nullopt;
    }
    if (rs.IsEOF())
        return std::nullopt;
    int32_t id = 0;
    QString sender;
    rs.GetCollect(0, id);
    rs.GetValueString(1, sender);
    return std::make_pair(id, sender);
}

}  // namespace

std::optional<std::vector<StoredSms>> StoreMessages(CAdoConnection& db, const std::vector<ReceivedSms>& messages)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return std::nullopt;
    std::vector<StoredSms> out;
    out.reserve(messages.size());
    for (const ReceivedSms& m : messages) {
        StoredSms s;
        s.ticket = m.ticket;
        bool failed = false;
        if (const auto held = StoredAlready(db, m.sms, &failed)) {
            s.recvId = held->first;
            s.sender = held->second;
        } else {
            if (failed)
                return std::nullopt;   // rolled back as the transaction leaves scope
            s.sender = SenderName(db, m.sms.sendNum, m.personalBook, m.publicBook);
            const std::optional<int32_t> id = StoreMessage(db, m.sms, s.sender);
            if (!id)
                return std::nullopt;
            s.recvId = *id;
            s.fresh = true;
        }
        out.push_back(std::move(s));
    }
    // A commit that fails is rolled back by it.
    if (!transaction.Commit())
        return std::nullopt;
    return out;
}

QDataStream& operator<<(QDataStream& out, const ReceivedSms& r)
{
    QByteArray time(reinterpret_cast<const char*>(&r.sms.recvTime), sizeof r.sms.recvTime);
    return out << qint32(r.sms.msgId) << r.sms.sendNum << r.sms.recvNum << r.sms.msg << r.sms.province << r.sms.city
               << time << r.personalBook << r.publicBook;
}

QDataStream& operator>>(QDataStream& in, ReceivedSms& r)
{
    qint32 id = 0;
    QByteArray time;
    in >> id >> r.sms.sendNum >> r.sms.recvNum >> r.sms.msg >> r.sms.province >> r.sms.city >> time >> r.personalBook
        >> r.publicBook;
    if (in.status() == QDataStream::Ok && time.size() != qsizetype(sizeof r.sms.recvTime))
        in.setStatus(QDataStream::ReadCorruptData);
    if (in.status() == QDataStream::Ok)
        std::memcpy(&r.sms.recvTime, time.constData(), sizeof r.sms.recvTime);
    r.sms.msgId = id;
    r.popup = false;
    r.ticket = 0;
    return in;
}

void RegisterKeptMessages()
{
    foundation::RegisterKeptStore<ReceivedSms, std::vector<StoredSms>>(kKeptKind, StoreMessages);
}

IncomingWriter::IncomingWriter(Stored stored)
    : GroupWriter(foundation::ReportingWrite<ReceivedSms, std::vector<StoredSms>>(StoreMessages, std::move(stored)))
{
    SetKeptKind(kKeptKind);
}

}  // namespace inbox
