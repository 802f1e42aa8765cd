// The member page and its editor: the list of a group with its columns, the whole-book mode's
// refusals, the row menu with the contact log, add mode storing and keeping fields, find mode
// over the whole book, and an import through the wizard into the shown group.
#include "groups/GroupTestUtil.h"
#include "transfer/ui/ImportTestUtil.h"

#include "books/customer/SAddress.h"
#include "books/customer/ui/CFSAddress.h"
#include "books/customer/ui/DLG_User_LogCommand.h"
#include "books/customer/ui/DLG_User_ModifyS.h"
#include "books/server/ui/DLG_User_Log.h"
#include "books/ui/EditorFields.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/WindowMessages.h"
#include "platform/ui/TextLimit.h"
#include "shell/sendlist/UserDragMime.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "shell/session/ui/FuncView.h"
#include "transfer/import/ui/DLG_User_InportP2.h"
#include "ui/NextModal.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDrag>
#include <QMimeData>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using platform::Prompts;

namespace {

// Runs the member page and the dialogs it opens against a book with two groups: two members in "("
// and one in ")". A test shows a group, registers a handler for the next modal dialog, and then
// issues the command that opens it; the handler fills in and closes the dialog before the command
// returns. Results are read from the list's cells, and several tests call OnRefresh and look
// again, to tell what was stored from what was only changed on screen.
class MemberPage : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        books.Group("saddress", QStringLiteral("("), QStringLiteral("金卡"), 1);
        books.Group("saddress", QStringLiteral(")"), QStringLiteral("银卡"), 2);
        page = std::make_unique<CFSAddress>();
        page->SetDatabase(&books.db);
        // The quote and the percent sign in the second name are there for the SQL: an unescaped
        // quote would end a string early, and a percent sign would act as a wildcard in a search.
        for (const auto& [code, name, mobile] :
             {std::tuple{"(", u"张三", "13800000001"}, std::tuple{"(", u"O'Neil 100%", "13800000002"},
              std::tuple{")", u"李四", "13800000003"}}) {
            // InDate is not filled in after this, which is why the joining date column stays empty
            // in the list.
            SAddressRecord s = custbook::EmptySAddress();
            shell::SetWide(s.UserType, u"1");
            shell::SetWide(s.GroupID, QString::fromLatin1(code));
            shell::SetWide(s.Name, QStringView(name));
            shell::SetWide(s.Mobile, QString::fromLatin1(mobile));
            shell::SetWide(s.BH, u"B01");
            s.OutDate.wYear = 2030;
            s.OutDate.wMonth = 6;
            s.OutDate.wDay = 30;
            // A fatal failure in SetUp keeps the test body from running, so no test starts with
            // only part of the members.
            ASSERT_TRUE(page->InsertContact(s, false));
        }
    }
    void TearDown() override { Prompts::ResetScript(); }

    // Returns the cells from top to bottom, so one comparison checks the number of rows, their
    // order and their text. An empty list gives an empty result.
    QStringList Column(int column)
    {
        QStringList cells;
        for (int row = 0; row < page->List()->GetItemCount(); ++row)
            cells << page->List()->GetItemText(row, column);
        return cells;
    }
    QStringList Names() { return Column(2); }
    // Turns a menu into a list that can be compared at once: a separator becomes "-", and a
    // command that cannot be chosen gets "(灰)" after its text, so " 删 除 " reads " 删 除 (灰)".
    static QStringList MenuTexts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(灰)")));
        return texts;
    }
    // Saves a picture only when the variable names a folder. A failed save is ignored, so pictures
    // do not affect a test's result.
    void Shot(QWidget* w, const char* name)
    {
        if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
            w->grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QLatin1Char('/') + QLatin1String(name));
    }

    // Declared before the page, which is given the address of books.db: members are destroyed in
    // reverse order, so the page goes first while the database still exists.
    grouptest::Books books;
    // Held by pointer so that a test can destroy the page early and see what the rest does without
    // it.
    std::unique_ptr<CFSAddress> page;
};

