#pragma once
// The two words the login reply hands the client: the rights of the account (UserRights)
// and the features of its enterprise (CompanyFlags). The client only hides, greys or
// refuses with them; the server checks every request itself.
#include <QString>
#include <cstdint>

class QObject;

namespace UserRights {
enum : uint32_t {
    RIGHT_LOGIN = 0x1,                       // 允许登录 (not tested by the client)
    RIGHT_PUBLIC_BOOK = 0x2,                 // 允许查看公用通讯录
    RIGHT_MODIFY = 0x4,                      // 允许修改基本资料; also lifts RIGHT_RESTRICT_VIEW
    RIGHT_ADD = 0x8,                         // 允许添加
    RIGHT_DELETE = 0x10,                     // 允许删除
    RIGHT_ACCOUNTS = 0x20,                   // 允许帐号管理
    RIGHT_ADMIN_ACCOUNTS = 0x40,             // 允许修改管理员帐号
    RIGHT_SEND_ACCOUNTS = 0x80,              // 允许发送短信到公用通讯录
    RIGHT_SEND = 0x100,                      // 允许发送短信到私有通讯录
    RIGHT_RECEIVE = 0x200,                   // 允许接收公用短信
    RIGHT_RECEIVE_FORWARD = 0x400,           // 允许接收私有短信
    RIGHT_BILLS = 0x1000,                    // 允许查看企业短信帐单
    RIGHT_BILL_LIST = 0x2000,                // 清单 (not tested by the client)
    RIGHT_PERSONAL_BOOK = 0x4000,            // 允许拥有私人通讯录
    RIGHT_MAIL_SMS = 0x8000,                 // 允许短信邮差
    RIGHT_REMINDERS = 0x10000,               // 日程提醒
    RIGHT_SP_SUBSCRIBE = 0x20000,            // 实用短信
    RIGHT_RESTRICT_VIEW = 0x40000,           // 隐藏号码
    RIGHT_TASKS = 0x80000,                   // 允许操作批量任务
    RIGHT_APPROVE_TASKS = 0x100000,          // 拥有审核权限
    RIGHT_TASK_NEEDS_APPROVAL = 0x200000,    // 需要审核
};
// The rights the client gives an account it creates.
constexpr uint32_t kNewAccountRights = 0x3C583;
}  // namespace UserRights

namespace CompanyFlags {
enum : uint32_t {
    COMPANY_RECEIVE_SERVICES = 0x2,
    COMPANY_SMS_QUERY = 0x4,
    COMPANY_REMINDER_OPTION = 0x20,
    COMPANY_CHANNEL_BINDING = 0x100,
    COMPANY_FAILED_SMS_QUERY = 0x200,
    COMPANY_NO_STATUS_REFRESH = 0x800,
    COMPANY_PHONE_BOX = 0x1000,
};
}  // namespace CompanyFlags

namespace rights {

inline const QString kRefusalText = QStringLiteral("对不起，你没有进行此项操作的权限，请与管理员联系!");
inline const QString kRefusalCaption = QStringLiteral("权限不足");

// rights AND mask (a mask of several bits passes when any of them is held). When nothing
// of the mask is held and `show` is set, the refusal is shown as an information box.
int CheckRight(uint32_t rights, uint32_t mask, bool show, QObject* parent = nullptr);

// True when the account may only see phone numbers masked: RIGHT_RESTRICT_VIEW without
// RIGHT_MODIFY.
bool IsNumberHidden(uint32_t rights);

// A phone number as an account with hidden numbers sees it: its 5th to 8th characters
// replaced by '*'.
QString MaskNumber(const QString& number);

}  // namespace rights
