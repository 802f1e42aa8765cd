// The region lookup against the stand-in, the lottery log page, the recharge records page,
// the message builder behind the SMS list, the bridge number editor, the bus-company settings
// and the car-owner finder.
#include "small/ui/SmallFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "services/small/ui/CFCJLog.h"
#include "services/small/ui/CFPay.h"
#include "services/small/ui/DLG_FindNS.h"
#include "services/small/ui/DLG_LMRMobile_Add.h"
#include "services/small/ui/DLG_Setup_VMTK.h"
#include "shell/ShellCommands.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/ui/DLG_Send.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using platform::Prompts;
using smalltest::Boxes;
using smalltest::Int;
using smalltest::OnModalOf;

namespace {

// Drives the small pages and dialogs through their own controls and handlers, then checks what
// they show, send, store or refuse. The SmallSession tests work on a running client: they give the
// desk its answers, open a page or dialog from the client's frame and read the requests back with
// Sent(). The other tests build their widget alone. Boxes() lists the message boxes shown so far
// and is not emptied by reading, so later checks in a test count earlier boxes too. A modal dialog
// is driven by a callback, which OnModalOf must be given before the dialog opens.
class SmallSession : public smalltest::Session {};

TEST_F(SmallSession, RegionLookupSendsSevenCharactersShowsTheReplyAndDropsALateOne)
{
    desk->AddRegion(QStringLiteral("1380013"), QStringLiteral("北京移动"));
    // Set only near the end of the callback. A failed ASSERT inside a lambda leaves just the
    // lambda, so without this flag the test would go on as if the dialog had passed.
    bool ran = false;
    OnModalOf<DLG_HDQuery>([&](DLG_HDQuery* d) {
        auto* input = platform::GetDlgItem<QLineEdit>(d, DLG_HDQuery::IDC_INPUT);
        auto* result = platform::GetDlgItem<QLineEdit>(d, DLG_HDQuery::IDC_RESULT);
        EXPECT_EQ(platform::TextLimitOf(input), 16);
        // Six characters, one short of the minimum: the box appears and no request goes out.
        input->setText(QStringLiteral("138001"));
        d->OnOK();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|输入的手机号段长度过短，最少要7位！")});
        EXPECT_TRUE(Sent(CMD_LOOKUP_REGION).isEmpty());
        input->setText(QStringLiteral("1380013"));
        d->OnOK();
        ASSERT_TRUE(testlink::WaitUntil([&] { return result->text() == QStringLiteral("北京移动"); }, 30000));
        smalltest::Shot(d, "region-lookup.png");
        // A second lookup empties the result until its own reply comes.
        input->setText(QStringLiteral("1390000abc"));
        d->OnOK();
        // Checked straight after OnOK(), with no wait between, so that the text of the first
        // lookup would still be seen here if it had been left standing.
        EXPECT_TRUE(result->text().isEmpty());
        // The desk was told of 1380013 only, so a number starting 1390000 comes back as an unknown
        // region.
        ASSERT_TRUE(testlink::WaitUntil([&] { return result->text() == QStringLiteral("未知地区"); }, 30000));
        // OnOK() asks for a region and leaves the dialog open, so several numbers can be looked up
        // in turn.
        EXPECT_TRUE(d->isVisible());
        ran = true;
        d->reject();
    });
    client->frame->OnCommand(shell::cmd::ID_REGION_LOOKUP);
    // Both conditions matter: the callback must have run to its end, and the frame must have let
    // go of the dialog, because the late reply below is meant to find none.
    ASSERT_TRUE(testlink::WaitUntil([&] { return ran && !client->frame->m_pRegionDlg; }, 60000));
    const QList<QByteArray> sent = Sent(CMD_LOOKUP_REGION);
    ASSERT_EQ(sent.size(), 2);
    // The body is 160 wide characters of two bytes, 320 in all. The reply built below has the same
    // size: the region's 32 characters start at byte 256, and 256 + 64 = 320.
    EXPECT_EQ(sent[0].size(), 320);
    EXPECT_EQ(platform::ReadWide(sent[0].constData(), 160), QStringLiteral("1380013"));

    // A reply after the dialog closed changes nothing and reaches nobody.
    QByteArray late(320, '\0');
    platform::WriteWide(late.data() + 256, 32, QStringLiteral("上海移动"));
    dispatch::ReplyBlock block;
    block.Code = CMD_LOOKUP_REGION;
    block.BodyLength = int32_t(late.size());
    // The frame still answers 1, as for a reply it has dealt with, and must do so without touching
    // the dialog that is gone.
    EXPECT_EQ(client->frame->OnServiceReply(block, late), 1);
    EXPECT_TRUE(client->frame->m_pRegionDlg.isNull());
}

TEST_F(SmallSession, TheLotteryLogNumbersItsEntriesFromTheTop)
{
    // The entries are added oldest first. The page keeps that order but counts downwards, so with
    // three entries row 0 shows 3 and the newest, in the last row, shows 1.
    desk->AddLogEntry(QStringLiteral("第一期开奖"), QDateTime(QDate(2026, 1, 2), QTime(9, 5)));
    desk->AddLogEntry(QStringLiteral("第二期开奖"), QDateTime(QDate(2026, 2, 3), QTime(10, 6)));
    desk->AddLogEntry(QStringLiteral("第三期开奖"), QDateTime(QDate(2026, 3, 4), QTime(11, 7)));
    auto* page = client->frame->GetBaseView()->PageAs<CFCJLog>(13);
    // The page pointer is used without further checks below, so a wrong page index or type has to
    // end the test here.
    ASSERT_NE(page, nullptr);
    page->resize(700, 400);
    page->ShowPage(false);
    // The rows come with the server's reply, so the list stays short of three until the event loop
    // has delivered it.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 3; }, 30000));
    smalltest::Shot(page, "lottery-log.png");
    // value(0) gives an empty array when nothing was sent, so the size check below fails cleanly
    // where an index would run past the list.
    const QByteArray request = Sent(CMD_LIST_REMINDER_LOG).value(0);
    ASSERT_EQ(request.size(), 8);
    EXPECT_EQ((std::vector<int32_t>{Int(request, 0), Int(request, 4)}),
              (std::vector<int32_t>{100000, client->frame->m_nUserID}));
    QStringList rows;
    for (int r = 0; r < 3; ++r)
        rows << page->List()->GetItemText(r, 0) + QLatin1Char('|') + page->List()->GetItemText(r, 1) + QLatin1Char('|')
                    + page->List()->GetItemText(r, 2);
    EXPECT_EQ(rows, (QStringList{"3|2026.01.02 09:05|第一期开奖", "2|2026.02.03 10:06|第二期开奖",
                                 "1|2026.03.04 11:07|第三期开奖"}));
    // The item data is not the number in the first column: row 0 shows 3 but carries 100.
    EXPECT_EQ(page->List()->GetItemData(0), CReportCtrl::ItemValue(100));

    // A reply of no entries empties the list; other codes are not the page's.
    QByteArray none(4, '\0');
    EXPECT_EQ(page->OnServerReply(CMD_LIST_REMINDER_LOG, none), 1);
    // The list held three rows before this reply, so a count of 0 shows that old rows are cleared
    // and not merely added to.
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    // 0 tells the caller that the page did not take the reply; 1 above means that it did.
    EXPECT_EQ(page->OnServerReply(CMD_LOOKUP_REGION, none), 0);
}

TEST_F(SmallSession, TheMessageBuilderHandsItsTextToTheSmsListWhole)
{
    auto* list = dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS));
    ASSERT_NE(list, nullptr);
    // The control for this dialog is hidden on the list, so the test calls onBusMessage() itself
    // instead of clicking.
    EXPECT_FALSE(platform::GetDlgItem<QWidget>(list, DLG_Send::IDC_BUS_MESSAGE)->isVisible());
    list->SetMessageText(QStringLiteral("原来的内容"));

    // Empty: refused, and cancelling leaves the list's message as it was.
    bool ran = false;
    OnModalOf<DLG_Setup_VMTK_GetMsg>([&](DLG_Setup_VMTK_GetMsg* d) {
        d->OnOK();
        // A refused OK must leave the dialog open; reject() below is what closes it.
        EXPECT_TRUE(d->isVisible());
        smalltest::Shot(d, "bus-message.png");
        d->reject();
        ran = true;
    });
    list->onBusMessage();
    // onBusMessage() returns only after the modal dialog has closed, so the flag can be read at
    // once without waiting.
    ASSERT_TRUE(ran);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|没有信息内容，请选择车队或日期生成内容！")});
    EXPECT_EQ(list->MessageText(), QStringLiteral("原来的内容"));

    // 499 characters and a final mark make 500, the most the dialog holds. The mark differs from
    // the rest, so a loss at the end would show.
    const QString text = QString(499, u'车') + QStringLiteral("!");
    ran = false;
    OnModalOf<DLG_Setup_VMTK_GetMsg>([&](DLG_Setup_VMTK_GetMsg* d) {
        auto* edit = platform::GetDlgItem<QPlainTextEdit>(d, DLG_Setup_VMTK_GetMsg::IDC_TEXT);
        edit->setPlainText(text + QStringLiteral("多"));   // one more than it holds
        EXPECT_EQ(d->MessageText(), text);
        // Control 1 is the OK button, following the Windows value of IDOK.
        platform::GetDlgItem<QPushButton>(d, 1)->click();
        ran = true;
    });
    list->onBusMessage();
    ASSERT_TRUE(ran);
    EXPECT_EQ(list->MessageText(), text);
    // The caret stands behind the last of the 500 characters, ready for more typing.
    EXPECT_EQ(platform::GetDlgItem<QPlainTextEdit>(list, DLG_Send::IDC_TEXT)->textCursor().position(), 500);
}

