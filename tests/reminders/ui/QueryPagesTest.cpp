// The query commands page and the authentication list against the stand-in: the add limit,
// the keyword and number checks of the editors, deletes, the enterprise switch, and an
// import uploaded one entry at a time.
#include "RemindersFixture.h"

#include "platform/CodePage.h"
#include "services/reminders/ui/CFQuery.h"
#include "services/reminders/ui/CFQueryFilt.h"
#include "services/reminders/ui/DLG_QueryFilt_Inport.h"
#include "services/reminders/ui/QueryEditors.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "ui/NextModal.h"
#include "platform/RecordBytes.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>

using standin::ReminderServer;
using namespace reminders;

namespace remindertest {
namespace {

// Shared steps for pages 23 and 26. Tests fill the server's lists first, call Show to bring the
// page level with them, then run commands whose editors are filled in by a callback.
class QueryPages : public LoggedIn {
protected:
    // Shows the page and lists it again (the query commands were listed at login already)
    // until it shows `rows` rows.
    template <typename T>
    T* Show(int number, int rows)
    {
        auto* page = Page<T>(number);
        EXPECT_NE(page, nullptr);
        frame()->GetBaseView()->ShowPage(number);
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->IsListed(); }));
        // IsListed may already be true from the login listing, made before the test filled the
        // server. The explicit refresh fetches the current rows, and the wait on the row count
        // tells when they have arrived.
        page->OnListKey(Qt::Key_R);
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == rows; }));
        return page;
    }
    // Runs the command with the editor's keyword set and OK pressed; returns the prompts the
    // editor showed (the editor is cancelled when it stays open).
    QStringList AddCommand(CFQuery* page, const QString& keyword, int command = CFQuery::ID_ADD)
    {
        platform::Prompts::ResetScript();
        // The callback has to be in place before OnCommand, which returns only after the modal
        // editor has closed.
        testui::OnNextModal([keyword](QDialog* d) {
            ASSERT_TRUE(qobject_cast<DLG_Query_Add*>(d));
            platform::GetDlgItem<QLineEdit>(d, DLG_Query_Add::IDC_KEYWORD)->setText(keyword);
            // An add opens with an empty reply, which would be a second reason to refuse. It is
            // filled only when empty, so a modify keeps the command's stored reply, and the change
            // test relies on that.
            if (platform::GetDlgItem<QLineEdit>(d, DLG_Query_Add::IDC_REPLY)->text().isEmpty())
                platform::GetDlgItem<QLineEdit>(d, DLG_Query_Add::IDC_REPLY)->setText(QStringLiteral("余额100元"));
            d->accept();
            // A refused OK leaves the editor open. Rejecting it ends the modal loop; otherwise
            // OnCommand would not return and the test would hang.
            if (d->isVisible())
                d->reject();
        });
        page->OnCommand(command);
        return Prompted();
    }
};

