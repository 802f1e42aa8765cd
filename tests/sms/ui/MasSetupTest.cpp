// The MAS settings dialog and the main frame's command that opens it.
#include "sms/mas/ui/DLG_MasSetup.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/ConnectionSettings.h"
#include "shell/ShellCommands.h"
#include "shell/SettingsFile.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"
#include "ui/NextModal.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

using platform::GetDlgItem;
using platform::Prompts;

namespace {

// The base record of most tests here. The MAS values set below are nonzero except the signature
// flag, so a field the dialog loses shows up, and the numbers lie within the accepted ranges, so
// OK succeeds until a test spoils a field.
ConnectionSettings Filled()
{
    ConnectionSettings s{};
    shell::SetDefaultSettings(s);
    s.MasEnabled = 1;
    s.MasRange = 1;
    s.MasOutsideNumbers = 1;
    s.MasAppendSignature = 0;
    s.MasMonthlyLimit = 5000;
    // A pattern easy to recognise. The tests never edit this value, and it must come out of the
    // settings file unchanged.
    s.MasMonthStamp = 0x5A5A5A5A;
    s.MasMaxChars = 64;
    s.MasSentCount = 321;
    shell::SetWide(s.MasAddress, QStringLiteral("10.1.2.3:9000"));
    shell::SetWide(s.MasApiCode, QStringLiteral("API01"));
    shell::SetWide(s.MasUser, QStringLiteral("masuser"));
    shell::SetWide(s.MasPassword, QStringLiteral("pw12345"));
    shell::SetWide(s.MasDatabase, QStringLiteral("masdb"));
    return s;
}

QLineEdit* Edit(const QDialog& d, int id)
{
    return GetDlgItem<QLineEdit>(&d, id);
}

// Presses OK; true when the dialog closed with it.
bool PressOk(QDialog& dialog)
{
    bool accepted = false;
    // click() runs the dialog's handler before it returns, so the flag is already settled when it
    // is read. The signal is used because these dialogs are never shown, so visibility would say
    // nothing.
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    GetDlgItem<QPushButton>(&dialog, DLG_MasSetup::IDOK_BUTTON)->click();
    return accepted;
}

// The texts since the last ResetScript, in the order they appeared, so one comparison checks both
// wording and count.
QStringList PromptTexts()
{
    QStringList texts;
    for (const auto& p : Prompts::Recorded())
        texts << p.text;
    return texts;
}

// Scripted prompts are recorded instead of waiting for a user. The reset on both sides keeps one
// test's prompts out of the next.
class MasSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
    }
    void TearDown() override { Prompts::ResetScript(); }
};

}  // namespace

