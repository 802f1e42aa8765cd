/*
 * Parses the account information reply, builds the request that changes it and formats single
 * values for display. Parsing walks the body with one running offset: head, enterprise entries,
 * personal entries, then the optional tail. The request is written in the same order of lists,
 * with counts taken from the lists themselves.
 */
#include "selfservice/UserInfo.h"

#include "platform/RecordBytes.h"

#include <QDate>

namespace selfservice {

std::optional<UserInfoReply> ReadUserInfoReply(QByteArrayView body)
{
    const auto head = platform::ReadRecord<UserInfoHead>(body);
    if (!head)
        return std::nullopt;
    UserInfoReply reply{*head, {}, {}, std::nullopt};
    qsizetype at = sizeof(UserInfoHead);
    reply.corpEntries = ReadForwardUsers(body, at, head->CorpEntryCount);
    // Advances by the entries really read, not by the announced count, so the offset stays within
    // the body.
    at += qsizetype(reply.corpEntries.size()) * kForwardUserBytes;
    reply.personalEntries = ReadForwardUsers(body, at, head->PersonalEntryCount);
    at += qsizetype(reply.personalEntries.size()) * kForwardUserBytes;
    // The tail only when the counts were whole and it is there in full.
    const bool countsWhole = qsizetype(reply.corpEntries.size()) == std::max(head->CorpEntryCount, 0)
        && qsizetype(reply.personalEntries.size()) == std::max(head->PersonalEntryCount, 0);
    // A negative count was compared as 0, so it matches an empty list and does not block the tail.
    if (countsWhole)
        reply.tail = platform::ReadRecord<UserInfoTail>(body.sliced(at));
    return reply;
}

QString ExpiryText(const SYSTEMTIME& expiry)
{
    // An all-zero date or 30 February gives the no-expiry text, while 5 March 2031 gives
    // 2031.03.05.
    if (expiry.wYear < 100 || !QDate::isValid(expiry.wYear, expiry.wMonth, expiry.wDay))
        return QStringLiteral("无期限");
    return QString::asprintf("%04d.%02d.%02d", int(expiry.wYear), int(expiry.wMonth), int(expiry.wDay));
}

QString BalanceText(int32_t balance, bool userBalance)
{
    if (userBalance && balance == kNoLimit)
        return QStringLiteral("无限制");
    return QStringLiteral("%1条").arg(balance);
}

QString LoginNameText(const UserInfoHead& head)
{
    QString text = PRAVLEN_WIDE(head, UserInfoHead, LoginName);
    const QString name = PRAVLEN_WIDE(head, UserInfoHead, UserName);
    if (!name.isEmpty())
        text += u'/' + name;
    return text;
}

bool CanForwardToPersonalList(const UserInfoHead& head)
{
    // Lengths alone decide: 10 characters against 8 pass, 8 against 8 do not.
    return PRAVLEN_WIDE(head, UserInfoHead, UserServiceNumber).size()
        > PRAVLEN_WIDE(head, UserInfoHead, CorpServiceNumber).size();
}

QByteArray MakeSetUserInfoRequest(UserInfoSettings settings, const std::vector<ForwardUserRecord>& corpEntries,
                                  const std::vector<ForwardUserRecord>& personalEntries)
{
    settings.CorpEntryCount = int32_t(corpEntries.size());
    settings.PersonalEntryCount = int32_t(personalEntries.size());
    return platform::RecordBytes(settings) + ForwardUsersBytes(corpEntries) + ForwardUsersBytes(personalEntries);
}

}  // namespace selfservice
