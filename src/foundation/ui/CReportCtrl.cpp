/*
 * Drives a table view over a row model and offers it to pages as a list addressed by row and
 * column numbers. Row changes go to the model, which may hold back its announcements to the view;
 * methods that use model indexes or the selection therefore call Flush first. The selection is
 * read from the view's selection model into cached runs, which selection and row changes
 * invalidate and the selection queries, clipboard text and item lookups share. The sort column and
 * direction are kept here, so column edits, header clicks and Resort have to keep them in step
 * with the model.
 */
#include "foundation/ui/CReportCtrl.h"

#include "foundation/ui/ReportModel.h"
#include "foundation/ReportExport.h"
#include "foundation/ReportSort.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <vector>

using report::ReportItemRecord;

namespace report {

// The result is never 0, which ScaleWidth relies on to mark a factor not yet read. For example,
// 144 dpi gives 1.5, while 300 dpi gives 3.125, which is out of range and becomes 1.
float DpiFactor(double logicalDpi)
{
    const float factor = static_cast<float>(logicalDpi / 96.0);
    return factor < 0.2f || factor > 3.0f ? 1.0f : factor;
}

// Truncates rather than rounds: 50 at a factor of 1.25 is 62.5 and gives 62. Zero and negative
// widths, such as InsertColumn's default of -1, skip the scaling and come out as 1.
int ScaledWidth(int width, float factor)
{
    if (width > 0 && factor != 1.0f)
        width = static_cast<int>(static_cast<float>(width) * factor);
    return std::max(width, 1);
}

}  // namespace report

namespace {

// Pieces between the separators, empty ones included, and the rest when it is not empty.
QList<QStringView> SplitPieces(QStringView text, QChar separator)
{
    // Only the one empty piece after a final separator is dropped: "a,b," gives a and b, while
    // "a,,b" keeps its empty middle piece.
    QList<QStringView> pieces = text.split(separator);
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

// A cell as it goes to the clipboard: outer blanks off, TAB, CR, LF and "=" removed.
void AppendClipboardCell(QString& out, QStringView cell)
{
    // Trimming comes before the filtering, so a blank uncovered by a removed character stays: "=
    // 5" becomes a blank followed by 5.
    for (QChar c : cell.trimmed()) {
        if (c != u'\t' && c != u'\r' && c != u'\n' && c != u'=')
            out.append(c);
    }
}

// Holds the wait cursor for the length of a scope, so early returns restore it too. It does
// nothing without a QApplication, and m_on remembers that choice so that each restore matches one
// set on Qt's cursor stack.
class WaitCursor {
public:
    explicit WaitCursor(bool on) : m_on(on && qobject_cast<QApplication*>(QCoreApplication::instance()))
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on;
};

// Sorting and deleting show the wait cursor only above this many rows; the export does so above a
// tenth of it, 10000.
constexpr int kLongList = 100000;

}  // namespace

CReportCtrl::CReportCtrl(QWidget* parent)
    : QWidget(parent), m_model(new report::ReportModel(this)), m_view(new report::ReportView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    // The header has to be replaced before horizontalHeader() is read below, because the view
    // deletes the header it had; settings and connections made on the old one would be lost.
    m_view->setHorizontalHeader(new report::ReportHeader(m_view));
    // setModel gives the view a new selection model, so the selectionChanged connection further
    // down must come after this call.
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setTabKeyNavigation(false);
    m_view->setIconSize(QSize(16, 16));
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // For example, a font height of 16 gives rows of 22 pixels, and a height of 12 gives the
    // minimum of 20.
    rows->setDefaultSectionSize(std::max(fontMetrics().height() + 6, 20));
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // Qt holds resizeSection to this minimum. At 1, the one-pixel columns that ScaledWidth
    // produces keep that width.
    header->setMinimumSectionSize(1);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicatorShown(false);

    connect(header, &QHeaderView::sectionClicked, this, &CReportCtrl::OnHeaderClicked);
    connect(m_view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit ItemClicked(index.row(), index.column()); });
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit ItemDoubleClicked(index.row(), index.column()); });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_view->indexAt(pos);
        // The position arrives in viewport coordinates and is mapped from the viewport, not from
        // this widget. Below the rows or beside the columns there is no valid index, and both
        // numbers are -1.
        emit ItemRightClicked(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1,
                              m_view->viewport()->mapToGlobal(pos));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The cache is dropped before the signal goes out, so a slot that asks for the selected
        // rows gets the new ones.
        InvalidateSelection();
        emit SelectionChanged();
    });
    connect(m_model, &report::ReportModel::CheckToggled, this, &CReportCtrl::CheckChanged);
    // The selection model moves its ranges with inserted, removed and sorted rows without
    // telling; the runs are read again after any such change.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, [this] { InvalidateSelection(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { InvalidateSelection(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { InvalidateSelection(); });
}

