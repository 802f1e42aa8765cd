#pragma once
// The import wizard (dialog 264): the user picks a txt or csv file or a worksheet of an .xls
// or .xlsx workbook, previews its first lines,
// ties file columns to the opener's fields by clicking the column headers, and starts the
// run. A worker thread reads the file and turns its lines into the target's records.
//
// The three books: the worker checks the duplicates and stores the rows itself, on a
// connection of the run's own to the book's file, one transaction at least every kCommitMs;
// the progress counts only the lines whose rows are committed. The duplicate warning is asked
// on the user-interface thread while the worker waits for its answer, with nothing of the run
// open on the database. A store that another connection keeps locked is tried again every
// kStoreRetryMs, the rows kept, while the progress window says so and stays live; after
// kStoreWaitMs (or at a cancel) the run stops and the user is told why.
//
// Every other target: the records reach the user-interface thread in file order in batches,
// one at a time, for the opener's add operation (its IImportSink): the worker posts the next
// batch only once the last one has been handled, so that none arrives inside a question or a
// message that an add operation shows. The user waits in the progress window meanwhile and
// may cancel it; the rows delivered until then stay, no batch is taken after it, and the
// window's count, brought up to date with every batch, is that of the rows delivered.
#include "transfer/import/ImportPlacement.h"
#include "transfer/import/ImportRun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QMenu>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class DLG_GetUser;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

class DLG_User_InportP2 : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 264,
        IDC_FILE_GROUP = 1148,
        IDC_PATH = 1145,
        IDC_BROWSE = 1146,
        IDC_LIST = 1147,
        IDC_DUPLICATES = 1350,
        IDC_BIRTHDAY_ID = 1351,
        IDC_ZERO_PREFIX = 1352,
    };
    enum : int { ID_AUTO_ORDER = 1223, ID_NO_IMPORT = 1224, ID_FIELD_FIRST = 1225 };
    static constexpr int kPreviewLines = 11;
    // A batch goes to the user-interface thread once the reading has worked on it this long (a
    // small file is one batch, stored with one commit), or at the latest with this many rows,
    // so that the window never takes in too many at once.
    static constexpr int kBatchMs = 50;
    static constexpr int kBatchRows = 4096;
    // A batch that waited for the last one to be handled is posted this long after it.
    static constexpr int kTurnMs = 5;
    // A book run shows its progress at most this often (the other runs with every batch).
    static constexpr int kProgressMs = 100;
    // The rows of a book target are committed at least this often.
    static constexpr int kCommitMs = 200;
    // A statement of a book run waits at most this long for another connection's lock (or the
    // busy time-out, when that is shorter); its rows are then tried again after kStoreRetryMs,
    // until the store has refused them for kStoreWaitMs.
    static constexpr int kStoreTryMs = 200;
    static constexpr int kStoreRetryMs = 200;
    static constexpr uint32_t kStoreWaitMs = 60000;

    // `parent` opens the wizard; it is also the sink of the rows when it implements
    // IImportSink and no other sink is set.
    explicit DLG_User_InportP2(QWidget* parent = nullptr);
    ~DLG_User_InportP2() override;

    // The opener's add operations in place of the parent's.
    void SetSink(IImportSink* sink) { m_sink = sink; }
    // Copies the descriptors and prepares the target. Refuses (logged, nothing taken) a count
    // outside 0..60 or a target outside 0..12.
    bool SetFields(const ImportFieldDesc* fields, int count, int target);
    // IDOK after a run that ended (its end message or a stop), IDCANCEL when closed.
    int DoModal();

    // Targets 1 and 5: the rows of the last run, in file order (heap copies the caller frees
    // with FreeRecords).
    const QList<_PAddress*>& Queue() const { return m_queue; }
    void FreeRecords();

    // ---- The steps of the dialog.
    void OnBrowseFile();
    // The preview of a chosen file; false when it cannot be read (nothing changed, except
    // that a workbook's chosen sheet is kept).
    bool PreviewFile(const QString& path);
    void OnColumnClick(int column);
    void OnFieldMenu(int id);
    void OnAutoOrder();
    void accept() override;   // "导 入"
    void reject() override;

    // ---- What tests and the opener look at.
    int FieldCount() const { return m_count; }
    int Target() const { return m_target; }
    const ImportFieldDesc& Field(int i) const { return m_fields[size_t(i)]; }
    int ColumnCount() const { return m_columnCount; }
    QTableWidget* List() const { return m_list; }
    QMenu* ColumnMenu() const { return m_menu; }
    DLG_GetUser* Progress() const { return m_progress; }
    bool IsRunning() const { return m_running.load(); }
    QString DefaultName() const { return m_defaultName; }
    QString SheetName() const { return m_sheet; }
    QString HeaderText(int column) const;

private:
    struct Batch;
    struct RunState;
    struct Answer;
    template <class R>
    class BookRun;

    void StartRun();
    void StopWorker();
    void Work(std::shared_ptr<RunState> run);
    template <class R>
    void WorkOnBook(const std::shared_ptr<RunState>& run, R import::ImportRow::*record);
    import::RunResult Read(const std::shared_ptr<RunState>& run, const std::function<void(import::ImportRow&)>& accept,
                           const std::function<void(int, int)>& afterLine);
    void Post(const std::shared_ptr<RunState>& run, std::unique_ptr<Batch> batch);
    void Deliver(const std::shared_ptr<RunState>& run, Batch& batch);
    // From the worker of a book run: the duplicate warning, asked on the user-interface
    // thread while the worker waits; nothing when the run ended meanwhile.
    std::optional<Answer> Ask(const std::shared_ptr<RunState>& run, const QString& text);
    void PostProgress(const std::shared_ptr<RunState>& run, int lines, int total);
    void PostWaiting(const std::shared_ptr<RunState>& run, bool waiting);
    // The run stops: the store's error is kept for the message.
    void PostFailure(const std::shared_ptr<RunState>& run, const QString& cause);
    void ShowProgress(int lines, int total);
    bool PreviewWorkbook(const QString& path);
    void EndRun(RunState& run, import::RunResult result);
    void SetHeader(int column, const QString& text);
    IImportSink* Sink() const;
    CAdoConnection* BookDatabase() const;

    std::array<ImportFieldDesc, kMaxImportFields> m_fields{};
    int m_count = 0;
    int m_target = -1;
    int m_columnCount = 0;
    int m_clickedColumn = -1;
    QString m_defaultName;
    QString m_sheet;
    QList<_PAddress*> m_queue;
    IImportSink* m_sink = nullptr;

    std::atomic<bool> m_running{false};
    std::thread m_worker;
    std::shared_ptr<RunState> m_run;
    // The database's error when rows of the run could not be stored (the run stops then).
    QString m_storeError;

    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QTableWidget* m_list = nullptr;
    QCheckBox* m_duplicates = nullptr;
    QCheckBox* m_birthdayId = nullptr;
    QCheckBox* m_zeroPrefix = nullptr;
    QPointer<QMenu> m_menu;
    DLG_GetUser* m_progress = nullptr;
};
