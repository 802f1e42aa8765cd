// The import wizard on workbooks made here: the sheet chooser, the preview with lettered
// headers, and the run into the personal book and the SMS send list, for .xlsx and .xls alike.
#include "books/ui/BookTestUtil.h"
#include "transfer/ui/ImportTestUtil.h"
#include "workbook/BookFixtures.h"

#include "books/ui/CFPAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "transfer/import/ui/DLG_User_InportP2.h"
#include "transfer/workbook/ui/DLG_SelSheet.h"
#include "ui/NextModal.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

using platform::Prompts;

namespace {

using importtest::Assign;
using importtest::BookFields;

// Header texts are taken as the wizard gives them, with their padding: column 0 is compared as
// five spaces and then "A", so a change in the padding fails a test too.
QStringList Headers(const DLG_User_InportP2& wizard)
{
    QStringList headers;
    for (int c = 0; c < wizard.List()->columnCount(); ++c)
        headers << wizard.HeaderText(c);
    return headers;
}

// A cell without an item is read as an empty string, so the result has as many entries as the list
// has columns and a blank cell keeps its place in the comparison.
QStringList PreviewRow(const DLG_User_InportP2& wizard, int row)
{
    QStringList cells;
    for (int c = 0; c < wizard.List()->columnCount(); ++c) {
        const QTableWidgetItem* item = wizard.List()->item(row, c);
        cells << (item ? item->text() : QString());
    }
    return cells;
}

QStringList ChooserRows(DLG_SelSheet* chooser)
{
    QStringList names;
    for (int r = 0; r < chooser->List()->GetItemCount(); ++r)
        names << chooser->List()->GetItemText(r, 0);
    return names;
}

// One "caption:text" entry for each recorded prompt, oldest first. Tests that compare the whole
// list call Prompts::ResetScript() beforehand, so that prompts from earlier steps are not in it.
QStringList Messages()
{
    QStringList texts;
    for (const auto& p : Prompts::Recorded())
        texts << p.caption + u':' + p.text;
    return texts;
}

// Takes the place of the SMS send list: the run calls ImportRecipient for a row it imports, and
// the call is kept as text, so that one list comparison checks the number of rows, their order and
// their values.
struct Recorder : IImportSink {
    QStringList calls;
    void ImportRecipient(const RecipientRecord& r, int i) override
    {
        // The index is part of the text, as in "R-1:陈七:13300133000". Name and mobile go in with
        // one two-argument arg() call, so a percent sign in a name is not taken for a place
        // marker.
        calls << QStringLiteral("R%1:%2:%3").arg(i).arg(shell::GetWide(r.Name), shell::GetWide(r.Mobile));
    }
};

class WorkbookImport : public testing::Test {
protected:
    void SetUp() override
    {
        books = bookfix::MakeBooks();
        page = std::make_unique<CFPAddress>();
        page->SetDatabase(&db.db);
    }
    // One string per stored contact, the asked columns joined with "|". An empty column shows as
    // two bars side by side.
    QStringList Rows(const char* columns) { return importtest::StoredContacts(db.db, columns); }
    // Previews `book`, taking sheet `choice` (a row of the chooser) when one is offered; the
    // names the chooser offered go to `offered`.
    bool Preview(DLG_User_InportP2& wizard, const QString& book, int choice, QStringList* offered = nullptr)
    {
        // The handler must be set before PreviewFile, which does not return until the chooser is
        // closed. It captures the parameters by reference, which holds because they live until
        // that call is over.
        testui::OnNextModal([&](QDialog* dialog) {
            auto* chooser = qobject_cast<DLG_SelSheet*>(dialog);
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("选择导入工作区"));
            EXPECT_EQ(chooser->List()->GetColumnTitle(0), QStringLiteral("   工作区名称"));
            // The names are read while the chooser is still open and before the choice is looked
            // at, so a cancelled chooser reports them as well.
            if (offered)
                *offered = ChooserRows(chooser);
            // A negative choice stands for the user cancelling. PreviewFile then returns false,
            // and so does Preview.
            if (choice < 0) {
                chooser->reject();
                return;
            }
            chooser->List()->SelectItem(choice);
            // Pressing the real OK button runs the dialog's own check of the selection, which a
            // direct accept() could pass by.
            platform::GetDlgItem<QPushButton>(chooser, platform::IDOK)->click();
        });
        return wizard.PreviewFile(bookfix::BookPath(book));
    }

