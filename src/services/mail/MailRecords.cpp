/*
 * Translates between the mail service's binary message bodies and C++ values, and keeps a copy of
 * the delivered data in two local tables. Request builders fill a zeroed byte array at fixed
 * offsets; reply readers check the length first and return nothing if the body is too short. A
 * decoded reply can then go to the mirror functions, whose inserts and updates run through
 * InTransaction, so a reply's rows are stored together or not at all. Passwords pass through
 * requests, replies and tables in the form they arrive in; the last two functions convert them
 * separately.
 */
#include "services/mail/MailRecords.h"

#include "platform/Config.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "public/des/Des.h"
#include "shell/AppInfo.h"
#include "shell/WideField.h"

#include <cstring>

namespace mail {

namespace {

// Copies the four bytes in the machine's own byte order, with memcpy because the target need not
// be aligned. There is no bounds check: the caller must have sized the body to at least at + 4.
void PutInt(QByteArray& body, qsizetype at, int32_t value)
{
    std::memcpy(body.data() + at, &value, 4);
}

// Callers check the body's length before reading, since nothing is checked here.
int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t value = 0;
    std::memcpy(&value, body.data() + at, 4);
    return value;
}

// The size counts 16-bit units, not bytes: a 64-unit field at offset 12 takes 128 bytes and ends
// at 140.
void PutWide(QByteArray& body, qsizetype at, size_t chars, const QString& text)
{
    platform::WriteWide(body.data() + at, chars, text);
}

QString WideAt(QByteArrayView body, qsizetype at, size_t chars)
{
    return platform::ReadWide(body.data() + at, chars);
}

// A count from a reply, checked against the entries the body really holds.
std::optional<int32_t> CheckedCount(QByteArrayView body, qsizetype headBytes, qsizetype countAt, qsizetype entryBytes)
{
    // Must come before IntAt, which would otherwise read the count past the end of a short body.
    if (body.size() < headBytes)
        return std::nullopt;
    const int32_t n = IntAt(body, countAt);
    // Dividing the space that is left, instead of multiplying the claimed count, keeps a huge
    // count from overflowing. With 524-byte entries and an 8-byte head, a body of 1056 bytes has
    // room for 2, so a count of 3 is refused. Surplus bytes at the end are accepted.
    if (n < 0 || (body.size() - headBytes) / entryBytes < n)
        return std::nullopt;
    return n;
}

// The n records after a head of `headBytes` bytes whose count stands at `countAt`.
template <typename T>
std::optional<QList<T>> ReadRecords(QByteArrayView body, qsizetype headBytes, qsizetype countAt)
{
    // A refused count gives nullopt, while a valid count of 0 gives an empty list; callers can
    // tell a malformed reply from one without entries.
    const auto n = CheckedCount(body, headBytes, countAt, sizeof(T));
    if (!n)
        return std::nullopt;
    QList<T> list;
    list.reserve(*n);
    // CheckedCount has proved that sizeof(T) bytes remain at each offset, which is why the result
    // is dereferenced without a test.
    for (int32_t i = 0; i < *n; ++i)
        list.append(*platform::ReadRecord<T>(body.sliced(headBytes + i * qsizetype(sizeof(T)))));
    return list;
}

// Runs `work` in one transaction; rolled back when it fails.
template <typename Fn>
bool InTransaction(CAdoConnection* db, Fn work)
{
    if (!db)
        return false;
    CAdoTransaction transaction(*db);
    // The order of the chain matters: the work runs only in an open transaction, and Commit is
    // reached only when the work returned true. A failed Commit also makes the result false.
    return transaction.IsOpen() && work() && transaction.Commit();
}

// Interval is not stored, which is why ReadAccount cannot give it back. The values are listed in
// the order of the question marks, so a new column must be added at the same place in both.
bool InsertAccount(CAdoConnection* db, const EmailAccountRecord& a)
{
    return db->Execute(QStringLiteral("insert into email (EmailID, CorpID, UserID, Name, IP, UserName, Passwd, Status) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {CAdoVariant(a.EmailID), CAdoVariant(a.CorpID), CAdoVariant(a.UserID),
                        CAdoVariant(shell::GetWide(a.Name)), CAdoVariant(shell::GetWide(a.IP)),
                        CAdoVariant(shell::GetWide(a.UserName)), CAdoVariant(shell::GetWide(a.Passwd)),
                        CAdoVariant(a.Status)}) != nullptr;
}

// Takes separate fields because its callers hold different types: MirrorConditions has a wire
// record, AppendCondition a ConditionChange.
bool InsertCondition(CAdoConnection* db, int32_t filtId, int32_t emailId, int32_t corpId, int32_t userId,
                     const QString& name, int32_t status)
{
    return db->Execute(QStringLiteral("insert into emailfilt (EmailFiltID, EmailID, CorpID, UserID, Name, Status) "
                                      "values (?, ?, ?, ?, ?, ?)"),
                       {CAdoVariant(filtId), CAdoVariant(emailId), CAdoVariant(corpId), CAdoVariant(userId),
                        CAdoVariant(name), CAdoVariant(status)}) != nullptr;
}

}  // namespace

