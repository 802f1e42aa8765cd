// The common-phrases dialog and its editors on a local database, and the send list's command
// 1074 putting the chosen phrase at the caret.
#include "BoxesFixture.h"

#include "boxes/BoxDb.h"
#include "platform/ControlId.h"
#include "public/ado/AdoRecordSet.h"
#include "sms/boxes/Phrases.h"
#include "sms/boxes/ui/DLG_SmsDY.h"
#include "ui/ModalWatch.h"
#include "ui/NextModal.h"
#include "ui/PageChecks.h"
#include "ui/Paste.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

using platform::Prompts;
using namespace sms::boxes;

namespace boxtest {
namespace {

// Reads column 0 from top to bottom, which serves the category list and the phrase list alike.
QStringList Texts(const CReportCtrl* list)
{
    QStringList out;
    for (int r = 0; r < list->GetItemCount(); ++r)
        out << list->GetItemText(r, 0);
    return out;
}

// Answers the next editor: types `text` and presses OK.
void AnswerEditor(const QString& text)
{
    // One handler serves both editors: the category editor has a single-line field and the phrase
    // editor a multi-line one, so the lookup that succeeds tells which is open. It answers one
    // editor only and has to be set before the click that opens it.
    testui::OnNextModal([text](QDialog* d) {
        if (auto* line = platform::GetDlgItem<QLineEdit>(d, DLG_SmsDYType_Add::IDC_TEXT))
            line->setText(text);
        else if (auto* edit = platform::GetDlgItem<QPlainTextEdit>(d, DLG_SmsDY_Add::IDC_TEXT))
            edit->setPlainText(text);
        d->accept();
    });
}

class Phrases : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        // Made here and not in the dialogs, which are handed a pointer to it through SetRecordSet.
        // It therefore has to outlive them, and several dialogs in one test can use it.
        rs = std::make_unique<CAdoRecordSet>(&d.db);
    }
    // Runs the dialog; `act` runs inside it, then the dialog is cancelled unless `act` closed it.
    int Run(DLG_SmsDY& dialog, std::function<void()> act)
    {
        // The expectation has to be in place before DoModal, which does not return until the
        // dialog is closed.
        testui::ModalExpectation e = testui::NextOf<DLG_SmsDY>([act](DLG_SmsDY*) { act(); }, QStringLiteral("Phrases::Run"), 5000);
        e.closeAfterAct = true;
        testui::ExpectModal(std::move(e));
        return dialog.DoModal();
    }
    // Declared before rs, so it is destroyed after it: the record set points at the connection in
    // d.
    BoxDb d;
    std::unique_ptr<CAdoRecordSet> rs;
};

