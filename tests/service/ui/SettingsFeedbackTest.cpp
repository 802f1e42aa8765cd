// The system settings dialog and command, and the feedback form with request 83.
#include "DiskFault.h"
#include "postlogin/ui/SessionFixture.h"
#include "service/ui/Boxes.h"

#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "shell/SettingsFile.h"
#include "shell/ShellCommands.h"
#include "shell/service/AddinRegistration.h"
#include "shell/service/ui/DLG_SendSetup.h"
#include "shell/service/ui/DLG_YJ.h"
#include "standin/StandinService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using platform::GetDlgItem;
using platform::Prompts;
using servicetest::Boxes;
using sessiontest::Client;

namespace {

// Most values differ from zero, so a field that is lost on its way through the dialog shows up.
// The names stay empty from the braces.
ConnectionSettings SomeSettings()
{
    ConnectionSettings s{};
    s.SubmitSpeed = 5;
    s.PreviewRows = 200;
    s.CleanupIntervalDays = 7;
    s.AutoDeleteDays = 30;
    s.NoPopup = 1;
    s.SignaturePosition = 2;
    s.AddinOff = 1;
    s.AddinMenuOff = 0;
    return s;
}

QString WideAt(const QByteArray& body, qsizetype at, size_t chars)
{
    return platform::ReadWide(body.constData() + at, chars);
}

}  // namespace

// The limits belong to the range: 0 and 99999999 rows are taken and 100000000 is not; for the days
// 1000 is taken, 1001 and -1 are not. Text that is no whole number gets a message of its own.
TEST(SystemSettings, NumbersOutsideTheirRangeKeepTheDialogOpen)
{
    const struct {
        int id;
        const char* text;
        bool accepted;
        const char16_t* message;
    } cases[] = {
        {DLG_SendSetup::IDC_PREVIEW_ROWS, "100000000", false, u"请输入一个介于 0 和 99999999 之间的整数。"},
        {DLG_SendSetup::IDC_PREVIEW_ROWS, "99999999", true, nullptr},
        {DLG_SendSetup::IDC_PREVIEW_ROWS, "0", true, nullptr},
        {DLG_SendSetup::IDC_CLEAN_INTERVAL, "1001", false, u"请输入一个介于 0 和 1000 之间的整数。"},
        {DLG_SendSetup::IDC_AUTO_DELETE, "-1", false, u"请输入一个介于 0 和 1000 之间的整数。"},
        {DLG_SendSetup::IDC_AUTO_DELETE, "1000", true, nullptr},
        {DLG_SendSetup::IDC_CLEAN_INTERVAL, "7天", false, u"请输入一个整数。"},
    };
    for (const auto& c : cases) {
        // Each case starts with no boxes recorded, so the first one found belongs to it.
        Prompts::ResetScript();
        DLG_SendSetup dialog;
        dialog.SetSettings(SomeSettings(), LoginExtension{});
        // The other fields hold valid values, so a refusal can only come from this one.
        GetDlgItem<QLineEdit>(&dialog, c.id)->setText(QString::fromLatin1(c.text));
        GetDlgItem<QPushButton>(&dialog, DLG_SendSetup::IDOK_BUTTON)->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.id << " " << c.text;
        if (c.message) {
            // value(0) gives an empty record when no box was shown, so a missing message fails the
            // comparison instead of reading past the list.
            EXPECT_EQ(Prompts::Recorded().value(0).text, QString::fromUtf16(c.message));
        } else {
            EXPECT_TRUE(Prompts::Recorded().isEmpty());
        }
        if (c.accepted && c.id == DLG_SendSetup::IDC_PREVIEW_ROWS) {
            EXPECT_EQ(dialog.GetSettings().PreviewRows, QString::fromLatin1(c.text).toInt());
        }
        if (!c.accepted) {
            // One refused field keeps the others from being stored as well: the rows stay at 200
            // even when it was the interval that was wrong.
            EXPECT_EQ(dialog.GetSettings().PreviewRows, 200);   // nothing stored
        }
    }
}

