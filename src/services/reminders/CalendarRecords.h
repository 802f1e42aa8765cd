#pragma once
// Calendar reminders kept on the server: the 1700-byte reminder record, the requests and
// replies of the list (2043), add (2041), change (2042) and delete (64), the text the list
// shows for a recurrence, and the local copy in table calendar.
#include "platform/SystemTime.h"
#include "services/reminders/ListReplies.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CAdoConnection;

namespace reminders {

#pragma pack(push, 1)
struct CalendarItemRecord {
    int32_t CalendarID;
    int32_t CorpID;
    int32_t UserID;
    int32_t Type;
    char16_t AddMsg[32];      // weekdays "0" (Sunday) .. "6", ascending
    char16_t AddMobile[32];   // another notification mobile; empty: the user's own
    SYSTEMTIME Alarm;
    int32_t Status;           // 1: SMS notification on
    char16_t Msg[768];
};
#pragma pack(pop)
static_assert(sizeof(CalendarItemRecord) == 1700);
static_assert(offsetof(CalendarItemRecord, Type) == 12);
static_assert(offsetof(CalendarItemRecord, AddMsg) == 16);
static_assert(offsetof(CalendarItemRecord, AddMobile) == 80);
static_assert(offsetof(CalendarItemRecord, Alarm) == 144);
static_assert(offsetof(CalendarItemRecord, Status) == 160);
static_assert(offsetof(CalendarItemRecord, Msg) == 164);

enum ReminderType : int32_t { YEARLY = 0, MONTHLY = 1, WEEKLY = 2, DAILY = 3, ONCE = 4 };

// The reminder text the editor accepts.
constexpr int kMsgChars = 500;
// Where the records of reply 2043 start.
constexpr qsizetype kCalendarListAt = 260;

QByteArray MakeListRemindersRequest(int32_t corpId, int32_t userId);   // 264 bytes
QByteArray MakeAddReminderRequest(const CalendarItemRecord& record);   // 1700 bytes
QByteArray MakeModifyReminderRequest(int32_t row, const CalendarItemRecord& record);   // 1708, mode 0

// Reply 2043: the records the count names, bounded by the body.
std::vector<CalendarItemRecord> ReadReminderList(QByteArrayView body);
// Reply 2041: result at +0, the stored record at +4.
struct AddReminderReply {
    int32_t result = 0;
    CalendarItemRecord record{};
};
std::optional<AddReminderReply> ReadAddReminderReply(QByteArrayView body);
// Reply 2042: result, mode, row, record.
struct ModifyReminderReply {
    int32_t result = 0;
    int32_t mode = 0;
    int32_t row = 0;
    CalendarItemRecord record{};
};
std::optional<ModifyReminderReply> ReadModifyReminderReply(QByteArrayView body);

// The list's recurrence text of a record ("每周1、3、5 08:30:00 提醒"); empty for other types.
QString RecurrenceText(const CalendarItemRecord& record);

// ---- Table calendar.
// Empties the table and writes the records, in one transaction; false (and nothing changed)
// when a statement fails.
bool RebuildCalendarTable(CAdoConnection* db, const std::vector<CalendarItemRecord>& records);
bool InsertCalendarRow(CAdoConnection* db, const CalendarItemRecord& record);
// Mode 0 writes every column of the reminder's row; any other mode only its switch.
bool UpdateCalendarRow(CAdoConnection* db, int32_t mode, const CalendarItemRecord& record);
bool DeleteCalendarRow(CAdoConnection* db, int32_t calendarId);
// The stored reminder; nothing when the table has no row of it.
std::optional<CalendarItemRecord> LoadCalendarRow(CAdoConnection* db, int32_t calendarId);

}  // namespace reminders
