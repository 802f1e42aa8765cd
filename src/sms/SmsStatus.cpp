/*
 * Maps a numeric delivery state to its display text and list icon through one switch, whose
 * branches fill a single entry that both results are read from.
 */
#include "sms/SmsStatus.h"

namespace sms {

int GetSmsStatusText(int status, QString* text)
{
    struct Entry {
        const char16_t* text;
        int icon;
    };
    // Codes without a case, such as 8, 9 or -1, keep this entry.
    Entry e{u"未知状态", 0};
    switch (status) {
    case 0:
    case 1:
        e = {u"提交成功", 0};
        break;
    case 2:
    case 3:
    case 4:
    case 5:
        e = {u"提交失败", 3};
        break;
    case 6:
        e = {u"目标有误", 3};
        break;
    case 7:
        e = {u"审核失败", 3};
        break;
    case 10:
        e = {u"发送成功", 1};
        break;
    case 11:
        e = {u"发送失败", 3};
        break;
    case 12:
        e = {u"接收成功", 2};
        break;
    case 13:
        e = {u"接收失败", 3};
        break;
    default:
        break;
    }
    if (text)
        *text = QString::fromUtf16(e.text);
    return e.icon;
}

}  // namespace sms
