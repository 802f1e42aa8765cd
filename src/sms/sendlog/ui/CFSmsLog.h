#pragma once
// The page of the SMS send log (pages 19 today, 20 all rows, 10 a backup file): the newest
// smslog rows up to the preview-rows limit, the delivery states asked of the server in
// windows of 200 rows (request 51, one window per reply), the failed messages the server
// holds (request 24), and the user's commands: view, send again, delete, reply matching,
// export, find, backup, refresh.
//
// Each list row keeps its SendID (the low 32 bits of the item value, which the log export
// reads) and its own row id SmsID (the high 32 bits): rows are deleted and backed up by
// SmsID, so rows that share a SendID stay apart. Rows listed from reply 24 carry neither.
#include "shell/dispatch/ReplyRouter.h"
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"
#include "sms/sendlog/SendLogStore.h"

#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CAdoConnection;
class CAdoRecordSet;
class CMainFrame;
class CReportCtrl;


class CFSmsLog : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 164, IDC_LIST = 1186 };
    enum Command : unsigned {
        ID_VIEW = 1244, ID_SEND_AGAIN = 1245, ID_DELETE = 1246, ID_EXPORT = 1247, ID_REFRESH = 1248,
        ID_REFRESH_STATUS = 1249, ID_FIND = 1250, ID_BACKUP = 1251, ID_FAILED_SMS = 1252, ID_MATCH_REPLIES = 1253,
        ID_SHOW_ALL = 1424
    };
    static constexpr int kBaseColumns = 6;
    static inline const QString kColumns =
        QStringLiteral("序号,50;  状态,70;发信号码,100;收信号码,150;      短信内容,280;发信时间,130");
    static inline const QString kMatchedText =
        QStringLiteral("匹配记录成功，共选择%1条记录，成功匹配上行%2条。\r\n匹配数据已拷贝至粘贴板！");

    explicit CFSmsLog(QWidget* parent = nullptr);
    ~CFSmsLog() override;

    // Links the page to the main frame: its reply slot (51, 24).
    void Attach(CMainFrame* frame);

    bool ShowPage(bool reload) override;
    bool HidePage() override;
    void SetTodayOnly(bool today) override;
    void SetBackupFile(const QString& path) override;
    bool TodayOnly() const { return m_todayOnly; }
    bool Loaded() const { return m_listLoaded; }
    // True while the page works on a backup file.
    bool OnBackup() const { return m_backup != nullptr; }

    int LoadList();
    void RefreshStatus(bool restart);
    // The code a row stands for (15: not to be asked about).
    int GetRowStatus(int row) const;
    int GetRowStatus(int row, const QDateTime& now) const;
    // 1 for replies 51 and 24, 0 for any other code.
    int OnServerReply(const dispatch::Reply& reply);
    int OnServerReply(uint32_t code, QByteArrayView body);
    void QueryFailedSms();
    void BackupLog();
    void MatchReplies();

    // ---- Commands.
    void OnCommand(unsigned id);
    QMenu* BuildContextMenu();   // as it would open now; the caller owns it
    void OnListKey(int key);
    QMenu* ShowAllMenu() const { return m_showAllMenu; }

    // The item value of a row and its parts.
    static quintptr ItemValue(int32_t sendId, int32_t smsId);
    int32_t SendIdOf(int row) const;
    int32_t SmsIdOf(int row) const;

    // The database the page works on: the backup file it shows, else the one a test gave,
    // else the main frame's.
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db);
    CReportCtrl* List() const { return m_list; }
    // Requests go through this sender when set (tests), else the main frame.
    void SetRequestSender(sms::PageRequestSender sender) { m_sender = std::move(sender); }
    // The enterprise's CompanyFlags (the frame's unless a test set them).
    uint32_t Flags() const;
    void SetFlags(std::optional<uint32_t> flags) { m_flags = flags; }

    // The log export (DLG_SMSLog_Export) on the page's record set and list; registered by the
    // program.
    using Exporter = std::function<void(QWidget* parent, CAdoRecordSet* rs, CReportCtrl* list, int allSent)>;
    static void SetExporter(Exporter exporter);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool NoStatusRefresh() const;
    bool NumbersHidden() const;
    int PreviewRows() const;
    void SendRequest(uint32_t code, QByteArray body);
    void PopUpShowAll();
    void ShowAll();
    void OpenDatabase();
    void AppendRow(int serial, const QString& state, int image, QStringView sendNum, const QString& receiver,
                   QStringView msg, const QString& time, quintptr value);
    void OnStatusReply(QByteArrayView body);
    void OnFailedReply(QByteArrayView body);
    void OnView();
    void OnSendAgain();
    void OnDelete();
    void OnExport();
    void OnFind();

    QPointer<CMainFrame> m_frame;
    CAdoConnection* m_database = nullptr;
    std::unique_ptr<CAdoConnection> m_backup;   // the backup file shown (page 10)
    std::unique_ptr<CAdoRecordSet> m_rs;        // handed to the export
    CReportCtrl* m_list = nullptr;
    QPointer<QMenu> m_showAllMenu;
    sms::PageRequestSender m_sender;
    std::optional<uint32_t> m_flags;
    std::optional<sendlog::LogSearch> m_search;   // one load only
    QString m_backupPath;
    bool m_reload = false;
    bool m_todayOnly = true;
    bool m_listLoaded = false;
    bool m_showAll = false;
    int m_window = 0;
};

namespace sendlog {
// Registers the page with the page host (pages 19, 20 and 10) and, through the frame it is
// made for, its reply slot and the tree's " 删除备份 " command.
void RegisterSendLogPage();
// The tree's " 删除备份 ": asks, shows today's log so the page lets go of the file, deletes
// the file and, once it is gone, its node.
void DeleteLogBackup(CMainFrame* frame);
}  // namespace sendlog
