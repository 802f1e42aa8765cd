// Finding a send list's rows by their ItemIDs after the list was sorted, rows were deleted or
// added, or rows were given their ItemIDs; and the order of a send taken from the rows.
#include "foundation/ui/CReportCtrl.h"
#include "shell/sendlist/ui/SendListSteps.h"

#include <gtest/gtest.h>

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

}  // namespace
