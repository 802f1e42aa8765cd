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
#include "sms/sendlog/SendLogStore.h"
#include "sms/sendlog/ui/SendLogPage.h"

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


class CFSmsLog : public CSendLogPage {
    Q_OBJECT
public:
    enum : int { IDD = 164, IDC_LIST = 1186 };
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
    bool Loaded() const { return m_listLoaded; }
    // True while the page works on a backup file.
    bool OnBackup() const { return m_backup != nullptr; }

    int LoadList() override;
    void RefreshStatus(bool restart);
    // The code a row stands for (15: not to be asked about).
    int GetRowStatus(int row) const { return RowStatus(row); }
    int GetRowStatus(int row, const QDateTime& now) const { return RowStatus(row, now); }
    // 1 for replies 51 and 24, 0 for any other code.
    int OnServerReply(const dispatch::Reply& reply);
    int OnServerReply(uint32_t code, QByteArrayView body);
    void QueryFailedSms();
    void BackupLog();
    void MatchReplies();

    // ---- Commands.
    void OnCommand(unsigned id) override;
    QMenu* BuildContextMenu() override;

    // The log export (DLG_SMSLog_Export) on the page's record set and list; registered by the
    // program.
    using Exporter = std::function<void(QWidget* parent, CAdoRecordSet* rs, CReportCtrl* list, int allSent)>;
    static void SetExporter(Exporter exporter);

private:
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

    std::unique_ptr<CAdoRecordSet> m_rs;          // handed to the export
    std::optional<sendlog::LogSearch> m_search;   // one load only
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
