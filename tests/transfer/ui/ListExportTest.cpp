// The exports of the list pages and logs: rows read by the list row's item value, missing
// records, the cleaning rules, header lines and the selected-only option; and the refusals
// every export dialog shares.
#include "DiskFault.h"
#include "ExportTestUtil.h"
#include "lib/SmallDisk.h"

#include "platform/FileSync.h"
#include "transfer/export/ui/DLG_Send_Inport.h"
#include "transfer/export/ui/DLG_User_Inport2.h"
#include "transfer/export/ui/ListExportDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <functional>
#include <memory>

using namespace exporttest;

namespace {

// Answers each message box with OK, noting its text and the room left on a disk at that moment.
struct DiskAtMessage final : platform::PromptBackend {
    explicit DiskAtMessage(const testenv::SmallDisk& watched) : disk(watched) {}
    int MessageBox(QObject*, const QString& text, const QString&, unsigned) override
    {
        texts << text;
        free << disk.Free();
        return platform::IDOK;
    }
    QString OpenFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString FolderName(QObject*, const QString&, const QString&) override { return {}; }

    const testenv::SmallDisk& disk;
    QStringList texts;
    QList<qint64> free;
};

class ListExport : public Fixture {
protected:
    // A page list of three rows whose item values are 1, 2 and 3.
    void Rows(int columns = 6)
    {
        list.SetColumns(QString(QStringLiteral("c,60;")).repeated(columns));
        for (int i = 1; i <= 3; ++i) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << QStringLiteral("r%1c%2").arg(i).arg(c);
            list.InsertItemEx(i - 1, cells);
            list.SetItemData(i - 1, CReportCtrl::ItemValue(i));
        }
    }
    void Recv(int id, const QString& msg)
    {
        ASSERT_TRUE(data.Run(QStringLiteral("insert into smsrecv (RecvID, SendNum, Sender, RecvNum, Msg, RecvTime, "
                                            "Province, City) values (?, ?, '发件人', '10657', ?, "
                                            "'2024-03-05 07:08:09', '广东', ?)"),
                             {CAdoVariant(int32_t(id)), CAdoVariant(QStringLiteral("1380000000%1").arg(id)),
                              CAdoVariant(msg), CAdoVariant(id == 3 ? QString() : QStringLiteral("深圳"))}));
    }
    void Log(int sendId, const QString& msg, int status)
    {
        ASSERT_TRUE(data.Run(QStringLiteral("insert into smslog (SendID, RecvNum, Recver, Msg, Status, SubTime) "
                                            "values (?, ?, '收件人', ?, ?, '2023-12-31 23:59:00')"),
                             {CAdoVariant(int32_t(sendId)), CAdoVariant(QStringLiteral("1390000000%1").arg(sendId)),
                              CAdoVariant(msg), CAdoVariant(int32_t(status))}));
    }
    void Query(int sendId, const QString& recvMsg, int status)
    {
        ASSERT_TRUE(data.Run(QStringLiteral("insert into QueryLog (SendID, SendNum, RecvMsg, RetMsg, Status, SendTime) "
                                            "values (?, '137', ?, '回复', ?, '2024-01-02 03:04:05')"),
                             {CAdoVariant(int32_t(sendId)), CAdoVariant(recvMsg), CAdoVariant(int32_t(status))}));
    }

    Db data;
    CReportCtrl list;
};

TEST_F(ListExport, ReceivedSmsSkipsMissingRecordsAndCleansText)
{
    Rows();
    Recv(1, QStringLiteral("你好,世界\r\n再见"));
    Recv(3, QStringLiteral("third"));
    DLG_SMSJS_Export dialog;
    dialog.SetSource(&data.rs, &list);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导出接收列表(*.txt,*.csv)"));
    Item<QCheckBox>(&dialog, 1416)->setChecked(true);
    const QString path = testenv::Path(QStringLiteral("recv.txt"));
    Export(&dialog, DLG_SMSJS_Export::IDC_FILE, path);
    const QByteArray expected =
        Gbk(QStringLiteral(";发送号码,发送人,接收号码,接收时间,短信内容,归属地\r\n"
                           "13800000001,发件人,10657,2024.03.05 07:08,你好，世界再见,广东-深圳\r\n"
                           "13800000003,发件人,10657,2024.03.05 07:08,third,广东\r\n"));
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_TRUE(expected.contains("\xa3\xac"));   // the full-width comma in GBK
    // The header line counts towards the bytes.
    EXPECT_EQ(LastText(), Done("接收列表", 2, expected.size(), path));
}

