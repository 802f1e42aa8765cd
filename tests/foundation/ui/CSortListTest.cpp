/*
 * Drives a CSortList through its public calls, key clicks and hand-made mouse events, and checks
 * which rows end up where, ticked and numbered how. FillFields gives row i the data value i, so
 * Order reads back as a permutation of the starting row numbers and shows every move. Numbers
 * reads column 0, where a ticked row has its running number and an unticked one two blanks. The
 * mouse tests show the list and let pending events run before they ask for row positions.
 */
#include "TestEnv.h"

#include "foundation/ui/CSortList.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The set-up of the export dialogs: order and field columns, one row per field.
void FillFields(CSortList& list, int rows, int fixed1 = -1, int fixed2 = -1, int fixed3 = -1)
{
    // Init comes first because the fixed rows are named there; -1 names none. CheckFixedItems and
    // Renumber follow once the rows exist, so the list starts fully ticked and numbered from 1.
    list.Init(1, fixed1, fixed2, fixed3);
    list.InsertColumn(0, QStringLiteral("顺序"), CSortList::LVCFMT_LEFT, 40);
    list.InsertColumn(1, QStringLiteral("  字段名"), CSortList::LVCFMT_LEFT, 120);
    for (int i = 0; i < rows; ++i) {
        list.InsertItem(i, QStringLiteral("  "));
        list.SetItemText(i, 1, QStringLiteral("字段%1").arg(i));
        list.SetItemData(i, static_cast<CSortList::ItemValue>(i));
    }
    list.CheckAll();
    list.CheckFixedItems();
    list.Renumber();
}

QStringList Numbers(const CSortList& list)
{
    QStringList numbers;
    for (int r = 0; r < list.GetItemCount(); ++r)
        numbers.append(list.GetItemText(r, 0));
    return numbers;
}

QList<CSortList::ItemValue> Order(const CSortList& list)
{
    QList<CSortList::ItemValue> order;
    for (int r = 0; r < list.GetItemCount(); ++r)
        order.append(list.GetItemData(r));
    return order;
}

void Mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    // In Qt a move event has no button of its own; the held button is reported only through
    // buttons, which is why the two arguments differ.
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Drags `row` with the mouse and lets go at `to` (viewport coordinates).
void Drag(CSortList& list, int row, const QPoint& to)
{
    QWidget* viewport = list.viewport();
    // x = 60 lies past the 40 wide order column, so the press falls on the field name and not on
    // the tick box.
    const QPoint from(60, list.rowViewportPosition(row) + 3);
    Mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A short move near the pressed row comes before the jump to the drop point, as in a real
    // drag.
    Mouse(viewport, QEvent::MouseMove, from + QPoint(0, 6), Qt::LeftButton);
    Mouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace

TEST(SortList, TicksNumberTheRowsAndFixedRowsStayTicked)
{
    CSortList list;
    FillFields(list, 4);
    list.UncheckAll();
    list.SetCheck(0, true);
    list.SetCheck(2, true);
    list.Renumber();
    EXPECT_EQ(Numbers(list), QStringList({"1", "  ", "2", "  "}));

    CSortList fixed;
    FillFields(fixed, 4, -1, 0, 0);
    // Row 0 is named twice as fixed and -1 once; the expected result is simply that row 0 alone
    // keeps its tick and its number 1.
    fixed.UncheckAll();
    EXPECT_EQ(Numbers(fixed), QStringList({"1", "  ", "  ", "  "}));
    EXPECT_EQ(fixed.CheckedValues(), QList<CSortList::ItemValue>({0}));

    // Unticking a fixed row from the keyboard is undone at once; other ticks renumber.
    fixed.show();
    fixed.setFocus();
    fixed.setCurrentCell(3, 0);
    QTest::keyClick(&fixed, Qt::Key_Space);
    // Row 3 becomes 2, because the fixed row 0 still counts as the first ticked row.
    EXPECT_EQ(Numbers(fixed), QStringList({"1", "  ", "  ", "2"}));
    fixed.setCurrentCell(0, 0);
    QTest::keyClick(&fixed, Qt::Key_Space);
    // The same untick is tried a second way, straight on the item, and must be undone as well.
    fixed.item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(fixed.GetCheck(0));
    EXPECT_EQ(Numbers(fixed), QStringList({"1", "  ", "  ", "2"}));
    fixed.CheckAll();
    EXPECT_EQ(Numbers(fixed), QStringList({"1", "2", "3", "4"}));
}

TEST(SortList, MovingRowsTakesTextsTicksAndData)
{
    struct Case {
        int dragged;
        int drop;
        QList<CSortList::ItemValue> order;
    };
    // drop is a row number from before the move, and the dragged row lands just above it: 0 to 3
    // gives 1, 2, 0, 3, 4. A drop of -1 means the end, and a drop on the row itself changes
    // nothing.
    const QList<Case> cases{{0, 3, {1, 2, 0, 3, 4}}, {4, 1, {0, 4, 1, 2, 3}}, {1, -1, {0, 2, 3, 4, 1}}, {2, 2, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases) {
        CSortList list;
        FillFields(list, 5);
        // Only the dragged row is unticked, so its missing tick can be followed to the new place
        // while the other four stay ticked.
        list.SetCheck(c.dragged, false);
        list.Renumber();
        list.MoveDraggedRow(c.dragged, c.drop);
        EXPECT_EQ(Order(list), c.order) << c.dragged << "->" << c.drop;
        const int at = static_cast<int>(c.order.indexOf(static_cast<CSortList::ItemValue>(c.dragged)));
        EXPECT_FALSE(list.GetCheck(at));
        EXPECT_EQ(list.GetItemText(at, 1), QStringLiteral("字段%1").arg(c.dragged));
        EXPECT_EQ(list.GetItemText(at, 0), QStringLiteral("  "));
        EXPECT_EQ(list.CheckedValues().size(), 4);
        // The first ticked row must carry number 1; that is row 0 unless the unticked row landed
        // there.
        EXPECT_EQ(list.GetItemText(at == 0 ? 1 : 0, 0), QStringLiteral("1"));
    }
}

TEST(SortList, DragWithTheMouse)
{
    CSortList list;
    FillFields(list, 5);
    list.resize(200, 300);
    list.show();
    QCoreApplication::processEvents();
    // The row 10 pixels below the cursor is row 3: row 0 lands just above it.
    const QPoint overRow3(60, list.rowViewportPosition(3) + 2 - 10);
    Drag(list, 0, overRow3);
    EXPECT_EQ(Order(list), QList<CSortList::ItemValue>({1, 2, 0, 3, 4}));
    // All rows are ticked, so the numbers run 1 to 5 again by new position instead of travelling
    // with the rows.
    EXPECT_EQ(Numbers(list), QStringList({"1", "2", "3", "4", "5"}));

    // Below the last row: to the end. Outside the list: nothing changes.
    Drag(list, 0, QPoint(60, list.rowViewportPosition(4) + list.rowHeight(4) + 20));
    EXPECT_EQ(Order(list), QList<CSortList::ItemValue>({2, 0, 3, 4, 1}));
    Drag(list, 0, QPoint(60, list.viewport()->height() + 50));
    EXPECT_EQ(Order(list), QList<CSortList::ItemValue>({2, 0, 3, 4, 1}));
    EXPECT_FALSE(list.IsDragging());
}

TEST(SortList, RestingOnTheLastVisibleRowScrollsDown)
{
    CSortList list;
    FillFields(list, 40);
    list.resize(200, 160);
    list.show();
    QCoreApplication::processEvents();
    QWidget* viewport = list.viewport();
    const QPoint from(60, list.rowViewportPosition(0) + 3);
    Mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(viewport, QEvent::MouseMove, from + QPoint(0, 6), Qt::LeftButton);
    // Counts only whole rows, so top + perPage - 1 is the last row that is fully visible.
    const int perPage = viewport->height() / list.verticalHeader()->defaultSectionSize();
    int top = list.rowAt(0);
    EXPECT_EQ(top, 0);
    for (int move = 0; move < 3; ++move) {
        // The target is worked out anew each time, since the last visible row changes with every
        // scroll; each move must scroll by exactly one row.
        const QPoint onLast(60, list.rowViewportPosition(top + perPage - 1) + 2);
        Mouse(viewport, QEvent::MouseMove, onLast, Qt::LeftButton);
        EXPECT_EQ(list.rowAt(0), top + 1) << move;
        top = list.rowAt(0);
    }
    Mouse(viewport, QEvent::MouseButtonRelease, QPoint(60, viewport->height() + 40), Qt::NoButton);
    // The button was let go below the viewport, so the scrolled drag drops nothing and row 0 keeps
    // its place.
    EXPECT_EQ(Order(list).first(), 0u);
}
