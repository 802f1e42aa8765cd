/*
 * Drives the report list through its own methods and through simulated mouse and key input, and
 * checks what the list returns as well as what its table view, header, clipboard text and exported
 * files show. DpiReport fixes the screen resolution so that column widths do not depend on the
 * machine, and Page stands in as the parent that receives drag requests. Prompts answers questions
 * from a queue and records what the user would have seen. Sorting matters to most parts:
 * selection, item data, row keys and exports must all follow the rows to their new places.
 */
#include "TestEnv.h"
#include "lib/XlrdReader.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using platform::Prompts;

namespace {

// A list on a screen of the given dots per inch.
class DpiReport : public CReportCtrl {
public:
    explicit DpiReport(double dpi, QWidget* parent = nullptr) : CReportCtrl(parent), dpi(dpi) {}
    // Open to change, so that a test can alter the resolution between two columns.
    double dpi;

protected:
    // The base constructor runs before dpi is set and before this override takes effect, so the
    // value reaches only measurements made afterwards, such as the one at the first column.
    double LogicalDpiX() const override { return dpi; }
};

// The page that owns a list: counts the drag requests it is sent.
class Page : public QWidget, public platform::MessageReceiver {
public:
    int dragRequests = 0;
    // Platform messages are tried first; an event that is none of them goes on to QWidget, without
    // which the page would not show or lay out normally.
    bool event(QEvent* e) override { return platform::DispatchMessageEvent(e, this) || QWidget::event(e); }
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM, platform::LPARAM) override
    {
        if (message == WM_LIST_BEGINDRAG)
            ++dragRequests;
        return 0;
    }
};

QStringList Titles(const CReportCtrl& list)
{
    QStringList titles;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        titles.append(list.GetColumnTitle(c));
    return titles;
}

QList<int> Widths(const CReportCtrl& list)
{
    QList<int> widths;
    for (int c = 0; c < list.GetColumnCount(); ++c)
        widths.append(list.GetColumnWidth(c));
    return widths;
}

Qt::Alignment HeaderAlignment(const CReportCtrl& list, int column)
{
    // The model may combine horizontal and vertical flags in one value; the mask leaves the
    // horizontal part, so the result compares directly with Qt::AlignRight and the like.
    const QVariant v = list.View()->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    return Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask;
}

QStringList Column(const CReportCtrl& list, int column)
{
    QStringList texts;
    for (int r = 0; r < list.GetItemCount(); ++r)
        texts.append(list.GetItemText(r, column));
    return texts;
}

// Fills column 0 with the texts and numbers each row in item data.
void Fill(CReportCtrl& list, const QStringList& texts)
{
    // Emptying the list also makes it forget its sort, so the new rows stay in the order given
    // until the caller sorts.
    list.DeleteAllItems();
    for (int i = 0; i < texts.size(); ++i) {
        const int row = list.InsertItem(list.GetItemCount(), texts[i]);
        list.SetItemData(row, static_cast<CReportCtrl::ItemValue>(i));
    }
}

}  // namespace

