#include "sms/inbox/InboxStore.h"

#include "foundation/SqlLike.h"
#include "foundation/TextHelpers.h"
#include "foundation/database/DatabasePassword.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "sms/SubmitRecords.h"

#include <QFile>

#include <cstring>

#include <sqlcipher/sqlite3.h>

namespace inbox {

SmsViewRecord ViewRecordOf(const ReceivedRow& row)
{
    auto record = platform::ZeroRecord<SmsViewRecord>();
    PRAVLEN_SET_WIDE(record, SmsViewRecord, Status, QStringLiteral("接 收"));
    PRAVLEN_SET_WIDE(record, SmsViewRecord, Sender, row.sendNum);
    PRAVLEN_SET_WIDE(record, SmsViewRecord, SenderName, row.sender);
    PRAVLEN_SET_WIDE(record, SmsViewRecord, Receiver, row.recvNum);
    PRAVLEN_SET_WIDE(record, SmsViewRecord, Msg, row.msg);
    std::memcpy(reinterpret_cast<char*>(&record) + offsetof(SmsViewRecord, SendTime), &row.recvTime, sizeof row.recvTime);
    std::memcpy(reinterpret_cast<char*>(&record) + offsetof(SmsViewRecord, RecvTime), &row.recvTime, sizeof row.recvTime);
    return record;
}

namespace {

const QString kRowColumns = QStringLiteral("RecvID, Reader, SendNum, Sender, RecvNum, Msg, RecvTime, Province, City");

QString Text(CAdoRecordSet& rs, int column)
{
    QString value;
    rs.GetValueString(column, value);
    return value;
}

ReceivedRow RowOf(CAdoRecordSet& rs)
{
    ReceivedRow r;
    rs.GetCollect(0, r.recvId);
    rs.GetCollect(1, r.reader);
    r.sendNum = Text(rs, 2);
    r.sender = Text(rs, 3);
    r.recvNum = Text(rs, 4);
    r.msg = Text(rs, 5);
    if (!rs.GetCollect(6, r.recvTime))
        r.recvTime = SYSTEMTIME{};
    r.province = Text(rs, 7);
    r.city = Text(rs, 8);
    return r;
}

bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params = {})
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

int Count(CAdoConnection& db, const QString& sql, const AdoParams& params = {})
{
    CAdoRecordSet rs(&db);
    int32_t n = 0;
    if (!rs.OpenWith(sql, params) || rs.IsEOF() || !rs.GetCollect(0, n))
        return -1;
    return n;
}

std::optional<int32_t> LastInsertId(CAdoConnection& db)
{
    CAdoRecordSet rs(&db);
    int32_t id = 0;
    if (!rs.Open(QStringLiteral("select last_insert_rowid()")) || rs.IsEOF() || !rs.GetCollect(0, id) || id <= 0)
        return std::nullopt;
    return id;
}

std::optional<ReceivedRow> FirstRow(CAdoConnection& db, const Query& q)
{
    std::optional<ReceivedRow> found;
    CAdoRecordSet rs(&db);
    if (rs.OpenWith(q.sql, q.params) && !rs.IsEOF())
        found = RowOf(rs);
    return found;
}

}  // namespace

ListColumns ColumnsOf(const ReceivedRow& r)
{
    ListColumns c;
    c.texts[0] = r.sendNum;
    c.texts[1] = r.sender;
    c.texts[2] = r.recvNum;
    c.texts[3] = r.msg;
    c.texts[4] = TimeText(r.recvTime);
    c.texts[5] = LocationText(r.province, r.city);
    return c;
}

QString ContainsPattern(const QString& text)
{
    return QLatin1Char('%') + foundation::EscapeLike(text) + QLatin1Char('%');
}