CReportCtrl::~CReportCtrl() = default;

bool CReportCtrl::OpenRowByKey(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad flag is masked out because Enter on the numeric pad carries it; Enter with Ctrl,
    // Shift or Alt is left to others.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (!isSignalConnected(QMetaMethod::fromSignal(&CReportCtrl::ItemDoubleClicked)))
        return false;   // a list that opens nothing leaves Enter to its window
    const QModelIndex current = m_view->currentIndex();
    // The current row can be unselected, for instance after a Ctrl+click. Then the first selected
    // row is opened instead, and column 0 is reported because the current column belongs to
    // another row.
    int row = current.isValid() && IsItemSelected(current.row()) ? current.row() : FindNextSelected(-1);
    if (row < 0)
        return false;
    event->accept();
    emit ItemDoubleClicked(row, current.isValid() && current.row() == row ? current.column() : 0);
    return true;
}

void CReportCtrl::setVisible(bool visible)
{
    // Only the change from shown to hidden records the focus. A second hide skips this block, so
    // it cannot overwrite what the first one remembered.
    if (!visible && !isHidden()) {
        QWidget* focus = window()->focusWidget();
        const bool ours = focus && (focus == this || isAncestorOf(focus));
        m_focusBeforeHide = ours ? focus : nullptr;
        QWidget::setVisible(false);
        // Qt moves the focus on while hiding, so it is read once before and once after. The second
        // reading is what setVisible(true) compares with to see whether anyone has moved the focus
        // since.
        m_focusAfterHide = ours ? window()->focusWidget() : nullptr;
        return;
    }
    QWidget::setVisible(visible);
    if (!visible || !m_focusBeforeHide)
        return;
    // The memory is cleared before use, so one hide leads to at most one return of the focus.
    QPointer<QWidget> keep = m_focusBeforeHide;
    m_focusBeforeHide = nullptr;
    // isVisibleTo(window()) asks whether the widget would show along with its window, so the focus
    // is also restored while the window itself is still hidden.
    if (window()->focusWidget() == m_focusAfterHide && keep->isVisibleTo(window()))
        keep->setFocus(Qt::OtherFocusReason);
}

double CReportCtrl::LogicalDpiX() const
{
    return logicalDpiX();
}

QTableView* CReportCtrl::View() const
{
    m_model->Flush();
    return m_view;
}

size_t CReportCtrl::StoreBytes() const
{
    return m_model->StoreBytes();
}

// --- columns ---------------------------------------------------------------------------

int CReportCtrl::ScaleWidth(int width)
{
    // Read at the first column rather than in the constructor, where a virtual call would not
    // reach an override of LogicalDpiX. The factor is then kept for the life of the control.
    if (m_dpiFactor == 0.0f)
        m_dpiFactor = report::DpiFactor(LogicalDpiX());
    return report::ScaledWidth(width, m_dpiFactor);
}

