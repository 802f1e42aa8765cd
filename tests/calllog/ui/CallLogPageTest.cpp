// The call-log page, the call view, the call-type manager and a contact's calls against the
// stand-in.
#include "postlogin/ui/SessionFixture.h"
#include "support/BodyFields.h"
#include "ui/NextModal.h"
#include "ui/PageChecks.h"

#include "books/server/PublicBookRequests.h"
#include "calllog/ui/CFUBoxLog.h"
#include "calllog/ui/CallLogDialogs.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/ShellCommands.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "standin/StandinCallLog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUrl>
#include <QtTest/QTest>

#include <cstring>

using platform::Prompts;
using Desk = standin::CallLogDesk;

namespace {

using testbody::Int;

// Builds one answered call of enterprise 100000, the enterprise LogIn uses. The time is the
// present moment because the page's query starts today, and the type is 咨询 unless a test
// overwrites it. A duration of 0 still yields an answered call, so a test that wants a missed one
// clears Answered itself.
Desk::Call Call(int32_t id, int32_t userId, const QString& login, int32_t duration, const QString& number)
{
    Desk::Call c = Desk::MakeCall(id, 100000, userId, login);
    c.Duration = duration;
    c.Answered = 1;
    c.CallTime = platform::ToSystemTime(QDateTime::currentDateTime());
    PRAVLEN_SET_WIDE(c, Desk::Call, Number, number);
    PRAVLEN_SET_WIDE(c, Desk::Call, CallType, QStringLiteral("咨询"));
    return c;
}

// Joins a logged-in client to a call-log desk that the test can fill and inspect. LogIn comes
// first, since it creates both client and desk. Calls are added next, and then Query shows the
// page and waits for the rows. Because replies arrive through the event loop, tests wait for a
// visible result instead of reading it straight after an action.
class CallLogPage : public testing::Test {
protected:
    void LogIn(const QString& user, const QString& password)
    {
        // Page registrations outlive a single client, so leftovers from an earlier test are
        // dropped before this page registers itself. The frame must find the registration when it
        // builds its view, hence the order before the client.
        CBaseView::ClearPageRegistrations();
        calllog::RegisterCallLogPage();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        desk = std::make_shared<Desk>();
        // The server side and the test share this one desk: calls added after the login are still
        // seen by later queries, and changes the client sends can be read back from it.
        standin::InstallCallLog(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(100000, user, password));
        ASSERT_TRUE(client->LoginRepliesTaken());
        calllog::RegisterCallLogDialogs(client->frame.get());
        // Takes the place of the system's opener: the path is noted in `opened` and success is
        // reported, so a test can count how often a recording would have been played without
        // starting a player.
        client->frame->SetUrlOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
        // Second reset, so that prompts raised during the login don't show up in the tests, which
        // compare the whole recorded list with exactly the messages they expect.
        Prompts::ResetScript();
    }
    void TearDown() override
    {
        // The client, and with it the frame and its pages, goes before the registrations those
        // pages came from.
        client.reset();
        CBaseView::ClearPageRegistrations();
        Prompts::ResetScript();
    }

