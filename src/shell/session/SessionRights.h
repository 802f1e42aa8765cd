#pragma once
// Rights of the logged-in account and feature flags of its enterprise, as the login reply
// delivers them.
#include <cstdint>

namespace UserRights {
enum : uint32_t {
    RIGHT_LOGIN = 0x1,
    RIGHT_PUBLIC_BOOK = 0x2,
    RIGHT_MODIFY = 0x4,
    RIGHT_ADD = 0x8,
    RIGHT_DELETE = 0x10,
    RIGHT_ACCOUNTS = 0x20,
    RIGHT_ADMIN_ACCOUNTS = 0x40,
    RIGHT_SEND_ACCOUNTS = 0x80,
    RIGHT_SEND = 0x100,
    RIGHT_RECEIVE = 0x200,
    RIGHT_RECEIVE_FORWARD = 0x400,
    RIGHT_BILLS = 0x1000,
    RIGHT_BILL_LIST = 0x2000,
    RIGHT_PERSONAL_BOOK = 0x4000,
    RIGHT_MAIL_SMS = 0x8000,
    RIGHT_REMINDERS = 0x10000,
    RIGHT_SP_SUBSCRIBE = 0x20000,
    RIGHT_RESTRICT_VIEW = 0x40000,
    RIGHT_TASKS = 0x80000,
    RIGHT_APPROVE_TASKS = 0x100000,
    RIGHT_TASK_NEEDS_APPROVAL = 0x200000,
};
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
