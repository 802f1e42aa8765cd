// The recharge dialog of command 32788 against the stand-in: the length check, the button
// disabled while the answer is awaited, a refused card keeping the dialog open with the
// platform's text, a booked card closing it, and a late answer dropped.
#include "selfservice/ui/BillSessionFixture.h"

#include "platform/ControlId.h"
#include "platform/ui/TextLimit.h"
#include "selfservice/CJCardRecords.h"
#include "shell/ShellCommands.h"
#include "shell/dispatch/ReplyRouter.h"

#include <QLineEdit>
#include <QPushButton>

using billtest::Boxes;
using billtest::OnModalOf;

namespace {

class CJCardSession : public billtest::Session {};

TEST_F(CJCardSession, RefusedThenBookedCard)
{
    desk->AddCard(100000, QStringLiteral("8888777766665555"), 500);
    bool ran = false;
    QStringList afterRefusal;
    OnModalOf<DLG_CJCard>([&](DLG_CJCard* d) {
        auto* edit = platform::GetDlgItem<QLineEdit>(d, DLG_CJCard::IDC_PASSWORD);
        auto* button = platform::GetDlgItem<QPushButton>(d, 1);
        EXPECT_EQ(platform::TextLimitOf(edit), 16);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("充值"));
        // 15 digits are refused here; nothing goes out.
        edit->setText(QStringLiteral("888877776666555"));
        button->click();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|") + selfservice::kCardLengthText});
        EXPECT_TRUE(Sent(CMD_RECHARGE).isEmpty());
        EXPECT_TRUE(button->isEnabled());
        platform::Prompts::ResetScript();

        // An unknown card: the button waits, the refusal keeps the dialog open.
        edit->setText(QStringLiteral("1111222233334444"));
        billtest::Shot(d, "recharge.png");
        button->click();
        EXPECT_FALSE(button->isEnabled());
        if (!testlink::WaitUntil([&] { return button->isEnabled(); }, 30000))
            return;
        afterRefusal = Boxes();
        EXPECT_TRUE(d->isVisible());
        platform::Prompts::ResetScript();

        edit->setText(QStringLiteral("8888777766665555"));
        button->click();
        ran = true;
    });
    Frame()->OnCommand(shell::cmd::ID_TB_RECHARGE);
    ASSERT_TRUE(ran);
    EXPECT_EQ(afterRefusal, QStringList{QStringLiteral("充值不成功|充值卡密码无效或已使用。")});
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("充值成功|充值成功，本次充值500条。")});
    EXPECT_TRUE(Frame()->m_pRechargeDlg.isNull());
    EXPECT_EQ(desk->Credit(100000, 1001), 500);
    const QList<QByteArray> sent = Sent(CMD_RECHARGE);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].size(), 72);
    EXPECT_EQ(platform::ReadWide(sent[1].constData() + 8, 32), QStringLiteral("8888777766665555"));
}

TEST_F(CJCardSession, AnswerAfterClosingIsDropped)
{
    OnModalOf<DLG_CJCard>([&](DLG_CJCard* d) {
        platform::GetDlgItem<QLineEdit>(d, DLG_CJCard::IDC_PASSWORD)->setText(QStringLiteral("1111222233334444"));
        platform::GetDlgItem<QPushButton>(d, 1)->click();
        d->reject();   // closed while waiting
    });
    Frame()->OnCommand(shell::cmd::ID_TB_RECHARGE);
    ASSERT_TRUE(client->Settled());
    // The answer came after the dialog closed: nothing was shown.
    EXPECT_EQ(Sent(CMD_RECHARGE).size(), 1);
    EXPECT_TRUE(Boxes().isEmpty());
}

}  // namespace