    // Brings the page up and returns once its call types match the desk's in number. They arrive
    // by a reply of their own, so a test that used the type box earlier could find it empty. The
    // checks are EXPECT ones because ASSERT works only in functions that return void.
    CFUBoxLog* Show(int page = CFUBoxLog::PAGE_TODAY)
    {
        auto* shown = client->frame->GetBaseView()->PageAs<CFUBoxLog>(page);
        EXPECT_NE(shown, nullptr);
        EXPECT_TRUE(client->frame->GetBaseView()->ShowPage(page));
        EXPECT_TRUE(testlink::WaitUntil([&] { return qsizetype(shown->CallTypes().size()) == desk->CallTypes().size(); }));
        return shown;
    }
    // `allUsers`: the root of the user picker is chosen first.
    CFUBoxLog* Query(int expectedRows, bool allUsers = false)
    {
        // Every query starts from a page whose call types are already loaded. The expected row
        // count should differ from what the list holds beforehand, since the wait below ends as
        // soon as the numbers agree.
        CFUBoxLog* page = Show();
        if (allUsers) {
            // The handler has to be in place before OnPickUser, which runs the picker modally and
            // would not return until somebody closed it. Accepting at once takes the root, which
            // the page keeps as user -1.
            testui::OnNextModal([](QDialog* picker) { picker->accept(); });
            page->OnPickUser();
            EXPECT_EQ(page->QueriedUser(), -1);
            EXPECT_EQ(platform::GetDlgItem<QLineEdit>(page, CFUBoxLog::IDC_USER)->text(), QStringLiteral("所有人员"));
        }
        page->OnQuery();
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == expectedRows; }));
        return page;
    }
    // Bodies of the requests with this code that reached the server. Tests use the count both to
    // prove that something was sent once and to prove that nothing more was sent.
    QList<QByteArray> Bodies(uint32_t code) const { return testui::Bodies(client->server, code); }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<Desk> desk;
    // Local paths handed to the opener, in the order they were played.
    QStringList opened;
};

}  // namespace

TEST_F(CallLogPage, TwoRepliesListOnWithTheTotalAndTheFiltersReachTheQuery)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    // With two records per reply the four calls below need two replies, so the list reaches four
    // rows only if the second reply is appended and doesn't replace the first.
    desk->SetRecordsPerReply(2);
    // The durations add up to 86400 + 3600 + 61 + 0 = 90061 seconds, which is one day, one hour,
    // one minute and one second. That covers the day part of the total as well as the carry from
    // seconds to minutes.
    desk->AddCall(Call(1, 1001, QStringLiteral("Admin"), 86400, QStringLiteral("13800000001")));
    desk->AddCall(Call(2, 1001, QStringLiteral("Admin"), 3600, QStringLiteral("13800000002")));
    desk->AddCall(Call(3, 1001, QStringLiteral("Admin"), 61, QStringLiteral("13800000003")));
    // A call without a type must still be listed when no type filter is set; an empty filter means
    // no restriction, not a search for one particular type.
    auto untyped = Call(4, 1001, QStringLiteral("Admin"), 0, QStringLiteral("13800000004"));
    PRAVLEN_SET_WIDE(untyped, Desk::Call, CallType, QString());
    desk->AddCall(untyped);
    CFUBoxLog* page = Query(4);
    EXPECT_EQ(testui::Column(page->List(), 0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(testui::Column(page->List(), 4), (QStringList{"13800000001", "13800000002", "13800000003", "13800000004"}));
    EXPECT_EQ(page->TotalText(), QStringLiteral("总时长:1天 1:01:01"));
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(page, CFUBoxLog::IDC_USER)->text(), QStringLiteral("Admin"));
    EXPECT_EQ(platform::ReadWide(Bodies(CMD_QUERY_CALL_LOG).value(0).data() + 52, 32), QString()) << "no type chosen";

    // Each filter gets a value of its own so that swapped fields would show: direction 2 is
    // expected at offset 12 and state 1 at offset 16.
    platform::GetDlgItem<QComboBox>(page, CFUBoxLog::IDC_DIRECTION)->setCurrentIndex(2);
    platform::GetDlgItem<QComboBox>(page, CFUBoxLog::IDC_STATE)->setCurrentIndex(1);
    // None of the calls on the desk has this type, so the second query must come back empty.
    platform::GetDlgItem<QComboBox>(page, CFUBoxLog::IDC_TYPE)->setEditText(QStringLiteral("投诉"));
    platform::GetDlgItem<QLineEdit>(page, CFUBoxLog::IDC_KEYWORD)->setText(QStringLiteral("王"));
    page->OnQuery();
    // The count includes the first query, so two means that the filtered one has arrived and is
    // the last body.
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_QUERY_CALL_LOG).size() == 2; }));
    const QByteArray q = Bodies(CMD_QUERY_CALL_LOG).last();
    // The two texts fill the end of the body: 32 UTF-16 units at 52 take 64 bytes and reach 116,
    // and 128 units at 116 take 256 bytes and reach 372.
    ASSERT_EQ(q.size(), 372);
    EXPECT_EQ(Int(q, 4), 1001);
    EXPECT_EQ(Int(q, 12), 2);
    EXPECT_EQ(Int(q, 16), 1);
    SYSTEMTIME start{};
    // Copied out rather than cast, because the bytes at offset 20 carry no promise of alignment
    // for a SYSTEMTIME.
    std::memcpy(&start, q.data() + 20, 16);
    EXPECT_EQ(platform::FromSystemTime(start).date(), QDate::currentDate());
    EXPECT_EQ(platform::ReadWide(q.data() + 52, 32), QStringLiteral("投诉"));
    EXPECT_EQ(platform::ReadWide(q.data() + 116, 128), QStringLiteral("王"));
    // An empty result has to replace the old total too. Zero is shown without a day part, unlike
    // the first total.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->TotalText() == QStringLiteral("总时长:0:00:00"); }));
    EXPECT_EQ(page->List()->GetItemCount(), 0);

    // A start after the end is refused and nothing is sent.
    platform::GetDlgItem<QDateTimeEdit>(page, CFUBoxLog::IDC_START)->setDateTime(QDateTime::currentDateTime().addDays(1));
    page->OnQuery();
    EXPECT_EQ(testui::Prompted(), QStringList{QStringLiteral("查询起始时间不能大于结束时间！")});
    // An absent request can't be waited for, so the loop runs a while to give a wrongly sent one
    // time to arrive before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(Bodies(CMD_QUERY_CALL_LOG).size(), 2);
}

