// The local blacklist page, its editor, its export and its import through the wizard.
#include "groups/GroupTestUtil.h"

#include "TestEnv.h"
#include "foundation/database/Schema.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CSortList.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "services/blacklist/ui/CFBack.h"
#include "services/blacklist/ui/DLG_Back_Add.h"
#include "services/blacklist/ui/DLG_Back_Export.h"
#include "sms/ui/SendListFixture.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using platform::Prompts;
using sendlisttest::ModalScript;

// Gives each test a database with the Back table and a page reading from it. Prompts run scripted,
// so whatever the page would tell the user lands in Prompts::Recorded(). Tests write rows with
// Row(), which goes past the page, and then compare Table(), the stored state, with Shown(), the
// list's state; the two can differ until the page reads again.
class Blacklist : public testing::Test {
protected:
    void SetUp() override
    {
        // The prompt script is shared state outside the fixture, so it is switched on and emptied
        // before a page exists that could use it.
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        // The table comes from the application's own schema definition. The column names spelled
        // out in Row() and Table() have to agree with it.
        EXPECT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("Back")))));
        page = std::make_unique<CFBack>();
        page->SetDatabase(&books.db);
    }
    void TearDown() override
    {
        // The page holds a pointer to the database, so it goes while the database is still open.
        page.reset();
        Prompts::ResetScript();
    }
    void Row(const QString& mobile, const QString& remark, int status)
    {
        // The values are bound in the statement's column order, status first, which is not the
        // order of the parameters.
        EXPECT_TRUE(books.Run(QStringLiteral("insert into Back (Status, Mobile, BZ) values (?, ?, ?)"),
                              {CAdoVariant(int32_t(status)), CAdoVariant(mobile), CAdoVariant(remark)}));
    }
    // The table as "status|number|remark", by number.
    QStringList Table()
    {
        QStringList rows;
        CAdoRecordSet rs(&books.db);
        // Sorting makes the result independent of the order of insertion, so tests can compare the
        // whole list.
        EXPECT_TRUE(rs.Open(QStringLiteral("select Status, Mobile, BZ from Back order by Mobile")));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString s, m, b;
            rs.GetValueString(0, s);
            rs.GetValueString(1, m);
            rs.GetValueString(2, b);
            rows << s + QLatin1Char('|') + m + QLatin1Char('|') + b;
        }
        return rows;
    }
    // Joins the first four cells of each row: running number, status text, mobile, remark. An
    // enabled row reads "1|启用|13800000001|a"; a disabled one has an empty status cell, as in
    // "2||13800000002|b".
    QStringList Shown() const
    {
        QStringList rows;
        CReportCtrl* list = page->List();
        for (int r = 0; r < list->GetItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << list->GetItemText(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // Runs the export without showing the dialog: the options are set on its controls and accept()
    // is called directly. The file must be complete when accept() returns, because it is read back
    // at once. If it can't be opened the test fails and the result is an empty array.
    QByteArray Export(const QString& name, bool header, bool selectedOnly)
    {
        const QString path = testenv::Path(name);
        DLG_Back_Export dialog(page.get());
        dialog.SetSource(nullptr, page->List(), DLG_Back_Export::MODE_BLACKLIST);
        dialog.FileEdit()->setText(path);
        platform::GetDlgItem<QCheckBox>(&dialog, DLG_Back_Export::IDC_HEADER)->setChecked(header);
        platform::GetDlgItem<QCheckBox>(&dialog, DLG_Back_Export::IDC_SELECTED)->setChecked(selectedOnly);
        dialog.accept();
        // Opened without the Text flag, so line ends come back as the bytes that were written.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Declared before page, so that it is destroyed after it: members go in reverse order.
    grouptest::Books books;
    std::unique_ptr<CFBack> page;
};

TEST_F(Blacklist, ExportMatchesTheGoldenFile)
{
    Row(QStringLiteral("13800000002"), QStringLiteral("普通"), 0);
    // This remark would upset the file's layout: its comma would add a fourth field and its line
    // break would start another record. The export has to turn the comma into a full-width one and
    // drop the break, which leaves one line of three fields.
    Row(QStringLiteral("13800000001"), QStringLiteral("a,b\r\nc"), 1);
    Row(QStringLiteral("13800000003"), QString(), 1);
    // Showing the page fills the list the export reads from. The rows went in as 2, 1, 3, but the
    // file is expected in the order 1, 2, 3.
    page->ShowPage(false);
    const QByteArray bytes = Export(QStringLiteral("Back.txt"), true, false);
    // The file's bytes: GBK, CR LF, the ";" header, "a，b" for the remark "a,b" and its line break.
    const QByteArray golden(";" "\xca" "\xd6" "\xbb" "\xfa" "\xba" "\xc5" "\xc2" "\xeb" "," "\xcb" "\xb5" "\xc3" "\xf7" "," "\xd7" "\xb4" "\xcc" "\xac" "\x0d" "\x0a" "13800000001,a" "\xa3" "\xac" "bc,1" "\x0d" "\x0a" "13800000002," "\xc6" "\xd5" "\xcd" "\xa8" ",0" "\x0d" "\x0a" "13800000003,,1" "\x0d" "\x0a");
    EXPECT_EQ(bytes, golden);
    // Asserted rather than expected, as the next lines index into the list.
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("导出成功"));
    // The record count leaves out the header line, and the byte count is the size of the encoded
    // file, not its number of characters.
    EXPECT_EQ(Prompts::Recorded()[0].text,
              QStringLiteral("导出列表成功，具体如下：\n导出文件类型:TXT\n导出记录数:3\n导出字节数:%1\n导出文件名:%2")
                  .arg(bytes.size())
                  .arg(testenv::Path(QStringLiteral("Back.txt"))));
}

TEST_F(Blacklist, SelectedOnlyWithNothingSelectedAndLongLinesWrittenWhole)
{
    // At two bytes a character in GBK the remark alone takes 6000 bytes. With "13800000001,"
    // before it and ",1" and the line end after it the line has 6016, so a fixed line buffer of a
    // few kilobytes would show up as a shortened remark.
    const QString remark(3000, u'备');
    Row(QStringLiteral("13800000001"), remark, 1);
    page->ShowPage(false);
    // With no row selected, "selected only" must not fall back to the whole list: the header is
    // written alone and the export still reports, with a count of 0.
    EXPECT_EQ(Export(QStringLiteral("none.csv"), true, true), platform::ToAnsi(QStringLiteral(";手机号码,说明,状态\r\n")));
    EXPECT_TRUE(Prompts::Recorded().last().text.contains(QStringLiteral("导出记录数:0\n")));
    EXPECT_EQ(Export(QStringLiteral("long.txt"), false, false),
              platform::ToAnsi(QStringLiteral("13800000001,") + remark + QStringLiteral(",1\r\n")));

    // The channel-binding mode offers its nine fields and starts from "TDSet".
    DLG_Back_Export dialog;
    dialog.SetSource(nullptr, page->List(), DLG_Back_Export::MODE_CHANNEL_BINDING);
    EXPECT_EQ(dialog.FieldList()->rowCount(), 9);
}

TEST_F(Blacklist, ShowingThePageReadsTheTableEveryTime)
{
    Row(QStringLiteral("13800000002"), QStringLiteral("b"), 0);
    page->ShowPage(false);
    // This row is written while the page is showing, so only a fresh read can bring it in. It then
    // takes place 1 although it was stored last, because the list is ordered by number.
    Row(QStringLiteral("13800000001"), QStringLiteral("a"), 1);
    page->HidePage();
    page->ShowPage(false);
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("1|启用|13800000001|a"), QStringLiteral("2||13800000002|b")}));
}