TEST(ReportColumns, ColumnTextGrammarAndDpiTable)
{
    struct Case {
        const char* spec;
        double dpi;
        QStringList titles;
        QList<int> widths;
    };
    const QString gifts = QStringLiteral(" 序号,50;所需积分,70;礼品类型,130;");
    const QStringList giftTitles{QStringLiteral(" 序号"), QStringLiteral("所需积分"), QStringLiteral("礼品类型")};
    // A piece is a title, an optional alignment and a width. The factor is dpi / 96: at 144 it is
    // 1.5, so 50, 70 and 130 become 75, 105 and 195, and at 120 it is 1.25, so 80 becomes 100. A
    // width of zero or less ends up as 1. A piece without a comma ends the parsing, but the
    // columns before it stay and the call still succeeds.
    const QList<Case> cases{
        {" 序号,50;所需积分,70;礼品类型,130;", 96, giftTitles, {50, 70, 130}},
        {" 序号,50;所需积分,70;礼品类型,130", 96, giftTitles, {50, 70, 130}},    // no final ";"
        {" 序号,50;所需积分,70;礼品类型,130;", 144, giftTitles, {75, 105, 195}},
        {"宽,80;", 120, {QStringLiteral("宽")}, {100}},
        {"宽,80;", 300, {QStringLiteral("宽")}, {80}},    // factor 3.125 is taken as 1
        {"宽,80;", 15, {QStringLiteral("宽")}, {80}},     // factor below 0.2 likewise
        {"指令,0;生日,0;负,-5;", 144, {QStringLiteral("指令"), QStringLiteral("生日"), QStringLiteral("负")}, {1, 1, 1}},
        {"", 96, {}, {}},
        {"a,10;没有逗号;c,20;", 96, {QStringLiteral("a")}, {10}},   // parsing stops quietly
        {"  姓 名,1,60;", 96, {QStringLiteral("  姓 名")}, {60}},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, because the factor is kept once the first column has been
        // made.
        DpiReport list(c.dpi);
        list.SubclassHeader();
        EXPECT_TRUE(list.SetColumns(QString::fromUtf8(c.spec))) << c.spec;
        EXPECT_EQ(Titles(list), c.titles) << c.spec << " @" << c.dpi;
        EXPECT_EQ(Widths(list), c.widths) << c.spec << " @" << c.dpi;
    }

    // Alignment: 1 centred, 2 right, anything else (or none) left; blanks before the digits
    // are read, the number stops at the first non-digit.
    DpiReport list(96);
    ASSERT_TRUE(list.SetColumns(QStringLiteral("c,1,60;r,2,60;l,3,60;n,60;b, 1x,60;")));
    const QList<Qt::Alignment> expected{Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter};
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(HeaderAlignment(list, c), expected[c]) << c;

    // The factor is measured once, at the first column.
    DpiReport once(144);
    // 80 * 1.5 = 120 for both columns, although the second is inserted at 96 dpi, where a new
    // measurement would give 80.
    once.InsertColumn(0, QStringLiteral("a"), CReportCtrl::LVCFMT_LEFT, 80);
    once.dpi = 96;
    once.InsertColumn(1, QStringLiteral("b"), CReportCtrl::LVCFMT_LEFT, 80);
    EXPECT_EQ(Widths(once), QList<int>({120, 120}));
    EXPECT_EQ(report::ScaledWidth(80, report::DpiFactor(120)), 100);
}

TEST(ReportRows, RecordsFollowInsertsColumnsAndDeletes)
{
    DpiReport list(96);
    ASSERT_TRUE(list.SetColumns(QStringLiteral("a,50;b,50;c,50;d,50;")));
    // Two texts for four columns: the cells not given read as empty.
    EXPECT_EQ(list.InsertItemEx(0, u"row", {u"one"}), 0);
    EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("one"));
    EXPECT_EQ(list.GetItemText(0, 2), QString());
    EXPECT_EQ(list.InsertItem(0, QStringLiteral("top")), 0);       // index 0 stands on top
    EXPECT_EQ(list.InsertItem(99, QStringLiteral("end")), 2);      // past the end appends
    EXPECT_EQ(list.InsertItem(-1, QStringLiteral("bad")), -1);
    EXPECT_EQ(Column(list, 0), QStringList({QStringLiteral("top"), QStringLiteral("row"), QStringLiteral("end")}));
    EXPECT_FALSE(list.SetItemText(3, 0, QStringLiteral("x")));     // no such row: nothing changes
    EXPECT_FALSE(list.SetItemText(0, 4, QStringLiteral("x")));
    EXPECT_EQ(list.GetItemCount(), 3);
    // A cell set past a short row's last one: the cells between read empty.
    EXPECT_TRUE(list.SetItemText(0, 3, QStringLiteral("far")));
    EXPECT_EQ(list.GetItemText(0, 3), QStringLiteral("far"));
    EXPECT_EQ(list.GetItemText(0, 1), QString());
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("top"));
    EXPECT_TRUE(list.SetItemText(0, 3, QString()));
    EXPECT_TRUE(list.SetItemData(1, 4711));
    EXPECT_FALSE(list.SetItemData(3, 1));
    EXPECT_EQ(list.GetItemData(1), 4711u);

    // A column inserted in the middle moves the texts right of it; a deleted one takes its own.
    ASSERT_EQ(list.InsertColumn(1, QStringLiteral("new"), CReportCtrl::LVCFMT_LEFT, 30), 1);
    EXPECT_EQ(list.GetItemText(1, 2), QStringLiteral("one"));
    EXPECT_EQ(list.GetItemText(1, 1), QString());
    ASSERT_TRUE(list.DeleteColumn(1));
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("one"));
    EXPECT_FALSE(list.DeleteColumn(9));

    // The filter keeps rows for which it answers false.
    EXPECT_FALSE(list.DeleteItem(1, false, [](CReportCtrl::ItemValue v) { return v != 4711; }));
    // The result is the number of rows before the call, not of those removed: 3, although the row
    // with 4711 stays. The other two go because a row never given a value carries 0.
    EXPECT_EQ(list.DeleteAllItems([](CReportCtrl::ItemValue v) { return v == 0; }), 3);
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemData(0), 4711u);
    list.InsertItem(1, QStringLiteral("x"));
    list.InsertItem(2, QStringLiteral("y"));
    EXPECT_EQ(list.DeleteAllItems(), 3);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.View()->model()->rowCount(), 0);
}

