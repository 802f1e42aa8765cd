#include "transfer/import/ui/DLG_User_InportP2.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/PostCall.h"
#include "platform/Prompt.h"
#include "foundation/TextHelpers.h"
#include "platform/ui/ModalRun.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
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
void Hand(IImportSink& sink, const _PAddress& r) { sink.ImportAddress(r, 0); }
void Hand(IImportSink& sink, const CAddressRecord& r) { sink.ImportCarOwner(r, 0); }
void Hand(IImportSink& sink, const SAddressRecord& r) { sink.ImportMember(r, 0); }

}  // namespace

// The rows one post carries to the user-interface thread: only the target's kind is filled.
struct DLG_User_InportP2::Batch {
    std::vector<_PAddress> addresses;
    std::vector<CAddressRecord> carOwners;
    std::vector<SAddressRecord> members;
    std::vector<RecipientRecord> recipients;
    std::vector<NumberFileEntry> numbers;
    int lines = 0;
    int total = 0;   // rows of a worksheet; 0 for a text file
    bool last = false;
    import::RunResult result = import::RunResult::Finished;
};

// What one run shares between the worker and the user-interface thread.
struct DLG_User_InportP2::RunState {
    import::RunSettings settings;
    uint32_t startTick = 0;
    // Posts not yet handled: the worker waits while too many are (memory stays bounded).
    std::mutex mutex;
    std::condition_variable handled;
    int pending = 0;
    bool ended = false;
    // Duplicate warning answers of the run.
    bool askAgain = true;
    bool allowDuplicates = false;
    QElapsedTimer sinceProgress;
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
    QByteArray bytes;
    for (int n = 0; n < kPreviewLines && reader.ReadLine(bytes); ++n) {
        QString line = import::DecodeLine(bytes);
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
    StartRun();
    m_progress->SetTitle(QStringLiteral("正在导入..."));
    m_progress->ShowCounter();
    m_storeError.clear();
    int result = m_progress->DoModal();
    m_running.store(false);
    CommitBatch();
    if (!m_storeError.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("导入的号码未能保存到数据库，导入已停止。\r\n错误原因：%1").arg(m_storeError),
                            kErrorCaption, platform::MB_OK | platform::MB_ICONWARNING);
        result = platform::IDCANCEL;
    }
    // A cancelled worker stops before its next line; it is waited for before the next run or
    // when the wizard goes, and its undelivered rows are dropped.
    if (m_run) {
        std::lock_guard lock(m_run->mutex);
        m_run->ended = true;
        m_run->handled.notify_all();
    }
    if (result == platform::IDOK)
        done(QDialog::Accepted);
}

void DLG_User_InportP2::CommitBatch()
{
    if (!m_batchTransaction)
        return;
    m_batchTransaction = false;
    CAdoConnection* db = BookDatabase();
    // A batch the database would not take is rolled back by its commit: the run stops, and
    // the user is told, rather than counting rows that are not stored.
    if (db && !db->CommitTrans() && m_storeError.isEmpty()) {
        m_storeError = db->GetLastError().trimmed();
        m_running.store(false);
        if (m_progress)
            m_progress->Fail();
    }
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
    run->startTick = platform::Clock::GetTickCount();
    run->sinceProgress.start();
    m_run = run;
    m_running.store(true);
    m_worker = std::thread([this, run] { Work(run); });
}

void DLG_User_InportP2::Work(std::shared_ptr<RunState> run)
{
    using Clock = std::chrono::steady_clock;
    const int target = run->settings.target;
    const import::RecordKind kind = import::KindOfTarget(target);
    auto batch = std::make_unique<Batch>();
    auto batchStart = Clock::now();
    int rowsInBatch = 0;
    auto flush = [&](bool force) {
        const auto now = Clock::now();
        if (!force && rowsInBatch < kBatchRows && now - batchStart < std::chrono::milliseconds(kBatchMs))
            return;
        Post(run, std::move(batch));
        batch = std::make_unique<Batch>();
        batchStart = now;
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
            else if (kind == import::RecordKind::CarOwner)
                batch->carOwners.push_back(row.carOwner);
            else if (kind == import::RecordKind::Member)
                batch->members.push_back(row.member);
            else if (kind == import::RecordKind::Number)
                batch->numbers.push_back(row.number);
        };
        if (import::IsWorkbookPath(run->settings.path)) {
            result = import::ReadWorkbook(run->settings, m_running, accept, [&](int rowsRead, int rows) {
                batch->lines = rowsRead;
                batch->total = rows;
                flush(false);
            });
        } else {
            result = import::ReadTextFile(run->settings, m_running, accept, [&](int lines) {
                batch->lines = lines;
                flush(false);
            });
        }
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
        // At most a few batches wait; the worker waits for the user-interface thread.
        run->handled.wait(lock, [&] { return run->ended || run->pending < 4; });
        if (run->ended)
            return;
        ++run->pending;
    }
    std::shared_ptr<Batch> shared(std::move(batch));
    platform::PostCall(this, [this, run, shared] {
        {
            std::lock_guard lock(run->mutex);
            --run->pending;
            run->handled.notify_all();
        }
        if (run == m_run && m_running.load())
            Deliver(run, *shared);
    });
}

