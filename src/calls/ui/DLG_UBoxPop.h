#pragma once
// "来电": the window of one call. The call centre (ShowCallPopup) makes one on the heap for
// every incoming or outgoing call; it looks the caller up in the local books and at the
// platform (2072), shows the caller's earlier calls, lets the user edit the contact, the call
// type and notes and send a quick SMS, follows the call from its start to its end, records it
// through the phone box, stores it at the platform (2073), hands the recording to the upload
// queue and closes itself. It deletes itself once its window is destroyed.
#include "calls/CallerContacts.h"
#include "platform/SystemTime.h"
#include "platform/WindowMessages.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>

class CAdoRecordSet;
class CMainFrame;
class CReportCtrl;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
namespace platform {
class WindowTimers;
}

class DLG_UBoxPop : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    enum : int {
        IDD = 334,
        IDC_NUMBER = 1739,
        IDC_TIME = 1740,
        IDC_REGION = 1697,
        IDC_NAME = 1742,
        IDC_COMPANY = 1743,
        IDC_JOB = 1744,
        IDC_MOBILE = 1745,
        IDC_TEL = 1746,
        IDC_LOCATION = 1699,
        IDC_CONTACT_NOTES = 1701,
        IDC_CALL_TYPE = 1747,
        IDC_CALL_NOTES = 1750,
        IDC_CLOCK = 1741,
        IDC_DIRECTION = 1698,
        IDC_HISTORY = 1751,
        IDC_CHOOSE_GROUP = 1700,
        IDC_CHOOSE_TYPE = 1748,
        IDC_QUICK_REPLY = 1749,
        IDC_SAVE_NEW = 1752,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    // Menu commands: call types from 1224, phrases from 2024.
    enum : int { ID_CALL_TYPE_FIRST = 1224, ID_CALL_TYPE_LAST = 1324, ID_PHRASE_MANAGE = 2022, ID_PHRASE_OTHER = 2023,
                 ID_PHRASE_FIRST = 2024, ID_PHRASE_LAST = 3024 };
    enum : unsigned { kTimerLookup = 1, kTimerClock = 2, kTimerOutgoing = 7, kTimerStoreWait = 8 };
    static constexpr int kStoreWaitMs = 30000;
    static constexpr int kMaxPhraseMenus = 32;
    static inline const QString kHistoryColumns =
        QStringLiteral("电话号码,130;  时 间,130;通话时长,80;接听人,90; 姓名,90;  单位名称,200;    备注,220;");

    explicit DLG_UBoxPop(QWidget* parent = nullptr);
    ~DLG_UBoxPop() override;

    // Before OnInitDialog.
    void SetMainFrame(CMainFrame* frame);
    void SetCallNumber(const QString& number) { m_number = number; }
    void SetCallSequence(int sequence) { m_sequence = sequence; }
    void SetCallDirection(int direction) { m_direction = direction; }
    // 1: the dial pad recognised the call from the handset's keys; 0: the box reported it.
    // For an outgoing call a source above 0 is the delay in seconds before it counts as started.
    void SetCallSource(int source) { m_source = source; }

    // Fills the window and starts the look-up (timer 1) and, for an outgoing call, timer 7.
    void OnInitDialog();

    // Replies 2072 and 2073 (for this window or not): 1; other codes 0.
    int OnServerReply(uint32_t code, QByteArrayView body);
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void OnTimer(unsigned id);
    platform::WindowTimers& Timers() { return *m_timers; }

    void StartCall();
    void EndCall();
    void SaveCall();
    void FinishCall();
    // 保存关闭 and 取 消.
    void OnSaveClose();
    void OnCancelButton();
    // Destroys the window; the object deletes itself afterwards.
    void OnCancel();

    // The menus of 1748 and 1749 as they would open; the caller owns them.
    QMenu* BuildCallTypeMenu();
    QMenu* BuildQuickReplyMenu();
    void OnCommand(int id);
    void OnChooseGroup();

    // ---- State, read by the call centre and the tests.
    QString Number() const { return m_number; }
    int Sequence() const { return m_sequence; }
    int Direction() const { return m_direction; }
    int32_t RequestId() const { return m_requestId; }
    int32_t RecordId() const { return m_recordId; }
    int Answered() const { return m_answered; }
    int Duration() const { return m_duration; }
    bool HasEnded() const { return m_ended; }
    QString RecordingFile() const { return m_recordFile; }
    int ContactBook() const { return m_book; }
    int32_t ContactId() const { return m_contactId; }
    QStringList CallTypes() const { return m_callTypes; }
    QStringList Phrases() const { return m_phrases; }
    CReportCtrl* History() const { return m_history; }

protected:
    bool event(QEvent* e) override;
    void reject() override;

private:
    void Lookup();
    void SendLookup();
    void ApplyFlags();
    void UpdateTitle();
    void ReadFields();
    void WriteFields();
    void WriteContact();
    void ApplyChosenGroup(int userId);
    void OpenMenuAtButton(QMenu* menu, QPushButton* button);
    QString RecordFolder() const;
    CAdoRecordSet* RecordSet();

    QPointer<CMainFrame> m_frame;
    platform::WindowTimers* m_timers = nullptr;
    std::unique_ptr<CAdoRecordSet> m_rs;

    // The call.
    QString m_number;
    int m_sequence = 1;
    int m_direction = 0;
    int m_source = 0;
    int32_t m_requestId = 0;
    SYSTEMTIME m_callTime{};
    int m_answered = 0;
    bool m_started = false;
    bool m_ended = false;
    uint32_t m_startTick = 0;
    bool m_hasStartTick = false;
    int m_duration = 0;
    bool m_recording = false;
    bool m_recordingStopped = false;
    QString m_recordFile;
    int32_t m_recordId = 0;
    bool m_storePending = false;   // a record was sent and neither its reply nor timer 8 came yet
    bool m_includeDetails = false;

    // The contact and the call's details.
    int m_book = -1;
    int32_t m_contactId = 0;
    QString m_groupCode;
    int m_groupUserId = 0;
    calls::CallerContact m_contact;
    QString m_region;
    QString m_location;
    QString m_callType;
    QString m_callNotes;
    QStringList m_callTypes;
    QStringList m_phrases;
    bool m_contactEditable = true;
    bool m_detailsEditable = true;
    bool m_quickReplyAllowed = true;
    bool m_newContact = false;
    bool m_saveNewAllowed = false;
    bool m_contactModified = false;
    bool m_callModified = false;

    // Controls.
    QLineEdit* m_numberEdit = nullptr;
    QLineEdit* m_timeEdit = nullptr;
    QLineEdit* m_regionEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_companyEdit = nullptr;
    QLineEdit* m_jobEdit = nullptr;
    QLineEdit* m_mobileEdit = nullptr;
    QLineEdit* m_telEdit = nullptr;
    QLineEdit* m_locationEdit = nullptr;
    QPlainTextEdit* m_contactNotesEdit = nullptr;
    QLineEdit* m_callTypeEdit = nullptr;
    QPlainTextEdit* m_callNotesEdit = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_directionLabel = nullptr;
    CReportCtrl* m_history = nullptr;
    QPushButton* m_chooseGroup = nullptr;
    QPushButton* m_chooseType = nullptr;
    QPushButton* m_quickReply = nullptr;
    QCheckBox* m_saveNew = nullptr;
};