// Walks the text item by item and appends each column through InsertColumn. An empty text makes
// one pass, finds no comma and returns true; a final ";" ends the loop because pos then equals the
// size. Columns added before a failure stay in the list.
bool CReportCtrl::SetColumns(const QString& spec)
{
    qsizetype pos = 0;
    do {
        qsizetype end = spec.indexOf(QLatin1Char(';'), pos);
        if (end < 0)
            end = spec.size();
        const QStringView item = QStringView(spec).mid(pos, end - pos);
        pos = end + 1;
        const qsizetype first = item.indexOf(QLatin1Char(','));
        if (first < 0)
            return true;
        const QString title = item.left(first).toString();
        int format = LVCFMT_LEFT;
        QStringView rest = item.mid(first + 1);
        // A second comma means the middle part is an alignment: "Name,2,80" gives the title Name,
        // right alignment and width 80, while "Name,80" goes straight to the width and stays left.
        const qsizetype second = rest.indexOf(QLatin1Char(','));
        if (second >= 0) {
            const int align = report::LeadingInt(rest.left(second));
            // The numbers in the text differ from the LVCFMT values: 1 means centre here but right
            // in the enum, and 2 the reverse, so the number must not be passed through.
            format = align == 1 ? LVCFMT_CENTER : (align == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT);
            rest = rest.mid(second + 1);
        }
        if (InsertColumn(GetColumnCount(), title, format, report::LeadingInt(rest)) == -1)
            return false;
    } while (pos < spec.size());
    return true;
}

int CReportCtrl::InsertColumn(int index, const QString& title, int format, int width, int)
{
    if (index < 0 || GetColumnCount() >= 4096)
        return -1;
    index = std::min(index, GetColumnCount());
    const int pixels = ScaleWidth(width);
    m_model->InsertColumn(index, {title, format});
    // The header has a section for the column only once the model has inserted it, so the width is
    // set afterwards.
    m_view->horizontalHeader()->resizeSection(index, pixels);
    // An unsorted list holds -1, which is below every valid index and so is never shifted.
    if (m_sortColumn >= index)
        ++m_sortColumn;   // the sorted column moved right with its texts
    return index;
}

bool CReportCtrl::DeleteColumn(int index)
{
    if (index < 0 || index >= GetColumnCount())
        return false;
    m_model->RemoveColumn(index);
    // Removing the sorted column leaves the rows in place but forgets the sort, so Resort does
    // nothing afterwards. Removing one to its left only renumbers it: sorted by 3, deleting 1
    // leaves 2.
    if (m_sortColumn == index) {
        m_sortColumn = -1;
        m_view->horizontalHeader()->setSortIndicatorShown(false);
    } else if (m_sortColumn > index) {
        --m_sortColumn;
    }
    return true;
}

int CReportCtrl::GetColumnCount() const
{
    return static_cast<int>(m_model->Columns().size());
}

QString CReportCtrl::GetColumnTitle(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_model->Columns().at(column).title : QString();
}

int CReportCtrl::GetColumnWidth(int column) const
{
    // This is the width in screen pixels, already scaled. It can go back through SetColumnWidth,
    // but InsertColumn would scale it a second time.
    return column >= 0 && column < GetColumnCount() ? m_view->horizontalHeader()->sectionSize(column) : 0;
}

bool CReportCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    m_view->horizontalHeader()->resizeSection(column, std::max(width, 1));
    return true;
}

void CReportCtrl::SetGridLines(bool on)
{
    m_extendedStyle = on ? (m_extendedStyle | LVS_EX_GRIDLINES) : (m_extendedStyle & ~uint32_t(LVS_EX_GRIDLINES));
    m_view->setShowGrid(on);
}

void CReportCtrl::SetCheckboxes(bool on)
{
    m_extendedStyle = on ? (m_extendedStyle | LVS_EX_CHECKBOXES) : (m_extendedStyle & ~uint32_t(LVS_EX_CHECKBOXES));
    m_model->SetCheckboxes(on);
}