TEST_F(Phrases, ApostrophesSurviveAddAndModifyAndACategoryTakesItsPhrases)
{
    const int32_t first = *AddCategory(d.db, QStringLiteral("常用短语"));
    AddPhrase(d.db, first, QStringLiteral("您好"));
    // The second category is there to show that the dialog opens with the phrases of the first
    // one, and that deleting the first leaves the other's phrase alone.
    const int32_t second = *AddCategory(d.db, QStringLiteral("节日"));
    AddPhrase(d.db, second, QStringLiteral("新年快乐"));
    DLG_SmsDY dialog;
    dialog.SetRecordSet(rs.get());
    Run(dialog, [&] {
        EXPECT_EQ(Texts(dialog.Categories()), (QStringList{"常用短语", "节日"}));
        EXPECT_EQ(Texts(dialog.Phrases()), QStringList{QStringLiteral("您好")});   // the first category's
        // Control 1 is the OK button. Its caption says choose here and confirm in manager mode.
        EXPECT_EQ(platform::GetDlgItem<QPushButton>(&dialog, 1)->text(), QStringLiteral("选 择(&S)"));

        AnswerEditor(QStringLiteral("it's 'ok'"));
        platform::GetDlgItem<QPushButton>(&dialog, DLG_SmsDY::IDC_ADD)->click();
        EXPECT_EQ(Texts(dialog.Phrases()), (QStringList{"您好", "it's 'ok'"}));
        // The phrase just added is in row 1, below the existing one, and has to be selected for
        // the modify button to act on it.
        dialog.Phrases()->SelectItem(1);
        AnswerEditor(QStringLiteral("it's still 'ok'"));
        platform::GetDlgItem<QPushButton>(&dialog, DLG_SmsDY::IDC_MODIFY)->click();
        EXPECT_EQ(Texts(dialog.Phrases()), (QStringList{"您好", "it's still 'ok'"}));

        // An empty text is refused and the editor stays open.
        bool stayed = false;
        // If accept is refused, the editor is still visible right after it. The reject then closes
        // it, so that the click that opened it can return.
        testui::OnNextModal([&stayed](QDialog* e) {
            e->accept();
            stayed = e->isVisible();
            e->reject();
        });
        Prompts::ResetScript();
        platform::GetDlgItem<QPushButton>(&dialog, DLG_SmsDY::IDC_ADD_CATEGORY)->click();
        EXPECT_TRUE(stayed);
        // The size is checked first because the next lines index the record. This ASSERT leaves
        // only the lambda, so the checks after Run still take place.
        ASSERT_EQ(Prompts::Recorded().size(), 1);
        EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("输入的短语内容不能为空，请输入!"));
        EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("输入有误"));

        // Clears the selection first, so that the first category is the only one the delete button
        // acts on.
        dialog.Categories()->UnselectAll();
        dialog.Categories()->SelectItem(0);
        platform::GetDlgItem<QPushButton>(&dialog, DLG_SmsDY::IDC_DELETE_CATEGORY)->click();
        EXPECT_EQ(Texts(dialog.Categories()), QStringList{QStringLiteral("节日")});
    });
    // Asks the table itself, since the dialog can no longer show the phrases of a category that is
    // gone.
    EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsdy where Type=?"), {CAdoVariant(QString::number(first))}), 0);
    const auto kept = ReadPhrases(d.db, second);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
    // Another run reads the stored phrases back with their apostrophes.
    AddPhrase(d.db, second, QStringLiteral("it's 'x'"));
    // A new dialog has nothing left from the first and has to read from the database. The
    // remaining category now comes first, so its phrases are the ones shown.
    DLG_SmsDY again;
    again.SetRecordSet(rs.get());
    Run(again, [&] { EXPECT_EQ(Texts(again.Phrases()), (QStringList{"新年快乐", "it's 'x'"})); });
}

TEST_F(Phrases, ChoosingNeedsAPhraseAndManagerModeEditsOnDoubleClick)
{
    const int32_t c = *AddCategory(d.db, QStringLiteral("常用短语"));
    AddPhrase(d.db, c, QStringLiteral("请回电"));
    {
        DLG_SmsDY dialog;
        dialog.SetRecordSet(rs.get());
        const int result = Run(dialog, [&] {
            Prompts::ResetScript();
            // Nothing is selected yet, so OK only gives the message and the dialog stays. The
            // second click, with a row selected, closes it with result 1.
            platform::GetDlgItem<QPushButton>(&dialog, 1)->click();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("你必须要从左边列表选择一条记录！"));
            dialog.Phrases()->SelectItem(0);
            platform::GetDlgItem<QPushButton>(&dialog, 1)->click();
        });
        EXPECT_EQ(result, 1);
        // Read after DoModal has returned: the chosen phrase outlives the closing of the dialog.
        EXPECT_EQ(dialog.GetChosenPhrase(), QStringLiteral("请回电"));
    }
    {
        DLG_SmsDY manager;
        manager.SetRecordSet(rs.get());
        // Has to be set before Run, as the button's caption is checked as soon as the dialog is
        // up.
        manager.SetChoosing(false);
        Run(manager, [&] {
            EXPECT_EQ(platform::GetDlgItem<QPushButton>(&manager, 1)->text(), QStringLiteral("确 定(&O)"));
            manager.Phrases()->SelectItem(0);
            AnswerEditor(QStringLiteral("请尽快回电"));
            // Sends the list's signal directly, without mouse events. The editor opens inside this
            // call, which is why its answer is prepared above.
            emit manager.Phrases()->ItemDoubleClicked(0, 0);
            // In manager mode a double click edits the phrase and must not close the dialog as a
            // choice would.
            EXPECT_TRUE(manager.isVisible());
            EXPECT_EQ(Texts(manager.Phrases()), QStringList{QStringLiteral("请尽快回电")});
        });
    }
}

