#include "services/groupmsg/ReceivedWriter.h"

#include "public/ado/AdoTransaction.h"
#include "services/groupmsg/WLLogStore.h"

#include <QByteArray>
#include <QDataStream>

#include <cstring>
#include <utility>

namespace groupmsg {

std::optional<int> StoreReceived(CAdoConnection& db, const std::vector<ReceivedMessage>& messages)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return std::nullopt;
    int fresh = 0;
    for (const ReceivedMessage& m : messages) {
        const std::optional<bool> held = HoldsReceived(db, m.record, m.text);
        if (!held)
            return std::nullopt;   // rolled back as the transaction leaves scope
        if (*held)
            continue;
        if (!InsertReceived(db, m.record, m.text, m.reader))
            return std::nullopt;
        ++fresh;
    }
    // A commit that fails is rolled back by it.
    if (!transaction.Commit())
        return std::nullopt;
    return fresh;
}

QDataStream& operator<<(QDataStream& out, const ReceivedMessage& m)
{
    const QByteArray record(reinterpret_cast<const char*>(&m.record), sizeof m.record);
    return out << record << m.text << qint32(m.reader);
}

QDataStream& operator>>(QDataStream& in, ReceivedMessage& m)
{
    QByteArray record;
    qint32 reader = 0;
    in >> record >> m.text >> reader;
    if (in.status() == QDataStream::Ok && record.size() != qsizetype(sizeof m.record))
        in.setStatus(QDataStream::ReadCorruptData);
    if (in.status() == QDataStream::Ok)
        std::memcpy(&m.record, record.constData(), sizeof m.record);
    m.reader = reader;
    return in;
}

void RegisterKeptReceived()
{
    foundation::RegisterKeptStore<ReceivedMessage, int>(kKeptKind, StoreReceived);
}

ReceivedWriter::ReceivedWriter(Stored stored)
    : GroupWriter([stored = std::move(stored)](CAdoConnection& db, const std::vector<ReceivedMessage>& messages) {
          const std::optional<int> fresh = StoreReceived(db, messages);
          if (!fresh)
              return false;
          if (stored)
              stored(messages.size(), *fresh);
          return true;
      })
{
    SetKeptKind(kKeptKind);
}

}  // namespace groupmsg
