// The referral programme end to end against the stand-in: the menu command, the form the
// answer opens, its checks and submission, the question after a registered referral, the
// gift choice and the list of referrals and redemptions.
#include "small/ui/SmallFixture.h"
#include "ui/PageChecks.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "services/small/ui/DLG_Commend.h"
#include "shell/ShellCommands.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using platform::Prompts;
using smalltest::Boxes;
using smalltest::Int;
using smalltest::OnModalOf;

namespace {

QLineEdit* Field(QWidget* d, int id)
{
    return platform::GetDlgItem<QLineEdit>(d, id);
}

// The point is in the widget's own coordinates. The tests use it for the areas of the form that
// react to a click without being child controls.
void Click(QWidget* d, QPoint at)
{
    QTest::mouseClick(d, Qt::LeftButton, {}, at);
}

// The base fixture has logged in by the time a test body runs. A test fills the desk before it
// calls InForm, because the form shows what the desk answered.
class Referral : public smalltest::Session {
protected:
    // Runs `act` in the form the menu command opens; true when it ran and the form closed.
    bool InForm(const std::function<void(DLG_Commend*)>& act)
    {
        bool ran = false;
        // The expectation has to stand before the command is sent, since the form opens while the
        // wait below is running. `act` must also end the form, by reject or by an action that
        // closes it. Otherwise m_pReferralDlg stays set and the wait runs out after 60 seconds
        // with false.
        OnModalOf<DLG_Commend>([&](DLG_Commend* d) {
            act(d);
            ran = true;
        });
        client->frame->OnCommand(shell::cmd::ID_REFERRAL);
        return testlink::WaitUntil([&] { return ran && !client->frame->m_pReferralDlg; }, 60000);
    }
};

TEST_F(Referral, TheFormChecksItsFieldsSubmitsAndEmptiesTheCustomerOnYes)
{
    // The name has two characters on purpose, so that the first submission fails on a field that
    // is already filled in.
    desk->SetUserInfo(QStringLiteral("张三"), QStringLiteral("010-88886666"), QStringLiteral("13912345678"),
                      QStringLiteral("12345@qq.com"));
    ASSERT_TRUE(InForm([&](DLG_Commend* d) {
        EXPECT_EQ(Field(d, DLG_Commend::IDC_NAME)->text(), QStringLiteral("张三"));
        EXPECT_EQ(Field(d, DLG_Commend::IDC_PHONE)->text(), QStringLiteral("010-88886666"));
        EXPECT_EQ(Field(d, DLG_Commend::IDC_MOBILE)->text(), QStringLiteral("13912345678"));
        EXPECT_EQ(Field(d, DLG_Commend::IDC_EMAIL)->text(), QStringLiteral("12345@qq.com"));
        smalltest::Shot(d, "referral-form.png");

        // A name of two characters is refused with the focus on it; nothing is sent.
        Click(d, {400, 380});
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|漏输字段，请输入你的姓名！")});
        EXPECT_TRUE(testlink::WaitUntil([&] { return Field(d, DLG_Commend::IDC_NAME)->hasFocus(); }));
        // Three characters pass; the next empty field is named.
        Prompts::ResetScript();
        Field(d, DLG_Commend::IDC_NAME)->setText(QStringLiteral("张三丰"));
        d->OnOK();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|漏输字段，请输入推荐用户企业名称！")});
        EXPECT_TRUE(Sent(CMD_COMMEND).isEmpty());

        Field(d, DLG_Commend::IDC_CORP)->setText(QStringLiteral("星河贸易有限公司"));
        Field(d, DLG_Commend::IDC_CONTACT)->setText(QStringLiteral("李经理"));
        Field(d, DLG_Commend::IDC_CONTACT_PHONE)->setText(QStringLiteral("021-66668888"));
        Field(d, DLG_Commend::IDC_CONTACT_MOBILE)->setText(QStringLiteral("13800001111"));
        Field(d, DLG_Commend::IDC_CONTACT_EMAIL)->setText(QStringLiteral("li@example.com"));
        platform::GetDlgItem<QPlainTextEdit>(d, DLG_Commend::IDC_NEEDS)->setPlainText(QStringLiteral("每月群发一万条"));
        Prompts::ResetScript();
        // The answer is queued before submitting, because the question comes up as soon as the
        // desk's reply has been handled.
        Prompts::QueueAnswer(platform::IDYES);
        d->OnOK();
        // Unlike the refusals, this box depends on the reply, so it has to be waited for. A failed
        // ASSERT leaves the lambda alone, not the test; InForm's result reports a form left open
        // by that.
        ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }, 30000));
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                               "成功|你的推荐客户已成功登记，非常感谢你对Selvary的支持！\r\n是否继续登记新的推荐客户？")});
        EXPECT_TRUE(d->isVisible());
        // Yes keeps the form open for another referral: the customer's fields and the needs are
        // emptied, while the referrer's own name and mobile stay.
        for (int id : {DLG_Commend::IDC_CORP, DLG_Commend::IDC_CONTACT, DLG_Commend::IDC_CONTACT_PHONE,
                       DLG_Commend::IDC_CONTACT_MOBILE, DLG_Commend::IDC_CONTACT_EMAIL})
            EXPECT_TRUE(Field(d, id)->text().isEmpty()) << id;
        EXPECT_TRUE(platform::GetDlgItem<QPlainTextEdit>(d, DLG_Commend::IDC_NEEDS)->toPlainText().isEmpty());
        EXPECT_EQ(Field(d, DLG_Commend::IDC_NAME)->text(), QStringLiteral("张三丰"));
        EXPECT_EQ(Field(d, DLG_Commend::IDC_MOBILE)->text(), QStringLiteral("13912345678"));
        d->reject();
    }));

    // value(0) gives an empty array when no such request was sent, so the size check fails instead
    // of an index running past the end.
    const QByteArray info = Sent(CMD_GET_COMMEND_INFO).value(0);
    ASSERT_EQ(info.size(), 136);
    EXPECT_EQ(Int(info, 4), client->frame->m_nUserID);
    // This request has 1 at offset 8, where the gift list request has 0.
    EXPECT_EQ(Int(info, 8), 1);
    const QList<QByteArray> commends = Sent(CMD_COMMEND);
    // Three submissions were tried and one was sent; the two refused ones never reached the desk.
    ASSERT_EQ(commends.size(), 1);
    const QByteArray& c = commends[0];
    ASSERT_EQ(c.size(), 2496);
    EXPECT_EQ(Int(c, 0), 1);
    // The record's second int tells the two uses of this request apart: 0 for a referral here, 1
    // for a redeemed gift in the test further down.
    EXPECT_EQ(Int(c, 136), 0);
    EXPECT_EQ(Int(c, 140), 100000);
    EXPECT_EQ(Int(c, 144), client->frame->m_nUserID);
    EXPECT_EQ(platform::ReadWide(c.constData() + 132 + 84, 32), QStringLiteral("张三丰"));
    EXPECT_EQ(platform::ReadWide(c.constData() + 132 + 404, 64), QStringLiteral("星河贸易有限公司"));
    EXPECT_EQ(platform::ReadWide(c.constData() + 132 + 596, 32), QStringLiteral("021-66668888"));
    EXPECT_EQ(platform::ReadWide(c.constData() + 132 + 852, 200), QStringLiteral("每月群发一万条"));
    SYSTEMTIME sent{};
    // 2080 is 132 + 1948, the record's submission time. The date alone is compared, as the time of
    // day moves on while the test runs.
    std::memcpy(&sent, c.constData() + 2080, sizeof sent);
    const QDate today = platform::Clock::Now().date();
    EXPECT_EQ(QDate(sent.wYear, sent.wMonth, sent.wDay), today);
}

