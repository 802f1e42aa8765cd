/*
 * Shows a table whose rows the user ticks and drags into order; the tick, order number and item
 * data of a row all sit on its column 0 item. Methods that change cells raise m_updating and then
 * put its former value back, so OnItemChanged acts on changes made outside them, such as a click.
 * A drag starts at the press, which notes the row, and ends at the release, which passes the drop
 * row to MoveDraggedRow. Fixed rows must be ticked again before Renumber counts, or the numbers
 * would skip them.
 */
#include "foundation/ui/CSortList.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Stored under its own role on the column 0 item, the value travels with the row when
// MoveDraggedRow carries the items over.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kDropOffset = 10;   // the drop row is the one 10 pixels below the cursor
}

CSortList::CSortList(QWidget* parent) : QTableWidget(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 6, 20));
    horizontalHeader()->setStretchLastSection(false);
    // Lets InsertColumn make a column as narrow as 1 pixel; the style's larger minimum would
    // otherwise win.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QTableWidget::itemChanged, this, &CSortList::OnItemChanged);
}

CSortList::~CSortList() = default;

void CSortList::Init(int mode, int fixed1, int fixed2, int fixed3)
{
    setShowGrid(true);
    // With tracking on, moves also arrive with no button held, so mouseMoveEvent has to test the
    // buttons before it starts a drag.
    setMouseTracking(true);
    // Dragging a heading changes just the visual order; the code uses logical column numbers, so
    // column 0 stays the one with ticks and numbers.
    horizontalHeader()->setSectionsMovable(true);
    m_renumber = mode != 0;
    m_fixed[0] = fixed1;
    m_fixed[1] = fixed2;
    m_fixed[2] = fixed3;
}

// Without create the result is null for a cell that has no item yet. The table owns a new item
// from setItem on, and the caller checks the range beforehand.
QTableWidgetItem* CSortList::Cell(int row, int column, bool create)
{
    QTableWidgetItem* cell = item(row, column);
    if (!cell && create) {
        cell = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (column == 0)
            flags |= Qt::ItemIsUserCheckable;
        cell->setFlags(flags);
        // The checkable flag alone draws no box; one appears once a check state has been set.
        if (column == 0)
            cell->setCheckState(Qt::Unchecked);
        // The former value is restored, not false, because callers such as Renumber already hold
        // the guard and still need it afterwards.
        const bool updating = m_updating;
        m_updating = true;
        setItem(row, column, cell);
        m_updating = updating;
    }
    return cell;
}

// A slot of -1 is unused. The cast through intptr_t extends the sign, so a fixed value of -2
// matches item data stored from -2. A row without data reads as 0 and so matches a fixed value of
// 0.
bool CSortList::IsFixed(ItemValue value) const
{
    for (int f : m_fixed) {
        if (f != -1 && static_cast<ItemValue>(static_cast<intptr_t>(f)) == value)
            return true;
    }
    return false;
}

void CSortList::CheckAll()
{
    for (int row = 0; row < rowCount(); ++row)
        SetCheck(row, true);
    Renumber();
}

void CSortList::UncheckAll()
{
    for (int row = 0; row < rowCount(); ++row)
        SetCheck(row, false);
    // SetCheck has just cleared the fixed rows too, so they are ticked again before the count.
    CheckFixedItems();
    Renumber();
}

void CSortList::CheckFixedItems()
{
    for (int row = 0; row < rowCount(); ++row) {
        if (IsFixed(GetItemData(row)) && !GetCheck(row))
            SetCheck(row, true);
    }
}

// Counts the ticked rows from the top and overwrites the column 0 text: with rows 0 and 2 of three
// ticked, the texts become "1", two spaces and "2". It works whatever m_renumber says; callers
// test that flag where it matters.
void CSortList::Renumber()
{
    const bool updating = m_updating;
    m_updating = true;
    int n = 1;
    for (int row = 0; row < rowCount(); ++row)
        Cell(row, 0, true)->setText(GetCheck(row) ? QString::number(n++) : QStringLiteral("  "));
    m_updating = updating;
}

