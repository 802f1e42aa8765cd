// Finding a send list's rows by their ItemIDs after the list was sorted, rows were deleted or
// added, or rows were given their ItemIDs; and the order of a send taken from the rows.
#include "foundation/ui/CReportCtrl.h"
#include "shell/sendlist/ui/SendListSteps.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

class RowsById : public testing::Test {
protected:
    void SetUp() override
    {
        list.SetColumns(QStringLiteral("号码,100;"));
        for (int i = 0; i < 5; ++i) {
            list.InsertItem(i, QStringLiteral("1390000000%1").arg(i));
            list.SetItemData(i, CReportCtrl::ItemValue(100 + i));
        }
    }
    QList<int> Rows()
    {
        QList<int> rows;
        for (int id = 100; id < 106; ++id)
            rows << found.Find(&list, id);
        return rows;
    }

    CReportCtrl list;
    sendlistui::RowsById found;
};

TEST_F(RowsById, EachItemIsFoundWhereverTheListHasPutIt)
{
    EXPECT_EQ(Rows(), (QList<int>{0, 1, 2, 3, 4, -1}));
    list.SortByColumn(0, false);
    EXPECT_EQ(Rows(), (QList<int>{4, 3, 2, 1, 0, -1}));
    list.DeleteItem(1);   // item 103
    EXPECT_EQ(Rows(), (QList<int>{3, 2, 1, -1, 0, -1}));
    list.InsertItem(0, QStringLiteral("13900000009"));   // not saved yet: no ItemID
    EXPECT_EQ(Rows(), (QList<int>{4, 3, 2, -1, 1, -1}));
    EXPECT_EQ(found.Find(&list, 0), -1);
    list.SetItemData(0, CReportCtrl::ItemValue(105));   // saved
    EXPECT_EQ(Rows(), (QList<int>{4, 3, 2, -1, 1, 0}));
    list.DeleteAllItems();
    EXPECT_EQ(Rows(), (QList<int>(6, -1)));
}

TEST_F(RowsById, ASendTakesTheRowsInTheirOrderOnlyWhenEachHasItsOwnItemId)
{
    list.SortByColumn(0, false);
    EXPECT_EQ(sendlistui::SendOrder(&list), (std::vector<int32_t>{104, 103, 102, 101, 100}));
    list.SetItemData(2, CReportCtrl::ItemValue(104));
    EXPECT_EQ(sendlistui::SendOrder(&list), std::nullopt);
    list.SetItemData(2, 0);
    EXPECT_EQ(sendlistui::SendOrder(&list), std::nullopt);
}

// A save's ItemIDs reach the rows copied by the keys the rows keep, whatever happened to the
// list between the copy and their return; the answer says whether the list holds just the rows
// saved, each with its id.
TEST_F(RowsById, ASavesIdsFindTheRowsCopiedWhereverTheyAreNow)
{
    struct Case {
        const char* name;
        std::function<void(CReportCtrl&)> change;
        bool ids;        // the save stored the rows
        bool whole;      // the list holds the rows saved and no others
    };
    const Case cases[] = {
        {"unchanged", [](CReportCtrl&) {}, true, true},
        {"sorted", [](CReportCtrl& l) { l.SortByColumn(0, false); }, true, true},
        {"row added", [](CReportCtrl& l) { l.InsertItem(2, QStringLiteral("13900000009")); }, true, false},
        {"row removed", [](CReportCtrl& l) { l.DeleteItem(1); }, true, false},
        {"sorted, added and removed",
         [](CReportCtrl& l) {
             l.SortByColumn(0, false);
             l.DeleteItem(0);
             l.InsertItem(0, QStringLiteral("13900000009"));
         },
         true, false},
        {"save failed", [](CReportCtrl&) {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReportCtrl rows;
        rows.SetColumns(QStringLiteral("号码,100;"));
        for (int i = 0; i < 5; ++i)
            rows.InsertItem(i, QStringLiteral("1390000000%1").arg(i));
        sendlist::SavedIds saved{sendlistui::RowKeys(&rows), std::nullopt, QStringLiteral("refused")};
        if (c.ids)
            saved.ids = std::vector<int32_t>{500, 501, 502, 503, 504};   // row i saved as 500 + i
        c.change(rows);
        EXPECT_EQ(sendlistui::SetRowIds(&rows, saved), c.whole);
        for (int r = 0; r < rows.GetItemCount(); ++r) {
            const int copied = rows.GetItemText(r, 0).right(1).toInt();
            const auto expected = c.ids && copied < 5 ? CReportCtrl::ItemValue(500 + copied) : CReportCtrl::ItemValue(0);
            EXPECT_EQ(rows.GetItemData(r), expected) << rows.GetItemText(r, 0).toStdString();
        }
    }
}

// Each row keeps its own key through sorts, inserts and deletes; no two rows share one.
TEST_F(RowsById, EachRowKeepsAKeyOfItsOwn)
{
    QHash<QString, CReportCtrl::RowKey> keys;
    for (int r = 0; r < list.GetItemCount(); ++r)
        keys.insert(list.GetItemText(r, 0), list.GetRowKey(r));
    list.SortByColumn(0, false);
    list.DeleteItem(2);
    list.InsertItem(1, QStringLiteral("13900000000"));   // the same text as another row
    QSet<CReportCtrl::RowKey> seen;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        const CReportCtrl::RowKey key = list.GetRowKey(r);
        EXPECT_NE(key, 0u);
        EXPECT_FALSE(seen.contains(key));
        seen.insert(key);
        if (r != 1) {
            EXPECT_EQ(key, keys.value(list.GetItemText(r, 0)));
        }
    }
    EXPECT_EQ(list.GetRowKey(list.GetItemCount()), 0u);
}

}  // namespace
