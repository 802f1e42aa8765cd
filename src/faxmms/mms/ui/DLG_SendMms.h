#pragma once
// The MMS send list (dialog 322), a modeless window the function tree keeps for the whole
// run. Its left half is the MMS editor: the title, up to 20 frames with their display times,
// the picture or video clip, sound and text of each frame, a preview of the current frame
// inside a telephone picture, sound playback, a slideshow, and ".mms" files saved and opened.
// The recipient half on the right: the rows (typed, pasted, dropped, imported, handed in by
// the tree), checked against the local blacklist and duplicates, mirrored in mmssendtemp, and
// the task mode that sends up to 100 rows, number files and public-book groups among them.
#include "faxmms/mms/MmsFile.h"
#include "faxmms/mms/MmsStore.h"
#include "faxmms/mms/ui/CDXGraph.h"
#include "faxmms/ui/MediaSendList.h"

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

class DLG_SendMms : public MediaSendList {
    Q_OBJECT
public:
    enum : int {
        IDD = 322,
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
        IDC_TEMPLATES = 1651,
        IDC_TASK = 1712,
        IDC_MATERIALS = 1773,
        IDC_DATE = 1774,
        IDC_TIME = 1775,
    };
    enum : int { ID_ADD_USER = ID_ADD, ID_DELETE_ROWS = ID_DELETE, ID_CLEAR_ROWS = ID_CLEAR };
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
    // Timers of a run: the next batch at speed level 0, the new run after a time-out.
    enum : unsigned { TIMER_NEXT_BATCH = 11, TIMER_RESEND = 13 };
    static constexpr int kNextBatchMs = 1000;
    static constexpr int kDefaultFrameMs = 10000;

    explicit DLG_SendMms(QWidget* owner = nullptr);
    ~DLG_SendMms() override;

    // The frame holds the account's maximum MMS size (login extension +96, in KiB).
    // Also sets the rights-dependent state of the recipient controls.
    void SetMainFrame(CMainFrame* frame);
    qint64 MaxMmsBytes() const;

    // ---- ISendList.
    int AddRecipients(int count, const RecipientRecord* entries) override;
    int LoadList(int boxId) override;
    int NewList() override;
    bool IsTaskMode() const override;
    int QuerySaveList() override;

    // ---- Rows.
    // Row below 0 appends the entry; a row index changes that row.
    void AddRecipient(RecipientRecord record, int row) override;
    int OnDropRecipients(const QMimeData* data) override;
    // The numbers typed into 1644, and those of the clipboard's text.
    void OnAddNumbers();
    void OnPasteNumbers() override;
    // The task box clicked (its check state already changed).
    void OnTaskMode();
    void OnListKey(int key) override;
    // The row menu as it would open now (the caller owns it); null while sent or sending.
    QMenu* BuildContextMenu() override;
    void SetSent(bool sent) { m_sent = sent; }

    // ---- Saved lists (tables mmsbox and mmsitem).
    int SaveList(int force) override;

    // ---- The run.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body) override;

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
    void SetEditing(bool on) override;
    bool IsEditing() const { return m_editing; }

    // ---- State.
    bool IsListChanged() const { return m_changed; }
    bool IsContentChanged() const { return m_contentChanged; }
    void SetChanged(bool list, bool content)
    {
        m_changed = list;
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
    void OnScheduleClicked() override;
    bool Right(int right) const;
    CMainFrame* Frame() const override;
    void AddNumbersOf(QStringView text);
    void WarnTaskLimit();
    void OnAdd() override;
    void OnModify() override;
    void OnImport() override;
    void OnExport() override;
    bool RoomForRow() override;
    void ShowFileId() override;
    int RequestFileId() override;
    int UploadNextChunk() override;
    int SubmitNextBatch() override;
    int SubmitTask();
    void ResetUpload() override;
    void ResetOwnState() override { m_contentChanged = false; }
    void MarkUploadCurrent() override { m_contentChanged = false; }
    void OnResendLoaded() override;
    bool CheckBeforeSend() override;
    void MarkListPagesStale() override;
    void RegisterReplies(CMainFrame* frame);

    faxmms::MmsContent m_mms;
    std::unique_ptr<faxmms::CDXGraph> m_player;
    QString m_soundFile;
    bool m_contentChanged = false;
    bool m_editing = true;
    bool m_soundPlaying = false;
    bool m_slideshow = false;
    bool m_initialised = false;
    bool m_filling = false;
    double m_scale = 1.0;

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
    QCheckBox* m_task = nullptr;

    // The last save's MMS, as the run uploads it.
    QByteArray m_savedBlob;        // the blob the last save stored
    int32_t m_savedSize = 0;       // its total media bytes
    int64_t m_uploadOffset = 0;
};

namespace faxmms {
// Makes DLG_SendMms the tree's MMS list.
void RegisterMmsSendList();
}  // namespace faxmms
