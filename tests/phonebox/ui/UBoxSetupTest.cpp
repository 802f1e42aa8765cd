// The phone-box settings dialog.
#include "devices/phonebox/PhoneBoxState.h"
#include "devices/phonebox/ui/DLG_UBox_Setup.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/ConnectionSettings.h"
#include "shell/SettingsFile.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>

using platform::GetDlgItem;

namespace {

// Tests the phone-box settings dialog by filling it from a settings record, editing its controls
// by id, pressing its buttons and reading the record back. Most checks compare raw bytes, so a
// change to a neighbouring field or to unused bytes shows up as well as a wrong value. Records
// that stand for saved ones first go through an encoded settings file, as that step supplies the
// defaults for a zeroed block. SetSettings must come before the edits, and Settings() is read
// after the button press.
ConnectionSettings Defaults()
{
    ConnectionSettings s{};
    shell::SetDefaultSettings(s);
    return s;
}

QLineEdit* Edit(const DLG_UBox_Setup& d, int id)
{
    return GetDlgItem<QLineEdit>(&d, id);
}

QCheckBox* Check(const DLG_UBox_Setup& d, int id)
{
    return GetDlgItem<QCheckBox>(&d, id);
}

bool PressOk(DLG_UBox_Setup& dialog)
{
    // The click runs its handlers before it returns, so the flag is final by then. It stays false
    // when the dialog refuses the input.
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    GetDlgItem<QPushButton>(&dialog, DLG_UBox_Setup::IDOK_BUTTON)->click();
    return accepted;
}

// Copies the bytes from one offset up to, but not including, the other. The default range is 84
// bytes: the 80 that the tests blank from 1376 on, and the four before them.
QByteArray Block(const ConnectionSettings& s, int from = 1372, int to = 1456)
{
    return QByteArray(reinterpret_cast<const char*>(&s) + from, to - from);
}

}  // namespace

TEST(UBoxSetup, ShowsTheBlockOfAFileWrittenBeforeIt)
{
    // A settings file whose phone-box block is all zero shows every switch on, 8 and 7.
    ConnectionSettings old = Defaults();
    std::memset(reinterpret_cast<char*>(&old) + 1376, 0, 80);
    const QByteArray file = shell::EncodeSettingsFile(old, {});
    ConnectionSettings read{};
    AccountList accounts;
    ASSERT_TRUE(shell::DecodeSettingsFile(file, read, accounts));

    DLG_UBox_Setup dialog;
    dialog.SetSettings(read);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Linvora设置"));
    struct Box {
        int id;
        const char16_t* text;
    };
    const Box boxes[] = {
        {DLG_UBox_Setup::IDC_ENABLED, u"启用来电管理(需重启)"},   {DLG_UBox_Setup::IDC_POPUP_ON_LIFT, u"摘机弹出Linvora窗口"},
        {DLG_UBox_Setup::IDC_HIDE_ON_HANG_UP, u"挂机隐藏Linvora窗口"}, {DLG_UBox_Setup::IDC_POPUP_INCOMING, u"来电自动弹屏"},
        {DLG_UBox_Setup::IDC_POPUP_OUTGOING, u"去电自动弹屏"},         {DLG_UBox_Setup::IDC_AUTO_RECORD, u"启用自动录音"},
    };
    for (const Box& b : boxes) {
        QCheckBox* box = Check(dialog, b.id);
        ASSERT_TRUE(box) << b.id;
        EXPECT_EQ(box->text(), QString::fromUtf16(b.text));
        EXPECT_TRUE(box->isChecked()) << b.id;
    }
    EXPECT_EQ(Edit(dialog, DLG_UBox_Setup::IDC_MIN_RECORD_SECONDS)->text(), QStringLiteral("8"));
    EXPECT_EQ(Edit(dialog, DLG_UBox_Setup::IDC_OUTGOING_DELAY)->text(), QStringLiteral("7"));
    // The area code has no default, so a zeroed block leaves it empty while the two numbers beside
    // it become 8 and 7.
    EXPECT_EQ(Edit(dialog, DLG_UBox_Setup::IDC_LOCAL_AREA_CODE)->text(), QString());
    QStringList groups;
    for (const QGroupBox* g : dialog.findChildren<QGroupBox*>())
        groups.append(g->title());
    // The titles are compared in the order findChildren returns them, so a change in the order of
    // the group boxes fails here too.
    EXPECT_EQ(groups, (QStringList{QStringLiteral("常规设置"), QStringLiteral("录音设置"), QStringLiteral("属性设置"),
                                   QStringLiteral("交换机设置")}));
}

