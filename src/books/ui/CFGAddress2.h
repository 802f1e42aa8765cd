#pragma once
// The public address book's page (page 34): the contacts of one group of gaddress, the local
// copy of the book the server keeps. Mobile numbers are listed masked for an account with
// hidden numbers; a row whose request is pending shows the lock image.
#include "shell/postlogin/GAddressRecord.h"
#include "shell/sendlist/RecipientRecord.h"
#include "books/ui/BookPage.h"
#include "platform/WindowMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>

#include <array>
#include <functional>
#include <vector>

class CFuncView;
class DLG_GetUser;
class QMenu;
struct GroupRecord;

class CFGAddress2 : public CBookPage {
    Q_OBJECT
public:
    enum : int { IDD = 295, IDC_LIST = 1570 };
    static inline const QString kFullText =
        QStringLiteral("你的公用通讯录容量已达上限，不能继续添加，请联系服务提供商！");

    explicit CFGAddress2(QWidget* parent = nullptr);
    ~CFGAddress2() override;

    // Lists the contacts of the group whose row has this UserID (-1, or any value of 0 or less:
    // those without a group).
    // False when the group row cannot be read (the list stays empty).
    bool ShowGroup(int userId) override;

    // True when the book is full: every row of gaddress, groups too, counted against the
    // account's capacity (0 refuses every addition). With `showMessage` the user is told.
    bool CheckCapacity(bool showMessage);

    // Sends a new contact to the server as 2097 (UserID 0, UserType "1", the current group's
    // code, now), or hands it to the sender set with SetContactSender. Refused (false, nothing
    // sent) when the book is full or the request cannot go out; the caller then keeps what was
    // typed.
    bool AddContact(const GAddressRecord& record);
    using ContactSender = std::function<bool(CFGAddress2& page, const GAddressRecord& record)>;
    static void SetContactSender(ContactSender sender);

    // Gives a row the lock image while a request about it is pending, or its own image again.
    bool SetRowLocked(int row, bool locked);
    bool IsRowLocked(int row) const;

    // The account's capacity and hidden-number state (the main frame's; 500 and shown without one).
    int Capacity() const;

    // ---- Changes asked of the server (their replies change gaddress and the list).
    static inline const QString kLockedText = QStringLiteral("正录被锁定，请等待服务器返回后再操作!");
    static inline const QString kContactGoneText =
        QStringLiteral("该联系人已不在列表中（已被删除或列表已重新载入），修改未发送！");
    static inline const QString kLockedCaption = QStringLiteral("锁定中");
    // Where requests go (the main frame's SendRequest unless set, e.g. by tests).
    using RequestSender = std::function<bool(uint32_t code, QByteArray body)>;
    static void SetRequestSender(RequestSender sender);
    // Registers the page's reply handler and the contact editor's add with the main frame.
    void AttachServer();

    // A locked row shows the lock message and gives true.
    bool RefuseLocked(int row);
    // Locks the row and sends 2096 with the edited contact; false when the row is locked.
    bool SendModify(int row, const GAddressRecord& edited);
    // Asks "确实要删除选中的用户吗？"; on Yes locks every selected row and sends 44.
    bool DeleteSelected();
    // The contacts (UserType '1') whose switched-on fields contain `text` literally, in the
    // current group or the whole book; tells the user when none is found. Returns the rows.
    enum FindField : unsigned {
        FIND_NAME = 1, FIND_NICKNAME = 2, FIND_SEX = 4, FIND_LTD = 8, FIND_JOB = 16, FIND_TEL = 32,
        FIND_MOBILE = 64, FIND_EMAIL = 128, FIND_BZ = 256, FIND_ALL = 511
    };
    int Search(const QString& text, unsigned fields, bool wholeBook) { return SearchContacts(text, fields, wholeBook); }
    // Copy and cut keep the selected contacts; false when nothing was kept.
    bool CopySelected(bool cut);
    int CopyBufferCount() const { return int(m_copyBuffer.size()); }
    bool IsCut() const { return m_cut; }
    // Sends 49 into the current group; false when refused (nothing sent).
    bool Paste();
    // The reply handler: 1 for 2096, 2097, 44, 45, 49; 0 otherwise (29 and 43 ignored).
    int OnServerReply(uint32_t code, QByteArrayView body);

    // ---- Runs: many rows sent one at a time, each after the reply to the previous one,
    // behind a modal progress that Esc ends (later replies are then handled as single ones).
    static inline const QString kImportTitle = QStringLiteral("正在导入地址本,请稍候...");
    static inline const QString kUploadTitle = QStringLiteral("正在上传地址本,请稍候...");
    // Sends the rows as new contacts of the current group; returns when the progress has
    // closed, after telling the user how many were stored.
    void RunImport(const QList<GAddressRecord>& records);
    void SendNextImportRow();
    // A personal group (its row of paddress, groups and contacts below it) into a new top-level
    // public group; the run starts with the reply naming the new group. False when nothing was
    // sent (full, no rows, or the user said No).
    bool UploadPersonalGroup(const GroupRecord& group);
    // Replaces the account's part of the book by the rows of a backup file the user chooses.
    bool RestoreBook();
    void UploadNextRecord();
    // The name a personal group gets in the public book: itself, or followed by the smallest
    // number from 1 to 99 that no top-level public group starting with it bears.
    QString PublicNameFor(const QString& name);
    bool IsRunActive() const { return m_runRunning || m_importRunning; }
    bool IsUploadPending() const { return m_runMode != RunMode::None; }
    DLG_GetUser* RunProgress() const { return m_progress; }
    // The rows sent or skipped of the upload or restore that runs, and its total.
    int RunHandled() const { return m_runHandled; }
    int RunTotal() const { return m_runTotal; }