    QJsonObject books;
    booktest::Frame frame;
    grouptest::Books db;
    // Declared after db, so it is destroyed first: the page was given a pointer to db.db in SetUp
    // and must not outlive it.
    std::unique_ptr<CFPAddress> page;
};

}  // namespace

// The .xlsx and the .xls book must give the same sheets, preview and stored contacts, so one set
// of expected values serves both passes.
TEST_F(WorkbookImport, SecondSheetIntoThePersonalBook)
{
    const auto fields = BookFields();
    for (const QString& book : {QStringLiteral("main.xlsx"), QStringLiteral("main.xls")}) {
        SCOPED_TRACE(book.toStdString());
        // The database lives for the whole test, not for one pass. Without this the rows of
        // main.xlsx would still be there when those of main.xls are counted.
        db.Run(QStringLiteral("delete from paddress"));
        DLG_User_InportP2 wizard(page.get());
        ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK));
        QStringList offered;
        ASSERT_TRUE(Preview(wizard, book, 1, &offered));
        // The chooser lists the sheets with the first at row 0, so choice 1 is "名单", as the sheet
        // name below confirms.
        EXPECT_EQ(offered, (QStringList{QStringLiteral("客户"), QStringLiteral("名单"), QStringLiteral("备注")}));
        EXPECT_EQ(wizard.SheetName(), QStringLiteral("名单"));
        EXPECT_EQ(wizard.ColumnCount(), 5);
        EXPECT_EQ(Headers(wizard), (QStringList{QStringLiteral("     A"), QStringLiteral("     B"), QStringLiteral("     C"),
                                                QStringLiteral("     D"), QStringLiteral("     E")}));
        EXPECT_EQ(wizard.List()->rowCount(), 5);
        EXPECT_EQ(PreviewRow(wizard, 0), (QStringList{QStringLiteral("张三"), QStringLiteral("13800138000"), QStringLiteral("12.5"),
                                                      QStringLiteral("2024-03-05"), QStringLiteral("男性")}));
        // The preview shows this name on one line, without its line break; the stored contact
        // below still has the break, so the run must not take its values from the preview's text.
        EXPECT_EQ(PreviewRow(wizard, 3)[0], QStringLiteral("多行文本"));
        // Assign takes the sheet column and then the position in the field array: here column 1
        // goes to field 7, the mobile number, and column 2 to field 12, stored in BZ.
        Assign(wizard, 0, 0);
        Assign(wizard, 1, 7);
        Assign(wizard, 2, 12);
        Assign(wizard, 3, 3);
        Assign(wizard, 4, 2);
        wizard.show();
        wizard.accept();
        EXPECT_FALSE(wizard.isVisible());
        // Values change on the way in: "男性" in the sheet is stored as "男", and numbers such as
        // 12.5 arrive as text. substr keeps the ten characters of the date, and a contact without
        // a birthday gives an empty part there.
        EXPECT_EQ(Rows("Name, Mobile, substr(Birthday,1,10), Sex, BZ"),
                  (QStringList{QStringLiteral("张三|13800138000|2024-03-05|男|12.5"),
                               QStringLiteral("李四|13900139000|2024-03-05|女|0.1"),
                               QStringLiteral("王五|13700137000||男|3"),
                               QStringLiteral("多行\n文本|13600136000|1999-12-31||-7.25"),
                               QStringLiteral("赵六|13500135000||女|1234567.891")}));
        // The message goes on with the time the run took, which differs from run to run, so its
        // beginning alone is compared.
        EXPECT_TRUE(Messages().last().startsWith(QStringLiteral("提示:导入成功，共用时")));
        Prompts::ResetScript();
    }
}

