#pragma once
// The local group-message log, table WLLog: rows of sent messages with the state of their send
// task and rows of received messages with their read mark. Every value is bound; dates are
// stored as "YYYY-MM-DD HH:MM:SS" text, or NULL for a time that is no date (all zero).
#include "platform/OleDateTime.h"
#include "services/groupmsg/GroupMsgRecords.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;

namespace groupmsg {

// Direction of a row (WLLog.MsgType).
constexpr int kSent = 0;
constexpr int kReceived = 4;

struct LogRow {
    int32_t logId = 0;
    int32_t taskId = 0;
    QString sender;
    int32_t groupId = 0;
    QString groupCode;
    QString groupName;
    int32_t status = 0;
    COleDateTime timer;   // status null when NULL (wall-clock fields, no time-zone look-up)
    int32_t msgType = 0;
    int32_t msgDataType = 0;
    int32_t mobileAll = 0;
    int32_t mobileSent = 0;
    COleDateTime subTime; // status null when NULL
    QString msgData;
    int32_t reader = 0;
    QString mobile;
};

// The message record a row stands for (the fields a chat window shows; the rest zero).
WLMessageRecord RecordOfRow(const LogRow& row);

// A sent message that the platform accepted; Reader stays 0.
bool InsertSent(CAdoConnection& db, const WLMessageRecord& record, const QString& content);
// A received message with its read mark.
bool InsertReceived(CAdoConnection& db, const WLMessageRecord& record, const QString& text, int reader);

// The log list, newest first: every row, or those submitted today or later, each with the
// columns the list shows (no log id, group ids or timer). With cap > 0 at most cap rows are
// handed out, each the callee's to keep; `capped` says whether more rows were there. Returns
// false when the select or a read failed.
bool ForEachLogRow(CAdoConnection& db, bool todayOnly, const QDate& today, int cap,
                   const std::function<void(LogRow&&)>& row, bool* capped = nullptr);
// The number of rows the list shows without a cap.
int CountLogRows(CAdoConnection& db, bool todayOnly, const QDate& today);
// The `limit` newest rows of a conversation (a whole group when `mobile` is empty).
std::vector<LogRow> ConversationRows(CAdoConnection& db, int32_t groupId, const QString& mobile, int limit);
bool MarkRead(CAdoConnection& db, const std::vector<int32_t>& logIds);
// The first row of a task.
std::optional<LogRow> TaskRow(CAdoConnection& db, int32_t taskId);
// Whether a received message is unread, and the oldest such row. Sent rows never count.
bool HasUnread(CAdoConnection& db);
std::optional<LogRow> OldestUnread(CAdoConnection& db);
bool UpdateTaskStatus(CAdoConnection& db, const TaskStatus& status);
// Stores the states of a refresh window (entries of state -1 are skipped) with one commit. False
// when one of them or the commit failed: the rows keep their old states, asked again when shown.
bool UpdateTaskStatuses(CAdoConnection& db, const std::vector<TaskStatus>& statuses);
// Every row of the task, received rows with the same task id included.
bool DeleteTask(CAdoConnection& db, int32_t taskId);

}  // namespace groupmsg