TEST_F(MemberPage, ListsAGroupWithItsColumnsAndMenu)
{
    ASSERT_TRUE(page->ShowGroup(1));
    EXPECT_EQ(page->List()->GetColumnCount(), 15);
    // Members come in the order they were stored, and 李四 is absent because his code is ")".
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("张三"), QStringLiteral("O'Neil 100%")}));
    EXPECT_EQ(page->List()->GetItemText(0, 1), QStringLiteral("B01"));
    EXPECT_EQ(page->List()->GetItemText(0, 6), QString());                       // 入会日期
    EXPECT_EQ(page->List()->GetItemText(0, 7), QStringLiteral("2030.06.30"));    // 截止日期
    EXPECT_EQ(page->List()->GetItemText(0, custbook::kMemberMobileColumn), QStringLiteral("13800000001"));
    EXPECT_EQ(page->GroupPath(), QStringLiteral("客户通讯录\\金卡"));

    // The caller owns the menu that BuildContextMenu returns.
    std::unique_ptr<QMenu> menu(page->BuildContextMenu());
    ASSERT_TRUE(menu);
    // No row is selected and nothing has been copied, so the commands that need a member or a
    // filled clipboard are grey, while adding, finding, import, export and refresh can be chosen.
    EXPECT_EQ(MenuTexts(menu.get()),
              (QStringList{QStringLiteral(" 添加用户 "), QStringLiteral(" 添加用户组 "), QStringLiteral("-"),
                           QStringLiteral(" 修 改 (灰)"), QStringLiteral(" 删 除 (灰)"), QStringLiteral(" 发送短信 (灰)"),
                           QStringLiteral("-"), QStringLiteral(" 复 制 (灰)"), QStringLiteral(" 剪 切 (灰)"),
                           QStringLiteral(" 粘 贴 (灰)"), QStringLiteral("-"), QStringLiteral(" 查找... "),
                           QStringLiteral("-"), QStringLiteral(" 收发日志... (灰)"), QStringLiteral("-"),
                           QStringLiteral(" 导入通讯录 "), QStringLiteral(" 导出通讯录 "), QStringLiteral("-"),
                           QStringLiteral(" 刷 新 ")}));
    // The contact log takes the mobile of the first selected row.
    page->List()->SelectItem(1);
    EXPECT_EQ(custbook::FirstSelectedText(page->List(), custbook::kMemberMobileColumn), QStringLiteral("13800000002"));
    // A new menu is built to pick up the selection made since the first one.
    menu.reset(page->BuildContextMenu());
    EXPECT_TRUE(MenuTexts(menu.get()).contains(QStringLiteral(" 收发日志... ")));

    // The size is fixed and pending events are handled first, so that the picture shows a page
    // that is laid out.
    page->resize(900, 240);
    page->show();
    QCoreApplication::processEvents();
    Shot(page.get(), "member_page.png");
}

