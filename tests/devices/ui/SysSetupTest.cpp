// The auxiliary-reception settings dialog.
#include "devices/modem/ui/DLG_SYSSetup.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/ConnectionSettings.h"
#include "shell/WideField.h"
#include "ui/NextModal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using platform::GetDlgItem;

namespace {

// Drives the settings dialog as a user would and compares what it shows, refuses and returns. A
// test fills a ConnectionSettings record, hands it over with SetSettings, changes controls found
// by their id, presses OK and reads a record back with GetSettings. Two things outlive a dialog:
// the recorded prompts and the group chooser, which is set on the class. The test that expects no
// prompt resets the first before each case, and the one that installs a chooser takes it out
// again.
ConnectionSettings Defaults()
{
    // Zeroed first, so a field that SetDefaultSettings does not write still has a known value.
    ConnectionSettings s{};
    shell::SetDefaultSettings(s);
    return s;
}

QComboBox* Combo(const DLG_SYSSetup& d, int id)
{
    return GetDlgItem<QComboBox>(&d, id);
}

// Presses OK; true when the dialog closed with it.
bool PressOk(DLG_SYSSetup& dialog)
{
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    GetDlgItem<QPushButton>(&dialog, DLG_SYSSetup::IDOK_BUTTON)->click();
    return accepted;
}

// Gives an empty string when nothing was recorded, which lets a caller compare it directly with
// the empty refusal of an accepted case.
QString LastPrompt()
{
    const auto prompts = platform::Prompts::Recorded();
    return prompts.isEmpty() ? QString() : prompts.last().text;
}

// Qt emits activated only when the user picks an item, not on setCurrentIndex. The signal is
// therefore sent by hand, after the index is set, so that the dialog reacts as it does to a real
// choice.
void ChoosePhoneType(DLG_SYSSetup& dialog, int index)
{
    QComboBox* type = Combo(dialog, DLG_SYSSetup::IDC_PHONE_TYPE);
    type->setCurrentIndex(index);
    emit type->activated(index);
}

}  // namespace

TEST(SysSetup, ShowsTheStoredSettings)
{
    ConnectionSettings s = Defaults();
    DLG_SYSSetup dialog;
    dialog.SetSettings(s);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("系统设置  (需要重新启动程序才生效)"));
    // Defaults: standard GSM, COM1, baud 0 shown as 19200, delete on receive, clear every 15.
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PHONE_TYPE)->currentText(), QStringLiteral("标准GSM"));
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PORT)->currentText(), QStringLiteral("COM1"));
    // Item 0 is reserved and COM1 to COM64 follow, so the index of an item is also its port
    // number.
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PORT)->count(), 65);
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PORT)->itemText(0), QStringLiteral("   "));
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PORT)->itemText(64), QStringLiteral("COM64"));
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_BAUD)->currentText(), QStringLiteral("19200"));
    EXPECT_TRUE(GetDlgItem<QCheckBox>(&dialog, DLG_SYSSetup::IDC_DELETE_ON_RECEIVE)->isChecked());
    EXPECT_FALSE(GetDlgItem<QCheckBox>(&dialog, DLG_SYSSetup::IDC_RECEIVE)->isChecked());
    EXPECT_EQ(GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_CLEAR_EVERY)->text(), QStringLiteral("15"));

    s.ModemPhoneType = 1;
    s.ModemPort = 0;
    s.ModemBaud = 57600;
    s.AutoReply = 1;
    shell::SetWide(s.AutoReplyText, QStringLiteral("已收到"));
    shell::SetWide(s.RegisterGroup, QStringLiteral("会员"));
    // The same dialog is filled a second time and must show the new values. With phone type 1 the
    // reserved item reads as infrared, and the stored 57600 is kept: loading a type does not bring
    // in the speed that choosing it does.
    dialog.SetSettings(s);
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PORT)->currentText(), QStringLiteral("红外线"));
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_BAUD)->currentText(), QStringLiteral("57600"));
    EXPECT_EQ(GetDlgItem<QPlainTextEdit>(&dialog, DLG_SYSSetup::IDC_REPLY_TEXT)->toPlainText(), QStringLiteral("已收到"));
    EXPECT_EQ(GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_GROUP_NAME)->text(), QStringLiteral("会员"));
}

