#pragma once
// The MMS send list (dialog 322), a modeless window the function tree keeps for the whole
// run. Its left half is the MMS editor: the title, up to 20 frames with their display times,
// the picture or video clip, sound and text of each frame, a preview of the current frame
// inside a telephone picture, sound playback, a slideshow, and ".mms" files saved and opened.
// The recipient half on the right: the rows (typed, pasted, dropped, imported, handed in by
// the tree), checked against the local blacklist and duplicates, mirrored in mmssendtemp, and
// the task mode that sends up to 100 rows, number files and public-book groups among them.
#include "faxmms/FaxSendTemp.h"
#include "faxmms/MediaSubmit.h"
#include "faxmms/mms/MmsFile.h"
#include "faxmms/mms/MmsStore.h"
#include "faxmms/mms/ui/CDXGraph.h"
#include "platform/SystemTime.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "transfer/import/ImportRecords.h"

#include <optional>

class CMmsHtmlCtrl;
class CPictureCtrl;
class QComboBox;
class QLabel;
class QSlider;
class VeskButton;
namespace dispatch {
struct ReplyBlock;
}

class DLG_SendMms : public SendListDialog, public IImportSink, public faxmms::ISubmitRows {
    Q_OBJECT
public:
    enum : int {
        IDD = 322,
        IDC_FIELDS_GROUP = 1641,
        IDC_TITLE = 1648,
        IDC_OPEN_FILE = 1649,
        IDC_SAVE_FILE = 1650,
        IDC_PREVIEW = 1661,
        IDC_FRAMES = 1663,
        IDC_FRAME_MENU = 1664,
        IDC_SECONDS = 1665,
        IDC_ADD = 1666,
        IDC_DELETE = 1667,
        IDC_PICTURE = 1668,
        IDC_SIZE = 1669,
        IDC_CLEAR = 1670,
        IDC_MMS_ID = 1671,
        IDC_PHONE = 1674,
        IDC_SLIDESHOW = 1675,
        IDC_NEXT = 1676,
        IDC_PREVIOUS = 1677,
        IDC_SOUND_BUTTON = 1678,
        IDC_SLIDER = 1679,
        IDC_SOUND_TIME = 1680,
        IDC_SOUND = 1109,
        IDC_TEXT = 1110,
        // The recipient half and the top.
        IDC_SEND = 1630,
        IDC_RESEND = 1631,
        IDC_NEW = 1632,
        IDC_SAVE = 1633,
        IDC_FILLER = 1636,
        IDC_SCHEDULE = 1637,
        IDC_DUPLICATES = 1640,
        IDC_LIST = 1642,
        IDC_LIST_GROUP = 1643,
        IDC_NUMBERS = 1644,
        IDC_ADD_NUMBERS = 1645,
        IDC_LOG = 1647,
        IDC_TEMPLATES = 1651,
        IDC_TASK = 1712,
        IDC_MATERIALS = 1773,
        IDC_DATE = 1774,
        IDC_TIME = 1775,
        IDC_REPORT = 1116,
    };
    enum : int {
        ID_ADD_USER = 1344,
        ID_MODIFY = 1345,
        ID_DELETE_ROWS = 1346,
        ID_CLEAR_ROWS = 1347,
        ID_IMPORT = 1348,
        ID_EXPORT = 1349,
        ID_REFRESH = 1350,
        ID_PASTE = 1494,
    };
    static constexpr int kTaskRows = 100;
    enum : int {
        ID_INSERT_FIRST = 1444,
        ID_APPEND = 1445,
        ID_INSERT_BEFORE = 1446,
        ID_INSERT_AFTER = 1447,
        ID_DELETE_FRAME = 1448,
        ID_PICTURE_INSERT = 1474,
        ID_PICTURE_REPLACE = 1475,
        ID_PICTURE_DELETE = 1476,
        ID_SOUND_INSERT = 1484,
        ID_SOUND_REPLACE = 1485,
        ID_SOUND_DELETE = 1486,
    };
    enum : unsigned { TIMER_SECONDS = 12, TIMER_SOUND = 20, TIMER_SLIDESHOW = 21 };
    // Timers of a run: the reply time-out, the start, the next batch at speed level 0, the new
    // run after a time-out.
    enum : unsigned { TIMER_TIMEOUT = 1, TIMER_START = 10, TIMER_NEXT_BATCH = 11, TIMER_RESEND = 13 };
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr int kStartDelayMs = 200;
    static constexpr int kNextBatchMs = 1000;
    static constexpr int kResendDelayMs = 2000;
    // Stages of a run.
    enum : int { STAGE_FILE_ID = 0, STAGE_UPLOAD = 1, STAGE_SUBMIT = 2, STAGE_STOP = 20 };
    static constexpr int kDefaultFrameMs = 10000;

