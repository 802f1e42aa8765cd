// The car-owner page and its editor: the list of a group, the row menu, two send entries per
// car, copy and paste (never into the copy's own group), the whole-book view's refusals, the
// wizard's rows, and the editor's add, change and find modes as the user meets them.
#include "groups/GroupTestUtil.h"
#include "ui/NextModal.h"

#include "books/customer/ui/CFCAddress.h"
#include "books/customer/ui/DLG_User_ModifyC.h"
#include "books/ui/EditorFields.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

using platform::Prompts;

namespace {

// Drives the car-owner page and its editor against a scratch database and checks list rows, menu
// texts, send entries and recorded prompts. The fixture fills two groups through the page's own
// insert, and the tests then show a group, select rows and call the handlers directly. Prompts run
// scripted: answers are queued before the call that asks, and the questions are read back from the
// record afterwards. The list is a snapshot, so tests show the group again when they want to see
// what the database holds.
void Shot(QWidget* w, const char* name)
{
    if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
        w->grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QLatin1Char('/') + QLatin1String(name));
}

// Each test gets its own database, two groups and four cars: three cars in group 1 and one in
// group 2. Prompts are static state shared between tests, so the script is reset both before and
// after each one.
class CarOwnerPage : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        // The text code links a contact to its group through GroupID, while the number is what
        // ShowGroup takes. Code "(" is therefore reached with ShowGroup(1) and ")" with
        // ShowGroup(2).
        books.Group("caddress", QStringLiteral("("), QStringLiteral("一店"), 1);
        books.Group("caddress", QStringLiteral(")"), QStringLiteral("二店"), 2);
        page = std::make_unique<CFCAddress>();
        page->SetDatabase(&books.db);
        for (const auto& [code, owner, plate, mobile, mobile2] :
             {std::tuple{"(", u"张三", u"粤A123451", "13800000001", ""},
              std::tuple{"(", u"李四", u"粤A123452", "13800000002", "13900000002"},
              std::tuple{"(", u"王五", u"粤A123453", "13800000003", ""},
              std::tuple{")", u"赵六", u"粤A123454", "13800000004", ""}}) {
            CAddressRecord c = custbook::EmptyCAddress();
            shell::SetWide(c.UserType, u"1");
            shell::SetWide(c.GroupID, QString::fromLatin1(code));
            shell::SetWide(c.Name, QStringView(owner));
            shell::SetWide(c.CarNum, QStringView(plate));
            // The contact person is the owner's name with a prefix, 张三 giving 联张三, so a test can
            // tell which of the two fields a column or an entry was filled from.
            shell::SetWide(c.LXR, QStringLiteral("联") + QString::fromUtf16(owner));
            shell::SetWide(c.Mobile, QString::fromLatin1(mobile));
            shell::SetWide(c.Mobile2, QString::fromLatin1(mobile2));
            shell::SetWide(c.BZ, u"保养");
            ASSERT_TRUE(page->InsertContact(c, false));
        }
    }
    void TearDown() override { Prompts::ResetScript(); }

    // Reads the texts the list shows now, not the database. Column 2 is the owner.
    QStringList Owners(int column = 2)
    {
        QStringList names;
        for (int row = 0; row < page->List()->GetItemCount(); ++row)
            names << page->List()->GetItemText(row, column);
        return names;
    }
    // The menu is built anew on each call because its texts and grey items follow the selection of
    // that moment. The caller owns the menu, hence the unique_ptr.
    QStringList MenuTexts(bool enabledOnly)
    {
        std::unique_ptr<QMenu> menu(page->BuildContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && (!enabledOnly || a->isEnabled()))
                texts << a->text();
        return texts;
    }

    // Declared before the page so that it is destroyed after it: the page keeps working with a
    // pointer to this database.
    grouptest::Books books;
    std::unique_ptr<CFCAddress> page;
};