TEST_F(MemberPage, WholeBookFindRefusesAddCopyPasteAndImport)
{
    page->ShowGroup(1);
    page->List()->SelectItem(0);
    // This copy of 张三 is made before the whole-book mode starts and must survive the refused cut
    // further down, until OnPaste uses it.
    page->OnCopy(false);
    ASSERT_EQ(page->ClipboardCount(), 1);

    // Find over the whole book through the editor: a quote and a percent sign match literally.
    testui::OnNextModal([](QDialog* d) {
        auto* editor = qobject_cast<DLG_User_ModifyS*>(d);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("客户通讯录用户信息"));
        EXPECT_FALSE(platform::GetDlgItem<QLineEdit>(editor, DLG_User_ModifyS::IDC_PATH)->isVisible());
        // The leading O is left out on purpose: the name has to be found by a part of it, not just
        // by its beginning.
        editor->Edit(DLG_User_ModifyS::IDC_NAME)->setText(QStringLiteral("'Neil 100%"));
        platform::GetDlgItem<QRadioButton>(editor, DLG_User_ModifyS::IDC_WHOLE_BOOK)->setChecked(true);
        if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
            editor->grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QStringLiteral("/member_editor_find.png"));
        editor->accept();
    });
    // Group 2 is shown while the wanted member is in group 1, so a hit proves that the search went
    // beyond the shown group.
    page->ShowGroup(2);
    page->OnCommand(CFSAddress::ID_FIND);
    EXPECT_TRUE(page->IsWholeBook());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("O'Neil 100%")});
    EXPECT_TRUE(Prompts::Recorded().isEmpty());

    // With rows selected and 张三 on the clipboard, copy, cut and paste would otherwise be
    // available; only the whole-book mode can make them grey here.
    page->List()->SelectAll();
    std::unique_ptr<QMenu> menu(page->BuildContextMenu());
    for (const QString& refused : {QStringLiteral(" 添加用户 "), QStringLiteral(" 添加用户组 "), QStringLiteral(" 复 制 "),
                                   QStringLiteral(" 剪 切 "), QStringLiteral(" 粘 贴 "), QStringLiteral(" 导入通讯录 ")})
        EXPECT_TRUE(MenuTexts(menu.get()).contains(refused + QStringLiteral("(灰)"))) << refused.toStdString();
    // The commands themselves refuse too: no dialog comes up, nothing is pasted.
    for (int id : {int(CFSAddress::ID_ADD), int(CFSAddress::ID_ADD_GROUP), int(CFSAddress::ID_IMPORT),
                   int(CFSAddress::ID_PASTE)}) {
        // Names the command in a failure message, as the four share one line of code.
        SCOPED_TRACE(id);
        page->OnCommand(id);  // a dialog opening here fails the test
    }
    // The table holds the groups as well as the members: 2 groups and 3 members make 5, so the
    // refused paste added no row.
    EXPECT_EQ(books.Rows("saddress").size(), 5);
    page->OnCommand(CFSAddress::ID_CUT);   // refused: the earlier copy stays, no cut is marked
    // The refresh leaves the whole-book result and returns to group 2; until then pasting is
    // refused.
    page->OnRefresh();
    page->OnPaste();                        // back in group 2: the copy of 张三 arrives
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("李四"), QStringLiteral("张三")}));

    // Nothing found: the user is told.
    testui::OnNextModal([](QDialog* d) {
        // As a wildcard this would match everyone. Taken literally it occurs only in O'Neil 100%,
        // who is in group 1, so a search within group 2 finds nobody.
        static_cast<DLG_User_ModifyS*>(d)->Edit(DLG_User_ModifyS::IDC_NAME)->setText(QStringLiteral("%"));
        static_cast<DLG_User_ModifyS*>(d)->accept();
    });
    page->OnRefresh();
    page->OnFind();
    // This is the first prompt of the whole test, so the refused commands above stayed silent.
    EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("对不起，没有找到相应的记录，请重新查询！"));
}

TEST_F(MemberPage, ContactLogShowsTheMessagesOfTheSelectedMobile)
{
    // SetUp does not create the message log, so the test makes it from the program's own schema.
    ASSERT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("smslog")))));
    // Two messages go to O'Neil's number and one to 张三's: an unfiltered log would show 3 instead
    // of 2.
    for (const char* number : {"13800000002", "13800000002", "13800000001"})
        ASSERT_TRUE(books.Run(QStringLiteral("insert into smslog (SendID, RecvNum, Msg, Status, SubTime) "
                                             "values (1, ?, 'hi', 1, '2024-01-01 08:00:00')"),
                              {CAdoVariant(number)}));
    page->ShowGroup(1);
    // The result is optional: without a selected row there is no value, which differs from a row
    // whose cell is empty.
    EXPECT_FALSE(custbook::FirstSelectedText(page->List(), custbook::kMemberMobileColumn));   // nothing to open
    page->List()->SelectItem(1);
    // Starts at -1 so that a log that never opened is not mistaken for one with no messages.
    int sent = -1;
    testui::OnNextModal([&sent](QDialog* d) {
        auto* log = qobject_cast<DLG_User_Log*>(d);
        ASSERT_TRUE(log);
        sent = log->SentList()->GetItemCount();
        log->accept();
    });
    page->OnCommand(CFSAddress::ID_CONTACT_LOG);
    EXPECT_EQ(sent, 2);

    // The car-owner book's second log reads " 收发日志... " while it cannot be chosen.
    QMenu menu;
    for (const bool enabled : {true, false}) {
        const QAction* a = custbook::AddContactLogCommand(&menu, QStringLiteral(" 收发日志2... "),
                                                          QStringLiteral(" 收发日志... "), 1267, enabled, [](int) {});
        EXPECT_EQ(a->text(), enabled ? QStringLiteral(" 收发日志2... ") : QStringLiteral(" 收发日志... "));
    }
}