void CSortList::OnItemChanged(QTableWidgetItem* changed)
{
    // A tick changed by the mouse or the keyboard: fixed rows are ticked again at once and
    // the numbers follow.
    if (m_updating || !changed || changed->column() != 0)
        return;
    // Ticking and numbering change items themselves; without the guard each change would enter
    // this handler again.
    m_updating = true;
    CheckFixedItems();
    if (m_renumber)
        Renumber();
    m_updating = false;
}

// A negative index fails with -1, and one past the end appends. A negative width keeps the default
// size, while 0 becomes 1 so that the column stays visible.
int CSortList::InsertColumn(int index, const QString& title, int format, int width)
{
    if (index < 0)
        return -1;
    index = std::min(index, columnCount());
    insertColumn(index);
    auto* heading = new QTableWidgetItem(title);
    const Qt::Alignment h = format == LVCFMT_CENTER ? Qt::AlignHCenter : (format == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    heading->setTextAlignment(h | Qt::AlignVCenter);
    setHorizontalHeaderItem(index, heading);
    if (width >= 0)
        horizontalHeader()->resizeSection(index, std::max(width, 1));
    return index;
}

// Creates just the column 0 item, unticked; the other cells stay without items until SetItemText
// fills them.
int CSortList::InsertItem(int index, const QString& text)
{
    if (index < 0)
        return -1;
    index = std::min(index, rowCount());
    const bool updating = m_updating;
    m_updating = true;
    insertRow(index);
    Cell(index, 0, true)->setText(text);
    m_updating = updating;
    return index;
}

bool CSortList::SetItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    const bool updating = m_updating;
    m_updating = true;
    Cell(row, column, true)->setText(text);
    m_updating = updating;
    return true;
}

QString CSortList::GetItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool CSortList::SetItemData(int row, ItemValue value)
{
    if (row < 0 || row >= rowCount())
        return false;
    const bool updating = m_updating;
    m_updating = true;
    Cell(row, 0, true)->setData(kDataRole, QVariant::fromValue<quintptr>(value));
    m_updating = updating;
    return true;
}

CSortList::ItemValue CSortList::GetItemData(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    return cell ? cell->data(kDataRole).value<quintptr>() : 0;
}

bool CSortList::GetCheck(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    return cell && cell->checkState() == Qt::Checked;
}

// The guard keeps OnItemChanged out, so neither the fixed rows nor the numbers follow; a caller
// runs CheckFixedItems and Renumber itself, as UncheckAll does.
bool CSortList::SetCheck(int row, bool checked)
{
    if (row < 0 || row >= rowCount())
        return false;
    const bool updating = m_updating;
    m_updating = true;
    Cell(row, 0, true)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_updating = updating;
    return true;
}

bool CSortList::DeleteItem(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    removeRow(row);
    return true;
}

bool CSortList::DeleteAllItems()
{
    setRowCount(0);
    return true;
}

QList<CSortList::ItemValue> CSortList::CheckedValues() const
{
    QList<ItemValue> values;
    for (int row = 0; row < rowCount(); ++row) {
        if (GetCheck(row))
            values.append(GetItemData(row));
    }
    return values;
}

