// The recipient editor, the two questions about a number and the filtered-word warning; with
// PRAVLEN_SHOT_DIR set, pictures of them and of the send list with rows.
#include "sms/ui/SendListFixture.h"

#include "sms/ui/DLG_FiltWarning.h"
#include "ui/Paste.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace sendlisttest;
using platform::Prompts;

namespace {

// Copied out because the editor is a local of RunEditor and is gone once it returns: the exec()
// result, the record read back after closing, and the prompt texts in the order they came.
struct EditorRun {
    int result;
    RecipientRecord record;
    QStringList prompts;
};

// Runs the editor of `kind` on `given`, types the four texts and presses OK (then Cancel,
// should it stay open).
EditorRun RunEditor(int kind, const RecipientRecord& given, const QString& name, const QString& nick,
                    const QString& number, const QString& memo)
{
    // The recorded prompts are shared by all tests in the process, so they are dropped here;
    // otherwise the texts collected below would include those of an earlier run.
    Prompts::ResetScript();
    DLG_Send_User editor;
    editor.SetListKind(kind);
    editor.SetRecipient(given);
    // Queued before exec(), because exec() does not return until the dialog is closed; the script
    // does its typing and clicking from inside that call.
    ModalScript script;
    script.Then([&](QDialog* d) {
        auto* nameEdit = platform::GetDlgItem<QLineEdit>(d, DLG_Send_User::IDC_NAME);
        // insert() adds to what is there, so without the clear the name from `given` would stay
        // mixed with the typed one.
        nameEdit->clear();
        nameEdit->insert(name);   // as typed: the edit's limit applies
        platform::GetDlgItem<QLineEdit>(d, DLG_Send_User::IDC_NICKNAME)->setText(nick);
        platform::GetDlgItem<QLineEdit>(d, DLG_Send_User::IDC_MOBILE)->setText(number);
        platform::GetDlgItem<QPlainTextEdit>(d, DLG_Send_User::IDC_MEMO)->setPlainText(memo);
        Click(d, 1);
        // An accepted dialog is already hidden here. One still visible has refused OK, and without
        // Cancel exec() would never return; this is why a refusal shows up as Rejected in the
        // result.
        if (d->isVisible())
            Click(d, 2);
    });
    EditorRun run;
    run.result = editor.exec();
    // Read back after a refusal as well, so that a test can see what a cancelled editor hands
    // over.
    editor.GetRecipient(run.record);
    for (const auto& p : Prompts::Recorded())
        run.prompts << p.text;
    return run;
}

}  // namespace

TEST(RecipientEditor, ChecksByListKind)
{
    // Group, ItemID and Status are values RunEditor never types, so they can only come back if the
    // editor carries them through. The old name differs from the typed one, which tells a kept
    // record from an edited one.
    auto given = MakeRecipient(QStringLiteral("旧"), {}, QStringLiteral("13800000000"), QStringLiteral("组"), {});
    given.ItemID = 9;
    shell::SetWide(given.Status, u"2");
    // The same number can pass one kind and fail another: 02188886666 passes 0, 2 and 9 but fails
    // 3, while 13800000000 passes 4 but fails 2. 1380000000 has ten digits, one short of a mobile
    // number.
    struct Case {
        int kind;
        const char* number;
        bool ok;
        const char* message;
    } cases[] = {
        {0, "02188886666", true, ""},   // a fixed line passes the SMS list's check
        {0, "1380000000", false, "手机号码输入有误，请重输！"},
        {2, "02188886666", true, ""},
        {2, "13800000000", false, "传真号码输入有误，请重输！"},
        {3, "02188886666", false, "手机号码输入有误，请重输！"},
        {4, "13800000000", true, ""},
        {9, "02188886666", true, ""},   // unknown kinds behave as SMS
    };
    for (const Case& c : cases) {
        const EditorRun run = RunEditor(c.kind, given, QStringLiteral("张伟"), {}, QString::fromLatin1(c.number),
                                        QStringLiteral("备注"));
        EXPECT_EQ(run.result == QDialog::Accepted, c.ok) << c.kind << c.number;
        // value(0) copes with an empty list, which is what a run without prompts leaves.
        EXPECT_EQ(run.prompts.value(0), QString::fromUtf8(c.message)) << c.kind << c.number;
        if (c.ok) {
            EXPECT_EQ(shell::GetWide(run.record.Name), QStringLiteral("张伟"));
            EXPECT_EQ(shell::GetWide(run.record.Mobile), QString::fromLatin1(c.number));
            EXPECT_EQ(shell::GetWide(run.record.GroupID), QStringLiteral("组"));   // kept as given
            EXPECT_EQ(shell::GetWide(run.record.Status), QStringLiteral("2"));
            EXPECT_EQ(run.record.ItemID, 9);
        } else {
            // The typed name must not leak into the record when OK was refused and the editor
            // cancelled.
            EXPECT_EQ(shell::GetWide(run.record.Name), QStringLiteral("旧"));
        }
    }
}