TEST_F(Blacklist, AddModifyAndDeleteThroughTheEditor)
{
    page->ShowPage(false);
    {
        // The editor is modal, so OnCommand doesn't return until it closes. The steps that work it
        // therefore have to be queued beforehand.
        ModalScript script;
        // A number that is no mobile number is refused and the editor stays open.
        script.Then([](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("编辑黑名单"));
            // A new entry starts enabled; the test leaves the box alone, which is where the stored
            // status 1 comes from.
            EXPECT_TRUE(platform::GetDlgItem<QCheckBox>(d, DLG_Back_Add::IDC_ENABLED)->isChecked());
            auto* mobile = platform::GetDlgItem<QLineEdit>(d, DLG_Back_Add::IDC_MOBILE);
            EXPECT_EQ(platform::TextLimitOf(mobile), 12);
            // Ten digits, one short of a mobile number. accept() returns with the dialog still
            // visible and one prompt recorded.
            mobile->setText(QStringLiteral("1380013800"));
            d->accept();
            EXPECT_TRUE(d->isVisible());
            mobile->setText(QStringLiteral("+8683456789"));
            platform::GetDlgItem<QPlainTextEdit>(d, DLG_Back_Add::IDC_REMARK)->setPlainText(QString(70, u'x'));
            d->accept();
        });
        page->OnCommand(CFBack::ID_ADD);
        EXPECT_EQ(script.Handled(), 1);
    }
    // The refusal is the only prompt: neither the successful save nor the shortened remark is
    // announced.
    EXPECT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("输入的黑名单不是合法的手机号码，请检查！"));
    // Two values differ from what was typed. "+8683456789" lost its "+86" and is stored as
    // 83456789, and of the 70 characters in the remark 62 are kept.
    EXPECT_EQ(Table(), QStringList{QStringLiteral("1|83456789|") + QString(62, u'x')});
    Row(QStringLiteral("13900000000"), QStringLiteral("z"), 1);
    page->ShowPage(false);
    // Numbers are ordered as text, so 13900000000 comes before 83456789 and is row 0, the one
    // modified below.
    page->List()->SelectItem(0);
    {
        ModalScript script;
        // Only the box is changed, so number and remark must come back from the editor as they
        // were loaded.
        script.Then([](QDialog* d) {
            platform::GetDlgItem<QCheckBox>(d, DLG_Back_Add::IDC_ENABLED)->setChecked(false);
            d->accept();
        });
        page->OnCommand(CFBack::ID_MODIFY);
    }
    EXPECT_EQ(Shown().first(), QStringLiteral("1||13900000000|z"));
    EXPECT_EQ(Table().first(), QStringLiteral("0|13900000000|z"));
    // Both stored rows and list rows must go, without another ShowPage() to refresh the list.
    page->List()->SelectAll();
    page->OnCommand(CFBack::ID_DELETE);
    EXPECT_TRUE(Table().isEmpty());
    EXPECT_EQ(page->List()->GetItemCount(), 0);

    // The list is empty by now, so the two commands that need a selected row are grey while the
    // others stay enabled.
    QMenu* menu = page->BuildContextMenu();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(grey)")));
    // The menu belongs to the caller. Its texts are collected first, as the actions go with it.
    delete menu;
    EXPECT_EQ(texts, (QStringList{QStringLiteral(" 添加黑名单 "), QStringLiteral("-"), QStringLiteral(" 修 改 (grey)"),
                                  QStringLiteral(" 删 除 (grey)"), QStringLiteral("-"), QStringLiteral(" 导入... "),
                                  QStringLiteral(" 导出... "), QStringLiteral("-"), QStringLiteral(" 刷 新 ")}));
}

