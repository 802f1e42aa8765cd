// The number-files page and the upload dialog against the stand-in: listing, deletion with a
// refusal, sending files to the SMS list, and uploads in chunks (whole, refused, stopped).
#include "postlogin/ui/SessionFixture.h"
#include "support/BodyFields.h"
#include "ui/PageChecks.h"
#include "jet/MdbTools.h"
#include "TestEnv.h"

#include "foundation/ui/CReportCtrl.h"
#include "numfiles/ui/CFPLFile.h"
#include "numfiles/ui/DLG_PLFile_Add.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinNumberFiles.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QtTest/QTest>

#include <cstring>

using platform::Prompts;
using namespace numfiles;
using T = standin::NumberFileTable;

namespace {

using testbody::Int;

// Writes the rows as text lines, padded with a pattern to `size` bytes.
DLG_PLFile_Add::FileWriter PaddedWriter(qsizetype size)
{
    // Writes plain text where the dialog would write a Jet file, so that a test knows the size to
    // the byte. Rows longer than `size` are not cut, so `size` must exceed them. A file that
    // cannot be opened or fully written returns false, and the error text is left untouched.
    return [size](const std::vector<NumberRow>& rows, const QString& path, QString*) {
        QByteArray bytes;
        for (const NumberRow& r : rows)
            bytes += (r.mobile + QLatin1Char('\t') + r.msg + QLatin1Char('\n')).toUtf8();
        for (qsizetype i = bytes.size(); i < size; ++i)
            bytes += char(i * 13);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
}

class NumberFilesPage : public testing::Test {
protected:
    void SetUp() override
    {
        // Registrations and the prompt script are shared by the whole process, so whatever an
        // earlier test left is cleared before the two under test are registered.
        sendlist::ClearSendListRegistrations();
        CBaseView::ClearPageRegistrations();
        sms::RegisterSmsSendList();
        numfiles::RegisterNumberFilesPage();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        table = std::make_shared<T>();
        // The handlers share ownership of the table, so a test can change the files or order a
        // refusal while the session runs.
        standin::InstallNumberFiles(client->server, table);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        // Drops what logging in may have prompted, so that a test's list of prompts starts empty.
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        // The writer is static; an empty one brings back the dialog's own Jet writer for the next
        // test.
        DLG_PLFile_Add::SetFileWriter({});
        client.reset();
        sendlist::ClearSendListRegistrations();
        CBaseView::ClearPageRegistrations();
        Prompts::ResetScript();
    }

    // Opens the page and returns it once the first listing is in. Files put in the table
    // beforehand are thus on screen, and the list request has been recorded.
    CFPLFile* Show()
    {
        auto* page = client->frame->GetBaseView()->PageAs<CFPLFile>(CFPLFile::PAGE);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(client->frame->GetBaseView()->ShowPage(CFPLFile::PAGE));
        const int n = int(table->Files().size());
        // With an empty table the row count matches before any reply, so the loaded flag is needed
        // as well.
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->IsLoadedFromServer() && page->List()->GetItemCount() == n; }));
        return page;
    }
    QList<QByteArray> Bodies(uint32_t code) const { return testui::Bodies(client->server, code); }

    // An upload dialog on the page, built, with these numbers imported.
    std::unique_ptr<DLG_PLFile_Add> Uploader(CFPLFile* page, int numbers)
    {
        // Attaching makes the page pass the upload replies on to the dialog, so the dialog must
        // not be used without it. The caller owns the dialog and keeps it alive while the page can
        // still reach it.
        auto dialog = std::make_unique<DLG_PLFile_Add>(page);
        page->AttachUpload(dialog.get());
        // Calls the dialog's timer by hand, so it is built at once instead of on a later event.
        dialog->OnTimer(1);
        EXPECT_TRUE(dialog->IsReady());
        // Replaces the import's own dialogs. The runner stays set and adds the same numbers on
        // each import, so a second import of 3 brings the count to 6.
        dialog->SetImportRunner([numbers](DLG_PLFile_Add* d) {
            for (int i = 0; i < numbers; ++i) {
                auto row = platform::ZeroRecord<NumberFileEntry>();
                // The index is padded to eight digits: 7 gives +8613800000007, stored as
                // 13800000007. The prefix also makes each number pass through the cleaning.
                PRAVLEN_SET_WIDE(row, NumberFileEntry, Mobile, QStringLiteral("+86138%1").arg(i, 8, 10, QLatin1Char('0')));
                d->AddNumber(row);
            }
        });
        dialog->OnImportNumbers();
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("春季客户"));
        return dialog;
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<T> table;
};

}  // namespace

