#pragma once
// The fax send log (pages 45 today, 46 all; faxlog) and the MMS send log (pages 58, 59;
// mmslog): the newest rows up to the preview-rows limit (" 显示所有记录 " then loads them all
// once), the states asked of the platform in windows of up to 200 rows (requests 2024 and
// 2029, the next window after each answer), the answers written back into the table and the
// list, delete and, on the fax log, send again into the SMS send list.
//
// A row's item value keeps its SendID in the low 32 bits (what the answers are matched on)
// and its own row id SmsID in the high 32 bits: rows are read and deleted by SmsID, so rows
// sharing a SendID (refused submits all carry 0) stay apart.
#include "faxmms/logs/LogRecords.h"
#include "faxmms/logs/LogStore.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>

class CAdoConnection;
class CMainFrame;
class CReportCtrl;
class QMenu;

class CMediaLogPage : public CPage {
    Q_OBJECT
public:
    enum Command : unsigned {
        ID_VIEW = 1244, ID_SEND_AGAIN = 1245, ID_DELETE = 1246, ID_EXPORT = 1247, ID_REFRESH = 1248,
        ID_REFRESH_STATUS = 1249, ID_FIND = 1250, ID_BACKUP = 1251, ID_FAILED_SMS = 1252, ID_SHOW_ALL = 1424
    };
    ~CMediaLogPage() override;

    // Links the page to the main frame and its reply slot.
    void Attach(CMainFrame* frame);

    bool ShowPage(bool reload) override;
    bool HidePage() override;
    void SetTodayOnly(bool today) override;
    void SetBackupFile(const QString& path) override;
    bool TodayOnly() const { return m_todayOnly; }

    int LoadList();
    // The state refresh: the first window (`first`), else the window after the last one.
    void RequestStatus(bool first);
    // The code a row stands for (15: not asked about).
    int StatusCodeOfRow(int row) const;
    int StatusCodeOfRow(int row, const QDateTime& now) const;
    // 1 for this log's state answer, 0 for any other code.
    int OnServerReply(uint32_t code, QByteArrayView body);

    void OnCommand(unsigned id);
    QMenu* BuildContextMenu();   // as it would open now; the caller owns it
    void OnListKey(int key);
    QMenu* ShowAllMenu() const;

    int32_t SendIdOf(int row) const;
    int32_t SmsIdOf(int row) const;
    static quintptr ItemValue(int32_t sendId, int32_t smsId);

    faxmms::logs::LogKind Kind() const { return m_kind; }
    CReportCtrl* List() const { return m_list; }
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db) { m_database = db; }
    void SetRequestSender(sms::PageRequestSender sender) { m_sender = std::move(sender); }
    uint32_t Flags() const;
    void SetFlags(std::optional<uint32_t> flags) { m_flags = flags; }
    // The preview-rows setting (the frame's unless a test set one).
    int PreviewRows() const;
    void SetPreviewRows(std::optional<int> rows) { m_previewRows = rows; }
    void SetNumbersHidden(std::optional<bool> hidden) { m_hidden = hidden; }

protected:
    CMediaLogPage(faxmms::logs::LogKind kind, int listId, const QString& columns, QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    virtual void OnSendAgain() {}
    void LoadPage() override { LoadList(); }

    CMainFrame* Frame() const;

private:
    bool NoStatusRefresh() const;
    bool NumbersHidden() const;
    void OpenDatabase();
    void AppendRow(const faxmms::logs::CAdoFaxLog& r, int serial, bool allSent, bool hidden);
    void PopUpShowAll();
    void ShowAll();
    void OnStatusReply(QByteArrayView body);
    void OnDelete();

    faxmms::logs::LogKind m_kind;
    int m_timeColumn;
    QPointer<CMainFrame> m_frame;
    CAdoConnection* m_database = nullptr;
    std::unique_ptr<CAdoConnection> m_backup;
    CReportCtrl* m_list = nullptr;
    QPointer<QMenu> m_showAllMenu;
    sms::PageRequestSender m_sender;
    std::optional<uint32_t> m_flags;
    std::optional<int> m_previewRows;
    std::optional<bool> m_hidden;
    QString m_backupPath;
    bool m_backupChanged = true;
    bool m_todayOnly = true;
    bool m_listLoaded = false;
    bool m_showAll = false;
    int m_nextRow = 0;   // where the next window of the state refresh starts
};

class CFFaxLog : public CMediaLogPage {
    Q_OBJECT
public:
    enum : int { IDD = 320, IDC_LIST = 1656 };
    static inline const QString kColumns = QStringLiteral(
        "序号,50;  状态,70;状态说明,180;传真用时,70;发信号码,100;收信号码,150;      传真标题,130;提交时间,130;处理时间,130;");
    explicit CFFaxLog(QWidget* parent = nullptr);

protected:
    void OnSendAgain() override;
};

class CFMmsLog : public CMediaLogPage {
    Q_OBJECT
public:
    enum : int { IDD = 321, IDC_LIST = 1657 };
    static inline const QString kColumns =
        QStringLiteral("序号,50;  状态,70;发信号码,100;收信号码,150;发信时间,130;彩信大小,100;    彩信标题,200;");
    explicit CFMmsLog(QWidget* parent = nullptr);
};

namespace faxmms::logs {
// Registers both log pages and the four box pages with the page host.
void RegisterFaxMmsPages();
}  // namespace faxmms::logs
