/*
 * Serves three independent service pages, each with its own desk and lock: service applications,
 * subscription columns and website-bridge numbers. A handler passes the request body to its desk,
 * which changes its table in memory and returns the reply body, sent back under the same command
 * code. Replies are laid out by byte offset in zero-filled buffers, so a field that is not written
 * reads as 0. Changes last as long as the desk, and later list requests show them.
 */
#include "standin/StandinForms.h"

#include "platform/RecordBytes.h"
#include "services/forms/ServiceApplication.h"
#include "services/reminders/ListReplies.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <algorithm>
#include <cstring>

namespace standin {

namespace {

void Put(QByteArray& bytes, qsizetype at, int32_t v)
{
    // Copying the bytes avoids any alignment demand on the offset. The buffer must already hold at
    // least four bytes from there on, as nothing is checked or grown here.
    std::memcpy(bytes.data() + at, &v, 4);
}

}  // namespace

QList<QByteArray> ApplicationDesk::Applications() const
{
    std::lock_guard lock(m_lock);
    return m_got;
}

QByteArray ApplicationDesk::Take(const QByteArray& body)
{
    // A body of any size other than the record's is refused even while the desk is set to accept.
    // It is still kept below, so a test can look at refused applications too.
    const int32_t taken = m_taken && body.size() == qsizetype(sizeof(forms::ServiceApplicationRecord)) ? 1 : 0;
    {
        std::lock_guard lock(m_lock);
        m_got.append(body);
    }
    QByteArray reply(4, '\0');
    Put(reply, 0, taken);
    return reply;
}

void InstallServiceApplications(StandIn& server, std::shared_ptr<ApplicationDesk> desk)
{
    server.SetHandler(CMD_APPLY_SERVICE, [desk](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_APPLY_SERVICE, desk->Take(request.body))};
    });
}

// ---- subscription columns --------------------------------------------------------------

forms::SpColumnRecord SpDesk::Column(int32_t id, const QString& name, int32_t notDaily, const char* weekdays,
                                     const QString& command, bool subscribed)
{
    auto c = platform::ZeroRecord<forms::SpColumnRecord>();
    c.ColumnID = id;
    c.Subscribed = subscribed ? 1 : 0;
    PRAVLEN_SET_WIDE(c, forms::SpColumnRecord, Name, name);
    c.Charged = 1;
    c.Sent = 2;
    c.NotDaily = notDaily;
    // One character per weekday, Sunday first: "0101010" has its ones at places 1, 3 and 5, which
    // are Monday, Wednesday and Friday.
    platform::WriteWide(c.Weekdays, 7, QString::fromLatin1(weekdays), false);
    PRAVLEN_SET_WIDE(c, forms::SpColumnRecord, Description, name + QStringLiteral("：每天为你精选的短信内容。"));
    PRAVLEN_SET_WIDE(c, forms::SpColumnRecord, Command, command);
    return c;
}

SpDesk::SpDesk()
{
    m_columns = {Column(11, QStringLiteral("每日一笑"), 0, "0000000", QStringLiteral("XH")),
                 Column(12, QStringLiteral("健康生活"), 1, "0101010", QStringLiteral("JK")),
                 Column(13, QStringLiteral("育儿宝典"), 0, "0000000", QStringLiteral("XD"))};
}

void SpDesk::SetColumns(std::vector<forms::SpColumnRecord> columns)
{
    std::lock_guard lock(m_lock);
    m_columns = std::move(columns);
}

std::vector<forms::SpColumnRecord> SpDesk::Columns() const
{
    std::lock_guard lock(m_lock);
    return m_columns;
}

void SpDesk::SetEchoRow(std::optional<int32_t> row)
{
    std::lock_guard lock(m_lock);
    m_echoRow = row;
}

QByteArray SpDesk::Answer(uint32_t code, const QByteArray& body)
{
    std::lock_guard lock(m_lock);
    if (code == CMD_LIST_SP) {
        QByteArray reply(4, '\0');
        Put(reply, 0, int32_t(m_columns.size()));
        for (const forms::SpColumnRecord& c : m_columns)
            reply += platform::RecordBytes(c);
        return reply;
    }
    QByteArray reply(36, '\0');
    // The ids are echoed before the outcome is known, so a refusal names its column as well. A
    // body under 12 bytes leaves the rest of them zero.
    std::memcpy(reply.data() + 4, body.constData(), std::min<qsizetype>(12, body.size()));
    const int32_t columnId = reminders::ReadInt(body, 0);
    Put(reply, 16, m_echoRow.value_or(reminders::ReadInt(body, 4)));
    const auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                     [&](const forms::SpColumnRecord& c) { return c.ColumnID == columnId; });
    // An unknown column fails even when the desk is set to succeed. The return below also keeps
    // the end iterator from being dereferenced.
    const bool done = m_done && column != m_columns.end();
    Put(reply, 0, done ? 1 : 0);
    if (!done)
        return reply;
    // A demo request matches neither branch: it reports success and leaves the subscription as it
    // was.
    if (code == CMD_SUBSCRIBE_SP || code == CMD_SUBSCRIBE_SP_CHILDCARE)
        column->Subscribed = 1;
    else if (code == CMD_UNSUBSCRIBE_SP)
        column->Subscribed = 0;
    // The birthday takes bytes 16 to 31 of the request, hence the minimum of 32, and fills bytes
    // 20 to 35 of the reply, its last 16. A shorter childcare request still subscribes, without a
    // birthday.
    if (code == CMD_SUBSCRIBE_SP_CHILDCARE && body.size() >= 32) {
        std::memcpy(&column->Birthday, body.constData() + 16, sizeof(SYSTEMTIME));
        std::memcpy(reply.data() + 20, body.constData() + 16, sizeof(SYSTEMTIME));
    }
    return reply;
}

