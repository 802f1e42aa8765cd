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
#include "sms/sendlog/ui/SendLogPage.h"

#include <QDateTime>

class CMainFrame;
class QMenu;

class CMediaLogPage : public CSendLogPage {
    Q_OBJECT
public:
    // Links the page to the main frame and its reply slot.
    void Attach(CMainFrame* frame);

    bool ShowPage(bool reload) override;

    int LoadList() override;
    // The state refresh: the first window (`first`), else the window after the last one.
    void RequestStatus(bool first);
    // The code a row stands for (15: not asked about).
    int StatusCodeOfRow(int row) const { return RowStatus(row); }
    int StatusCodeOfRow(int row, const QDateTime& now) const { return RowStatus(row, now); }
    // 1 for this log's state answer, 0 for any other code.
    int OnServerReply(uint32_t code, QByteArrayView body);

    void OnCommand(unsigned id) override;
    QMenu* BuildContextMenu() override;

    faxmms::logs::LogKind Kind() const { return m_kind; }

protected:
    CMediaLogPage(faxmms::logs::LogKind kind, int listId, const QString& columns, QWidget* parent);
    virtual void OnSendAgain() {}
    void LoadPage() override { LoadList(); }

private:
    void AppendRow(const faxmms::logs::CAdoFaxLog& r, int serial, bool allSent, bool hidden);
    void OnStatusReply(QByteArrayView body);
    void OnDelete();

    faxmms::logs::LogKind m_kind;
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