TEST_F(NumberFilesPage, ListsFilesAndDeletesAllButTheRefusedOne)
{
    table->SetFiles({T::File(1, 1, 10, QStringLiteral("甲"), QStringLiteral("张三")), T::File(2, 1, 20, QStringLiteral("乙"), {}),
                     T::File(3, 0, 30, QStringLiteral("丙"), {})});
    CFPLFile* page = Show();
    // The request names the account that logged in.
    EXPECT_EQ(Int(Bodies(CMD_LIST_NUMBER_FILES).value(0), 0), 100000);
    // The columns are ID, status, description, user, upload time and count; the tests below pick
    // them by these positions.
    const QStringList first{"1", "正常", "甲", "张三", "2024.05.06 14:30", "10"};
    for (int c = 0; c < first.size(); ++c)
        EXPECT_EQ(page->List()->GetItemText(0, c), first[c]) << c;
    EXPECT_EQ(page->List()->GetItemText(2, 1), QStringLiteral("未完成"));

    // The server refuses file 2 and accepts the rest of the same request, so one reply carries
    // both outcomes.
    table->RefuseDelete(2);
    page->List()->SelectAll();
    // Queued before OnDelete, because the question is asked inside that call.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnDelete();
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 1; }));
    EXPECT_EQ(page->List()->GetItemText(0, 2), QStringLiteral("乙"));
    // The exact list also shows the order: the question first, then one message for the refused
    // file.
    EXPECT_EQ(testui::Prompted(), (QStringList{"确实要删除选中的记录吗？", "删除号码文件失败，请检查号码文件是否已定义在未发送任务中!"}));
    // A deleted file's description is free for a new upload at once, and the refused file still
    // holds its own.
    EXPECT_FALSE(page->IsDescriptionUsed(QStringLiteral("甲")));
    EXPECT_TRUE(page->IsDescriptionUsed(QStringLiteral("乙")));
}

TEST_F(NumberFilesPage, SendsCompleteFilesToTheSmsListAsTaskEntries)
{
    // File 8 is unfinished, so three selected rows give two entries.
    table->SetFiles({T::File(7, 1, 10, QStringLiteral("甲"), {}), T::File(8, 0, 30, QStringLiteral("丙"), {}),
                     T::File(9, 1, 5, QStringLiteral("乙"), {})});
    CFPLFile* page = Show();
    page->List()->SelectAll();
    page->OnSendSms();
    auto* list = dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS));
    ASSERT_NE(list, nullptr);
    // Entries standing for whole files put the list in task mode.
    EXPECT_TRUE(list->IsTaskMode());
    ASSERT_EQ(list->RowCount(), 2);
    QStringList entries;
    for (int row = 0; row < 2; ++row) {
        const RecipientRecord r = list->GetRecipientAt(row);
        // Joining the fields lets one comparison cover both rows: description, group label, count
        // of numbers, group and file ID.
        entries << QStringList{shell::GetWide(r.Name), shell::GetWide(r.NickName), shell::GetWide(r.Mobile),
                               shell::GetWide(r.GroupID), shell::GetWide(r.BZ)}.join(u'|');
    }
    EXPECT_EQ(entries, (QStringList{"甲|任务号码组|10|号码文件|7", "乙|任务号码组|5|号码文件|9"}));
}

