#pragma once
// The SMS send list's text rules that need no window: the part counters, the scan of typed
// and pasted numbers, the keyword table's matching, the unsupported-text look-up, the list's
// state texts and the keyword report (request 66).
#include "shell/KeywordEntry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sms {

// ---- Counters.
struct SmsCount {
    int chars = 0;   // characters without CR
    int parts = 0;   // parts the message is cut into
    int phs = 0;     // parts on the PHS network
};
struct CountOptions {
    int maxLength = 70;        // characters of one SMS (30..70)
    bool longSms = false;      // 以长短信方式发送
    bool splitMarks = false;   // 加入分段标记
    int longPartLength = 67;   // characters of one long-SMS part (maxLength + signature - 3)
    int signatureLength = 0;
};
// The counters of a text (its first 4096 characters, CR removed).
SmsCount CountSms(QStringView text, const CountOptions& options);

// ---- Numbers in free text.
// Runs of ASCII or full-width digits (full-width taken as ASCII); at most `keepDigits` of a
// run are kept; runs whose kept length lies in minDigits..maxDigits are returned in order.
QStringList ScanNumbers(QStringView text, int minDigits, int maxDigits, int keepDigits);
// Typed into the 手机号码 edit: runs of 8..20 digits (21 kept).
inline QStringList ScanTypedNumbers(QStringView text) { return ScanNumbers(text, 8, 20, 21); }
// Pasted from the clipboard: runs of 8..16 digits (17 kept).
inline QStringList ScanPastedNumbers(QStringView text) { return ScanNumbers(text, 8, 16, 17); }

// ---- State texts of the list column " 状 态".
QString StatusText(QStringView code);     // "1" 提交成功, "2" 提交失败, "3" 已提交, else 未发
QString StatusCode(QStringView text);     // the code a row's state text reads back as

// ---- Keywords and unsupported texts.
struct KeywordHit {
    bool hit = false;
    QString keyword;     // the keyword that hit, else the last one examined
    bool severe = false;
};
// The first entry of the table that applies to `recipients` and hits the text. Mode '0': the
// keyword occurs as a whole (no hit when `acceptedUnsupported` and the keyword itself holds
// an unsupported text); any other mode: every character of the keyword occurs in the text.
KeywordHit FindKeyword(const std::vector<KeywordEntry>& table, QStringView text, int recipients,
                       bool acceptedUnsupported, const QStringList& unsupported);
// The first entry of `unsupported` that the text contains (empty entries never match).
bool FindUnsupported(QStringView text, const QStringList& unsupported, QString* entry);

// ---- Request 66, KeywordHitReport (1148 bytes).
struct KeywordHitReport {
    int32_t EnterpriseID;
    int32_t UserID;
    char16_t Text[512];       // at most the first 500 characters of the text examined
    char16_t Keyword[36];
    int32_t TaskMode;
    char16_t LoginName[16];
    int32_t Severe;
    int32_t Recipients;
};
static_assert(sizeof(KeywordHitReport) == 1148);
static_assert(offsetof(KeywordHitReport, Text) == 8);
static_assert(offsetof(KeywordHitReport, Keyword) == 1032);
static_assert(offsetof(KeywordHitReport, TaskMode) == 1104);
static_assert(offsetof(KeywordHitReport, LoginName) == 1108);
static_assert(offsetof(KeywordHitReport, Severe) == 1140);
static_assert(offsetof(KeywordHitReport, Recipients) == 1144);

KeywordHitReport MakeKeywordReport(int enterpriseId, int userId, QStringView text, QStringView keyword, bool taskMode,
                                   QStringView loginName, bool severe, int recipients);

}  // namespace sms
