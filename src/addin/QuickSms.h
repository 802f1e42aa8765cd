#pragma once
// A short text sent straight to one number (request 101), outside any send list: the call
// centre uses it to answer a caller.
#include <QByteArray>
#include <QString>

namespace addin {

struct QuickSmsSender {
    int corpId = 0;
    int userId = 0;
    int maxSmsLength = 70;     // characters of one SMS to a mobile number
    QString signature;
    bool signatureFront = false;
};

// The list row the items carry: no row of any send list, so the reply updates none.
inline constexpr int kQuickSmsRow = -100;
// Parts of one text at most; what lies beyond the last is dropped.
inline constexpr int kQuickSmsMaxParts = 10;

// The body of request 101 (count, 32 zero bytes, one 608-byte item a part), or an empty array
// when the number fails the mobile-number check or the text is empty. A number that does not
// begin "12".."19" gets parts 12 characters shorter.
QByteArray BuildQuickSms(const QString& number, const QString& text, const QuickSmsSender& sender);

}  // namespace addin
