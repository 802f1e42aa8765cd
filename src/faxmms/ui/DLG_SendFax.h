#pragma once
// The fax send list (dialog 311): a modeless window the function tree keeps for the whole
// run. The user gathers the recipients of one fax (typed numbers, the recipient editor,
// drops of address entries, the tree's commands, the import wizard), gives it a title, up to
// five attachments and a send time. New rows go on top. Every number is checked as a fax
// number, asked about when it is in the local blacklist or already in the list, and mirrored
// in table faxsendtemp.
#include "faxmms/FaxSendTemp.h"
#include "faxmms/MediaSubmit.h"
#include "faxmms/fax/FaxStore.h"
#include "platform/SystemTime.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "transfer/import/ImportRecords.h"

#include <array>

class QFile;
namespace dispatch {
struct ReplyBlock;
}

class DLG_SendFax : public SendListDialog, public IImportSink, public faxmms::ISubmitRows {
    Q_OBJECT
public:
    enum : int {
        IDD = 311,
        IDC_SEND = 1630,
        IDC_RESEND = 1631,
        IDC_NEW = 1632,
        IDC_SAVE = 1633,
        IDC_STATE = 1634,
        IDC_DY = 1635,
        IDC_FILLER = 1636,
        IDC_SCHEDULE = 1637,
        IDC_DATE = 1638,
        IDC_TIME = 1639,
        IDC_DUPLICATES = 1640,
        IDC_LOG = 1647,
        IDC_TITLE = 1648,
        IDC_FILE1 = 1620,   // attachment k: edit 1620 + 2(k-1), button 1621 + 2(k-1)
        IDC_BROWSE1 = 1621,
        IDC_NUMBERS = 1644,
        IDC_ADD_NUMBERS = 1645,
        IDC_LIST = 1642,
        IDC_REPORT = 1116,
        IDC_BUTTON_GROUP = 1646,
        IDC_FIELDS_GROUP = 1641,
        IDC_LIST_GROUP = 1643,
    };
    enum : int {
        ID_ADD = 1344,
        ID_MODIFY = 1345,
        ID_DELETE = 1346,
        ID_CLEAR = 1347,
        ID_IMPORT = 1348,
        ID_EXPORT = 1349,
        ID_REFRESH = 1350,
    };
    static constexpr int kAttachments = 5;
    static constexpr qint64 kMaxAttachmentBytes = 4194304;
    static constexpr int kTitleChars = 60;
    static constexpr int kTypedFieldChars = 63;
    // Timers: the reply time-out, the start of a run, the new run after a time-out.
    enum : unsigned { TIMER_TIMEOUT = 1, TIMER_START = 10, TIMER_RESEND = 12 };
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr int kStartDelayMs = 200;
    static constexpr int kResendDelayMs = 2000;
    // Stages of a run.
    enum : int { STAGE_FILE_ID = 0, STAGE_UPLOAD = 1, STAGE_SUBMIT = 2, STAGE_STOP = 20 };

    explicit DLG_SendFax(QWidget* owner = nullptr);
    ~DLG_SendFax() override;

    // Keeps the main frame (rights, blocked numbers, database) and runs the set-up.
    void SetMainFrame(CMainFrame* frame);

    // ---- ISendList.
    int AddRecipients(int count, const RecipientRecord* entries) override;
    int ResendList(int boxId) override;
    int LoadList(int boxId) override;
    int NewList() override;
    int RowCount() const override { return SendListDialog::RowCount(); }
    bool IsTaskMode() const override { return false; }
    int QuerySaveList() override;
    bool OnUserDrop(const QMimeData* data) override { return OnDropRecipients(data) != 0; }

    // ---- Rows.
    // Row below 0 adds the entry on top; a row index changes that row.
    void AddRecipient(RecipientRecord record, int row) override;
    void ImportRecipient(const RecipientRecord& record, int row) override { AddRecipient(record, row); }
    virtual int OnDropRecipients(const QMimeData* data);
    void OnAddNumbers();
    RecipientRecord ReadRow(int row) const override;
    void SetStateText(int row, const QString& text) override;
    void SetEditing(bool on);
    void OnCommand(int id);
    void OnListKey(int key) override;
    // The row menu as it would open now (the caller owns it); null while sent or sending.
    QMenu* BuildContextMenu() override;
    // Attachment k (1..5): the file chooser, then the checks.
    void OnChooseAttachment(int k);
    // The part of a path after its last "\" or "/", as the attachment edits show it.
    QString AttachmentPath(int k) const { return k >= 1 && k <= kAttachments ? m_paths[size_t(k - 1)] : QString(); }
    // Clears the run flag: waits for the row writer, and the status worker writes what is
    // still queued before it ends.
    void StopStatusThread() override;

