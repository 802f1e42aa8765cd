// The send-list export: the number field fixed and numbered 1, cells cut to 255 characters,
// byte totals of the file's size; the import mode reading records whole; and the SMS send
// list's command 1249 opening it.
#include "ExportTestUtil.h"
#include "lib/MarkedText.h"

#include "sms/ui/SendListFixture.h"
#include "ui/NextModal.h"
#include "transfer/export/ui/DLG_Send_Inport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

using namespace exporttest;

namespace {

// Holds the list that the tests fill through Row and hand to the dialog by pointer. The dialogs
// are locals of the test bodies, so the list outlives them.
class SendListExport : public Fixture {
protected:
    // Appends one row and sets up the six columns on the first call. A test that never calls this
    // hands the dialog a list with no columns as well as no rows.
    void Row(const QString& name, const QString& nick, const QString& number, const QString& memo)
    {
        if (list.GetColumnCount() == 0)
            list.SetColumns(QStringLiteral("姓 名,60; 昵 称,60;手机号码,60; 状 态,60;用户组,60; 备 注,60;"));
        // The cells follow the column order set above: the number goes third, the status is fixed
        // text and the user group stays empty.
        list.InsertItemEx(list.GetItemCount(), QStringList{name, nick, number, QStringLiteral("未发"), {}, memo});
    }
    CReportCtrl list;
};

TEST_F(SendListExport, OpensWithOnlyTheNumberTickedUnderTheExportTitle)
{
    DLG_Send_Inport dialog(nullptr, &list);
    // 0 selects the export. The import tests below leave this call out and get the import mode by
    // default.
    dialog.SetImport(0);
    // The two modes' titles differ only in the blanks around the comma, so the exact string is
    // what tells them apart.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导入发送列表(*.txt , *.csv)"));
    EXPECT_EQ(Item<QPushButton>(&dialog, 1)->text(), QStringLiteral("导 出"));
    EXPECT_EQ(Item<QGroupBox>(&dialog, 1143)->title(), QStringLiteral("导出txt/csv文件名"));
    EXPECT_FALSE(Item<QComboBox>(&dialog, 1227)->isEnabled());
    CSortList* fields = dialog.FieldList();
    QStringList numbers;
    // Joins label and number of the rows in display order. A field without a number leaves nothing
    // after the equals sign, so the expected text shows that the phone number alone is numbered.
    for (int r = 0; r < fields->GetItemCount(); ++r)
        numbers << fields->GetItemText(r, 1) + QLatin1Char('=') + fields->GetItemText(r, 0).trimmed();
    EXPECT_EQ(numbers.join(QLatin1Char('|')), QStringLiteral("姓 名=|手机号码=1|昵 称=|备 注="));
    // Whatever these two buttons do to the other ticks, value 1 must be the one left checked after
    // both clicks.
    Item<QAbstractButton>(&dialog, 1282)->click();
    Item<QAbstractButton>(&dialog, 1284)->click();
    EXPECT_EQ(fields->CheckedValues(), QList<CSortList::ItemValue>{1});

    // Kind 2 relabels the number field as a fax number; its row stays the second.
    dialog.SetListKind(2);
    EXPECT_EQ(fields->GetItemText(1, 1), QStringLiteral("传真号码"));
}

TEST_F(SendListExport, WritesTheTickedColumnsUnquotedAndCountsFileBytes)
{
    Row(QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("13900000001"), QString(300, QLatin1Char('m')));
    // A character across the 255th unit is left out whole, not half of it written as a '?'.
    Row(QStringLiteral("a,b"), {}, QStringLiteral("13900000002"), QString(254, QLatin1Char('n')) + QStringLiteral("😀z"));
    DLG_Send_Inport dialog(nullptr, &list);
    dialog.SetImport(0);
    CSortList* fields = dialog.FieldList();
    fields->CheckAll();
    // The file's columns follow the order of the field rows, so this move turns name, number,
    // nick, memo into memo, name, number, nick.
    fields->MoveDraggedRow(RowOf(fields, 3), 0);   // 备 注 first
    const QString path = testenv::Path(QStringLiteral("send.txt"));
    Export(&dialog, DLG_Send_Inport::IDC_FILE, path);
    // The 300 m's are cut to 255. In the second memo the emoji takes UTF-16 units 255 and 256, so
    // the cut falls inside it: 254 n's stay, and the emoji and the z go. The comma in "a,b" gets
    // no quotes, and the empty nick leaves a trailing comma.
    const QByteArray expected = Gbk(QStringLiteral("%1,张三,13900000001,小张\r\n%2,a,b,13900000002,\r\n")
                                        .arg(QString(255, QLatin1Char('m')), QString(254, QLatin1Char('n'))));
    EXPECT_EQ(ReadAll(path), expected);
    // The size told is that of the GBK bytes, in which a Chinese character counts two, not the
    // number of characters.
    EXPECT_EQ(LastText(), Done("发送列表", 2, expected.size(), path));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(SendListExport, OnlyTheCharactersTheCodePageLacksAreLostAndTheirCountIsTold)
{
    // The code page lacks the emoji and the Korean syllable. The emoji is two UTF-16 units but
    // must give a single question mark and count once, which makes 2 with the syllable.
    Row(QStringLiteral("中国😀北京"), QStringLiteral("李四"), QStringLiteral("13900000001"), QStringLiteral("김"));
    // The accented letter exists in GBK, so this row must come through unchanged and add nothing
    // to the count.
    Row(QStringLiteral("上海贸易公司"), {}, QStringLiteral("13900000002"), QStringLiteral("Café"));
    DLG_Send_Inport dialog(nullptr, &list);
    dialog.SetImport(0);
    dialog.FieldList()->CheckAll();
    const QString path = testenv::Path(QStringLiteral("emoji.txt"));
    Export(&dialog, DLG_Send_Inport::IDC_FILE, path);
    const QByteArray expected =
        Gbk(QStringLiteral("中国?北京,13900000001,李四,?\r\n上海贸易公司,13900000002,,Café\r\n"));
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_EQ(LastText(), Done("发送列表", 2, expected.size(), path) + QLatin1Char('\n') + transfer::kUnmappedText.arg(2));
}

TEST_F(SendListExport, EmptyListGivesAnEmptyFile)
{
    DLG_Send_Inport dialog(nullptr, &list);
    dialog.SetImport(0);
    const QString path = testenv::Path(QStringLiteral("empty.txt"));
    Export(&dialog, DLG_Send_Inport::IDC_FILE, path);
    EXPECT_EQ(ReadAll(path), QByteArray());
    // An empty list is no error: the export still ends with the success text, with 0 records and 0
    // bytes.
    EXPECT_EQ(LastText(), Done("发送列表", 0, 0, path));
}

TEST_F(SendListExport, ImportModeReadsLfRecordsWhole)
{
    const QString longMemo(600, QChar(0x5b57));   // 1200 bytes in GBK
    QFile f(testenv::Path(QStringLiteral("in.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four records with mixed line ends, the last one without any. The first has blanks around the
    // name, the second no name, the third no number, and the fourth a tab for a name.
    f.write(Gbk(QStringLiteral(" 王五 ,13900000005,%1\r\n,13900000006\n李四,,x\n\t,13900000007").arg(longMemo)));
    // Closing writes out the buffered bytes before the dialog opens the file by name.
    f.close();
    std::vector<RecipientRecord> added;
    DLG_Send_Inport dialog(nullptr, &list);
    dialog.SetRecipientSink([&](const RecipientRecord& r, int row) {
        EXPECT_EQ(row, -1);
        added.push_back(r);
    });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导入发送列表(*.txt,*.csv)"));
    // Name, number and memo are ticked, matching the three columns of the file; the nick, value 2,
    // is left out.
    TickOnly(dialog.FieldList(), {0, 1, 3});
    Item<QLineEdit>(&dialog, 1140)->setText(f.fileName());
    Item<QAbstractButton>(&dialog, 1)->click();
    // The record without a number is skipped, so three of the four arrive.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(QString::fromUtf16(added[0].Name), QStringLiteral("王五"));
    EXPECT_EQ(QString::fromUtf16(added[0].BZ), longMemo);
    // A nameless record gets IP and a running number. The number counts the nameless ones and not
    // the lines: the fourth line becomes IP2, its tab having been trimmed to nothing.
    EXPECT_EQ(QString::fromUtf16(added[1].Name), QStringLiteral("IP1"));
    EXPECT_EQ(QString::fromUtf16(added[2].Name), QStringLiteral("IP2"));
    EXPECT_EQ(QString::fromUtf16(added[2].Mobile), QStringLiteral("13900000007"));
    EXPECT_EQ(Item<QGroupBox>(&dialog, 1143)->title(), QStringLiteral("现正处理->3"));
    // The records count what was added, 3, while the lines include the skipped one, 4.
    EXPECT_EQ(LastText(), QStringLiteral("导入发送列表成功，具体如下：\n导入文件类型:TXT\n导入记录数:3\n文件总行数:4\n导入文件名:%1")
                              .arg(f.fileName()));
    EXPECT_EQ(LastCaption(), QStringLiteral("导入成功"));
}

TEST_F(SendListExport, ImportModeReadsAFileInTheEncodingItsMarkOrItsBytesName)
{
    for (const testenv::TextForm& form : testenv::kTextForms) {
        SCOPED_TRACE(form.name);
        const QString path = testenv::WriteEncoded(testenv::FormFileName("marked", form, ".txt"),
                                                   QStringLiteral("用户0,13800000000\r\n张三,13900000001"), form);
        QStringList added;
        // A new dialog for each form, so nothing detected for one file can carry over to the next.
        DLG_Send_Inport dialog(nullptr, &list);
        dialog.SetRecipientSink([&](const RecipientRecord& r, int) {
            added << QString::fromUtf16(r.Name) + u'|' + QString::fromUtf16(r.Mobile);
        });
        TickOnly(dialog.FieldList(), {0, 1});
        Item<QLineEdit>(&dialog, 1140)->setText(path);
        Item<QAbstractButton>(&dialog, 1)->click();
        EXPECT_EQ(added, (QStringList{QStringLiteral("用户0|13800000000"), QStringLiteral("张三|13900000001")}));
    }
}

class SendListCommand : public sendlisttest::SendList {
protected:
    void SetUp() override
    {
        sendlisttest::SendList::SetUp();
        // As the program wires it at start-up.
        DLG_Send::SetListExporter([](DLG_Send* owner) {
            DLG_Send_Inport dialog(owner, owner->List());
            dialog.SetImport(0);
            dialog.SetRecipientSink([owner](const RecipientRecord& r, int row) { owner->AddRecipient(r, row); });
            dialog.DoModal();
        });
    }
    // The exporter is set through the class and not through one list, so it would stay in place
    // for later tests if it were not emptied here.
    void TearDown() override
    {
        DLG_Send::SetListExporter({});
        sendlisttest::SendList::TearDown();
    }
};

TEST_F(SendListCommand, ExportCommandWritesTheRecipients)
{
    Add({Person(QStringLiteral("张三"), QStringLiteral("13900000001")),
         Person(QStringLiteral("李四"), QStringLiteral("13900000002"))});
    const QString path = testenv::Path(QStringLiteral("list.txt"));
    bool opened = false;
    // Has to be registered before the command: OnCommand runs the dialog modally and returns after
    // it has closed, so the ticking and exporting happen inside that call.
    testui::OnNextModal([&](QDialog* dialog) {
        opened = true;
        TickOnly(static_cast<DLG_Send_Inport*>(dialog)->FieldList(), {0, 1});
        Export(dialog, DLG_Send_Inport::IDC_FILE, path);
    });
    list->OnCommand(DLG_Send::ID_EXPORT);
    // Without this check, a command that opened nothing would show up only as a wrong file below.
    ASSERT_TRUE(opened);
    EXPECT_EQ(ReadAll(path), Gbk(QStringLiteral("张三,13900000001\r\n李四,13900000002\r\n")));

    // Hidden numbers: no export.
    Make(sendlisttest::kAllRights | UserRights::RIGHT_RESTRICT_VIEW);
    list->OnCommand(DLG_Send::ID_EXPORT);  // an export dialog opening here fails the test
}

}  // namespace
