/*
 * Ties each command number to a description of its request. Code that knows its command uses the
 * constant directly; code that holds just a number gets the name, sizes and flags through
 * FindCommand, and CommandTable serves for walking over all rows. A new command needs a constant
 * here and a row in CommandCodes.cpp at its place in the order. A constant without a row still
 * compiles, but FindCommand then returns nullptr for it.
 */
#pragma once
// The command codes of the platform: a request and its reply carry the same code. The table
// gives every code its name and the size of its request body; the owner of a code lays out the
// body itself.
#include <cstdint>
#include <span>

// One row of the command table. It is a plain aggregate filled by position, so moving or inserting
// a field means changing the CMD macro in CommandCodes.cpp as well.
struct CommandInfo {
    // Each value is a bit of its own (1, 2, 4, 8), so test with & and not with ==, which would
    // fail as soon as a row carried two flags.
    enum Flags : uint32_t {
        kReplyOnly = 1u << 0,       // the server sends it unasked, or the client sends no such request
        kSynchronous = 1u << 1,     // awaited with the wait dialog; the reply comes in pieces
        kNoReplyHandler = 1u << 2,  // the client sends it and handles no reply
        kGrows = 1u << 3,           // the request grows by entries or data of varying size
    };
    uint32_t code;
    // The spelling of the constant, such as "CMD_LOGIN". It points to a string literal, so it is
    // never freed.
    const char* name;
    // Signed because of the -1. Rule that value out before computing a size: converted to an
    // unsigned type it becomes a huge length. The rows with -1 are exactly those with kReplyOnly.
    int32_t requestBytes;  // fixed part of the request body; -1 for reply-only codes
    // With requestBytes it gives the size for n entries: CMD_SUBMIT_SMS with 2 entries takes 36 +
    // 2 * 608 = 1252 bytes.
    int32_t perEntry;      // bytes added per entry (0: none or varying, see kGrows)
    // A 0 does not forbid extra data: many kGrows rows have 0 here and still grow. The rows that
    // set a limit all carry kGrows.
    int32_t maxExtra;      // at most this many data bytes after the fixed part (0: no such limit)
    uint32_t flags;
};

// Sorted by code.
std::span<const CommandInfo> CommandTable();
// The entry of `code`, or nullptr for a code the client does not know.
const CommandInfo* FindCommand(uint32_t code);

