// The car-dealer text dialog: an import into the page's group with its report and refresh,
// its refusals, and an export of the group.
#include "groups/GroupTestUtil.h"

#include "books/customer/ui/CFKAddress.h"
#include "books/customer/ui/DLG_User_InportK.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "ui/ModalScript.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using platform::Prompts;

namespace {

// Each test puts one group into a book, binds a CFKAddress page to it and drives DLG_User_InportK
// by filling its fields and calling accept() directly. What the user would be told is read from
// the recorded prompts, the stored members from the page's list or a second connection, and the
// exported text from the file itself. The prompt record is shared by the whole program, so it is
// reset before each step whose check looks at its first entry or its size.
TEST(DealerTextDialog, ImportsIntoTheGroupAndExportsIt)
{
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    grouptest::Books books;
    // Members refer to the group by its code "(" in GroupID, while ShowGroup takes its number,
    // here 1.
    books.Group("kaddress", QStringLiteral("("), QStringLiteral("一店"), 1);
    CFKAddress page;
    page.SetDatabase(&books.db);
    page.ShowGroup(1);

    const QString in = testenv::Path(QStringLiteral("in.txt"));
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The middle line holds nothing but commas: it counts as a line of the file but not as a
        // record, hence 3 lines and 2 records in the report.
        file.write("Alice,13800000001\r\n,,,\r\nBob,13800000002\r\n");
    }
    {
        DLG_User_InportK dialog(&page);
        // The second argument is the direction, not the group: 1 gives the import title here, 0
        // the export title further down.
        dialog.SetTarget(&page, 1);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导入客户资料(*.txt,*.csv)"));
        if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
            dialog.grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QStringLiteral("/dealer_import.png"));
        // Both the fields and the file name are missing now, and the message is about the fields,
        // so that check has to come first.
        dialog.FieldList()->UncheckAll();
        dialog.accept();
        EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("你必须从左边的字段列表中选择一个或多个导入字段。"));
        dialog.FieldList()->CheckAll();
        Prompts::ResetScript();
        dialog.accept();
        EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("你必须输入导入的文件名。"));
        // Name and mobile are the first two rows of the list, in that order.
        dialog.FileEdit()->setText(QStringLiteral("  ") + in + QStringLiteral(" "));
        Prompts::ResetScript();
        dialog.accept();
        ASSERT_EQ(Prompts::Recorded().size(), 1);
        // The field holds the path with blanks around it, yet the report names the bare path, so
        // the dialog must trim it before use.
        EXPECT_EQ(Prompts::Recorded()[0].text,
                  QStringLiteral("导入发送列表成功，具体如下：\n导入文件类型:TXT\n导入记录数:2\n文件总行数:3\n导入文件名:%1").arg(in));
        EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("导入成功"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The test asks for no refresh itself: the dialog has to bring the page's list up to date. The
    // assertion also guards the row numbers used next.
    ASSERT_EQ(page.List()->GetItemCount(), 2);
    EXPECT_EQ(page.List()->GetItemText(1, 1), QStringLiteral("Bob"));
    EXPECT_EQ(page.List()->GetItemText(1, 3), QStringLiteral("13800000002"));

    const QString out = testenv::Path(QStringLiteral("out.txt"));
    DLG_User_InportK dialog(&page);
    // The dialog takes the group to export from the page, which still shows group 1 with the two
    // imported members.
    dialog.SetTarget(&page, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导出客户资料(*.txt , *.csv)"));
    dialog.FieldList()->UncheckAll();
    dialog.FieldList()->SetCheck(1, true);   // 客户手机
    dialog.FileEdit()->setText(out);
    Prompts::ResetScript();
    dialog.accept();
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("导出成功"));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // With one field ticked there is no comma in a line, and the last line ends in CRLF as well.
    EXPECT_EQ(file.readAll(), QByteArray("13800000001\r\n13800000002\r\n"));
    Prompts::ResetScript();
}

// Importing with the duplicate check on asks about a number the group holds in its own
// window; what was read before is committed first, so no transaction is open while it asks.
TEST(DealerTextDialog, ADuplicateIsAskedAboutWithNoTransactionOpen)
{
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    grouptest::Books books;
    books.Group("kaddress", QStringLiteral("("), QStringLiteral("一店"), 1);
    // This number equals the one in the file's second line, so the import meets the duplicate
    // after it has read exactly one new record.
    ASSERT_TRUE(books.Run(QStringLiteral("insert into kaddress (UserID, UserType, GroupID, Name, Mobile) "
                                         "values (2, '1', '(', 'Alice', '13800000001')")));
    CFKAddress page;
    page.SetDatabase(&books.db);
    page.ShowGroup(1);
    const QString in = testenv::Path(QStringLiteral("in.txt"));
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The order matters: Carol gives the import something to commit before the question, and
        // Bob shows that it goes on after the refusal.
        file.write("Carol,13800000003\r\nAlice,13800000001\r\nBob,13800000002\r\n");
    }
    DLG_User_InportK dialog(&page);
    dialog.SetTarget(&page, 1);
    dialog.show();
    dialog.FieldList()->CheckAll();
    dialog.FileEdit()->setText(in);
    QCheckBox* duplicates = nullptr;
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text().contains(QStringLiteral("重复")))
            duplicates = box;
    // The box is looked up by a word in its caption, so a changed caption must stop the test here,
    // before the pointer is used.
    ASSERT_NE(duplicates, nullptr);
    duplicates->setChecked(true);

    // The answer is scripted before accept(), because the question comes up inside that call and
    // has to be closed for the import to go on.
    testui::ModalScript script;
    script.Then([&](QDialog* warning) {
        EXPECT_EQ(CAdoTransaction::OpenOnThisThread(), 0);
        // The record read before the question is in the book already.
        CAdoConnection other;
        // A separate connection does not see another connection's uncommitted rows, so a count of
        // 1 shows that Carol was really committed and not merely inserted.
        ASSERT_TRUE(other.ConnectAccess(books.db.Object()->Path(), QStringLiteral("pw")));
        CAdoRecordSet rs(&other);
        ASSERT_TRUE(rs.Open(QStringLiteral("select count(*) from kaddress where Mobile='13800000003'")));
        QString count;
        rs.GetValueString(0, count);
        EXPECT_EQ(count, QStringLiteral("1"));
        platform::GetDlgItem<QPushButton>(warning, 1)->click();   // not allowed
    });
    dialog.accept();
    // This also proves that the checks inside the handler ran; without a question they would have
    // been skipped silently.
    EXPECT_EQ(script.Handled(), 1);
    EXPECT_EQ(script.Captions().value(0), QStringLiteral("发送列表中有号码重复 [Alice,13800000001]"));
    ASSERT_FALSE(Prompts::Recorded().isEmpty());
    // Three lines less the refused Alice leave 2 records. The report is the last prompt recorded.
    EXPECT_TRUE(Prompts::Recorded().back().text.contains(QStringLiteral("导入记录数:2"))) << Prompts::Recorded().back().text.toStdString();
    Prompts::ResetScript();
}

}  // namespace
