#pragma once
// The stand-in's e-mail-to-SMS service: mail accounts and their notification conditions kept
// per user (corp id, user id), answered for requests 54-60 and 77. Request 72 (the welcome
// SMS) is only recorded, as every request is.
#include "services/mail/MailRecords.h"

#include <QList>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace standin {

class StandIn;

class MailDesk {
public:
    struct Condition {
        int32_t emailId = 0;
        mail::EmailConditionRecord record{};
    };
    // The result word of replies 55, 56, 58, 59 (1 accepts, 0 refuses the change).
    void SetResult(int32_t result);
    int32_t Result() const;
    // A stored account (its EmailID given here) of that user.
    int32_t AddAccount(int32_t corpId, int32_t userId, mail::EmailAccountRecord record);
    int32_t AddCondition(int32_t corpId, int32_t userId, int32_t emailId, const QString& name, int32_t status);
    QList<mail::EmailAccountRecord> Accounts(int32_t corpId, int32_t userId) const;
    QList<mail::EmailConditionRecord> Conditions(int32_t corpId, int32_t userId, int32_t emailId) const;

    // The handlers' work; each returns the reply body.
    QByteArray List(QByteArrayView request);
    QByteArray Add(QByteArrayView request);
    QByteArray Modify(QByteArrayView request);
    QByteArray Delete(QByteArrayView request);
    QByteArray AddRule(QByteArrayView request);
    QByteArray ModifyRule(QByteArrayView request);
    QByteArray DeleteRules(QByteArrayView request);
    QByteArray ListRules(QByteArrayView request);

private:
    using User = std::pair<int32_t, int32_t>;
    mutable std::mutex m_lock;
    std::map<User, QList<mail::EmailAccountRecord>> m_accounts;
    std::map<User, QList<Condition>> m_conditions;
    int32_t m_nextId = 1;
    int32_t m_result = 1;
};

void InstallMail(StandIn& server, std::shared_ptr<MailDesk> desk);

}  // namespace standin