TEST(SysSetup, ChoosingNokiaSelects115200AndShowsInfrared)
{
    DLG_SYSSetup dialog;
    dialog.SetSettings(Defaults());
    ChoosePhoneType(dialog, 1);
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_BAUD)->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PORT)->itemText(0), QStringLiteral("红外线"));
    // Going back must undo both effects, the speed and the name of item 0, or a standard GSM phone
    // would be offered infrared.
    ChoosePhoneType(dialog, 0);
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_BAUD)->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(Combo(dialog, DLG_SYSSetup::IDC_PORT)->itemText(0), QStringLiteral("   "));

    // Takes a picture for people to look at, only when the variable names a directory; otherwise
    // the block is skipped and the test ends here.
    const QString shots = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (!shots.isEmpty()) {
        ConnectionSettings s = Defaults();
        s.ModemReceive = 1;
        s.AutoReply = 1;
        shell::SetWide(s.AutoReplyText, QStringLiteral("您好，短信已收到，我们会尽快与您联系。"));
        shell::SetWide(s.AutoReplyTrigger, QStringLiteral("*"));
        s.RegisterIntoGroup = 1;
        shell::SetWide(s.RegisterGroup, QStringLiteral("短信会员"));
        DLG_SYSSetup shown;
        shown.SetSettings(s);
        ChoosePhoneType(shown, 1);
        // Item 0 is infrared at this point because the phone type was chosen first.
        Combo(shown, DLG_SYSSetup::IDC_PORT)->setCurrentIndex(0);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        shown.grab().save(QDir(shots).filePath(QStringLiteral("sys-setup-nokia.png")));
    }
}

TEST(SysSetup, OkStoresTheFieldsAndRefusesWhatCannotWork)
{
    struct Case {
        const char* name;
        int phoneType;
        int port;
        bool autoReply;
        QString reply;
        bool record;
        QString group;
        QString refusal;   // empty: accepted
    };
    // Each refused case has a single fault, so the expected message does not depend on the order
    // of the checks. Port 0 is accepted with type 1 and refused with type 0; an empty text or
    // group is refused only while its option is on.
    const Case cases[] = {
        {"Nokia on infrared", 1, 0, false, {}, false, {}, {}},
        {"standard GSM on the blank item", 0, 0, false, {}, false, {}, QStringLiteral("串口选择错误，请重新选择!")},
        {"standard GSM on COM3", 0, 3, false, {}, false, {}, {}},
        {"auto-reply without a text", 0, 3, true, {}, false, {}, QStringLiteral("你选择了自动回复信息，但没有设置回复内容，请选择!")},
        {"no auto-reply, no text", 0, 3, false, {}, false, {}, {}},
        {"auto-record without a group", 1, 2, true, QStringLiteral("谢谢"), true, {},
         QStringLiteral("你选择了自动记录来信号码，但没有设置记录的用户组，请选择!")},
        {"everything set", 1, 2, true, QStringLiteral("谢谢"), true, QStringLiteral("客户"), {}},
    };
    for (const Case& c : cases) {
        // Accepted cases expect no prompt at all, so one left by the refused case before them
        // would make them fail.
        platform::Prompts::ResetScript();
        ConnectionSettings s = Defaults();
        s.ModemPhoneType = c.phoneType;
        s.ModemPort = c.port;
        s.AutoReply = c.autoReply;
        shell::SetWide(s.AutoReplyText, c.reply);
        s.RegisterIntoGroup = c.record;
        shell::SetWide(s.RegisterGroup, c.group);
        DLG_SYSSetup dialog;
        dialog.SetSettings(s);
        // The dialog may close only if no refusal is expected; after a refusal it stays open.
        EXPECT_EQ(PressOk(dialog), c.refusal.isEmpty()) << c.name;
        EXPECT_EQ(LastPrompt(), c.refusal) << c.name;
        // An accepted case has no prompt, and last() must not be called on an empty list.
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(platform::Prompts::Recorded().last().caption, QStringLiteral("错误")) << c.name;
            EXPECT_EQ(platform::Prompts::Recorded().last().type, unsigned(platform::MB_ICONWARNING)) << c.name;
        }
    }

    // What the user changed comes back; the bytes no control shows stay as they were.
    ConnectionSettings s = Defaults();
    // No control is changed for the server or the row count, so these two stand for the settings
    // that must pass through untouched.
    shell::SetWide(s.Server, QStringLiteral("sms.example.cn"));
    s.PreviewRows = 1234;
    DLG_SYSSetup dialog;
    dialog.SetSettings(s);
    GetDlgItem<QCheckBox>(&dialog, DLG_SYSSetup::IDC_RECEIVE)->setChecked(true);
    ChoosePhoneType(dialog, 1);
    Combo(dialog, DLG_SYSSetup::IDC_PORT)->setCurrentIndex(12);
    GetDlgItem<QCheckBox>(&dialog, DLG_SYSSetup::IDC_READ_AND_CLEAR)->setChecked(true);
    GetDlgItem<QCheckBox>(&dialog, DLG_SYSSetup::IDC_DELETE_ON_RECEIVE)->setChecked(false);
    GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_CLEAR_EVERY)->setText(QStringLiteral("8"));
    GetDlgItem<QCheckBox>(&dialog, DLG_SYSSetup::IDC_AUTO_REPLY)->setChecked(true);
    // The text put in has 231 + 2 = 233 characters. It is set by the program, not typed, so the
    // limit has to hold on this way in as well.
    const QString reply(231, QChar(0x6D4B));
    GetDlgItem<QPlainTextEdit>(&dialog, DLG_SYSSetup::IDC_REPLY_TEXT)->setPlainText(reply + QStringLiteral("多余"));
    GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_TRIGGER)->setText(QStringLiteral("报名"));
    GetDlgItem<QCheckBox>(&dialog, DLG_SYSSetup::IDC_SKIP_DUPLICATES)->setChecked(true);
    ASSERT_TRUE(PressOk(dialog));
    // Starts from zeros, so the server and the 1234 rows found below can only come from what the
    // dialog kept since SetSettings.
    ConnectionSettings back{};
    dialog.GetSettings(&back);
    EXPECT_EQ(back.ModemReceive, 1);
    EXPECT_EQ(back.ModemPhoneType, 1);
    EXPECT_EQ(back.ModemPort, 12);
    // The test never sets the speed itself; 115200 follows from choosing phone type 1.
    EXPECT_EQ(back.ModemBaud, 115200);
    EXPECT_EQ(back.ModemReadAndClear, 1);
    EXPECT_EQ(back.ModemDeleteOnReceive, 0);
    EXPECT_EQ(back.ModemClearEvery, 8);
    EXPECT_EQ(back.AutoReply, 1);
    EXPECT_EQ(shell::GetWide(back.AutoReplyText), reply);   // 231 characters, whole; no more
    EXPECT_EQ(shell::GetWide(back.AutoReplyTrigger), QStringLiteral("报名"));
    EXPECT_EQ(back.RegisterSkipDuplicates, 1);
    EXPECT_EQ(shell::GetWide(back.Server), QStringLiteral("sms.example.cn"));
    EXPECT_EQ(back.PreviewRows, 1234);
}