    explicit DLG_SendMms(QWidget* owner = nullptr);
    ~DLG_SendMms() override;

    // The frame holds the account's maximum MMS size (login extension +96, in KiB).
    // Also sets the rights-dependent state of the recipient controls.
    void SetMainFrame(CMainFrame* frame);
    qint64 MaxMmsBytes() const;

    // ---- ISendList.
    int AddRecipients(int count, const RecipientRecord* entries) override;
    int ResendList(int boxId) override;
    int LoadList(int boxId) override;
    int NewList() override;
    int RowCount() const override { return SendListDialog::RowCount(); }
    bool IsTaskMode() const override;
    int QuerySaveList() override;
    bool OnUserDrop(const QMimeData* data) override { return OnDropRecipients(data) != 0; }

    // ---- Rows.
    // Row below 0 appends the entry; a row index changes that row.
    void AddRecipient(RecipientRecord record, int row) override;
    void ImportRecipient(const RecipientRecord& record, int row) override { AddRecipient(record, row); }
    int OnDropRecipients(const QMimeData* data);
    // The numbers typed into 1644, and those of the clipboard's text.
    void OnAddNumbers();
    void OnPasteNumbers();
    RecipientRecord ReadRow(int row) const override;
    void SetStateText(int row, const QString& text) override;
    // The task box clicked (its check state already changed).
    void OnTaskMode();
    void OnListCommand(int id);
    void OnListKey(int key) override;
    // The row menu as it would open now (the caller owns it); null while sent or sending.
    QMenu* BuildContextMenu() override;
    bool IsSent() const { return m_sent; }
    void SetSent(bool sent) { m_sent = sent; }
    void SetSending(bool sending) { m_sending = sending; }

    // ---- Saved lists (tables mmsbox and mmsitem).
    // 1 when saved or nothing needed saving, 0 when refused.
    int SaveList(int force);
    int GetLoadedBoxId() const { return m_boxId; }
    // Waits for the row writer and gives the rows the ItemIDs they were saved under.
    void FinishItemsSave();
    // Clears the run flag: waits for the row writer, and the status worker writes what is
    // still queued before it ends.
    void StopStatusThread() override;

    // ---- The run.
    void OnSendButton();
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    // The reply time-out (60 s; shorter in tests).
    void SetReplyTimeout(int ms) { m_timeoutMs = ms; }
    faxmms::FaxStatusWriter& Statuses() { return m_statuses; }
    int Stage() const { return m_stage; }
    const faxmms::RunCounters& Counters() const { return m_counters; }

    // ---- The MMS.
    faxmms::MmsContent& Mms() { return m_mms; }
    // Builds the blob from the editor (title and size checked); 1 with `length` set, or 0
    // after a message.
    int BuildMmsBlob(qint64& length);
    // Empties the MMS to one blank frame; sets neither changed flag.
    void ClearMms();
    // Reads a blob (a stored row passes its mmSize); a failed read leaves one empty frame.
    bool ReadMmsBlob(QByteArrayView blob, std::optional<qint64> rowSize = std::nullopt);
    void OnOpenMmsFile();
    void OnSaveMmsFile();

    // ---- Editor commands and refreshes.
    void OnCommand(int id);
    void OnSelectFrame(int index);
    void OnEditText();
    void OnSoundButton();
    void OnSlider(int value);
    void OnSlideshow();
    void OnNextFrame();
    void OnPreviousFrame();
    void OnTimer(unsigned id) override;
    void ShowFrameControls();
    void UpdateSizeLabel();
    void ShowFramePreview();
    // The frame, picture and sound menus as they would open now (the caller owns them).
    QMenu* BuildFrameMenu();
    QMenu* BuildPictureMenu();
    QMenu* BuildSoundMenu();
    // The editing controls (cleared while a slideshow runs).
    void SetEditing(bool on);
    bool IsEditing() const { return m_editing; }