    // ---- Saved lists (tables faxbox and faxitem).
    // 1 when saved or nothing needed saving, 0 when refused.
    int SaveList(int force);
    int GetLoadedBoxId() const { return m_boxId; }
    // Waits for the row writer and gives the rows the ItemIDs they were saved under.
    void FinishItemsSave();

    // ---- The run.
    void OnSendButton();
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    void OnTimer(unsigned id) override;
    // The reply time-out (60 s; shorter in tests).
    void SetReplyTimeout(int ms) { m_timeoutMs = ms; }
    faxmms::FaxStatusWriter& Statuses() { return m_statuses; }
    int FaxFileId() const { return m_faxFileId; }
    int Stage() const { return m_stage; }
    const faxmms::RunCounters& Counters() const { return m_counters; }

    // ---- State.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    bool AttachmentsChanged() const { return m_attachmentsChanged; }
    bool IsSent() const { return m_sent; }
    void SetSent(bool sent);
    void SetSending(bool sending) { m_sending = sending; }
    bool RunFlag() const { return m_runFlag; }
    // The mirror table on the database in use now.
    faxmms::FaxSendTemp& Mirror();

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void InitControls();
    void SetupOnce();
    void OnInitDialog();
    void OnScheduleClicked();
    void OnAdd();
    void OnModify();
    void OnDeleteRows(bool all);
    void OnImport();
    void OnExport();
    bool Right() const;
    void EmptyList();
    void AddMany(const RecipientRecord* entries, size_t count);
    // Steps 2 to 5 of a new list: editing on, schedule off, rows and mirror emptied, title
    // empty, flags cleared.
    void ResetList();
    void SetPickersToNow();
    faxmms::FaxDatabaseFile WorkerFile() const;
    void StartItemsSave(bool replace);
    void ApplyPendingIds();
    void OnResendButton();
    void OnSaveButton();
    int RunStage();
    int RequestFaxFileId();
    int UploadNextChunk();
    int SubmitNextBatch();
    void StopSending();
    void CloseAttachment();
    void MarkFaxPagesStale();
    void Send(uint32_t code, QByteArray body);

    faxmms::FaxSendTemp m_mirror;

    QGroupBox* m_buttonGroup = nullptr;
    QGroupBox* m_fieldsGroup = nullptr;
    QLineEdit* m_title = nullptr;
    std::array<QLineEdit*, kAttachments> m_files{};
    std::array<QPushButton*, kAttachments> m_browse{};

    bool m_setUp = false;
    bool m_runFlag = false;
    bool m_changed = false;
    bool m_attachmentsChanged = false;
    bool m_sent = false;
    int m_boxId = 0;
    int m_faxFileId = 0;
    std::array<QString, kAttachments> m_paths;

    // Saving: the rows are copied on this thread and written by the row writer; the ItemIDs
    // come back for the copy of generation m_generation (every change of rows moves it on).
    faxmms::SavedRowIds m_saved{faxmms::WriteFaxItems};
    SYSTEMTIME m_keptSchedule{};   // kept by the last save, all zero when not scheduled
    QString m_savedTitle;

    // The run.
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_stage = STAGE_FILE_ID;
    uint32_t m_awaiting = 0;   // the code of the request in flight, 0 for none
    int m_nextRow = 0;
    faxmms::RunCounters m_counters;
    uint32_t m_startTick = 0;
    int m_nextAttachment = 1;
    int m_uploaded = 0;
    std::unique_ptr<QFile> m_file;   // the attachment being uploaded
    int m_fileAttachment = 0;
    qint64 m_fileLength = 0;
    qint64 m_bytesSent = 0;
    faxmms::FaxStatusWriter m_statuses;
};

namespace faxmms {
// Puts DLG_SendFax in the place of the fax list's placeholder.
void RegisterFaxSendList();
}