// The names and numbers start at the fifth row and the third column. The preview keeps the blank
// space before them, while the run passes on two recipients and no blank rows.
TEST_F(WorkbookImport, DataBelowTheFirstRowReachesTheSendList)
{
    for (const QString& book : {QStringLiteral("c5.xlsx"), QStringLiteral("c5.xls")}) {
        SCOPED_TRACE(book.toStdString());
        // Declared before the wizard, which is given its address, so it is still there when the
        // wizard is destroyed.
        Recorder sink;
        DLG_User_InportP2 wizard(page.get());
        wizard.SetSink(&sink);
        ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("名"), 0), MakeImportField(QStringLiteral("号"), 7)};
        ASSERT_TRUE(wizard.SetFields(fields, 2, IMPORT_SMS_LIST));
        // One sheet: no chooser.
        ASSERT_TRUE(wizard.PreviewFile(bookfix::BookPath(book)));
        EXPECT_EQ(wizard.List()->rowCount(), 6);
        EXPECT_EQ(PreviewRow(wizard, 4), (QStringList{QString(), QString(), QStringLiteral("陈七"), QStringLiteral("13300133000")}));
        // The last argument is the position in `fields`, not the number given to MakeImportField:
        // the mobile field was made with 7 but stands at position 1.
        Assign(wizard, 2, 0);
        Assign(wizard, 3, 1);
        wizard.show();
        wizard.accept();
        EXPECT_EQ(sink.calls, (QStringList{QStringLiteral("R-1:陈七:13300133000"), QStringLiteral("R-1:周八:13200132000")}));
        Prompts::ResetScript();
    }
}

