// The book and account export: the lines of the ticked fields in the dragged order, the
// queries of a group, the root and the whole table, and the refusals.
#include "ExportTestUtil.h"

#include "platform/TextFile.h"
#include "transfer/export/ExportText.h"
#include "transfer/export/ui/DLG_User_Inport2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

using namespace exporttest;

namespace {

// gtest builds a new fixture object for each test, so `data` starts as a fresh database and no row
// carries over. Dialogs get `data.rs` by pointer and are locals of the test body, so they are gone
// before the fixture destroys the record set.
class BookExport : public Fixture {
protected:
    // The table name is pasted into the SQL, while the values are bound. A null `group` is bound
    // as CAdoVariant(nullptr) and an empty string as text; the root test depends on telling these
    // two apart. The same goes for `birthday`. A failing ASSERT leaves just this helper, and the
    // calling test goes on.
    void Contact(const char* table, const QVariant& group, const QString& name, const QString& mobile,
                 const char* birthday = nullptr, const char* type = "1", const QString& remark = {})
    {
        ASSERT_TRUE(data.Run(QStringLiteral("insert into %1 (UserType, GroupID, Name, Mobile, Birthday, BZ) "
                                            "values (?, ?, ?, ?, ?, ?)")
                                 .arg(QLatin1String(table)),
                             {CAdoVariant(type), group.isNull() ? CAdoVariant(nullptr) : CAdoVariant(group.toString()),
                              CAdoVariant(name), CAdoVariant(mobile),
                              birthday ? CAdoVariant(birthday) : CAdoVariant(nullptr), CAdoVariant(remark)}));
    }
    CSortList* Fields(DLG_User_Inport2& dialog) { return dialog.FieldList(); }

    Db data;
};

TEST_F(BookExport, OpensWithTheExportTextsAndEveryFieldTicked)
{
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, {}, 1, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导出地址本(*.txt , *.csv)"));
    EXPECT_EQ(Item<QPushButton>(&dialog, 1)->text(), QStringLiteral("导 出"));
    EXPECT_EQ(Item<QGroupBox>(&dialog, 1149)->title(), QStringLiteral("导出字段与顺序(拖动选择,打勾为导出字段)"));
    EXPECT_EQ(Item<QGroupBox>(&dialog, 1148)->title(), QStringLiteral("导出txt/csv文件名"));
    // isHidden is true for a child widget only when it was hidden explicitly, so this check means
    // something although the dialog is never shown here. isVisible would be false for all its
    // children.
    for (int id : {1225, 1226}) {
        auto* combo = Item<QComboBox>(&dialog, id);
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(combo->isHidden());
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_EQ(combo->currentIndex(), 0);
    }
    EXPECT_FALSE(Item<QCheckBox>(&dialog, 1350)->isChecked());
    CSortList* list = Fields(dialog);
    // Rows count from 0 while the first column shows numbers from 1, so row 12 of the 13 reads
    // "13". Column 1 holds the field title.
    ASSERT_EQ(list->GetItemCount(), 13);
    EXPECT_EQ(list->GetItemText(4, 1), QStringLiteral("公 司"));
    EXPECT_EQ(list->GetItemText(12, 0), QStringLiteral("13"));
    EXPECT_EQ(list->CheckedValues().size(), 13);

    // A second SetSource on the same dialog has to replace the list, not add to it: 13 book fields
    // become 11 account fields. The company title checked above is one that goes.
    dialog.SetSource(&data.rs, {}, 0, 1);
    ASSERT_EQ(list->GetItemCount(), 11);
    QStringList titles;
    for (int r = 0; r < 11; ++r)
        titles << list->GetItemText(r, 1);
    EXPECT_EQ(titles.join(QLatin1Char('|')),
              QStringLiteral("姓 名|昵 称|性 别|生 日|职 务|手 机|电 话|传 真|Email|QQ|备 注"));
}

// Three contacts in two groups: the one in G2 must stay out of the file. The header line is
// written but appears neither in the record count nor in the byte count of the message.
TEST_F(BookExport, DraggedFieldsWithHeaderGiveTheirOrderAndCountOnlyTheRows)
{
    Contact("paddress", QStringLiteral("G1"), QStringLiteral("张三"), QStringLiteral("13900000001"));
    Contact("paddress", QStringLiteral("G1"), QStringLiteral("李四"), QStringLiteral("13900000002"));
    Contact("paddress", QStringLiteral("G2"), QStringLiteral("王五"), QStringLiteral("13900000003"));
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, QStringLiteral("G1"), 1, 0);
    CSortList* list = Fields(dialog);
    // MoveDraggedRow takes row positions, so RowOf first turns the field ids (7 for the mobile, 0
    // for the name) into rows. Fixed positions would break as soon as the field list changes.
    list->MoveDraggedRow(RowOf(list, 7), RowOf(list, 0));   // 手 机 above 姓 名
    // The ids passed here select fields but give no order. The file follows the list, where the
    // mobile now stands above the name, hence the mobile first in the expected lines.
    TickOnly(list, {0, 7});
    Item<QCheckBox>(&dialog, 1350)->setChecked(true);
    const QString path = testenv::Path(QStringLiteral("book.csv"));
    // The path is typed with spaces around it and the file is then read at the bare path, so the
    // dialog has to trim what it finds in the field.
    Export(&dialog, DLG_User_Inport2::IDC_FILE, QStringLiteral("  ") + path + QStringLiteral(" "));