TEST(RecipientEditor, RefusesTheTaskNicknameAndOverlongTexts)
{
    const auto empty = platform::ZeroRecord<RecipientRecord>();
    for (int kind : {0, 2, 3}) {
        // The number has to pass the kind's own check, so that the nickname is all that is left to
        // refuse; kind 2 would already stop at 13800000000.
        const QString number = kind == 2 ? QStringLiteral("02188886666") : QStringLiteral("13800000000");
        // This nickname is the one a task's group entry carries in the send list, so an ordinary
        // contact must not take it.
        const EditorRun run = RunEditor(kind, empty, QStringLiteral("甲"), QStringLiteral("任务号码组"), number, {});
        EXPECT_EQ(run.result, int(QDialog::Rejected)) << kind;
        EXPECT_EQ(run.prompts.value(0), QStringLiteral("无法使用此昵称，请更换！")) << kind;
    }
    // Names take no more than the record holds: typing stops at 23 characters.
    EditorRun run = RunEditor(0, empty, QString(30, QChar(u'名')), {}, QStringLiteral("13800000000"), {});
    // Of the 30 characters inserted 23 are left, and OK accepts them, since the typed name is what
    // comes back.
    EXPECT_EQ(shell::GetWide(run.record.Name), QString(23, QChar(u'名')));
    // A memo over 178 characters is refused rather than cut.
    run = RunEditor(0, empty, QStringLiteral("甲"), {}, QStringLiteral("13800000000"), QString(179, QChar(u'注')));
    // 179 is one character over the limit. OK refuses, RunEditor falls back to Cancel, and the
    // result is Rejected.
    EXPECT_EQ(run.result, int(QDialog::Rejected));
    EXPECT_EQ(run.prompts.value(0), QStringLiteral("请输入不超过 178 个字符。"));
}

// A paste into the memo is cut at its end, the memo's tail kept, and told once; OK still
// refuses a memo longer than the record keeps.
TEST(RecipientEditor, APasteIntoTheMemoIsCutAtItsEndAndTold)
{
    Prompts::ResetScript();
    DLG_Send_User editor;
    editor.SetRecipient(MakeRecipient(QStringLiteral("张伟"), {}, QStringLiteral("13800000000"), {}, QStringLiteral("原备注")));
    QString memo;
    QStringList told;
    ModalScript script;
    script.Then([&](QDialog* d) {
        auto* edit = platform::GetDlgItem<QPlainTextEdit>(d, DLG_Send_User::IDC_MEMO);
        // Pasted at position 1, between 原 and 备注, so that the memo has a tail which a cut at the
        // wrong end would lose.
        testui::PasteAt(edit, 1, testui::TextWithLines());
        memo = edit->toPlainText();
        // Taken before OK is pressed, because the refused OK adds a prompt of its own; at this
        // point only the paste can have spoken.
        told = testui::Prompted();
        Click(d, 1);
        Click(d, 2);
    });
    EXPECT_EQ(editor.exec(), int(QDialog::Rejected));
    // The memo may hold 990 characters and has 3 already, so 987 of the pasted ones fit: 1 + 987 +
    // 2 = 990. The excess comes off the pasted text, not off 备注.
    EXPECT_EQ(memo, QStringLiteral("原") + testui::TextWithLines().left(987) + QStringLiteral("备注"));
    EXPECT_EQ(told, QStringList{QStringLiteral("备注最多990个字，超出部分已删除。")});
    // Index 1, as the prompts add up: index 0 is the paste's notice, and this is the refusal of a
    // memo of 990 characters against a limit of 178.
    EXPECT_EQ(testui::Prompted().value(1), QStringLiteral("请输入不超过 178 个字符。"));
}