// The run reads a sheet once, and its progress shows "rows/?" until the total is known: the
// size the sheet states, the rows an .xls holds, or, for a sheet that states none (or fewer
// rows than it has), the rows it had once they end. Every text the counter shows is seen.
TEST_F(WorkbookImport, TheProgressShowsATotalOnlyOnceItIsKnown)
{
    bookfix::MakeBooks({QStringLiteral("long")});
    const int rows = bookfix::kLongRows;
    const struct {
        const char* book;
        bool stated;     // the total is known from the first row
        int shortStated; // the rows a sheet states that holds more, shown while the count is below them
    } cases[] = {{"nodim.xlsx", false, 0}, {"underdim.xlsx", false, 5}, {"dim.xlsx", true, 0}, {"long.xls", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        // Clearing the prompts matters for the collector below, which takes texts only while none
        // is recorded: the end message of the previous case would keep `shown` empty.
        Prompts::ResetScript();
        Recorder sink;
        DLG_User_InportP2 wizard(page.get());
        wizard.SetSink(&sink);
        ImportFieldDesc fields[] = {MakeImportField(QStringLiteral("名"), 0), MakeImportField(QStringLiteral("号"), 7)};
        ASSERT_TRUE(wizard.SetFields(fields, 2, IMPORT_SMS_LIST));
        ASSERT_TRUE(wizard.PreviewFile(bookfix::BookPath(QString::fromLatin1(c.book))));
        Assign(wizard, 0, 0);
        Assign(wizard, 1, 1);
        QStringList shown;   // up to the end message
        // Connected before accept(), because the whole run happens inside that call. Texts that
        // come after the end message are left out, so the last entry is the final count of the run
        // itself.
        QObject::connect(wizard.Progress(), &DLG_GetUser::CounterShown, [&](const QString& text) {
            if (Prompts::Recorded().isEmpty())
                shown << text;
        });
        wizard.show();
        wizard.accept();
        // An ASSERT rather than an EXPECT: the next line calls last(), which needs a list that is
        // not empty.
        ASSERT_EQ(sink.calls.size(), rows);
        // The last row's number is 13800000000 plus the row count. That is too large for a 32-bit
        // int, hence the LL.
        EXPECT_EQ(sink.calls.last(), QStringLiteral("R-1:名%1:%2").arg(rows).arg(13800000000LL + rows));
        // Before the first count nothing is known; then a batch of rows at a time: several
        // texts; the last carries the true total.
        ASSERT_GE(shown.size(), 4);
        // The first text is checked by itself because it is "0/?" even for a sheet whose size is
        // stated.
        EXPECT_EQ(shown.first(), QStringLiteral("0/?"));
        // The total shown is one more than the number of rows, here and in the texts before: a
        // sheet that states 5 rows shows "/6".
        EXPECT_EQ(shown.last(), QStringLiteral("%1/%2").arg(rows).arg(rows + 1));
        const QString before = c.stated ? QStringLiteral("/%1").arg(rows + 1) : QStringLiteral("/?");
        for (const QString& text : shown.mid(1, shown.size() - 2)) {
            // How many rows a batch holds depends on the machine's speed: a sheet that states
            // too few rows shows its stated total until the count passes it.
            const bool shortTotal = c.shortStated > 0 && text.endsWith(QStringLiteral("/%1").arg(c.shortStated + 1))
                                    && text.section(QLatin1Char('/'), 0, 0).toInt() <= c.shortStated;
            // For underdim.xlsx "5/6" passes, since its count is not above the 5 stated rows, but
            // "6/6" fails: from there on the text must end in "/?". With shortStated 0 the
            // exception never applies.
            EXPECT_TRUE(text.endsWith(before) || shortTotal) << text.toStdString();
        }
    }
}

// One wizard goes through all the failures after a good preview, so what it still holds afterwards
// shows what a failed preview leaves alone.
TEST_F(WorkbookImport, ChooserAndPreviewFailures)
{
    const auto fields = BookFields();
    DLG_User_InportP2 wizard(page.get());
    ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK));
    ASSERT_TRUE(Preview(wizard, QStringLiteral("main.xlsx"), 1));
    Assign(wizard, 0, 0);

    // Cancelling the chooser changes nothing; a 30-sheet book offers every sheet.
    QStringList offered;
    EXPECT_FALSE(Preview(wizard, QStringLiteral("many.xls"), -1, &offered));
    EXPECT_EQ(offered.size(), 30);
    EXPECT_EQ(offered.last(), QStringLiteral("表30"));
    EXPECT_EQ(wizard.SheetName(), QStringLiteral("名单"));
    // The assignment made before the cancelled preview is still in place: field 0 is taken from
    // column 0.
    EXPECT_EQ(wizard.Field(0).column, 0);
    EXPECT_EQ(wizard.List()->rowCount(), 5);

    // An empty sheet: its message; the list stays.
    Prompts::ResetScript();
    EXPECT_FALSE(Preview(wizard, QStringLiteral("main.xls"), 2));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("错误:没找到任何记录，可能是空文件，请检查!")});
    // Unlike a cancelled chooser, an empty sheet does change the sheet name, although PreviewFile
    // returns false and the five rows of the earlier preview stay in the list.
    EXPECT_EQ(wizard.SheetName(), QStringLiteral("备注"));
    EXPECT_EQ(wizard.List()->rowCount(), 5);

    // Books that cannot be read.
    for (const QString& book : {QStringLiteral("notzip.xlsx"), QStringLiteral("encrypted.xls"), QStringLiteral("dtdbook.xlsx")}) {
        // Cleared for each book, so the comparison also proves that one failure gives exactly one
        // message. All three kinds of unreadable book give the same text with the full path.
        Prompts::ResetScript();
        EXPECT_FALSE(wizard.PreviewFile(bookfix::BookPath(book)));
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("错误:打开文件:%1\n产生错误!").arg(bookfix::BookPath(book))});
    }

    // OK without a chosen row asks for one and keeps the chooser.
    Prompts::ResetScript();
    // The chooser is given a pointer to this list, so the list is declared first and outlives it.
    QStringList names{QStringLiteral("甲"), QStringLiteral("乙")};
    DLG_SelSheet chooser(&wizard);
    chooser.SetSheetNames(&names);
    // exec() blocks until the chooser closes, so both steps run in the handler: OK with nothing
    // selected must leave it visible, then the double click on row 1 closes it as accepted with
    // "乙".
    testui::OnNextModal([&](QDialog*) {
        platform::GetDlgItem<QPushButton>(&chooser, platform::IDOK)->click();
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("提示:请从左边列表选择需要导入数据的工作区！")});
        // The type is a set of flags, so the icon's bits are masked out before the comparison.
        EXPECT_EQ(Prompts::Recorded().last().type & platform::MB_ICONINFORMATION, unsigned(platform::MB_ICONINFORMATION));
        EXPECT_EQ(chooser.List()->View()->verticalHeader()->defaultSectionSize(), DLG_SelSheet::kRowHeight);
        // A double click takes the row.
        chooser.List()->SelectItem(1);
        emit chooser.List()->ItemDoubleClicked(1, 0);
    });
    EXPECT_EQ(chooser.exec(), QDialog::Accepted);
    EXPECT_EQ(chooser.SheetName(), QStringLiteral("乙"));
    EXPECT_EQ(ChooserRows(&chooser), names);
}