void InstallSpColumns(StandIn& server, std::shared_ptr<SpDesk> desk)
{
    for (uint32_t code : {CMD_LIST_SP, CMD_SUBSCRIBE_SP, CMD_UNSUBSCRIBE_SP, CMD_SP_DEMO, CMD_SUBSCRIBE_SP_CHILDCARE}) {
        // The code is captured by value because each handler outlives the loop and needs its own
        // code to choose the action and label the reply.
        server.SetHandler(code, [desk, code](StandIn&, const Request& request) {
            return QList<Reply>{Reply::Packet(code, desk->Answer(code, request.body))};
        });
    }
}

// ---- website-bridge numbers -------------------------------------------------------------

LmrDesk::LmrDesk()
{
    m_numbers = {forms::MakeLmrMobile(301, 0, QStringLiteral("张站长"), QStringLiteral("13900001111"), 1),
                 forms::MakeLmrMobile(302, 0, QStringLiteral("王编辑"), QStringLiteral("13900002222"), 0)};
}

std::vector<forms::LmrMobileRecord> LmrDesk::Numbers() const
{
    std::lock_guard lock(m_lock);
    return m_numbers;
}

QByteArray LmrDesk::Answer(uint32_t code, const QByteArray& body)
{
    std::lock_guard lock(m_lock);
    switch (code) {
    case CMD_LIST_LMR_MOBILES: {
        QByteArray reply(4, '\0');
        Put(reply, 0, int32_t(m_numbers.size()));
        for (const forms::LmrMobileRecord& r : m_numbers)
            reply += platform::RecordBytes(r);
        return reply;
    }
    case CMD_ADD_LMR_MOBILE: {
        QByteArray reply(4 + qsizetype(sizeof(forms::LmrMobileRecord)), '\0');
        if (auto r = platform::ReadRecord<forms::LmrMobileRecord>(body)) {
            // The desk's own id replaces whatever the client sent, and the echoed record tells the
            // client which one it got. An unreadable record uses up no id and gets an all-zero
            // reply.
            r->ID = m_nextId++;
            m_numbers.push_back(*r);
            Put(reply, 0, 1);
            std::memcpy(reply.data() + 4, &*r, sizeof *r);
        }
        return reply;
    }
    case CMD_MODIFY_LMR_MOBILE: {
        QByteArray reply(12 + qsizetype(sizeof(forms::LmrMobileRecord)), '\0');
        // The record follows an eight-byte prefix. The cut is limited to the body's size because
        // slicing past the end is not allowed; a short body then gives an empty view and the zero
        // reply.
        const auto r = platform::ReadRecord<forms::LmrMobileRecord>(QByteArrayView(body).sliced(std::min<qsizetype>(8, body.size())));
        if (!r)
            return reply;
        const auto it = std::find_if(m_numbers.begin(), m_numbers.end(),
                                     [&](const forms::LmrMobileRecord& n) { return n.ID == r->ID; });
        if (it != m_numbers.end()) {
            *it = *r;
            Put(reply, 0, 1);
        }
        // The second integer of the request and the record go back even when no number has that
        // id; only the result at offset 0 then stays 0.
        Put(reply, 8, reminders::ReadInt(body, 4));
        std::memcpy(reply.data() + 12, &*r, sizeof *r);
        return reply;
    }
    case CMD_DELETE_LMR_MOBILES: {
        const int32_t n = std::max(0, reminders::ReadInt(body, 8));
        QByteArray reply(8, '\0');
        int32_t kept = 0;
        // The loop trusts the stated count only as far as whole entries are present: a count of 3
        // in a 28-byte body reads two, as the third would need 36 bytes. Each entry is eight
        // bytes, with the id in its second half.
        for (int32_t i = 0; i < n && 12 + 8 * (i + 1) <= body.size(); ++i) {
            const int32_t id = reminders::ReadInt(body, 12 + 8 * i + 4);
            const auto it = std::find_if(m_numbers.begin(), m_numbers.end(),
                                         [&](const forms::LmrMobileRecord& r) { return r.ID == id; });
            // Unknown ids are left out of the reply, and so is the second of two equal ids, since
            // the first has already removed the number.
            if (it == m_numbers.end())
                continue;
            m_numbers.erase(it);
            reply += body.mid(12 + 8 * i, 8);
            ++kept;
        }
        Put(reply, 4, kept);
        return reply;
    }
    default:
        return {};
    }
}

void InstallLmrMobiles(StandIn& server, std::shared_ptr<LmrDesk> desk)
{
    for (uint32_t code : {CMD_LIST_LMR_MOBILES, CMD_ADD_LMR_MOBILE, CMD_MODIFY_LMR_MOBILE, CMD_DELETE_LMR_MOBILES}) {
        server.SetHandler(code, [desk, code](StandIn&, const Request& request) {
            return QList<Reply>{Reply::Packet(code, desk->Answer(code, request.body))};
        });
    }
}

}  // namespace standin
