#include "accounts/Quotas.h"

#include <algorithm>
#include <cstdint>

namespace accounts {

int32_t QuotaValue(const QString& text)
{
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // The boxes take at most ten digits; a value beyond the field is sent as the largest one.
    return ok ? static_cast<int32_t>(std::min<qlonglong>(value, INT32_MAX)) : -1;
}

QString QuotaQuestion(const QString& path, const QString& sms, const QString& mms)
{
    if (sms.isEmpty() && mms.isEmpty())
        return {};
    QString text = QStringLiteral("将要对%1的所有账号做以下修改：\r\n\r\n").arg(path);
    if (!sms.isEmpty())
        text += QStringLiteral("短信量统一修改成：%1条\r\n").arg(sms);
    if (!mms.isEmpty())
        text += QStringLiteral("彩信量统一修改成：%1条\r\n").arg(mms);
    return text;
}

}  // namespace accounts