    // Kept apart from the header because the message counts just these bytes. One line is 11
    // digits, a comma, 4 bytes for two Chinese characters and 2 for the line end, 18 in all, so
    // the message must say 36 for two records.
    const QByteArray rows = Gbk(QStringLiteral("13900000001,张三\r\n13900000002,李四\r\n"));
    EXPECT_EQ(ReadAll(path), Gbk(QStringLiteral("手 机,姓 名\r\n")) + rows);
    EXPECT_EQ(LastCaption(), QStringLiteral("导出成功"));
    EXPECT_EQ(LastText(), Done("发送列表", 2, rows.size(), path));
    EXPECT_EQ(RecordedPrompts().last().type, platform::MB_ICONINFORMATION);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A character the code page lacks is written as '?', every other as it is, and the message
// says how many were.
TEST_F(BookExport, OnlyTheCharactersTheCodePageLacksAreLostAndTheirCountIsTold)
{
    // The emoji is one character made of two UTF-16 units and must come out as a single '?'. It
    // stands once in the middle of a name and once at the end of one, which makes the count 2. The
    // é of the last name exists in GBK and must survive, so being outside ASCII is not enough to
    // be replaced.
    Contact("paddress", QStringLiteral("G1"), QStringLiteral("广州😀物流"), QStringLiteral("13900000001"));
    Contact("paddress", QStringLiteral("G1"), QStringLiteral("李四😀"), QStringLiteral("13900000002"));
    Contact("paddress", QStringLiteral("G1"), QStringLiteral("上海贸易公司"), QStringLiteral("13900000003"));
    Contact("paddress", QStringLiteral("G1"), QStringLiteral("Café Ltd"), QStringLiteral("13900000004"));
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, QStringLiteral("G1"), 1, 0);
    TickOnly(Fields(dialog), {0, 7});
    const QString path = testenv::Path(QStringLiteral("emoji.csv"));
    Export(&dialog, DLG_User_Inport2::IDC_FILE, path);
    const QByteArray rows = Gbk(QStringLiteral("广州?物流,13900000001\r\n李四?,13900000002\r\n"
                                               "上海贸易公司,13900000003\r\nCafé Ltd,13900000004\r\n"));
    EXPECT_EQ(ReadAll(path), rows);
    // The number of lost characters follows the usual message on a line of its own. The byte count
    // is that of the written file, with one byte for each '?'.
    EXPECT_EQ(LastText(), Done("发送列表", 4, rows.size(), path) + QLatin1Char('\n') + transfer::kUnmappedText.arg(2));
    // The file read back: the same text but for the two characters.
    EXPECT_EQ(platform::DecodeTextFile(ReadAll(path)),
              QStringLiteral("广州?物流,13900000001\r\n李四?,13900000002\r\n上海贸易公司,13900000003\r\nCafé Ltd,13900000004\r\n"));
}