Query ListQuery(bool todayOnly, const QDate& today, const InboxSearch& search, bool newestFirst)
{
    Query q;
    QString where;
    if (todayOnly) {
        where = QStringLiteral(" where RecvTime>=?");
        q.params.push_back(CAdoVariant(today.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    QString clauses;
    if (search.dates) {
        clauses += QStringLiteral(" AND RecvTime>=? AND RecvTime<=?");
        q.params.push_back(CAdoVariant(search.from.toString(QStringLiteral("yyyy-MM-dd"))));
        q.params.push_back(CAdoVariant(search.to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")));
    }
    const auto like = [&](const char* column, const QString& text) {
        if (text.isEmpty())
            return;
        clauses += QStringLiteral(" AND %1 like ? escape '\\'").arg(QLatin1String(column));
        q.params.push_back(CAdoVariant(ContainsPattern(text)));
    };
    like("SendNum", search.sendNum);
    like("RecvNum", search.recvNum);
    like("Msg", search.msg);
    if (where.isEmpty() && !clauses.isEmpty())
        where = QStringLiteral(" where 1");
    q.sql = QStringLiteral("select ") + kRowColumns + QStringLiteral(" from smsrecv") + where + clauses
            + (newestFirst ? QStringLiteral(" order by RecvTime desc, RecvID desc") : QStringLiteral(" order by RecvTime, RecvID"));
    return q;
}

bool ForEachListRow(CAdoConnection& db, bool todayOnly, const QDate& today, const InboxSearch& search,
                    const std::function<void(const ReceivedRow& row, int serial)>& row)
{
    const Query q = ListQuery(todayOnly, today, search, true);
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql, q.params))
        return false;
    const long total = rs.GetRecordCount();
    if (total < 0) {
        // No count: read them all first, oldest last.
        std::vector<ReceivedRow> rows;
        for (; !rs.IsEOF(); rs.MoveNext())
            rows.push_back(RowOf(rs));
        for (size_t i = 0; i < rows.size(); ++i)
            row(rows[i], int(rows.size() - i));
        return true;
    }
    int serial = int(total);
    for (; !rs.IsEOF() && serial > 0; rs.MoveNext())
        row(RowOf(rs), serial--);
    return true;
}

bool ForEachRow(CAdoConnection& db, const Query& query, const std::function<void(const ReceivedRow&)>& row)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(query.sql, query.params))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext())
        row(RowOf(rs));
    return true;
}

std::optional<ReceivedRow> ReadRow(CAdoConnection& db, int32_t recvId)
{
    return FirstRow(db, {QStringLiteral("select ") + kRowColumns + QStringLiteral(" from smsrecv where RecvID=?"),
                         {CAdoVariant(recvId)}});
}

std::optional<ReceivedRow> OldestUnread(CAdoConnection& db)
{
    return FirstRow(db, {QStringLiteral("select ") + kRowColumns
                             + QStringLiteral(" from smsrecv where Reader=0 order by RecvTime, RecvID limit 1"),
                         {}});
}

QString SenderName(CAdoConnection& db, const QString& number, bool personalBook, bool publicBook)
{
    if (number.isEmpty())
        return {};
    const auto look = [&](const char* table) -> QString {
        CAdoRecordSet rs(&db);
        const CAdoVariant n(number);
        if (!rs.OpenWith(QStringLiteral("select Name from %1 where length(Mobile)>=length(?) "
                                        "and substr(Mobile, length(Mobile)-length(?)+1)=? limit 1")
                             .arg(QLatin1String(table)),
                         {n, n, n})
            || rs.IsEOF())
            return {};
        return Text(rs, 0).left(63);
    };
    QString name;
    if (personalBook)
        name = look("paddress");
    if (name.isEmpty() && publicBook)
        name = look("gaddress");
    return name;
}

std::optional<int32_t> StoreMessage(CAdoConnection& db, const IncomingSms& sms, const QString& sender)
{
    const CAdoVariant time = IsValidTime(sms.recvTime) ? CAdoVariant(COleDateTime(sms.recvTime)) : CAdoVariant(nullptr);
    const auto text = [](const QString& s) { return s.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(s); };
    if (!Run(db,
             QStringLiteral("insert into smsrecv (SendNum, Sender, RecvNum, Msg, RecvTime, Province, City) "
                            "values (?,?,?,?,?,?,?)"),
             {text(sms.sendNum), text(sender), text(sms.recvNum), text(sms.msg), time, text(sms.province),
              text(sms.city)}))
        return std::nullopt;
    return LastInsertId(db);
}

int CountUnread(CAdoConnection& db, bool orNull)
{
    return Count(db, orNull ? QStringLiteral("select count(*) as abc from smsrecv where Reader=0 or Reader is NULL")
                            : QStringLiteral("select count(*) as abc from smsrecv where Reader=0"));
}

bool MarkRead(CAdoConnection& db, int32_t recvId)
{
    return Run(db, QStringLiteral("update smsrecv set Reader=1 where RecvID=?"), {CAdoVariant(recvId)});
}

bool MarkAllRead(CAdoConnection& db)
{
    return Run(db, QStringLiteral("update smsrecv set Reader=1 where Reader<>1 or Reader is NULL"));
}

bool DeleteMessage(CAdoConnection& db, int32_t recvId)
{
    return Run(db, QStringLiteral("delete from smsrecv where RecvID=?"), {CAdoVariant(recvId)});
}

