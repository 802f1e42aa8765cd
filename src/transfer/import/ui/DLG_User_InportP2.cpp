#include "transfer/import/ui/DLG_User_InportP2.h"

#include "books/PAddress.h"
#include "books/customer/CAddress.h"
#include "books/customer/SAddress.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/PostCall.h"
#include "platform/Prompt.h"
#include "foundation/TextHelpers.h"
#include "platform/ui/ModalRun.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoStatement.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/RecipientDialogs.h"
#include "transfer/import/ImportRun.h"
#include "transfer/import/ImportText.h"
#include "transfer/workbook/CVeskExcel.h"
#include "transfer/workbook/ui/DLG_SelSheet.h"

#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

using platform::Prompts;

namespace {

const QString kErrorCaption = QStringLiteral("错误");

void LogError(const QString& text)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(text);
}

QString OpenFailedText(const QString& path)
{
    return QStringLiteral("打开文件:%1\n产生错误!").arg(path);
}

// The three book records: their mobile number, name, group and add operation.
QString MobileOf(const _PAddress& r) { return shell::GetWide(r.Mobile); }
QString MobileOf(const CAddressRecord& r) { return shell::GetWide(r.Mobile); }
QString MobileOf(const SAddressRecord& r) { return shell::GetWide(r.Mobile); }
QString NameOf(const _PAddress& r) { return shell::GetWide(r.Name); }
QString NameOf(const CAddressRecord& r) { return shell::GetWide(r.Name); }
QString NameOf(const SAddressRecord& r) { return shell::GetWide(r.Name); }
template <class R>
void SetGroup(R& r, const QString& group)
{
    shell::SetWide(r.UserType, u"1");
    shell::SetWide(r.GroupID, group);
}

}  // namespace

// The rows one post carries to the user-interface thread (every target but the three books):
// only the target's kind is filled. The last post of a run carries its end.
struct DLG_User_InportP2::Batch {
    std::vector<_PAddress> addresses;
    std::vector<RecipientRecord> recipients;
    std::vector<NumberFileEntry> numbers;
    int lines = 0;
    int total = 0;   // rows of a worksheet; 0 for a text file
    bool last = false;
    import::RunResult result = import::RunResult::Finished;
};

// The duplicate warning's answers.
struct DLG_User_InportP2::Answer {
    bool answered = false;   // closed with its OK
    bool askAgain = true;
    bool allowDuplicates = false;
};

// What one run shares between the worker and the user-interface thread.
struct DLG_User_InportP2::RunState {
    import::RunSettings settings;
    uint32_t startTick = 0;
    // The three books: the run's own connection on the book's file (opened, used and closed by
    // the worker), the group code of the rows, and the busy time-out of its statements.
    std::unique_ptr<CAdoConnection> db;
    bool bookFile = false;
    QString group;
    int busyMs = 0;
    std::mutex mutex;
    std::condition_variable handled;
    // A batch posted and not yet handled: the worker posts the next one only after it.
    int pending = 0;
    // The user-interface thread has left the run (its end, a stop or a cancel).
    bool ended = false;
    // The answer of the question the worker waits for.
    std::optional<Answer> answer;
    // Why rows of the run could not be stored (empty while they were).
    QString failure;
    // Duplicate warning answers of the run (the worker's).
    bool askAgain = true;
    bool allowDuplicates = false;
};

