#pragma once
// The call-log page (pages 60 and 61): queries the platform's call log (2074), lists and totals
// the calls, shows and changes one (2076), deletes (2078) and plays a call's recording,
// fetching it in pieces (2084) when it is not here whole.
#include "calllog/CallLogRequests.h"
#include "calllog/RecordingFile.h"
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"

#include <QByteArrayView>
#include <QDateTimeEdit>

#include <deque>
#include <optional>
#include <vector>

class CReportCtrl;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
namespace dispatch {
struct ReplyBlock;
}

class CFUBoxLog : public CPage {
    Q_OBJECT
public:
    enum : int {
        IDD = 324, PAGE_TODAY = 60, PAGE_ALL = 61,
        IDC_USER_GROUP = 1758, IDC_USER = 1755, IDC_PICK_USER = 1756, IDC_START = 1753, IDC_END = 1754,
        IDC_DIRECTION = 1761, IDC_STATE = 1762, IDC_TYPE = 1757, IDC_KEYWORD = 1759, IDC_QUERY = 1760,
        IDC_LIST = 1657, IDC_TOTAL = 1763
    };
    enum : int {
        ID_VIEW = 1244, ID_NOTHING_1245 = 1245, ID_DELETE = 1246, ID_EXPORT = 1247, ID_REQUEST_TYPES = 1248,
        ID_NOTHING_1249 = 1249, ID_FIND = 1250, ID_NOTHING_1251 = 1251, ID_NOTHING_1252 = 1252, ID_PLAY = 1253,
        ID_BACKUP_CHANGED = 1424
    };
    enum : int { kColumnCallType = 10, kColumnNotes = 11 };

    explicit CFUBoxLog(QWidget* parent = nullptr);
    ~CFUBoxLog() override;

    bool ShowPage(bool refresh) override;
    void SetTodayOnly(bool today) override;
    void SetBackupFile(const QString& path) override;
    // 2074-2076, 2078, 2084: 1; else 0.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);

    void RequestCallTypes();
    void OnQuery();
    void OnPickUser();
    void OnCommand(int id);
    void OnListKey(int key);
    QMenu* BuildContextMenu();
    void OnView();
    void OnDelete();
    void OnPlay();
    void OnExport();

    void SetRequestSender(sms::PageRequestSender sender) { m_send = std::move(sender); }
    CReportCtrl* List() const { return m_list; }
    QString TotalText() const;
    int32_t QueriedUser() const { return m_queriedUser; }
    const std::vector<calllog::_ANS_UBox_GetTypeData>& CallTypes() const { return m_types; }
    QString RecordingsFolder() const;
    // The record a row shows (by its item value); nothing for a row without one.
    const calllog::_ANS_UBox_CallLog* RecordOfRow(int row) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Send(uint32_t code, QByteArray body);
    bool IsAccountAdministrator() const;
    void AppendRecords(const std::vector<calllog::_ANS_UBox_CallLog>& records);
    void OnModifyReply(QByteArrayView body);
    void OnDeleteReply(QByteArrayView body);
    void OnRecordingPiece(QByteArrayView body);
    void OpenRecording(const QString& path);
    void ShowTotal();

    QGroupBox* m_userGroup = nullptr;
    QLineEdit* m_user = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QComboBox* m_direction = nullptr;
    QComboBox* m_state = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_keyword = nullptr;
    CReportCtrl* m_list = nullptr;
    QLabel* m_total = nullptr;

    int32_t m_queriedUser = 0;
    // Records in arrival order; a row's item value is its record's index. A deleted record
    // leaves an empty place, so the indexes of the others hold.
    std::deque<std::optional<calllog::_ANS_UBox_CallLog>> m_records;
    std::vector<calllog::_ANS_UBox_GetTypeData> m_types;
    int64_t m_totalSeconds = 0;
    bool m_typesLoaded = false;
    bool m_backupChanged = true;
    sms::PageRequestSender m_send;
};

namespace calllog {
// Puts the call-log page in the page host's place.
void RegisterCallLogPage();
}  // namespace calllog