TEST_F(MemberPage, EditorAddsKeepingTheSharedFields)
{
    page->ShowGroup(2);
    // The blank record carries the code ")" of the group the page shows; the new members are
    // expected in that group's list.
    SAddressRecord s = custbook::EmptySAddress();
    shell::SetWide(s.UserType, u"1");
    shell::SetWide(s.GroupID, u")");
    DLG_User_ModifyS dialog(page.get());
    dialog.SetContact(s, page->GroupPath(), true, false);
    dialog.show();
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(&dialog, DLG_User_ModifyS::IDC_PATH)->text(), QStringLiteral("客户通讯录\\银卡"));
    // The fields hold what the record can: 电话 31, Email and 地址 47 characters.
    EXPECT_EQ(platform::TextLimitOf(dialog.Edit(DLG_User_ModifyS::IDC_TEL)), 31);
    EXPECT_EQ(platform::TextLimitOf(dialog.Edit(DLG_User_ModifyS::IDC_EMAIL)), 47);
    EXPECT_EQ(platform::TextLimitOf(dialog.Edit(DLG_User_ModifyS::IDC_ADDR)), 47);

    // A refusal leaves the dialog usable, so the same object is filled in and accepted again
    // below.
    dialog.accept();   // no name
    EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("用户姓名不能为空，请重新输入!"));
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("错误"));

    dialog.Edit(DLG_User_ModifyS::IDC_BH)->setText(QStringLiteral("B77"));
    dialog.Edit(DLG_User_ModifyS::IDC_NAME)->setText(QStringLiteral("王五"));
    dialog.Edit(DLG_User_ModifyS::IDC_NICKNAME)->setText(QStringLiteral("老王"));
    dialog.Edit(DLG_User_ModifyS::IDC_MOBILE)->setText(QStringLiteral("13800000003"));
    dialog.Edit(DLG_User_ModifyS::IDC_YWY)->setText(QStringLiteral("赵六"));
    dialog.Edit(DLG_User_ModifyS::IDC_PRICE)->setText(QStringLiteral("500"));
    // Entry 2 is 女, as the sex column shows after storing.
    dialog.SexList()->setCurrentIndex(2);
    dialog.Date(DLG_User_ModifyS::IDC_BIRTHDAY)->setDate(QDate(1990, 1, 2));
    dialog.Date(DLG_User_ModifyS::IDC_IN_DATE)->setDate(QDate(2024, 3, 4));
    Shot(&dialog, "member_editor_add.png");
    Prompts::ResetScript();
    // The answer is queued before accept(), since the question is both asked and answered inside
    // that call.
    Prompts::QueueAnswer(platform::IDNO);   // the mobile is 李四's
    dialog.accept();
    EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("此手机号码已有记录，是否继续？"));
    // After No only 李四 is listed, and the fields keep what was typed: the next accept() stores 王五
    // without anything being entered again.
    EXPECT_EQ(page->List()->GetItemCount(), 1);
    Prompts::QueueAnswer(platform::IDYES);
    dialog.accept();
    ASSERT_EQ(page->List()->GetItemCount(), 2);
    EXPECT_EQ(page->List()->GetItemText(1, 2), QStringLiteral("王五"));
    EXPECT_EQ(page->List()->GetItemText(1, 4), QStringLiteral("女"));
    EXPECT_EQ(page->List()->GetItemText(1, 6), QStringLiteral("2024.03.04"));
    EXPECT_TRUE(dialog.isVisible());
    // Name, mobile and the dates are cleared; number, nickname, sex, salesperson and amount stay.
    EXPECT_TRUE(dialog.Edit(DLG_User_ModifyS::IDC_NAME)->text().isEmpty());
    EXPECT_TRUE(dialog.Edit(DLG_User_ModifyS::IDC_MOBILE)->text().isEmpty());
    // OptionalDate gives year 0 for a field without a date, so this tells a cleared date from one
    // set back to some default day.
    EXPECT_EQ(books::OptionalDate(dialog.Date(DLG_User_ModifyS::IDC_BIRTHDAY)).wYear, 0);
    EXPECT_EQ(books::OptionalDate(dialog.Date(DLG_User_ModifyS::IDC_IN_DATE)).wYear, 0);
    EXPECT_EQ(dialog.Edit(DLG_User_ModifyS::IDC_BH)->text(), QStringLiteral("B77"));
    EXPECT_EQ(dialog.Edit(DLG_User_ModifyS::IDC_NICKNAME)->text(), QStringLiteral("老王"));
    EXPECT_EQ(dialog.Edit(DLG_User_ModifyS::IDC_YWY)->text(), QStringLiteral("赵六"));
    EXPECT_EQ(dialog.Edit(DLG_User_ModifyS::IDC_PRICE)->text(), QStringLiteral("500"));
    EXPECT_EQ(dialog.SexList()->currentIndex(), 2);

    // The next member: no question for a new mobile; the kept fields are stored with it.
    Prompts::ResetScript();
    dialog.Edit(DLG_User_ModifyS::IDC_NAME)->setText(QStringLiteral("王七"));
    // The mobile was cleared and is not filled in again, so there is no number here that another
    // member could already have.
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    // Rereads the group, so the names and kept fields checked next come from the book and not from
    // cells the dialog had put in the list.
    page->OnRefresh();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("李四"), QStringLiteral("王五"), QStringLiteral("王七")}));
    EXPECT_EQ(page->List()->GetItemText(2, 1), QStringLiteral("B77"));
    EXPECT_EQ(page->List()->GetItemText(2, 5), QString());
}