TEST_F(CallLogPage, OwnCallIsChangedThroughTheViewAnotherUsersIsReadOnly)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    desk->AddCall(Call(11, 1001, QStringLiteral("Admin"), 30, QStringLiteral("13800000011")));
    desk->AddCall(Call(12, 1002, QStringLiteral("staff"), 40, QStringLiteral("13800000012")));
    // Both users' calls are needed, the administrator's own in row 0 and staff's in row 1, so the
    // query covers everyone.
    CFUBoxLog* page = Query(2, true);

    page->List()->SelectItem(0);
    // Set up before OnView because the view is modal: the handler does the editing and closes it,
    // and only then does OnView return.
    testui::OnNextModal([](QDialog* dialog) {
        auto* see = qobject_cast<DLG_UBoxLog_See*>(dialog);
        ASSERT_TRUE(see);
        auto* type = platform::GetDlgItem<QComboBox>(see, DLG_UBoxLog_See::IDC_TYPE);
        EXPECT_TRUE(type->isEnabled());
        // The choices are the desk's three call types, yet the box is editable and would also take
        // a text outside them.
        EXPECT_EQ(type->count(), 3);
        type->setEditText(QStringLiteral("售后"));
        platform::GetDlgItem<QPlainTextEdit>(see, DLG_UBoxLog_See::IDC_NOTES)->setPlainText(QStringLiteral("已回访"));
        see->accept();
    });
    page->OnView();
    // The row is waited for through its notes column; the type in column 10 is checked once the
    // notes are there.
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(0, 11) == QStringLiteral("已回访"); }));
    EXPECT_EQ(page->List()->GetItemText(0, 10), QStringLiteral("售后"));
    const QByteArray modify = Bodies(CMD_MODIFY_CALL).value(0);
    // Same length as the call record in CallPacketsTest. The 11 at offset 12 is the id of the
    // edited call, which tells the desk which record to change.
    ASSERT_EQ(modify.size(), 1804);
    EXPECT_EQ(Int(modify, 8), 0);
    EXPECT_EQ(Int(modify, 12), 11);
    // Looks at the desk's own record, so the change is known to have been stored and not merely
    // drawn in the list.
    EXPECT_EQ(desk->Calls()[0].Notes[0], u'已');

    // SelectItem adds to the selection, as the deletion test relies on, so the first row must be
    // released before the second is viewed alone.
    page->List()->UnselectAll();
    page->List()->SelectItem(1);
    testui::OnNextModal([](QDialog* dialog) {
        auto* see = qobject_cast<DLG_UBoxLog_See*>(dialog);
        ASSERT_TRUE(see);
        EXPECT_FALSE(platform::GetDlgItem<QComboBox>(see, DLG_UBoxLog_See::IDC_TYPE)->isEnabled());
        EXPECT_TRUE(platform::GetDlgItem<QPlainTextEdit>(see, DLG_UBoxLog_See::IDC_NOTES)->isReadOnly());
        // Accepting is deliberate: even when confirmed, the view of another user's call must not
        // send a change.
        see->accept();
    });
    page->OnView();
    QTest::qWait(200);
    EXPECT_EQ(Bodies(CMD_MODIFY_CALL).size(), 1) << "a read-only view sends nothing";
}