    // ---- Commands of the list's menu, its keys, the double-click and the function tree.
    enum Command : int {
        ID_ADD = 1525, ID_ADD_GROUP = 1526, ID_MODIFY = 1527, ID_DELETE = 1528, ID_FIND = 1529,
        ID_SEND_SMS = 1531, ID_SEND_FAX = 1532, ID_SEND_MMS = 1533, ID_IMPORT = 1534, ID_EXPORT = 1535,
        ID_REFRESH = 1536, ID_MESSAGE_LOG = 1537, ID_COPY = 1349, ID_CUT = 1350, ID_PASTE = 1351,
        ID_RESTORE = 6166,
    };
    void OnCommand(int id);
    // The context menu for the selection as it stands (the caller owns it); null without the
    // public-book right.
    QMenu* BuildContextMenu();
    void OnListKey(int key);
    void OnAddContacts();
    void OnAddGroup();
    void OnModify();
    // 0 SMS, 1 fax, 2 MMS: the selected contacts into that send list.
    void SendToList(int kind);
    void OnImport();
    void OnExport();
    void OnMessageLog();
    void OnCallLog();
    void OnBeginDrag() override;
    // The tree's public-book commands run here.
    void AttachTree(CFuncView* tree);

protected:
    bool MaskNumbers() const override;

private:
    bool Send(uint32_t code, QByteArray body);
    bool SendAdd(const GAddressRecord& contact);
    bool ValidListRow(int row) const;
    int32_t CorpId() const;
    int RowOfUser(int row, int32_t userId) const;
    void RewriteRow(int row, const GAddressRecord& record);
    int AppendContactRow(const GAddressRecord& record);
    void OnModifyReply(QByteArrayView body);
    void OnAddReply(QByteArrayView body);
    void OnDeleteReply(QByteArrayView body);
    void OnGroupReply(QByteArrayView body);
    void OnPasteReply(QByteArrayView body);

    bool HasRight(uint32_t right, bool show) const;

    // Runs.
    enum class RunMode { None, Upload, Restore };
    bool StoreReplyRow(const GAddressRecord& record);
    int RowCount();
    DLG_GetUser* Progress(const QString& title);
    // Asks `question` (its %1 the row count less `notCounted`); on Yes keeps the rows for a run.
    bool TakeRunRows(QList<GAddressRecord> rows, const QString& question, int notCounted, RunMode mode);
    void StartRowRun();
    void EndRowRun();
    void RecodeRow(GAddressRecord& row) const;
    void AfterRowReply();
    void OnRestoreCleared();
    // A run's rows are kept as their replies come and written in one transaction at least
    // once a second and at its end (a commit per reply would flush the disk for every row).
    // Each write begins and commits within the reply that makes it: no transaction stays open
    // while the run's progress window waits for the next reply.
    void BeginRunBatch();
    void MoveProgress(int total, int done);
    // Writes what the run still keeps and tells the user of rows it could not store.
    void EndRunBatch();
    void FlushRunRows();
    // Rows the server took that the local book could not store (another connection's lock, a
    // full or unwritable disk): told at once outside a run, at its end within one.
    void NoteUnstored(int rows, const QString& reason);
    void ReportUnstored();

    RunMode m_runMode = RunMode::None;
    bool m_awaitFirstGroup = false;   // the upload's new top-level group is awaited
    bool m_restoreClearPending = false;
    bool m_runRunning = false;        // rows of an upload or restore going out
    QList<GAddressRecord> m_runRows;
    int m_runCursor = 0;
    int m_runHandled = 0;
    int m_runTotal = 0;
    int32_t m_personalUserId = 0;
    QString m_personalCode;
    QString m_publicCode;             // the upload's new group, or the restore's root
    bool m_importRunning = false;
    bool m_importEnded = false;
    QList<GAddressRecord> m_importRows;
    int m_importSent = 0;
    int m_importReplies = 0;
    int m_importStored = 0;
    int m_rowCount = -1;              // gaddress rows counted once per run, then kept; -1 outside runs
    DLG_GetUser* m_progress = nullptr;
    bool m_runBatching = false;
    QList<GAddressRecord> m_runPending;   // stored by the server, not yet written here
    QElapsedTimer m_commitClock;
    int m_unstoredRows = 0;
    QString m_unstoredReason;
    QElapsedTimer m_progressClock;

    QList<GAddressRecord> m_copyBuffer;   // the contacts copied or cut, whole
    bool m_cut = false;
    int m_copySourceUserId = 0;
    QString m_copySourceCode;
};
