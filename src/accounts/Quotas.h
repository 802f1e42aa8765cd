#pragma once
// The batch quota of an account group: the values its two boxes send and the question asked
// before sending.
#include <QString>

#include <cstdint>

namespace accounts {

// An empty box leaves the quota unchanged (-1); otherwise the box's decimal value.
int32_t QuotaValue(const QString& text);
// The confirmation text, or an empty text when both boxes are empty (nothing to change).
QString QuotaQuestion(const QString& path, const QString& sms, const QString& mms);

}  // namespace accounts