// Inserts an empty row at the target, moves the items into it and removes the old row, so ticks
// and data survive without copying. Moving row 1 to 3 leaves it at row 2, since removing the old
// row shifts it up; moving row 3 to 1 leaves it at row 1.
void CSortList::MoveDraggedRow(int dragged, int dropRow)
{
    if (dragged < 0 || dragged >= rowCount())
        return;
    if (dropRow < 0 || dropRow > rowCount())
        dropRow = rowCount();
    // Just above itself and just above the next row are both the present place: for the last of
    // five rows, -1 became 5, which is 4 + 1.
    if (dropRow == dragged || dropRow == dragged + 1) {
        if (m_renumber)
            Renumber();
        return;   // already there
    }
    const bool updating = m_updating;
    m_updating = true;
    QList<QTableWidgetItem*> cells;
    // takeItem hands ownership over, so removeRow below can't delete these items.
    for (int c = 0; c < columnCount(); ++c)
        cells.append(takeItem(dragged, c));
    insertRow(dropRow);
    // The new row went in above the old one and pushed it down by one.
    if (dragged > dropRow)
        ++dragged;
    for (int c = 0; c < columnCount(); ++c) {
        if (cells.at(c))
            setItem(dropRow, c, cells.at(c));
    }
    removeRow(dragged);
    m_updating = updating;
    const int moved = dropRow > dragged ? dropRow - 1 : dropRow;
    selectRow(moved);
    if (m_renumber)
        Renumber();
    horizontalHeader()->viewport()->update();
}

// With 20-pixel rows the offset puts the boundary at mid-row: y 5 gives row 0, y 12 gives row 1.
// Below the last row the result is -1, which MoveDraggedRow takes as the end.
int CSortList::DropRowAt(const QPoint& viewportPos) const
{
    return rowAt(viewportPos.y() + kDropOffset);
}

void CSortList::mousePressEvent(QMouseEvent* event)
{
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
        m_pressRow = rowAt(m_pressPos.y());
    }
}

void CSortList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A press below the last row leaves m_pressRow at -1 and starts no drag; the distance test
    // keeps a slightly shaky click a click.
    if (!m_dragging && (event->buttons() & Qt::LeftButton) && m_pressRow >= 0
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        m_dragRow = m_pressRow;
        m_lastPos = pos;
        viewport()->setCursor(Qt::DragMoveCursor);
    }
    if (!m_dragging) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    m_lastPos = pos;
    // While the cursor rests on the first or last visible row the list scrolls by one row.
    const int h = rowAt(pos.y());
    const int top = rowAt(0);
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    // Whole rows that fit: 205 pixels at 20 each give 10. With top row 3 the last one is 12, and
    // resting there scrolls on unless the list has just 13 rows.
    const int perPage = std::max(viewport()->height() / rowHeight, 1);
    if (h >= 0 && h == top && top != 0)
        scrollTo(model()->index(h - 1, 0), QAbstractItemView::EnsureVisible);
    else if (h >= 0 && top + perPage == h + 1 && rowCount() != top + perPage)
        scrollTo(model()->index(h + 1, 0), QAbstractItemView::EnsureVisible);
    viewport()->update();
}

void CSortList::mouseReleaseEvent(QMouseEvent* event)
{
    // A drag's release is kept from the base class, so it can't toggle a tick box. The drop row
    // comes from m_lastPos, the position the line was drawn for, while the release position
    // decides whether the drop counts.
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_pressRow = -1;
        viewport()->unsetCursor();
        const QPoint pos = event->position().toPoint();
        // Rows move only for a drop on the list itself; elsewhere the drag ends unchanged.
        if (viewport()->rect().contains(pos))
            MoveDraggedRow(m_dragRow, DropRowAt(m_lastPos));
        m_dragRow = -1;
        viewport()->update();
        event->accept();
        return;
    }
    m_pressRow = -1;
    QTableWidget::mouseReleaseEvent(event);
    // The base class has handled the click by now, so any tick it toggled is already in place.
    if (event->button() == Qt::LeftButton) {
        m_updating = true;
        CheckFixedItems();
        if (m_renumber)
            Renumber();
        m_updating = false;
    }
}

void CSortList::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    if (!m_dragging)
        return;
    // A line where the dragged row will land.
    const int drop = DropRowAt(m_lastPos);
    // For a drop at the end, y is the bottom edge of the last row; in an empty list it stays 0.
    int y = 0;
    if (drop >= 0)
        y = rowViewportPosition(drop);
    else if (rowCount() > 0)
        y = rowViewportPosition(rowCount() - 1) + rowHeight(rowCount() - 1);
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
