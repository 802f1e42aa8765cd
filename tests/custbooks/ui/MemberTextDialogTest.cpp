// The car-owner and member export dialog: its texts in export mode, 全 选 and 清空, and the
// member group written in the ticked order, byte for byte.
#include "groups/GroupTestUtil.h"

#include "books/customer/ui/CFSAddress.h"
#include "books/customer/ui/DLG_User_InportC.h"
#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using platform::Prompts;

namespace {

// Exports one group through DLG_User_InportC and compares the file with the expected bytes. The
// members are inserted by SQL, so that the test can give one a time of day, leave dates NULL and
// place one outside the group. The page supplies the shown list, the ticks in the field list
// decide which values a line holds, and the closing prompt reports the counts.
TEST(MemberTextDialog, ExportsTheShownGroupInTheTickedOrder)
{
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    grouptest::Books books;
    books.Group("saddress", QStringLiteral("("), QStringLiteral("金卡"), 1);
    // The values are bound in the order of the question marks, which is not that of the
    // parameters: the number comes before the name. A missing date is bound as NULL.
    const auto add = [&](const char* code, const char16_t* name, const char* bh, const char* inDate) {
        ASSERT_TRUE(books.Run(QStringLiteral("insert into saddress (UserType, GroupID, BH, Name, Sex, InDate, Mobile) "
                                             "values ('1', ?, ?, ?, '女', ?, '13800000001')"),
                              {CAdoVariant(code), CAdoVariant(bh), CAdoVariant(name),
                               inDate ? CAdoVariant(inDate) : CAdoVariant(nullptr)}));
    };
    add("(", u"张三", "B01", "2008-05-01 09:10:11");
    // Stored between the two members of the group but with an empty code, so he must appear
    // neither in the file nor in the count.
    add("", u"外人", "B99", nullptr);
    add("(", u"李四", "B02", nullptr);
    CFSAddress page;
    page.SetDatabase(&books.db);
    page.ShowGroup(1);

    DLG_User_InportC dialog(&page);
    // The 0 selects export, as the title below confirms. This dialog is given the page's list
    // rather than the page.
    dialog.SetTarget(page.List(), 0, DLG_User_InportC::BOOK_MEMBER);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导出客户资料(*.txt , *.csv)"));
    EXPECT_EQ(platform::GetDlgItem<QPushButton>(&dialog, 1)->text(), QStringLiteral("导 出"));
    EXPECT_EQ(platform::GetDlgItem<QGroupBox>(&dialog, DLG_User_InportC::IDC_FIELD_GROUP)->title(),
              QStringLiteral("导出字段与顺序(拖动选择,打勾为导出字段)"));
    // Looking for duplicates belongs to importing, so the box is hidden here.
    EXPECT_FALSE(platform::GetDlgItem<QCheckBox>(&dialog, DLG_User_InportC::IDC_CHECK_DUPLICATES)->isVisible());
    CSortList* fields = dialog.FieldList();
    ASSERT_EQ(fields->GetItemCount(), 14);
    EXPECT_EQ(fields->GetItemText(0, 1), QStringLiteral("客户编号"));
    if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
        dialog.grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QStringLiteral("/member_export.png"));

    platform::GetDlgItem<QPushButton>(&dialog, DLG_User_InportC::IDC_NONE)->click();
    EXPECT_TRUE(fields->CheckedValues().isEmpty());
    platform::GetDlgItem<QPushButton>(&dialog, DLG_User_InportC::IDC_ALL)->click();
    EXPECT_EQ(fields->CheckedValues().size(), 14);

    // 客户编号, 姓 名, 性 别, 入会日期 in list order.
    fields->UncheckAll();
    for (int row : {0, 1, 3, 5})
        fields->SetCheck(row, true);
    const QString out = testenv::Path(QStringLiteral("members.txt"));
    dialog.FileEdit()->setText(out);
    dialog.accept();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("导出成功"));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // GBK: 张三 d5c5 c8fd, 女 c5ae, 李四 c0ee cbc4.
    const QByteArray expected = "B01," + QByteArray::fromHex("d5c5c8fd") + "," + QByteArray::fromHex("c5ae") +
                                ",2008-05-01\r\nB02," + QByteArray::fromHex("c0eecbc4") + "," +
                                QByteArray::fromHex("c5ae") + ",\r\n";
    // The time of day is dropped from the date. A NULL date leaves its field empty but keeps the
    // comma, so each line has four fields.
    EXPECT_EQ(file.readAll(), expected);
    // The size is in bytes, not characters: 24 for the first line and 14 for the second, 38
    // together, with two bytes for each Chinese character.
    EXPECT_TRUE(Prompts::Recorded()[0].text.contains(QStringLiteral("导出记录数:2\n导出字节数:%1\n").arg(expected.size())));
    Prompts::ResetScript();
}

}  // namespace