// ---- requests ---------------------------------------------------------------------------

QByteArray ListAccountsRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(8, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    return body;
}

QByteArray AddAccountRequest(const EmailAccountRecord& record)
{
    return platform::RecordBytes(record);
}

// The row travels with the request and comes back in the reply, where ReadAccountModified picks it
// up.
QByteArray ModifyAccountRequest(int32_t mode, int32_t row, const EmailAccountRecord& record)
{
    QByteArray body(8, '\0');
    PutInt(body, 0, mode);
    PutInt(body, 4, row);
    return body + platform::RecordBytes(record);
}

// The head is 12 bytes: the first 8 stay zero and the count stands at 8. Two entries make 28
// bytes, with the second entry's row at 20 and its id at 24.
QByteArray DeleteRequest(const QList<RowId>& entries)
{
    QByteArray body(12 + 8 * entries.size(), '\0');
    PutInt(body, 8, int32_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        PutInt(body, 12 + 8 * i, entries[i].row);
        PutInt(body, 16 + 8 * i, entries[i].id);
    }
    return body;
}

QByteArray AddConditionRequest(int32_t emailId, int32_t corpId, int32_t userId, const QString& name, int32_t status)
{
    QByteArray body(144, '\0');
    PutInt(body, 0, emailId);
    PutInt(body, 4, corpId);
    PutInt(body, 8, userId);
    // 64 units fill bytes 12 to 139, so the status follows at 140 and the body ends at 144.
    PutWide(body, 12, 64, name);
    PutInt(body, 140, status);
    return body;
}

// Names the condition by its own id and carries no account id, unlike AddConditionRequest. The
// name fills bytes 20 to 147, which puts the status at 148.
QByteArray ModifyConditionRequest(int32_t mode, int32_t row, int32_t filtId, int32_t corpId, int32_t userId,
                                  const QString& name, int32_t status)
{
    QByteArray body(152, '\0');
    PutInt(body, 0, mode);
    PutInt(body, 4, row);
    PutInt(body, 8, filtId);
    PutInt(body, 12, corpId);
    PutInt(body, 16, userId);
    PutWide(body, 20, 64, name);
    PutInt(body, 148, status);
    return body;
}

