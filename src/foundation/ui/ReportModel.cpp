/*
 * Keeps the list's rows in a deque and shows them to Qt through a table model, with a header and a
 * view adapted to the owning control. A new row enters the store at once, but Qt hears of it
 * later, together with its neighbours, so that filling a long list does not cost one view update
 * per row. Until then view rows and store rows are numbered differently and StoreRow translates.
 * Removing, sorting and changing columns call Flush first, because from then on both numberings
 * agree.
 */
#include "foundation/ui/ReportModel.h"

#include "foundation/ReportSort.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>

namespace report {

int ReportModel::rowCount(const QModelIndex& parent) const
{
    // Qt's count may grow only through an announced insert, so pending rows are left out: 10
    // stored with 3 pending gives 7.
    return parent.isValid() ? 0 : Count() - m_pendingCount;
}

int ReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // The index carries a view row. With rows 2 to 4 pending, view row 1 is store row 1, but view
    // row 2 is store row 5.
    const ReportItemRecord& row = Row(StoreRow(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return row.texts.Cell(index.column()).toString();
    case Qt::TextAlignmentRole: {
        const int format = m_columns.at(index.column()).format;
        const Qt::Alignment h = format == CReportCtrl::LVCFMT_CENTER ? Qt::AlignHCenter
                              : format == CReportCtrl::LVCFMT_RIGHT ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    case Qt::DecorationRole:
        // An image number outside the list, a negative one included, simply shows no icon.
        if (index.column() == 0 && row.image >= 0 && row.image < m_images.size())
            return m_images.at(row.image);
        return {};
    case Qt::CheckStateRole:
        if (m_checkboxes && index.column() == 0)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole) {
        const int format = m_columns.at(section).format;
        const Qt::Alignment h = format == CReportCtrl::LVCFMT_CENTER ? Qt::AlignHCenter
                              : format == CReportCtrl::LVCFMT_RIGHT ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The drag flag is what lets the view reach startDrag.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (m_checkboxes && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ReportModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !m_checkboxes || !index.isValid() || index.column() != 0
        || index.row() >= rowCount())
        return false;
    // CheckToggled reports the store row, while dataChanged must keep the view's own index; the
    // two differ while inserts are pending.
    const int row = StoreRow(index.row());
    const bool checked = value.toInt() == Qt::Checked;
    Row(row).checked = checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit CheckToggled(row, checked);
    return true;
}

// A million rows cost three words each besides their texts.
static_assert(sizeof(void*) != 8 || sizeof(ReportItemRecord) <= 24);

void ReportModel::InsertRow(int row, ReportItemRecord&& record)
{
    // 31 bits: a list would have to take two thousand million rows before a key comes again.
    m_lastKey = m_lastKey >= CReportCtrl::kLastRowKey ? 1 : m_lastKey + 1;
    // Keys start at 1 and wrap to 1, so 0 is not given to a row here.
    record.key = m_lastKey;
    // Only one contiguous block can be pending. With rows 5 and 6 pending, an insert at 5, 6 or 7
    // extends the block; one at 4 or 8 would leave a gap or shift it, so the block is announced
    // first.
    if (m_pendingCount > 0 && (row < m_pendingStart || row > m_pendingStart + m_pendingCount))
        Flush();
    // Both ends of a deque grow without moving other rows; only an insert in the middle has to
    // shift some.
    if (row == Count())
        m_rows.push_back(std::move(record));
    else if (row == 0)
        m_rows.push_front(std::move(record));
    else
        m_rows.insert(m_rows.begin() + row, std::move(record));
    if (m_pendingCount == 0)
        m_pendingStart = row;
    ++m_pendingCount;
    // One queued call serves the whole batch. If Flush runs earlier, that call still arrives and
    // finds nothing pending, or announces newer rows a little sooner.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, [this] { Flush(); }, Qt::QueuedConnection);
    }
}

void ReportModel::Flush()
{
    m_flushQueued = false;
    if (m_pendingCount == 0)
        return;
    // The rows are already stored; what changes between begin and end is rowCount, which rises
    // when the pending count drops to zero. Clearing the count before beginInsertRows would show
    // Qt the new size too early. A start of 5 with 3 pending announces rows 5 to 7.
    beginInsertRows({}, m_pendingStart, m_pendingStart + m_pendingCount - 1);
    m_pendingCount = 0;
    endInsertRows();
}

// `first` and `first + count` must lie within Count(). The flush comes first so that these store
// rows are also the rows Qt is told about.
void ReportModel::RemoveRows(int first, int count)
{
    Flush();
    if (count <= 0)
        return;
    beginRemoveRows({}, first, first + count - 1);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    endRemoveRows();
}

void ReportModel::RemoveAll()
{
    Flush();
    if (m_rows.empty())
        return;
    beginRemoveRows({}, 0, Count() - 1);
    // Swapping with an empty deque gives the memory back, which clear() need not do.
    std::deque<ReportItemRecord>().swap(m_rows);
    endRemoveRows();
}

void ReportModel::RowChanged(int row, int first, int last)
{
    if (m_pendingCount > 0 && row >= m_pendingStart && row < m_pendingStart + m_pendingCount)
        return;   // the view has not seen the row yet
    // Rows pending ahead of this one would make its view number differ; after the flush `row` can
    // be used in index() as it is.
    Flush();
    if (columnCount() == 0)
        return;
    // Out-of-range columns are narrowed: with 4 columns, -1 to 99 becomes 0 to 3. A `last` below
    // `first` is raised to `first`.
    first = std::clamp(first, 0, columnCount() - 1);
    last = std::clamp(last, first, columnCount() - 1);
    emit dataChanged(index(row, first), index(row, last));
}

void ReportModel::InsertColumn(int index, const ReportColumn& column)
{
    Flush();
    beginInsertColumns({}, index, index);
    m_columns.insert(index, column);
    // Each row holds one cell per column, so every row gets its cell before Qt is told that the
    // insert is complete.
    for (ReportItemRecord& row : m_rows)
        row.texts.InsertCell(index);
    endInsertColumns();
}

void ReportModel::RemoveColumn(int index)
{
    Flush();
    beginRemoveColumns({}, index, index);
    m_columns.removeAt(index);
    for (ReportItemRecord& row : m_rows)
        row.texts.RemoveCell(index);
    endRemoveColumns();
}

void ReportModel::SetCheckboxes(bool on)
{
    Flush();
    m_checkboxes = on;
    // Without a role list the signal covers all roles; column 0 is enough, since the boxes appear
    // only there.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void ReportModel::SetImages(const QList<QIcon>& images)
{
    Flush();
    m_images = images;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

void ReportModel::Sort(int column, bool ascending)
{
    Flush();
    const int count = Count();
    // After an earlier sort the rows' blocks lie all over the heap: fetch ahead.
    constexpr int kAhead = 16;
    // order[i] is the present row that belongs at place i: the texts c, a, b sorted ascending give
    // {1, 2, 0}. It is worked out before any row moves, because the comparison reads the rows in
    // place.
    const std::vector<int> order = SortOrder(
        count,
        [this, column, count](int row) {
            if (row + kAhead < count)
                Row(row + kAhead).texts.Prefetch();
            return Row(row).texts.Cell(column);
        },
        ascending);

    // Must go out before the rows move: on this signal Qt's selection model saves the selection as
    // persistent indexes, which are remapped below.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The rows put in their order in place, one cycle of the permutation at a time: no second
    // store of the rows (fresh memory, slow to touch on a list's first sort).
    std::vector<bool> placed(static_cast<size_t>(count), false);
    for (int start = 0; start < count; ++start) {
        if (placed[static_cast<size_t>(start)])
            continue;
        // Lifting out the first row of a cycle leaves a hole, which each following row fills in
        // turn. For {1, 2, 0}, c is lifted, a moves to 0, b to 1, and c drops into 2. A row
        // already in place is a cycle of one.
        ReportItemRecord first = std::move(Row(start));
        int at = start;
        for (;;) {
            placed[static_cast<size_t>(at)] = true;
            const int from = order[static_cast<size_t>(at)];
            if (from == start)
                break;
            Row(at) = std::move(Row(from));
            at = from;
        }
        Row(at) = std::move(first);
    }

    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        // The inverse of `order`, from old row to new: {1, 2, 0} gives {2, 0, 1}, so an index on c
        // moves from row 0 to row 2.
        std::vector<int> newRow(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            newRow[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            if (index.row() >= 0 && index.row() < count)
                after.append(this->index(newRow[static_cast<size_t>(index.row())], index.column()));
            else
                after.append(QModelIndex());
        }
        // Has to happen before layoutChanged, when the selection model reads its saved indexes
        // back.
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

size_t ReportModel::StoreBytes() const
{
    // An estimate: the deque's spare room and the heap's own overhead are not counted.
    size_t bytes = m_rows.size() * sizeof(ReportItemRecord);
    for (const ReportItemRecord& row : m_rows)
        bytes += row.texts.BlockBytes();
    return bytes;
}

void ReportHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The `else` matters: with two separate ifs, an arrow just turned up would be turned down
    // again.
    if (option->sortIndicator == QStyleOptionHeader::SortDown)
        option->sortIndicator = QStyleOptionHeader::SortUp;
    else if (option->sortIndicator == QStyleOptionHeader::SortUp)
        option->sortIndicator = QStyleOptionHeader::SortDown;
}

void ReportView::startDrag(Qt::DropActions)
{
    // The base class is not called, so Qt starts no drag of its own and the control decides what
    // happens.
    m_owner->OnBeginDrag();
}

void ReportView::keyPressEvent(QKeyEvent* event)
{
    // The signal goes out first, so listeners also hear the keys that open a row. When the control
    // takes the key, the table's own handling is skipped.
    emit m_owner->KeyPressed(event->key(), event->modifiers());
    if (m_owner->OpenRowByKey(event))
        return;
    QTableView::keyPressEvent(event);
}

void ReportView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // An empty list with the focus shows it around its rows' area (a list with rows shows
    // it on its current row).
    if (!hasFocus() || model()->rowCount() > 0)
        return;
    // Created only after the base class has painted, because two painters must not be active on
    // the viewport at once. Rows still pending count as none here, so the frame can show until
    // they are announced.
    QPainter painter(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = viewport()->rect().adjusted(1, 1, -2, -2);
    option.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

QModelIndexList ReportView::selectedIndexes() const
{
    // At most one cell comes back, the first selected row's column 0, so code that needs the whole
    // selection must ask the control instead.
    const int first = m_owner->FindNextSelected(-1);
    if (first < 0)
        return {};
    return {model()->index(first, 0)};
}

}  // namespace report
