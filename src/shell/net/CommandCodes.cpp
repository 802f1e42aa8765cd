/*
 * Keeps one row for each command code of CommandCodes.h and answers lookups in those rows. The
 * rows are constants built at compile time, so no set-up call has to come before the first lookup.
 * Sorted runs over them during compilation, because the binary search in FindCommand relies on
 * ascending codes. CommandTable and FindCommand both give read-only access to the same array and
 * copy nothing, so what they return stays valid as long as the program runs.
 */
#include "shell/net/CommandCodes.h"

#include <algorithm>
#include <iterator>

namespace {
// Short names for the flags column of the table, visible in this source file only. A row with 0
// there has none of the four properties. The values are single bits, so a row needing two of them
// would join them with |.
constexpr uint32_t R = CommandInfo::kReplyOnly;
constexpr uint32_t S = CommandInfo::kSynchronous;
constexpr uint32_t N = CommandInfo::kNoReplyHandler;
// Rows with this flag leave the per-entry column at 0, because their growth is no fixed multiple
// of a size. Rows that do have a per-entry size leave the flag off.
constexpr uint32_t G = CommandInfo::kGrows;

// Uses the first argument twice: as the number and, through #code, as the text of its name, so
// CMD_LOGIN gives 1 and "CMD_LOGIN". Renaming a constant therefore changes the name stored in the
// table too. The values fill CommandInfo by position, so the order here must follow the order of
// its fields.
#define CMD(code, bytes, per, most, flags) {code, #code, bytes, per, most, flags}

// A body with n entries takes bytes + n * per: CMD_DELETE_USERS with 3 entries takes 4 + 3 * 8 =
// 28 bytes. Where the fourth column is set it caps the data after the fixed part, so a
// CMD_MMS_UPLOAD body is at most 152 + 30720 = 30872 bytes. A size of 0 means an empty body for
// CMD_GET_NOTICE, but for CMD_SEND_CHAT_MESSAGE, which has G, it means that the whole body varies.
// A new row goes at the place its code has in the order, not at the end.
constexpr CommandInfo kTable[] = {
    CMD(CMD_LOGIN, 201, 0, 0, 0),
    CMD(CMD_CHANGE_PASSWORD, 165, 0, 0, 0),
    CMD(CMD_QUERY_FAILED_SMS, 184, 0, 0, 0),
    CMD(CMD_REPLY_28, -1, 0, 0, R),
    CMD(CMD_REPLY_29, -1, 0, 0, R),
    CMD(CMD_SYNC_USERS, 4, 0, 0, S),
    CMD(CMD_MODIFY_USER, 697, 0, 0, 0),
    CMD(CMD_ADD_USER, 689, 0, 0, 0),
    CMD(CMD_DELETE_USERS, 4, 8, 0, 0),
    CMD(CMD_ADD_USER_GROUP, 224, 0, 0, 0),
    CMD(CMD_MODIFY_USER_GROUP, 228, 0, 0, 0),
    CMD(CMD_DELETE_USER_GROUP, 48, 0, 0, 0),
    CMD(CMD_GET_USER_INFO, 8, 0, 0, 0),
    CMD(CMD_SET_USER_INFO, 88, 64, 0, 0),
    CMD(CMD_REPLY_39, -1, 0, 0, R),
    CMD(CMD_REPLY_43, -1, 0, 0, R),
    CMD(CMD_DELETE_PUBLIC_CONTACTS, 132, 0, 0, G),  // 300 for the whole book, else 132 + entries
    CMD(CMD_ADD_PUBLIC_GROUP, 484, 0, 0, 0),
    CMD(CMD_MODIFY_PUBLIC_GROUP, 484, 0, 0, 0),
    CMD(CMD_DELETE_PUBLIC_GROUP, 304, 0, 0, 0),
    CMD(CMD_MOVE_PUBLIC_GROUP, 132, 0, 0, N),
    CMD(CMD_MOVE_PUBLIC_CONTACTS, 132, 0, 0, G),
    CMD(CMD_QUERY_SEND_STATUS, 8, 44, 0, 0),
    CMD(CMD_USER_BILL, -1, 0, 0, R),
    CMD(CMD_NEW_MESSAGES, -1, 0, 0, R),
    CMD(CMD_LIST_MAIL_ACCOUNTS, 8, 0, 0, 0),
    CMD(CMD_ADD_MAIL_ACCOUNT, 524, 0, 0, 0),
    CMD(CMD_MODIFY_MAIL_ACCOUNT, 532, 0, 0, 0),
    CMD(CMD_DELETE_MAIL_ACCOUNTS, 12, 8, 0, 0),
    CMD(CMD_ADD_MAIL_RULE, 144, 0, 0, 0),
    CMD(CMD_MODIFY_MAIL_RULE, 152, 0, 0, 0),
    CMD(CMD_DELETE_MAIL_RULES, 12, 8, 0, 0),
    CMD(CMD_REPLY_61, -1, 0, 0, R),
    CMD(CMD_REPLY_62, -1, 0, 0, R),
    CMD(CMD_SET_REMINDER_STATE, 236, 0, 0, 0),
    CMD(CMD_DELETE_REMINDERS, 12, 8, 0, 0),
    CMD(CMD_GET_NOTICE, 0, 0, 0, 0),
    CMD(CMD_REPORT_KEYWORD, 1148, 0, 0, N),
    CMD(CMD_REPLY_67, -1, 0, 0, R),
    CMD(CMD_SUBSCRIBE_SP, 16, 0, 0, 0),
    CMD(CMD_UNSUBSCRIBE_SP, 16, 0, 0, 0),
    CMD(CMD_SERVER_MESSAGE, -1, 0, 0, R),
    CMD(CMD_USER_MOBILE, -1, 0, 0, R),
    CMD(CMD_MAIL_WELCOME, 1096, 0, 0, N),
    CMD(CMD_ANNOUNCE_BULK_SEND, 1196, 0, 0, N),
    CMD(CMD_LIST_SP, 8, 0, 0, 0),
    CMD(CMD_LIST_MAIL_RULES, 12, 0, 0, 0),
    CMD(CMD_GET_KEYWORDS, 0, 0, 0, 0),
    CMD(CMD_APPLY_SERVICE, 1732, 0, 0, 0),
    CMD(CMD_SEND_FEEDBACK, 1576, 0, 0, 0),
    CMD(CMD_SP_DEMO, 88, 0, 0, 0),
    CMD(CMD_REPLY_90, -1, 0, 0, R),
    CMD(CMD_NOTICE, -1, 0, 0, R),
    CMD(CMD_MOVE_USER_GROUP, 132, 0, 0, N),
    CMD(CMD_LIST_SCHEDULED_SMS, 8, 0, 0, 0),
    CMD(CMD_DELETE_SCHEDULED_SMS, 12, 8, 0, 0),
    CMD(CMD_FETCH_INBOX, 8, 0, 0, 0),
    CMD(CMD_KEEPALIVE, 4, 0, 0, 0),
    CMD(CMD_SUBMIT_SMS, 36, 608, 0, 0),
    CMD(CMD_PERSONAL_SETTINGS, -1, 0, 0, R),
    CMD(CMD_SET_PERSONAL_SETTINGS, 272, 64, 0, 0),
    CMD(CMD_LIST_QUERY_COMMANDS, 8, 0, 0, 0),
    CMD(CMD_ADD_QUERY_COMMAND, 1168, 0, 0, 0),
    CMD(CMD_MODIFY_QUERY_COMMAND, 1176, 0, 0, 0),
    CMD(CMD_DELETE_QUERY_COMMANDS, 12, 8, 0, 0),
    CMD(CMD_LIST_QUERY_LOG, 8, 0, 0, 0),
    CMD(CMD_ADD_QUERY_AUTH, 660, 0, 0, 0),
    CMD(CMD_MODIFY_QUERY_AUTH, 668, 0, 0, 0),
    CMD(CMD_DELETE_QUERY_AUTH, 12, 8, 0, 0),
    CMD(CMD_LIST_QUERY_AUTH, 8, 0, 0, 0),
    CMD(CMD_UPDATE_LIST, -1, 0, 0, R),
    CMD(CMD_DOWNLOAD_UPDATE, 12, 532, 0, S),
    CMD(CMD_LOGIN_EXTENSION, -1, 0, 0, R),
    CMD(CMD_CHECK_UPDATE, 136, 0, 0, 0),
    CMD(CMD_LIST_LMR_MOBILES, 8, 0, 0, 0),
    CMD(CMD_ADD_LMR_MOBILE, 140, 0, 0, 0),
    CMD(CMD_MODIFY_LMR_MOBILE, 148, 0, 0, 0),
    CMD(CMD_DELETE_LMR_MOBILES, 12, 8, 0, 0),
    CMD(CMD_MOVE_USERS, 132, 0, 0, G),
    CMD(CMD_REPLY_136, -1, 0, 0, R),
    CMD(CMD_SERVER_TIME, 260, 0, 0, 0),
    CMD(CMD_CHANNEL, 294, 0, 0, 0),
    CMD(CMD_SUBSCRIBE_SP_CHILDCARE, 288, 0, 0, 0),
    CMD(CMD_RECHARGE, 72, 0, 0, 0),
    CMD(CMD_LIST_REMINDER_LOG, 8, 0, 0, 0),
    CMD(CMD_LIST_NOTICES, 8, 0, 0, 0),
    CMD(CMD_GET_BLOCKED_NUMBERS, 8, 0, 0, 0),
    CMD(CMD_FORCED_LOGOUT, -1, 0, 0, R),
    CMD(CMD_LIST_COMMENDS, 136, 0, 0, 0),
    CMD(CMD_COMMEND, 2496, 0, 0, 0),
    CMD(CMD_LIST_GIFTS, 136, 0, 0, 0),
    CMD(CMD_GET_COMMEND_INFO, 136, 0, 0, 0),
    CMD(CMD_LOOKUP_REGION, 320, 0, 0, 0),
    CMD(CMD_LIST_CHANNEL_BINDINGS, 136, 0, 0, 0),
    CMD(CMD_ADD_CHANNEL_BINDINGS, 1000, 0, 0, G),
    CMD(CMD_MODIFY_CHANNEL_BINDING, 1000, 0, 0, G),
    CMD(CMD_DELETE_CHANNEL_BINDINGS, 268, 0, 0, G),
    CMD(CMD_FAX_FILE_ID, 268, 0, 0, 0),
    CMD(CMD_FAX_UPLOAD, 412, 0, 0, G),
    CMD(CMD_FAX_SUBMIT, 288, 0, 0, G),
    CMD(CMD_FAX_STATUS, 44, 12, 0, 0),
    CMD(CMD_MMS_FILE_ID, 656, 0, 0, 0),
    CMD(CMD_MMS_UPLOAD, 152, 0, 30720, G),
    CMD(CMD_MMS_SUBMIT, 308, 0, 0, G),
    CMD(CMD_MMS_STATUS, 44, 0, 0, G),
    CMD(CMD_ADD_REMINDER, 1700, 0, 0, 0),
    CMD(CMD_MODIFY_REMINDER, 1708, 0, 0, 0),
    CMD(CMD_LIST_REMINDERS, 264, 0, 0, 0),
    CMD(CMD_NUMBER_FILE_BEGIN, 272, 0, 0, 0),
    CMD(CMD_NUMBER_FILE_CHUNK, 152, 0, 51200, G),
    CMD(CMD_LIST_NUMBER_FILES, 136, 0, 0, 0),
    CMD(CMD_DELETE_NUMBER_FILES, 140, 0, 0, G),
    CMD(CMD_SUBMIT_SMS_TASK, 4460, 248, 0, 0),
    CMD(CMD_LIST_SMS_TASKS, 304, 0, 0, 0),
    CMD(CMD_REPLY_2064, -1, 0, 0, R),
    CMD(CMD_SET_SMS_TASK_STATE, 4268, 0, 0, 0),
    CMD(CMD_MMS_SUBMIT_TASK, 620, 0, 0, G),
    CMD(CMD_LIST_MMS_TASKS, 304, 0, 0, 0),
    CMD(CMD_REPLY_2068, -1, 0, 0, R),
    CMD(CMD_SET_MMS_TASK_STATE, 428, 0, 0, 0),
    CMD(CMD_PHONE_ASSISTANT_LINK, 136, 0, 0, 0),
    CMD(CMD_CALLER_LOOKUP, 216, 0, 0, 0),
    CMD(CMD_SAVE_CALL, 1804, 0, 0, 0),
    CMD(CMD_QUERY_CALL_LOG, 372, 0, 0, 0),
    CMD(CMD_LIST_CALL_TYPES, 136, 0, 0, 0),
    CMD(CMD_MODIFY_CALL, 1804, 0, 0, 0),
    CMD(CMD_DELETE_CALLS, 140, 0, 0, G),
    CMD(CMD_EDIT_CALL_TYPES, 136, 0, 0, 0),
    CMD(CMD_SAVE_CALL_TYPES, 140, 196, 0, 0),
    CMD(CMD_CONTACT_CALL_LOG, 208, 0, 0, 0),
    CMD(CMD_UPLOAD_RECORDING, 152, 0, 20480, G),
    CMD(CMD_GET_RECORDING, 76, 0, 0, 0),
    CMD(CMD_GET_CORP_BILL, 172, 0, 0, 0),
    CMD(CMD_LIST_SCHEDULED_MMS, 72, 0, 0, 0),
    CMD(CMD_DELETE_SCHEDULED_MMS, 76, 0, 0, G),
    CMD(CMD_SYNC_PUBLIC_BOOK, 136, 0, 0, S),
    CMD(CMD_MODIFY_PUBLIC_CONTACT, 1456, 0, 0, 0),
    CMD(CMD_ADD_PUBLIC_CONTACT, 1452, 0, 0, 0),
    CMD(CMD_LIST_CHAT_GROUPS, 80, 0, 0, 0),
    CMD(CMD_ADD_CHAT_GROUP, 1312, 0, 0, G),
    CMD(CMD_DELETE_CHAT_GROUP, 76, 0, 0, G),
    CMD(CMD_MODIFY_CHAT_GROUP, 1324, 0, 0, G),
    CMD(CMD_EDIT_CHAT_MEMBERS, 92, 0, 0, G),
    CMD(CMD_SEND_CHAT_MESSAGE, 0, 0, 0, G),
    CMD(CMD_UPLOAD_CHAT_IMAGE, 80, 0, 204800, G),
    CMD(CMD_SUBMIT_SMS_BATCH, 136, 224, 0, 0),
    CMD(CMD_QUERY_CHAT_TASKS, 44, 0, 0, G),
    CMD(CMD_GET_CHAT_TASK_NUMBERS, 52, 0, 0, 0),
    CMD(CMD_REPLY_2113, -1, 0, 0, R),
    CMD(CMD_QUERY_WHITELIST, 204, 0, 0, 0),
    CMD(CMD_EDIT_WHITELIST, 208, 0, 0, 0),
    CMD(CMD_UPLOAD_WHITELIST, 152, 32, 0, 0),
    CMD(CMD_FIND_SCHEDULED_SMS, 428, 0, 0, 0),
    CMD(CMD_LOOKUP_REGIONS, 148, 0, 0, G),
    CMD(CMD_SET_USER_QUOTAS, 404, 0, 0, 0),
};
#undef CMD

// Compares each row with the one before it. It is constexpr so that the static_assert below can
// evaluate it; nothing calls it at run time.
constexpr bool Sorted()
{
    // Starts at 1 because row 0 has no predecessor. The test uses >=, so equal codes fail as well
    // as descending ones: two rows with code 30 would be rejected. That keeps each code unique,
    // and a lookup can match one row at most.
    for (size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].code >= kTable[i].code)
            return false;
    return true;
}
// A misplaced or doubled row stops the build here instead of making FindCommand miss codes at run
// time. A constant that was given no row at all goes unnoticed by this check.
static_assert(Sorted(), "the command table is kept sorted by code");
}  // namespace

std::span<const CommandInfo> CommandTable()
{
    // The array converts to a span that takes its length from the array type, so added rows are
    // included without a count to maintain.
    return kTable;
}

// Takes any number, including one just read from a reply, and reports an unknown one by nullptr,
// so the caller has to test the result before using it. The pointer refers to a row of the table
// and must not be freed.
const CommandInfo* FindCommand(uint32_t code)
{
    // Finds the first row whose code is not less than the wanted one. The comparison takes a row
    // on the left and a plain number on the right, which is the argument order lower_bound uses,
    // so no dummy CommandInfo is needed for the search.
    const auto* it = std::lower_bound(std::begin(kTable), std::end(kTable), code,
                                      [](const CommandInfo& info, uint32_t c) { return info.code < c; });
    // The search also stops at a row when the code is absent, hence the second test: 50 lands on
    // the row of 51 and gives nullptr. A code above the last one, such as 3000, lands on the end,
    // which must be ruled out before it->code is read.
    return it != std::end(kTable) && it->code == code ? it : nullptr;
}