TEST_F(CallLogPage, AnAdministratorDeletesThreeRowsTheReplyRemovesThemAll)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    // Ids run from 21 to 24 and numbers end in 20 to 23, so row 2 holds id 23 and the number
    // ending in 22.
    for (int i = 0; i < 4; ++i)
        desk->AddCall(Call(21 + i, 1001, QStringLiteral("Admin"), 10, QStringLiteral("1380000002%1").arg(i)));
    CFUBoxLog* page = Query(4);
    // Leaving out row 2 makes the selection non-contiguous. Removing rows by index from the top
    // would then shift the later ones, and the survivor's number below shows whether the right
    // three went.
    for (int row : {0, 1, 3})
        page->List()->SelectItem(row);
    EXPECT_EQ(testui::Entries(page->BuildContextMenu()), (QStringList{" 查 看 ", " 删 除 ", "-", " 播放录音... "}));
    // Queued ahead of OnDelete, which asks for confirmation before it sends the request.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnDelete();
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 1; }));
    EXPECT_EQ(page->List()->GetItemText(0, 4), QStringLiteral("13800000022"));
    const QByteArray request = Bodies(CMD_DELETE_CALLS).value(0);
    // A head of 140 bytes and 136 bytes for each call, 548 for three. The count at offset 8 must
    // agree with the number of entries.
    EXPECT_EQ(request.size(), 140 + 3 * 136);
    EXPECT_EQ(Int(request, 8), 3);
    // The second button of a Yes/No/Cancel box is No, so pressing Enter without reading doesn't
    // delete.
    EXPECT_EQ(Prompts::Recorded().value(0).type,
              unsigned(platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2));
}

TEST_F(CallLogPage, StaffCannotDeleteNorPickAnotherUser)
{
    LogIn(QStringLiteral("staff"), QStringLiteral("s1"));
    desk->AddCall(Call(31, 1002, QStringLiteral("staff"), 10, QStringLiteral("13800000031")));
    CFUBoxLog* page = Query(1);
    page->List()->SelectItem(0);
    EXPECT_EQ(testui::Entries(page->BuildContextMenu()), (QStringList{" 查 看 ", " 删 除 (off)", "-", " 播放录音... "}));
    // The key is a second way to delete beside the disabled menu entry and must be held back as
    // well. It does so silently: the only prompt expected below is the one about picking another
    // user.
    page->OnListKey(Qt::Key_Delete);
    page->OnPickUser();
    EXPECT_EQ(testui::Prompted(), QStringList{QStringLiteral("对不起，由于你没有帐号管理权限，不能查询其它用户通话记录!")});
    QTest::qWait(200);
    EXPECT_TRUE(Bodies(CMD_DELETE_CALLS).isEmpty());
}