TEST_F(CarOwnerPage, ListsAGroupWithItsColumnsPathAndMenu)
{
    ASSERT_TRUE(page->ShowGroup(1));
    EXPECT_EQ(Owners(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    EXPECT_EQ(page->List()->GetColumnCount(), 8);
    // Row 1 is 李四, the only car with a second mobile, so column 7 has something to show.
    const QStringList row{page->List()->GetItemText(1, 0), page->List()->GetItemText(1, 1), page->List()->GetItemText(1, 4),
                          page->List()->GetItemText(1, 5), page->List()->GetItemText(1, 7)};
    EXPECT_EQ(row, (QStringList{QStringLiteral("2"), QStringLiteral("粤A123452"), QStringLiteral("联李四"),
                                QStringLiteral("13800000002"), QStringLiteral("13900000002")}));
    EXPECT_EQ(page->GroupPath(), QStringLiteral("客户通讯录\\一店"));
    EXPECT_FALSE(page->ShowGroup(99));

    // Without a row the logs are grey, the second one under the first one's text.
    page->ShowGroup(1);
    EXPECT_EQ(MenuTexts(false).filter(QStringLiteral("收发日志")),
              (QStringList{QStringLiteral(" 收发日志... "), QStringLiteral(" 收发日志... ")}));
    EXPECT_FALSE(MenuTexts(true).contains(QStringLiteral(" 修 改 ")));
    page->List()->SelectItem(0);
    EXPECT_EQ(MenuTexts(true).filter(QStringLiteral("收发日志")),
              (QStringList{QStringLiteral(" 收发日志... "), QStringLiteral(" 收发日志2... ")}));

    page->resize(860, 240);
    page->show();
    QCoreApplication::processEvents();
    Shot(page.get(), "carowner_page.png");
}

TEST_F(CarOwnerPage, SendGivesTwoEntriesPerCarAndGoneCarsLeaveEmptyPlacesAtTheEnd)
{
    page->ShowGroup(1);
    page->List()->SelectAll();
    // Each car gives two entries in a row: first the contact with Mobile, then the second contact
    // with Mobile2. Three cars make six. A missing second contact still takes its place and
    // carries the remark, as in "||保养", while 李四's second entry has a number but no name.
    std::vector<RecipientRecord> entries = page->SendEntries();
    ASSERT_EQ(entries.size(), 6u);
    QStringList seen;
    for (const RecipientRecord& r : entries)
        seen << shell::GetWide(r.Name) + u'|' + shell::GetWide(r.Mobile) + u'|' + shell::GetWide(r.BZ);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("联张三|13800000001|保养"), QStringLiteral("||保养"),
                                 QStringLiteral("联李四|13800000002|保养"), QStringLiteral("|13900000002|保养"),
                                 QStringLiteral("联王五|13800000003|保养"), QStringLiteral("||保养")}));

    // The list is not reloaded, so three rows stay selected and the count stays six. The two cars
    // still stored move up to entries 0 to 3, and the deleted one leaves entries 4 and 5 blank,
    // this time without even a remark.
    ASSERT_TRUE(books.Run(QStringLiteral("delete from caddress where Name='张三'")));
    entries = page->SendEntries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(shell::GetWide(entries[0].Name), QStringLiteral("联李四"));
    EXPECT_TRUE(shell::GetWide(entries[4].BZ).isEmpty());
    EXPECT_TRUE(shell::GetWide(entries[5].Name).isEmpty());
}

TEST_F(CarOwnerPage, CopyNeverPastesIntoItsOwnGroupAndPastesTwiceElsewhere)
{
    page->ShowGroup(1);
    page->List()->SelectItem(0);
    page->OnCopy(false);
    EXPECT_TRUE(MenuTexts(true).contains(QStringLiteral(" 粘 贴 ")));   // offered, but refused
    page->OnPaste();
    EXPECT_EQ(Owners().size(), 3);
    // Showing the group again reads the table, so this second count proves that no copy was
    // stored, and not only that the list was left unchanged.
    page->ShowGroup(1);
    EXPECT_EQ(Owners().size(), 3);

    page->ShowGroup(2);
    page->OnPaste();
    page->OnPaste();
    page->ShowGroup(2);
    EXPECT_EQ(Owners(), (QStringList{QStringLiteral("赵六"), QStringLiteral("张三"), QStringLiteral("张三")}));
    // The item data is the record's id. Different ids show that the two pastes made two records,
    // not one record listed twice.
    EXPECT_NE(page->List()->GetItemData(1), page->List()->GetItemData(2));
    EXPECT_EQ(page->ClipboardCount(), 1);

    // A cut moves once and empties the clipboard.
    page->List()->SelectItem(0);
    // Row 0 is 赵六, the group's original car. Pasting under -1, the contacts without a group, moves
    // it there, and the reloaded list then holds it alone.
    page->OnCopy(true);
    page->ShowGroup(-1);
    page->OnPaste();
    EXPECT_EQ(page->ClipboardCount(), 0);
    page->ShowGroup(-1);
    EXPECT_EQ(Owners(), QStringList{QStringLiteral("赵六")});
}