TEST_F(Blacklist, ImportThroughTheWizard)
{
    const QString path = testenv::Path(QStringLiteral("back.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The status column covers four spellings: "禁用" and "0" are stored as 0, while "1" and an
        // empty field are stored as 1. An entry without a status is thus imported enabled.
        file.write(platform::ToAnsi(
            QStringLiteral("13800000001,甲,禁用\r\n13800000002,乙,0\r\n13800000003,丙,\r\n13800000004,丁,1\r\n")));
    }
    ModalScript script;
    int target = -1;
    QStringList titles;
    // Fills the two variables above by reference while OnCommand is still running. If the wizard
    // never opens, titles stays empty and the checks at the end fail.
    script.ThenKeepOpen([&](QDialog* dialog) {
        auto* wizard = qobject_cast<DLG_User_InportP2*>(dialog);
        ASSERT_NE(wizard, nullptr);
        target = wizard->Target();
        for (int i = 0; i < wizard->FieldCount(); ++i)
            titles << shell::GetWide(wizard->Field(i).title) + QString::number(wizard->Field(i).fieldId);
        ASSERT_TRUE(wizard->PreviewFile(path));
        for (int column : {0, 1, 2}) {
            // The click tells the wizard which column is meant, and the menu action then assigns a
            // field to it, so the click has to come first. Column and field use the same index
            // here: 0 is the mobile, 1 the remark, 2 the status.
            wizard->OnColumnClick(column);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + column)->trigger();
        }
        // Queued, so that the wizard closes from the event loop after this step has returned. With
        // the wizard as context object the call is dropped if the wizard is gone by then.
        QTimer::singleShot(0, wizard, [wizard] { wizard->accept(); });
    });
    // The import's progress box ends itself once the rows are in (it may close before a watch
    // could see it): the modal watch lets it run.
    page->OnCommand(CFBack::ID_IMPORT);
    EXPECT_EQ(target, IMPORT_BLACKLIST);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("手机号码7"), QStringLiteral("说明12"), QStringLiteral("状态13")}));
    EXPECT_EQ(Table(), (QStringList{QStringLiteral("0|13800000001|甲"), QStringLiteral("0|13800000002|乙"),
                                    QStringLiteral("1|13800000003|丙"), QStringLiteral("1|13800000004|丁")}));
    // The test does not call ShowPage(), so the import command itself has to load the four rows
    // into the list.
    EXPECT_EQ(page->List()->GetItemCount(), 4);
    // The page is not on screen, where isVisible() would be false for the list. isVisibleTo() asks
    // whether it would show along with the page.
    EXPECT_TRUE(page->List()->isVisibleTo(page.get()));
}

}  // namespace