// Goes through both directions: what the controls show for the given settings, and what OK makes
// of the changed controls.
TEST(SystemSettings, ControlsShowAndStoreTheirFields)
{
    DLG_SendSetup dialog;
    ConnectionSettings s = SomeSettings();
    LoginExtension ext{};
    // Without this permission the signature's position is shown but cannot be changed.
    ext.LocalPlacementAllowed = 0;
    dialog.SetSettings(s, ext);
    auto* speed = GetDlgItem<QComboBox>(&dialog, DLG_SendSetup::IDC_SUBMIT_SPEED);
    EXPECT_EQ(speed->currentText(), QStringLiteral("快"));
    EXPECT_EQ(speed->count(), 8);
    auto* position = GetDlgItem<QComboBox>(&dialog, DLG_SendSetup::IDC_SIGNATURE_POS);
    EXPECT_FALSE(position->isEnabled());
    EXPECT_EQ(position->currentText(), QStringLiteral("后置"));
    // 弹窗 is shown inverted; the add-in boxes and the feedback button stay hidden.
    auto* popup = GetDlgItem<QCheckBox>(&dialog, DLG_SendSetup::IDC_POPUP);
    EXPECT_FALSE(popup->isChecked());
    // Asks isHidden and not isVisible: the dialog itself is never shown, so isVisible would be
    // false for every control.
    for (int id : {DLG_SendSetup::IDC_ADDIN, DLG_SendSetup::IDC_ADDIN_MENU, DLG_SendSetup::IDC_ADDIN_TOOLBAR,
                   DLG_SendSetup::IDC_FEEDBACK})
        EXPECT_TRUE(GetDlgItem<QWidget>(&dialog, id)->isHidden()) << id;
    EXPECT_FALSE(GetDlgItem<QCheckBox>(&dialog, DLG_SendSetup::IDC_ADDIN_MENU)->isEnabled());

    auto* name = GetDlgItem<QLineEdit>(&dialog, DLG_SendSetup::IDC_DEFAULT_NAME);
    EXPECT_EQ(platform::TextLimitOf(name), 15);
    name->setText(QStringLiteral("北京星辰国际贸易有限公司销售部"));   // 15 characters
    GetDlgItem<QLineEdit>(&dialog, DLG_SendSetup::IDC_DEFAULT_MEMO)->setText(QStringLiteral("VIP"));
    popup->setChecked(true);
    speed->setCurrentIndex(0);
    GetDlgItem<QPushButton>(&dialog, DLG_SendSetup::IDOK_BUTTON)->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const ConnectionSettings& out = dialog.GetSettings();
    // The box takes all 15 characters but the stored name keeps only the first seven, so the text
    // is cut on storing and not while typing.
    EXPECT_EQ(shell::GetWide(out.DefaultName), QStringLiteral("北京星辰国际贸"));
    EXPECT_EQ(shell::GetWide(out.DefaultMemo), QStringLiteral("VIP"));
    // Ticking the box stores 0, the inverse of what it shows.
    EXPECT_EQ(out.NoPopup, 0);
    EXPECT_EQ(out.SubmitSpeed, 0);
    // The disabled position and the hidden add-in boxes hand back the values they were given.
    EXPECT_EQ(out.SignaturePosition, 2);
    EXPECT_EQ(out.AddinOff, 1);
    EXPECT_EQ(out.AddinMenuOff, 0);
    EXPECT_FALSE(dialog.CleanNow());
}

TEST(SystemSettings, CleanNowSavesCleansTellsAndCloses)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // Forgets an earlier registration, so the true at the end can come only from this run.
    service::ResetAddinRegistration();
    // An empty time of the last cleanup, so that a year in the saved file proves the cleanup wrote
    // it.
    c.frame->Settings().LastCleanup = SYSTEMTIME{};
    c.frame->Settings().AddinOff = 0;
    ASSERT_TRUE(c.frame->GetDatabase()->Execute(QStringLiteral("insert into sendtemp2 (Mobile) values ('13800138000')")));
    // Set before the command, which returns only after the dialog has closed.
    testui::OnNextModal([](QDialog* dialog) {
        ASSERT_TRUE(qobject_cast<DLG_SendSetup*>(dialog));
        // The rows are changed without pressing OK: finding 99999999 in the file afterwards shows
        // that cleaning saves the dialog's values first.
        GetDlgItem<QLineEdit>(dialog, DLG_SendSetup::IDC_PREVIEW_ROWS)->setText(QStringLiteral("99999999"));
        GetDlgItem<QPushButton>(dialog, DLG_SendSetup::IDC_CLEAN_NOW)->click();
    });
    // Taken now because the frame may be gone by the time the file is read.
    const QString path = c.frame->SettingsPath();
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from sendtemp2")), 1);
    c.frame->OnCommand(shell::cmd::ID_SYSTEM_SETUP);
    // The frame still exists when the command returns, so its database can be counted; it goes
    // away only in the wait below.
    ASSERT_TRUE(c.frame);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from sendtemp2")), 0);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|数据维护成功完成，现将退出本软件，请手工重新启动！")});
    EXPECT_TRUE(testlink::WaitUntil([&] {
        // Deletions posted by deleteLater are sent by hand on each round, as a plain processing of
        // events may leave them waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !c.frame || !c.frame->isVisible();
    }));
    ConnectionSettings saved{};
    AccountList accounts;
    // Read into fresh variables, so the values checked come from the disk and not from the
    // session.
    shell::LoadSettingsFile(path, saved, accounts);
    EXPECT_EQ(saved.PreviewRows, 99999999);
    EXPECT_NE(saved.LastCleanup.wYear, 0);
    // With AddinOff at 0 the saved settings also register the add-in.
    EXPECT_EQ(service::AddinRegistered(), std::optional<bool>(true));
}