// Sorted by 号码数 (descending, two clicks on the heading), each command on the selected file 丙
// reaches 丙: the delete the platform receives, the rows left, the numbers handed to the SMS list
// (the MMS list and a drag take the same selected files).
TEST_F(NumberFilesPage, AfterASortEachCommandReachesTheSelectedFile)
{
    struct Case {
        const char* name;
        std::function<void(CFPLFile*)> run;
    };
    const Case cases[] = {
        {"删除", [](CFPLFile* page) { Prompts::QueueAnswer(platform::IDYES); page->OnDelete(); }},
        {"发送短信", [](CFPLFile* page) { page->OnSendSms(); }},
    };
    CFPLFile* page = Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files are restored for each case, since the delete takes 丙 out of the table.
        table->SetFiles({T::File(1, 1, 10, QStringLiteral("甲"), {}), T::File(2, 1, 20, QStringLiteral("乙"), {}),
                         T::File(3, 1, 30, QStringLiteral("丙"), {})});
        page->OnCommand(CFPLFile::ID_REFRESH);
        // Two rows are left after the delete case, so three rows show that the refresh has been
        // answered.
        ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 3; }));
        testui::ClickHeading(page->List(), 5);
        testui::ClickHeading(page->List(), 5);
        ASSERT_EQ(testui::Column(page->List(), 2), (QStringList{"丙", "乙", "甲"}));
        page->List()->UnselectAll();
        // Row 0 on screen is 丙, which was loaded last. A command that took the screen row for a
        // place in the loaded files would reach 甲.
        page->List()->SelectItem(0);
        // The number of deletes so far is also the index of the one this case is about to send.
        const qsizetype deletes = Bodies(CMD_DELETE_NUMBER_FILES).size();
        c.run(page);
        if (std::string(c.name) == "删除") {
            ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 2; }));
            const auto sent = ReadDeleteRequest(Bodies(CMD_DELETE_NUMBER_FILES).value(deletes));
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].fileId, 3);
            EXPECT_EQ(testui::Column(page->List(), 2), (QStringList{"乙", "甲"}));
            // Checks the server's own files too: a page that merely dropped the right row on
            // screen would not pass.
            QStringList kept;
            for (const auto& f : table->Files())
                kept << DescriptionOf(f);
            EXPECT_EQ(kept, (QStringList{"甲", "乙"}));
            continue;
        }
        auto* list = dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS));
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->RowCount(), 1);
        // New entries are added at the end, so the last row is the one this command handed over,
        // whatever the list held before.
        const RecipientRecord r = list->GetRecipientAt(list->RowCount() - 1);
        EXPECT_EQ(shell::GetWide(r.Name), QStringLiteral("丙"));
        EXPECT_EQ(shell::GetWide(r.Mobile), QStringLiteral("30"));
    }
}