int CountFromSender(CAdoConnection& db, const QString& number, int32_t upToRecvId)
{
    if (upToRecvId > 0)
        return Count(db, QStringLiteral("select count(*) from smsrecv where SendNum=? and RecvID<=?"),
                     {CAdoVariant(number), CAdoVariant(upToRecvId)});
    return Count(db, QStringLiteral("select count(*) from smsrecv where SendNum=?"), {CAdoVariant(number)});
}

bool RecordSender(CAdoConnection& db, const QString& groupName, const QString& number, const QString& msg)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select GroupID from paddress where Name=? and UserType='0' limit 1"),
                     {CAdoVariant(groupName)})
        || rs.IsEOF())
        return false;
    const QString code = Text(rs, 0);
    rs.Close();
    return Run(db,
               QStringLiteral("insert into paddress (UserType, GroupID, Name, Mobile, BZ, CreateTime) "
                              "values ('1', ?, ?, ?, ?, now())"),
               {CAdoVariant(code), CAdoVariant(QStringLiteral("自动登记")), CAdoVariant(number),
                msg.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(msg)});
}

bool TriggerMatches(const QString& trigger, const QString& msg)
{
    if (trigger.isEmpty() || trigger.startsWith(QLatin1Char('*')))
        return true;
    return msg.startsWith(trigger, Qt::CaseInsensitive);
}

int ReplyPartLength(const QString& sender, int maxSmsLength)
{
    const bool mobile = sender.size() >= 2 && sender[0] == u'1' && sender[1] >= u'2' && sender[1] <= u'9';
    return mobile ? maxSmsLength : maxSmsLength - 12;
}

QByteArray MakeAutoReply(int32_t corpId, int32_t userId, const QString& sender, const QString& text, int partLength,
                         const QString& signature, bool signatureFront)
{
    QByteArray items;
    int count = 0;
    int parts = 0;
    for (int k = 1;; ++k) {
        QString part;
        if (GetTextPart(text, part, k, partLength, &parts) == 0)
            break;
        auto item = platform::ZeroRecord<sms::SmsSubmitItem>();
        item.Row = -100;
        item.CorpID = corpId;
        item.UserID = userId;
        PRAVLEN_SET_WIDE(item, sms::SmsSubmitItem, Mobile, sender);
        PRAVLEN_SET_WIDE(item, sms::SmsSubmitItem, Text, signatureFront ? signature + part : part + signature);
        items += platform::RecordBytes(item);
        ++count;
    }
    if (count == 0)
        return {};
    auto head = platform::ZeroRecord<sms::SmsSubmitHeader>();
    head.Count = count;
    return platform::RecordBytes(head) + items;
}

std::vector<TypeRow> LoadTypes(CAdoConnection& db, int type, int32_t parent)
{
    std::vector<TypeRow> rows;
    CAdoRecordSet rs(&db);
    const bool ok = type == 1 ? rs.Open(QStringLiteral("select ID, Name from RecvType where Type=1"))
                              : rs.OpenWith(QStringLiteral("select ID, Name from RecvType where Type=2 and ID2=?"),
                                            {CAdoVariant(parent)});
    if (!ok)
        return rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        TypeRow r;
        rs.GetCollect(0, r.id);
        r.name = Text(rs, 1);
        rows.push_back(r);
    }
    return rows;
}

std::optional<int32_t> AddType(CAdoConnection& db, int type, int32_t parent, const QString& name)
{
    if (!Run(db, QStringLiteral("insert into RecvType (Type, ID2, Name) values (?, ?, ?)"),
             {CAdoVariant(int32_t(type)), type == 2 ? CAdoVariant(parent) : CAdoVariant(nullptr), CAdoVariant(name)}))
        return std::nullopt;
    return LastInsertId(db);
}

bool RenameType(CAdoConnection& db, int32_t id, const QString& name)
{
    return Run(db, QStringLiteral("update RecvType set Name=? where ID=?"), {CAdoVariant(name), CAdoVariant(id)});
}

bool DeleteType(CAdoConnection& db, int32_t id, bool withSubs)
{
    if (withSubs)
        return Run(db, QStringLiteral("delete from RecvType where ID=? or ID2=?"), {CAdoVariant(id), CAdoVariant(id)});
    return Run(db, QStringLiteral("delete from RecvType where ID=?"), {CAdoVariant(id)});
}

bool TemplateOpens(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    QStringList passwords{foundation::LocalDatabasePassword()};
    passwords += foundation::EarlierLocalDatabasePasswords();
    for (const QString& password : passwords) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        const QByteArray key = ado::KeyBytes(password);
        if (rc == SQLITE_OK && !key.isEmpty())
            rc = sqlite3_key(db, key.constData(), int(key.size()));
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        if (rc == SQLITE_OK)
            return true;
    }
    return false;
}

}  // namespace inbox
