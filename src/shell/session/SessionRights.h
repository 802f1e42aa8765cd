#pragma once
// Rights of the logged-in account and feature flags of its enterprise, as the login reply
// delivers them. Only the bits the function tree and the page host test are named here.
#include <cstdint>

constexpr uint32_t RIGHT_LOGIN = 0x1;
constexpr uint32_t RIGHT_PUBLIC_BOOK = 0x2;
constexpr uint32_t RIGHT_MODIFY = 0x4;
constexpr uint32_t RIGHT_ADD = 0x8;
constexpr uint32_t RIGHT_DELETE = 0x10;
constexpr uint32_t RIGHT_ACCOUNTS = 0x20;
constexpr uint32_t RIGHT_ADMIN_ACCOUNTS = 0x40;
constexpr uint32_t RIGHT_SEND_ACCOUNTS = 0x80;
constexpr uint32_t RIGHT_SEND = 0x100;
constexpr uint32_t RIGHT_RECEIVE = 0x200;
constexpr uint32_t RIGHT_RECEIVE_FORWARD = 0x400;
constexpr uint32_t RIGHT_BILLS = 0x1000;
constexpr uint32_t RIGHT_BILL_LIST = 0x2000;
constexpr uint32_t RIGHT_PERSONAL_BOOK = 0x4000;
constexpr uint32_t RIGHT_MAIL_SMS = 0x8000;
constexpr uint32_t RIGHT_REMINDERS = 0x10000;
constexpr uint32_t RIGHT_SP_SUBSCRIBE = 0x20000;
constexpr uint32_t RIGHT_RESTRICT_VIEW = 0x40000;
constexpr uint32_t RIGHT_TASKS = 0x80000;
constexpr uint32_t RIGHT_APPROVE_TASKS = 0x100000;
constexpr uint32_t RIGHT_TASK_NEEDS_APPROVAL = 0x200000;

constexpr uint32_t COMPANY_RECEIVE_SERVICES = 0x2;
constexpr uint32_t COMPANY_SMS_QUERY = 0x4;
constexpr uint32_t COMPANY_REMINDER_OPTION = 0x20;
constexpr uint32_t COMPANY_CHANNEL_BINDING = 0x100;
constexpr uint32_t COMPANY_FAILED_SMS_QUERY = 0x200;
constexpr uint32_t COMPANY_NO_STATUS_REFRESH = 0x800;
constexpr uint32_t COMPANY_PHONE_BOX = 0x1000;
