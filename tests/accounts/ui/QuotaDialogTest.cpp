/*
 * Checks the dialog that changes quotas for a whole group: which texts count as a quota, when a
 * confirmation is asked, and what the caller can read back afterwards. The fixture loads a fixed
 * group into the dialog before each test. Tests call accept() directly instead of running a modal
 * loop, so an answer must be queued before the call that will ask for it, and the question is then
 * read from the prompt recording.
 */
#include "TestEnv.h"

#include "accounts/Quotas.h"
#include "accounts/ui/DLG_Group_ModifyUsed.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using platform::Prompts;

namespace {

class QuotaDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script belongs to the Prompts class, not to the dialog, so it is emptied here and in
        // TearDown to keep answers and recordings from reaching another test.
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        auto group = platform::ZeroRecord<GroupRecord>();
        platform::WriteWide(group.GroupID, 16, QStringLiteral("AB"));
        platform::WriteWide(group.Name, 16, QStringLiteral("华北区"));
        platform::WriteWide(group.CreateUser, 16, QStringLiteral("管理员"));
        group.CreateTime = platform::ToSystemTime(QDateTime(QDate(2024, 1, 5), QTime(9, 8, 7)));
        dialog.SetGroup(group, QStringLiteral("帐号管理\\销售部\\华北区"), QStringLiteral("users"));
    }
    void TearDown() override { Prompts::ResetScript(); }

    QLineEdit* Edit(int id) { return platform::GetDlgItem<QLineEdit>(&dialog, id); }

    DLG_Group_ModifyUsed dialog;
};

// -1 means "leave the quota as it is", which keeps an empty box distinct from a typed 0. Numbers
// too big for an int are capped: 9999999999 gives INT32_MAX.
TEST(Quotas, EmptyBoxLeavesTheQuotaAndZeroIsAQuota)
{
    EXPECT_EQ(accounts::QuotaValue(QString()), -1);
    EXPECT_EQ(accounts::QuotaValue(QStringLiteral("0")), 0);
    EXPECT_EQ(accounts::QuotaValue(QStringLiteral("500")), 500);
    EXPECT_EQ(accounts::QuotaValue(QStringLiteral("9999999999")), INT32_MAX);
}

TEST_F(QuotaDialog, AsksBeforeChangingAndStaysOpenOnCancel)
{
    ASSERT_TRUE(Edit(DLG_Group_ModifyUsed::IDC_PATH));
    EXPECT_EQ(Edit(DLG_Group_ModifyUsed::IDC_PATH)->text(), QStringLiteral("帐号管理\\销售部\\华北区"));
    EXPECT_EQ(Edit(DLG_Group_ModifyUsed::IDC_CREATED)->text(), QStringLiteral("2024.01.05 09:08:07"));
    Edit(DLG_Group_ModifyUsed::IDC_MMS_QUOTA)->setText(QStringLiteral("0"));

    dialog.show();
    Prompts::QueueAnswer(platform::IDCANCEL);
    dialog.accept();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    const platform::PromptRecord asked = Prompts::Recorded()[0];
    // The SMS box is empty, so the question has a line for MMS only.
    EXPECT_EQ(asked.text, QStringLiteral("将要对帐号管理\\销售部\\华北区的所有账号做以下修改：\r\n\r\n彩信量统一修改成：0条\r\n"));
    EXPECT_EQ(asked.type, platform::MB_OKCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    EXPECT_TRUE(dialog.isVisible()) << "a cancelled question keeps the dialog open";

    Prompts::QueueAnswer(platform::IDOK);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(accounts::QuotaValue(dialog.SmsText()), -1);
    EXPECT_EQ(accounts::QuotaValue(dialog.MmsText()), 0);
}

TEST_F(QuotaDialog, BothBoxesEmptyCloseWithoutAQuestionAndChangeNothing)
{
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Changed());
}

TEST_F(QuotaDialog, CancelIsTheDefaultButtonAndBoxesTakeDigitsOnly)
{
    dialog.show();
    auto* cancel = platform::GetDlgItem<QPushButton>(&dialog, DLG_Group_ModifyUsed::IDCANCEL_BUTTON);
    auto* ok = platform::GetDlgItem<QPushButton>(&dialog, DLG_Group_ModifyUsed::IDOK_BUTTON);
    ASSERT_TRUE(cancel && ok);
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(ok->isDefault());
    QLineEdit* sms = Edit(DLG_Group_ModifyUsed::IDC_SMS_QUOTA);
    // The letter and the minus sign are both dropped, so a negative quota cannot be typed.
    QTest::keyClicks(sms, QStringLiteral("1a2-3"));
    EXPECT_EQ(sms->text(), QStringLiteral("123"));
    dialog.grab().save(testenv::Path(QStringLiteral("quota_dialog.png")));
}

}  // namespace