// The add limit is tested on both sides: 101 rows refuse before an editor opens, while 100 rows
// still allow one more. The same list then serves for the keyword checks, where CX7 sits at row 7
// with id 107.
TEST_F(QueryPages, AddLimitAndKeywordChecks)
{
    std::vector<QueryCommandEntry> rows;
    for (int i = 0; i < 101; ++i)
        rows.push_back(ReminderServer::Command(100 + i, QStringLiteral("CX%1").arg(i), QStringLiteral("回复%1").arg(i), i));
    store->SetCommands(100000, rows);
    auto* page = Show<CFQuery>(23, 101);
    ASSERT_EQ(page->List()->GetItemCount(), 101);
    // The count is padded on the left to six characters, which is why 5 appears behind five
    // spaces.
    EXPECT_EQ(page->List()->GetItemText(5, 3), QStringLiteral("     5"));
    page->OnCommand(CFQuery::ID_ADD);
    EXPECT_EQ(Prompted(), QStringList{"对不起，添加的短信查询指令到了极限！"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Bodies(CMD_ADD_QUERY_COMMAND).isEmpty());

    // With 100 rows the editor opens; another row's keyword is refused, another case is not.
    rows.pop_back();
    store->SetCommands(100000, rows);
    page->OnListKey(Qt::Key_R);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 100; }));
    // The comparison is case-sensitive: CX7 collides with row 7, while cx7 counts as a new keyword
    // and brings the list back to 101 rows.
    EXPECT_EQ(AddCommand(page, QStringLiteral("CX7")), QStringList{"短信指令已存在，不能重复，请重新输入！"});
    EXPECT_TRUE(Bodies(CMD_ADD_QUERY_COMMAND).isEmpty());
    EXPECT_TRUE(AddCommand(page, QStringLiteral("cx7")).isEmpty());
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 101; }));
    const QByteArray add = Bodies(CMD_ADD_QUERY_COMMAND).value(0);
    ASSERT_EQ(add.size(), 1168);
    EXPECT_EQ(Int(add, 0), 0);
    EXPECT_EQ(Int(add, 4), 100000);
    EXPECT_EQ(Int(add, 8), 1001);
    EXPECT_EQ(Int(add, 12), 1);
    EXPECT_EQ(platform::ReadWide(add.constData() + 16, 64), QStringLiteral("cx7"));
    EXPECT_EQ(platform::ReadWide(add.constData() + 144, 256), QStringLiteral("余额100元"));
    EXPECT_EQ(page->List()->GetItemText(100, 2), QStringLiteral("cx7"));

    // A command keeps its own keyword on a change.
    page->List()->SelectItem(7);
    EXPECT_TRUE(AddCommand(page, QStringLiteral("CX7"), CFQuery::ID_MODIFY).isEmpty());
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_MODIFY_QUERY_COMMAND).size() == 1; }));
    const QByteArray change = Bodies(CMD_MODIFY_QUERY_COMMAND)[0];
    ASSERT_EQ(change.size(), 1176);
    // Four zero bytes, the row key, then the record starting with the command id: 0x6b is 107, the
    // 100 + 7 given to this row. The eight-byte prefix also explains the size, 1168 + 8 = 1176.
    EXPECT_EQ(change.first(12), QByteArray(4, '\0') + platform::RecordBytes(int32_t(page->List()->GetRowKey(7)))
                                    + QByteArray("\x6b\0\0\0", 4))
        << "the row's key";
    EXPECT_EQ(platform::ReadWide(change.constData() + 8 + 144, 256), QStringLiteral("回复7"));
}

TEST_F(QueryPages, DeletesAndTheEnterpriseSwitch)
{
    store->SetCommands(100000, {ReminderServer::Command(1, QStringLiteral("A"), QStringLiteral("a")),
                                ReminderServer::Command(2, QStringLiteral("B"), QStringLiteral("b"))});
    auto* page = Show<CFQuery>(23, 2);
    EXPECT_EQ(Entries(page->BuildContextMenu()), (QStringList{" 添加指令 ", "-", " 修 改 (off)", " 删 除 (off)", "-", " 刷 新 "}));
    // Nothing selected: the request goes all the same, naming no row.
    page->OnListKey(Qt::Key_Delete);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_DELETE_QUERY_COMMANDS).size() == 1; }));
    // An empty selection still produces the twelve-byte header, with a count of zero and no pairs
    // after it.
    EXPECT_EQ(Bodies(CMD_DELETE_QUERY_COMMANDS)[0], QByteArray(12, '\0'));
    // Key A selects all rows, so the second delete names both and empties the list.
    page->OnListKey(Qt::Key_A);
    page->OnListKey(Qt::Key_Delete);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 0; }));

    // Without COMPANY_SMS_QUERY every command is silent.
    SetCompanyFlags(0);
    // Counted after the flag is cleared. Comparing the total, rather than one command's bodies,
    // catches a request of any kind, including one caused by showing page 26.
    const int before = client->server.RequestCount();
    for (int key : {Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Space, Qt::Key_R})
        page->OnListKey(key);
    EXPECT_EQ(page->BuildContextMenu(), nullptr);
    EXPECT_EQ(Page<CFQueryFilt>(26)->BuildContextMenu(), nullptr);
    frame()->GetBaseView()->ShowPage(26);
    QCoreApplication::processEvents();
    EXPECT_EQ(client->server.RequestCount(), before);
    EXPECT_TRUE(Prompted().isEmpty());
}