TEST(SysSetup, TypingStopsAtTheLimitsAndALongStoredTriggerIsRefused)
{
    DLG_SYSSetup dialog;
    ConnectionSettings s = Defaults();
    // Three characters over the limit of 22, as a record stored earlier might hold.
    shell::SetWide(s.AutoReplyTrigger, QString(25, u'k'));
    dialog.SetSettings(s);
    dialog.show();
    auto* every = GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_CLEAR_EVERY);
    every->clear();
    every->setFocus();
    QTest::keyClicks(every, QStringLiteral("123"));
    // The field takes two characters, so the third key is dropped and 99 is the largest number
    // that can be typed.
    EXPECT_EQ(every->text(), QStringLiteral("12"));

    // The stored 25 characters are shown whole, and OK refuses them with the length message.
    auto* trigger = GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_TRIGGER);
    // A QLineEdit with a maximum length also cuts text set by the program, which would silently
    // shorten a stored trigger. The full 25 must be visible so that the user decides what to
    // remove.
    EXPECT_EQ(trigger->text().size(), 25);
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ(LastPrompt(), QStringLiteral("请输入不超过 22 个字符。"));
    // Emptied first, since a field already over its limit could not show where typing stops: of 30
    // keys, 22 must arrive.
    trigger->clear();
    trigger->setFocus();
    QTest::keyClicks(trigger, QString(30, u'q'));
    EXPECT_EQ(trigger->text(), QString(22, u'q'));
    // The refusal left the dialog usable, and the same one closes once the text fits.
    EXPECT_TRUE(PressOk(dialog));
}

TEST(SysSetup, TheGroupButtonPutsTheChosenGroupIn)
{
    DLG_SYSSetup dialog;
    ConnectionSettings s = Defaults();
    // With this option on, OK refuses an empty group name, so the accepted OK at the end also
    // depends on the chosen name having arrived.
    s.RegisterIntoGroup = 1;
    dialog.SetSettings(s);
    auto* button = GetDlgItem<QPushButton>(&dialog, DLG_SYSSetup::IDC_CHOOSE_GROUP);

    // Without a picker the button changes nothing.
    DLG_SYSSetup::SetGroupChooser({});
    button->click();
    EXPECT_TRUE(GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_GROUP_NAME)->text().isEmpty());

    bool answer = false;
    // Writes the name even when it answers false. The cancelled click therefore shows that the
    // dialog goes by the answer and not by whether a name was filled in.
    DLG_SYSSetup::SetGroupChooser([&](QWidget* parent, QString* name) {
        EXPECT_EQ(parent, &dialog);
        *name = QStringLiteral("老客户");
        return answer;
    });
    button->click();   // cancelled
    EXPECT_TRUE(GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_GROUP_NAME)->text().isEmpty());
    answer = true;
    button->click();
    EXPECT_EQ(GetDlgItem<QLineEdit>(&dialog, DLG_SYSSetup::IDC_GROUP_NAME)->text(), QStringLiteral("老客户"));
    // The chooser refers to this test's local variables and is shared by the class, so it must be
    // removed before they go out of scope.
    DLG_SYSSetup::SetGroupChooser({});
    ASSERT_TRUE(PressOk(dialog));
    ConnectionSettings back{};
    dialog.GetSettings(&back);
    EXPECT_EQ(shell::GetWide(back.RegisterGroup), QStringLiteral("老客户"));
}