namespace {

// Pictures of the page and its dialogs for a look by eye (only with PRAVLEN_SHOT_DIR set).
TEST_F(Blacklist, Shots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    // One enabled and one disabled row, so that the picture shows both forms of the status cell.
    Row(QStringLiteral("13800138000"), QStringLiteral("骚扰电话"), 1);
    Row(QStringLiteral("13900139000"), QStringLiteral("已停用"), 0);
    page->resize(600, 300);
    page->ShowPage(false);
    // A failed ASSERT leaves only this lambda: that picture is missing, but the next shots are
    // still taken.
    auto shot = [&](QWidget* w, const char* name) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
        w->hide();
    };
    shot(page.get(), "back_305_page");
    DLG_Back_Add editor;
    blacklist::BackRecord record{};
    record.Status = 1;
    shell::SetWide(record.Mobile, u"13800138000");
    shell::SetWide(record.BZ, u"骚扰电话");
    editor.SetRecord(record);
    shot(&editor, "back_306_editor");
    DLG_Back_Export exporter;
    exporter.SetSource(nullptr, page->List(), DLG_Back_Export::MODE_BLACKLIST);
    // Only displayed. The dialog is not accepted, so nothing is written to this path.
    exporter.FileEdit()->setText(QStringLiteral("/home/user/导出/Back.txt"));
    shot(&exporter, "back_307_export");
    DLG_AddBack question(QStringLiteral("张三,13800138000"));
    shot(&question, "back_308_question");
}

}  // namespace
