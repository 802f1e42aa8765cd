#pragma once
// The SMS query-service log (pages 24 today and 25 all records): the queries the platform's
// query service answered, kept in table QueryLog. New records come with reply 118 (asked for
// on every load), delivery states of recent rows with reply 51, asked 200 rows at a time.
// Everything that goes to the platform needs the enterprise's COMPANY_SMS_QUERY.
#include "foundation/ui/HandedOver.h"
#include "services/querylog/RecordWriter.h"
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;
class CReportCtrl;
class QMenu;

namespace dispatch {
struct Reply;
}

class CFSmsQueryLog : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 252, IDC_LIST = 1490 };
    enum : int {
        ID_VIEW = 1254, ID_SEND_SMS = 1255, ID_DELETE = 1257, ID_EXPORT = 1258, ID_REFRESH = 1259,
        ID_REFRESH_STATUS = 1260
    };
    static inline const QString kColumns =
        QStringLiteral("序号,50;  查询者,150;发送内容,120;       回复内容,280;状态,80;发送时间,130;");
    // The state column of a record the store has not taken yet, and the page's note while the
    // store keeps records waiting (the count and the store's error).
    static inline const QString kWaitingMark = QStringLiteral("等待保存");
    static inline const QString kWaitingNote =
        QStringLiteral("有%1条收到的查询记录正在等待保存到本地数据库。原因：%2");

    explicit CFSmsQueryLog(QWidget* parent = nullptr);
    ~CFSmsQueryLog() override;

    void LoadLog();
    void RequestNewRecords();
    void RequestStatusRefresh(bool restart);
    // One record of reply 118 on top of the list and to the store.
    void AddQueryRecord(const querylog::QueryLogRecord& record);
    int GetRowStatus(int row) const;
    int GetRowStatus(int row, const QDateTime& now) const;
    int GetSelectedItem() const;
    // The SendID a row carries (its item value).
    int32_t SendIdOf(int row) const;
    // Replies 118 and 51; 0 for any other code.
    int OnServerReply(const dispatch::Reply& reply);
    int OnServerReply(uint32_t code, QByteArrayView body);

    void OnCommand(int id);
    void OnListKey(int key);
    // The context menu as it would open now; the caller owns it.
    QMenu* BuildContextMenu();

    CReportCtrl* List() const { return m_list; }
    // Records handed over and not stored yet (those the store refused not counted), the worker
    // that stores them and the note.
    size_t WaitingRecords() const { return m_handed->Waiting(); }
    querylog::RecordWriter& Writer() { return m_handed->GetWriter(); }
    foundation::WaitingNote* WaitingNote() const { return m_handed->Note(); }
    // Whether a row stands for a record not in the store (waiting, or refused by it).
    bool IsWaitingRow(int row) const;
    int PassCounter() const { return m_pass; }
    // The database (the main frame's unless a test set one).
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db) { m_db = db; }
    void SetRequestSender(sms::PageRequestSender sender) { m_send = std::move(sender); }
    // The account the page works for in place of the main frame's (a page without a frame).
    struct Account {
        uint32_t companyFlags = 0;
        uint32_t rights = 0;
        int32_t corpId = 0;
        int32_t userId = 0;
    };
    void SetAccount(std::optional<Account> account) { m_account = account; }

protected:
    void LoadPage() override { LoadLog(); }
    void resizeEvent(QResizeEvent* e) override;

private:
    bool Allowed() const;
    Account CurrentAccount() const;
    void Send(uint32_t code, QByteArray body);
    void InsertRow(int at, int ordinal, int32_t sendId, int32_t status, const QString& querier,
                   const QString& recvMsg, const QString& retMsg, const QString& time);
    using HandedOver = foundation::HandedOver<querylog::ReceivedRecord, querylog::StoredRecord>;
    // Lists the records on top, waiting, and hands them to the writer.
    void HandOver(const std::vector<querylog::QueryLogRecord>& records);
    void ListWaiting(HandedOver::Entry& entry);
    // Updates the row of a record stored; false when the row is to go.
    bool OnStored(const HandedOver::Entry& entry, const querylog::StoredRecord& stored, int row);
    void PlaceList();
    void OnNewRecords(QByteArrayView body);
    void OnStatusReply(QByteArrayView body);
    void OnView();
    void OnSendSms();
    void OnDelete();
    void OnExport();

    CAdoConnection* m_db = nullptr;
    std::unique_ptr<CAdoRecordSet> m_rs;   // handed to the export
    CReportCtrl* m_list = nullptr;
    sms::PageRequestSender m_send;
    std::optional<Account> m_account;
    int m_pass = 0;
    std::unique_ptr<HandedOver> m_handed;   // records not stored yet, and their writer
};

namespace querylog {
// Puts the page in the page host's place for pages 24 and 25 and its reply slot on the frame.
void RegisterQueryLogPage();
}  // namespace querylog