TEST_F(CallLogPage, RecordingsComeInPiecesAndOpenOnceWhole)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    QByteArray sound;
    // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats. Zero bytes and
    // line ends are among them, so a file written as text or cut at a zero would differ from the
    // original.
    for (int i = 0; i < 50000; ++i)
        sound += char(i * 7);
    auto whole = Call(41, 1002, QStringLiteral("staff"), 10, QStringLiteral("13800000041"));
    // A recording counts as whole when the received size equals the full size. The partial one
    // stops at 4000 of 9000 bytes and must be refused.
    whole.RecordingSize = whole.RecordingReceived = int32_t(sound.size());
    auto partial = Call(42, 1002, QStringLiteral("staff"), 10, QStringLiteral("13800000042"));
    partial.RecordingSize = 9000;
    partial.RecordingReceived = 4000;
    desk->AddCall(whole);
    desk->AddCall(partial);
    desk->SetRecording(41, sound);
    // Both calls belong to staff, so the administrator sees them only when all users are queried.
    CFUBoxLog* page = Query(2, true);

    page->List()->SelectItem(1);
    page->OnPlay();
    // The refusal comes from the sizes in the row, without asking the server; the single recording
    // request counted further down belongs to the whole call alone.
    EXPECT_EQ(testui::Prompted(), QStringList{QStringLiteral("没有录音文件，或录音文件不完整，可尝试刷新后重试！")});

    page->List()->UnselectAll();
    page->List()->SelectItem(0);
    page->OnPlay();
    // The opener must not run for a first piece. One opening, followed by the comparison of the
    // file's content, shows that it waited for the last byte.
    ASSERT_TRUE(testlink::WaitUntil([&] { return opened.size() == 1; }));
    const QString path = page->RecordingsFolder() + QStringLiteral("/41.mp3");
    // Both sides are cleaned because the same path may be spelled with different separators.
    EXPECT_EQ(QDir::cleanPath(opened[0]), QDir::cleanPath(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sound);
    // One request fetches all the pieces; the client doesn't ask for each of them.
    EXPECT_EQ(Bodies(CMD_GET_RECORDING).size(), 1);

    // Here whole now: played from the folder without asking again.
    page->OnPlay();
    // No wait is needed here: with the file already in the folder, OnPlay opens it before it
    // returns.
    EXPECT_EQ(opened.size(), 2);
    QTest::qWait(200);
    EXPECT_EQ(Bodies(CMD_GET_RECORDING).size(), 1);
}

TEST_F(CallLogPage, CallTypeManagerSendsTheEditedOrder)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    // Runs when the command further down opens the manager. The list goes from 咨询, 投诉, 售后 to 投诉,
    // 咨询类, 回访 through one addition, one move, one renaming and one deletion.
    testui::OnNextModal([](QDialog* dialog) {
        auto* manager = qobject_cast<DLG_UBox_CallType*>(dialog);
        ASSERT_TRUE(manager);
        EXPECT_EQ(testui::Column(manager->List(), 0), (QStringList{"咨询", "投诉", "售后"}));
        // Replaces the name dialog. An empty initial name means that a type is being added and
        // gives 回访; otherwise an existing one is renamed by appending 类, so 咨询 becomes 咨询类.
        manager->SetNameEditor([](QWidget*, const QString& initial) -> std::optional<QString> {
            return initial.isEmpty() ? QStringLiteral("回访") : initial + QStringLiteral("类");
        });
        manager->OnAdd();
        manager->List()->SelectItem(0);
        manager->OnMove(-1);   // the first row stays
        // The selection travels with the row, which is why OnModify can follow without selecting
        // again. The order is now 投诉, 咨询, 售后, 回访.
        manager->OnMove(1);
        manager->OnModify();   // the moved row, now second
        manager->List()->UnselectAll();
        // Row 2 is 售后 at this point, so its deletion leaves three types, with the added one last.
        manager->List()->SelectItem(2);
        manager->OnDelete();
        manager->accept();
    });
    // The length is given explicitly because the bytes contain zeros, at which a string copy would
    // stop. This must precede the command that depends on it.
    std::memcpy(client->frame->m_loginReply.data() + 445, "\x04\x10\0\0", 4);   // the enterprise has phone boxes
    client->frame->OnCommand(shell::cmd::ID_CALL_TYPES);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SAVE_CALL_TYPES).size() == 1; }));
    EXPECT_EQ(desk->CallTypes(), (QStringList{"投诉", "咨询类", "回访"}));
    const QByteArray save = Bodies(CMD_SAVE_CALL_TYPES).value(0);
    // A 140-byte head and 196 bytes per type, 728 in all. At offset 68 each record carries its
    // position, numbered afresh from 0 after the moves and the deletion.
    ASSERT_EQ(save.size(), 140 + 3 * 196);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Int(save, 140 + i * 196 + 68), i);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !testui::Prompted().isEmpty(); }));
    // The message counts the types saved, not the edits made.
    EXPECT_EQ(testui::Prompted(), QStringList{QStringLiteral("共更新3个通话类型!")});
}