uint32_t CReportCtrl::SetFullRowSelect(bool on)
{
    // Rows are always selected whole; the flag is kept for callers that read it back.
    const uint32_t before = m_extendedStyle;
    m_extendedStyle = on ? (m_extendedStyle | LVS_EX_FULLROWSELECT) : (m_extendedStyle & ~uint32_t(LVS_EX_FULLROWSELECT));
    return before;
}

void CReportCtrl::SetImageList(const QList<QIcon>& images)
{
    m_model->SetImages(images);
}

// --- rows ------------------------------------------------------------------------------

int CReportCtrl::GetItemCount() const
{
    return m_model->Count();
}

int CReportCtrl::InsertItem(int index, const QString& text)
{
    // Rows inserted this way get image 0, whereas InsertItemEx leaves the image at the record's
    // own default.
    return InsertItem(index, text, 0);
}

int CReportCtrl::InsertItem(int index, const QString& text, int image)
{
    // The cap keeps the row count and every row number within int. An index beyond the end is not
    // an error; it is pulled back to the count below.
    if (index < 0 || GetItemCount() == INT_MAX - 1)
        return -1;
    index = std::min(index, GetItemCount());
    ReportItemRecord record;
    const QStringView cell(text);
    record.texts.Assign(std::span<const QStringView>(&cell, 1));
    record.image = image;
    m_model->InsertRow(index, std::move(record));
    ++m_rowsVersion;
    return index;
}

int CReportCtrl::InsertItemEx(int index, QStringView text, std::initializer_list<QStringView> others)
{
    return InsertItemEx(index, text, std::span<const QStringView>(others.begin(), others.size()));
}

int CReportCtrl::InsertItemEx(int index, QStringView text, std::span<const QStringView> others)
{
    if (index < 0 || GetItemCount() == INT_MAX - 1)
        return -1;
    index = std::min(index, GetItemCount());
    // Counting at least one column keeps the row's first text even when no columns have been added
    // yet.
    const size_t columns = static_cast<size_t>(std::max(GetColumnCount(), 1));
    // Holds only views of the caller's texts, which must therefore stay alive until Assign has
    // read them. With three columns, the first text and at most two of the others are taken.
    QVarLengthArray<QStringView, 16> cells;
    cells.append(text);
    for (size_t i = 0; i < others.size() && cells.size() < static_cast<qsizetype>(columns); ++i)
        cells.append(others[i]);
    ReportItemRecord record;
    record.texts.Assign(std::span<const QStringView>(cells.data(), static_cast<size_t>(cells.size())));
    m_model->InsertRow(index, std::move(record));
    ++m_rowsVersion;
    return index;
}

int CReportCtrl::InsertItemEx(int index, const QStringList& texts)
{
    QVarLengthArray<QStringView, 16> cells;
    for (const QString& t : texts)
        cells.append(t);
    // An empty list still inserts a row with one empty cell; without this, front() and the size
    // minus one below would have nothing to work on.
    if (cells.isEmpty())
        cells.append(QStringView());
    return InsertItemEx(index, cells.front(),
                        std::span<const QStringView>(cells.data() + 1, static_cast<size_t>(cells.size() - 1)));
}

bool CReportCtrl::SetItemText(int row, int column, const QString& text)
{
    if (!ValidRow(row) || column < 0 || column >= GetColumnCount())
        return false;
    // The row keeps its place and its item value, so RowsVersion does not rise, and a sorted list
    // is not put in order again until Resort.
    m_model->Row(row).texts.SetCell(column, text);
    m_model->RowChanged(row, column, column);
    return true;
}

QString CReportCtrl::GetItemText(int row, int column) const
{
    return ItemTextView(row, column).toString();
}

QStringView CReportCtrl::ItemTextView(int row, int column) const
{
    return ValidRow(row) ? m_model->Row(row).texts.Cell(column) : QStringView();
}