TEST(UBoxSetup, OkRefusesWhatIsOutOfRangeAndStoresTheRest)
{
    ConnectionSettings s = Defaults();
    // A filled area code makes sure the refusal checks would notice a text that was cleared or
    // overwritten.
    shell::SetWide(s.LocalAreaCode, u"021");
    const ConnectionSettings before = s;

    struct Refusal {
        int id;
        const char* text;
    };
    // Values just outside each range, non-numeric or empty text, and texts of seven characters. 30
    // seconds, a delay of 4 and the six characters of 179512 are accepted further down.
    const Refusal refusals[] = {
        {DLG_UBox_Setup::IDC_MIN_RECORD_SECONDS, "31"}, {DLG_UBox_Setup::IDC_MIN_RECORD_SECONDS, "-1"},
        {DLG_UBox_Setup::IDC_MIN_RECORD_SECONDS, "x"},  {DLG_UBox_Setup::IDC_MIN_RECORD_SECONDS, ""},
        {DLG_UBox_Setup::IDC_OUTGOING_DELAY, "3"},      {DLG_UBox_Setup::IDC_OUTGOING_DELAY, "21"},
        {DLG_UBox_Setup::IDC_LOCAL_AREA_CODE, "0571234"}, {DLG_UBox_Setup::IDC_INCOMING_PREFIXES, "9,17951"},
        {DLG_UBox_Setup::IDC_OUTGOING_PREFIXES, "0,9,179"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.text);
        // Clears the prompts recorded for the previous case, because exactly one is expected from
        // each refusal.
        platform::Prompts::ResetScript();
        // A new dialog for each case keeps the earlier bad value out, so only the field named in
        // the case can cause the refusal.
        DLG_UBox_Setup dialog;
        dialog.SetSettings(s);
        Edit(dialog, r.id)->setText(QString::fromUtf8(r.text));
        EXPECT_FALSE(PressOk(dialog));
        const auto prompts = platform::Prompts::Recorded();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_FALSE(prompts[0].text.isEmpty());
        // A refusal must store nothing, not even the fields that were in range.
        EXPECT_EQ(Block(dialog.Settings()), Block(before));
    }

    // Within range: 4 is taken and stored as 4, and acts as 7.
    platform::Prompts::ResetScript();
    DLG_UBox_Setup dialog;
    dialog.SetSettings(s);
    Check(dialog, DLG_UBox_Setup::IDC_AUTO_RECORD)->setChecked(false);
    Check(dialog, DLG_UBox_Setup::IDC_POPUP_OUTGOING)->setChecked(false);
    Edit(dialog, DLG_UBox_Setup::IDC_MIN_RECORD_SECONDS)->setText(QStringLiteral("30"));
    Edit(dialog, DLG_UBox_Setup::IDC_OUTGOING_DELAY)->setText(QStringLiteral("4"));
    Edit(dialog, DLG_UBox_Setup::IDC_LOCAL_AREA_CODE)->setText(QStringLiteral("0571"));
    Edit(dialog, DLG_UBox_Setup::IDC_INCOMING_PREFIXES)->setText(QStringLiteral("9,0"));
    Edit(dialog, DLG_UBox_Setup::IDC_OUTGOING_PREFIXES)->setText(QStringLiteral("179512"));
    ASSERT_TRUE(PressOk(dialog));
    EXPECT_TRUE(platform::Prompts::Recorded().isEmpty());
    const ConnectionSettings& out = dialog.Settings();
    EXPECT_EQ(out.AutoRecord, 0);
    EXPECT_EQ(out.PopupOnOutgoing, 0);
    EXPECT_EQ(out.PopupOnIncoming, 1);
    EXPECT_EQ(out.MinRecordSeconds, 30);
    EXPECT_EQ(out.OutgoingDetectDelay, 4);
    EXPECT_EQ(phonebox::EffectiveOutgoingDelay(out), 7);
    EXPECT_EQ(shell::GetWide(out.LocalAreaCode), QStringLiteral("0571"));
    EXPECT_EQ(shell::GetWide(out.IncomingStripPrefix), QStringLiteral("9,0"));
    EXPECT_EQ(shell::GetWide(out.OutgoingAddPrefix), QStringLiteral("179512"));
    // Nothing outside the block changed.
    EXPECT_EQ(Block(out, 0, 1376), Block(before, 0, 1376));
    EXPECT_EQ(Block(out, 1456, sizeof(ConnectionSettings)), Block(before, 1456, sizeof(ConnectionSettings)));
}