TEST_F(CarOwnerPage, WholeBookViewRefusesAddCopyPasteAndImport)
{
    CAddressRecord terms = custbook::EmptyCAddress();
    // The term is the common start of all four plates, 粤A123451 to 粤A123454. Group 1 is passed as
    // well, yet four rows come back instead of its three, so the find reaches across groups.
    shell::SetWide(terms.CarNum, u"粤A12345");
    ASSERT_TRUE(page->ShowGroup(1, custbook::CarOwnerFindFilter(terms), true));
    EXPECT_EQ(Owners().size(), 4);
    // With every row selected, copy and cut cannot be grey merely for want of a selection; the
    // whole-book view is the reason left.
    page->List()->SelectAll();
    const QStringList enabled = MenuTexts(true);
    for (const char16_t* refused : {u" 添加用户 ", u" 添加用户组 ", u" 复 制 ", u" 剪 切 ", u" 粘 贴 ", u" 导入通讯录 "})
        EXPECT_FALSE(enabled.contains(QString::fromUtf16(refused))) << QString::fromUtf16(refused).toStdString();
    // Each command is followed by a probe dialog: the next modal dialog after the command is
    // the probe when the command opened none.
    QStringList opened;
    for (int id : {int(CFCAddress::ID_ADD), int(CFCAddress::ID_ADD_GROUP), int(CFCAddress::ID_IMPORT)}) {
        // The hook notes the name of whichever dialog opens and rejects it, which also ends the
        // probe's exec. Three times "probe" in the result means that none of the commands opened a
        // dialog.
        testui::OnNextModal([&opened](QDialog* d) { opened << d->objectName(); d->reject(); }, 5000);
        page->OnCommand(id);
        QDialog probe;
        probe.setObjectName(QStringLiteral("probe"));
        probe.exec();
    }
    // The command is sent directly, past the grey menu item, so the handler itself has to refuse
    // it.
    page->OnCommand(CFCAddress::ID_COPY);
    EXPECT_EQ(page->ClipboardCount(), 0);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("probe"), QStringLiteral("probe"), QStringLiteral("probe")}));
}

TEST_F(CarOwnerPage, WizardRowsGoIntoTheShownGroup)
{
    const std::vector<ImportFieldDesc> fields = CFCAddress::ImportFields();
    ASSERT_EQ(fields.size(), 22u);
    EXPECT_EQ(shell::GetWide(fields[13].title), QStringLiteral("生日1"));
    EXPECT_EQ(shell::GetWide(fields[21].title), QStringLiteral("备注"));
    EXPECT_EQ(fields[21].fieldId, 21);

    page->ShowGroup(2);
    CAddressRecord row = custbook::EmptyCAddress();
    shell::SetWide(row.UserType, u"1");
    // The row must carry the shown group's code itself; the refreshed list of group 2 finds it by
    // that.
    shell::SetWide(row.GroupID, page->ImportGroupCode());
    shell::SetWide(row.Name, u"导入");
    shell::SetWide(row.Corp2, u"单位二");
    page->ImportCarOwner(row, 0);
    page->OnRefresh();
    EXPECT_EQ(Owners(), (QStringList{QStringLiteral("赵六"), QStringLiteral("导入")}));
    // Corp2 is read back from the stored record by its id, to show that the import keeps more than
    // the fields seen in the list.
    EXPECT_EQ(custbook::FieldText(page->ReadContact(int32_t(page->List()->GetItemData(1))).Corp2),
              QStringLiteral("单位二"));
}