TEST_F(NumberFilesPage, UploadsTheFileInChunksAndReloadsTheList)
{
    CFPLFile* page = Show();
    // Two chunks would do for this size, but the repeated request makes it three.
    DLG_PLFile_Add::SetFileWriter(PaddedWriter(2 * kChunkBytes));
    auto dialog = Uploader(page, 12);
    EXPECT_EQ(dialog->Count(), 12);
    table->AskOffsetNext(1000);   // the server asks for the first chunk again from 1000
    dialog->OnUpload();
    // The dialog closes itself with IDOK when the upload is finished, so its result marks the end.
    ASSERT_TRUE(testlink::WaitUntil([&] { return dialog->result() == platform::IDOK; }));
    const QByteArray begin = Bodies(CMD_NUMBER_FILE_BEGIN).value(0);
    ASSERT_EQ(begin.size(), 272);
    EXPECT_EQ(Int(begin, 12), 12);
    EXPECT_EQ(platform::ReadWide(begin.constData() + 16, 128), QStringLiteral("春季客户"));
    const QList<QByteArray> chunks = Bodies(CMD_NUMBER_FILE_CHUNK);
    QList<QList<int32_t>> headers;
    // For each chunk: the file's size, the offset, the chunk's length, the count of numbers and
    // the length of the whole request.
    for (const QByteArray& c : chunks)
        headers << QList<int32_t>{Int(c, 12), Int(c, 16), Int(c, 20), Int(c, 24), int32_t(c.size())};
    const int32_t size = 2 * kChunkBytes;
    // The first chunk starts at 0. The server then asks for 1000, so the second covers 1000 to
    // kChunkBytes + 1000, and the third takes the remaining kChunkBytes - 1000 bytes.
    EXPECT_EQ(headers, (QList<QList<int32_t>>{{size, 0, kChunkBytes, 12, 152 + kChunkBytes},
                                              {size, 1000, kChunkBytes, 12, 152 + kChunkBytes},
                                              {size, 1000 + kChunkBytes, kChunkBytes - 1000, 12, 152 + kChunkBytes - 1000}}));
    QFile file(dialog->FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first two chunks overlap, so equal bytes also show that the repeated part landed in its
    // place. The file ID is read from the chunk at offset 8.
    EXPECT_EQ(table->Uploaded(Int(chunks[0], 8)), file.readAll());
    EXPECT_EQ(testui::Prompted().value(0), QStringLiteral("号码文件上传成功！\r\n号码文件属临时性质，视服务器资源使用情况，会对其进行自动清理。"));
}

TEST_F(NumberFilesPage, UploadedJetFileHoldsTheImportedNumbers)
{
    CFPLFile* page = Show();
    auto dialog = Uploader(page, 300);  // the Jet writer: the dialog's own
    dialog->OnUpload();
    ASSERT_TRUE(testlink::WaitUntil([&] { return dialog->result() == platform::IDOK; }));
    const QList<QByteArray> chunks = Bodies(CMD_NUMBER_FILE_CHUNK);
    ASSERT_FALSE(chunks.isEmpty());
    // The mdb tools read from a path, so the received bytes are saved first.
    const QString received = testenv::Path(QStringLiteral("received.mdb"));
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(table->Uploaded(Int(chunks[0], 8)));
    // Closed before the export, since bytes still in the buffer would be missing from the file.
    out.close();
    const QList<QByteArray> rows = jettest::ExportRows(received, QStringLiteral("Mobile"));
    ASSERT_EQ(rows.size(), 300);
    // The dialog's numbers arrive cleaned of +86 and in the order of import. They had no message,
    // so nothing follows \x1f.
    EXPECT_EQ(rows.front(), "\x1d" "13800000000\x1d\x1f");
    EXPECT_EQ(rows.back(), "\x1d" "13800000299\x1d\x1f");
}

// One dialog goes through a file over the limit, a stop and a refused start in turn. None of them
// may leave it in a state where the next upload or import fails.
TEST_F(NumberFilesPage, RefusalsAndStopsLeaveTheDialogWorking)
{
    CFPLFile* page = Show();
    // One byte over the limit: the size is checked on the written file, before the begin request
    // goes out.
    DLG_PLFile_Add::SetFileWriter(PaddedWriter(kMaxFileBytes + 1));
    auto dialog = Uploader(page, 3);
    dialog->OnUpload();
    EXPECT_EQ(testui::Prompted(), QStringList{"不能上传超过20M的文件，请先缩小后再上传!"});
    EXPECT_TRUE(Bodies(CMD_NUMBER_FILE_BEGIN).isEmpty());

    // Stopped at once: the answer to 2058 that comes after the stop, and a late 2059, send
    // nothing.
    DLG_PLFile_Add::SetFileWriter(PaddedWriter(3 * kChunkBytes));
    // Clears the size warning, so that the later check for no prompts speaks for the stop alone.
    Prompts::ResetScript();
    dialog->OnUpload();
    ASSERT_TRUE(dialog->IsUploading());
    // The same call stops an upload that is running. The test does not wait between the two calls,
    // so the begin request is out but its answer has not been handled.
    dialog->OnUpload();
    EXPECT_FALSE(dialog->IsUploading());
    // A chunk reply with result 1 and next offset 0, which would ask a running upload for the
    // file's first chunk. The page still reports it as handled, by returning 1.
    QByteArray late(24, '\0');
    late[0] = 1;
    dispatch::ReplyBlock block{};
    block.Code = int32_t(CMD_NUMBER_FILE_CHUNK);
    EXPECT_EQ(page->OnServerReply(block, late), 1);
    // Replies come in order: once this listing is answered, the answer to 2058 has been handled,
    // and requests arrive in order, so a chunk sent for it would be in.
    table->SetFiles({T::File(1, 1, 1, QStringLiteral("甲"), {})});
    page->RequestList();
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 1; }));
    const int listings = int(Bodies(CMD_LIST_NUMBER_FILES).size());
    page->RequestList();
    ASSERT_TRUE(testlink::WaitUntil([&] { return int(Bodies(CMD_LIST_NUMBER_FILES).size()) == listings + 1; }));
    EXPECT_TRUE(Bodies(CMD_NUMBER_FILE_CHUNK).isEmpty());
    EXPECT_TRUE(testui::Prompted().isEmpty());

    // A refused start shows the server's text; importing still adds numbers afterwards.
    table->RefuseBegin(QStringLiteral("号码文件数量超过限制"));
    // Counted before the attempt, so the check after it concerns this upload alone.
    const int chunksBefore = int(Bodies(CMD_NUMBER_FILE_CHUNK).size());
    dialog->OnUpload();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !dialog->IsUploading(); }));
    EXPECT_TRUE(testui::Prompted().contains(QStringLiteral("号码文件数量超过限制")));
    EXPECT_EQ(int(Bodies(CMD_NUMBER_FILE_CHUNK).size()), chunksBefore);
    dialog->OnImportNumbers();
    // The three numbers from before the failures are kept and the same three are added again:
    // repeats are not dropped here.
    EXPECT_EQ(dialog->Count(), 6);
}

