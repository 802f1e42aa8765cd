#pragma once
// The texts of an SMS's delivery state as the platform reports it (send log, query log).
#include <QString>

namespace sms {

// Writes the state's text into `text` and returns the list icon that goes with it:
// 0 and 1 "提交成功" (0), 2..5 "提交失败" (3), 6 "目标有误" (3), 7 "审核失败" (3),
// 10 "发送成功" (1), 11 "发送失败" (3), 12 "接收成功" (2), 13 "接收失败" (3), else "未知状态" (0).
int GetSmsStatusText(int status, QString* text);

}  // namespace sms
