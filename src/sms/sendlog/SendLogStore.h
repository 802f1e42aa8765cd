#pragma once
// The send log in the local table smslog: the row binding CAdoSmsLog, the page's statements
// (the load with its row limit and search, state updates from reply 51, delete by row id),
// the search condition, the first reply of a recipient in smsrecv and the move of chosen rows
// into a backup file. Every value from the user or the server is bound.
#include "platform/OleDateTime.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoVariant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;

namespace sendlog {

// One smslog row over positions 1 to 11: SmsID, SendID, Sender, SendNum, Recver, RecvNum,
// Msg, Status, SubTime, SendTime, RecvTime, each with its status word.
class CAdoSmsLog : public CADORecordBinding {
public:
    static constexpr int kNumberChars = 32;
    static constexpr int kMsgChars = 1020;
    CAdoSmsLog();
    std::vector<Entry> GetBindingEntries() override;

    int32_t m_SmsID = 0, m_SendID = 0, m_Status = 0;
    char16_t m_Sender[kNumberChars], m_SendNum[kNumberChars], m_Recver[kNumberChars], m_RecvNum[kNumberChars];
    char16_t m_Msg[kMsgChars];
    COleDateTime m_SubTime, m_SendTime, m_RecvTime;
    int32_t m_stSmsID = 0, m_stSendID = 0, m_stSender = 0, m_stSendNum = 0, m_stRecver = 0, m_stRecvNum = 0,
            m_stMsg = 0, m_stStatus = 0, m_stSubTime = 0, m_stSendTime = 0, m_stRecvTime = 0;
};

// The columns the binding reads, in its order.
QString RowColumns();

// A row as the page and its commands use it.
struct LogRow {
    int32_t smsId = 0, sendId = 0, status = 0;
    QString sender, sendNum, recver, recvNum, msg;
    COleDateTime subTime, sendTime, recvTime;
};
LogRow RowOf(const CAdoSmsLog& binding);

// A search of the find dialog: the submit-time window, a state (-1: any) and three texts
// that must occur in the sending number, the receiving number and the text.
struct LogSearch {
    QDateTime start, end;
    int state = -1;
    QString sendNum, recvNum, msg;
};

struct Query {
    QString sql;
    AdoParams params;
};

// The page's statement, newest first (SubTime, then SmsID): today's rows (from `today`) or
// all, with the search's clauses and, when `limit` is above 0, at most `limit` rows.
Query ListQuery(bool todayOnly, const QDate& today, int limit, const std::optional<LogSearch>& search);

// Walks the page's rows newest first with their serial numbers (the oldest row shown is 1).
// Returns the rows walked, or -1 when the statement could not run.
int ForEachListRow(CAdoConnection& db, const Query& query,
                   const std::function<void(const CAdoSmsLog& row, int serial)>& each);

std::optional<LogRow> ReadBySmsId(CAdoConnection& db, int32_t smsId);
std::optional<LogRow> ReadBySendId(CAdoConnection& db, int32_t sendId);

// The state from reply 51 into every row of that SendID (times that are not valid dates
// store NULL). False when the statement did not run.
bool ApplyStatus(CAdoConnection& db, int32_t sendId, int32_t status, const SYSTEMTIME& sendTime,
                 const SYSTEMTIME& recvTime);
// Deletes the one row; true when the statement ran.
bool DeleteRow(CAdoConnection& db, int32_t smsId);

// The first reply (by time) that `number` sent within [start, end], from smsrecv.
struct Reply {
    QString msg;
    COleDateTime time;
};
std::optional<Reply> FirstReply(CAdoConnection& db, const QString& number, const QDateTime& start,
                                const QDateTime& end);

// A backup description that keeps its file in its folder: not empty, without "/", "\", ".."
// or NUL.
bool IsSafeDescription(const QString& description);

}  // namespace sendlog