TEST_F(ListExport, HeaderOfTwoFieldsAndSelectedOnlyWithNothingSelected)
{
    Rows();
    Recv(1, QStringLiteral("m"));
    DLG_SMSJS_Export dialog;
    dialog.SetSource(&data.rs, &list);
    TickOnly(dialog.FieldList(), {3, 4});
    Item<QCheckBox>(&dialog, 1416)->setChecked(true);
    Item<QCheckBox>(&dialog, 1418)->setChecked(true);
    const QString path = testenv::Path(QStringLiteral("none.txt"));
    Export(&dialog, DLG_SMSJS_Export::IDC_FILE, path);
    EXPECT_EQ(ReadAll(path), Gbk(QStringLiteral(";接收时间,短信内容\r\n")));
    EXPECT_EQ(LastText(), Done("接收列表", 0, Gbk(QStringLiteral(";接收时间,短信内容\r\n")).size(), path));

    list.SelectItem(0);
    DLG_SMSJS_Export again;
    again.SetSource(&data.rs, &list);
    TickOnly(again.FieldList(), {3, 4});
    Item<QCheckBox>(&again, 1418)->setChecked(true);
    Export(&again, DLG_SMSJS_Export::IDC_FILE, path);
    EXPECT_EQ(ReadAll(path), QByteArray("2024.03.05 07:08,m\r\n"));
}