    // ---- State.
    bool IsListChanged() const { return m_listChanged; }
    bool IsContentChanged() const { return m_contentChanged; }
    void SetChanged(bool list, bool content)
    {
        m_listChanged = list;
        m_contentChanged = content;
    }
    bool IsSoundPlaying() const { return m_soundPlaying; }
    bool IsSlideshow() const { return m_slideshow; }
    QString SoundFile() const { return m_soundFile; }
    faxmms::CDXGraph* Player() const { return m_player.get(); }
    CMmsHtmlCtrl* Preview() const { return m_preview; }
    int FileId() const { return m_fileId; }
    // The scale of the dialog's measures: logical DPI / 96, or 1 outside 0.2..3.
    static double ScaleFactor(double logicalDpi);

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void InitControls();
    void PlaceControls();
    void FrameOperation(int id);
    // Insert, replace and delete of one slot's media, greyed by whether the frame has it.
    QMenu* BuildMediaMenu(int slot, int firstId, const QString& what);
    void ChooseMedia(bool picture);
    void DeleteMedia(bool picture);
    void ReleasePlayer();
    void StartSoundAndTiming();
    void ShowSoundLength();
    void StopSlideshow();
    void SetSeconds(const QString& text);
    void SetLinkText(QLabel* link, const QString& text);
    void MarkChanged();
    void InitRecipientControls();
    void PlaceRecipientControls(double right, double top, double bottom);
    void OnRecipientsSetup();
    void OnScheduleClicked();
    bool Right(int right) const;
    CMainFrame* Frame() const override;
    faxmms::FaxSendTemp& Mirror();
    void AddMany(const RecipientRecord* entries, size_t count);
    void AddNumbersOf(QStringView text);
    void WarnTaskLimit();
    void OnAddUser();
    void OnModify();
    void OnDeleteRows(bool all);
    void OnImport();
    void OnExport();
    void EmptyRows();
    // The answer No to the save question and a new list: editing on, schedule off, rows and
    // mirror emptied, title empty, flags and the file id cleared.
    void ResetList();
    void SetPickersToNow();
    void ShowFileId();
    faxmms::FaxDatabaseFile WorkerFile() const;
    void StartItemsSave(bool replace);
    void ApplyPendingIds();
    void OnResendButton();
    void OnSaveButton();
    int RunStage();
    int RequestMmsFileId();
    int UploadNextChunk();
    int SubmitNextBatch();
    int SubmitTask();
    void StopSending();
    void MarkMmsPagesStale();
    void Send(uint32_t code, QByteArray body);
    void ConnectRunControls();
    void RegisterReplies(CMainFrame* frame);
    void OnRunTimer(unsigned id);
    int CorpId() const;
    int UserId() const;

    faxmms::MmsContent m_mms;
    std::unique_ptr<faxmms::CDXGraph> m_player;
    QString m_soundFile;
    bool m_listChanged = false;
    bool m_contentChanged = false;
    bool m_editing = true;
    bool m_soundPlaying = false;
    bool m_slideshow = false;
    bool m_initialised = false;
    bool m_filling = false;
    int m_fileId = 0;
    double m_scale = 1.0;

    QGroupBox* m_fieldsGroup = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_mmsId = nullptr;
    CPictureCtrl* m_phone = nullptr;
    CMmsHtmlCtrl* m_preview = nullptr;
    VeskButton* m_previous = nullptr;
    VeskButton* m_play = nullptr;
    VeskButton* m_next = nullptr;
    QComboBox* m_frames = nullptr;
    QComboBox* m_seconds = nullptr;
    QLabel* m_pictureLink = nullptr;
    QLabel* m_soundLink = nullptr;
    QLabel* m_textLink = nullptr;
    QPushButton* m_soundButton = nullptr;
    QLabel* m_soundTime = nullptr;
    QSlider* m_slider = nullptr;

    // The recipient half.
    faxmms::FaxSendTemp m_mirror{"mmssendtemp"};
    QCheckBox* m_task = nullptr;
    bool m_sent = false;

    // Saving: the rows are copied on this thread and written by the row writer, which hands
    // their ItemIDs back.
    int m_boxId = 0;
    bool m_runFlag = true;
    faxmms::SavedRowIds m_saved{faxmms::WriteMmsItems};
    SYSTEMTIME m_keptSchedule{};   // kept by the last save, all zero when not scheduled
    QString m_savedTitle;
    QByteArray m_savedBlob;        // the blob the last save stored
    int32_t m_savedSize = 0;       // its total media bytes

    // The run.
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_stage = STAGE_FILE_ID;
    uint32_t m_awaiting = 0;   // the code of the request in flight, 0 for none
    int m_nextRow = 0;
    faxmms::RunCounters m_counters;
    uint32_t m_startTick = 0;
    int64_t m_uploadOffset = 0;
    faxmms::FaxStatusWriter m_statuses{faxmms::WriteMmsStatuses};
};

namespace faxmms {
// Makes DLG_SendMms the tree's MMS list.
void RegisterMmsSendList();
}  // namespace faxmms