// Sorted by 所需积分 with a click on the heading, the gift asked about and redeemed is the one
// selected, not the one the row's place held before the sort.
TEST_F(Referral, AfterASortTheGiftAskedAboutAndRedeemedIsTheOneSelected)
{
    desk->SetUserInfo(QStringLiteral("王五六"), {}, QStringLiteral("13912345678"), {});
    // 600 points cover either gift, so a mix-up of rows would redeem the wrong gift rather than be
    // stopped by the balance.
    desk->SetBalance(600);
    desk->AddGift(QStringLiteral("电饭煲"), 500);
    desk->AddGift(QStringLiteral("保温杯"), 300);
    ASSERT_TRUE(InForm([&](DLG_Commend* d) {
        bool chose = false;
        OnModalOf<DLG_Commend_DH>([&](DLG_Commend_DH* gifts) {
            // Column 1 holds the points. Row 0 was the 500-point gift and is the 300-point one
            // after the sort, so a lookup by the old position would ask about 500 points.
            testui::ClickHeading(gifts->List(), 1);
            EXPECT_EQ(testui::Column(gifts->List(), 2), (QStringList{"保温杯", "电饭煲"}));
            gifts->List()->SelectItem(0);
            Prompts::QueueAnswer(platform::IDYES);
            gifts->OnOK();
            chose = true;
        });
        Click(d, {400, 310});   // area 3: the gift list
        // A redemption that succeeds closes the form as well as the gift list, so no reject is
        // needed here.
        ASSERT_TRUE(testlink::WaitUntil([&] { return chose && !d->isVisible(); }, 30000));
    }));
    EXPECT_EQ(Boxes().value(0), QStringLiteral("提问|你选择兑换的礼品是[保温杯]需要扣减300积分，是否继续！"));
    const QByteArray c = Sent(CMD_COMMEND).value(0);
    ASSERT_EQ(c.size(), 2496);
    // 536 is 132 + 404, the field that holds the customer's company in a referral. For a
    // redemption it carries the gift's name.
    EXPECT_EQ(platform::ReadWide(c.constData() + 536, 64), QStringLiteral("保温杯"));
    EXPECT_EQ(Int(c, 1564), -300);
}