TEST_F(Phrases, NoCategoryMeansNoPhraseCommands)
{
    DLG_SmsDY dialog;
    dialog.SetRecordSet(rs.get());
    Run(dialog, [&] {
        EXPECT_EQ(dialog.Categories()->GetItemCount(), 0);
        EXPECT_FALSE(dialog.PhrasesLoaded());
        platform::GetDlgItem<QPushButton>(&dialog, DLG_SmsDY::IDC_ADD)->click();   // no editor opens
        EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsdy")), 0);
        // Set only after the click on the phrase button, so the waiting answer can be used by no
        // editor but the category's.
        AnswerEditor(QStringLiteral("新类别"));
        platform::GetDlgItem<QPushButton>(&dialog, DLG_SmsDY::IDC_ADD_CATEGORY)->click();
        EXPECT_EQ(Texts(dialog.Categories()), QStringList{QStringLiteral("新类别")});
        dialog.Categories()->SelectItem(0);
        // Becomes true once a category is selected, even though this one has no phrases yet:
        // loaded does not mean that there are rows.
        EXPECT_TRUE(dialog.PhrasesLoaded());
    });
}

// A paste into the phrase editor is cut at its end, the old tail kept, and told once: the
// phrase handed back to be stored is what the editor shows.
TEST_F(Phrases, APasteIntoThePhraseEditorIsCutAtItsEndAndTold)
{
    // One pasted text is a single long line and the other has line breaks, so both have to be
    // counted and cut the same way.
    for (const QString& pasted : {QString(2000, QChar(u'词')), testui::TextWithLines()}) {
        Prompts::ResetScript();
        DLG_SmsDY_Add editor;
        editor.SetText(QStringLiteral("祝您愉快"));
        auto* edit = platform::GetDlgItem<QPlainTextEdit>(&editor, DLG_SmsDY_Add::IDC_TEXT);
        testui::PasteAt(edit, 2, pasted);
        editor.accept();
        // The 4 characters already there leave room for 1000 - 4 = 996. The paste goes in after
        // the second one, giving 2 + 996 + 2 = 1000, so the cut falls inside the pasted text and
        // not on the old tail.
        EXPECT_EQ(editor.GetText(), QStringLiteral("祝您") + pasted.left(996) + QStringLiteral("愉快"));
        EXPECT_EQ(editor.GetText(), edit->toPlainText());
        EXPECT_EQ(testui::Prompted(), QStringList{QStringLiteral("常用短语最多1000个字，超出部分已删除。")});
    }
}

class SendListPhrases : public LoggedIn {};

TEST_F(SendListPhrases, TheChosenPhraseReplacesTheSelectionAtTheCaret)
{
    CAdoConnection* db = frame()->GetDatabase();
    const auto categories = ReadCategories(*db);
    ASSERT_TRUE(categories && !categories->empty());   // the upgrade's 常用短语
    // Added to the first category, because the dialog opens with that one's phrases.
    AddPhrase(*db, categories->front().id, QStringLiteral("祝您愉快"));
    DLG_Send* list = SmsList();
    list->SetMessageText(QStringLiteral("你好世界"));
    // Only the difference is compared later, so the test does not depend on what else the count
    // includes.
    const int before = list->LastCount().chars;
    auto* edit = platform::GetDlgItem<QPlainTextEdit>(list, DLG_Send::IDC_TEXT);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(1);
    // Moving with KeepAnchor leaves the anchor at 1, so positions 1 to 3 are selected. Without it
    // the phrase would be inserted and nothing replaced.
    cursor.setPosition(3, QTextCursor::KeepAnchor);   // "好世"
    edit->setTextCursor(cursor);
    testui::OnNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<DLG_SmsDY*>(d);
        ASSERT_NE(dialog, nullptr);
        // The new phrase is the last row, whatever phrases the category held before.
        dialog->Phrases()->SelectItem(dialog->Phrases()->GetItemCount() - 1);
        dialog->accept();
    });
    platform::GetDlgItem<QPushButton>(list, DLG_Send::IDC_PHRASES)->click();
    EXPECT_EQ(list->MessageText(), QStringLiteral("你祝您愉快界"));
    // Two selected characters go and four come in, so the count grows by 2. It also shows that the
    // counter was updated by the insertion.
    EXPECT_EQ(list->LastCount().chars, before + 2);
}

}  // namespace
}  // namespace boxtest
