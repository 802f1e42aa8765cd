#pragma once
// The fax send list (dialog 311): a modeless window the function tree keeps for the whole
// run. The user gathers the recipients of one fax (typed numbers, the recipient editor,
// drops of address entries, the tree's commands, the import wizard), gives it a title, up to
// five attachments and a send time. New rows go on top. Every number is checked as a fax
// number, asked about when it is in the local blacklist or already in the list, and mirrored
// in table faxsendtemp.
#include "faxmms/ui/MediaSendList.h"

#include <array>

class QFile;
namespace dispatch {
struct ReplyBlock;
}

class DLG_SendFax : public MediaSendList {
    Q_OBJECT
public:
    enum : int {
        IDD = 311,
        IDC_STATE = 1634,
        IDC_DY = 1635,
        IDC_DATE = 1638,
        IDC_TIME = 1639,
        IDC_FILE1 = 1620,   // attachment k: edit 1620 + 2(k-1), button 1621 + 2(k-1)
        IDC_BROWSE1 = 1621,
        IDC_BUTTON_GROUP = 1646,
    };
    static constexpr int kAttachments = 5;
    static constexpr qint64 kMaxAttachmentBytes = 4194304;
    static constexpr int kTitleChars = 60;
    static constexpr int kTypedFieldChars = 63;
    // The new run after a time-out.
    enum : unsigned { TIMER_RESEND = 12 };

    explicit DLG_SendFax(QWidget* owner = nullptr);
    ~DLG_SendFax() override;

    // Keeps the main frame (rights, blocked numbers, database) and runs the set-up.
    void SetMainFrame(CMainFrame* frame);

    // ---- ISendList.
    int AddRecipients(int count, const RecipientRecord* entries) override;
    int LoadList(int boxId) override;
    int NewList() override;
    bool IsTaskMode() const override { return false; }
    int QuerySaveList() override;

    // ---- Rows.
    // Row below 0 adds the entry on top; a row index changes that row.
    void AddRecipient(RecipientRecord record, int row) override;
    int OnDropRecipients(const QMimeData* data) override;
    void OnAddNumbers();
    void SetEditing(bool on) override;
    void OnCommand(int id) { OnListCommand(id); }
    void OnListKey(int key) override;
    // The row menu as it would open now (the caller owns it); null while sent or sending.
    QMenu* BuildContextMenu() override;
    // Attachment k (1..5): the file chooser, then the checks.
    void OnChooseAttachment(int k);
    // The part of a path after its last "\" or "/", as the attachment edits show it.
    QString AttachmentPath(int k) const { return k >= 1 && k <= kAttachments ? m_paths[size_t(k - 1)] : QString(); }

    // ---- Saved lists (tables faxbox and faxitem).
    int SaveList(int force) override;

    // ---- The run.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body) override;
    int FaxFileId() const { return m_fileId; }

    // ---- State.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    bool AttachmentsChanged() const { return m_attachmentsChanged; }
    void SetSent(bool sent);
    bool RunFlag() const { return m_runFlag; }
    // The mirror table on the database in use now.
    using MediaSendList::Mirror;

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Return in the numbers box adds its numbers and goes no further.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void InitControls();
    void SetupOnce();
    void OnInitDialog();
    void OnScheduleClicked() override;
    void OnAdd() override;
    void OnModify() override;
    bool ClearAll() override;
    void OnImport() override;
    void OnExport() override;
    bool Right() const;
    int RequestFileId() override;
    int UploadNextChunk() override;
    int SubmitNextBatch() override;
    void ResetUpload() override;
    void MarkUploadCurrent() override { m_attachmentsChanged = false; }
    void MarkListPagesStale() override;
    void CloseAttachment();

    QGroupBox* m_buttonGroup = nullptr;
    std::array<QLineEdit*, kAttachments> m_files{};
    std::array<QPushButton*, kAttachments> m_browse{};

    bool m_setUp = false;
    bool m_attachmentsChanged = false;
    std::array<QString, kAttachments> m_paths;

    // The upload.
    int m_nextAttachment = 1;
    int m_uploaded = 0;
    std::unique_ptr<QFile> m_file;   // the attachment being uploaded
    int m_fileAttachment = 0;
    qint64 m_fileLength = 0;
    qint64 m_bytesSent = 0;
};

namespace faxmms {
// Puts DLG_SendFax in the place of the fax list's placeholder.
void RegisterFaxSendList();
}