// Logs in twice with data that differ only in the company flags. The second login, with the flag
// left on, is the control: it shows that the request is normally sent once, so its absence in the
// first is due to the flag.
TEST(QueryLogin, WithoutTheQueryServiceTheLoginAsksForNoCommands)
{
    // Page registrations outlive a client, so they are cleared before registering and again at the
    // end to leave nothing for other tests.
    CBaseView::ClearPageRegistrations();
    reminders::RegisterReminderPages();
    QByteArray data = sessiontest::kData;
    // Edits this test's own copy of the login data; the shared constant keeps 0x4 for the second
    // client.
    data.replace(R"("companyFlags": "0x4")", R"("companyFlags": "0x0")");
    {
        sessiontest::Client client(data);
        ASSERT_TRUE(client.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        // Waiting until the login replies are taken matters for a check on absence, because the
        // request could otherwise still be on its way.
        ASSERT_TRUE(client.LoginRepliesTaken());
        EXPECT_FALSE(client.Codes().contains(CMD_LIST_QUERY_COMMANDS));
    }
    {
        sessiontest::Client client;
        ASSERT_TRUE(client.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client.LoginRepliesTaken());
        EXPECT_EQ(client.Codes().count(CMD_LIST_QUERY_COMMANDS), 1);
    }
    CBaseView::ClearPageRegistrations();
}

TEST_F(QueryPages, AuthEntriesRefuseADuplicateNumberAndKeepTheirOwn)
{
    store->SetAuthEntries(100000, {ReminderServer::AuthEntry(1, QStringLiteral("所有"), QStringLiteral("全部"), 1),
                                   ReminderServer::AuthEntry(2, QStringLiteral("13800138001"), {}, 0, 0)});
    auto* page = Show<CFQueryFilt>(26, 2);
    // The last two numbers given to an entry decide these columns: the first entry is allowed and
    // enabled, the second, with 0 and 0, forbidden and not enabled.
    EXPECT_EQ(Column(page->List(), 2), (QStringList{" 允许 ", " 禁止 "}));
    EXPECT_EQ(Column(page->List(), 1), (QStringList{" 启用 ", "未启用"}));
    auto edit = [&](int command, const QString& mobile) {
        platform::Prompts::ResetScript();
        testui::OnNextModal([mobile](QDialog* d) {
            platform::GetDlgItem<QComboBox>(d, DLG_QueryFilt_Add::IDC_MOBILE)->setEditText(mobile);
            d->accept();
            if (d->isVisible())
                d->reject();
        });
        page->OnCommand(command);
        return Prompted();
    };
    EXPECT_EQ(edit(CFQueryFilt::ID_ADD, QStringLiteral("所有")), QStringList{"手机号码已存在，请重新输入！"});
    EXPECT_EQ(edit(CFQueryFilt::ID_ADD, QString()), QStringList{"手机号码不能为空，请检查！"});
    page->List()->SelectItem(0);
    // The duplicate check leaves out the entry being edited, so saving it under its own number is
    // accepted, although the same text was refused for an add just above.
    EXPECT_TRUE(edit(CFQueryFilt::ID_MODIFY, QStringLiteral("所有")).isEmpty());
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_MODIFY_QUERY_AUTH).size() == 1; }));
    // The same eight-byte prefix as in other changes, in front of a 660-byte entry.
    EXPECT_EQ(Bodies(CMD_MODIFY_QUERY_AUTH)[0].size(), 668);
    EXPECT_TRUE(Bodies(CMD_ADD_QUERY_AUTH).isEmpty());
}