TEST(ReportRows, ViewAlwaysShowsTheStoreAfterMixedInserts)
{
    // Inserts are announced to the view in runs; interleaving runs, edits, deletes and
    // selections must leave the view's rows equal to the list's rows at every step.
    DpiReport list(96);
    list.SetColumns(QStringLiteral("n,50;v,50;"));
    std::mt19937 random(7);
    QStringList mirror;
    for (int step = 0; step < 3000; ++step) {
        // Of ten actions, 0 to 5 insert (two each on top, at the end and at a random place), 6 and
        // 7 edit, 8 deletes and 9 selects. Inserts outnumber deletes six to one, so the list keeps
        // growing.
        const int action = static_cast<int>(random() % 10);
        // An empty mirror forces an insert, since the other actions take a random number modulo
        // its size and would divide by zero.
        if (action < 6 || mirror.isEmpty()) {
            const int at = action < 2 ? 0 : (action < 4 ? static_cast<int>(mirror.size())
                                                         : static_cast<int>(random() % (mirror.size() + 1)));
            const QString text = QString::number(step);
            ASSERT_EQ(list.InsertItemEx(at, text, {QStringView(text)}), at);
            mirror.insert(at, text);
        } else if (action < 8) {
            const int row = static_cast<int>(random() % mirror.size());
            list.SetItemText(row, 0, QStringLiteral("e") + mirror[row]);
            mirror[row] = QStringLiteral("e") + mirror[row];
        } else if (action < 9) {
            const int row = static_cast<int>(random() % mirror.size());
            ASSERT_TRUE(list.DeleteItem(row));
            mirror.removeAt(row);
        } else {
            const int row = static_cast<int>(random() % mirror.size());
            list.SelectItem(row);
            EXPECT_TRUE(list.IsItemSelected(row));
            // Reads the row through the view's model straight after selecting it, so inserts not
            // yet announced would show up here as a wrong text.
            EXPECT_EQ(list.View()->model()->index(row, 0).data().toString(), mirror[row]);
        }
        // Events are processed only now and then, so runs of inserts are seen both with and
        // without the event loop between them.
        if (step % 97 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QAbstractItemModel* model = list.View()->model();
    ASSERT_EQ(model->rowCount(), mirror.size());
    for (int r = 0; r < mirror.size(); ++r) {
        ASSERT_EQ(model->index(r, 0).data().toString(), mirror[r]) << r;
        ASSERT_EQ(list.GetItemText(r, 0), mirror[r]);
    }
}

TEST(ReportSort, NumbersDatesTextsEmptiesAndMixedColumns)
{
    struct Case {
        QStringList cells;
        QStringList ascending;
    };
    // The kind of a cell decides its place. In the mixed column "5a" is a text and stands after
    // the numbers and dates, while "2.5+" among numbers still counts as 2.5. A date without a time
    // sorts before the same day at 08:00, where plain characters would put "2024-01-05" before
    // "2024/1/5".
    const QList<Case> cases{
        {{"9", "10", "8.5"}, {"8.5", "9", "10"}},
        {{"b", "A", "a"}, {"A", "a", "b"}},                                   // code-unit order
        {{"-3", "+2", " 1 ", "-0.5", "2.5+"}, {"-3", "-0.5", " 1 ", "+2", "2.5+"}},   // wcstod prefix
        {{"2024/1/5", "2023-12-31 23:59:59", "2024-01-05 08:00", "2024年1月4日"},
         {"2023-12-31 23:59:59", "2024年1月4日", "2024/1/5", "2024-01-05 08:00"}},   // by date, not by character
        {{"b", "", "a"}, {"", "a", "b"}},                                     // empty first
        // Mixed: numbers by value, then dates, then texts; the same from any starting order.
        {{"10", "abc", "9", "2024-01-02", "", "5a", "8.5", "12:30"},
         {"", "8.5", "9", "10", "12:30", "2024-01-02", "5a", "abc"}},
    };
    for (const Case& c : cases) {
        DpiReport list(96);
        list.SetColumns(QStringLiteral("v,80;"));
        // Holds indexes into the cells. Twenty shuffles give twenty starting orders, so a
        // comparison that contradicts itself between kinds would show as a result that depends on
        // the start.
        std::vector<int> order(static_cast<size_t>(c.cells.size()));
        std::iota(order.begin(), order.end(), 0);
        std::mt19937 random(1);
        for (int round = 0; round < 20; ++round) {
            std::shuffle(order.begin(), order.end(), random);
            QStringList shuffled;
            for (int i : order)
                shuffled.append(c.cells[i]);
            Fill(list, shuffled);
            list.SortByColumn(0, true);
            ASSERT_EQ(Column(list, 0), c.ascending) << c.cells.join(QLatin1Char('|')).toStdString();
            list.SortByColumn(0, false);
            // The plain reverse is the right expectation only because no case has two cells that
            // compare equal; a new case with equal keys would need its own descending list.
            QStringList descending = c.ascending;
            std::reverse(descending.begin(), descending.end());
            ASSERT_EQ(Column(list, 0), descending) << c.cells.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST(ReportSort, StableOrderSelectionFollowsAndHeadingClicks)
{
    DpiReport list(96);
    list.SetColumns(QStringLiteral("a,40;b,40;c,40;d,40;"));
    // Column 1 holds 2, 1, 2, 1, so sorting by it shows whether equal keys keep their order;
    // column 3 is the same throughout.
    const QList<QStringList> rows{{"x", "2", "b", "z"}, {"y", "1", "a", "z"}, {"z", "2", "c", "z"}, {"w", "1", "d", "z"}};
    for (int i = 0; i < rows.size(); ++i) {
        list.InsertItemEx(i, rows[i]);
        list.SetItemData(i, static_cast<CReportCtrl::ItemValue>(i));
    }
    list.SelectItem(2);   // "z"

    // Equal keys keep their order: sorting column 1 keeps y before w and x before z.
    list.SortByColumn(1, true);
    EXPECT_EQ(Column(list, 0), QStringList({"y", "w", "x", "z"}));
    // The row "z" was selected at 2 and has moved to 3, and its item data 2 has moved with it.
    EXPECT_EQ(list.GetSelectedRows(), QList<int>({3}));
    EXPECT_EQ(list.GetItemData(3), 2u);
    list.SortByColumn(3, true);   // all equal: nothing moves
    EXPECT_EQ(Column(list, 0), QStringList({"y", "w", "x", "z"}));
    list.SortByColumn(9, true);   // no such column: nothing happens
    EXPECT_EQ(list.GetSortColumn(), 3);
    list.InsertColumn(0, QStringLiteral("new"), CReportCtrl::LVCFMT_LEFT, 10);   // the sorted column moves along
    EXPECT_EQ(list.GetSortColumn(), 4);
    list.DeleteColumn(0);
    EXPECT_EQ(list.GetSortColumn(), 3);

    // Heading clicks: column 2 ascending, again descending, column 3 ascending.
    Page page;
    // The page is the parent and deletes the list, hence the plain new.
    auto* clicked = new DpiReport(96, &page);
    clicked->SetColumns(QStringLiteral("a,40;b,40;c,40;d,40;"));
    for (int i = 0; i < rows.size(); ++i)
        clicked->InsertItemEx(i, rows[i]);
    page.resize(400, 300);
    clicked->resize(400, 300);
    page.show();
    QHeaderView* header = clicked->View()->horizontalHeader();
    auto click = [&](int column) {
        // The section position is relative to the header's viewport, which is also the widget that
        // receives the click. Five pixels in is still inside a column 40 wide.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    click(2);
    EXPECT_EQ(Column(*clicked, 2), QStringList({"a", "b", "c", "d"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 2);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    click(2);
    EXPECT_EQ(Column(*clicked, 2), QStringList({"d", "c", "b", "a"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column starts ascending again although the last sort was descending.
    click(3);
    EXPECT_EQ(clicked->GetSortColumn(), 3);
    EXPECT_TRUE(clicked->IsSortAscending());
    EXPECT_EQ(header->sortIndicatorSection(), 3);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

// A row is found by what it carries wherever sorts, inserts and deletes have put it; a list
// filled again forgets its sort, and Resort sorts in rows added since.
TEST(ReportRows, FoundByItemValueAndKeyAndARefillForgetsTheSort)
{
    DpiReport list(96);
    list.SetColumns(QStringLiteral("n,40;"));
    for (int i = 0; i < 4; ++i) {
        list.InsertItem(i, QString::number(10 + i));
        list.SetItemData(i, CReportCtrl::ItemValue(100 + i));
    }
    // Taken before the sort. The key belongs to the row and not to its position, so it must still
    // find the row after the moves below.
    const CReportCtrl::RowKey key101 = list.GetRowKey(1);
    list.SelectItem(1);
    list.SelectItem(3);
    list.SortByColumn(0, false);   // 13 12 11 10
    // The rows now read 13, 12, 11, 10, and value 101 belongs to "11" at index 2. The selected
    // values come back in row order, 103 before 101, not in the order they were selected.
    EXPECT_EQ(list.FindItem(101), 2);
    EXPECT_EQ(list.FindRowKey(key101), 2);
    EXPECT_EQ(list.GetSelectedItems(), (QList<CReportCtrl::ItemValue>{103, 101}));
    list.DeleteItem(0);
    EXPECT_EQ(list.FindItem(101), 1);
    EXPECT_EQ(list.FindRowKey(key101), 1);
    EXPECT_EQ(list.FindItem(103), -1);
    // 0 is the key of no row here, and the answer is -1 as for a deleted item.
    EXPECT_EQ(list.FindRowKey(0), -1);

    // The new row goes in at the end and stays there until Resort, which applies the remembered
    // column and direction: 99 moves to the top of the descending list.
    list.InsertItem(list.GetItemCount(), QStringLiteral("99"));
    list.Resort();
    EXPECT_EQ(Column(list, 0), QStringList({"99", "12", "11", "10"}));
    EXPECT_EQ(list.GetSortColumn(), 0);

    EXPECT_EQ(list.DeleteAllItems(), 4);
    EXPECT_EQ(list.GetSortColumn(), -1);
    EXPECT_FALSE(list.View()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(list.FindRowKey(key101), -1);
    list.InsertItem(0, QStringLiteral("1"));
    list.InsertItem(1, QStringLiteral("2"));
    list.Resort();   // no sort: the load order stays
    EXPECT_EQ(Column(list, 0), QStringList({"1", "2"}));
}

TEST(ReportSelection, SelectionWalkAndClamping)
{
    DpiReport list(96);
    list.SetColumns(QStringLiteral("a,40;"));
    for (int i = 0; i < 10; ++i)
        list.InsertItem(i, QString::number(i));
    EXPECT_EQ(list.FindNextSelected(-1), -1);
    EXPECT_TRUE(list.SelectItem(2));
    EXPECT_TRUE(list.SelectItem(7));
    // Without the second argument a row past the end is refused; with it, 99 becomes the last row,
    // 9.
    EXPECT_FALSE(list.SelectItem(10));
    EXPECT_TRUE(list.SelectItem(99, true));    // clamped to the last row
    EXPECT_EQ(list.GetSelectedRows(), QList<int>({2, 7, 9}));
    // The walk starts at -1, and each call takes the row found before it: -1 gives 2, 2 gives 7,
    // and nothing follows 9.
    EXPECT_EQ(list.FindNextSelected(-1), 2);
    EXPECT_EQ(list.FindNextSelected(2), 7);
    EXPECT_EQ(list.FindNextSelected(9), -1);
    EXPECT_TRUE(list.UnselectItem(7));
    EXPECT_FALSE(list.UnselectItem(-1));
    EXPECT_FALSE(list.IsItemSelected(7));
    // Rows 2 and 9 were selected. With 2 gone, the old row 3 takes its place and is selected, and
    // the old row 9 is now 8.
    EXPECT_TRUE(list.DeleteItem(2, true));      // the row now at 2 is selected
    EXPECT_EQ(list.GetSelectedRows(), QList<int>({2, 8}));
    EXPECT_TRUE(list.SelectAll());
    EXPECT_EQ(list.GetSelectedCount(), 9);
    EXPECT_TRUE(list.UnselectAll());
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST(ReportClipboard, SelectedRowsWithHeadingsTabsAndCrLf)
{
    DpiReport list(96);
    list.SetColumns(QStringLiteral("姓 名,60;号码,60;备注,60;"));
    list.InsertItemEx(0, u"张三", {u"13800138000", u"  =SUM(A1:A9)\t "});
    list.InsertItemEx(1, u"skipped", {u"", u""});
    list.InsertItemEx(2, u" 李四 ", {u"1\r\n2", u"a=b"});
    // Rows are selected last first, yet the text below has them in list order.
    list.SelectItem(2);
    list.SelectItem(0);
    ASSERT_TRUE(list.CopyToClipboard());
    // Cells are cleaned so that they cannot break the grid: outer blanks and tabs go, "1\r\n2"
    // becomes "12", and "=" is dropped, which turns "=SUM(A1:A9)" into plain text. A tab follows
    // each cell, the last one included, before the line break.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("姓 名\t号码\t备注\t\r\n张三\t13800138000\tSUM(A1:A9)\t\r\n李四\t12\tab\t\r\n"));
    // A column list picks and orders columns; numbers outside the list are skipped.
    EXPECT_EQ(list.SelectionText(QStringLiteral("2,0,9")),
              QStringLiteral("备注\t姓 名\t\r\nSUM(A1:A9)\t张三\t\r\nab\t李四\t\r\n"));
}

TEST(ReportExport, WorkbookReadBackByXlrd)
{
    DpiReport list(96);
    list.SetColumns(QStringLiteral(" 序号,50;时间,120;内容,200;指令,0;"));
    list.InsertItemEx(0, u"1", {u"2024-01-05 12:30:00", u"您好，明天开会", u"=HYPERLINK(\"x\")"});
    list.InsertItemEx(1, u"2", {u"", u"it's ok'); drop table x;--", u"  "});
    list.InsertItemEx(2, u"10", {u"2024-01-06", u"短信平台"});
    // Sorted by value the rows are 10, 2, 1. The export must follow the order on screen, not the
    // order of insertion.
    list.SortByColumn(0, false);
    const QString path = testenv::Path(QStringLiteral("导出.xls"));
    QFile old(path);   // an old file of that name is replaced
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    // The result counts the data rows only; the sheet has a heading row besides.
    EXPECT_EQ(list.ExportToExcel(path, QStringLiteral("电话记录")), 3);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    const testenv::XlrdBook book = testenv::ReadWithXlrd(path);
    // Stops the test here, because the lines below index into rows that a failed read would not
    // have.
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    EXPECT_EQ(book.sheetNames, QStringList({QStringLiteral("电话记录")}));
    ASSERT_EQ(book.rows.size(), 4);
    EXPECT_EQ(book.rows[0], QStringList({" 序号", "时间", "内容", "指令"}));
    EXPECT_EQ(book.rows[1], QStringList({"10", "2024-01-06", "短信平台", ""}));
    // Unlike the clipboard text, the workbook keeps a cell exactly: the apostrophe, the two blanks
    // and the leading "=" in the next row all survive. The third inserted row had no fourth cell
    // and reads back empty.
    EXPECT_EQ(book.rows[2], QStringList({"2", "", "it's ok'); drop table x;--", "  "}));
    EXPECT_EQ(book.rows[3], QStringList({"1", "2024-01-05 12:30:00", "您好，明天开会", "=HYPERLINK(\"x\")"}));
    EXPECT_EQ(book.types[3], QList<int>({1, 1, 1, 1}));   // all text, no formula

    // Another name gives a text file with the sheet name as separator.
    const QString text = testenv::Path(QStringLiteral("导出.txt"));
    EXPECT_EQ(list.ExportToExcel(text, QStringLiteral(",")), 3);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file is read as UTF-16 code units, two bytes each, and its first character is already
    // the quote of the first heading, so no byte order mark stands before it.
    EXPECT_TRUE(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)
                    .startsWith(QStringLiteral("\" 序号\",\"时间\",\"内容\",\"指令\"\r\n\"10\",")));
}

TEST(ReportExport, TextFileHoldsExactlyTheListQuoted)
{
    DpiReport list(96);
    list.SetColumns(QStringLiteral("名,50;内容,120;备注,80;"));
    list.InsertItemEx(0, u"张三", {u"say \"hi\"", u""});
    list.InsertItemEx(1, u"a;b", {u"1\r\n2"});   // the last cell never set
    const QString path = testenv::Path(QStringLiteral("list.csv"));
    QFile old(path);   // a longer old file of that name is replaced, not added to
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old text is 450 characters and the new one far shorter, so a file that was overwritten
    // but not cut would still end in old lines.
    const QString oldText = QStringLiteral("\"x\";\"y\"\r\n").repeated(50);
    old.write(reinterpret_cast<const char*>(oldText.utf16()), oldText.size() * 2);
    old.close();

    EXPECT_EQ(list.ExportToExcel(path, QStringLiteral(";")), 2);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each cell is quoted, even an empty or unset one. Quotes inside are doubled, and the
    // separator in "a;b" and the line break in "1\r\n2" stay as they are because the quotes
    // enclose them.
    EXPECT_EQ(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2),
              QStringLiteral("\"名\";\"内容\";\"备注\"\r\n"
                             "\"张三\";\"say \"\"hi\"\"\";\"\"\r\n"
                             "\"a;b\";\"1\r\n2\";\"\"\r\n"));

    // A folder that is not there: the user is told and no file appears.
    const QString lost = testenv::Path(QStringLiteral("no-such-folder/list.txt"));
    // The result is -1, not 0, so a failure differs from an empty export. The message names the
    // path and the cause.
    EXPECT_EQ(list.ExportToExcel(lost, QStringLiteral(",")), -1);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded().at(0).caption, QStringLiteral("错误"));
    EXPECT_TRUE(Prompts::Recorded().at(0).text.contains(QStringLiteral("导出文件失败:") + lost));
    EXPECT_TRUE(Prompts::Recorded().at(0).text.contains(QStringLiteral("写文件时产生错误")));
    EXPECT_FALSE(QFile::exists(lost));
}

TEST(ReportExport, LongListsAndFailuresAreToldNotCutSilently)
{
    DpiReport list(96);
    list.SetColumns(QStringLiteral("n,50;"));
    // An .xls sheet holds 65536 rows and the heading takes one, so this list is one row too long.
    for (int i = 0; i < 65536; ++i)
        list.InsertItem(i, QString::number(i));
    const QString path = testenv::Path(QStringLiteral("long.xls"));

    // Answering No cancels the export before a file appears. The question names both the size of
    // the list and the number that fits.
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_EQ(list.ExportToExcel(path, QStringLiteral("s")), -1);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_TRUE(Prompts::Recorded().at(0).text.contains(QStringLiteral("65536")));
    EXPECT_TRUE(Prompts::Recorded().at(0).text.contains(QStringLiteral("65535")));

    Prompts::QueueAnswer(platform::IDYES);
    // Answering Yes writes the first 65535 rows. Numbering starts at 0, so the last one written is
    // "65534", and the sheet has 65536 rows with the heading.
    EXPECT_EQ(list.ExportToExcel(path, QStringLiteral("s")), 65535);
    const testenv::XlrdBook book = testenv::ReadWithXlrd(path);
    ASSERT_TRUE(book.ok) << book.error.toStdString();
    ASSERT_EQ(book.rows.size(), 65536);
    EXPECT_EQ(book.rows.last(), QStringList({QStringLiteral("65534")}));

    // Duplicate headings cannot make a workbook: the user is told, nothing is written.
    DpiReport dup(96);
    dup.SetColumns(QStringLiteral("名,50;名,50;"));
    dup.InsertItemEx(0, u"a", {u"b"});
    const QString bad = testenv::Path(QStringLiteral("dup.xls"));
    // Clears the prompts recorded above, so that the count of 1 below refers to this export alone.
    Prompts::ResetScript();
    EXPECT_EQ(dup.ExportToExcel(bad, QStringLiteral("s")), -1);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded().at(0).caption, QStringLiteral("错误"));
    EXPECT_TRUE(Prompts::Recorded().at(0).text.contains(QStringLiteral("首行列头字段重复:名")));
    EXPECT_FALSE(QFile::exists(bad));
}

TEST(ReportDrag, DraggingRowsSendsOneRequestToThePage)
{
    Page page;
    auto* list = new DpiReport(96, &page);
    list->SetColumns(QStringLiteral("a,80;b,80;"));
    for (int i = 0; i < 5; ++i)
        list->InsertItemEx(i, QString::number(i), {u"x"});
    page.resize(300, 200);
    list->resize(300, 200);
    page.show();
    QCoreApplication::processEvents();
    QTableView* view = list->View();
    QWidget* viewport = view->viewport();
    // The centre of row 1 after the events have been processed, when the view has its final
    // layout.
    const QPoint start = view->visualRect(view->model()->index(1, 0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Six moves of 8 pixels take the mouse 48 pixels from the press. Several moves past the start
    // of a drag must still lead to a single request.
    for (int step = 1; step <= 6; ++step) {
        const QPoint at = start + QPoint(0, step * 8);
        // A move has no button that caused it, so the held left button is passed separately;
        // without it the view would not see a drag.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(0, 48));
    EXPECT_EQ(page.dragRequests, 1);
    // The press has selected the row, and the drag must leave it selected for the page to act on.
    EXPECT_TRUE(list->IsItemSelected(1));
}

TEST(ReportKeys, EnterOnARowDoesWhatADoubleClickDoesAndOtherwiseReachesTheDialog)
{
    QDialog dialog;
    auto* ok = new QPushButton(QStringLiteral("确 定"), &dialog);
    // Makes the button the one that Enter triggers in the dialog, so the dialog's result shows
    // whether the list let the key through.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* list = new CReportCtrl(&dialog);
    list->InsertColumn(0, QStringLiteral("号码"), CReportCtrl::LVCFMT_LEFT, 100);
    Fill(*list, {QStringLiteral("13800000001"), QStringLiteral("13800000002"), QStringLiteral("13800000003")});
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(ok);
    dialog.show();
    list->View()->setFocus();

    // A list that opens nothing on a double-click leaves Enter to the dialog's default button.
    list->View()->selectRow(1);
    QTest::keyClick(list->View(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting hid the dialog and set its result. Both are put back, and the focus too, so that
    // the next Enter starts from the same state.
    dialog.setResult(0);
    dialog.show();
    list->View()->setFocus();

    QList<int> opened;
    // From here on a receiver listens for the double-click, and this alone makes the list keep
    // Enter for itself.
    QObject::connect(list, &CReportCtrl::ItemDoubleClicked, [&](int row, int) { opened << row; });
    // Row 1 is still selected and opens; Down moves to row 2, which the Enter key of the number
    // pad opens as well. The result of 0 afterwards shows that the default button was not pressed.
    QTest::keyClick(list->View(), Qt::Key_Return);
    QTest::keyClick(list->View(), Qt::Key_Down);
    QTest::keyClick(list->View(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opened, (QList<int>{1, 2}));
    EXPECT_EQ(dialog.result(), 0);

    // No row chosen: Enter is the dialog's.
    list->View()->clearSelection();
    QTest::keyClick(list->View(), Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Tab into a list selects its current row (the first when it has none), so that Enter opens
// it; the Menu key and Shift+F10 open the menu at the current row wherever the mouse is.
TEST(ReportKeys, TabIntoAListSelectsItsCurrentRowAndTheMenuKeysOpenAtIt)
{
    QDialog dialog;
    auto* before = new QLineEdit(&dialog);
    auto* list = new CReportCtrl(&dialog);
    list->InsertColumn(0, QStringLiteral("号码"), CReportCtrl::LVCFMT_LEFT, 100);
    QStringList numbers;
    // 40 rows do not fit in a dialog 300 pixels high, so the last row can be scrolled out of
    // sight.
    for (int i = 0; i < 40; ++i)
        numbers << QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
    Fill(*list, numbers);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(before);
    layout->addWidget(list);
    dialog.resize(300, 300);
    dialog.show();
    // Without an active window no widget has the focus, and tabIn would fail for a reason outside
    // the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QList<int> opened;
    QObject::connect(list, &CReportCtrl::ItemDoubleClicked, [&](int row, int) { opened << row; });
    QList<std::pair<int, QPoint>> menus;
    QObject::connect(list, &CReportCtrl::ItemRightClicked,
                     [&](int row, int, const QPoint& at) { menus << std::make_pair(row, at); });
    QTableView* view = list->View();
    // Moves the focus with a real Tab key, because calling setFocus on the view directly would not
    // be the entry by keyboard that is tested. It tells whether the view has the focus afterwards.
    const auto tabIn = [&] {
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        return QApplication::focusWidget() == view;
    };

    // No current row: the first is chosen.
    ASSERT_TRUE(tabIn());
    EXPECT_EQ(list->GetSelectedRows(), QList<int>{0});
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, QList<int>{0});

    // A current row nothing selects (the selection cleared by the page): it is chosen.
    list->UnselectAll();
    // NoUpdate makes row 3 current without selecting it, which is the state under test.
    view->selectionModel()->setCurrentIndex(view->model()->index(3, 0), QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(tabIn());
    EXPECT_EQ(list->GetSelectedRows(), QList<int>{3});
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(opened, (QList<int>{0, 3}));

    // The mouse rests at the top of the list; the current row is far below it.
    QTest::mouseMove(view->viewport(), QPoint(5, 5));
    // Goes to the last row and scrolls to it, away from the pointer.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(list->GetFocusedRow(), 39);
    // Works out the row's place at the moment of the call, since scrolling moves it. It is called
    // after both menus, so both recorded points must lie where the row stands at the end.
    const auto rowOnScreen = [&](int row) {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        return QRect(view->viewport()->mapToGlobal(r.topLeft()), r.size());
    };
    // The Menu key as the window system hands it on: a menu asked for by the keyboard, at the
    // mouse pointer; the current row scrolled out of sight meanwhile.
    view->scrollToTop();
    const QPoint pointer = view->viewport()->mapToGlobal(QPoint(5, 5));
    // The event carries the pointer's position, which is over another row. It is sent to the
    // dialog's window and not to the view, so it has to find its way to the focused list.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, dialog.mapFromGlobal(pointer), pointer);
    QCoreApplication::sendEvent(dialog.windowHandle(), &menuKey);
    // Out of sight again, so that the second key also has to find the row by itself.
    view->scrollToTop();
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    // One menu for each key; a key that opened two would show here.
    ASSERT_EQ(menus.size(), 2);
    for (const auto& [row, at] : std::as_const(menus)) {
        EXPECT_EQ(row, 39);
        EXPECT_TRUE(rowOnScreen(39).contains(at)) << at.x() << "," << at.y();
    }
}