// Two rows of the public book cover value formatting: the first has a birthday with a time part
// and an overlong remark, the second has no birthday and a remark with a comma. The time part is
// dropped on export. The ticked ids 0, 3, 7 and 12 are name, birthday, mobile and remark.
TEST_F(BookExport, BirthdaysRemarksAndLongValues)
{
    const QString longRemark(300, QLatin1Char('x'));
    Contact("gaddress", QStringLiteral("G1"), QStringLiteral("甲"), QStringLiteral("1"), "1990-05-06 00:00:00");
    Contact("gaddress", QStringLiteral("G1"), QStringLiteral("乙"), QStringLiteral("2"), nullptr, "1",
            QStringLiteral("a,b"));
    ASSERT_TRUE(data.Run(QStringLiteral("update gaddress set BZ=? where Name='甲'"), {CAdoVariant(longRemark)}));
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, QStringLiteral("G1"), 2, 0);
    TickOnly(Fields(dialog), {0, 3, 7, 12});
    const QString path = testenv::Path(QStringLiteral("public.txt"));
    Export(&dialog, DLG_User_Inport2::IDC_FILE, path);
    // A null birthday is an empty value; a value keeps 255 characters; a comma is not quoted.
    EXPECT_EQ(ReadAll(path), Gbk(QStringLiteral("甲,1990-05-06,1,%1\r\n乙,,2,a,b\r\n").arg(longRemark.left(255))));

    // A character across the 255th unit is left out whole: no half of it becomes a '?' the
    // user is told the code page lacked.
    ASSERT_TRUE(data.Run(QStringLiteral("update gaddress set BZ=? where Name='乙'"),
                         {CAdoVariant(QString(254, QLatin1Char('y')) + QStringLiteral("😀z"))}));
    platform::Prompts::ResetScript();
    DLG_User_Inport2 again;
    again.SetSource(&data.rs, QStringLiteral("G1"), 2, 0);
    TickOnly(Fields(again), {0, 12});
    Export(&again, DLG_User_Inport2::IDC_FILE, path);
    // The new remark has 257 units: 254 times y, two for the emoji and one z. A plain cut after
    // 255 would keep the first half of the emoji, so the expected value stops at the 254th y.
    const QByteArray cut = Gbk(QStringLiteral("甲,%1\r\n乙,%2\r\n").arg(longRemark.left(255), QString(254, QLatin1Char('y'))));
    EXPECT_EQ(ReadAll(path), cut);
    EXPECT_FALSE(LastText().contains(transfer::kUnmappedText.arg(1))) << LastText().toStdString();
}

// With an empty group the dialog exports the root. Rows whose GroupID is NULL count whatever their
// UserType, while rows with an empty GroupID count just with type 1. Of the five rows the first
// three therefore appear, in the order stored; "empty-group" fails on its type and "member" on its
// group.
TEST_F(BookExport, RootTakesNullGroupRowsOfAnyTypeAndEmptyGroupContacts)
{
    Contact("paddress", QVariant(), QStringLiteral("null-contact"), QStringLiteral("1"));
    Contact("paddress", QVariant(), QStringLiteral("null-group"), QStringLiteral("2"), nullptr, "0");
    Contact("paddress", QString(""), QStringLiteral("empty-contact"), QStringLiteral("3"));
    Contact("paddress", QString(""), QStringLiteral("empty-group"), QStringLiteral("4"), nullptr, "0");
    Contact("paddress", QStringLiteral("G1"), QStringLiteral("member"), QStringLiteral("5"));
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, {}, 1, 0);
    TickOnly(Fields(dialog), {0});
    const QString path = testenv::Path(QStringLiteral("root.txt"));
    Export(&dialog, DLG_User_Inport2::IDC_FILE, path);
    EXPECT_EQ(ReadAll(path), QByteArray("null-contact\r\nnull-group\r\nempty-contact\r\n"));
}

