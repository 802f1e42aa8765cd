#pragma once
// The pieces of the main frame's post-login sequence and its timers that need no window:
// request bodies, the window title, the remembered accounts, the credit notices and the
// notice scroller's step.
#include "shell/ConnectionSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace postlogin {

// Periods of the main frame's timers.
inline constexpr unsigned kTimerStartup = 1;
inline constexpr unsigned kTimerKeepAlive = 2;
inline constexpr unsigned kTimerWatchdog = 3;
inline constexpr unsigned kTimerAfterLogin = 4;
inline constexpr unsigned kTimerNotice = 10;
inline constexpr unsigned kTimerUpload = 12;
inline constexpr unsigned kTimerKeptRetry = 13;
inline constexpr int kKeepAliveMs = 100000;
inline constexpr int kAfterLoginMs = 2000;
inline constexpr int kNoticeStepMs = 350;
inline constexpr int kUploadPumpMs = 2000;
inline constexpr int kKeptRetryMs = 1000;

// Request 239: enterprise ID and user ID.
QByteArray MakeBlockedNumbersRequest(int32_t corpId, int32_t userId);
// Request 127: enterprise ID, user ID, wchar[64] "MM" for a manual check (empty otherwise).
QByteArray MakeUpdateCheckRequest(int32_t corpId, int32_t userId, bool manual);
// Request 146: 260 zero bytes (mode 0: ask the server's time).
QByteArray MakeServerTimeRequest();

// Labels of the account's edition in the window title (1, 2 and 3; others are 1).
QString EditionLabel(int32_t edition);
// "<current>   <display name>   <edition label>".
QString FrameTitle(const QString& current, const QString& displayName, int32_t edition);

// Marks the account that logged in as the current one: every entry of the same enterprise and
// user name takes the login's password and the current flag, the others lose it; an account
// not yet remembered is put at the head of the list. Returns the (first) current entry.
_SM_User* RememberAccount(AccountList& accounts, const _SM_User& loggedIn);

// The notices a login shows about the account's credit, in order.
struct CreditNotice {
    QString text;
    QString caption;
};
QList<CreditNotice> CreditNotices(int32_t role, int32_t enterpriseCredit, int32_t userCredit);

// The notice scroller: the text shown for position `pos`, and `pos` moved one step (two
// characters over a character above U+0080, back to 0 past the end).
QString ScrollNoticeStep(const QString& notice, int& pos);
// What the notice reply puts in front of the server's notice.
QString NoticeLead();

}  // namespace postlogin