TEST_F(MemberPage, TheTreesAddCommandsReachThePage)
{
    CFuncView tree;
    page->AttachTree(&tree);
    page->ShowGroup(1);
    testui::OnNextModal([](QDialog* d) {
        auto* editor = qobject_cast<DLG_User_ModifyS*>(d);
        ASSERT_TRUE(editor);
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(editor, DLG_User_ModifyS::IDC_PATH)->text(),
                  QStringLiteral("客户通讯录\\金卡"));
        editor->Edit(DLG_User_ModifyS::IDC_NAME)->setText(QStringLiteral("孙八"));
        editor->accept();   // stored; add mode stays open
        // In add mode accept() leaves the editor open, so it has to be closed here, or RunCommand
        // below would not return.
        editor->reject();
    });
    EXPECT_TRUE(tree.RunCommand(CFSAddress::ID_ADD));
    // The new row must be there as soon as the command returns; the second look, after the
    // refresh, shows that it was stored too.
    EXPECT_EQ(Names().last(), QStringLiteral("孙八"));
    page->OnRefresh();
    EXPECT_EQ(Names().last(), QStringLiteral("孙八"));
    page.reset();
    // The tree still reports the command as handled, but its handler must notice that the page was
    // destroyed instead of calling into it.
    EXPECT_TRUE(tree.RunCommand(CFSAddress::ID_ADD));   // the page is gone: nothing happens
}

TEST_F(MemberPage, DragCarriesTheSelectedMembersThatStillExist)
{
    page->ShowGroup(1);
    page->List()->SelectAll();
    // The row is deleted behind the page's back: the list still shows and selects 张三, so a drag
    // built from the cells alone would carry him along.
    ASSERT_TRUE(books.Run(QStringLiteral("delete from saddress where Name='张三'")));
    // Stays without a value if no drag starts or its data cannot be decoded, which an empty vector
    // could not express.
    std::optional<std::vector<RecipientRecord>> dragged;
    // Stands in for the real drag loop, which would wait for the mouse. The data is decoded inside
    // the call, while the drag object exists.
    SetUserDragLoop([&](QDrag& drag) {
        dragged = DecodeUserDragData(drag.mimeData()->data(kUserDragMimeType));
        return Qt::CopyAction;
    });
    platform::SendMessage(page.get(), WM_LIST_BEGINDRAG);
    // The handler refers to the local variable above, so it must be removed before the test ends,
    // or a later drag would write to a variable that is gone.
    SetUserDragLoop({});
    ASSERT_TRUE(dragged);
    ASSERT_EQ(dragged->size(), 1u);
    EXPECT_EQ(shell::GetWide((*dragged)[0].Name), QStringLiteral("O'Neil 100%"));
    EXPECT_EQ(shell::GetWide((*dragged)[0].Mobile), QStringLiteral("13800000002"));
}

