/*
 * Holds the text rules of sending as free functions with no shared state: counting parts, picking
 * numbers out of text, matching keywords and filling the keyword report. FindKeyword asks
 * FindUnsupported about the keyword itself, not the message; its result holds the keyword and
 * severity that MakeKeywordReport takes.
 */
#include "sms/SmsText.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <algorithm>

namespace sms {
namespace {

int CeilDiv(int n, int d)
{
    // Rounds up: 71 over 70 is (71 + 69) / 70 = 2, and 0 characters give 0 parts. A divisor of
    // zero or less, possible when maxLength is small, gives 0 instead of dividing.
    return d > 0 ? (n + d - 1) / d : 0;
}

}  // namespace

SmsCount CountSms(QStringView text, const CountOptions& o)
{
    text = text.left(4096);
    SmsCount c;
    c.chars = int(text.size() - text.count(QLatin1Char('\r')));
    const int n = c.chars;
    const int m = o.maxLength;
    c.parts = CeilDiv(n, m);
    c.phs = CeilDiv(n, m - 12);
    if (o.longSms && n > m) {
        // The signature counts once for the whole text: 130 characters, a signature of 5 and parts
        // of 67 give 3. phs keeps the unmarked value.
        c.parts = CeilDiv(n + o.signatureLength, o.longPartLength);
    } else if (o.splitMarks) {
        if (n > m) {
            // Marks take 4 characters of each part: 140 characters at 70 make 3 parts of 66 rather
            // than 2.
            const int marked = m - 4;
            c.parts = CeilDiv(n, marked);
            c.phs = CeilDiv(n, marked - 12);
        } else if (n > m - 12) {
            // One SMS, but several PHS parts: 30 characters at 30 count as 3 parts of 14, not 2 of
            // 18.
            c.phs = CeilDiv(n, m - 16);
        }
    }
    return c;
}

QStringList ScanNumbers(QStringView text, int minDigits, int maxDigits, int keepDigits)
{
    QStringList numbers;
    QString current;
    auto finish = [&] {
        if (current.size() >= minDigits && current.size() <= maxDigits)
            numbers << current;
        current.clear();
    };
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        char16_t digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u;
        else if (u >= 0xFF10 && u <= 0xFF19)
            digit = char16_t(u'0' + (u - 0xFF10));
        if (!digit) {
            finish();
            continue;
        }
        // With keepDigits above maxDigits an over-long run is rejected, not shortened: 25 typed
        // digits are kept as 21, which exceeds 20.
        if (current.size() < keepDigits)
            current.append(QChar(digit));
    }
    // A run that reaches the end of the text has no separator to finish it.
    finish();
    return numbers;
}

QString StatusText(QStringView code)
{
    if (code == u"1")
        return QStringLiteral("提交成功");
    if (code == u"2")
        return QStringLiteral("提交失败");
    if (code == u"3")
        return QStringLiteral("已提交");
    return QStringLiteral("未发");
}

QString StatusCode(QStringView text)
{
    if (text == u"提交成功" || text == u"发送成功")
        return QStringLiteral("1");
    if (text == u"提交失败")
        return QStringLiteral("2");
    if (text == u"已提交")
        return QStringLiteral("3");
    return QStringLiteral("0");
}

bool FindUnsupported(QStringView text, const QStringList& unsupported, QString* entry)
{
    for (const QString& u : unsupported) {
        if (!u.isEmpty() && text.contains(u)) {
            if (entry)
                *entry = u;
            return true;
        }
    }
    return false;
}

KeywordHit FindKeyword(const std::vector<KeywordEntry>& table, QStringView text, int recipients,
                       bool acceptedUnsupported, const QStringList& unsupported)
{
    KeywordHit result;
    for (const KeywordEntry& e : table) {
        const QString keyword = shell::GetWide(e.Keyword);
        if (e.MinRecipients > recipients || keyword.isEmpty())
            continue;
        // Set before the test, so a miss keeps it too; entries skipped above leave it alone.
        result.keyword = keyword;
        bool hit = false;
        if (char16_t(e.Mode & 0xFFFF) == u'0') {
            hit = text.contains(keyword) && !(acceptedUnsupported && FindUnsupported(keyword, unsupported, nullptr));
        } else {
            // Order and repeats do not matter: the keyword "aab" hits the text "ba".
            hit = std::all_of(keyword.begin(), keyword.end(), [&](QChar ch) { return text.contains(ch); });
        }
        if (hit) {
            result.hit = true;
            result.severe = e.Severe != 0;
            break;
        }
    }
    return result;
}

KeywordHitReport MakeKeywordReport(int enterpriseId, int userId, QStringView text, QStringView keyword, bool taskMode,
                                   QStringView loginName, bool severe, int recipients)
{
    auto r = platform::ZeroRecord<KeywordHitReport>();
    r.EnterpriseID = enterpriseId;
    r.UserID = userId;
    shell::SetWide(r.Text, text.left(500));
    shell::SetWide(r.Keyword, keyword);
    r.TaskMode = taskMode ? 1 : 0;
    shell::SetWide(r.LoginName, loginName);
    r.Severe = severe ? 1 : 0;
    r.Recipients = recipients;
    return r;
}

}  // namespace sms
