// Rows dragged from the customer-book pages: one entry per selected row with the owner's (or
// the dealer contact's) name, mobile and remark, a gone row as an empty entry.
#include "groups/GroupTestUtil.h"

#include "books/customer/ui/CFCAddress.h"
#include "books/customer/ui/CFKAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "shell/WideField.h"
#include "shell/sendlist/UserDragMime.h"

#include <QDrag>
#include <QMimeData>

namespace {

// Drags rows out of the two customer-book pages without a mouse and checks what the drag carries.
// The helper swaps the drag loop for a callback that decodes the payload into "name|mobile|remark"
// strings, selects every row and starts the drag. The test then compares those strings for an
// owner page, where one car has been deleted, and for a dealer page.
QStringList Dragged(CCustomerPage& page)
{
    QStringList entries;
    SetUserDragLoop([&entries](QDrag& drag) {
        const auto decoded = DecodeUserDragData(drag.mimeData()->data(kUserDragMimeType));
        if (decoded)
            for (const RecipientRecord& r : *decoded)
                entries << shell::GetWide(r.Name) + u'|' + shell::GetWide(r.Mobile) + u'|' + shell::GetWide(r.BZ);
        return Qt::CopyAction;
    });
    page.List()->SelectAll();
    page.OnBeginDrag();
    // The callback holds a reference to the local list, so it has to be taken out before this
    // function returns.
    SetUserDragLoop({});
    return entries;
}

TEST(CustomerDrag, CarOwnerRowsCarryTheOwnerAndDealerRowsTheContact)
{
    grouptest::Books books;
    CFCAddress owners;
    owners.SetDatabase(&books.db);
    for (const char16_t* name : {u"车主甲", u"车主乙"}) {
        CAddressRecord c = custbook::EmptyCAddress();
        shell::SetWide(c.UserType, u"1");
        shell::SetWide(c.Name, QStringView(name));
        shell::SetWide(c.LXR, u"联系人");
        shell::SetWide(c.Mobile, u"13800000001");
        shell::SetWide(c.BZ, u"保养");
        ASSERT_TRUE(owners.InsertContact(c, false));
    }
    owners.ShowGroup(-1);
    // The delete goes straight to the database, so the list still shows both rows. The second one
    // is still dragged, as three empty fields: "||".
    ASSERT_TRUE(books.Run(QStringLiteral("delete from caddress where Name='车主乙'")));
    EXPECT_EQ(Dragged(owners), (QStringList{QStringLiteral("车主甲|13800000001|保养"), QStringLiteral("||")}));

    CFKAddress dealers;
    dealers.SetDatabase(&books.db);
    KAddressRecord k = custbook::EmptyKAddress();
    shell::SetWide(k.UserType, u"1");
    shell::SetWide(k.Name, u"客户");
    shell::SetWide(k.Mobile, u"13900000001");
    shell::SetWide(k.BZ, u"首保");
    ASSERT_TRUE(dealers.InsertContact(k, false));
    dealers.ShowGroup(-1);
    EXPECT_EQ(Dragged(dealers), QStringList{QStringLiteral("客户|13900000001|首保")});
}

}  // namespace
