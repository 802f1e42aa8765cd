#include "services/reminders/ListReplies.h"

namespace reminders {

QByteArray MakeDeleteRequest(const std::vector<RowRef>& rows)
{
    QByteArray body(12 + 8 * qsizetype(rows.size()), '\0');
    const int32_t n = int32_t(rows.size());
    std::memcpy(body.data() + 8, &n, 4);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::memcpy(body.data() + 12 + 8 * i, &rows[i].row, 4);
        std::memcpy(body.data() + 16 + 8 * i, &rows[i].id, 4);
    }
    return body;
}

std::vector<RowRef> ReadDeleteReply(QByteArrayView body)
{
    return ReadRecords<RowRef>(body, 8, ReadInt(body, 4));
}

int32_t ReadInt(QByteArrayView body, qsizetype at)
{
    int32_t v = 0;
    if (at >= 0 && body.size() >= at + 4)
        std::memcpy(&v, body.data() + at, 4);
    return v;
}

}  // namespace reminders
