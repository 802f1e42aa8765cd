#include "sms/inbox/IncomingWriter.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoTransaction.h"
#include "sms/inbox/InboxStore.h"

#include <QDataStream>

#include <cstring>
#include <utility>

namespace inbox {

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
        s.sender = SenderName(db, m.sms.sendNum, m.personalBook, m.publicBook);
        const std::optional<int32_t> id = StoreMessage(db, m.sms, s.sender);
        if (!id)
            return std::nullopt;   // rolled back as the transaction leaves scope
        s.recvId = *id;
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

foundation::KeptReceived KeptReceivedOf(const ReceivedSms& r)
{
    return {QStringLiteral("收到的短信"), r.sms.sendNum, r.sms.msg};
}

void RegisterKeptMessages()
{
    foundation::RegisterKeptHandOver<ReceivedSms, StoredSms>(kKeptKind, StoreMessages);
}

}  // namespace inbox