DLG_User_InportP2::DLG_User_InportP2(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("导入地址本(*.txt,*.csv,*.xls,*.xlsx)"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (auto& f : m_fields)
        std::memset(&f, 0, sizeof f);

    auto* fileGroup = new QGroupBox(QStringLiteral("第一步:选择导入文件"), this);
    platform::SetControlId(fileGroup, IDC_FILE_GROUP);
    m_path = new QLineEdit(fileGroup);
    platform::SetControlId(m_path, IDC_PATH);
    m_path->setReadOnly(true);
    m_browse = new QPushButton(QStringLiteral("浏览文件"), fileGroup);
    platform::SetControlId(m_browse, IDC_BROWSE);
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &DLG_User_InportP2::OnBrowseFile);
    auto* fileRow = new QHBoxLayout(fileGroup);
    fileRow->addWidget(m_path, 1);
    fileRow->addWidget(m_browse);

    auto* listGroup = new QGroupBox(QStringLiteral("第二步：请点击记录头选择相应字段"), this);
    m_list = new QTableWidget(listGroup);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsClickable(true);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &DLG_User_InportP2::OnColumnClick);
    auto* listLayout = new QVBoxLayout(listGroup);
    listLayout->addWidget(m_list);

    m_duplicates = new QCheckBox(QStringLiteral("检查重复"), this);
    platform::SetControlId(m_duplicates, IDC_DUPLICATES);
    m_birthdayId = new QCheckBox(QStringLiteral("生日为身份证"), this);
    platform::SetControlId(m_birthdayId, IDC_BIRTHDAY_ID);
    m_zeroPrefix = new QCheckBox(QStringLiteral("小灵通加\"0\""), this);
    platform::SetControlId(m_zeroPrefix, IDC_ZERO_PREFIX);
    auto* ok = new QPushButton(QStringLiteral("导 入"), this);
    platform::SetControlId(ok, platform::IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DLG_User_InportP2::accept);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(cancel, platform::IDCANCEL);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &DLG_User_InportP2::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_duplicates);
    bottom->addWidget(m_birthdayId);
    bottom->addWidget(m_zeroPrefix);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileGroup);
    layout->addWidget(listGroup, 1);
    layout->addLayout(bottom);
    resize(620, 420);

    m_progress = new DLG_GetUser(this);
    // 取消 stops the run at that moment: a batch already waiting to be handled when the
    // progress window closes is not taken.
    connect(m_progress, &QDialog::rejected, this, [this] { m_running.store(false); });
}

DLG_User_InportP2::~DLG_User_InportP2()
{
    StopWorker();
}

IImportSink* DLG_User_InportP2::Sink() const
{
    if (m_sink)
        return m_sink;
    return dynamic_cast<IImportSink*>(parentWidget());
}