TEST_F(CallLogPage, AContactsCallsOpenInTheirOwnList)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    auto call = Call(61, 1001, QStringLiteral("Admin"), 95, QStringLiteral("13800000061"));
    // Both calls name contact 77 and differ in the book, so a lookup by contact id alone would
    // list two rows instead of one.
    call.BookKind = 1;
    call.ContactID = 77;
    desk->AddCall(call);
    auto other = Call(62, 1001, QStringLiteral("Admin"), 5, QStringLiteral("13800000062"));
    other.BookKind = 0;   // the public book's contact 77 is someone else
    other.ContactID = 77;
    desk->AddCall(other);
    QString caption;
    QStringList numbers;
    // The locals are captured by reference because the dialog is gone when they are checked. The
    // handler fills both without returning to the event loop in between, so a non-empty caption
    // means the numbers are there too.
    testui::OnNextModal([&](QDialog* dialog) {
        auto* log = qobject_cast<DLG_UBox_UserLog*>(dialog);
        ASSERT_TRUE(log);
        caption = log->windowTitle();
        numbers = testui::Column(log->List(), 4);
        log->accept();
    });
    // Nothing opens the dialog directly; it appears when the reply to this request arrives. The
    // third argument selects the private book, matching BookKind 1.
    client->frame->SendRequest(CMD_CONTACT_CALL_LOG,
                               pubbook::MakeCallLogRequest(100000, 1001, true, 77, QStringLiteral("王五")));
    ASSERT_TRUE(testlink::WaitUntil([&] { return !caption.isEmpty(); }));
    EXPECT_EQ(caption, QStringLiteral("[王五]的通话与跟进记录"));
    EXPECT_EQ(numbers, QStringList{QStringLiteral("13800000061")});
}

TEST(CallTypeManager, AnEmptiedListIsRefusedAndAnEmptyNameToo)
{
    // This test has no client or fixture, so it switches on scripted prompts itself; they are then
    // recorded instead of blocking the run.
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    DLG_UBox_CallType manager;
    // A head of zeros with no records behind it reads as a reply without call types.
    QByteArray reply(140, '\0');
    manager.SetCallTypeReply(reply);
    manager.show();
    // With no rows there is no selection, so this brings the first message. The accept after it
    // brings the second and must leave the manager open.
    manager.OnModify();
    manager.accept();
    EXPECT_TRUE(manager.isVisible());
    EXPECT_EQ(testui::Prompted(), (QStringList{QStringLiteral("你必须要从左边列表选择一条记录！"),
                                               QStringLiteral("至少需要一个通话类型，请添加!")}));
    DLG_UBox_CallType_Add editor;
    editor.show();
    editor.accept();
    EXPECT_TRUE(editor.isVisible());
    // Only the last prompt is compared, since the manager's two are still in the record.
    EXPECT_EQ(testui::Prompted().last(), QStringLiteral("字段不能为空，请输入通话类型!"));
    Prompts::ResetScript();
}