TEST_F(MasSetup, ShowsTheRecordAndHidesThePassword)
{
    DLG_MasSetup dialog;
    dialog.SetSettings(Filled());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MAS设置"));
    EXPECT_TRUE(GetDlgItem<QCheckBox>(&dialog, DLG_MasSetup::IDC_ENABLED)->isChecked());
    EXPECT_TRUE(GetDlgItem<QCheckBox>(&dialog, DLG_MasSetup::IDC_OUTSIDE_NUMBERS)->isChecked());
    EXPECT_FALSE(GetDlgItem<QCheckBox>(&dialog, DLG_MasSetup::IDC_SIGNATURE)->isChecked());
    QComboBox* range = GetDlgItem<QComboBox>(&dialog, DLG_MasSetup::IDC_RANGE);
    EXPECT_EQ(range->count(), 2);
    EXPECT_EQ(range->itemText(0), QStringLiteral("全国"));
    // MasRange is the index into this list: 1 in the record selects the second of the two entries,
    // and 0 would be 全国.
    EXPECT_EQ(range->currentText(), QStringLiteral("广东省"));
    EXPECT_EQ(Edit(dialog, DLG_MasSetup::IDC_MONTHLY_LIMIT)->text(), QStringLiteral("5000"));
    EXPECT_EQ(Edit(dialog, DLG_MasSetup::IDC_MAX_CHARS)->text(), QStringLiteral("64"));
    EXPECT_EQ(Edit(dialog, DLG_MasSetup::IDC_SENT_COUNT)->text(), QStringLiteral("321"));
    // The count cannot be typed over; the reset button is the way to change it.
    EXPECT_TRUE(Edit(dialog, DLG_MasSetup::IDC_SENT_COUNT)->isReadOnly());
    EXPECT_EQ(Edit(dialog, DLG_MasSetup::IDC_ADDRESS)->text(), QStringLiteral("10.1.2.3:9000"));

    // The password is kept but never shown.
    QLineEdit* password = Edit(dialog, DLG_MasSetup::IDC_PASSWORD);
    EXPECT_EQ(password->text(), QStringLiteral("pw12345"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // text() returns the real password, displayText() what is painted; the echo mode must make the
    // two differ.
    EXPECT_NE(password->displayText(), password->text());
    EXPECT_FALSE(password->displayText().contains(QStringLiteral("pw")));

    // Typing stops at 22 characters for the address and 7 for the account fields.
    const std::pair<int, int> limits[] = {{DLG_MasSetup::IDC_ADDRESS, 22}, {DLG_MasSetup::IDC_API_CODE, 7},
                                          {DLG_MasSetup::IDC_USER, 7},     {DLG_MasSetup::IDC_PASSWORD, 7},
                                          {DLG_MasSetup::IDC_DATABASE, 7}};
    for (const auto& [id, limit] : limits) {
        QLineEdit* edit = Edit(dialog, id);
        edit->clear();
        // 30 characters exceed every limit in the table, so the length left is the limit itself.
        // insert() acts like typing and stops there.
        edit->insert(QString(30, u'x'));
        EXPECT_EQ(edit->text().size(), limit) << id;
    }
}

TEST_F(MasSetup, ChecksStopAtTheFirstMissingFieldWithItsFocus)
{
    // The steps build on each other: one dialog is used throughout, and each step fills one more
    // field, which moves the failure on to the next check. The order of the rows is therefore the
    // order of the dialog's checks and must follow it.
    struct Step {
        int fill;               // the control filled in before pressing OK (0: none yet)
        const char16_t* message;
        int focus;
    };
    const Step steps[] = {
        {0, u"必须填入IP地址！", DLG_MasSetup::IDC_ADDRESS},
        {DLG_MasSetup::IDC_ADDRESS, u"必须填入API编码！", DLG_MasSetup::IDC_API_CODE},
        {DLG_MasSetup::IDC_API_CODE, u"必须填入用户名！", DLG_MasSetup::IDC_USER},
        {DLG_MasSetup::IDC_USER, u"必须填入密码！", DLG_MasSetup::IDC_PASSWORD},
        {DLG_MasSetup::IDC_PASSWORD, u"必须填入数据库名称！", DLG_MasSetup::IDC_DATABASE},
        {DLG_MasSetup::IDC_DATABASE, u"最大字数输入有误，请检查!", DLG_MasSetup::IDC_MAX_CHARS},
    };
    // The maximum of 0 lies below the accepted range, so it is the last check left to fail once
    // the five texts are filled. With MAS switched off the fields are still required.
    ConnectionSettings empty{};   // every field empty, maximum characters 0, MAS off
    DLG_MasSetup dialog;
    dialog.SetSettings(empty);
    for (const Step& step : steps) {
        if (step.fill)
            Edit(dialog, step.fill)->setText(QStringLiteral("a"));
        // Clears the message of the step before, so that the list compared below holds this step's
        // only.
        Prompts::ResetScript();
        EXPECT_FALSE(PressOk(dialog));
        // Only the first failing check speaks.
        ASSERT_EQ(PromptTexts(), QStringList{QString::fromUtf16(step.message)});
        EXPECT_EQ(Prompts::Recorded().first().caption, QStringLiteral("错误"));
        // 0xF0 masks out the icon bits of the message box type and ignores those for the buttons.
        EXPECT_EQ(Prompts::Recorded().first().type & 0xF0, unsigned(platform::MB_ICONWARNING));
        // The dialog's own focusWidget() is asked, because a dialog that is not shown has no
        // application-wide focus.
        EXPECT_EQ(dialog.focusWidget(), Edit(dialog, step.focus));
    }
    // A refused OK hands nothing back.
    ConnectionSettings out = Filled();
    // `out` starts with an address, so its change shows that GetSettings did write. What it wrote
    // is the record given to SetSettings, not the "a" typed since.
    dialog.GetSettings(&out);
    EXPECT_EQ(shell::GetWide(out.MasAddress), QString());
}

TEST_F(MasSetup, NumbersOutsideTheirRangesAreRefused)
{
    struct Case {
        int control;
        const char* text;
        bool accepted;
    };
    // Both ends of each range are accepted and the next value outside is refused: 30 to 70
    // characters, 0 to 9999999 messages a month. Text that is no number is refused like one out of
    // range.
    const Case cases[] = {
        {DLG_MasSetup::IDC_MAX_CHARS, "30", true},        {DLG_MasSetup::IDC_MAX_CHARS, "70", true},
        {DLG_MasSetup::IDC_MAX_CHARS, "29", false},       {DLG_MasSetup::IDC_MAX_CHARS, "71", false},
        {DLG_MasSetup::IDC_MAX_CHARS, "abc", false},      {DLG_MasSetup::IDC_MONTHLY_LIMIT, "0", true},
        {DLG_MasSetup::IDC_MONTHLY_LIMIT, "9999999", true}, {DLG_MasSetup::IDC_MONTHLY_LIMIT, "10000000", false},
        {DLG_MasSetup::IDC_MONTHLY_LIMIT, "-1", false},   {DLG_MasSetup::IDC_MONTHLY_LIMIT, "x", false},
    };
    for (const Case& c : cases) {
        Prompts::ResetScript();
        // A new dialog on a valid record each time, so the edited control is the only possible
        // cause of a refusal.
        DLG_MasSetup dialog;
        dialog.SetSettings(Filled());
        Edit(dialog, c.control)->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(PressOk(dialog), c.accepted) << c.control << " " << c.text;
        if (c.accepted) {
            EXPECT_TRUE(Prompts::Recorded().isEmpty());
            ConnectionSettings out{};
            dialog.GetSettings(&out);
            // Picks the field that belongs to the edited control; the other one still has its
            // value from Filled().
            const int32_t stored = c.control == DLG_MasSetup::IDC_MAX_CHARS ? out.MasMaxChars : out.MasMonthlyLimit;
            EXPECT_EQ(stored, QByteArray(c.text).toInt());
        } else {
            // One prompt and the focus on the offending control, the same behaviour as for the
            // missing texts.
            EXPECT_EQ(Prompts::Recorded().size(), 1) << c.text;
            EXPECT_EQ(dialog.focusWidget(), Edit(dialog, c.control)) << c.text;
        }
    }
    // The characters check names its own text.
    Prompts::ResetScript();
    DLG_MasSetup dialog;
    dialog.SetSettings(Filled());
    Edit(dialog, DLG_MasSetup::IDC_MAX_CHARS)->setText(QStringLiteral("71"));
    EXPECT_FALSE(PressOk(dialog));
    EXPECT_EQ(PromptTexts(), QStringList{QStringLiteral("最大字数输入有误，请检查!")});
}

TEST_F(MasSetup, TheCounterResetLivesInTheCopyUntilOk)
{
    // The same steps with Cancel and with OK; only the way the dialog is left differs.
    for (bool ok : {false, true}) {
        DLG_MasSetup dialog;
        dialog.SetSettings(Filled());
        GetDlgItem<QPushButton>(&dialog, DLG_MasSetup::IDC_RESET_COUNT)->click();
        // The display goes to 0 at once, before anything is decided about the caller's record.
        EXPECT_EQ(Edit(dialog, DLG_MasSetup::IDC_SENT_COUNT)->text(), QStringLiteral("0"));
        // Set up before DoModal(), which blocks until this handler has pressed a button.
        testui::OnNextModal([ok](QDialog* d) {
            GetDlgItem<QPushButton>(d, ok ? DLG_MasSetup::IDOK_BUTTON : DLG_MasSetup::IDCANCEL_BUTTON)->click();
        });
        const int result = dialog.DoModal();
        EXPECT_EQ(result, ok ? QDialog::Accepted : QDialog::Rejected);
        // What the caller takes: only an accepted dialog's record.
        ConnectionSettings stored = Filled();
        if (result == QDialog::Accepted)
            dialog.GetSettings(&stored);
        // Cancel leaves the caller's 321 alone; OK hands over the 0 from the dialog's copy.
        EXPECT_EQ(stored.MasSentCount, ok ? 0 : 321);
    }
}

TEST_F(MasSetup, TheFrameCommandSavesTheEditedRecordToTheSettingsFile)
{
    // A guarded pointer, because closing may already delete the frame; see the end of the test.
    QPointer<CMainFrame> frame = new CMainFrame;
    ASSERT_EQ(frame->Create(), 0);
    frame->KillTimer(1);
    // Written before the command runs, since the dialog opens on the frame's current settings.
    frame->Settings() = Filled();
    sms::RegisterMasSetup(frame->Services(), frame);

    // Cancel: nothing changes in the file.
    QFile::remove(frame->SettingsPath());
    testui::OnNextModal([](QDialog* d) { GetDlgItem<QPushButton>(d, DLG_MasSetup::IDCANCEL_BUTTON)->click(); });
    // The command runs the dialog modally and returns only after the handler has closed it, so the
    // file can be checked right away.
    frame->OnCommand(shell::cmd::ID_MAS_SETUP);
    EXPECT_FALSE(QFile::exists(frame->SettingsPath()));

    testui::OnNextModal([](QDialog* d) {
        // Makes sure the command opened this dialog and not some other before its controls are
        // looked up.
        ASSERT_TRUE(qobject_cast<DLG_MasSetup*>(d));
        // The edits differ from Filled() throughout. The outside-numbers box and the user name are
        // left alone on purpose, to show that fields nobody touched survive the save.
        GetDlgItem<QCheckBox>(d, DLG_MasSetup::IDC_ENABLED)->setChecked(false);
        GetDlgItem<QCheckBox>(d, DLG_MasSetup::IDC_SIGNATURE)->setChecked(true);
        GetDlgItem<QComboBox>(d, DLG_MasSetup::IDC_RANGE)->setCurrentIndex(0);
        Edit(*d, DLG_MasSetup::IDC_MONTHLY_LIMIT)->setText(QStringLiteral("9999999"));
        Edit(*d, DLG_MasSetup::IDC_MAX_CHARS)->setText(QStringLiteral("70"));
        Edit(*d, DLG_MasSetup::IDC_ADDRESS)->setText(QStringLiteral("sms.example.cn:8080"));
        Edit(*d, DLG_MasSetup::IDC_PASSWORD)->setText(QStringLiteral("新密码"));
        GetDlgItem<QPushButton>(d, DLG_MasSetup::IDC_RESET_COUNT)->click();
        GetDlgItem<QPushButton>(d, DLG_MasSetup::IDOK_BUTTON)->click();
    });
    frame->OnCommand(shell::cmd::ID_MAS_SETUP);

    ConnectionSettings read{};
    AccountList accounts;
    // Read back through the program's own loader first; the raw bytes are checked separately
    // below, so a mistake shared by saving and loading would still be noticed.
    ASSERT_EQ(shell::LoadSettingsFile(frame->SettingsPath(), read, accounts).status, shell::SettingsLoad::Loaded);
    EXPECT_EQ(read.MasEnabled, 0);
    EXPECT_EQ(read.MasAppendSignature, 1);
    EXPECT_EQ(read.MasOutsideNumbers, 1);
    EXPECT_EQ(read.MasRange, 0);
    EXPECT_EQ(read.MasMonthlyLimit, 9999999);
    EXPECT_EQ(read.MasMaxChars, 70);
    EXPECT_EQ(read.MasSentCount, 0);
    EXPECT_EQ(read.MasMonthStamp, 0x5A5A5A5A);
    EXPECT_EQ(shell::GetWide(read.MasAddress), QStringLiteral("sms.example.cn:8080"));
    EXPECT_EQ(shell::GetWide(read.MasUser), QStringLiteral("masuser"));
    EXPECT_EQ(shell::GetWide(read.MasPassword), QStringLiteral("新密码"));

    // The bytes at their offsets in the file, and the file readable by its owner only.
    QFile file(frame->SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Guards the reads by offset below; the furthest of them ends at 1788 + 8 = 1796.
    ASSERT_GE(bytes.size(), 1848);
    // The file's numbers are little-endian, and this reads them so whatever the machine's own
    // order or the offset's alignment.
    auto int32At = [&](int offset) { return qFromLittleEndian<int32_t>(bytes.constData() + offset); };
    EXPECT_EQ(int32At(1680), 9999999);
    EXPECT_EQ(int32At(1684), 0x5A5A5A5A);
    EXPECT_EQ(int32At(1688), 70);
    EXPECT_EQ(int32At(1692), 1);
    EXPECT_EQ(int32At(1700), 0);
    EXPECT_EQ(int32At(1704), 0);
    // The address has 19 characters, 38 bytes in UTF-16, and the zero unit after it makes 40. The
    // last comparison works the same way: 3 characters, 6 bytes, plus 2.
    EXPECT_EQ(bytes.mid(1708, 40), QByteArray(reinterpret_cast<const char*>(u"sms.example.cn:8080"), 38) + QByteArray(2, '\0'));
    EXPECT_EQ(bytes.mid(1788, 8), QByteArray(reinterpret_cast<const char*>(u"新密码"), 6) + QByteArray(2, '\0'));
    // The mask keeps just the read bits for group and others, and neither may be set.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    frame->OnClose();
    // If OnClose() has already deleted the frame, the guarded pointer is null and the delete does
    // nothing.
    delete frame.data();
}

TEST_F(MasSetup, Screenshot)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    DLG_MasSetup dialog;
    dialog.SetSettings(Filled());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // save() returns false if the picture cannot be written, for example when the directory does
    // not exist, and the test then fails.
    EXPECT_TRUE(dialog.grab().save(dir + QStringLiteral("/mas-setup.png")));
}