TEST_F(Referral, AGiftCostingTheWholeBalanceIsRedeemedAndListedWithMinusItsPoints)
{
    desk->SetUserInfo(QStringLiteral("王五六"), {}, QStringLiteral("13912345678"), {});
    // The balance equals the price of the second gift, which tests the limit itself: 500 is
    // refused and 300 is accepted.
    desk->SetBalance(300);
    desk->AddGift(QStringLiteral("电饭煲"), 500);
    desk->AddGift(QStringLiteral("保温杯"), 300);
    ASSERT_TRUE(InForm([&](DLG_Commend* d) {
        bool chose = false;
        OnModalOf<DLG_Commend_DH>([&](DLG_Commend_DH* gifts) {
            smalltest::Shot(gifts, "referral-gifts.png");
            EXPECT_EQ(platform::GetDlgItem<QLineEdit>(gifts, DLG_Commend_DH::IDC_BALANCE)->text(), QStringLiteral("300"));
            ASSERT_EQ(gifts->List()->GetItemCount(), 2);
            EXPECT_EQ(gifts->List()->GetItemText(1, 1), QStringLiteral("300"));
            EXPECT_EQ(gifts->List()->GetItemText(1, 2), QStringLiteral("保温杯"));
            // The three OnOK calls run with nothing selected, with the 500-point gift and with the
            // 300-point gift. The first two leave the list open. The boxes are not reset in
            // between, so they are compared in that order after the form has closed.
            gifts->OnOK();
            gifts->List()->SelectItem(0);
            gifts->OnOK();
            // Clears the refused gift first, so that row 1 is the sole selection when OnOK looks
            // for one.
            gifts->List()->UnselectAll();
            gifts->List()->SelectItem(1);
            Prompts::QueueAnswer(platform::IDYES);
            gifts->OnOK();
            chose = true;
        });
        Click(d, {400, 310});   // area 3: the gift list
        ASSERT_TRUE(testlink::WaitUntil([&] { return chose && !d->isVisible(); }, 30000));
    }));
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("提示|请先在左边列表选择你要兑换的礼品！"),
                                    QStringLiteral("提示|你选择兑换的礼品需要500积分，而你的积分余额不足，请重新选择！"),
                                    QStringLiteral("提问|你选择兑换的礼品是[保温杯]需要扣减300积分，是否继续！"),
                                    QStringLiteral("成功|你的兑换礼品已成功登记，稍后会有专人与你联系。非常感谢你对Selvary的支持！")}));
    const QByteArray listRequest = Sent(CMD_LIST_GIFTS).value(0);
    ASSERT_EQ(listRequest.size(), 136);
    EXPECT_EQ(Int(listRequest, 8), 0);
    const QByteArray c = Sent(CMD_COMMEND).value(0);
    ASSERT_EQ(c.size(), 2496);
    EXPECT_EQ(Int(c, 136), 1);
    EXPECT_EQ(platform::ReadWide(c.constData() + 536, 64), QStringLiteral("保温杯"));
    EXPECT_EQ(Int(c, 1564), -300);
    // The desk has added the -300 points to the balance of 300.
    EXPECT_EQ(desk->Balance(), 0);

    // Area 2 of the form lists the redemption with minus its points.
    Prompts::ResetScript();
    ASSERT_TRUE(InForm([&](DLG_Commend* d) {
        bool listed = false;
        OnModalOf<DLG_Commend_My>([&](DLG_Commend_My* mine) {
            smalltest::Shot(mine, "referral-list.png");
            EXPECT_EQ(platform::GetDlgItem<QLineEdit>(mine, DLG_Commend_My::IDC_BALANCE)->text(), QStringLiteral("0"));
            ASSERT_EQ(mine->List()->GetItemCount(), 1);
            QStringList row;
            for (int col = 0; col < 6; ++col)
                row << mine->List()->GetItemText(0, col);
            const QDate today = platform::Clock::Now().date();
            EXPECT_EQ(row, (QStringList{"1", "兑换礼品", "提交成功", "-300", today.toString(QStringLiteral("yyyy.MM.dd")),
                                        "保温杯"}));
            // Closing the list returns to the form, which stays open, unlike after a redemption.
            // It therefore needs the reject below.
            mine->accept();
            listed = true;
        });
        Click(d, {369, 183});
        ASSERT_TRUE(testlink::WaitUntil([&] { return listed; }, 30000));
        EXPECT_EQ(Int(Sent(CMD_LIST_COMMENDS).value(0), 4), client->frame->m_nUserID);
        d->reject();
    }));
}

