/*
 * Answers the mail account and mail rule requests from lists kept in memory per corp id and user
 * id. InstallMail ties each command code to one MailDesk method, which reads words at fixed
 * offsets of the request body and builds the reply body. Add and modify requests change the lists
 * only while the result word is non-zero; deletes do not look at it. One mutex guards the lists,
 * the id counter and the result word. It is not recursive, so a method that holds it must not call
 * another that locks.
 */
#include "standin/StandinMail.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <cstring>

namespace standin {

namespace {

// The reply to a delete request: {0, n, the request's n entries}; `remove` drops each id.
template <typename Remove>
QByteArray DeleteReply(QByteArrayView request, Remove remove)
{
    // The count word is capped by the whole 8-byte entries that follow byte 12, so the reads and
    // slices below stay inside the request. A 28-byte body that claims 5 entries gives (28 - 12) /
    // 8 = 2; a negative count or a body shorter than its head gives 0.
    const int32_t n = std::max(0, std::min<int32_t>(platform::ReadInt32(request, 8), int32_t((request.size() - 12) / 8)));
    QByteArray body(8, '\0');
    platform::PutInt32(body, 4, n);
    for (int32_t i = 0; i < n; ++i) {
        // An entry is two words and the id is the second, hence 16 and not 12. The entry goes back
        // unchanged, whether or not its id matched anything.
        remove(platform::ReadInt32(request, 16 + 8 * i));
        body += request.sliced(12 + 8 * i, 8).toByteArray();
    }
    return body;
}

}  // namespace

void MailDesk::SetResult(int32_t result)
{
    std::lock_guard lock(m_lock);
    m_result = result;
}

int32_t MailDesk::Result() const
{
    std::lock_guard lock(m_lock);
    return m_result;
}

// Overwrites the EmailID, CorpID and UserID the record came with. Accounts and conditions draw
// their ids from the same counter, so the two kinds do not share numbers.
int32_t MailDesk::AddAccount(int32_t corpId, int32_t userId, mail::EmailAccountRecord record)
{
    std::lock_guard lock(m_lock);
    record.EmailID = m_nextId++;
    record.CorpID = corpId;
    record.UserID = userId;
    m_accounts[{corpId, userId}].append(record);
    return record.EmailID;
}

// The emailId is stored beside the record as well as in it, and Conditions() filters on the outer
// copy. It is not looked up among the accounts.
int32_t MailDesk::AddCondition(int32_t corpId, int32_t userId, int32_t emailId, const QString& name, int32_t status)
{
    std::lock_guard lock(m_lock);
    Condition c;
    c.emailId = emailId;
    c.record.CorpID = corpId;
    c.record.UserID = userId;
    c.record.EmailFiltID = m_nextId++;
    c.record.EmailID = emailId;
    shell::SetWide(c.record.Name, name);
    c.record.Status = status;
    m_conditions[{corpId, userId}].append(c);
    return c.record.EmailFiltID;
}

// Returns a copy taken under the lock, so the caller can walk it while other requests change the
// desk. An unknown user gives an empty list.
QList<mail::EmailAccountRecord> MailDesk::Accounts(int32_t corpId, int32_t userId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_accounts.find({corpId, userId});
    return it == m_accounts.end() ? QList<mail::EmailAccountRecord>() : it->second;
}

QList<mail::EmailConditionRecord> MailDesk::Conditions(int32_t corpId, int32_t userId, int32_t emailId) const
{
    std::lock_guard lock(m_lock);
    QList<mail::EmailConditionRecord> list;
    const auto it = m_conditions.find({corpId, userId});
    if (it != m_conditions.end()) {
        for (const Condition& c : it->second) {
            if (c.emailId == emailId)
                list.append(c.record);
        }
    }
    return list;
}

// The reply head is 8 bytes: the count, then a word left 0. Accounts() does its own locking, so
// none is taken here.
QByteArray MailDesk::List(QByteArrayView request)
{
    const QList<mail::EmailAccountRecord> list = Accounts(platform::ReadInt32(request, 0), platform::ReadInt32(request, 4));
    QByteArray body(8, '\0');
    platform::PutInt32(body, 0, int32_t(list.size()));
    for (const auto& a : list)
        body += platform::RecordBytes(a);
    return body;
}

// Result() and AddAccount() each take the lock, so it must not be held around them. The record
// goes back with its new EmailID when accepted and with the one it came with when refused.
QByteArray MailDesk::Add(QByteArrayView request)
{
    QByteArray body(4, '\0');
    auto record = platform::ReadRecord<mail::EmailAccountRecord>(request).value_or(mail::EmailAccountRecord{});
    const int32_t result = Result();
    if (result)
        record.EmailID = AddAccount(record.CorpID, record.UserID, record);
    platform::PutInt32(body, 0, result);
    return body + platform::RecordBytes(record);
}

QByteArray MailDesk::Modify(QByteArrayView request)
{
    const int32_t mode = platform::ReadInt32(request, 0);
    // The record follows an 8-byte head. The slice may not start past the end, so a shorter body
    // is cut to an empty view and yields the default record.
    const auto record = platform::ReadRecord<mail::EmailAccountRecord>(request.sliced(std::min<qsizetype>(8, request.size())))
                            .value_or(mail::EmailAccountRecord{});
    const int32_t result = Result();
    if (result) {
        // Taken only now because Result() above locks the same mutex.
        std::lock_guard lock(m_lock);
        for (auto& a : m_accounts[{record.CorpID, record.UserID}]) {
            if (a.EmailID != record.EmailID)
                continue;
            // Mode 1 changes the Status alone; any other mode replaces the whole stored record.
            if (mode == 1) {
                a.Status = record.Status;
            } else {
                a = record;
            }
        }
    }
    QByteArray body(4, '\0');
    platform::PutInt32(body, 0, result);
    return body + request.toByteArray();
}

// The lock is held for all of DeleteReply, so the callback works on the map directly and must not
// call a locking method. Ids are searched in every user's list, as no user is read from the
// request.
QByteArray MailDesk::Delete(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    return DeleteReply(request, [this](int32_t id) {
        for (auto& [user, list] : m_accounts)
            list.removeIf([id](const mail::EmailAccountRecord& a) { return a.EmailID == id; });
    });
}

QByteArray MailDesk::AddRule(QByteArrayView request)
{
    const int32_t emailId = platform::ReadInt32(request, 0), corp = platform::ReadInt32(request, 4), user = platform::ReadInt32(request, 8);
    // The name fills 64 two-byte units, bytes 12 to 139, so a full request is 12 + 128 + 4 = 144
    // bytes. A shorter one gets an empty name instead of a read past the end.
    const QString name = request.size() >= 144 ? platform::ReadWide(request.data() + 12, 64) : QString();
    const int32_t status = platform::ReadInt32(request, 140);
    const int32_t result = Result();
    const int32_t id = result ? AddCondition(corp, user, emailId, name, status) : 0;
    // Four words, the 128-byte name and the status make 148 bytes. The mail account's id is not
    // sent back, and a refused rule carries id 0.
    QByteArray body(148, '\0');
    platform::PutInt32(body, 0, result);
    platform::PutInt32(body, 4, id);
    platform::PutInt32(body, 8, corp);
    platform::PutInt32(body, 12, user);
    platform::WriteWide(body.data() + 16, 64, name);
    platform::PutInt32(body, 144, status);
    return body;
}

QByteArray MailDesk::ModifyRule(QByteArrayView request)
{
    const int32_t mode = platform::ReadInt32(request, 0), filtId = platform::ReadInt32(request, 8);
    const int32_t corp = platform::ReadInt32(request, 12), user = platform::ReadInt32(request, 16), status = platform::ReadInt32(request, 148);
    // Here the name starts at byte 20, so a full request is 20 + 128 + 4 = 152 bytes.
    const QString name = request.size() >= 152 ? platform::ReadWide(request.data() + 20, 64) : QString();
    const int32_t result = Result();
    if (result) {
        std::lock_guard lock(m_lock);
        for (auto& c : m_conditions[{corp, user}]) {
            if (c.record.EmailFiltID != filtId)
                continue;
            // The status is written in every mode, the name in mode 0 alone.
            c.record.Status = status;
            if (mode == 0)
                shell::SetWide(c.record.Name, name);
        }
    }
    QByteArray body(4, '\0');
    platform::PutInt32(body, 0, result);
    return body + request.toByteArray();
}

QByteArray MailDesk::DeleteRules(QByteArrayView request)
{
    std::lock_guard lock(m_lock);
    return DeleteReply(request, [this](int32_t id) {
        for (auto& [user, list] : m_conditions)
            list.removeIf([id](const Condition& c) { return c.record.EmailFiltID == id; });
    });
}

// The head is the count alone, 4 bytes against the 8 of List(), and only rules of the requested
// mail account follow.
QByteArray MailDesk::ListRules(QByteArrayView request)
{
    const QList<mail::EmailConditionRecord> list = Conditions(platform::ReadInt32(request, 0), platform::ReadInt32(request, 4), platform::ReadInt32(request, 8));
    QByteArray body(4, '\0');
    platform::PutInt32(body, 0, int32_t(list.size()));
    for (const auto& c : list)
        body += platform::RecordBytes(c);
    return body;
}

void InstallMail(StandIn& server, std::shared_ptr<MailDesk> desk)
{
    const std::pair<uint32_t, QByteArray (MailDesk::*)(QByteArrayView)> table[] = {
        {CMD_LIST_MAIL_ACCOUNTS, &MailDesk::List},     {CMD_ADD_MAIL_ACCOUNT, &MailDesk::Add},
        {CMD_MODIFY_MAIL_ACCOUNT, &MailDesk::Modify},  {CMD_DELETE_MAIL_ACCOUNTS, &MailDesk::Delete},
        {CMD_ADD_MAIL_RULE, &MailDesk::AddRule},       {CMD_MODIFY_MAIL_RULE, &MailDesk::ModifyRule},
        {CMD_DELETE_MAIL_RULES, &MailDesk::DeleteRules}, {CMD_LIST_MAIL_RULES, &MailDesk::ListRules}};
    for (const auto& [code, work] : table) {
        // The code and member pointer are copied into the handler because the table ends with this
        // function; the shared pointer keeps the desk alive as long as the handler.
        server.SetHandler(code, [desk, code = code, work = work](StandIn&, const Request& request) {
            return QList<Reply>{Reply::Packet(code, ((*desk).*work)(request.body))};
        });
    }
}

}  // namespace standin