TEST_F(CarOwnerPage, DeleteAsksEvenWithoutASelection)
{
    page->ShowGroup(1);
    // Nothing is selected after ShowGroup, yet the question comes and uses up this answer. A "yes"
    // then deletes nothing, so all three cars remain.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnDeleteContacts();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("确实要删除选中的用户吗？"));
    EXPECT_EQ(Owners().size(), 3);
    page->List()->SelectItem(1);
    Prompts::QueueAnswer(platform::IDYES);
    page->OnDeleteContacts();
    page->ShowGroup(1);
    EXPECT_EQ(Owners(), (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
}

// ---- The editor

TEST_F(CarOwnerPage, EditorAddKeepsThePlateAndAsksForItTheSecondTime)
{
    page->ShowGroup(2);
    CAddressRecord blank = custbook::EmptyCAddress();
    shell::SetWide(blank.UserType, u"1");
    // Taking the shown group's code makes the new car land in the list on screen, where the test
    // looks for it below.
    shell::SetWide(blank.GroupID, page->CurrentGroupCode());
    DLG_User_ModifyC dialog(page.get());
    dialog.SetContact(blank, page->GroupPath(), true, false);
    dialog.show();
    EXPECT_EQ(platform::GetDlgItem<QPushButton>(&dialog, 1)->text(), QStringLiteral("添 加"));

    dialog.accept();   // no owner
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("车主不能为空，请重新输入!"));
    dialog.Edit(DLG_User_ModifyC::IDC_NAME)->setText(QStringLiteral("新车主"));
    dialog.Edit(DLG_User_ModifyC::IDC_CARNUM)->setText(QStringLiteral("粤B1234"));
    dialog.accept();
    // The record has not been reset since the owner message, so the plate message is entry 1. The
    // plate 粤B1234 has six characters and is refused; 粤B123456 has eight and passes.
    EXPECT_EQ(Prompts::Recorded().value(1).text, QStringLiteral("车牌号字段输入有误，请重新输入!"));
    EXPECT_EQ(dialog.focusWidget(), dialog.Edit(DLG_User_ModifyC::IDC_CARNUM));
    dialog.Edit(DLG_User_ModifyC::IDC_CARNUM)->setText(QStringLiteral("粤B123456"));
    dialog.Edit(1448)->setText(QStringLiteral("轿车"));
    dialog.Edit(DLG_User_ModifyC::IDC_MOBILE)->setText(QStringLiteral("13700000001"));
    dialog.Edit(1472)->setText(QStringLiteral("二号联系人"));
    dialog.Date(DLG_User_ModifyC::IDC_BIRTHDAY)->setDate(QDate(1980, 1, 2));
    Shot(&dialog, "carowner_editor_add.png");
    Prompts::ResetScript();
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    // The group is not shown again here: the add has to bring the new row into the page's list by
    // itself.
    EXPECT_EQ(Owners(), (QStringList{QStringLiteral("赵六"), QStringLiteral("新车主")}));
    // After an add the editor stays open for the next entry. Owner, mobile and birthday are
    // emptied, with year 0 standing for no date, while the plate and the second contact stay.
    EXPECT_TRUE(dialog.Edit(DLG_User_ModifyC::IDC_NAME)->text().isEmpty());
    EXPECT_TRUE(dialog.Edit(DLG_User_ModifyC::IDC_MOBILE)->text().isEmpty());
    EXPECT_EQ(books::OptionalDate(dialog.Date(DLG_User_ModifyC::IDC_BIRTHDAY)).wYear, 0);
    EXPECT_EQ(dialog.Edit(DLG_User_ModifyC::IDC_CARNUM)->text(), QStringLiteral("粤B123456"));
    EXPECT_EQ(dialog.Edit(1472)->text(), QStringLiteral("二号联系人"));
    EXPECT_TRUE(dialog.isVisible());

    // Only the owner is typed again. The plate kept from the first add now matches the record just
    // stored, which brings up the question, and "no" leaves the list at two rows.
    dialog.Edit(DLG_User_ModifyC::IDC_NAME)->setText(QStringLiteral("第二位"));
    Prompts::QueueAnswer(platform::IDNO);
    dialog.accept();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("此车牌号已有记录，是否继续？"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("提问"));
    EXPECT_EQ(Prompts::Recorded()[0].type & platform::MB_DEFBUTTON2, 0u);   // "yes" the default
    EXPECT_EQ(Owners().size(), 2);
}

TEST_F(CarOwnerPage, EditorChangeWithoutNewPlateOrMobilesAsksNothing)
{
    page->ShowGroup(1);
    // Row 1 is 李四, whose plate and both mobiles are already in the book. Saving them unchanged
    // must not count the record as a duplicate of itself.
    const CAddressRecord stored = page->ReadContact(int32_t(page->List()->GetItemData(1)));
    DLG_User_ModifyC dialog(page.get());
    dialog.SetContact(stored, page->GroupPath(), false, false);
    dialog.Edit(1448)->setText(QStringLiteral("越野车"));
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(custbook::FieldText(dialog.GetContact().CarType), QStringLiteral("越野车"));
    EXPECT_EQ(custbook::FieldText(dialog.GetContact().Mobile2), QStringLiteral("13900000002"));
}

TEST_F(CarOwnerPage, EditorFindModeChecksNothingAndOffersTheWholeBook)
{
    DLG_User_ModifyC dialog(page.get());
    dialog.SetContact(custbook::EmptyCAddress(), QStringLiteral("客户通讯录"), true, true);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("查找客户资料"));
    EXPECT_EQ(platform::GetDlgItem<QPushButton>(&dialog, 1)->text(), QStringLiteral("查 找"));
    EXPECT_FALSE(platform::GetDlgItem<QLineEdit>(&dialog, DLG_User_ModifyC::IDC_PATH)->isVisible());
    EXPECT_TRUE(platform::GetDlgItem<QRadioButton>(&dialog, DLG_User_ModifyC::IDC_THIS_LIST)->isChecked());
    Shot(&dialog, "carowner_editor_find.png");
    // The owner is empty, which add mode would refuse. A date in one field is enough here, and it
    // must come back in the search terms.
    dialog.Date(DLG_User_ModifyC::IDC_BIRTHDAY2)->setDate(QDate(1981, 3, 4));
    platform::GetDlgItem<QRadioButton>(&dialog, DLG_User_ModifyC::IDC_WHOLE_BOOK)->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_TRUE(dialog.WholeBook());
    EXPECT_EQ(dialog.GetContact().Birthday2.wDay, 4);
}

}  // namespace