TEST(UBoxSetup, AnUntouchedRoundTripKeepsTheBlockByteForByte)
{
    // Odd but legal contents: a switch stored as 2, bytes after a text's terminator.
    ConnectionSettings s = Defaults();
    // The box can only show on or off, so writing its state back blindly would turn this 2 into 1.
    // An untouched switch must keep its stored value.
    s.HideOnHangUp = 2;
    // Zero is the value next to the refused -1, and the delay of 20 the one next to the refused
    // 21.
    s.MinRecordSeconds = 0;
    s.OutgoingDetectDelay = 20;
    shell::SetWide(s.IncomingStripPrefix, u"9");
    // The text is "9" with its terminator at index 1, so this character is never shown. Storing
    // the field afresh could wipe it, which the byte comparison would catch.
    s.IncomingStripPrefix[5] = u'7';
    ConnectionSettings fileCopy = s;
    ConnectionSettings loaded{};
    AccountList accounts;
    ASSERT_TRUE(shell::DecodeSettingsFile(shell::EncodeSettingsFile(fileCopy, {}), loaded, accounts));
    // Taken after the first trip through the file, so that only changes made by the dialog or the
    // second trip can make the comparison fail.
    const QByteArray original = Block(loaded);

    DLG_UBox_Setup dialog;
    dialog.SetSettings(loaded);
    ASSERT_TRUE(PressOk(dialog));
    ConnectionSettings edited = dialog.Settings();
    ConnectionSettings again{};
    ASSERT_TRUE(shell::DecodeSettingsFile(shell::EncodeSettingsFile(edited, {}), again, accounts));
    EXPECT_EQ(Block(again).toHex(), original.toHex());

    // Cancel hands back nothing new.
    DLG_UBox_Setup cancelled;
    cancelled.SetSettings(loaded);
    Edit(cancelled, DLG_UBox_Setup::IDC_MIN_RECORD_SECONDS)->setText(QStringLiteral("12"));
    GetDlgItem<QPushButton>(&cancelled, DLG_UBox_Setup::IDCANCEL_BUTTON)->click();
    // The 12 typed above stays in the edit control and must not reach the record.
    EXPECT_EQ(Block(cancelled.Settings()).toHex(), original.toHex());

    const QString shots = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // Runs only when the variable names a folder. It then saves a picture of the dialog with
    // sample texts and checks nothing but that the window appears.
    if (!shots.isEmpty()) {
        ConnectionSettings shown = Defaults();
        shell::SetWide(shown.LocalAreaCode, u"0571");
        shell::SetWide(shown.IncomingStripPrefix, u"9,0");
        shell::SetWide(shown.OutgoingAddPrefix, u"17951");
        DLG_UBox_Setup d;
        d.SetSettings(shown);
        d.show();
        // The window has to be on screen before it is grabbed, so that the picture shows its final
        // layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.grab().save(QDir(shots).filePath(QStringLiteral("ubox-setup.png")));
    }
}