// The constants ascend, and the table rows follow the same order. The numbers have gaps, so a code
// lying between two constants is not necessarily known. Two constants with the same value would
// compile here, but their rows would fail the order check.
constexpr uint32_t CMD_LOGIN = 1;
constexpr uint32_t CMD_CHANGE_PASSWORD = 2;
constexpr uint32_t CMD_QUERY_FAILED_SMS = 24;
// The constants named CMD_REPLY_ plus a number carry that number as their value, and their rows
// are all reply-only, so none of them has a request size.
constexpr uint32_t CMD_REPLY_28 = 28;
constexpr uint32_t CMD_REPLY_29 = 29;
// One of the three codes marked kSynchronous, with CMD_DOWNLOAD_UPDATE and CMD_SYNC_PUBLIC_BOOK.
constexpr uint32_t CMD_SYNC_USERS = 30;
// Modify and add requests often differ in size, here 697 against 689 bytes, so a body laid out for
// one cannot simply be sent as the other.
constexpr uint32_t CMD_MODIFY_USER = 31;
constexpr uint32_t CMD_ADD_USER = 32;
constexpr uint32_t CMD_DELETE_USERS = 33;
constexpr uint32_t CMD_ADD_USER_GROUP = 34;
constexpr uint32_t CMD_MODIFY_USER_GROUP = 35;
constexpr uint32_t CMD_DELETE_USER_GROUP = 36;
constexpr uint32_t CMD_GET_USER_INFO = 37;
constexpr uint32_t CMD_SET_USER_INFO = 38;
constexpr uint32_t CMD_REPLY_39 = 39;
constexpr uint32_t CMD_REPLY_43 = 43;
constexpr uint32_t CMD_DELETE_PUBLIC_CONTACTS = 44;
constexpr uint32_t CMD_ADD_PUBLIC_GROUP = 45;
constexpr uint32_t CMD_MODIFY_PUBLIC_GROUP = 46;
constexpr uint32_t CMD_DELETE_PUBLIC_GROUP = 47;
// Marked kNoReplyHandler, unlike CMD_MOVE_PUBLIC_CONTACTS, which has the same fixed part of 132
// bytes but grows.
constexpr uint32_t CMD_MOVE_PUBLIC_GROUP = 48;
constexpr uint32_t CMD_MOVE_PUBLIC_CONTACTS = 49;
constexpr uint32_t CMD_QUERY_SEND_STATUS = 51;
constexpr uint32_t CMD_USER_BILL = 52;
constexpr uint32_t CMD_NEW_MESSAGES = 53;
constexpr uint32_t CMD_LIST_MAIL_ACCOUNTS = 54;
constexpr uint32_t CMD_ADD_MAIL_ACCOUNT = 55;
constexpr uint32_t CMD_MODIFY_MAIL_ACCOUNT = 56;
constexpr uint32_t CMD_DELETE_MAIL_ACCOUNTS = 57;
constexpr uint32_t CMD_ADD_MAIL_RULE = 58;
constexpr uint32_t CMD_MODIFY_MAIL_RULE = 59;
constexpr uint32_t CMD_DELETE_MAIL_RULES = 60;
constexpr uint32_t CMD_REPLY_61 = 61;
constexpr uint32_t CMD_REPLY_62 = 62;
constexpr uint32_t CMD_SET_REMINDER_STATE = 63;
constexpr uint32_t CMD_DELETE_REMINDERS = 64;
constexpr uint32_t CMD_GET_NOTICE = 65;
constexpr uint32_t CMD_REPORT_KEYWORD = 66;
constexpr uint32_t CMD_REPLY_67 = 67;
constexpr uint32_t CMD_SUBSCRIBE_SP = 68;
constexpr uint32_t CMD_UNSUBSCRIBE_SP = 69;
constexpr uint32_t CMD_SERVER_MESSAGE = 70;
constexpr uint32_t CMD_USER_MOBILE = 71;
constexpr uint32_t CMD_MAIL_WELCOME = 72;
constexpr uint32_t CMD_ANNOUNCE_BULK_SEND = 73;
constexpr uint32_t CMD_LIST_SP = 74;
constexpr uint32_t CMD_LIST_MAIL_RULES = 77;
constexpr uint32_t CMD_GET_KEYWORDS = 81;
constexpr uint32_t CMD_APPLY_SERVICE = 82;
constexpr uint32_t CMD_SEND_FEEDBACK = 83;
constexpr uint32_t CMD_SP_DEMO = 89;
constexpr uint32_t CMD_REPLY_90 = 90;
constexpr uint32_t CMD_NOTICE = 91;
constexpr uint32_t CMD_MOVE_USER_GROUP = 96;
constexpr uint32_t CMD_LIST_SCHEDULED_SMS = 97;
constexpr uint32_t CMD_DELETE_SCHEDULED_SMS = 98;
constexpr uint32_t CMD_FETCH_INBOX = 99;
constexpr uint32_t CMD_KEEPALIVE = 100;
constexpr uint32_t CMD_SUBMIT_SMS = 101;
constexpr uint32_t CMD_PERSONAL_SETTINGS = 102;
constexpr uint32_t CMD_SET_PERSONAL_SETTINGS = 103;
constexpr uint32_t CMD_LIST_QUERY_COMMANDS = 114;
constexpr uint32_t CMD_ADD_QUERY_COMMAND = 115;
constexpr uint32_t CMD_MODIFY_QUERY_COMMAND = 116;
constexpr uint32_t CMD_DELETE_QUERY_COMMANDS = 117;
constexpr uint32_t CMD_LIST_QUERY_LOG = 118;
constexpr uint32_t CMD_ADD_QUERY_AUTH = 119;
constexpr uint32_t CMD_MODIFY_QUERY_AUTH = 120;
constexpr uint32_t CMD_DELETE_QUERY_AUTH = 121;
constexpr uint32_t CMD_LIST_QUERY_AUTH = 122;
constexpr uint32_t CMD_UPDATE_LIST = 123;
constexpr uint32_t CMD_DOWNLOAD_UPDATE = 124;
// Has a code of its own and is reply-only, so this data does not arrive under CMD_LOGIN.
constexpr uint32_t CMD_LOGIN_EXTENSION = 125;
constexpr uint32_t CMD_CHECK_UPDATE = 127;
constexpr uint32_t CMD_LIST_LMR_MOBILES = 131;
constexpr uint32_t CMD_ADD_LMR_MOBILE = 132;
constexpr uint32_t CMD_MODIFY_LMR_MOBILE = 133;
constexpr uint32_t CMD_DELETE_LMR_MOBILES = 134;
constexpr uint32_t CMD_MOVE_USERS = 135;
constexpr uint32_t CMD_REPLY_136 = 136;
constexpr uint32_t CMD_SERVER_TIME = 146;
constexpr uint32_t CMD_CHANNEL = 147;
constexpr uint32_t CMD_SUBSCRIBE_SP_CHILDCARE = 189;
constexpr uint32_t CMD_RECHARGE = 235;
constexpr uint32_t CMD_LIST_REMINDER_LOG = 237;
constexpr uint32_t CMD_LIST_NOTICES = 238;
constexpr uint32_t CMD_GET_BLOCKED_NUMBERS = 239;
constexpr uint32_t CMD_FORCED_LOGOUT = 255;
// The codes jump from 255 to 2005 here, so a command code does not fit in one byte.
constexpr uint32_t CMD_LIST_COMMENDS = 2005;
constexpr uint32_t CMD_COMMEND = 2007;
constexpr uint32_t CMD_LIST_GIFTS = 2010;
constexpr uint32_t CMD_GET_COMMEND_INFO = 2011;
constexpr uint32_t CMD_LOOKUP_REGION = 2014;
constexpr uint32_t CMD_LIST_CHANNEL_BINDINGS = 2015;
constexpr uint32_t CMD_ADD_CHANNEL_BINDINGS = 2016;
constexpr uint32_t CMD_MODIFY_CHANNEL_BINDING = 2017;
constexpr uint32_t CMD_DELETE_CHANNEL_BINDINGS = 2018;
constexpr uint32_t CMD_FAX_FILE_ID = 2021;
constexpr uint32_t CMD_FAX_UPLOAD = 2022;
constexpr uint32_t CMD_FAX_SUBMIT = 2023;
constexpr uint32_t CMD_FAX_STATUS = 2024;
constexpr uint32_t CMD_MMS_FILE_ID = 2026;
constexpr uint32_t CMD_MMS_UPLOAD = 2027;
constexpr uint32_t CMD_MMS_SUBMIT = 2028;
constexpr uint32_t CMD_MMS_STATUS = 2029;
constexpr uint32_t CMD_ADD_REMINDER = 2041;
constexpr uint32_t CMD_MODIFY_REMINDER = 2042;
constexpr uint32_t CMD_LIST_REMINDERS = 2043;
constexpr uint32_t CMD_NUMBER_FILE_BEGIN = 2058;
// The limit holds for one request: at most 51200 data bytes after the fixed 152, 51352 in all. The
// limits differ between the upload commands; CMD_UPLOAD_RECORDING stops at 20480.
constexpr uint32_t CMD_NUMBER_FILE_CHUNK = 2059;
constexpr uint32_t CMD_LIST_NUMBER_FILES = 2060;
constexpr uint32_t CMD_DELETE_NUMBER_FILES = 2061;
constexpr uint32_t CMD_SUBMIT_SMS_TASK = 2062;
constexpr uint32_t CMD_LIST_SMS_TASKS = 2063;
constexpr uint32_t CMD_REPLY_2064 = 2064;
constexpr uint32_t CMD_SET_SMS_TASK_STATE = 2065;
constexpr uint32_t CMD_MMS_SUBMIT_TASK = 2066;
constexpr uint32_t CMD_LIST_MMS_TASKS = 2067;
constexpr uint32_t CMD_REPLY_2068 = 2068;
constexpr uint32_t CMD_SET_MMS_TASK_STATE = 2069;
constexpr uint32_t CMD_PHONE_ASSISTANT_LINK = 2070;
constexpr uint32_t CMD_CALLER_LOOKUP = 2072;
constexpr uint32_t CMD_SAVE_CALL = 2073;
constexpr uint32_t CMD_QUERY_CALL_LOG = 2074;
constexpr uint32_t CMD_LIST_CALL_TYPES = 2075;
constexpr uint32_t CMD_MODIFY_CALL = 2076;
constexpr uint32_t CMD_DELETE_CALLS = 2078;
constexpr uint32_t CMD_EDIT_CALL_TYPES = 2079;
constexpr uint32_t CMD_SAVE_CALL_TYPES = 2080;
constexpr uint32_t CMD_CONTACT_CALL_LOG = 2082;
constexpr uint32_t CMD_UPLOAD_RECORDING = 2083;
constexpr uint32_t CMD_GET_RECORDING = 2084;
constexpr uint32_t CMD_GET_CORP_BILL = 2088;
constexpr uint32_t CMD_LIST_SCHEDULED_MMS = 2092;
constexpr uint32_t CMD_DELETE_SCHEDULED_MMS = 2093;
constexpr uint32_t CMD_SYNC_PUBLIC_BOOK = 2095;
constexpr uint32_t CMD_MODIFY_PUBLIC_CONTACT = 2096;
constexpr uint32_t CMD_ADD_PUBLIC_CONTACT = 2097;
constexpr uint32_t CMD_LIST_CHAT_GROUPS = 2102;
constexpr uint32_t CMD_ADD_CHAT_GROUP = 2103;
constexpr uint32_t CMD_DELETE_CHAT_GROUP = 2104;
constexpr uint32_t CMD_MODIFY_CHAT_GROUP = 2105;
constexpr uint32_t CMD_EDIT_CHAT_MEMBERS = 2106;
// Its row gives 0 fixed bytes together with kGrows, so the size in the table says nothing about
// how long a message body is.
constexpr uint32_t CMD_SEND_CHAT_MESSAGE = 2107;
constexpr uint32_t CMD_UPLOAD_CHAT_IMAGE = 2108;
constexpr uint32_t CMD_SUBMIT_SMS_BATCH = 2109;
constexpr uint32_t CMD_QUERY_CHAT_TASKS = 2111;
constexpr uint32_t CMD_GET_CHAT_TASK_NUMBERS = 2112;
constexpr uint32_t CMD_REPLY_2113 = 2113;
constexpr uint32_t CMD_QUERY_WHITELIST = 2118;
constexpr uint32_t CMD_EDIT_WHITELIST = 2119;
constexpr uint32_t CMD_UPLOAD_WHITELIST = 2120;
constexpr uint32_t CMD_FIND_SCHEDULED_SMS = 2123;
constexpr uint32_t CMD_LOOKUP_REGIONS = 2133;
constexpr uint32_t CMD_SET_USER_QUOTAS = 2151;