TEST(RecipientEditor, FaxKindRelabelsAndLocksEdits)
{
    DLG_Send_User editor;
    editor.SetListKind(DLG_Send_User::KIND_FAX);
    ModalScript script;
    QString label;
    // Both start as true, the opposite of what is expected, so the test fails if the script never
    // runs.
    bool nickEnabled = true, memoEnabled = true;
    script.Then([&](QDialog* d) {
        label = platform::GetDlgItem<QLabel>(d, DLG_Send_User::IDC_MOBILE_LABEL)->text();
        nickEnabled = platform::GetDlgItem<QWidget>(d, DLG_Send_User::IDC_NICKNAME)->isEnabled();
        memoEnabled = platform::GetDlgItem<QWidget>(d, DLG_Send_User::IDC_MEMO)->isEnabled();
        // The states are copied while the dialog is open and compared after exec(); closing it
        // here is what lets exec() return.
        d->reject();
    });
    editor.exec();
    EXPECT_EQ(label, QStringLiteral("传真"));
    EXPECT_FALSE(nickEnabled);
    EXPECT_FALSE(memoEnabled);
}

TEST(FiltWarning, ChoicesAndEsc)
{
    // Button 0 stands for the Esc key.
    const struct {
        int button;
        int choice;
    } cases[] = {{DLG_FiltWarning::IDC_REVIEW, 1}, {DLG_FiltWarning::IDC_DONT_ASK, 2}, {DLG_FiltWarning::IDC_EDIT, 0}, {0, 0}};
    for (const auto& c : cases) {
        // A new dialog for each case, so no choice is carried over from the one before.
        DLG_FiltWarning dialog;
        dialog.SetTexts(QStringLiteral("代开发票"), QStringLiteral("发票"));
        ModalScript script;
        script.Then([&](QDialog* d) {
            if (c.button)
                Click(d, c.button);
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        const int result = dialog.exec();
        // The edit button and Esc both give choice 0; only the result tells them apart, Accepted
        // for the button and Rejected for Esc.
        EXPECT_EQ(result, c.button ? int(QDialog::Accepted) : int(QDialog::Rejected));
        EXPECT_EQ(dialog.GetChoice(), c.choice) << c.button;
    }
}

// Pictures for a look by eye (only with PRAVLEN_SHOT_DIR set).
TEST_F(SendList, Screenshots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    shell::SetWide(frame->m_loginExt.Signature, u"【星辰贸易】");
    Make(kAllRights);
    std::vector<RecipientRecord> rows = {
        MakeRecipient(QStringLiteral("张伟"), QStringLiteral("小张"), QStringLiteral("13800138001"), QStringLiteral("华北区"), QStringLiteral("老客户")),
        MakeRecipient(QStringLiteral("王芳"), {}, QStringLiteral("13800138002"), QStringLiteral("销售部"), {}),
        MakeRecipient(QStringLiteral("赵磊"), QStringLiteral("磊哥"), QStringLiteral("13600136006"), QStringLiteral("技术部"), QStringLiteral("周末勿扰")),
    };
    Add(rows);
    list->SetMessageText(QStringLiteral("尊敬的\"%Name%\"，您好！本周六上午九点在公司三楼举办新品发布会，欢迎光临。"));
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->grab().save(dir + QStringLiteral("/sms-send-list.png"));
    list->hide();

    // The dialogs are opened with show() rather than exec(), so nothing has to close them from a
    // script. A failed ASSERT leaves only this lambda: the failure is recorded and the next
    // picture is still tried.
    auto shoot = [&](QDialog* d, const char* name) {
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        d->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
        d->hide();
    };
    DLG_Send_User editor;
    shoot(&editor, "sms-recipient-editor.png");
    DLG_AddWarning warning(QStringLiteral("张伟,13800138001"));
    shoot(&warning, "sms-duplicate-warning.png");
    DLG_AddBack back(QStringLiteral("王芳,13800138002"));
    shoot(&back, "sms-blacklist-question.png");
    DLG_FiltWarning filt;
    filt.SetTexts(QStringLiteral("代开发票，价格优惠，欢迎来电。"), QStringLiteral("发票"));
    shoot(&filt, "sms-filtered-words.png");
}
