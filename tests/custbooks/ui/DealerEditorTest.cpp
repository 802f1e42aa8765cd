// The car-dealer editor: its checks as the user meets them, add mode storing and keeping the
// car data, and find mode's look.
#include "groups/GroupTestUtil.h"

#include "books/customer/ui/CFKAddress.h"
#include "books/customer/ui/DLG_User_ModifyK.h"
#include "books/ui/EditorFields.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using platform::Prompts;

namespace {

// Drives the dealer editor through its three modes, chosen by the last two flags of SetContact:
// change (false, false), add (true, false) and find (true, true). The fixture opens a page on the
// contacts without a group, and the dialog gets that page as its parent and stores added contacts
// through it. Controls are addressed by number, and accept is called directly in place of a button
// click. Prompts are scripted, so a test reads the message or queues an answer beforehand.
class DealerEditor : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        page = std::make_unique<CFKAddress>();
        page->SetDatabase(&books.db);
        page->ShowGroup(-1);
    }
    void TearDown() override { Prompts::ResetScript(); }

    void Shot(QWidget* w, const char* name)
    {
        if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
            w->grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QLatin1Char('/') + QLatin1String(name));
    }

    grouptest::Books books;
    std::unique_ptr<CFKAddress> page;
};

TEST_F(DealerEditor, ChecksStopAtTheFirstFaultyField)
{
    DLG_User_ModifyK dialog(page.get());
    KAddressRecord k = custbook::EmptyKAddress();
    shell::SetWide(k.Name, u"张三");
    dialog.SetContact(k, QStringLiteral("客户通讯录"), false, false);
    const struct { int id; const char16_t* text; const char* message; } cases[] = {
        {1376, u"京A1234", "车牌号字段输入有误，请重新输入!"},
        {1170, u"1101011990010112", "身份证输入有误，请重新输入!"},
        {1177, u"1234", "服务站代码字段输入有误，请重新输入!"},
        {1384, u"138", "手机字段输入有误，请重新输入!"},
    };
    // Each round spoils a single field and empties it again at the end. Without that clearing, the
    // next round could stop at the earlier field and record the wrong message.
    for (const auto& c : cases) {
        Prompts::ResetScript();
        dialog.Edit(c.id)->setText(QString::fromUtf16(c.text));
        dialog.accept();
        ASSERT_EQ(Prompts::Recorded().size(), 1) << c.message;
        EXPECT_EQ(Prompts::Recorded()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
        // Rejected is also the value a QDialog starts with, so this shows that accept was stopped
        // before it closed the dialog.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        dialog.Edit(c.id)->clear();
    }
    Prompts::ResetScript();
    dialog.Edit(1376)->setText(QStringLiteral("京A123456"));
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shell::GetWide(dialog.GetContact().CarNum, 16), QStringLiteral("京A123456"));
}

TEST_F(DealerEditor, AddStoresAndKeepsTheCarData)
{
    // This contact has no group, so it shows up in the list opened with -1 once the page is
    // refreshed. Its mobile is the one entered below, which triggers the question.
    ASSERT_TRUE(books.Run(QStringLiteral("insert into kaddress (UserType, Name, Mobile) values ('1', '甲', '13800000001')")));
    page->OnRefresh();
    KAddressRecord k = custbook::EmptyKAddress();
    shell::SetWide(k.UserType, u"1");
    DLG_User_ModifyK dialog(page.get());
    dialog.SetContact(k, QStringLiteral("客户通讯录"), true, false);
    dialog.show();
    EXPECT_EQ(platform::GetDlgItem<QPushButton>(&dialog, 1)->text(), QStringLiteral("添 加"));
    dialog.Edit(1373)->setText(QStringLiteral("乙"));
    dialog.Edit(1384)->setText(QStringLiteral("13800000001"));
    dialog.Edit(1185)->setText(QStringLiteral("轿车"));
    dialog.Date(1380)->setDate(QDate(2001, 2, 3));
    Shot(&dialog, "dealer_editor_add.png");
    Prompts::QueueAnswer(platform::IDNO);   // the known mobile: not this one
    dialog.accept();
    EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("此手机号码已有记录，是否继续？"));
    EXPECT_EQ(page->List()->GetItemCount(), 1);
    // After the "no" the fields still hold what was typed, so the same entry is sent again with no
    // retyping and this time gets stored.
    Prompts::QueueAnswer(platform::IDYES);
    dialog.accept();
    EXPECT_EQ(page->List()->GetItemCount(), 2);
    EXPECT_EQ(page->List()->GetItemText(1, 1), QStringLiteral("乙"));
    EXPECT_EQ(page->List()->GetItemText(1, 4), QStringLiteral("2001.02.03"));
    // Name, mobile and the date are emptied for the next person, while the car data in 1185 stays.
    EXPECT_TRUE(dialog.Edit(1373)->text().isEmpty());
    EXPECT_TRUE(dialog.Edit(1384)->text().isEmpty());
    EXPECT_EQ(books::OptionalDate(dialog.Date(1380)).wYear, 0);
    EXPECT_EQ(dialog.Edit(1185)->text(), QStringLiteral("轿车"));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DealerEditor, FindModeChecksNothingAndOffersTheWholeBook)
{
    DLG_User_ModifyK dialog(page.get());
    dialog.SetContact(custbook::EmptyKAddress(), QStringLiteral("客户通讯录"), true, true);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("查找客户资料"));
    EXPECT_EQ(platform::GetDlgItem<QPushButton>(&dialog, 1)->text(), QStringLiteral("查 找"));
    EXPECT_FALSE(platform::GetDlgItem<QLineEdit>(&dialog, DLG_User_ModifyK::IDC_PATH)->isVisible());
    Shot(&dialog, "dealer_editor_find.png");
    // Two characters are no complete plate and would fail the check in the other modes. As a
    // search term they pass, and the missing name is not questioned either.
    dialog.Edit(1376)->setText(QStringLiteral("京A"));
    platform::GetDlgItem<QRadioButton>(&dialog, DLG_User_ModifyK::IDC_WHOLE_BOOK)->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.WholeBook());
}

}  // namespace