TEST(ContactCallLog, CaptionNamesTheContactAndRowsUseTheCallColumns)
{
    QByteArray reply(calllog::kContactLogRecordsAt, '\0');
    // The name field of 96 UTF-16 units takes 192 bytes from offset 16 and ends at 208, where the
    // record count follows.
    platform::WriteWide(reply.data() + 16, 96, QStringLiteral("张伟"));
    const int32_t m = 2;
    std::memcpy(reply.data() + 208, &m, 4);
    reply += platform::RecordBytes(Call(1, 1001, QStringLiteral("Admin"), 75, QStringLiteral("13800138001")));
    reply += platform::RecordBytes(Call(2, 1001, QStringLiteral("Admin"), 5, QStringLiteral("13800138001")));
    DLG_UBox_UserLog dialog;
    dialog.SetLogReply(reply);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("[张伟]的通话与跟进记录"));
    // Durations in rows have two-digit hours, so 75 seconds read 00:01:15, unlike the page total,
    // whose hours aren't padded.
    EXPECT_EQ(testui::Column(dialog.List(), 7), (QStringList{"00:01:15", "00:00:05"}));
    // Cut 20 bytes short of where the records begin. The refused reply must also clear the two
    // rows left from the one before.
    dialog.SetLogReply(reply.left(calllog::kContactLogRecordsAt - 20));
    EXPECT_EQ(dialog.List()->GetItemCount(), 0);
}

// Pictures of the page with calls and of the dialogs, for looking at (only when
// PRAVLEN_SHOT_DIR names a folder).
TEST_F(CallLogPage, Screenshots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // Checked before the login so that an ordinary run doesn't pay for a session it won't use.
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    auto call = Call(51, 1001, QStringLiteral("Admin"), 3725, QStringLiteral("13812345678"));
    PRAVLEN_SET_WIDE(call, Desk::Call, Region, QStringLiteral("北京移动"));
    PRAVLEN_SET_WIDE(call, Desk::Call, ContactName, QStringLiteral("张伟"));
    PRAVLEN_SET_WIDE(call, Desk::Call, Company, QStringLiteral("北京星辰贸易有限公司"));
    PRAVLEN_SET_WIDE(call, Desk::Call, Notes, QStringLiteral("询问新品报价，已发送资料"));
    desk->AddCall(call);
    // A missed call needs both Answered cleared and a zero duration; it gives the picture a second
    // kind of row.
    auto missed = Call(52, 1001, QStringLiteral("Admin"), 0, QStringLiteral("02162345678"));
    missed.Answered = 0;
    desk->AddCall(missed);
    client->frame->resize(1100, 700);
    client->frame->show();
    CFUBoxLog* page = Query(2);
    // Lets the loop paint the new rows before the picture is taken.
    QTest::qWait(200);
    client->frame->grab().save(dir + QStringLiteral("/calllog-page.png"));

    page->List()->SelectItem(0);
    testui::OnNextModal([dir](QDialog* dialog) {
        QTest::qWait(100);
        dialog->grab().save(dir + QStringLiteral("/calllog-see.png"));
        // Rejected so that taking the picture sends no change to the desk.
        dialog->reject();
    });
    page->OnView();

    // The desk's own list reply is fed straight to a manager, so this picture needs neither the
    // menu command nor a modal loop.
    const QByteArray list = desk->TypeList();
    DLG_UBox_CallType manager;
    manager.SetCallTypeReply(list);
    manager.show();
    QTest::qWait(100);
    manager.grab().save(dir + QStringLiteral("/calltype-manager.png"));

    // Built like the reply in the caption test: the name at 16, the count at 208, then the raw
    // records.
    QByteArray reply(calllog::kContactLogRecordsAt, '\0');
    platform::WriteWide(reply.data() + 16, 96, QStringLiteral("张伟"));
    const int32_t m = 1;
    std::memcpy(reply.data() + 208, &m, 4);
    reply += platform::RecordBytes(call);
    DLG_UBox_UserLog log;
    log.SetLogReply(reply);
    log.show();
    QTest::qWait(100);
    log.grab().save(dir + QStringLiteral("/contact-calllog.png"));
}
