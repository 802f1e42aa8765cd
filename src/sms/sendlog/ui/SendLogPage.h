#pragma once
// What the send-log pages (the SMS log, the fax and MMS logs) share: the list with its state
// images and commands, each row's item value (SendID in the low 32 bits, what state answers
// are matched on; the row id SmsID in the high 32 bits, what rows are read and deleted by),
// the database the page works on (the backup file it shows, else the one a test gave, else the
// main frame's), the preview-rows limit with its " 显示所有记录 " pop-up, and the keys that do
// nothing on a page.
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CAdoConnection;
class CFuncView;
class CMainFrame;
class CReportCtrl;
class QMenu;

class CSendLogPage : public CPage {
    Q_OBJECT
public:
    enum Command : unsigned {
        ID_VIEW = 1244, ID_SEND_AGAIN = 1245, ID_DELETE = 1246, ID_EXPORT = 1247, ID_REFRESH = 1248,
        ID_REFRESH_STATUS = 1249, ID_FIND = 1250, ID_BACKUP = 1251, ID_FAILED_SMS = 1252, ID_MATCH_REPLIES = 1253,
        ID_SHOW_ALL = 1424
    };
    ~CSendLogPage() override;

    bool HidePage() override;
    void SetTodayOnly(bool today) override;
    void SetBackupFile(const QString& path) override;
    bool TodayOnly() const { return m_todayOnly; }

    virtual int LoadList() = 0;
    virtual void OnCommand(unsigned id) = 0;
    virtual QMenu* BuildContextMenu() = 0;   // as it would open now; the caller owns it
    void OnListKey(int key);
    QMenu* ShowAllMenu() const;

    // The item value of a row and its parts.
    static quintptr ItemValue(int32_t sendId, int32_t smsId);
    int32_t SendIdOf(int row) const;
    int32_t SmsIdOf(int row) const;

    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db) { m_database = db; }
    CReportCtrl* List() const { return m_list; }
    // Requests go through this sender when set (tests), else the main frame.
    void SetRequestSender(sms::PageRequestSender sender) { m_sender = std::move(sender); }
    // The enterprise's CompanyFlags (the frame's unless a test set them).
    uint32_t Flags() const;
    void SetFlags(std::optional<uint32_t> flags) { m_flags = flags; }
    // The preview-rows setting (the frame's unless a test set one).
    int PreviewRows() const;
    void SetPreviewRows(std::optional<int> rows) { m_previewRows = rows; }
    void SetNumbersHidden(std::optional<bool> hidden) { m_hidden = hidden; }

protected:
    // `timeColumn`: the column of the submit time, which with the state text tells a row's code.
    CSendLogPage(int listId, const QString& columns, int timeColumn, bool subclassHeader, QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    CMainFrame* Frame() const;
    bool NoStatusRefresh() const;
    bool NumbersHidden() const;
    void SendRequest(uint32_t code, QByteArray body);
    // The code a row stands for (15: not to be asked about).
    int RowStatus(int row) const;
    int RowStatus(int row, const QDateTime& now) const;
    // Drops the backup connection and, where a backup file is set, opens it; a file that cannot
    // be opened is told to the user and the page goes back to today's rows.
    void OpenBackup();
    // A load's start: the pop-up closed, the list emptied and hidden while it fills. Returns the
    // rows the load may list (0: all), which " 显示所有记录 " lifts for one load.
    int BeginLoad();
    // A load's end: the list shown again and, when the limit cut it, the pop-up.
    void EndLoad(int limit, int rows);
    void ShowAll();
    // Deletes the selected rows that are rows of the log (SmsID above 0) from the database by
    // `deleteRow` and, where that succeeds, from the list.
    void DeleteSelectedRows(const std::function<bool(CAdoConnection& db, int32_t smsId)>& deleteRow);
    // " 再次发送 ": with rows selected, a new SMS send list whose text is "%Memo%", and the
    // function tree that takes the recipients; null when there is nothing to send or no list.
    CFuncView* NewResendList();
    // A context-menu entry that runs command `id`.
    void AddCommand(QMenu* menu, const QString& text, unsigned id, bool enabled);
    // The menu of the SMS and fax logs: view, send again, delete; match replies (where
    // `matchReplies` is given, enabled as it says), export, find; backup; the failed-message
    // query where the enterprise has it; refresh.
    QMenu* NewLogMenu(bool viewEnabled, std::optional<bool> matchReplies, bool exportEnabled);
    // " 刷 新 " and, unless the enterprise has no state refresh, " 刷新状态 ".
    void AddRefreshCommands(QMenu* menu);

    QPointer<CMainFrame> m_frame;
    CAdoConnection* m_database = nullptr;
    std::unique_ptr<CAdoConnection> m_backup;   // the backup file shown
    CReportCtrl* m_list = nullptr;
    QString m_backupPath;
    bool m_backupChanged = false;   // the next showing opens the backup file (or none) again
    bool m_todayOnly = true;
    bool m_listLoaded = false;

private:
    void PopUpShowAll();

    int m_timeColumn;

    QPointer<QMenu> m_showAllMenu;
    sms::PageRequestSender m_sender;
    std::optional<uint32_t> m_flags;
    std::optional<int> m_previewRows;
    std::optional<bool> m_hidden;
    bool m_showAll = false;
};