// The account id comes last here, whereas AddConditionRequest puts it first.
QByteArray ListConditionsRequest(int32_t corpId, int32_t userId, int32_t emailId)
{
    QByteArray body(12, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    PutInt(body, 8, emailId);
    return body;
}

QByteArray WelcomeRequest(int32_t corpId, int32_t userId, const QString& mobile, const QString& text)
{
    QByteArray body(1096, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    // 32 units take 64 bytes, so the text starts at 72; its 512 units take 1024 more and end at
    // 1096.
    PutWide(body, 8, 32, mobile);
    PutWide(body, 72, 512, text);
    return body;
}

QString WelcomeText(const QString& accountName)
{
    const QString hotline = platform::Config::Value(QStringLiteral("MailHotline"), shell::SupportHotline()).toString();
    // The hotline is appended after arg() has run, so a percent sign in it is not taken for a
    // placeholder.
    return QStringLiteral("欢迎使用短信邮差服务，您已成功设置名称为“%1”的短信邮件提醒功能，需要帮助请咨询：")
               .arg(accountName) +
           hotline + QStringLiteral("！");
}

// ---- replies ----------------------------------------------------------------------------

std::optional<QList<EmailAccountRecord>> ReadAccountList(QByteArrayView body)
{
    // The records start at 8 although the count takes only the first 4 bytes.
    return ReadRecords<EmailAccountRecord>(body, 8, 0);
}

std::optional<AccountChange> ReadAccountAdded(QByteArrayView body)
{
    // Requires 4 + 524 = 528 bytes, which covers both reads below. Mode and row are not in this
    // reply and keep their default of 0.
    if (body.size() < 4 + qsizetype(sizeof(EmailAccountRecord)))
        return std::nullopt;
    AccountChange change;
    change.result = IntAt(body, 0);
    change.record = *platform::ReadRecord<EmailAccountRecord>(body.sliced(4));
    return change;
}

std::optional<AccountChange> ReadAccountModified(QByteArrayView body)
{
    // Three ints come before the record here, so at least 12 + 524 = 536 bytes are needed.
    if (body.size() < 12 + qsizetype(sizeof(EmailAccountRecord)))
        return std::nullopt;
    AccountChange change;
    change.result = IntAt(body, 0);
    change.mode = IntAt(body, 4);
    change.row = IntAt(body, 8);
    change.record = *platform::ReadRecord<EmailAccountRecord>(body.sliced(12));
    return change;
}

std::optional<QList<RowId>> ReadDeleted(QByteArrayView body)
{
    // This head is 8 bytes with the count at 4, unlike the 12-byte head that DeleteRequest writes.
    // Two entries need 24 bytes, and the second one is read at 16 and 20.
    const auto n = CheckedCount(body, 8, 4, 8);
    if (!n)
        return std::nullopt;
    QList<RowId> entries;
    for (int32_t i = 0; i < *n; ++i)
        entries.append({IntAt(body, 8 + 8 * i), IntAt(body, 12 + 8 * i)});
    return entries;
}

std::optional<ConditionChange> ReadConditionAdded(QByteArrayView body)
{
    // The name fills bytes 16 to 143 and the status the last four, which gives 148.
    if (body.size() < 148)
        return std::nullopt;
    ConditionChange c;
    c.result = IntAt(body, 0);
    c.filtId = IntAt(body, 4);
    c.corpId = IntAt(body, 8);
    c.userId = IntAt(body, 12);
    c.name = WideAt(body, 16, 64);
    c.status = IntAt(body, 144);
    return c;
}

std::optional<ConditionChange> ReadConditionModified(QByteArrayView body)
{
    // Mode and row push the later fields 8 bytes further than in ReadConditionAdded, hence 156
    // instead of 148.
    if (body.size() < 156)
        return std::nullopt;
    ConditionChange c;
    c.result = IntAt(body, 0);
    c.mode = IntAt(body, 4);
    c.row = IntAt(body, 8);
    c.filtId = IntAt(body, 12);
    c.corpId = IntAt(body, 16);
    c.userId = IntAt(body, 20);
    c.name = WideAt(body, 24, 64);
    c.status = IntAt(body, 152);
    return c;
}

std::optional<QList<EmailConditionRecord>> ReadConditionList(QByteArrayView body)
{
    // The head is the count alone, so the records start at 4, not at 8 as in the account list.
    return ReadRecords<EmailConditionRecord>(body, 4, 0);
}

// ---- the local mirror -------------------------------------------------------------------

bool MirrorAccounts(CAdoConnection* db, const QList<EmailAccountRecord>& accounts)
{
    return InTransaction(db, [&] {
        // Both deletes share the transaction with the inserts, so a failure at any account keeps
        // the previous rows. An empty list is valid and leaves both tables empty; the conditions
        // have to be stored again afterwards with MirrorConditions.
        if (!db->Execute(QStringLiteral("delete from email")) || !db->Execute(QStringLiteral("delete from emailfilt")))
            return false;
        for (const EmailAccountRecord& a : accounts) {
            if (!InsertAccount(db, a))
                return false;
        }
        return true;
    });
}

bool AppendAccount(CAdoConnection* db, const EmailAccountRecord& account)
{
    return InTransaction(db, [&] { return InsertAccount(db, account); });
}

bool UpdateAccount(CAdoConnection* db, int32_t mode, const EmailAccountRecord& a)
{
    return InTransaction(db, [&] {
        // Any mode other than 1 falls through to the full update.
        if (mode == 1)
            return db->Execute(QStringLiteral("update email set Status=? where EmailID=?"),
                               {CAdoVariant(a.Status), CAdoVariant(a.EmailID)}) != nullptr;
        // The EmailID is passed twice, as a column value and last as the key, so the row keeps its
        // id. Interval is not among the columns.
        return db->Execute(QStringLiteral("update email set Status=?, EmailID=?, CorpID=?, UserID=?, Name=?, IP=?, "
                                          "UserName=?, Passwd=? where EmailID=?"),
                           {CAdoVariant(a.Status), CAdoVariant(a.EmailID), CAdoVariant(a.CorpID),
                            CAdoVariant(a.UserID), CAdoVariant(shell::GetWide(a.Name)),
                            CAdoVariant(shell::GetWide(a.IP)), CAdoVariant(shell::GetWide(a.UserName)),
                            CAdoVariant(shell::GetWide(a.Passwd)), CAdoVariant(a.EmailID)}) != nullptr;
    });
}

bool DeleteAccount(CAdoConnection* db, int32_t emailId)
{
    // A single statement needs no InTransaction, so the null check is made here.
    return db && db->Execute(QStringLiteral("delete from email where EmailID=?"), {CAdoVariant(emailId)}) != nullptr;
}

std::optional<EmailAccountRecord> ReadAccount(CAdoConnection* db, int32_t emailId)
{
    if (!db)
        return std::nullopt;
    CAdoRecordSet rs(db);
    // IsEOF is asked only after the query opened. A failed query and an unknown id both end in
    // nullopt, so the caller cannot tell them apart.
    if (!rs.OpenWith(QStringLiteral("select CorpID, UserID, Status, Name, IP, UserName, Passwd from email where EmailID=?"),
                     {CAdoVariant(emailId)}) || rs.IsEOF())
        return std::nullopt;
    // Starting from zeros gives the fields that the query does not deliver, such as Interval, a
    // defined value.
    auto a = platform::ZeroRecord<EmailAccountRecord>();
    a.EmailID = emailId;
    // The numbers are positions in the select list above, so reordering its columns means changing
    // them too.
    rs.GetCollect(0, a.CorpID);
    rs.GetCollect(1, a.UserID);
    rs.GetCollect(2, a.Status);
    QString text;
    rs.GetValueString(3, text);
    shell::SetWide(a.Name, text);
    rs.GetValueString(4, text);
    shell::SetWide(a.IP, text);
    rs.GetValueString(5, text);
    shell::SetWide(a.UserName, text);
    rs.GetValueString(6, text);
    shell::SetWide(a.Passwd, text);
    return a;
}

bool MirrorConditions(CAdoConnection* db, const QList<EmailConditionRecord>& conditions)
{
    return InTransaction(db, [&] {
        // The delete has no account filter: afterwards the table holds just the conditions passed
        // in, whichever accounts they belong to.
        if (!db->Execute(QStringLiteral("delete from emailfilt")))
            return false;
        for (const EmailConditionRecord& c : conditions) {
            if (!InsertCondition(db, c.EmailFiltID, c.EmailID, c.CorpID, c.UserID, shell::GetWide(c.Name), c.Status))
                return false;
        }
        return true;
    });
}

bool AppendCondition(CAdoConnection* db, const ConditionChange& c)
{
    // The added condition's reply does not name its account; the column stays 0 as the
    // full reload of the account's conditions fills it.
    return InTransaction(db, [&] { return InsertCondition(db, c.filtId, 0, c.corpId, c.userId, c.name, c.status); });
}

bool UpdateCondition(CAdoConnection* db, const ConditionChange& c)
{
    return InTransaction(db, [&] {
        if (c.mode == 1)
            return db->Execute(QStringLiteral("update emailfilt set Status=? where EmailFiltID=?"),
                               {CAdoVariant(c.status), CAdoVariant(c.filtId)}) != nullptr;
        // EmailID is left out because ConditionChange has no account id; the row keeps the one it
        // was stored with.
        return db->Execute(QStringLiteral("update emailfilt set Status=?, EmailFiltID=?, CorpID=?, UserID=?, Name=? "
                                          "where EmailFiltID=?"),
                           {CAdoVariant(c.status), CAdoVariant(c.filtId), CAdoVariant(c.corpId),
                            CAdoVariant(c.userId), CAdoVariant(c.name), CAdoVariant(c.filtId)}) != nullptr;
    });
}

bool DeleteCondition(CAdoConnection* db, int32_t filtId)
{
    return db && db->Execute(QStringLiteral("delete from emailfilt where EmailFiltID=?"), {CAdoVariant(filtId)}) != nullptr;
}

std::optional<ConditionChange> ReadCondition(CAdoConnection* db, int32_t filtId)
{
    if (!db)
        return std::nullopt;
    CAdoRecordSet rs(db);
    if (!rs.OpenWith(QStringLiteral("select CorpID, UserID, Status, Name from emailfilt where EmailFiltID=?"),
                     {CAdoVariant(filtId)}) || rs.IsEOF())
        return std::nullopt;
    // Result, mode and row stay 0, as the table has no such columns. With mode 0, handing this
    // value to UpdateCondition writes all its columns, not just the status.
    ConditionChange c;
    c.filtId = filtId;
    rs.GetCollect(0, c.corpId);
    rs.GetCollect(1, c.userId);
    rs.GetCollect(2, c.status);
    rs.GetValueString(3, c.name);
    return c;
}

// The account text is the key, so a password must be enciphered again when that text changes.
QString EncipherPassword(const QString& password, const QString& account)
{
    return CDes::EncryptText(password, account, 8);
}

// Needs the same account text that was given to EncipherPassword.
QString DecipherPassword(const QString& hex, const QString& account)
{
    return CDes::DecryptText(hex, account, 8);
}

}  // namespace mail