TEST(RechargePage, OffersFourMonthsAcrossTheYearAndRefusesEarlyMonths)
{
    // The clock must be frozen before the page is built, because the constructor fills the month
    // list from it. February 2026 and three steps back cross the year: 202602, 202601, 202512,
    // 202511.
    platform::Clock::Freeze(QDateTime(QDate(2026, 2, 10), QTime(9, 0)));
    platform::Prompts::ResetScript();
    CFPay page;
    page.resize(700, 400);
    QStringList months;
    for (int i = 0; i < page.Months()->count(); ++i)
        months << page.Months()->itemText(i) + QLatin1Char('=') + page.Months()->itemData(i).toString();
    EXPECT_EQ(months, (QStringList{"2026年02月份=202602", "2026年01月份=202601", "2025年12月份=202512",
                                   "2025年11月份=202511"}));
    EXPECT_EQ(page.Months()->currentIndex(), 0);
    // The chosen month is 202602, and February 2026 has 28 days. A refused query returns 0
    // instead.
    EXPECT_EQ(page.OnQuery(), 28);
    EXPECT_TRUE(Boxes().isEmpty());
    // The list offers nothing this old, so the test adds a fifth item, index 4, to reach the
    // refusal.
    page.Months()->addItem(QStringLiteral("2005年11月份"), 200511);
    page.Months()->setCurrentIndex(4);
    EXPECT_EQ(page.OnQuery(), 0);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|查询月份有误，请改正!")});
    page.show();
    // Qt holds back the resize event of a hidden widget until it is shown, so the layout is
    // checked after show(). The list takes the full width and starts 12 pixels below the month
    // group; the same 12 come off its height.
    EXPECT_EQ(page.List()->geometry(), QRect(0, platform::GetDlgItem<QGroupBox>(&page, CFPay::IDC_MONTH_GROUP)->height() + 12,
                                             700, 400 - platform::GetDlgItem<QGroupBox>(&page, CFPay::IDC_MONTH_GROUP)->height() - 12));
    smalltest::Shot(&page, "recharge-page.png");
    // The clock is shared by the whole process, so it must be set back for later tests. Only
    // EXPECT checks stand above, which do not leave the test early; an ASSERT there could skip
    // this line.
    platform::Clock::UseSystem();
}