// Settings confirmed on a disk that refuses the file: the user is told why, the file keeps the
// earlier settings, and the new ones hold for the session.
TEST(SystemSettings, ASaveTheDiskRefusesIsTold)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // Puts a known 200 into the file first, to tell the earlier settings from the refused 300.
    c.frame->Settings().PreviewRows = 200;
    ASSERT_TRUE(c.frame->SaveSettings());
    const QString path = c.frame->SettingsPath();
    testui::OnNextModal([](QDialog* dialog) {
        ASSERT_TRUE(qobject_cast<DLG_SendSetup*>(dialog));
        GetDlgItem<QLineEdit>(dialog, DLG_SendSetup::IDC_PREVIEW_ROWS)->setText(QStringLiteral("300"));
        dialog->accept();
    });
    Prompts::ResetScript();
    {
        // The fault covers writes in the settings file's folder and ends with this block, so the
        // file can be read normally afterwards. ENOSPC is the error whose reason appears in the
        // box as a full disk.
        const testenv::DiskFault full(QFileInfo(path).absolutePath(), testenv::DiskFault::Call::Write, 0, ENOSPC, true);
        c.frame->OnCommand(shell::cmd::ID_SYSTEM_SETUP);
        // Makes sure the fault was really met; otherwise the checks below would not speak of a
        // failed save.
        ASSERT_TRUE(full.Struck());
    }
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|") + CMainFrame::kSettingsNotSavedText.arg(QStringLiteral("磁盘已满"))});
    EXPECT_EQ(c.frame->Settings().PreviewRows, 300);
    ConnectionSettings saved{};
    AccountList accounts;
    shell::LoadSettingsFile(path, saved, accounts);
    EXPECT_EQ(saved.PreviewRows, 200);
}

// A template is filled in by a change of the type, not by the type the form opens with. That is
// why the same type has an empty description at first and its template when chosen again later.
TEST(Feedback, TypesFillTheirTemplatesAndAnEmptyDescriptionIsRefused)
{
    DLG_YJ form(nullptr, QStringLiteral("申请改发送设置"));
    auto* type = GetDlgItem<QComboBox>(&form, DLG_YJ::IDC_TYPE);
    EXPECT_EQ(type->currentText(), QStringLiteral("申请改发送设置"));
    EXPECT_EQ(type->count(), 9);
    EXPECT_TRUE(form.Values().description.isEmpty());   // the preset's template is not filled in
    EXPECT_TRUE(Prompts::Recorded().isEmpty());

    type->setCurrentText(QStringLiteral("充值"));
    EXPECT_EQ(form.Values().description, QStringLiteral("汇入银行：\r\n汇入帐号:\r\n汇入金额:\r\n"));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("提示|你选择了\"充值\"项，需要在\"说明\"一栏里填入指定的信息！")});
    // A type without a template empties the description, so the text of the one before does not
    // stay behind.
    type->setCurrentText(QStringLiteral("投诉"));
    EXPECT_TRUE(form.Values().description.isEmpty());
    type->setCurrentText(QStringLiteral("申请改发送设置"));
    EXPECT_EQ(form.Values().description, QStringLiteral("提交速度改为：\r\n是否需要自动重发:\r\n"));

    // Clears the boxes that choosing the types has shown, leaving only the refusal to be compared.
    Prompts::ResetScript();
    GetDlgItem<QPlainTextEdit>(&form, DLG_YJ::IDC_DESCRIPTION)->clear();
    GetDlgItem<QPushButton>(&form, DLG_YJ::IDOK_BUTTON)->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|请先输入内容后再按提交！")});
    // The description holds at most 510 characters.
    GetDlgItem<QPlainTextEdit>(&form, DLG_YJ::IDC_DESCRIPTION)->setPlainText(QString(600, QLatin1Char('y')));
    // 600 characters are cut to 510, which fits the 511 characters the request's field can hold.
    EXPECT_EQ(form.Values().description.size(), 510);
}

