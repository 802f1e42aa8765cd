#pragma once
// What the fax and MMS send lists do alike on top of the send-list window: the rows mirrored
// in their temp table, the saved box with its rows written on the row writer and their
// ItemIDs taken back, loading and resending boxes, and the run: the file id, the upload, the
// batches, the replies, the time-out and its resend, and the results handed to the status
// worker. Each list keeps its record, its requests, its columns and its texts.
#include "faxmms/FaxSendTemp.h"
#include "faxmms/MediaSubmit.h"
#include "faxmms/fax/FaxStore.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "shell/sendlist/DeferredRows.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "shell/sendlist/ui/SendListSteps.h"
#include "transfer/import/ImportRecords.h"

#include <QSet>

#include <deque>
#include <optional>
#include <vector>

class CAdoConnection;
class QMimeData;

class MediaSendList : public SendListDialog, public IImportSink, public faxmms::ISubmitRows {
    Q_OBJECT
public:
    enum : int {
        IDC_SEND = 1630,
        IDC_RESEND = 1631,
        IDC_NEW = 1632,
        IDC_SAVE = 1633,
        IDC_FILLER = 1636,
        IDC_FIELDS_GROUP = 1641,
        IDC_SCHEDULE = 1637,
        IDC_DUPLICATES = 1640,
        IDC_LIST = 1642,
        IDC_LIST_GROUP = 1643,
        IDC_NUMBERS = 1644,
        IDC_ADD_NUMBERS = 1645,
        IDC_LOG = 1647,
        IDC_TITLE = 1648,
        IDC_REPORT = 1116,
    };
    // Commands of the row menu and keys.
    enum : int {
        ID_ADD = 1344,
        ID_MODIFY = 1345,
        ID_DELETE = 1346,
        ID_CLEAR = 1347,
        ID_IMPORT = 1348,
        ID_EXPORT = 1349,
        ID_REFRESH = 1350,
        ID_PASTE = 1494,
    };
    // The commands, with or without the paste.
    static RowCommands RowIds(bool paste);
    // Timers of a run: the reply time-out and its start (each list has its resend timer).
    enum : unsigned { TIMER_TIMEOUT = 1, TIMER_START = 10 };
    static constexpr int kDefaultTimeoutMs = 60000;
    static constexpr int kStartDelayMs = 200;
    static constexpr int kResendDelayMs = 2000;
    // Stages of a run.
    enum : int { STAGE_FILE_ID = 0, STAGE_UPLOAD = 1, STAGE_SUBMIT = 2, STAGE_STOP = 20 };

    // ---- ISendList.
    int ResendList(int boxId) override;
    int RowCount() const override { return SendListDialog::RowCount(); }
    bool OnUserDrop(const QMimeData* data) override { return OnDropRecipients(data) != 0; }
    void ImportRecipient(const RecipientRecord& record, int row) override { AddRecipient(record, row); }
    // A block of imported rows goes in as one batch of the mirror. Behind another program's lock
    // the block waits once, the import's progress window live: when the user stops the import
    // meanwhile, the rows of the block that are not in the mirror go from the list again.
    void ImportRecipients(const RecipientRecord* rows, size_t count, const ImportWait& wait) override;
    virtual int OnDropRecipients(const QMimeData* data) = 0;
    void SetStateText(int row, const QString& text) override;
    RecipientRecord ReadRow(int row) const override;
    int RowOf(int32_t itemId) override { return m_rowsById.Find(m_list, itemId); }
    // A command of the row menu or keys.
    void OnListCommand(int id);
    virtual void OnPasteNumbers() {}

    // 1 when saved or nothing needed saving, 0 when refused.
    virtual int SaveList(int force) = 0;
    int GetLoadedBoxId() const { return m_boxId; }
    // Clears the run flag: waits for the row writer, and the status worker writes what is
    // still queued before it ends.
    void StopStatusThread() override;
    // The closing main window's steps (ISendList).
    size_t UnstoredResults() const override { return m_statuses.Pending(); }
    void EndThreadsSoon() override;
    bool ThreadsEnded() const override { return m_statuses.HasEnded() && m_saved.HasEnded(); }
    size_t AwaitedAnswers() const override { return NumbersUnanswered(true); }
    size_t UnansweredNumbers() const override { return NumbersUnanswered(false); }
    size_t FinishThreads(QString* why) override;
    void RestartThreads() override;
    virtual void SetEditing(bool on) = 0;
    bool IsSent() const { return m_sent; }
    void SetSending(bool sending) { m_sending = sending; }