bool CReportCtrl::SetItemData(int row, ItemValue value)
{
    if (!ValidRow(row))
        return false;
    m_model->Row(row).value = value;
    ++m_rowsVersion;
    return true;
}

CReportCtrl::ItemValue CReportCtrl::GetItemData(int row) const
{
    // A stored value of 0 reads the same as a row that does not exist; GetRowKey tells them apart,
    // since no row has key 0.
    return ValidRow(row) ? m_model->Row(row).value : 0;
}

CReportCtrl::RowKey CReportCtrl::GetRowKey(int row) const
{
    return ValidRow(row) ? m_model->Row(row).key : 0;
}

int CReportCtrl::FindItem(ItemValue value) const
{
    // A scan from the top, so its cost grows with the list, and of several rows with the same
    // value the uppermost in the current order is found.
    for (int row = 0, n = GetItemCount(); row < n; ++row) {
        if (m_model->Row(row).value == value)
            return row;
    }
    return -1;
}

int CReportCtrl::FindRowKey(RowKey key) const
{
    // GetRowKey returns 0 for a missing row, so its result can be passed on unchecked and finds
    // nothing.
    if (key == 0)
        return -1;
    for (int row = 0, n = GetItemCount(); row < n; ++row) {
        if (m_model->Row(row).key == key)
            return row;
    }
    return -1;
}

QList<CReportCtrl::ItemValue> CReportCtrl::GetSelectedItems() const
{
    QList<ItemValue> values;
    for (const auto& [first, last] : SelectedRuns()) {
        for (int row = first; row <= last; ++row)
            values.append(m_model->Row(row).value);
    }
    return values;
}

int CReportCtrl::GetItemImage(int row) const
{
    return ValidRow(row) ? m_model->Row(row).image : -1;
}

bool CReportCtrl::SetItemImage(int row, int image)
{
    return ChangeFirstCell(row, [image](ReportItemRecord& record) { record.image = image; });
}

bool CReportCtrl::GetCheck(int row) const
{
    return ValidRow(row) && m_model->Row(row).checked;
}

bool CReportCtrl::SetCheck(int row, bool checked)
{
    return ChangeFirstCell(row, [checked](ReportItemRecord& record) { record.checked = checked; });
}

// Shared by the image and the check mark: applies the change to the record and announces column 0
// only. Neither moves the row nor alters its item value, so RowsVersion stays as it is.
bool CReportCtrl::ChangeFirstCell(int row, const std::function<void(ReportItemRecord&)>& change)
{
    if (!ValidRow(row))
        return false;
    change(m_model->Row(row));
    m_model->RowChanged(row, 0, 0);
    return true;
}

bool CReportCtrl::DeleteItem(int row, bool selectNext, const RowFilter& filter)
{
    if (!ValidRow(row))
        return false;
    if (filter && !filter(m_model->Row(row).value))
        return false;
    m_model->RemoveRows(row, 1);
    ++m_rowsVersion;
    // After the removal the next row has moved up into this number. Deleting row 4 of 5 leaves no
    // row 4, and the clamp selects row 3; if the list is now empty nothing is selected, yet the
    // deletion still returns true.
    if (selectNext)
        SelectItem(row, true);
    return true;
}

bool CReportCtrl::DeleteItems(int first, int count)
{
    // Both ends are checked before anything is removed: with 10 rows, 3 rows from row 8 would end
    // at row 10, so none are deleted.
    if (count <= 0 || !ValidRow(first) || !ValidRow(first + count - 1))
        return false;
    m_model->RemoveRows(first, count);
    ++m_rowsVersion;
    return true;
}