TEST(BridgeNumberEditor, EditsTheRecordAndShowsTheLinkCodes)
{
    platform::Prompts::ResetScript();
    {
        DLG_LMRMobile_Add d;
        // The record's fields are ID 42, user 7, name, number and the enabled flag. The last
        // argument picks the mode: 1 shows the link codes with the fields locked, 0 lets the user
        // edit.
        d.SetRecord(forms::MakeLmrMobile(42, 7, QStringLiteral("张站长"), QStringLiteral("13900001111"), 1), 1);
        d.show();
        EXPECT_TRUE(platform::GetDlgItem<QLineEdit>(&d, DLG_LMRMobile_Add::IDC_NAME)->isReadOnly());
        EXPECT_FALSE(platform::GetDlgItem<QCheckBox>(&d, DLG_LMRMobile_Add::IDC_ENABLED)->isEnabled());
        const QString host = DLG_LMRMobile_Add::BridgeHost();
        // Both links carry the record's ID, 42, and not the user's 7. The popup link differs only
        // by the added OpenWindow=1.
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(&d, DLG_LMRMobile_Add::IDC_NORMAL_LINK)->text(),
                  host + QStringLiteral("/NewLMR/LMR.asp?LMRID=42"));
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(&d, DLG_LMRMobile_Add::IDC_POPUP_LINK)->text(),
                  host + QStringLiteral("/NewLMR/LMR.asp?LMRID=42&OpenWindow=1"));
        smalltest::Shot(&d, "bridge-links.png");
        d.OnOK();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(forms::LmrName(d.Record()), QStringLiteral("张站长"));
    }
    DLG_LMRMobile_Add d;
    d.SetRecord(forms::MakeLmrMobile(5, 9, {}, {}, 0), 0);
    d.show();
    // A child widget counts as visible only when its window is shown, so this check means
    // something only after show().
    EXPECT_FALSE(platform::GetDlgItem<QGroupBox>(&d, DLG_LMRMobile_Add::IDC_LINK_GROUP)->isVisible());
    smalltest::Shot(&d, "bridge-edit.png");
    auto* name = platform::GetDlgItem<QLineEdit>(&d, DLG_LMRMobile_Add::IDC_NAME);
    auto* mobile = platform::GetDlgItem<QLineEdit>(&d, DLG_LMRMobile_Add::IDC_MOBILE);
    // Name and number are both empty here, yet only the name is reported: the check stops at the
    // first empty field. The second OnOK(), with the name filled, reports the number.
    d.OnOK();
    // Typed as the user does: a field takes no more than its limit.
    for (int i = 0; i < 31; ++i)
        QTest::sendKeyEvent(QTest::Press, name, Qt::Key_unknown, QStringLiteral("名"), Qt::NoModifier);
    d.OnOK();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("错误|姓名字段不能为空，请输入！"),
                                    QStringLiteral("错误|手机号码字段不能为空，请输入！")}));
    // Twelve digits are typed and the field keeps eleven, so the final 2 is lost and 13900001111
    // remains.
    QTest::keyClicks(mobile, QStringLiteral("139000011112"));
    platform::GetDlgItem<QCheckBox>(&d, DLG_LMRMobile_Add::IDC_ENABLED)->setChecked(true);
    d.OnOK();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    const forms::LmrMobileRecord r = d.Record();
    EXPECT_EQ(forms::LmrName(r), QString(30, u'名'));
    EXPECT_EQ(forms::LmrMobileNumber(r), QStringLiteral("13900001111"));
    // The dialog has no say over ID and user, so 5 and 9 must come through unchanged, while the
    // enabled flag goes from 0 to the ticked 1.
    EXPECT_EQ((std::vector<int32_t>{r.ID, r.UserID, r.Enabled}), (std::vector<int32_t>{5, 9, 1}));
    // Even at full length a closing zero follows the text: index 30 after 30 characters of name,
    // index 11 after 11 digits.
    EXPECT_EQ(r.Name[30], 0);
    EXPECT_EQ(r.Mobile[11], 0);
}