TEST_F(BookExport, AccountsCarryElevenContactFieldsAndNoPassword)
{
    const QString password = QStringLiteral("Pw-9f3k!x");
    // B is stored before A, but the file must list A first, so the export sorts instead of
    // following the stored order. Group and name sort alike here, so either key would satisfy the
    // test.
    for (const char* group : {"B", "A"}) {
        ASSERT_TRUE(data.Run(QStringLiteral("insert into users (UserType, GroupID, Name, NickName, Sex, Birthday, Job, Tel, "
                                            "Fax, Mobile, Email, QQ, BZ, LoginName, Passwd, Purview, SMSNum) values "
                                            "('1', ?, ?, 'nick', '男', '1980-01-02 00:00:00', 'job', 'tel', 'fax', "
                                            "'139', 'e@x', 'qq', 'bz', 'login-name', ?, 12345, '777')"),
                             {CAdoVariant(group), CAdoVariant(QStringLiteral("user") + QLatin1String(group)),
                              CAdoVariant(password)}));
    }
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, {}, 0, 1);
    const QString path = testenv::Path(QStringLiteral("users.csv"));
    // No field was ticked or unticked by the test. The output therefore also shows that SetSource
    // leaves all eleven account fields ticked.
    Export(&dialog, DLG_User_Inport2::IDC_FILE, path);
    const QByteArray file = ReadAll(path);
    EXPECT_EQ(file, Gbk(QStringLiteral("userA,nick,男,1980-01-02,job,139,tel,fax,e@x,qq,bz\r\n"
                                       "userB,nick,男,1980-01-02,job,139,tel,fax,e@x,qq,bz\r\n")));
    // None of these strings occurs in an exported value, so a hit can only come from a column that
    // must stay out of the file.
    for (const char* secret : {"Pw-9f3k!x", "login-name", "12345", "777"})
        EXPECT_FALSE(file.contains(secret)) << secret;
}

// A query that succeeds without rows is not an error: the file is still created, with zero bytes,
// and the success message reports 0 and 0. There is no header line either, as its box is left
// unticked.
TEST_F(BookExport, EmptyGroupGivesAnEmptyFileAndZeroCounts)
{
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, QStringLiteral("none"), 2, 0);
    const QString path = testenv::Path(QStringLiteral("empty.csv"));
    Export(&dialog, DLG_User_Inport2::IDC_FILE, path);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(ReadAll(path), QByteArray());
    EXPECT_EQ(LastText(), Done("发送列表", 0, 0, path));
}

TEST_F(BookExport, FailingQueryReportsTheErrorAndWritesNothing)
{
    // Dropping the table makes the export's query fail when it runs, and the error shown must name
    // the table. The path has to be still unused afterwards, and the dialog must not end as
    // accepted, so the user can try again.
    ASSERT_TRUE(data.Run(QStringLiteral("drop table gaddress")));
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, QStringLiteral("G1"), 2, 0);
    const QString path = testenv::Path(QStringLiteral("failed.csv"));
    Export(&dialog, DLG_User_Inport2::IDC_FILE, path);
    EXPECT_EQ(LastCaption(), QStringLiteral("错误"));
    EXPECT_TRUE(LastText().contains(QStringLiteral("gaddress"))) << LastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// QueuePath answers one file dialog. The first click gets a path without a suffix, to which ".csv"
// is added; the second finds no answer queued and counts as cancelled. The recorded text of each
// prompt is the file name it proposed: "Address" until SetDefaultFileName changes it.
TEST_F(BookExport, BrowseProposesTheDefaultNameAndAddsCsv)
{
    DLG_User_Inport2 dialog;
    dialog.SetSource(&data.rs, {}, 1, 0);
    platform::Prompts::QueuePath(QStringLiteral("/tmp/chosen"));
    Item<QAbstractButton>(&dialog, 1146)->click();
    dialog.SetDefaultFileName(QStringLiteral("私人通讯录"));
    Item<QAbstractButton>(&dialog, 1146)->click();   // cancelled
    const auto p = RecordedPrompts();
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].kind, platform::PromptKind::SaveFile);
    EXPECT_EQ(p[0].caption, QStringLiteral("选择导出发送列表的文件"));
    EXPECT_EQ(p[0].text, QStringLiteral("Address"));
    EXPECT_TRUE(p[0].filter.contains(QStringLiteral("Excel csv 文件 (*.csv)")));
    EXPECT_EQ(p[1].text, QStringLiteral("私人通讯录"));
    // Read after the cancelled second dialog, so this also shows that cancelling leaves the path
    // chosen earlier in the field.
    EXPECT_EQ(Item<QLineEdit>(&dialog, 1145)->text(), QStringLiteral("/tmp/chosen.csv"));
}

}  // namespace