TEST_F(ListExport, SendLogWritesAnEmptyLineForAMissingRecord)
{
    Rows();
    Log(1, QStringLiteral("a,b\tc\r\nd\re\nf"), 11);
    Log(3, QString(5000, QChar(0x4e2d)), 12);
    DLG_SMSLog_Export dialog;
    dialog.SetSource(&data.rs, &list, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导出发送日志(*.txt,*.csv)"));
    const QString path = testenv::Path(QStringLiteral("log.txt"));
    Export(&dialog, DLG_SMSLog_Export::IDC_FILE, path);
    const QByteArray expected = Gbk(QStringLiteral("13900000001,收件人,2023.12.31 23:59,发送失败,a，b c d e f\r\n"
                                                   "\r\n"
                                                   "13900000003,收件人,2023.12.31 23:59,接收成功,%1\r\n")
                                        .arg(QString(5000, QChar(0x4e2d))));
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_EQ(LastText(), Done("发送日志", 3, expected.size(), path));
    // The export's reads are over: the page's connection starts its own transactions again.
    EXPECT_EQ(data.db.BeginTrans(), 1);
    EXPECT_TRUE(data.Run(QStringLiteral("delete from smslog where SendID=3")));
    EXPECT_TRUE(data.db.CommitTrans());
}

TEST_F(ListExport, SendLogUnderTheAllSentFlagAndAfterClearing)
{
    Rows();
    Log(1, QStringLiteral("x"), 11);
    DLG_SMSLog_Export dialog;
    dialog.SetSource(&data.rs, &list, 1);
    Item<QAbstractButton>(&dialog, DLG_SMSLog_Export::IDC_NONE)->click();
    CSortList* fields = dialog.FieldList();
    EXPECT_EQ(fields->CheckedValues(), QList<CSortList::ItemValue>{0});
    EXPECT_EQ(fields->GetItemText(0, 0), QStringLiteral("1"));
    fields->SetCheck(RowOf(fields, 3), true);
    fields->Renumber();
    Item<QCheckBox>(&dialog, 1414)->setChecked(true);
    const QString path = testenv::Path(QStringLiteral("sent.txt"));
    Export(&dialog, DLG_SMSLog_Export::IDC_FILE, path);
    EXPECT_EQ(ReadAll(path), Gbk(QStringLiteral(";收信号码,状态\r\n13900000001,发送成功\r\n\r\n\r\n")));
}

TEST_F(ListExport, QueryLogWritesTextsAsTheyStand)
{
    Rows();
    Query(1, QStringLiteral("查,询\r\n二"), 7);
    Query(3, QStringLiteral("q"), 99);
    DLG_SmsQueryLog_Export dialog;
    dialog.SetSource(&data.rs, &list);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导出查询列表(*.txt,*.csv)"));
    const QString path = testenv::Path(QStringLiteral("query.txt"));
    Export(&dialog, DLG_SmsQueryLog_Export::IDC_FILE, path);
    const QByteArray expected = Gbk(QStringLiteral("137,查,询\r\n二,回复,审核失败,2024.01.02 03:04\r\n"
                                                   "\r\n"
                                                   "137,q,回复,未知状态,2024.01.02 03:04\r\n"));
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_EQ(LastText(), Done("查询日志", 3, expected.size(), path));
}

TEST_F(ListExport, SendListsTakeTheirColumnsByKind)
{
    Rows();
    list.SetItemText(0, 4, QStringLiteral("短信,一\n二"));
    struct Case {
        int kind;
        const char* third;
        QString row1;
    } cases[] = {
        {0, "短信内容", QStringLiteral("r1c1,r1c2,短信，一二")},
        {1, "短信内容", QStringLiteral("r1c1,r1c2,r1c5")},
        {2, "传真标题", QStringLiteral("r1c1,r1c2,r1c3")},
    };
    for (const Case& c : cases) {
        DLG_SmsList_Export dialog;
        dialog.SetSource(&data.rs, &list, c.kind);
        EXPECT_EQ(dialog.FieldList()->GetItemText(2, 1), QString::fromUtf8(c.third));
        Item<QCheckBox>(&dialog, 1416)->setChecked(true);
        const QString path = testenv::Path(QStringLiteral("list%1.txt").arg(c.kind));
        Export(&dialog, DLG_SmsList_Export::IDC_FILE, path);
        const QString third = c.kind == 2 ? QStringLiteral("r%1c3") : (c.kind == 1 ? QStringLiteral("r%1c5") : QStringLiteral("r%1c4"));
        EXPECT_EQ(ReadAll(path), Gbk(QStringLiteral(";撰写时间,号码数量,%1\r\n%2\r\nr2c1,r2c2,%3\r\nr3c1,r3c2,%4\r\n")
                                         .arg(QString::fromUtf8(c.third), c.row1, third.arg(2), third.arg(3))))
            << c.kind;
    }
}

// The disk refuses one write or flush of an export, at each in turn, once (EIO) or from then on
// (a full disk): the user is told the file could not be made, the dialog stays open and the old
// file is as it was byte for byte; or the export is told done and the file is whole.
TEST_F(ListExport, AnExportTheDiskRefusesKeepsTheOldFile)
{
    using testenv::DiskFault;
    Rows();
    // Lines longer than the file's buffer, so that the export takes several writes, and a short
    // last line, which stays in the buffer until the file is put in place.
    Log(1, QString(12000, QChar(0x4e01)), 11);
    Log(2, QString(12000, QChar(0x4e02)), 11);
    Log(3, QStringLiteral("short"), 11);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    const auto exportLog = [&] {
        platform::Prompts::ResetScript();
        DLG_SMSLog_Export dialog;
        dialog.SetSource(&data.rs, &list, 0);
        Export(&dialog, DLG_SMSLog_Export::IDC_FILE, path);
        return dialog.result() == QDialog::Accepted;
    };
    ASSERT_TRUE(exportLog());
    const QByteArray whole = ReadAll(path);
    const QString done = Done("发送日志", 3, whole.size(), path);
    ASSERT_EQ(LastText(), done);
    const QByteArray old("old export\r\n");

    for (const testenv::Refusal& f : testenv::kRefusals) {
        int calls = 0;
        {
            const DiskFault count(folder.path(), f.call, DiskFault::kNever, f.error, f.lasting);
            ASSERT_TRUE(exportLog());
            calls = count.Seen();
        }
        if (f.call == DiskFault::Call::Write) {
            ASSERT_GT(calls, 2);
        }
        for (int at = 0; at < calls; ++at) {
            SCOPED_TRACE(testing::Message() << int(f.call) << " " << std::strerror(f.error) << " at " << at);
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(file.write(old), old.size());
            }
            bool accepted = false;
            {
                const DiskFault fault(folder.path(), f.call, at, f.error, f.lasting);
                accepted = exportLog();
                ASSERT_TRUE(fault.Struck());
            }
            ASSERT_EQ(RecordedPrompts().size(), 1);
            // A refused write, or the draft's own flush to disk (the first), is never taken for done.
            if (f.call == DiskFault::Call::Write || at == 0) {
                EXPECT_FALSE(accepted);
            }
            const QByteArray now = ReadAll(path);
            if (accepted) {
                EXPECT_EQ(LastText(), done);
                EXPECT_TRUE(now == whole) << now.size() << " bytes";
            } else {
                EXPECT_EQ(LastText(), transfer::CreateFailedText(path, platform::FileErrorCause(f.error)));
                EXPECT_EQ(LastCaption(), QStringLiteral("错误"));
                EXPECT_TRUE(now == old) << now.size() << " bytes";
            }
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("log.txt")});
        }
    }
}

