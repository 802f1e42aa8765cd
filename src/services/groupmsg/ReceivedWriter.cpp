/*
 * Stores received group messages in WLLog as one batch and converts them to and from a byte
 * stream. StoreReceived is the store step of the worker and, once RegisterKeptReceived has run, of
 * the login as well. Each message's ticket passes into its stored result, so the page can find the
 * waiting entry again.
 */
#include "services/groupmsg/ReceivedWriter.h"

#include "platform/RecordBytes.h"
#include "public/ado/AdoTransaction.h"
#include "services/groupmsg/WLLogStore.h"

#include <QByteArray>
#include <QDataStream>

#include <cstring>
#include <utility>

namespace groupmsg {

std::optional<std::vector<StoredMessage>> StoreReceived(CAdoConnection& db, const std::vector<ReceivedMessage>& messages)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return std::nullopt;
    std::vector<StoredMessage> out;
    out.reserve(messages.size());
    for (const ReceivedMessage& m : messages) {
        if (!InsertReceived(db, m.record, m.text, m.reader))
            return std::nullopt;   // rolled back as the transaction leaves scope
        out.push_back({m.ticket});
    }
    // A commit that fails is rolled back by it.
    if (!transaction.Commit())
        return std::nullopt;
    return out;
}

QDataStream& operator<<(QDataStream& out, const ReceivedMessage& m)
{
    const QByteArray record(reinterpret_cast<const char*>(&m.record), sizeof m.record);
    // operator>> must take these three in the same order. The ticket is left out and comes back as
    // 0.
    return out << record << m.text << qint32(m.reader);
}

QDataStream& operator>>(QDataStream& in, ReceivedMessage& m)
{
    QByteArray record;
    qint32 reader = 0;
    in >> record >> m.text >> reader;
    // The record travels as raw bytes, so a length other than the structure's marks the stream
    // corrupt and the copy below is skipped.
    if (in.status() == QDataStream::Ok && record.size() != qsizetype(sizeof m.record))
        in.setStatus(QDataStream::ReadCorruptData);
    if (in.status() == QDataStream::Ok)
        std::memcpy(&m.record, record.constData(), sizeof m.record);
    m.reader = reader;
    m.ticket = 0;
    return in;
}

foundation::KeptReceived KeptReceivedOf(const ReceivedMessage& m)
{
    const QString name = PRAVLEN_WIDE(m.record, WLMessageRecord, Sender);
    const QString mobile = PRAVLEN_WIDE(m.record, WLMessageRecord, Mobile);
    // Name "Li" with mobile "138" gives "Li 138"; if one is empty or both are alike, the value
    // stands alone without a stray space.
    const QString sender = name.isEmpty() ? mobile : mobile.isEmpty() || name == mobile ? name : name + QLatin1Char(' ') + mobile;
    return {QStringLiteral("收到的群消息"), sender, m.text};
}

void RegisterKeptReceived()
{
    foundation::RegisterKeptHandOver<ReceivedMessage, StoredMessage>(kKeptKind, StoreReceived);
}

}  // namespace groupmsg
