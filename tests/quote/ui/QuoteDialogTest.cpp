// The quote import as the send list runs it (command 1251): the rows it adds, the message at
// the end, the list's check boxes and text around it, the refusals and the browse buttons.
#include "quote/QuoteFixtures.h"
#include "sms/ui/SendListFixture.h"

#include "platform/Clock.h"
#include "transfer/quote/ui/DLG_User_Inport_LT.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using QuoteImportList = sendlisttest::SendList;
using platform::Prompts;

// Fills the dialog's three edits and presses 导 入 once the dialog runs.
std::function<void(QDialog*)> Import(const QString& book, const QString& positions, const QString& users,
                                     bool withChange)
{
    // The captures are copies, because the returned function may run after the strings passed to
    // Import are gone.
    return [=](QDialog* dialog) {
        // Stops before the edits are looked up if the command opened some other dialog.
        ASSERT_NE(qobject_cast<DLG_User_Inport_LT*>(dialog), nullptr);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Inport_LT::IDC_PRICE_FILE)->setText(book);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Inport_LT::IDC_POSITION_FILE)->setText(positions);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Inport_LT::IDC_USER_FILE)->setText(users);
        platform::GetDlgItem<QCheckBox>(dialog, DLG_User_Inport_LT::IDC_WITH_CHANGE)->setChecked(withChange);
        // The zero timer lets this function return to the dialog's event loop before the button is
        // pressed. With the dialog as its context, the press is dropped if the dialog is destroyed
        // first.
        QTimer::singleShot(0, dialog, [dialog] { sendlisttest::Click(dialog, platform::IDOK); });
    };
}

TEST_F(QuoteImportList, RowsSendTheirOwnMemoAfterTheImport)
{
    // The closing message names the seconds the import took. With the clock standing still that is
    // 0 and the whole text can be compared.
    platform::Clock::Freeze(QDateTime(QDate(2026, 3, 7), QTime(9, 0, 0)));
    const QString book = quotefix::MakePriceBook();
    const QString positions = quotefix::MakePositionFile(quotefix::kSectionA);
    // 王五 has no number and B no quote, so the list gets one row and the message reports one record
    // and one quote.
    const QString users = quotefix::WriteAnsi(QStringLiteral("users.txt"), QStringLiteral("张三 13800138000 A、B\r\n王五\r\n"));
    // Both boxes start opposite to the state the import needs, so a switch that does not happen is
    // noticed.
    Item<QCheckBox>(DLG_Send::IDC_LONG_SMS)->setChecked(false);
    Item<QCheckBox>(DLG_Send::IDC_DUPLICATES)->setChecked(true);
    list->SetMessageText(QStringLiteral("旧的短信内容"));

    sendlisttest::ModalScript script;
    // Both flags start with the wrong answer, so the checks below fail if the handler never runs.
    bool longDuring = false, duplicatesDuring = true;
    // The handler just queues the press of the button, so the dialog has to stay open when it
    // returns. The boxes are read here because this is the moment they are switched for the
    // import.
    script.ThenKeepOpen([&](QDialog* dialog) {
        longDuring = Item<QCheckBox>(DLG_Send::IDC_LONG_SMS)->isChecked();
        duplicatesDuring = Item<QCheckBox>(DLG_Send::IDC_DUPLICATES)->isChecked();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导入报价用户"));
        Import(book, positions, users, true)(dialog);
    });
    // The dialog is modal: the command comes back once it has closed, so the rows, boxes and
    // prompts below are final.
    list->OnCommand(DLG_Send::ID_QUOTE_IMPORT);
    EXPECT_EQ(script.Handled(), 1);
    EXPECT_TRUE(longDuring);
    EXPECT_FALSE(duplicatesDuring);

    ASSERT_EQ(list->RowCount(), 1);
    // Column 0 holds the name, 2 the number and 5 the memo that will be sent.
    EXPECT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("张三"));
    EXPECT_EQ(list->List()->GetItemText(0, 2), QStringLiteral("13800138000"));
    EXPECT_EQ(list->List()->GetItemText(0, 5), QStringLiteral("A12.50000000+0"));
    const auto prompts = Prompts::Recorded();
    // One prompt in all, so the skipped customer causes no message of its own.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts[0].type, platform::MB_OK | platform::MB_ICONINFORMATION);
    EXPECT_EQ(prompts[0].text, QStringLiteral("导入报价成功，共用时0秒!\r\n导入记录数：1\r\n导入报价数：1\r\n"
                                              "导入成功后，已自动设置为长短信方式发送。\r\n"
                                              "导入成功后，已自动设置为发送备注方式，请不要更改！"));
    // Long SMS stays ticked, the duplicate check is back, the text sends each row's memo.
    EXPECT_TRUE(Item<QCheckBox>(DLG_Send::IDC_LONG_SMS)->isChecked());
    EXPECT_TRUE(Item<QCheckBox>(DLG_Send::IDC_DUPLICATES)->isChecked());
    // The old text is gone. The placeholder stands for the memo of each row, which is why the
    // message asks the user not to change it.
    EXPECT_EQ(list->MessageText(), QStringLiteral("\"%Memo%\""));
}