int CReportCtrl::DeleteAllItems(const RowFilter& filter)
{
    const int before = GetItemCount();
    WaitCursor wait(before > kLongList);
    ++m_rowsVersion;
    if (!filter) {
        m_model->RemoveAll();
        m_sortColumn = -1;
        m_sortAscending = true;
        m_view->horizontalHeader()->setSortIndicatorShown(false);
        return before;
    }
    // From the last row to the first; adjacent deleted rows go in one step.
    int row = before - 1;
    // Working upwards means a removal never renumbers rows still to be tested. If the filter lets
    // go 2, 3 and 5 of rows 0 to 5, row 5 goes alone, row 4 stays, then 2 and 3 go together. The
    // filter is asked again about the row that ended a run, so it should not count its calls.
    while (row >= 0) {
        if (!filter(m_model->Row(row).value)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && filter(m_model->Row(first - 1).value))
            --first;
        m_model->RemoveRows(first, row - first + 1);
        row = first - 1;
    }
    return before;
}

bool CReportCtrl::EnsureVisible(int row)
{
    if (!ValidRow(row) || GetColumnCount() == 0)
        return false;
    // Rows not yet announced are unknown to the view, so they are flushed before it is asked to
    // scroll to one.
    m_model->Flush();
    m_view->scrollTo(m_model->index(row, 0));
    return true;
}

// --- selection -------------------------------------------------------------------------

const std::vector<std::pair<int, int>>& CReportCtrl::SelectedRuns() const
{
    // Flush must come before the cache test: announcing held-back rows emits rowsInserted, which
    // marks the runs as invalid. The returned reference is to the cache itself, so its contents
    // can be replaced by a later call once the selection or the rows change.
    m_model->Flush();
    if (m_runsValid)
        return m_runs;
    m_runs.clear();
    const QItemSelection selection = m_view->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid())
            m_runs.emplace_back(range.top(), range.bottom());
    }
    // The ranges can come in any order and may touch. Sorted by first row, (5,7), (2,3), (4,4)
    // become (2,3), (4,4), (5,7) and merge into (2,7), since a run starting right after the
    // previous end joins it. The binary searches below depend on this form.
    std::sort(m_runs.begin(), m_runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : m_runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    }
    m_runs.swap(merged);
    m_runsValid = true;
    return m_runs;
}

bool CReportCtrl::IsItemSelected(int row) const
{
    const auto& runs = SelectedRuns();
    // Pairing the row with INT_MAX finds the first run that starts after it, so only the run
    // before can contain it. With runs (2,4) and (8,9), row 5 lands on (8,9); the run before ends
    // at 4, so the row is not selected.
    auto it = std::upper_bound(runs.begin(), runs.end(), std::make_pair(row, INT_MAX));
    return it != runs.begin() && std::prev(it)->second >= row;
}

int CReportCtrl::FindNextSelected(int start) const
{
    // Passing the last result back steps through the selection. With runs (2,4) and (8,9), start
    // -1 gives 2, start 3 gives 4, start 4 gives 8 and start 9 gives -1.
    const int from = start < 0 ? 0 : start + 1;
    const auto& runs = SelectedRuns();
    auto it = std::upper_bound(runs.begin(), runs.end(), std::make_pair(from, INT_MAX));
    if (it != runs.begin() && std::prev(it)->second >= from)
        return from;
    return it == runs.end() ? -1 : it->first;
}

int CReportCtrl::GetSelectedCount() const
{
    int count = 0;
    for (const auto& [first, last] : SelectedRuns())
        count += last - first + 1;
    return count;
}

QList<int> CReportCtrl::GetSelectedRows() const
{
    QList<int> rows;
    for (const auto& [first, last] : SelectedRuns()) {
        for (int r = first; r <= last; ++r)
            rows.append(r);
    }
    return rows;
}