// The run opens the workbook again instead of relying on the preview, so a file spoiled in between
// must end it with the open error and no stored contact.
TEST_F(WorkbookImport, ABookThatBreaksBeforeTheRunStopsIt)
{
    const auto fields = BookFields();
    // The damage is done to a copy, so main.xlsx stays readable.
    QFile::copy(bookfix::BookPath(QStringLiteral("main.xlsx")), bookfix::BookPath(QStringLiteral("later.xlsx")));
    DLG_User_InportP2 wizard(page.get());
    ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK));
    ASSERT_TRUE(Preview(wizard, QStringLiteral("later.xlsx"), 1));
    Assign(wizard, 0, 0);
    QFile file(bookfix::BookPath(QStringLiteral("later.xlsx")));
    // The file is replaced after the preview has succeeded and before accept(); earlier, the
    // preview would fail instead of the run.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("gone");
    file.close();
    Prompts::ResetScript();
    wizard.show();
    wizard.accept();
    // The whole list is compared, so a success message after the error would fail the test as
    // well.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("错误:打开文件:%1\n产生错误!").arg(bookfix::BookPath(QStringLiteral("later.xlsx")))});
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(Rows("Name").isEmpty());
}

TEST_F(WorkbookImport, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("PRAVLEN_SHOT_DIR"))
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR is not set";
    const auto fields = BookFields();
    DLG_User_InportP2 wizard(page.get());
    ASSERT_TRUE(wizard.SetFields(fields.data(), 13, IMPORT_PERSONAL_BOOK));
    // Preview() is not used here because the chooser has to be resized and captured while it is
    // open, before OK closes it.
    testui::OnNextModal([&](QDialog* dialog) {
        dialog->resize(260, 240);
        booktest::Shot(dialog, QStringLiteral("workbook_sheet_chooser"));
        qobject_cast<DLG_SelSheet*>(dialog)->List()->SelectItem(1);
        platform::GetDlgItem<QPushButton>(dialog, platform::IDOK)->click();
    });
    ASSERT_TRUE(wizard.PreviewFile(bookfix::BookPath(QStringLiteral("main.xlsx"))));
    Assign(wizard, 0, 0);
    Assign(wizard, 1, 7);
    wizard.resize(640, 420);
    booktest::Shot(&wizard, QStringLiteral("workbook_import_preview"));
}