CAdoConnection* DLG_User_InportP2::BookDatabase() const
{
    if (IImportSink* sink = Sink()) {
        if (CAdoConnection* db = sink->ImportDatabase())
            return db;
    }
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

bool DLG_User_InportP2::SetFields(const ImportFieldDesc* fields, int count, int target)
{
    if (count < 0 || count > kMaxImportFields || target < 0 || target >= kImportTargetCount || (count > 0 && !fields)) {
        LogError(QStringLiteral("DLG_User_InportP2::SetFields: refused %1 fields for target %2").arg(count).arg(target));
        return false;
    }
    for (int i = 0; i < count; ++i)
        std::memcpy(&m_fields[size_t(i)], fields + i, sizeof(ImportFieldDesc));
    m_count = count;
    m_target = target;
    if (import::IsBookTarget(target) || target == IMPORT_PUBLIC_BOOK)
        m_defaultName = g_pMainFrame ? shell::GetWide(g_pMainFrame->Settings().DefaultName) : QString();
    return true;
}

int DLG_User_InportP2::DoModal()
{
    // Boxes 1350 and 1351 serve the three local books only.
    const bool book = import::IsBookTarget(m_target);
    m_duplicates->setVisible(book);
    m_birthdayId->setVisible(book);
    m_duplicates->setChecked(false);
    m_birthdayId->setChecked(false);
    m_zeroPrefix->setChecked(false);
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_User_InportP2::FreeRecords()
{
    qDeleteAll(m_queue);
    m_queue.clear();
}

// ---- Preview and mapping.

void DLG_User_InportP2::OnBrowseFile()
{
    const QString path = Prompts::GetOpenFileName(
        this, QStringLiteral("打开导入的文件"), {},
        QStringLiteral("Excel 文件 (*.xls;*.xlsx) (*.xls *.xlsx);;CSV 文件 (*.csv) (*.csv);;文本文件 (*.txt) (*.txt);;所有文件 (*.*) (*)"));
    if (path.isEmpty())
        return;
    PreviewFile(path);
}

bool DLG_User_InportP2::PreviewFile(const QString& path)
{
    if (import::IsWorkbookPath(path))
        return PreviewWorkbook(path);
    import::LineReader reader;
    if (!reader.Open(path)) {
        Prompts::MessageBox(this, OpenFailedText(path), kErrorCaption, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    m_list->clear();
    m_list->setRowCount(0);
    m_list->setColumnCount(0);
    m_columnCount = kMaxImportFields;
    QString line;
    for (int n = 0; n < kPreviewLines && reader.ReadLine(line); ++n) {
        line.remove(u'\r');
        line.remove(u'\n');
        line.append(u',');
        // A field exists only when a comma ends it.
        QStringList fields = line.split(u',');
        fields.removeLast();
        if (fields.size() > kMaxImportFields)
            fields.resize(kMaxImportFields);
        if (n == 0) {
            m_list->setColumnCount(int(fields.size()));
            for (int c = 0; c < fields.size(); ++c) {
                m_list->setHorizontalHeaderItem(c, new QTableWidgetItem(QStringLiteral("       ")));
                m_list->setColumnWidth(c, 100);
            }
        }
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        for (int c = 0; c < fields.size() && c < m_list->columnCount(); ++c) {
            QString cell = fields[c];
            TrimSpaces(cell);
            cell.remove(u'\t');
            m_list->setItem(row, c, new QTableWidgetItem(cell));
        }
    }
    m_path->setText(path);
    for (int i = 0; i < m_count; ++i)
        m_fields[size_t(i)].column = -1;
    return true;
}

bool DLG_User_InportP2::PreviewWorkbook(const QString& path)
{
    CVeskExcel book;
    if (!book.Open(path)) {
        Prompts::MessageBox(this, OpenFailedText(path), kErrorCaption, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    QStringList names;
    book.GetSheetNames(names);
    QString sheet = names.value(0);
    if (names.size() > 1) {
        DLG_SelSheet chooser(this);
        chooser.SetSheetNames(&names);
        if (platform::RunModal(chooser) != QDialog::Accepted)
            return false;
        sheet = chooser.SheetName();
    }
    m_sheet = sheet;
    // The preview needs the first rows only: the rest of the sheet is read once, by the run.
    book.SelectSheet(sheet, CVeskExcel::Reading::Preview);
    const int rows = book.GetRowCount();
    const int columns = book.GetColumnCount();
    m_columnCount = columns;
    if (rows < 1 || columns < 1) {
        Prompts::MessageBox(this, QStringLiteral("没找到任何记录，可能是空文件，请检查!"), kErrorCaption,
                            platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    m_list->clear();
    m_list->setRowCount(0);
    m_list->setColumnCount(columns);
    for (int c = 0; c < columns; ++c) {
        // A, B, ... Z, then the characters after "Z".
        m_list->setHorizontalHeaderItem(c, new QTableWidgetItem(QStringLiteral("     ") + QChar(char16_t(65 + c))));
        m_list->setColumnWidth(c, 100);
    }
    const int shown = std::min(rows, kPreviewLines);
    m_list->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        for (int c = 0; c < columns; ++c) {
            QString cell = book.GetCell(r + 1, c + 1);
            cell.remove(u'\r');
            cell.remove(u'\n');
            cell.remove(u'\t');
            cell.remove(QStringLiteral(".00000000"));
            m_list->setItem(r, c, new QTableWidgetItem(cell));
        }
    }
    m_path->setText(path);
    for (int i = 0; i < m_count; ++i)
        m_fields[size_t(i)].column = -1;
    return true;
}

QString DLG_User_InportP2::HeaderText(int column) const
{
    QTableWidgetItem* item = m_list->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

void DLG_User_InportP2::SetHeader(int column, const QString& text)
{
    if (QTableWidgetItem* item = m_list->horizontalHeaderItem(column))
        item->setText(text);
}

void DLG_User_InportP2::OnColumnClick(int column)
{
    m_clickedColumn = column;
    if (m_menu)
        m_menu->deleteLater();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [&](const QString& text, int id) {
        QAction* action = menu->addAction(text);
        platform::SetControlId(action, id);
        connect(action, &QAction::triggered, this, [this, id] { OnFieldMenu(id); });
    };
    add(QStringLiteral(" 不导入 "), ID_NO_IMPORT);
    menu->addSeparator();
    for (int i = 0; i < m_count; ++i) {
        if (m_fields[size_t(i)].column < 0)
            add(shell::GetWide(m_fields[size_t(i)].title), ID_FIELD_FIRST + i);
    }
    menu->addSeparator();
    QAction* order = menu->addAction(QStringLiteral(" 顺序自排 "));
    platform::SetControlId(order, ID_AUTO_ORDER);
    connect(order, &QAction::triggered, this, &DLG_User_InportP2::OnAutoOrder);
    m_menu = menu;
    menu->popup(QCursor::pos());
}

void DLG_User_InportP2::OnFieldMenu(int id)
{
    if (m_clickedColumn < 0)
        return;
    for (int i = 0; i < m_count; ++i) {
        if (m_fields[size_t(i)].column == m_clickedColumn) {
            m_fields[size_t(i)].column = -1;
            break;
        }
    }
    if (id == ID_NO_IMPORT) {
        SetHeader(m_clickedColumn, QStringLiteral("  "));
        return;
    }
    const int i = id - ID_FIELD_FIRST;
    if (i < 0 || i >= m_count)
        return;
    m_fields[size_t(i)].column = m_clickedColumn;
    SetHeader(m_clickedColumn, shell::GetWide(m_fields[size_t(i)].title));
}

void DLG_User_InportP2::OnAutoOrder()
{
    for (int i = 0; i < m_count && i < m_columnCount; ++i) {
        m_fields[size_t(i)].column = i;
        SetHeader(i, shell::GetWide(m_fields[size_t(i)].title));
    }
}

void DLG_User_InportP2::reject()
{
    if (m_running.load())
        return;
    QDialog::reject();
}

// ---- The run.

namespace {

const QString kRunTitle = QStringLiteral("正在导入...");
const QString kWaitingTitle = QStringLiteral("数据库暂时无法写入，等待保存导入的号码...");

QString BookTable(int target)
{
    return target == IMPORT_CAR_OWNER_BOOK ? QStringLiteral("caddress")
           : target == IMPORT_MEMBER_BOOK  ? QStringLiteral("saddress")
                                           : QStringLiteral("paddress");
}

// The look-up of a number in the book's group (`inGroup`) or among its contacts of no group.
QString DuplicateSql(const QString& table, bool inGroup)
{
    return inGroup ? QStringLiteral("select 1 from %1 where Mobile=? and GroupID=? limit 1").arg(table)
                   : QStringLiteral("select 1 from %1 where Mobile=? and (GroupID is null or length(GroupID)=0) limit 1")
                         .arg(table);
}

// Whether the book's group holds the number already (`sql` from DuplicateSql); nothing when
// the query failed.
std::optional<bool> FindDuplicate(CAdoConnection& db, const QString& sql, const QString& mobile, const QString& group)
{
    return group.isEmpty() ? ado::StatementHasRow(db, sql, {CAdoVariant(mobile)})
                           : ado::StatementHasRow(db, sql, {CAdoVariant(mobile), CAdoVariant(group)});
}

bool Insert(CAdoConnection& db, const _PAddress& r) { return books::InsertPAddress(db, r).has_value(); }
bool Insert(CAdoConnection& db, const CAddressRecord& r) { return custbook::InsertCAddress(db, r).has_value(); }
bool Insert(CAdoConnection& db, const SAddressRecord& r) { return custbook::InsertSAddress(db, r).has_value(); }

QString CauseOf(const CAdoConnection& db)
{
    const QString text = ado::ReasonOf(db);
    return text.isEmpty() ? QStringLiteral("database is locked or cannot be written") : text;
}

}  // namespace

// The rows of a book run on the worker thread: the duplicate check, the question, the insert,
// the commits, and the waits for a store that refuses them. Rows inserted since the last
// commit are kept, so that a transaction the store did not take is written again as a whole.
template <class R>
class DLG_User_InportP2::BookRun {
public:
    BookRun(DLG_User_InportP2& wizard, const std::shared_ptr<RunState>& run)
        : m_wizard(wizard), m_run(run), m_db(*run->db),
          m_duplicateSql(DuplicateSql(BookTable(run->settings.target), !run->group.isEmpty()))
    {
        m_sinceCommit.start();
        m_sinceProgress.start();
    }
    ~BookRun()
    {
        m_tx.reset();
        m_db.Close();
    }

    void Add(R row)
    {
        const QString mobile = MobileOf(row);
        const bool check = m_run->settings.options.duplicates && !mobile.isEmpty();
        bool decided = !check;
        for (;;) {
            if (!Running())
                return;
            if (!Begin()) {
                if (!Recover())
                    return;
                continue;
            }
            if (!decided) {
                const std::optional<bool> duplicate = FindDuplicate(m_db, m_duplicateSql, mobile, m_run->group);
                if (!duplicate) {
                    if (!Recover())
                        return;
                    continue;
                }
                if (*duplicate && m_run->askAgain) {
                    // What is done is committed before the question: nothing of the run stays
                    // open on the database while the user answers.
                    if (!Commit()) {
                        if (!Recover())
                            return;
                        continue;
                    }
                    const std::optional<Answer> answer = m_wizard.Ask(m_run, QStringLiteral("%1,%2").arg(NameOf(row), mobile));
                    // Closed without its OK: this row stays out and the next duplicate asks again.
                    if (!answer || !answer->answered)
                        return;
                    m_run->askAgain = answer->askAgain;
                    m_run->allowDuplicates = answer->allowDuplicates;
                }
                if (*duplicate && !m_run->allowDuplicates)
                    return;
                decided = true;
                continue;   // a new transaction when the question ended the last one
            }
            SetGroup(row, m_run->group);
            if (!Insert(m_db, row)) {
                if (!Recover())
                    return;
                continue;
            }
            m_kept.push_back(row);
            return;
        }
    }

    // After every line or row of the file.
    void Line(int lines, int total)
    {
        m_lines = lines;
        m_total = total;
        if (!Running())
            return;
        if (m_tx && m_sinceCommit.elapsed() >= kCommitMs) {
            if (!Commit())
                Recover();
        } else if (!m_tx && m_sinceProgress.elapsed() >= kProgressMs) {
            Stored();
        }
    }

    // The end of the file, or a cancel: what is kept is committed (after a cancel it is tried
    // once), then the end goes to the user-interface thread.
    void Finish(import::RunResult result)
    {
        if (m_stopped)
            return;
        if (!Commit()) {
            if (!m_wizard.m_running.load()) {
                Stop(CauseOf(m_db));
                return;
            }
            if (!Recover())
                return;
        }
        if (!m_wizard.m_running.load())
            return;
        auto last = std::make_unique<Batch>();
        last->lines = m_lines;
        last->total = m_total;
        last->last = true;
        last->result = result;
        m_wizard.Post(m_run, std::move(last));
    }

private:
    bool Running() const { return !m_stopped && m_wizard.m_running.load(); }

    bool Open()
    {
        if (m_db.IsOpen())
            return true;
        if (!m_db.Open(QString()))
            return false;
        m_db.SetBusyTimeout(std::min(m_run->busyMs, kStoreTryMs));
        return true;
    }

    bool Begin()
    {
        if (m_tx)
            return true;
        if (!Open())
            return false;
        m_tx.emplace(m_db);
        if (!m_tx->IsOpen()) {
            m_tx.reset();
            return false;
        }
        m_sinceCommit.restart();
        return true;
    }

    // Commits what is kept; false (rolled back, the rows still kept) when the store refused.
    bool Commit()
    {
        if (!m_tx)
            return true;
        const bool committed = m_tx->Commit();
        m_tx.reset();
        if (!committed)
            return false;
        m_kept.clear();
        Stored();
        return true;
    }

    // The lines read so far are stored: the progress shows them.
    void Stored()
    {
        m_sinceProgress.restart();
        m_wizard.PostProgress(m_run, m_lines, m_total);
    }

    // A statement or a commit failed. A store that refuses (another connection's lock, a file
    // that cannot be written now) is waited for, and the kept rows are written again once it
    // takes them; anything else, a cancel, or a store refusing for kStoreWaitMs stops the run.
    bool Recover()
    {
        QString cause = m_db.IsOpen() ? CauseOf(m_db) : QString();
        bool store = !m_db.IsOpen() || m_db.LastFailureIsStore();
        m_tx.reset();   // rolled back: the kept rows are written again
        if (!store)
            return Stop(cause);
        const uint32_t since = platform::Clock::GetTickCount();
        bool shown = false;
        for (;;) {
            if (!shown) {
                shown = true;
                m_wizard.PostWaiting(m_run, true);
            }
            {
                std::unique_lock lock(m_run->mutex);
                m_run->handled.wait_for(lock, std::chrono::milliseconds(kStoreRetryMs), [&] { return m_run->ended; });
            }
            if (cause.isEmpty())
                cause = QStringLiteral("database cannot be opened");
            if (!m_wizard.m_running.load() || platform::Clock::GetTickCount() - since >= kStoreWaitMs)
                return Stop(cause);
            if (!Open()) {
                cause = CauseOf(m_db);
                continue;
            }
            if (WriteKept())
                break;
            cause = CauseOf(m_db);
            if (!m_db.LastFailureIsStore())
                return Stop(cause);
        }
        m_wizard.PostWaiting(m_run, false);
        return true;
    }

    bool WriteKept()
    {
        if (!Begin())
            return false;
        for (const R& row : m_kept) {
            if (!Insert(m_db, row)) {
                m_tx.reset();
                return false;
            }
        }
        return Commit();
    }

    bool Stop(const QString& cause)
    {
        m_tx.reset();
        m_stopped = true;
        m_wizard.PostFailure(m_run, cause);
        return false;
    }

    DLG_User_InportP2& m_wizard;
    const std::shared_ptr<RunState>& m_run;
    CAdoConnection& m_db;
    const QString m_duplicateSql;
    std::optional<CAdoTransaction> m_tx;
    std::vector<R> m_kept;
    int m_lines = 0;
    int m_total = 0;
    bool m_stopped = false;
    QElapsedTimer m_sinceCommit;
    QElapsedTimer m_sinceProgress;
};

void DLG_User_InportP2::accept()
{
    const QString path = m_path->text();
    if (path.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("请先选择导入的文件名！"), kErrorCaption,
                            platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    bool any = false;
    for (int i = 0; i < m_count; ++i)
        any = any || m_fields[size_t(i)].column >= 0;
    if (!any) {
        Prompts::MessageBox(this, QStringLiteral("请先在左边列表中选择相应的导入字段！"), kErrorCaption,
                            platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    m_storeError.clear();
    StartRun();
    m_progress->SetTitle(kRunTitle);
    m_progress->ShowCounter(true);   // no file's total is known before its first count
    int result = m_progress->DoModal();
    // The worker stops before its next row and is waited for: a book run commits what it has
    // read (after a cancel it tries once, its statements waiting at most kStoreTryMs), any
    // other run drops its undelivered rows.
    const std::shared_ptr<RunState> run = m_run;
    StopWorker();
    if (run && m_storeError.isEmpty()) {
        std::lock_guard lock(run->mutex);
        m_storeError = run->failure;
    }
    if (!m_storeError.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("导入的号码未能保存到数据库，导入已停止。\r\n错误原因：%1").arg(m_storeError),
                            kErrorCaption, platform::MB_OK | platform::MB_ICONWARNING);
        result = platform::IDCANCEL;
    }
    if (result == platform::IDOK)
        done(QDialog::Accepted);
}

void DLG_User_InportP2::StopWorker()
{
    m_running.store(false);
    if (m_run) {
        std::lock_guard lock(m_run->mutex);
        m_run->ended = true;
        m_run->handled.notify_all();
    }
    if (m_worker.joinable())
        m_worker.join();
    m_run.reset();
}

void DLG_User_InportP2::StartRun()
{
    StopWorker();
    // A run starts with an empty queue: a cancelled run's rows are not handed on twice.
    FreeRecords();
    auto run = std::make_shared<RunState>();
    run->settings.path = m_path->text();
    run->settings.map = import::BuildColumnMap(m_fields.data(), m_count);
    run->settings.target = m_target;
    run->settings.options.duplicates = m_duplicates->isChecked() && import::IsBookTarget(m_target);
    run->settings.options.birthdayFromId = m_birthdayId->isChecked() && import::IsBookTarget(m_target);
    run->settings.options.zeroPrefix = m_zeroPrefix->isChecked();
    run->settings.defaultName = m_defaultName;
    run->settings.sheet = m_sheet;
    if (import::IsBookTarget(m_target)) {
        run->db = std::make_unique<CAdoConnection>();
        CAdoConnection* book = BookDatabase();
        run->bookFile = book && book->IsOpen();
        if (run->bookFile)
            run->db->UseFileOf(*book);
        IImportSink* sink = Sink();
        run->group = sink ? sink->ImportGroupCode() : QString();
        run->busyMs = ado::BusyTimeoutMs();
    }
    run->startTick = platform::Clock::GetTickCount();
    m_run = run;
    m_running.store(true);
    m_worker = std::thread([this, run] { Work(run); });
}

import::RunResult DLG_User_InportP2::Read(const std::shared_ptr<RunState>& run,
                                          const std::function<void(import::ImportRow&)>& accept,
                                          const std::function<void(int, int)>& afterLine)
{
    if (import::IsWorkbookPath(run->settings.path))
        return import::ReadWorkbook(run->settings, m_running, accept, afterLine);
    return import::ReadTextFile(run->settings, m_running, accept, [&](int lines) { afterLine(lines, 0); });
}

template <class R>
void DLG_User_InportP2::WorkOnBook(const std::shared_ptr<RunState>& run, R import::ImportRow::*record)
{
    if (!run->bookFile) {
        PostFailure(run, QStringLiteral("the book's database is not open"));
        return;
    }
    BookRun<R> book(*this, run);
    import::RunResult result = import::RunResult::Finished;
    try {
        result = Read(
            run, [&](import::ImportRow& row) { book.Add(row.*record); },
            [&](int lines, int total) { book.Line(lines, total); });
    } catch (...) {
        // The run ends (what is not committed rolled back); the progress window stays until the
        // user cancels it.
        LogError(QStringLiteral("DLG_User_InportP2: the import run failed"));
        return;
    }
    book.Finish(result);
}

void DLG_User_InportP2::Work(std::shared_ptr<RunState> run)
{
    using Clock = std::chrono::steady_clock;
    const int target = run->settings.target;
    const import::RecordKind kind = import::KindOfTarget(target);
    if (import::IsBookTarget(target)) {
        if (kind == import::RecordKind::CarOwner)
            WorkOnBook(run, &import::ImportRow::carOwner);
        else if (kind == import::RecordKind::Member)
            WorkOnBook(run, &import::ImportRow::member);
        else
            WorkOnBook(run, &import::ImportRow::address);
        return;
    }
    auto batch = std::make_unique<Batch>();
    auto batchStart = Clock::now();
    int rowsInBatch = 0;
    auto flush = [&](bool force) {
        const auto now = Clock::now();
        if (!force && rowsInBatch < kBatchRows && now - batchStart < std::chrono::milliseconds(kBatchMs))
            return;
        Post(run, std::move(batch));
        batch = std::make_unique<Batch>();
        // From the moment the last batch was handled: the time it waited is no reading.
        batchStart = Clock::now();
        rowsInBatch = 0;
    };
    import::RunResult result = import::RunResult::Finished;
    try {
        auto accept = [&](import::ImportRow& row) {
            ++rowsInBatch;
            if (kind == import::RecordKind::Address)
                batch->addresses.push_back(row.address);
            else if (kind == import::RecordKind::Recipient)
                batch->recipients.push_back(row.recipient);
            else if (kind == import::RecordKind::Number)
                batch->numbers.push_back(row.number);
        };
        result = Read(run, accept, [&](int lines, int total) {
            batch->lines = lines;
            batch->total = total;
            flush(false);
        });
    } catch (...) {
        // The run ends; the progress window stays until the user cancels it.
        LogError(QStringLiteral("DLG_User_InportP2: the import run failed"));
        return;
    }
    batch->last = true;
    batch->result = result;
    Post(run, std::move(batch));
}

void DLG_User_InportP2::Post(const std::shared_ptr<RunState>& run, std::unique_ptr<Batch> batch)
{
    {
        std::unique_lock lock(run->mutex);
        // One batch at a time: the next is posted once the last has been handled, so that none
        // arrives inside a question or message that handling the last one shows. A batch that
        // waited for it leaves the window's loop a moment of its own first (its timers, the
        // user's input): batches ready one after the other never hold the loop for longer than one.
        if (run->pending > 0) {
            run->handled.wait(lock, [&] { return run->ended || run->pending == 0; });
            run->handled.wait_for(lock, std::chrono::milliseconds(kTurnMs), [&] { return run->ended; });
        }
        if (run->ended)
            return;
        ++run->pending;
    }
    std::shared_ptr<Batch> shared(std::move(batch));
    platform::PostCall(this, [this, run, shared] {
        if (run == m_run && m_running.load())
            Deliver(run, *shared);
        std::lock_guard lock(run->mutex);
        --run->pending;
        run->handled.notify_all();
    });
}

void DLG_User_InportP2::Deliver(const std::shared_ptr<RunState>& run, Batch& batch)
{
    IImportSink* sink = Sink();
    for (const _PAddress& a : batch.addresses) {
        if (!m_running.load())
            break;
        if (m_target == IMPORT_QUEUE || m_target == IMPORT_PUBLIC_BOOK)
            m_queue.append(new _PAddress(a));
        else if (sink)
            sink->ImportAddress(a, -1);
    }
    if (sink && !batch.recipients.empty() && m_running.load())
        sink->ImportRecipients(batch.recipients.data(), batch.recipients.size(),
                               ImportWait{m_progress, [this] { return !m_running.load(); }});
    for (const NumberFileEntry& n : batch.numbers) {
        if (!m_running.load())
            break;
        if (sink)
            sink->ImportNumber(n, -1);
    }
    if (!m_running.load())
        return;
    // The count is brought up to date with every batch handed on: whenever 取消 is pressed
    // (between two batches), it is that of the rows the opener has been given.
    ShowProgress(batch.lines, batch.total);
    if (batch.last)
        EndRun(*run, batch.result);
}

void DLG_User_InportP2::ShowProgress(int lines, int total)
{
    // A text file, or a worksheet whose total is not known yet: "%d/?"; a worksheet: "%d/%d" of
    // its rows + 1.
    if (total > 0)
        m_progress->SetProgress(total + 1, lines);
    else
        m_progress->SetProgress(DLG_GetUser::kUnknownTotal, lines);
}

std::optional<DLG_User_InportP2::Answer> DLG_User_InportP2::Ask(const std::shared_ptr<RunState>& run, const QString& text)
{
    Answer asked;
    asked.askAgain = run->askAgain;
    asked.allowDuplicates = run->allowDuplicates;
    {
        std::lock_guard lock(run->mutex);
        run->answer.reset();
    }
    platform::PostCall(this, [this, run, text, asked] {
        Answer answer = asked;
        if (run == m_run && m_running.load()) {
            DLG_AddWarning warning(text, this);
            warning.SetAnswers(answer.askAgain, answer.allowDuplicates);
            answer.answered = platform::RunModal(warning) == QDialog::Accepted;
            if (answer.answered) {
                answer.askAgain = warning.AskAgain();
                answer.allowDuplicates = warning.Allow();
            }
        }
        std::lock_guard lock(run->mutex);
        run->answer = answer;
        run->handled.notify_all();
    });
    std::unique_lock lock(run->mutex);
    run->handled.wait(lock, [&] { return run->ended || run->answer.has_value(); });
    return run->answer;
}

void DLG_User_InportP2::PostProgress(const std::shared_ptr<RunState>& run, int lines, int total)
{
    platform::PostCall(this, [this, run, lines, total] {
        if (run == m_run && m_running.load())
            ShowProgress(lines, total);
    });
}

void DLG_User_InportP2::PostWaiting(const std::shared_ptr<RunState>& run, bool waiting)
{
    platform::PostCall(this, [this, run, waiting] {
        if (run == m_run && m_running.load() && m_progress->IsRunning())
            m_progress->setWindowTitle(waiting ? kWaitingTitle : kRunTitle);
    });
}

void DLG_User_InportP2::PostFailure(const std::shared_ptr<RunState>& run, const QString& cause)
{
    {
        std::lock_guard lock(run->mutex);
        if (run->failure.isEmpty())
            run->failure = cause;
    }
    // The reader stops before its next line; the progress window ends as failed.
    m_running.store(false);
    platform::PostCall(this, [this, run] {
        if (run == m_run)
            m_progress->Fail();
    });
}

void DLG_User_InportP2::EndRun(RunState& run, import::RunResult result)
{
    if (result == import::RunResult::OpenFailed) {
        Prompts::MessageBox(this, OpenFailedText(run.settings.path), kErrorCaption,
                            platform::MB_OK | platform::MB_ICONWARNING);
    } else if (result == import::RunResult::EmptySheet) {
        Prompts::MessageBox(this, QStringLiteral("没找到任何记录，可能是空文件，请检查!"), kErrorCaption,
                            platform::MB_OK | platform::MB_ICONWARNING);
    } else {
        const uint32_t ms = platform::Clock::GetTickCount() - run.startTick;
        // The progress window is gone before the message shows; the wizard owns the message.
        m_progress->Finish();
        Prompts::MessageBox(this, QStringLiteral("导入成功，共用时%1秒!").arg(ms / 1000), QStringLiteral("提示"),
                            platform::MB_OK | platform::MB_ICONINFORMATION);
    }
    m_progress->SetProgress(100, 100);
    m_running.store(false);
}