// On a real full disk the export is refused and, while the user reads why, the draft it wrote
// (a file without a name until it is put in place) no longer holds the room it took.
TEST_F(ListExport, AnExportTheFullDiskRefusesHoldsNoRoomAtItsMessage)
{
    Rows();
    for (int id = 1; id <= 3; ++id)
        Log(id, QString(12000, QChar(0x4e00 + id)), 11);
    testenv::SmallDisk disk(48 * 1024);
    SMALL_DISK_OR_SKIP(disk);
    const QString path = disk.FilePath(QStringLiteral("log.txt"));
    const QByteArray old("old export\r\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    const qint64 before = disk.Free();
    DiskAtMessage atMessage(disk);
    platform::Prompts::SetBackend(&atMessage);
    platform::Prompts::SetScripted(false);
    DLG_SMSLog_Export dialog;
    dialog.SetSource(&data.rs, &list, 0);
    Export(&dialog, DLG_SMSLog_Export::IDC_FILE, path);
    platform::Prompts::SetScripted(true);
    platform::Prompts::SetBackend(nullptr);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(atMessage.texts, QStringList{QStringLiteral("创建文件:%1\n产生错误!\n错误原因：磁盘已满").arg(path)});
    EXPECT_EQ(atMessage.free, QList<qint64>{before});
    EXPECT_EQ(ReadAll(path), old);
}

// Every export dialog refuses the same way and stays open with nothing written.
TEST_F(ListExport, RefusalsLeaveTheDialogOpen)
{
    Rows();
    using Make = std::function<std::unique_ptr<transfer::ExportDialog>()>;
    struct Dialog {
        const char* name;
        Make make;
        int edit;
        int none;
    };
    const Dialog dialogs[] = {
        {"282", [&] { auto d = std::make_unique<DLG_User_Inport2>(); d->SetSource(&data.rs, {}, 1, 0); return std::unique_ptr<transfer::ExportDialog>(std::move(d)); }, 1145, 1151},
        {"209", [&] { auto d = std::make_unique<DLG_SMSJS_Export>(); d->SetSource(&data.rs, &list); return std::unique_ptr<transfer::ExportDialog>(std::move(d)); }, 1351, 1356},
        {"304", [&] { auto d = std::make_unique<DLG_SmsList_Export>(); d->SetSource(&data.rs, &list, 0); return std::unique_ptr<transfer::ExportDialog>(std::move(d)); }, 1351, 1356},
        {"256", [&] { auto d = std::make_unique<DLG_SmsQueryLog_Export>(); d->SetSource(&data.rs, &list); return std::unique_ptr<transfer::ExportDialog>(std::move(d)); }, 1351, 1356},
    };
    const QString missing = testenv::Path(QStringLiteral("no/such/folder/out.txt"));
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        platform::Prompts::ResetScript();
        auto dialog = d.make();
        Item<QAbstractButton>(dialog.get(), d.none)->click();
        Export(dialog.get(), d.edit, testenv::Path(QStringLiteral("x.txt")));
        EXPECT_EQ(LastText(), QStringLiteral("你必须从左边的字段列表中选择一个或多个导出字段。"));
        EXPECT_EQ(LastCaption(), QStringLiteral("选择错误"));

        dialog->FieldList()->CheckAll();
        Export(dialog.get(), d.edit, QStringLiteral("   "));
        EXPECT_EQ(LastText(), QStringLiteral("你必须输入导出的文件名。"));
        EXPECT_EQ(LastCaption(), QStringLiteral("错误"));

        Export(dialog.get(), d.edit, missing);
        EXPECT_EQ(LastText(), QStringLiteral("创建文件:%1\n产生错误!\n错误原因：文件夹不存在").arg(missing));
        EXPECT_EQ(LastCaption(), QStringLiteral("错误"));
        EXPECT_EQ(RecordedPrompts().last().type, platform::MB_ICONWARNING);
        EXPECT_EQ(RecordedPrompts().size(), 3);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("x.txt"))));
}

}  // namespace