    // ---- The run.
    void OnSendButton();
    void OnTimer(unsigned id) override;
    // The reply time-out (60 s; shorter in tests).
    void SetReplyTimeout(int ms) { m_timeoutMs = ms; }
    faxmms::FaxStatusWriter& Statuses() { return m_statuses; }
    int Stage() const { return m_stage; }
    const faxmms::RunCounters& Counters() const { return m_counters; }

protected:
    // `kind` names what the list sends ("传真", "彩信"), `numberWord` its number column;
    // `numberColumn` and `stateColumn` are the columns of the number and the row state.
    struct Kind {
        faxmms::MediaKind media;
        const char16_t* kind;
        const char16_t* numberWord;
        int numberColumn, stateColumn;
        unsigned resendTimer;
        const char* mirrorTable;
        faxmms::ItemsBatchWriter writeItems;
        faxmms::StatusBatchWriter writeStatuses;
        const char16_t* doneText;   // all went: %1 items submitted, %2 seconds, %3 the summary
    };
    // The list of `media` (dialog `idd`) with its resend timer.
    MediaSendList(QWidget* owner, int idd, faxmms::MediaKind media, unsigned resendTimer);

    faxmms::FaxSendTemp& Mirror();
    // The mirror holds the rows added so far before a question is asked.
    void BeforeAddQuestion() override { m_mirror.PauseBatch(); }
    faxmms::FaxDatabaseFile WorkerFile() const;

    // ---- Rows.
    // Adds `name` and `number` as a new row (on top or at the end) after the blacklist and
    // duplicate questions, or renames row `row`; the row, or -1 when nothing was added.
    int PlaceRow(int row, bool onTop, const QString& name, const QString& number);
    // Whether a new row may be added (after the questions).
    virtual bool RoomForRow() { return true; }
    // The row's ItemID and the list changed, once its columns are written.
    void EndRow(int row, const RecipientRecord& r);
    // With m_preloadBulk the blacklist of a bulk add is read once.
    void AddMany(const RecipientRecord* entries, size_t count);
    // The same without showing them: the entries and their mirror as one batch, until `stopped`
    // holds; whether the mirror took them.
    bool AddBatch(const RecipientRecord* entries, size_t count, const std::function<bool()>& stopped = {});
    // The checks before entries are added; false with `result` to return.
    bool BeginAdd(int count, const RecipientRecord* entries, int& result);
    // The entries of a drop; nothing with `result` to return when there are none to add.
    std::optional<std::vector<RecipientRecord>> TakeDrop(const QMimeData* data, int& result);
    // The typed numbers, or an empty text after the warning.
    QString TypedNumbers();
    void AfterTypedNumbers(bool added);
    // The recipient editor of this list's kind on `r`: true when accepted.
    bool EditRecipient(RecipientRecord& r, int editorKind);
    // The selected row as a record when it may change; -1 after a refusal or when none is.
    int RowToModify(RecipientRecord& r);
    void ImportRows(int importKind);
    void EmptyRows();

    // ---- Saved lists.
    // Reads the schedule and waits for an earlier save; the database, or null after a refusal.
    CAdoConnection* BeginSave(QDateTime& schedule);
    // Writes the box with `values` and then its rows when they changed.
    int StoreBox(CAdoConnection* db, const QString& updateSql, const QString& insertSql, const AdoParams& values,
                 const QString& title, const QDateTime& schedule);
    faxmms::FaxItemRow SavedRow(int row) const;
    // The sent state of a loaded box on the controls.
    void ShowLoadedState();
    // The rows of box `boxId` read with `sql` (name, [nickname,] number, group, state,
    // [memo,] ItemID).
    void LoadRows(CAdoConnection* db, const QString& sql, int boxId);
    // Editing on, schedule off, rows and mirror emptied, title empty, flags cleared.
    void ResetList();
    void OnResendButton();
    void OnSaveButton();
    void SetPickersToNow();
    // The send, resend, save and new buttons.
    void ConnectRunButtons();
    virtual void OnScheduleClicked() = 0;

    // ---- The run.
    void StopSending();
    void Send(uint32_t code, QByteArray body);
    int RunStage();
    // When the run must wait for the results' store: arms the poll, shows it in the title,
    // and stops the run with an error once the store failed for the run's time-out; true
    // then. `all`: every result must be stored (the end of the run).
    bool WaitForStore(bool all);
    // Whether `code` answers the request in flight; its time-out ends when it does.
    bool TakeReply(uint32_t code);
    // The warning, then the run ends.
    void StopRun(const QString& text);
    // A file id reply: the id, then the upload or the batches.
    template <class Reply>
    void OnFileIdReply(QByteArrayView body)
    {
        const auto reply = platform::ReadRecord<Reply>(body);
        OnFileId(reply ? reply->FileID : 0, reply && reply->Upload != 0);
    }
    // A submit reply's items: the rows marked and the results queued; true when the run goes on.
    bool OnSubmitItems(int32_t error, int32_t count, QByteArrayView items, const QString& serverText, int32_t fileId,
                       const QString& title, int32_t mmSize, bool current);
    // The next batch of the rows after `head` (a submit header filled but for its count), sent
    // with `code`; 0 when all went (the list is then sent and saved).
    template <class Head>
    int SubmitBatch(Head head, int size, uint32_t code)
    {
        const std::vector<faxmms::MediaSubmitItem> items = NextBatch(size);
        if (items.empty())
            return 0;
        head.Count = int32_t(items.size());
        SendBatch(platform::RecordBytes(head), items, code);
        return 1;
    }
    std::vector<faxmms::MediaSubmitItem> NextBatch(int size);
    void SendBatch(QByteArray body, const std::vector<faxmms::MediaSubmitItem>& items, uint32_t code);
    int CorpId() const;
    int UserId() const;

