#pragma once
// The SMS send list: a modeless window that the function tree keeps for the whole run. The
// user writes one text (with counters, long-SMS and split-mark options, placeholders and the
// signature), collects recipients (books, drops, typed and pasted numbers, the recipient
// editor) and schedules it. Every recipient goes through AddRecipient, which applies the
// number check, the local blacklist, name matching, the duplicate check and the task-mode cap.
//
// Rows live in the report list's store; the numbers of the rows are counted in a hash, so a
// duplicate allowed twice stays counted while one of the two rows remains.
#include "shell/sendlist/DeferredRows.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "shell/sendlist/ui/SendListSteps.h"
#include "sms/RecipientLookup.h"
#include "sms/SmsText.h"
#include "sms/SubmitRecords.h"
#include "sms/SubmitStore.h"

#include <QDateTime>
#include <QSet>
#include <QPointer>

#include <QByteArrayView>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
namespace dispatch {
struct Reply;
struct ReplyBlock;
}

class DLG_Send : public SendListDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 131,
        IDC_TEXT = 1053,
        IDC_SEND = 1064,
        IDC_RESEND = 1078,
        IDC_NEW = 1077,
        IDC_SAVE = 1075,
        IDC_PHRASES = 1074,
        IDC_SCHEDULE = 1093,
        IDC_DATE = 1088,
        IDC_TIME = 1090,
        IDC_TASK_MODE = 1128,
        IDC_DUPLICATES = 1120,
        IDC_LOG = 1122,
        IDC_SPLIT_MARKS = 1127,
        IDC_LONG_SMS = 1124,
        IDC_INSERT_NAME = 1066,
        IDC_INSERT_NICKNAME = 1068,
        IDC_INSERT_MEMO = 1082,
        IDC_NUMBERS = 1125,
        IDC_ADD_NUMBERS = 1126,
        IDC_LIST = 1051,
        IDC_LIST_GROUP = 1055,
        IDC_TEXT_GROUP = 1062,
        IDC_BUTTON_GROUP = 1106,
        IDC_CHARS = 1111,
        IDC_PARTS = 1113,
        IDC_PHS = 1115,
        IDC_SIGNATURE_LABEL = 1519,
        IDC_SIGNATURE = 1511,
        IDC_BLINK = 1083,
        IDC_BUS_MESSAGE = 1436,
    };
    // Commands of the list's menu and keys.
    enum : int {
        ID_ADD = 1244,
        ID_MODIFY = 1245,
        ID_DELETE = 1246,
        ID_CLEAR = 1247,
        ID_IMPORT = 1248,
        ID_EXPORT = 1249,
        ID_REFRESH = 1250,
        ID_QUOTE_IMPORT = 1251,
        ID_PASTE = 1264,
    };
    static constexpr int kTaskModeRows = 100;
    static constexpr int kTypedTextChars = 990;
    // The date both pickers hold in dated mode.
    static QDateTime DatedMarker();

    explicit DLG_Send(QWidget* owner = nullptr);
    ~DLG_Send() override;

    // Keeps the main frame; the look-ups use its database as it is at the time (the frame
    // opens it after the function tree made the lists).
    void SetMainFrame(CMainFrame* frame);

    // ---- Boxes.
    enum : int { TIMER_TIMEOUT = 1, TIMER_START = 10, TIMER_PACE = 11, TIMER_CATCH_UP = 13 };
    static constexpr int kTimeoutMs = 60000;
    int SaveBox(int force);
    int GetBoxId() const { return m_boxId; }
    int GetBoxType() const { return m_boxType; }
    // Clears the run flag: the status thread writes what is queued and ends; the items thread
    // is waited for.
    void StopStatusThread() override;
    // The closing main window's steps (ISendList).
    size_t UnstoredResults() const override { return m_results.Pending(); }
    void EndThreadsSoon() override;
    bool ThreadsEnded() const override { return m_results.HasEnded() && m_items.HasEnded(); }
    size_t AwaitedAnswers() const override { return NumbersUnanswered(true); }
    size_t UnansweredNumbers() const override { return NumbersUnanswered(false); }
    size_t FinishThreads(QString* why) override;
    void RestartThreads() override;
    sms::ResultWriter& Results() { return m_results; }
    // The list's box or rows were not stored (the send does not start).
    static inline const QString& kNotSavedText = sendlistui::kListNotSavedText;

    // ---- Submission.
    void OnSendButton();
    void SubmitNextBatch();
    // Replies 2109 and 2062: 1 when handled.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body) override;
    // Reply 101: 1 when handled.
    int OnSubmitReply(const dispatch::Reply& reply);
    void OnTimer(unsigned id) override;
    void SeedSubmitIds(uint32_t seed) { m_random.seed(seed); }
    int SubmittedCount() const { return m_submitted; }
    int32_t SubmitIdInFlight() const { return m_batch.submitId; }
    // Request 2062 from the rows (task mode).
    void SubmitTask();

    // ---- ISendList.
    int AddRecipients(int count, const RecipientRecord* entries) override;
    int ResendList(int boxId) override;
    int LoadList(int boxId) override;
    int NewList() override;
    int RowCount() const override { return SendListDialog::RowCount(); }
    bool IsTaskMode() const override;
    int QuerySaveList() override;
    bool OnUserDrop(const QMimeData* data) override { return OnDropRecipients(data, 0) != 0; }

    // ---- Recipients.
    // Position -1 appends; a row number replaces that row.
    void AddRecipient(RecipientRecord record, int position) override;
    // WM_USER_DROP: the dropped UserDragData; 0 when refused.
    virtual int OnDropRecipients(const QMimeData* data, platform::LPARAM unused);
    RecipientRecord GetRecipientAt(int row) const;
    void OnCommand(int id);
    void OnAddTypedNumbers();                 // 1126, Enter in 1125
    // The list's context menu as it would open now (the caller owns it); null when it is
    // not shown (a sent list, or while sending).
    QMenu* BuildContextMenu() override;
    int NumberCount(const QString& number) const { return m_numbers.value(number); }

    // ---- Composition.
    void SetMessageText(const QString& text);
    void InsertText(const QString& text);
    // 1074 "常用短语": the phrase chosen in the phrases dialog goes in at the caret.
    void OnPhrases();
    void RecountText();
    QString MessageText() const;
    sms::SmsCount LastCount() const { return m_count; }
    // The checks of the text when a send starts; true to go on. A pass also takes the text
    // to send and arms the keyword report of this send.
    bool CheckTextBeforeSend();
    QString TextToSend() const { return m_textToSend; }
    // 1 to go on, 0 when a severe keyword stopped the program. Count -1: the rows.
    int CheckKeywords(const QString& text, int count);
    bool FindUnsupportedText(const QString& text, QString* entry) const;
    bool KeywordHitFlag() const { return m_keywordHit; }
    QString KeywordFound() const { return m_keywordFound; }

    // ---- The window.
    void EnableEditing(bool on);
    void SetDatedMode(int flag);
    bool IsDatedMode() const { return m_datedMode; }
    void PrepareMemoSend();
    bool IsModified() const { return m_changed; }
    void SetModified(bool modified) { m_changed = modified; }
    // Hooks for the dialogs other parts of the client build (phrases, bus-company message);
    // each does nothing while unset.
    std::function<void()> onPhrases, onBusMessage;
    // The export of the recipient list (command 1249), set once at start-up.
    static void SetListExporter(std::function<void(DLG_Send* list)> exporter);

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void InitControls();
    void OnInitDialog();
    void LayoutControls();
    void OnListKey(int key) override;
    void OnPaste();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnClear();
    void OnImport();
    // 1251: the quote import fills the list with rows that send their own memo.
    void OnQuoteImport();
    void OnExport();
    static std::function<void(DLG_Send*)>& ListExporter();
    void OnTaskModeClicked();
    void ApplyTaskModeControls();
    QDateTime ScheduleTime() const;
    sms::DatabaseFile WorkerFile() const;
    void StartItemsSave(bool replace);
    bool RowsSaveEnded() const override { return m_items.HasEnded(); }
    void JoinRowsSave() override { m_items.Join(); }
    std::optional<sendlist::SavedIds> TakeRowsSaved() override { return m_savedIds.Take(); }
    void AfterRowsSaved() override;
    // `tellFailure`: a box the database does not take is told to the user here.
    int SaveBoxChecked(int force, bool checkSchedule, bool tellFailure = true);
    void EmptyList();
    void StopSend();
    void ReloadPages(std::initializer_list<const char*> pages);
    void SendLargeNotice();
    struct Sent;
    // The status table for one result: marks the row holding the result's ItemID (when the
    // list still has one), counts it and adds its status record, with name, number and text
    // from `from` when given; false (and no record) for a code that stops the send.
    bool ApplyResult(const sms::SubmitResult& r, const Sent* from, bool batch, std::vector<sms::SaveItemStatus>* out);
    // Hands the results to the status thread.
    void QueueResults(std::vector<sms::SaveItemStatus> results);
    // Stops the send for result code `status` and tells the user why.
    void StopOnResult(int32_t status, bool batch, const QString& serverText);
    void PaceNext();
    void OnLongSmsClicked();
    void OnSplitMarksClicked();
    void OnScheduleClicked();
    void OnTextChanged();
    void ShowSignature();
    void InsertDefaultText();
    int LongSmsMode() const;
    bool Right(uint32_t mask) const;
    bool NumbersHidden() const;
    void WriteRow(int row, const RecipientRecord& record);
    void WarnTaskModeCap();
    bool AskDuplicate(const QString& name, const QString& number);
    void SetListShown(bool shown);
    // Points the look-ups at the database in use now.
    sms::RecipientLookup& Lookup();
    // For a bulk add: the blacklist and, when names are matched, the books read once.
    void PreloadLookups();
    // Appends `count` entries, many with their look-ups read once, until `stopped` holds.
    void AddEach(const RecipientRecord* entries, int count, const std::function<bool()>& stopped = {});

    sms::RecipientLookup m_lookup;

    // Controls.
    QPlainTextEdit* m_text = nullptr;
    QGroupBox* m_textGroup = nullptr;
    QGroupBox* m_buttonGroup = nullptr;
    QCheckBox* m_taskMode = nullptr;
    QCheckBox* m_splitMarks = nullptr;
    QCheckBox* m_longSms = nullptr;
    QLabel* m_chars = nullptr;
    QLabel* m_parts = nullptr;
    QLabel* m_phs = nullptr;
    QLabel* m_signatureLabel = nullptr;
    QLabel* m_signature = nullptr;

    // State.
    bool m_running = false;      // set up
    bool m_editing = true;
    bool m_datedMode = false;
    int m_boxType = 0;           // 1: a sent list
    sms::SmsCount m_count;
    // Keyword state.
    bool m_keywordHit = false;
    QString m_keywordFound;
    bool m_reportPending = false;
    QString m_lastReported;
    bool m_acceptedUnsupported = false;
    QString m_textToSend;

    // Boxes and workers.
    int m_boxId = 0;
    sms::ItemsWriter m_items;
    // The ItemIDs a finished save left for the rows, with the keys of the rows it copied.
    sendlist::SavedIdsSlot m_savedIds;
    int m_savedBoxType = 0;
    // How often the first request looks whether the status thread has tried its connection.
    static constexpr int kOpenPollMs = 5;
    sms::ResultWriter m_results;
    size_t m_givenUpAtStart = 0;      // the writer's results given up before this send

    // Send state. A send takes the rows by their ItemIDs in the order they had when it started
    // (m_nextItem: the next of them), and finds each row, and each answer's rows, by its ItemID
    // wherever the list has put it since.
    std::vector<int32_t> m_sendOrder;
    size_t m_nextItem = 0;
    sendlistui::RowsById m_rowsById;
    int RowOf(int32_t itemId) { return m_rowsById.Find(m_list, itemId); }
    int m_submitted = 0;
    int m_blacklisted = 0, m_unsupported = 0, m_empty = 0;
    uint32_t m_startTick = 0;
    bool m_review = false;
    bool m_individual = false;
    bool m_logResults = false;
    QDateTime m_scheduleTime;
    std::mt19937 m_random{std::random_device{}()};
    // A request 2109 not answered yet: its submit id (never 0) and its items' names, numbers
    // and texts. An item that another request answered since (a time-out's rows sent again)
    // stays in its place, for a late answer is read by position, and awaits nothing more.
    struct Sent {
        int32_t row, itemId;
        QString name, mobile, text;
        bool answered = false;
    };
    struct Batch {
        int32_t submitId = 0;
        uint32_t sentTick = 0;   // when its request went out
        std::vector<Sent> sent;
    };
    // The batch in flight of the running send.
    Batch m_batch;
    // The batches that stops and time-outs left unanswered, oldest first, however many: the
    // server may have taken their messages, so each answer, whenever it comes, is stored once,
    // and a row of one is not submitted again before the send's time-out has passed since its
    // request.
    std::deque<Batch> m_unanswered;
    // Rows this send passed over because a request of theirs awaits its answer.
    sendlist::DeferredRows m_deferred;
    sendlistui::StoreWait m_storeWait;
    // The ItemIDs of rows in batches still awaiting their answer within the time-out.
    QSet<int32_t> AwaitedItems() const;
    // The numbers of the batch in flight and of those left unanswered, each item once and none
    // that an answer took; `withinTimeout`: only of requests sent less than the send's
    // time-out ago.
    size_t NumbersUnanswered(bool withinTimeout) const;
    // The items of an answered request await nothing more in any other request.
    void MarkAnswered(const std::vector<Sent>& answered);
    // Builds the request item for the row (and its name, number and text); false when the
    // row is skipped (marked 提交失败) or a keyword stopped the send (`stopped` set).
    bool TakeRow(int row, std::vector<sms::SmsBatchSubmitItem>* items, std::vector<Sent>* sent, bool* stopped);
    // When the send must wait for the results' store: arms the poll, shows it in the title,
    // and stops the send with an error once the store failed for the send's time-out; true
    // then. `all`: every result must be stored (the end of the send), not only most of them.
    bool WaitForStore(bool all);
    // The end of the list: the box saved as sent and the summary shown.
    void FinishSend();
};

namespace sms {
// Puts DLG_Send in the place of the SMS list's placeholder.
void RegisterSmsSendList();
}