TEST_F(Referral, TheWebLinkSwitchWithoutAnAddressStillOpensTheForm)
{
    // The switch is on but the address is empty. If the client tried the page instead of the form,
    // no dialog would open and InForm would fail.
    desk->SetWebPage(1, {});
    desk->SetUserInfo(QStringLiteral("赵六"), {}, {}, {});
    ASSERT_TRUE(InForm([](DLG_Commend* d) {
        EXPECT_EQ(Field(d, DLG_Commend::IDC_NAME)->text(), QStringLiteral("赵六"));
        d->reject();
    }));
}

TEST(ReferralForm, HotAreasIncludeTheirBordersAndALeftClickRunsTheirAction)
{
    QStringList opened;
    QList<uint32_t> sent;
    // This form runs without a client or a desk: the session's two callbacks record what a click
    // asks for and report success.
    ReferralSession session;
    session.userId = 7;
    session.send = [&](uint32_t code, QByteArray) {
        sent << code;
        return true;
    };
    session.openPage = [&](const QString& address) {
        opened << address;
        return true;
    };
    DLG_Commend d(session);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The first area covers x 369 to 493 and y 69 to 103, both ends included. The first two clicks
    // hit opposite corners and the next two miss by one pixel, so the page is opened twice.
    Click(&d, {369, 69});
    Click(&d, {493, 103});
    Click(&d, {368, 69});
    Click(&d, {494, 103});
    EXPECT_EQ(opened, QStringList(2, DLG_Commend::DetailsPageAddress()));
    EXPECT_TRUE(DLG_Commend::DetailsPageAddress().startsWith(QStringLiteral("http")));
    // The bottom right corner of area 2 and the top left corner of area 3. Each click sends its
    // list request at once, and no reply is needed for this check.
    Click(&d, {493, 217});
    Click(&d, {369, 297});
    EXPECT_EQ(sent, (QList<uint32_t>{CMD_LIST_COMMENDS, CMD_LIST_GIFTS}));
    // A right click on a corner that worked before must leave the count at two.
    QTest::mouseClick(&d, Qt::RightButton, {}, QPoint(369, 69));
    EXPECT_EQ(opened.size(), 2);
    QTest::mouseMove(&d, {400, 80});
    EXPECT_EQ(d.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&d, {343, 50});
    EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
    // The background is painted in the form's colour.
    EXPECT_EQ(d.grab().toImage().pixelColor(200, 405), DLG_Commend::kBackground);
}

}  // namespace