// Imports five entries of uneven shape, one of which the server refuses. The upload has to wait
// for each reply before sending the next entry, carry on past the refusal, and report only the
// four that were taken.
TEST_F(QueryPages, AnImportUploadsOneEntryAtATimeAndCountsWhatTheServerTook)
{
    // Set before the file is written, because ToAnsi encodes with this code page and the import
    // has to read the same bytes back.
    platform::SetAnsiCodePage("GBK");
    auto* page = Show<CFQueryFilt>(26, 0);
    const QString path = testenv::Path(QStringLiteral("auth-import.txt"));
    {
        const QString longRemark = QString(300, QChar(u'长'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Records end at a semicolon, with or without a line break after it. The third has a line
        // break inside it and a 300-character remark, the fourth has no remark field, and the
        // fifth has an empty first field.
        file.write(platform::ToAnsi(QStringLiteral("张伟,13800138001,老客户;\r\n王芳,13800138002,;赵磊,\r\n13600136006,")
                                    + longRemark + QStringLiteral(";吴敏,13500135009;\r\n,13900139000,夜班;\r\n")));
    }
    store->RefuseAuthMobile(QStringLiteral("13500135009"));
    // When each add arrives, the client has taken the replies to all the adds before it.
    QList<size_t> takenAtArrival;
    // The original handler is kept and still answers. The wrapper only notes the page's upload
    // position on arrival; entries sent without waiting would show positions that lag behind 0, 1,
    // 2, 3, 4.
    const standin::Handler answer = client->server.HandlerFor(CMD_ADD_QUERY_AUTH);
    client->server.SetHandler(CMD_ADD_QUERY_AUTH, [&, answer](standin::StandIn& s, const standin::Request& r) {
        takenAtArrival << page->UploadIndex();
        return answer(s, r);
    });
    testui::OnNextModal([path](QDialog* d) {
        platform::GetDlgItem<QLineEdit>(d, DLG_QueryFilt_Inport::IDC_FILE)->setText(path);
        platform::GetDlgItem<QComboBox>(d, DLG_QueryFilt_Inport::IDC_RECORD_SEP)->setCurrentIndex(1);
        d->accept();
    });
    page->OnCommand(CFQueryFilt::ID_IMPORT);
    // Checked with no wait, since the import command returns only when the upload has finished.
    EXPECT_FALSE(page->IsUploading());
    EXPECT_EQ(takenAtArrival, (QList<size_t>{0, 1, 2, 3, 4}));
    const QList<QByteArray> adds = Bodies(CMD_ADD_QUERY_AUTH);
    ASSERT_EQ(adds.size(), 5);
    for (const QByteArray& add : adds) {
        EXPECT_EQ(add.size(), 660);
        EXPECT_EQ(Int(add, 12), 1);
        EXPECT_EQ(Int(add, 16), 1);
    }
    // The remark field holds 256 characters, so the 300 are cut to 255, which leaves room for the
    // terminating zero.
    EXPECT_EQ(platform::ReadWide(adds[2].constData() + 148, 256), QString(255, QChar(u'长')));
    // The empty first field is replaced by "IP" and the entry's index counted from 0, here 4.
    EXPECT_EQ(platform::ReadWide(adds[4].constData() + 20, 32), QStringLiteral("IP4"));
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"13800138001", "13800138002", "13600136006", "13900139000"}));
    EXPECT_EQ(Prompted(), QStringList{"导入地址本成功，共导入4个有效用户!"});
}

TEST_F(QueryPages, TheImportDialogRefusesBadSeparatorsAndMissingFiles)
{
    // Each case expects a single prompt, so a bad separator is reported before the file is looked
    // at: a.txt draws no message of its own. Eight characters exceed the limit of seven, and a
    // file name of blanks counts as none.
    const struct {
        const char* recordSep;
        const char* fieldSep;
        QString file;
        const char* message;
    } cases[] = {
        {"", ",", "a.txt", "记录分隔不能为空，请输入!"},
        {"12345678", ",", "a.txt", "记录分隔不能超过7个字符，请重新输入!"},
        {";", "", "a.txt", "字段分隔不能为空，请输入!"},
        {";", ",", "   ", "你必须输入导入的文件名。"},
        {";", ",", "/nonexistent/a.txt", "打开文件:/nonexistent/a.txt\n产生错误!"},
    };
    for (const auto& c : cases) {
        platform::Prompts::ResetScript();
        DLG_QueryFilt_Inport dialog;
        // The separator boxes are editable, so the text is typed in instead of picked, which
        // allows values that their lists do not offer.
        platform::GetDlgItem<QComboBox>(&dialog, DLG_QueryFilt_Inport::IDC_RECORD_SEP)->setEditText(QString::fromUtf8(c.recordSep));
        platform::GetDlgItem<QComboBox>(&dialog, DLG_QueryFilt_Inport::IDC_FIELD_SEP)->setEditText(QString::fromUtf8(c.fieldSep));
        platform::GetDlgItem<QLineEdit>(&dialog, DLG_QueryFilt_Inport::IDC_FILE)->setText(c.file);
        dialog.accept();
        EXPECT_EQ(Prompted(), QStringList{QString::fromUtf8(c.message)}) << c.message;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.message;
    }
}

}  // namespace
}  // namespace remindertest