bool CReportCtrl::SelectItem(int row, bool clamp)
{
    // With clamp, a negative row becomes the first and a row past the end the last; an empty list
    // has neither, so it still fails.
    if (!ValidRow(row)) {
        if (!clamp || GetItemCount() == 0)
            return false;
        row = row < 0 ? 0 : GetItemCount() - 1;
    }
    if (GetColumnCount() == 0)
        return false;
    m_model->Flush();
    // Adds the row to the selection without clearing the others or moving the current row. Callers
    // who want it as the only selected row call UnselectAll first.
    m_view->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool CReportCtrl::UnselectItem(int row)
{
    if (!ValidRow(row))
        return false;
    // Without columns there are no indexes and nothing can be selected, so the row already counts
    // as unselected; SelectItem returns false in the same case.
    if (GetColumnCount() == 0)
        return true;
    m_model->Flush();
    m_view->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

bool CReportCtrl::SelectAll()
{
    m_model->Flush();
    if (GetItemCount() > 0 && GetColumnCount() > 0) {
        // One range spanning the whole table selects everything in a single step instead of row by
        // row.
        const QItemSelection all(m_model->index(0, 0), m_model->index(GetItemCount() - 1, GetColumnCount() - 1));
        m_view->selectionModel()->select(all, QItemSelectionModel::Select);
    }
    return true;
}

bool CReportCtrl::UnselectAll()
{
    m_model->Flush();
    m_view->selectionModel()->clearSelection();
    return true;
}

int CReportCtrl::GetFocusedRow() const
{
    m_model->Flush();
    // The current row is separate from the selection: it can be unselected, and it is one row even
    // when many are selected.
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// --- sorting ---------------------------------------------------------------------------

void CReportCtrl::OnHeaderClicked(int column)
{
    if (m_sortGuard && !m_sortGuard()) {
        // The header may have moved its indicator with the click: it shows the order kept.
        QHeaderView* header = m_view->horizontalHeader();
        header->setSortIndicatorShown(m_sortColumn >= 0);
        if (m_sortColumn >= 0)
            header->setSortIndicator(m_sortColumn, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        return;
    }
    // A click on another heading starts ascending, and a repeated click on the same one reverses
    // it. An unsorted list holds -1, so its first click is ascending too.
    const bool ascending = column != m_sortColumn ? true : !m_sortAscending;
    SortByColumn(column, ascending);
}

void CReportCtrl::SortByColumn(int column, bool ascending)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // Remembered before the sort, so Resort can repeat the same choice and the next click on this
    // heading knows which way to turn.
    m_sortColumn = column;
    m_sortAscending = ascending;
    QHeaderView* header = m_view->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    WaitCursor wait(GetItemCount() > kLongList);
    m_model->Sort(column, ascending);
    // Rises even when the sort leaves every row where it was, so a caller may look rows up again
    // without need but never misses a move.
    ++m_rowsVersion;
}

void CReportCtrl::Resort()
{
    if (m_sortColumn >= 0)
        SortByColumn(m_sortColumn, m_sortAscending);
}

void CReportCtrl::OnBeginDrag()
{
    platform::SendMessage(parentWidget(), WM_LIST_BEGINDRAG, 0, 0);
}

// --- clipboard and export --------------------------------------------------------------

QString CReportCtrl::SelectionText(const QString& columnList) const
{
    // Columns appear in the order given, repeats included: "2,0,2" gives column 2, then 0, then 2
    // again. Numbers outside the list are dropped.
    QList<int> columns;
    if (columnList.isEmpty()) {
        for (int c = 0; c < GetColumnCount(); ++c)
            columns.append(c);
    } else {
        for (QStringView piece : SplitPieces(columnList, QLatin1Char(','))) {
            const int c = report::LeadingInt(piece);
            if (c >= 0 && c < GetColumnCount())
                columns.append(c);
        }
    }
    QString text;
    for (int c : columns) {
        text += GetColumnTitle(c).left(255);
        text += QLatin1Char('\t');
    }
    text += QStringLiteral("\r\n");
    // Each step uses the cached runs, so long selections are not collected again per row. With no
    // selection the result is the heading line alone. Columns A and B with one row holding 1 and
    // "=2" give A TAB B TAB CR LF, then 1 TAB 2 TAB CR LF.
    for (int row = FindNextSelected(-1); row >= 0; row = FindNextSelected(row)) {
        for (int c : columns) {
            AppendClipboardCell(text, ItemTextView(row, c));
            text += QLatin1Char('\t');
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool CReportCtrl::CopyToClipboard(const QString& columnList)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The clipboard is replaced even when no row is selected; it then holds just the headings.
    clipboard->setText(SelectionText(columnList));
    return true;
}

int CReportCtrl::ExportToExcel(const QString& fileName, const QString& sheetName)
{
    const QString caption = QStringLiteral("错误");
    // Compares the last four characters in any letter case: "LIST.XLS" is held to the sheet's row
    // limit, "list.xlsx" is not.
    const bool workbook = fileName.right(4).toLower() == QLatin1String(".xls");
    int rows = GetItemCount();
    constexpr int kSheetRows = report::kMaxWorkbookRows - 1;   // the title row takes one
    if (workbook && rows > kSheetRows) {
        const QString question =
            QStringLiteral("列表共有 %1 行记录，xls 工作表最多只能保存 %2 行记录。\r\n"
                           "是否只导出前 %2 行？\r\n(要导出全部记录，请导出为 txt 或 csv 文件。)")
                .arg(rows)
                .arg(kSheetRows);
        // Asked before the existing file is removed, so declining leaves that file as it was.
        if (platform::Prompts::MessageBox(this, question, QStringLiteral("导出"),
                                          platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
            return -1;
        rows = kSheetRows;
    }
    if (QFile::exists(fileName) && !QFile::remove(fileName)) {
        platform::Prompts::MessageBox(this, QStringLiteral("不能删除已有的文件:%1").arg(fileName), caption,
                                      platform::MB_OK | platform::MB_ICONERROR);
        return -1;
    }

    WaitCursor wait(rows > kLongList / 10);
    const std::unique_ptr<report::ExportSheet> sheet = report::MakeExportSheet(fileName, sheetName);
    QStringList titles;
    for (int c = 0; c < GetColumnCount(); ++c)
        titles.append(GetColumnTitle(c).left(255));
    bool ok = sheet && sheet->SetTitles(titles);
    // One buffer serves all rows. Its entries are views into the row store, valid only while the
    // rows stay unchanged, as they do during this loop.
    std::vector<QStringView> values(static_cast<size_t>(GetColumnCount()));
    for (int row = 0; ok && row < rows; ++row) {
        for (int c = 0; c < GetColumnCount(); ++c)
            values[static_cast<size_t>(c)] = ItemTextView(row, c);
        ok = sheet->PutRow(values);
    }
    // The file is written only if the sheet exists and took the titles and every row. The sheet
    // may be null after a failure, which is why the reason below tests it; past the error branch
    // it is known to exist.
    ok = ok && sheet->WriteAll();
    if (!ok) {
        const QString reason = sheet ? sheet->GetLastMessage().trimmed() : QString();
        platform::Prompts::MessageBox(this, QStringLiteral("导出文件失败:%1\r\n%2").arg(fileName, reason), caption,
                                      platform::MB_OK | platform::MB_ICONERROR);
        return -1;
    }
    if (sheet->GetTruncatedCells() > 0) {
        platform::Prompts::MessageBox(
            this,
            QStringLiteral("有 %1 个单元格的文字超过 %2 个字符，xls 文件中只保存了前 %2 个字符。")
                .arg(sheet->GetTruncatedCells())
                .arg(report::kMaxCellChars),
            QStringLiteral("导出"), platform::MB_OK | platform::MB_ICONINFORMATION);
    }
    // After a cut this is the limit the user agreed to, not the length of the list, so callers can
    // compare it with GetItemCount().
    return rows;
}