    virtual int RequestFileId() = 0;
    virtual int UploadNextChunk() = 0;
    virtual int SubmitNextBatch() = 0;
    // The upload's state cleared at the start and the end of a run.
    virtual void ResetUpload() = 0;
    virtual void ShowFileId() {}
    // The pages to reload after a run.
    virtual void MarkListPagesStale() = 0;
    // The list's own flags of a fresh list.
    virtual void ResetOwnState() {}
    // The list's own step after a box was loaded for a resend.
    virtual void OnResendLoaded() {}
    // What was uploaded last stands for the list again.
    virtual void MarkUploadCurrent() = 0;
    // Before the run: false to refuse.
    virtual bool CheckBeforeSend() { return true; }
    virtual void OnAdd() = 0;
    virtual void OnModify() = 0;
    // Removes the selected rows, or all, but those sent.
    void OnDeleteRows(bool all);
    // Empties the list at once for a clear, when it may: true when it did.
    virtual bool ClearAll() { return false; }
    virtual void OnImport() = 0;
    virtual void OnExport() = 0;

    Kind m_kind;
    faxmms::FaxSendTemp m_mirror;
    bool m_mirrorFailureTold = false;   // a write of the mirror failed and the user was told
    // While a block of imported rows goes in: the import's wait, and the rows added on top (or
    // at the end) since the mirror was last written.
    const ImportWait* m_importWait = nullptr;
    int m_rowsNotMirrored = 0;
    bool m_rowsOnTop = false;
    bool m_importPreloaded = false;   // the import read the blacklist for its blocks
    QGroupBox* m_fieldsGroup = nullptr;
    QLineEdit* m_title = nullptr;
    bool m_preloadBulk = false;
    bool m_runFlag = true;
    bool m_sent = false;
    bool m_savePending = false;          // the list is sent and waits to be saved as sent
    sendlistui::StoreWait m_storeWait;
    int m_boxId = 0;
    int m_fileId = 0;

    // Saving: the rows are copied on this thread with their keys and written by the row writer,
    // which hands their ItemIDs back with those keys.
    faxmms::SavedRowIds m_saved;
    SYSTEMTIME m_keptSchedule{};   // kept by the last save, all zero when not scheduled
    QString m_savedTitle;

    // The run.
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_stage = STAGE_FILE_ID;
    uint32_t m_awaiting = 0;   // the code of the request in flight, 0 for none
    // The ItemIDs of the rows in the order the run found them, and the next of them: the run
    // takes each row, and each answer marks its rows, by ItemID wherever the row now stands.
    std::vector<int32_t> m_sendOrder;
    size_t m_nextItem = 0;
    sendlistui::RowsById m_rowsById;
    // The items of every request sent and not answered yet, with the tick it went out: the
    // server may have taken them, so a row of one is not submitted again before the run's
    // time-out has passed since that request.
    struct Awaited {
        uint32_t sentTick = 0;
        QSet<int32_t> items;
    };
    std::deque<Awaited> m_awaitedRequests;   // however many: each leaves when answered
    sendlist::DeferredRows m_deferred;  // rows this run passed over for that
    bool m_waitingForAnswers = false;   // only passed-over rows are left: the run polls
    // The items of the requests still unanswered, each once; `withinTimeout`: only of those
    // sent less than the run's time-out ago (those the run does not submit again).
    QSet<int32_t> UnansweredItems(bool withinTimeout) const;
    size_t NumbersUnanswered(bool withinTimeout) const;
    faxmms::RunCounters m_counters;
    uint32_t m_startTick = 0;
    faxmms::FaxStatusWriter m_statuses;
    size_t m_givenUpAtStart = 0;   // the writer's results given up before this run

    QString Text(const char16_t* pattern) const;
    // The columns: name, [nickname,] number, state, group[, memo]; the nickname and memo
    // are there when the number stands after the name's neighbour.
    bool HasNickAndMemo() const { return m_kind.numberColumn > 1; }

private:
    static Kind KindOf(faxmms::MediaKind media, unsigned resendTimer);
    void OnFileId(int32_t fileId, bool upload);
    void StartItemsSave(bool replace);
    bool RowsSaveEnded() const override { return m_saved.HasEnded(); }
    void JoinRowsSave() override { m_saved.Join(); }
    std::optional<sendlist::SavedIds> TakeRowsSaved() override { return m_saved.Take(); }
};