TEST(Feedback, TheFormIsSentAsRequest83AndRefusedWithinFiveMinutes)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    // The replies to the login have to be dealt with first, so that the request count and the
    // boxes below belong to the feedback alone.
    ASSERT_TRUE(c.LoginRepliesTaken());
    // Shared with the server's handler, so the test can change the answer later through the same
    // object.
    auto desk = std::make_shared<standin::FeedbackDesk>();
    standin::InstallFeedback(c.server, desk);
    // Four seconds after the computer started: the first form is still taken.
    platform::Clock::Freeze(sessiontest::kStart, 4000);
    // Prepares the answer to the next dialog, so it has to be called before the command that opens
    // the form. The description is captured by value because the handler runs after this call has
    // returned.
    auto fill = [](const QString& description) {
        testui::OnNextModal([description](QDialog* dialog) {
            ASSERT_TRUE(qobject_cast<DLG_YJ*>(dialog));
            EXPECT_EQ(GetDlgItem<QComboBox>(dialog, DLG_YJ::IDC_TYPE)->currentText(), QStringLiteral("意见建议"));
            GetDlgItem<QLineEdit>(dialog, DLG_YJ::IDC_NAME)->setText(QStringLiteral("李明"));
            GetDlgItem<QLineEdit>(dialog, DLG_YJ::IDC_PHONE)->setText(QStringLiteral("13800138000"));
            GetDlgItem<QLineEdit>(dialog, DLG_YJ::IDC_EMAIL)->setText(QStringLiteral("li@example.cn"));
            GetDlgItem<QPlainTextEdit>(dialog, DLG_YJ::IDC_DESCRIPTION)->setPlainText(description);
            GetDlgItem<QPushButton>(dialog, DLG_YJ::IDOK_BUTTON)->click();
        });
    };
    int from = c.server.RequestCount();
    fill(QStringLiteral("希望增加\n定时发送"));
    // Only 4000 ms are on the clock, far fewer than the 300000 of the waiting time. The form is
    // still taken, so having sent nothing yet must not count as having sent at time zero.
    c.frame->OnCommand(shell::cmd::ID_TB_FEEDBACK);
    ASSERT_TRUE(c.server.WaitForRequests(from + 1));
    ASSERT_EQ(c.Codes(from), QList<uint32_t>{CMD_SEND_FEEDBACK});
    const QByteArray body = c.server.Requests()[from].body;
    ASSERT_EQ(body.size(), 1576);
    int32_t corp, user;
    std::memcpy(&corp, body.constData(), 4);
    std::memcpy(&user, body.constData() + 4, 4);
    EXPECT_EQ(corp, 100000);
    // The number of the user comes from the login, not from the form.
    EXPECT_EQ(user, 1001);
    EXPECT_EQ(WideAt(body, 8, 64), QStringLiteral("演示管理员"));
    EXPECT_EQ(WideAt(body, 136, 64), QStringLiteral("Admin"));
    EXPECT_EQ(WideAt(body, 264, 16), QStringLiteral("意见建议"));
    EXPECT_EQ(WideAt(body, 296, 32), QStringLiteral("李明"));
    EXPECT_EQ(WideAt(body, 360, 32), QStringLiteral("13800138000"));
    EXPECT_EQ(WideAt(body, 424, 64), QStringLiteral("li@example.cn"));
    // The line break typed as \n is sent as \r\n.
    EXPECT_EQ(WideAt(body, 552, 512), QStringLiteral("希望增加\r\n定时发送"));
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|你的意见提交成功，非常感谢！")});

    // 300000 ms later: refused without a form.
    Prompts::ResetScript();
    // Taken before the refused attempt and used again after the accepted one, so a request sent by
    // the refused one would be seen too.
    from = c.server.RequestCount();
    // Exactly five minutes after the first form is still too early; the time has to be exceeded.
    platform::Clock::Advance(300000);
    c.frame->OnCommand(shell::cmd::ID_TB_FEEDBACK);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|意见/建议的提交时间过于频繁，请稍后再试！")});
    // The mask leaves only the icon bits of the box's type: a notice, not an error.
    EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_ICONMASK, unsigned(platform::MB_ICONINFORMATION));

    // One millisecond more: taken; the server refuses this one.
    Prompts::ResetScript();
    desk->accepted = 0;
    // Now 300001 ms have passed since the first form. It is taken, which also shows that the
    // refused attempt did not start the waiting time anew.
    platform::Clock::Advance(1);
    fill(QStringLiteral("第二次"));
    c.frame->OnCommand(shell::cmd::ID_TB_FEEDBACK);
    ASSERT_TRUE(c.server.WaitForRequests(from + 1));
    // A single code since the count was taken: the refused attempt sent nothing.
    EXPECT_EQ(c.Codes(from), QList<uint32_t>{CMD_SEND_FEEDBACK});
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|你的意见提交失败，请与管理员联系！")});
}
