/*
 * Builds the fixed-size bodies of three requests and works out the frame title, the account list
 * after a login, credit warnings and the steps of a scrolling notice. Nothing is kept between
 * calls: RememberAccount changes the caller's list, ScrollNoticeStep the caller's position.
 */
#include "shell/postlogin/PostLogin.h"

#include "shell/WideField.h"

#include <cstring>

namespace postlogin {
namespace {

// `size` must be at least four times the number of values, as the copy isn't checked against it;
// bytes beyond the values stay zero.
QByteArray Ints(std::initializer_list<int32_t> values, int size)
{
    QByteArray body(size, '\0');
    int at = 0;
    for (int32_t v : values) {
        std::memcpy(body.data() + at, &v, sizeof v);
        at += int(sizeof v);
    }
    return body;
}

}  // namespace

QByteArray MakeBlockedNumbersRequest(int32_t corpId, int32_t userId)
{
    return Ints({corpId, userId}, 8);
}

QByteArray MakeUpdateCheckRequest(int32_t corpId, int32_t userId, bool manual)
{
    QByteArray body = Ints({corpId, userId}, 136);
    if (manual) {
        char16_t text[64];
        shell::SetWide(text, u"MM");
        // The text follows the two IDs: 8 + 64 * 2 = 136 bytes, which fills the body exactly.
        std::memcpy(body.data() + 8, text, sizeof text);
    }
    return body;
}

QByteArray MakeServerTimeRequest()
{
    return QByteArray(260, '\0');
}

QString EditionLabel(int32_t edition)
{
    switch (edition) {
    case 2:
        return QStringLiteral("[专业版]");
    case 3:
        return QStringLiteral("[企业版]");
    default:
        return QStringLiteral("[标准版]");
    }
}

QString FrameTitle(const QString& current, const QString& displayName, int32_t edition)
{
    const QString gap = QStringLiteral("   ");
    return current + gap + displayName + gap + EditionLabel(edition);
}

// The list keeps ownership of the returned account. A new one goes to the front with all of
// `loggedIn` copied; a known one takes over only the password.
_SM_User* RememberAccount(AccountList& accounts, const _SM_User& loggedIn)
{
    const QString name = shell::GetWide(loggedIn.UserName);
    _SM_User* current = nullptr;
    for (const std::unique_ptr<_SM_User>& entry : accounts) {
        const bool same = entry->CorpId == loggedIn.CorpId
                          && shell::GetWide(entry->UserName) == name;
        entry->Current = same ? 1 : 0;
        if (same) {
            std::memcpy(entry->Password, loggedIn.Password, sizeof entry->Password);
            if (!current)
                current = entry.get();
        }
    }
    if (!current) {
        auto entry = std::make_unique<_SM_User>(loggedIn);
        entry->Current = 1;
        current = entry.get();
        accounts.insert(accounts.begin(), std::move(entry));
    }
    return current;
}

QList<CreditNotice> CreditNotices(int32_t role, int32_t enterpriseCredit, int32_t userCredit)
{
    const QString caption = QStringLiteral("提示");
    // Returns at once, so a user warning never joins this one. An enterprise credit of 999 warns,
    // 1000 goes on to the user check.
    if (role == 0 && enterpriseCredit < 1000)
        return {{QStringLiteral("现在贵企业可用的短信量仅剩%1条了!\r\n请尽快联系管理员进行充值!").arg(enterpriseCredit), caption}};
    QList<CreditNotice> notices;
    if (userCredit >= 0 && userCredit <= 199)
        notices.append({QStringLiteral("现在你可用的短信量仅剩%1条了!\r\n请尽快联系管理员进行充值!").arg(userCredit), caption});
    return notices;
}

QString ScrollNoticeStep(const QString& notice, int& pos)
{
    const int length = int(notice.size());
    // The caller's position may lie past the end, after a shorter notice or a step of 2 on the
    // last character. "ab" shows as "ab", "b", then empty, and starts again.
    const int p = std::clamp(pos, 0, length);
    const QString shown = notice.right(length - p);
    if (p < length)
        pos = p + (notice.at(p).unicode() > 128 ? 2 : 1);
    else
        pos = 0;
    return shown;
}

QString NoticeLead()
{
    return QString(30, QChar(0x3000));
}

}  // namespace postlogin
