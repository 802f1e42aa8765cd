#pragma once
// The fax and MMS send logs in the local tables faxlog and mmslog: the row bindings, the
// page's list query (today or all, newest first, the preview limit in the statement), the
// state answers written back by SendID, the row reads and deletes by the row's own id. Every
// value is bound.
#include "faxmms/logs/LogRecords.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoVariant.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class CAdoConnection;

namespace faxmms::logs {

// One faxlog (or mmslog) row; the MMS binding adds mmSize after Title.
class CAdoFaxLog : public CADORecordBinding {
public:
    static constexpr int kShortChars = 32, kTitleChars = 64, kMsgChars = 128;
    CAdoFaxLog();
    std::vector<Entry> GetBindingEntries() override;

    int32_t m_SmsID = 0, m_SendID = 0, m_FileID = 0, m_mmSize = 0, m_Status = 0, m_times = 0;
    char16_t m_SendNum[kShortChars], m_Recver[kShortChars], m_RecvNum[kShortChars], m_Title[kTitleChars],
        m_StatusMsg[kMsgChars];
    COleDateTime m_SubTime, m_SendTime, m_RecvTime;
    int32_t m_stSmsID = 0, m_stSendID = 0, m_stFileID = 0, m_stSendNum = 0, m_stRecver = 0, m_stRecvNum = 0,
            m_stTitle = 0, m_stmmSize = 0, m_stStatus = 0, m_stStatusMsg = 0, m_sttimes = 0, m_stSubTime = 0,
            m_stSendTime = 0, m_stRecvTime = 0;

    // A date column that held a value.
    static bool Present(const COleDateTime& value, int32_t status);
};

class CAdoMmsLog : public CAdoFaxLog {
public:
    std::vector<Entry> GetBindingEntries() override;
};

QString TableOf(LogKind kind);
// The columns the binding of `kind` reads, in its order.
QString RowColumns(LogKind kind);

struct Query {
    QString sql;
    AdoParams params;
};
// Newest first (SubTime, then SmsID): today's rows (from `today` on) or all; at most `limit`
// rows when it is above 0.
Query ListQuery(LogKind kind, bool todayOnly, const QDate& today, int limit);

// Walks the rows of the query newest first with their running numbers (the oldest row is 1).
// Returns the rows walked, or -1 when the statement could not run.
int ForEachLogRow(CAdoConnection& db, LogKind kind, const Query& query,
                  const std::function<void(const CAdoFaxLog& row, int serial)>& each);

struct LogRow {
    int32_t smsId = 0, sendId = 0, status = 0, times = 0;
    QString recver, recvNum;
};
std::optional<LogRow> ReadRow(CAdoConnection& db, LogKind kind, int32_t smsId);

// An answer into every row of its SendID: Status, StatusMsg, SendTime, RecvTime and, for the
// fax log, times (a time that is not a valid date stores NULL). False when it did not run.
bool ApplyStatus(CAdoConnection& db, LogKind kind, const StatusNews& news);
// Deletes the one row; true when the statement ran.
bool DeleteRow(CAdoConnection& db, LogKind kind, int32_t smsId);

}  // namespace faxmms::logs