TEST_F(QuoteImportList, CancelPutsBothBoxesBack)
{
    // Both starting states are needed: from false, the box must be cleared again after the import
    // ticked it; from true, it must not be cleared blindly.
    for (bool longSms : {false, true}) {
        Item<QCheckBox>(DLG_Send::IDC_LONG_SMS)->setChecked(longSms);
        Item<QCheckBox>(DLG_Send::IDC_DUPLICATES)->setChecked(true);
        list->SetMessageText(QStringLiteral("原文"));
        // A new script for each pass, so Handled counts one dialog and not the sum of both.
        sendlisttest::ModalScript script;
        script.Then([](QDialog* dialog) { sendlisttest::Click(dialog, platform::IDCANCEL); });
        list->OnCommand(DLG_Send::ID_QUOTE_IMPORT);
        EXPECT_EQ(script.Handled(), 1);
        EXPECT_EQ(Item<QCheckBox>(DLG_Send::IDC_LONG_SMS)->isChecked(), longSms);
        EXPECT_TRUE(Item<QCheckBox>(DLG_Send::IDC_DUPLICATES)->isChecked());
        // The text is replaced only by an import that went through, so after a cancel the user's
        // own text is still there.
        EXPECT_EQ(list->MessageText(), QStringLiteral("原文"));
        EXPECT_EQ(list->RowCount(), 0);
    }
}

// Tests the dialog by itself, without a send list behind it. What the list would receive goes to a
// sink or is not asked for.
class QuoteDialog : public testing::Test {
protected:
    // Message boxes and file dialogs are recorded instead of shown, since nobody could answer
    // them. The reset drops prompts and queued paths left by an earlier test. The dialog is a
    // member, so it has been built before this runs.
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
    }
    // Most lookups are for edits, so QLineEdit is the default and other controls name their type.
    template <typename T = QLineEdit>
    T* Item(int id) const
    {
        return platform::GetDlgItem<T>(&dialog, id);
    }
    // Mutable because Item is const but has to pass a non-const pointer to the dialog.
    mutable DLG_User_Inport_LT dialog;
};