TEST_F(NumberFilesPage, MenuAndDeleteKeyFollowTheRights)
{
    table->SetFiles({T::File(1, 1, 10, QStringLiteral("甲"), {})});
    CFPLFile* page = Show();
    // Builds the menu anew on each call, because it depends on the selection and the rights at
    // that moment. An item becomes its command, its text and the marks "off" for disabled and
    // "inert" for the property of that name. The caller owns the menu, so it is deleted here.
    const auto menu = [&] {
        QStringList out;
        QMenu* m = page->BuildContextMenu();
        for (QAction* a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : QStringLiteral("%1 %2%3%4").arg(a->data().toInt()).arg(a->text().trimmed(),
                                                                                            a->isEnabled() ? "" : " off",
                                                                                            a->property("inert").toBool() ? " inert" : ""));
        delete m;
        return out;
    };
    // With nothing selected, delete is disabled, while the two send items stay enabled and are
    // marked inert instead.
    EXPECT_EQ(menu(), (QStringList{"1274 添 加", "1276 删 除 off", "-", "1277 发送短信 inert", "1278 发送彩信 inert", "1279 刷 新"}));
    page->List()->SelectItem(0);
    EXPECT_EQ(menu(), (QStringList{"1274 添 加", "1276 删 除", "-", "1277 发送短信", "1278 发送彩信", "1279 刷 新"}));

    const int rights = client->frame->m_nRights;
    // The row stays selected, so the changes in the menu come from the rights alone. Without the
    // right to add, the item has another command as well, 1275 instead of 1274.
    client->frame->m_nRights = rights & ~int(UserRights::RIGHT_ADD | UserRights::RIGHT_DELETE | UserRights::RIGHT_SEND);
    EXPECT_EQ(menu(), (QStringList{"1275 添 加 off", "1276 删 除 off", "-", "1277 发送短信 inert", "1278 发送彩信 inert", "1279 刷 新"}));
    // Without the right the Delete key neither asks nor sends.
    page->OnListKey(Qt::Key_Delete);
    EXPECT_TRUE(testui::Prompted().isEmpty());
    client->frame->m_nRights = rights;
    // With the right back, the key asks first; answering no must send nothing.
    Prompts::QueueAnswer(platform::IDNO);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(testui::Prompted(), QStringList{"确实要删除选中的记录吗？"});
    EXPECT_TRUE(Bodies(CMD_DELETE_NUMBER_FILES).isEmpty());
}

// Pictures of the page and of the dialog while uploading (only when PRAVLEN_SHOT_DIR names a
// folder).
TEST_F(NumberFilesPage, Pictures)
{
    // Read before anything else, so a run without the folder skips at once.
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    client->frame->resize(1100, 600);
    client->frame->show();
    table->SetFiles({T::File(11, 1, 200000, QStringLiteral("春季新品发布会客户名单（华东区）"), QStringLiteral("张三")),
                     T::File(12, 0, 3500, QStringLiteral("会员生日提醒"), QStringLiteral("李四")),
                     T::File(13, 1, 86, QStringLiteral("Dorema 渠道号码"), QStringLiteral("Admin"))});
    CFPLFile* page = Show();
    page->List()->SelectItem(0);
    // Lets the event loop run for a moment so that pending layout and painting are done before the
    // picture is taken.
    QTest::qWait(100);
    EXPECT_TRUE(client->frame->grab().save(dir + QStringLiteral("/numfiles-page.png")));

    DLG_PLFile_Add::SetFileWriter(PaddedWriter(3 * kChunkBytes));
    // Replaces the table's handler with one that gives no reply, so the upload stays at its start
    // while the picture is taken.
    client->server.SetHandler(CMD_NUMBER_FILE_BEGIN, [](standin::StandIn&, const standin::Request&) { return QList<standin::Reply>(); });
    auto dialog = Uploader(page, 1234);
    dialog->show();
    dialog->OnUpload();
    ASSERT_TRUE(dialog->IsUploading());
    QTest::qWait(100);
    EXPECT_TRUE(dialog->grab().save(dir + QStringLiteral("/numfiles-upload.png")));
}