TEST(BusSettings, AFolderLongerThanTheSettingHoldsIsRefusedAndTheSettingKept)
{
    platform::Prompts::ResetScript();
    auto settings = platform::ZeroRecord<ConnectionSettings>();
    // The folder field has room for eight wide characters including the closing zero. d:\Bus takes
    // six of them.
    platform::WriteWide(settings.BusDbfFolder, 8, QStringLiteral("d:\\Bus"));
    DLG_Setup_VMTK d;
    d.SetSettings(settings);
    EXPECT_EQ(d.FleetTable(), QStringLiteral("d:\\Bus\\cd.dbf"));
    EXPECT_EQ(d.LineTable(), QStringLiteral("d:\\Bus\\lineno.dbf"));
    smalltest::Shot(&d, "bus-settings.png");
    // The queued path is what the next folder browser returns. At 18 characters it cannot fit, so
    // the old folder must stay in the edit field.
    Prompts::QueuePath(QStringLiteral("/home/fleet/tables"));
    platform::GetDlgItem<QPushButton>(&d, DLG_Setup_VMTK::IDC_BROWSE)->click();
    ASSERT_EQ(Boxes().size(), 2);   // the browser and the refusal
    EXPECT_TRUE(Boxes()[1].startsWith(QStringLiteral("错误|")));
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(&d, DLG_Setup_VMTK::IDC_FOLDER)->text(), QStringLiteral("d:\\Bus"));
    Prompts::QueuePath(QStringLiteral("/srv/bu"));
    platform::GetDlgItem<QPushButton>(&d, DLG_Setup_VMTK::IDC_BROWSE)->click();
    // The table names are joined on with a backslash whatever style of path was chosen. The seven
    // characters of /srv/bu and a closing zero fill the field exactly.
    EXPECT_EQ(d.FleetTable(), QStringLiteral("/srv/bu\\cd.dbf"));
    d.OnOK();
    EXPECT_EQ(platform::ReadWide(d.GetSettings().BusDbfFolder, 8), QStringLiteral("/srv/bu"));

    DLG_Setup_VMTK_CD fleet;
    // The name is empty and the number is too short as well, but the name is checked first, so
    // this OnOK() gives one box. The next call has a name and reaches the number check.
    fleet.SetValues({}, QStringLiteral("老王"), QStringLiteral("1390000"));
    fleet.OnOK();
    fleet.SetValues(QStringLiteral("一车队"), QStringLiteral("老王"), QStringLiteral("1390000"));
    fleet.OnOK();
    DLG_Setup_VMTK_Line line;
    line.OnOK();
    smalltest::Shot(&fleet, "bus-fleet.png");
    smalltest::Shot(&line, "bus-line.png");
    const QStringList boxes = Boxes();
    // Boxes 0 to 2 are the first browser, its refusal and the second browser; 3 and 4 come from
    // the fleet dialog and 5 from the line dialog.
    ASSERT_EQ(boxes.size(), 6);
    EXPECT_EQ(boxes[3], QStringLiteral("错误|车队名称不能为空，请输入车队名称！"));
    EXPECT_TRUE(boxes[4].startsWith(QStringLiteral("错误|")));
    EXPECT_EQ(boxes[5], QStringLiteral("错误|线路号不能为空，请输入线路号！"));
    EXPECT_NE(fleet.result(), QDialog::Accepted);
    // The same dialog object is filled again after two refusals; a full eleven-digit number lets
    // it close as accepted.
    fleet.SetValues(QStringLiteral("一车队"), QStringLiteral("老王"), QStringLiteral("13900001111"));
    fleet.OnOK();
    EXPECT_EQ(fleet.result(), QDialog::Accepted);
}