TEST_F(QuoteDialog, RefusalsComeInOrderAndKeepTheDialogOpen)
{
    const QString book = quotefix::MakePriceBook();
    // One byte below the limit of 1000. The file can be opened, so it is refused for its length
    // alone.
    const QString positions = quotefix::MakePositionFile(quotefix::kSectionA, 999);
    const QString users = quotefix::WriteAnsi(QStringLiteral("users.txt"), QStringLiteral("张三 13800138000 A"));
    const QString missing = testenv::Path(QStringLiteral("none.xls"));
    int rows = 0;
    // Counts the rows handed out. A refused import must not deliver part of its customers.
    dialog.SetRecipientSink([&](const RecipientRecord&, int) { ++rows; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // An edit of 0 changes nothing before the press; focus is the edit that must hold the focus
    // after the refusal.
    struct Step {
        int edit;
        QString path;
        const char16_t* text;
        int focus;
    };
    // Each step fills one more edit (or mends one) and meets the next refusal.
    const Step steps[] = {
        {0, {}, u"请选择价格表，否则无法正常导入！", DLG_User_Inport_LT::IDC_PRICE_FILE},
        {DLG_User_Inport_LT::IDC_PRICE_FILE, missing, u"请选择配置文件，否则无法正常导入！", DLG_User_Inport_LT::IDC_POSITION_FILE},
        {DLG_User_Inport_LT::IDC_POSITION_FILE, positions, u"请选择用户文件，否则无法正常导入！", DLG_User_Inport_LT::IDC_USER_FILE},
        {DLG_User_Inport_LT::IDC_USER_FILE, missing, u"打开价格表错误，请检查是否正确或者已加密码。", DLG_User_Inport_LT::IDC_PRICE_FILE},
        {DLG_User_Inport_LT::IDC_PRICE_FILE, book, u"打开用户表错误，请检查是否正确。", DLG_User_Inport_LT::IDC_USER_FILE},
        {DLG_User_Inport_LT::IDC_USER_FILE, users, u"配置文件内容过少，请检查是否正确。", DLG_User_Inport_LT::IDC_POSITION_FILE},
        {DLG_User_Inport_LT::IDC_POSITION_FILE, missing, u"打开配置文件错误，请检查是否正确。", DLG_User_Inport_LT::IDC_POSITION_FILE},
    };
    // The edits keep their texts from step to step. The missing price file set in the second step
    // is not reported until the fourth, because empty edits are refused before a file is opened.
    // The short position file comes to light in the sixth, after the price and user files could be
    // read.
    for (const Step& step : steps) {
        if (step.edit)
            Item(step.edit)->setText(step.path);
        // The focus is first put on an edit other than the expected one. If it already stood
        // there, the check below would pass without the refusal moving it.
        Item(DLG_User_Inport_LT::IDC_USER_FILE)->setFocus();
        if (step.focus == DLG_User_Inport_LT::IDC_USER_FILE)
            Item(DLG_User_Inport_LT::IDC_PRICE_FILE)->setFocus();
        // Forgets the prompt of the step before, so that exactly one is expected each time.
        Prompts::ResetScript();
        sendlisttest::Click(&dialog, platform::IDOK);
        const auto prompts = Prompts::Recorded();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].text, QString::fromUtf16(step.text));
        EXPECT_EQ(prompts[0].caption, QStringLiteral("错误"));
        // Compares the icon bits alone and leaves the buttons of the box open.
        EXPECT_EQ(prompts[0].type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
        EXPECT_EQ(dialog.focusWidget(), Item(step.focus)) << prompts[0].text.toStdString();
        EXPECT_TRUE(dialog.isVisible());
    }
    EXPECT_EQ(rows, 0);
}

TEST_F(QuoteDialog, BrowseButtonsFillTheirEdits)
{
    struct Case {
        // The button pressed and the edit that must receive its path. The three texts are compared
        // with what the file dialog was asked to show.
        int button, edit;
        const char16_t *title, *start, *filter;
    };
    // A filter is a row of labels and patterns parted by | and closed by ||. The texts are
    // compared exactly, down to the ";" after *.* in two of them.
    const Case cases[] = {
        {DLG_User_Inport_LT::IDC_PRICE_BROWSE, DLG_User_Inport_LT::IDC_PRICE_FILE, u"打开价格文件", u"",
         u"Excel 文件 (*.xls;*.xlsx)|*.xls;*.xlsx|所有文件 (*.*)|*.*||"},
        {DLG_User_Inport_LT::IDC_POSITION_BROWSE, DLG_User_Inport_LT::IDC_POSITION_FILE, u"打开配置文件", u"*.ini",
         u"Ini 文件 (*.ini)|*.ini|所有文件 (*.*)|*.*;||"},
        {DLG_User_Inport_LT::IDC_USER_BROWSE, DLG_User_Inport_LT::IDC_USER_FILE, u"打开用户文件", u"*.txt",
         u"TXT 文件 (*.txt)|*.txt|所有文件 (*.*)|*.*;||"},
    };
    for (const Case& c : cases) {
        Prompts::ResetScript();
        // The queued path is the answer the next file dialog gives.
        Prompts::QueuePath(QStringLiteral("/data/选中的文件"));
        Item<QAbstractButton>(c.button)->click();
        EXPECT_EQ(Item(c.edit)->text(), QStringLiteral("/data/选中的文件"));
        Prompts::QueuePath(QString());   // cancelled: the edit keeps its text
        Item<QAbstractButton>(c.button)->click();
        EXPECT_EQ(Item(c.edit)->text(), QStringLiteral("/data/选中的文件"));
        const auto prompts = Prompts::Recorded();
        // The chosen and the cancelled call each leave a record. The first is enough for the
        // texts, as both come from the same button.
        ASSERT_EQ(prompts.size(), 2);
        EXPECT_EQ(prompts[0].kind, platform::PromptKind::OpenFile);
        EXPECT_EQ(prompts[0].caption, QString::fromUtf16(c.title));
        EXPECT_EQ(prompts[0].text, QString::fromUtf16(c.start));
        EXPECT_EQ(prompts[0].filter, QString::fromUtf16(c.filter));
    }
    // Nothing has touched the box, so this is its state in a new dialog.
    EXPECT_FALSE(Item<QCheckBox>(DLG_User_Inport_LT::IDC_WITH_CHANGE)->isChecked());
}

TEST_F(QuoteDialog, Screenshot)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // Without a directory the test is skipped, not failed, so ordinary runs write no picture.
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    // The paths need not exist, since the import is never started and the edits merely show them.
    Item(DLG_User_Inport_LT::IDC_PRICE_FILE)->setText(QStringLiteral("/home/用户/报价/钢材报价表.xls"));
    Item(DLG_User_Inport_LT::IDC_POSITION_FILE)->setText(QStringLiteral("/home/用户/报价/报价定位.ini"));
    Item(DLG_User_Inport_LT::IDC_USER_FILE)->setText(QStringLiteral("/home/用户/报价/客户名单.txt"));
    Item<QCheckBox>(DLG_User_Inport_LT::IDC_WITH_CHANGE)->setChecked(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.grab().save(dir + QStringLiteral("/quote-import.png"));
}

}  // namespace