void DLG_User_InportP2::Deliver(const std::shared_ptr<RunState>& run, Batch& batch)
{
    IImportSink* sink = Sink();
    if (import::IsBookTarget(m_target)) {
        // Batches that follow each other closely share one transaction, committed at least
        // once a second, at the end and when the run is cancelled: a commit per batch would
        // cost a disk flush per few hundred rows.
        CAdoConnection* db = BookDatabase();
        if (!m_batchTransaction && db) {
            m_batchTransaction = db->BeginTrans() > 0;
            m_transactionAge.start();
        }
        DeliverBookRows(*run, batch.addresses);
        DeliverBookRows(*run, batch.carOwners);
        DeliverBookRows(*run, batch.members);
        if (batch.last || !m_running.load() || m_transactionAge.elapsed() >= kCommitMs)
            CommitBatch();
    } else {
        for (const _PAddress& a : batch.addresses) {
            if (!m_running.load())
                break;
            if (m_target == IMPORT_QUEUE || m_target == IMPORT_PUBLIC_BOOK)
                m_queue.append(new _PAddress(a));
            else if (sink)
                sink->ImportAddress(a, -1);
        }
    }
    for (const RecipientRecord& r : batch.recipients) {
        if (!m_running.load())
            break;
        if (sink)
            sink->ImportRecipient(r, -1);
    }
    for (const NumberFileEntry& n : batch.numbers) {
        if (!m_running.load())
            break;
        if (sink)
            sink->ImportNumber(n, -1);
    }
    if (!m_running.load())
        return;
    if (batch.last) {
        EndRun(*run, batch.result);
        return;
    }
    if (run->sinceProgress.elapsed() >= kProgressMs) {
        run->sinceProgress.restart();
        // A text file: "%d/?"; a worksheet: "%d/%d" of its rows + 1.
        if (batch.total > 0)
            m_progress->SetProgress(batch.total + 1, batch.lines);
        else
            m_progress->SetProgress(DLG_GetUser::kUnknownTotal, batch.lines);
    }
}

template <class R>
void DLG_User_InportP2::DeliverBookRows(RunState& run, std::vector<R>& rows)
{
    IImportSink* sink = Sink();
    const QString group = sink ? sink->ImportGroupCode() : QString();
    CAdoConnection* db = BookDatabase();
    for (R& row : rows) {
        if (!m_running.load())
            return;
        const QString mobile = MobileOf(row);
        if (run.settings.options.duplicates && !mobile.isEmpty() && db && IsDuplicate(db, mobile, group)) {
            if (run.askAgain) {
                // The question waits outside the batch's transaction.
                if (m_batchTransaction)
                    db->CommitTrans();
                DLG_AddWarning warning(QStringLiteral("%1,%2").arg(NameOf(row), mobile), this);
                warning.SetAnswers(run.askAgain, run.allowDuplicates);
                const bool answered = platform::RunModal(warning) == QDialog::Accepted;
                if (m_batchTransaction)
                    m_batchTransaction = db->BeginTrans() > 0;
                // Closed without its OK: this row stays out and the next duplicate asks again.
                if (!answered)
                    continue;
                run.askAgain = warning.AskAgain();
                run.allowDuplicates = warning.Allow();
            }
            if (!run.allowDuplicates || !m_running.load())
                continue;
        }
        SetGroup(row, group);
        if (sink)
            Hand(*sink, row);
    }
}

bool DLG_User_InportP2::IsDuplicate(CAdoConnection* db, const QString& mobile, const QString& group) const
{
    const QString table = m_target == IMPORT_CAR_OWNER_BOOK ? QStringLiteral("caddress")
                          : m_target == IMPORT_MEMBER_BOOK  ? QStringLiteral("saddress")
                                                            : QStringLiteral("paddress");
    // Only whether a row is there: read forward once, never written.
    CAdoRecordSet rs(db);
    bool opened = false;
    if (group.isEmpty()) {
        opened = rs.OpenWith(QStringLiteral("select 1 from %1 where Mobile=? and (GroupID is null or length(GroupID)=0) limit 1")
                                 .arg(table),
                             {CAdoVariant(mobile)}, adCmdText, adOpenForwardOnly, adLockReadOnly);
    } else {
        opened = rs.OpenWith(QStringLiteral("select 1 from %1 where Mobile=? and GroupID=? limit 1").arg(table),
                             {CAdoVariant(mobile), CAdoVariant(group)}, adCmdText, adOpenForwardOnly,
                             adLockReadOnly);
    }
    const bool found = opened && !rs.IsEOF();
    rs.Close();
    return found;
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