TEST(CarOwnerFinder, MonthListsByModeAndAnEndBeforeTheStartIsRefused)
{
    platform::Prompts::ResetScript();
    DLG_FindNS inspection(nullptr, 0);
    auto* from = platform::GetDlgItem<QComboBox>(&inspection, DLG_FindNS::IDC_FROM_MONTH);
    auto* to = platform::GetDlgItem<QComboBox>(&inspection, DLG_FindNS::IDC_TO_MONTH);
    // In mode 0 the start list begins with March, so an index in this box is not the month number
    // less one.
    EXPECT_EQ(from->itemText(0), QStringLiteral("3月"));
    EXPECT_EQ(to->currentText(), QStringLiteral("12月"));
    inspection.show();
    EXPECT_FALSE(platform::GetDlgItem<QComboBox>(&inspection, DLG_FindNS::IDC_DAYS)->isVisible());
    smalltest::Shot(&inspection, "car-finder.png");
    from->setCurrentIndex(5);
    to->setCurrentIndex(2);
    // This row stands for an earlier result: a refused search must leave it in place.
    inspection.List()->InsertItem(0, QStringLiteral("旧行"));
    EXPECT_FALSE(inspection.OnFind());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|查询结束月份不能小于开始月份，请检查。")});
    EXPECT_EQ(inspection.List()->GetItemCount(), 1);
    to->setCurrentIndex(5);
    // With both boxes at index 5 the end is no longer before the start, so the search runs. The
    // title then counts 0, so the old row is not part of the result.
    EXPECT_TRUE(inspection.OnFind());
    EXPECT_EQ(platform::GetDlgItem<QGroupBox>(&inspection, DLG_FindNS::IDC_RESULT_GROUP)->title(), QStringLiteral("查找结果:0"));

    // Mode 1 starts at January and has 15 as its chosen number of days; its fifth column carries
    // the due date. The title is trimmed, so padding around it does not matter.
    DLG_FindNS insurance(nullptr, 1);
    EXPECT_EQ(platform::GetDlgItem<QComboBox>(&insurance, DLG_FindNS::IDC_FROM_MONTH)->currentText(), QStringLiteral("1月"));
    EXPECT_EQ(platform::GetDlgItem<QComboBox>(&insurance, DLG_FindNS::IDC_TO_MONTH)->currentText(), QStringLiteral("12月"));
    EXPECT_EQ(platform::GetDlgItem<QComboBox>(&insurance, DLG_FindNS::IDC_DAYS)->currentText(), QStringLiteral("15"));
    EXPECT_EQ(insurance.List()->GetColumnTitle(4).trimmed(), QStringLiteral("到期日"));
}

}  // namespace