TEST_F(MemberPage, ChangeRewritesTheRowAndItsCells)
{
    page->ShowGroup(1);
    page->List()->SelectItem(1);
    testui::OnNextModal([](QDialog* d) {
        auto* editor = qobject_cast<DLG_User_ModifyS*>(d);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->Edit(DLG_User_ModifyS::IDC_NAME)->text(), QStringLiteral("O'Neil 100%"));
        editor->Edit(DLG_User_ModifyS::IDC_EMAIL)->setText(QStringLiteral("o@example.com"));
        editor->Date(DLG_User_ModifyS::IDC_OUT_DATE)->setDate(QDate(2031, 1, 1));
        // When a member is changed, accept() also closes the editor, so no reject() is needed as
        // it is in add mode.
        editor->accept();
    });
    page->OnCommand(CFSAddress::ID_MODIFY);
    // First the cells are checked as the command left them, then again after OnRefresh, which
    // shows that the row in the book was changed too.
    EXPECT_EQ(page->List()->GetItemText(1, 10), QStringLiteral("o@example.com"));
    EXPECT_EQ(page->List()->GetItemText(1, 7), QStringLiteral("2031.01.01"));
    page->OnRefresh();
    EXPECT_EQ(page->List()->GetItemText(1, 10), QStringLiteral("o@example.com"));
    EXPECT_EQ(page->List()->GetItemText(1, 7), QStringLiteral("2031.01.01"));
}

TEST_F(MemberPage, WizardImportGoesIntoTheShownGroup)
{
    page->ShowGroup(2);
    const QString path = testenv::Path(QStringLiteral("members.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is written in the ANSI code page. The first date has no leading zeros and the
        // second line ends with an empty one, so both forms go through the import.
        file.write(platform::ToAnsi(QStringLiteral("M01,赵一,13900000001,2008.5.1\r\nM02,钱二,13900000002,\r\n")));
    }
    testui::OnNextModal([&](QDialog* d) {
        auto* wizard = qobject_cast<DLG_User_InportP2*>(d);
        ASSERT_TRUE(wizard);
        // The file is loaded first, because the assignments below refer to its columns.
        ASSERT_TRUE(wizard->PreviewFile(path));
        // The first number is the file's column, the second the position in the list of import
        // fields, which is not the page's column: the joining date is field 5 but stands in column
        // 6.
        importtest::Assign(*wizard, 0, 0);    // 客户编号
        importtest::Assign(*wizard, 1, 1);    // 姓 名
        importtest::Assign(*wizard, 2, 8);    // 手机号码
        importtest::Assign(*wizard, 3, 5);    // 入会日期
        EXPECT_EQ(wizard->HeaderText(1), QStringLiteral("姓 名"));
        wizard->accept();
    });
    page->OnCommand(CFSAddress::ID_IMPORT);
    // The new members follow 李四 in the order of the file, and the empty date did not keep 钱二 out.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("李四"), QStringLiteral("赵一"), QStringLiteral("钱二")}));
    EXPECT_EQ(page->List()->GetItemText(1, 1), QStringLiteral("M01"));
    // The file's 2008.5.1 is read as a date and shown with two digits for month and day.
    EXPECT_EQ(page->List()->GetItemText(1, 6), QStringLiteral("2008.05.01"));
    EXPECT_EQ(page->List()->GetItemText(2, custbook::kMemberMobileColumn), QStringLiteral("13900000002"));
    EXPECT_EQ(custbook::MemberImportFields().size(), 14u);
}

}  // namespace
