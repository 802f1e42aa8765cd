// The inbox page in a logged-in client against the platform stand-in: pushed and fetched
// messages stored and listed with their pop-ups and the blinking tray, the sender's name from
// the books, the automatic reply as the stand-in receives it, and the commands that hand
// messages to the SMS send list.
#include "postlogin/ui/SessionFixture.h"
#include "inbox/ui/InboxTestUtil.h"
#include "support/BodyFields.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/ShellCommands.h"
#include "shell/ShellMessages.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/ShellIcons.h"
#include "shell/ui/TrayIcon.h"
#include "sms/inbox/ui/CFSmsJS.h"
#include "sms/inbox/ui/DLG_RecvSms.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/InboxArt.h"
#include "sms/inbox/ui/InboxSound.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinInbox.h"
#include "standin/StandinSms.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <cstring>

using inbox::IncomingSms;
using platform::Prompts;

namespace {

using testbody::Int;

// Note the mixed units: at counts bytes and chars counts 16-bit characters. A 32-character field
// read at byte 152 therefore ends at byte 216, where the next one starts.
QString Wide(const QByteArray& b, qsizetype at, int chars)
{
    return platform::ReadWide(b.constData() + at, size_t(chars));
}

using inboxtest::ClosePopups;
using inboxtest::Popups;

// The minute goes straight into QTime, so it must stay within 0 to 59. A higher minute stands for
// a later message, and the tests pass messages oldest first to match.
IncomingSms Message(const QString& from, const QString& text, int minute)
{
    IncomingSms m;
    m.sendNum = from;
    m.recvNum = QStringLiteral("1065700");
    m.msg = text;
    m.recvTime = platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, minute)));
    return m;
}

// QIcon has no comparison of its own, so both sides are drawn at the same size and compared as
// images, pixel by pixel.
QImage Picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

class InboxSession : public testing::Test {
protected:
    void SetUp() override
    {
        // Registrations left by an earlier test go first, then the ones needed here are made
        // before the client exists, because the login builds the pages that PageAs looks up below.
        CBaseView::ClearPageRegistrations();
        sendlist::ClearSendListRegistrations();
        sms::RegisterSmsSendList();
        inbox::RegisterInboxPage();
        inbox::SetSoundPlayer([this](const QString& path) { sounds << path; });
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        queue = std::make_shared<standin::InboxQueue>();
        standin::InstallInbox(client->server, queue);
        submits = std::make_shared<standin::SmsSubmitScript>();
        standin::InstallSmsSubmit(client->server, submits);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        page = client->frame->GetBaseView()->PageAs<CFSmsJS>(17);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->IsInitialised());
        EXPECT_GE(queue->Fetches(), 1);   // the login's load asked for the inbox
        // Pop-ups from the login would otherwise be counted by tests that expect an exact number
        // of them.
        ClosePopups();
    }
    void TearDown() override
    {
        ClosePopups();
        platform::Clock::UseSystem();
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the client, its
        // frame and the send list may each be missing here.
        if (client && client->frame && SendList())
            SendList()->SetModified(false);   // closing asks nothing
        client.reset();
        // The player set in SetUp captures this fixture. It is replaced after the client is gone,
        // so nothing can call into a destroyed object.
        inbox::SetSoundPlayer({});
        CBaseView::ClearPageRegistrations();
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }

    CAdoConnection& db() { return *client->frame->GetDatabase(); }
    CReportCtrl* list() { return page->List(); }
    QStringList Column(int c)
    {
        QStringList out;
        for (int r = 0; r < list()->GetItemCount(); ++r)
            out << list()->GetItemText(r, c);
        return out;
    }
    // expectRows is the total the list must reach, not the number pushed. The row count alone
    // would not do, since messages are listed while they still wait to be stored, so the wait also
    // asks that none is waiting. A failed assertion here leaves this helper but not the calling
    // test.
    void Push(const std::vector<IncomingSms>& messages, int expectRows)
    {
        client->server.Push(standin::NewMessagesReply(messages));
        ASSERT_TRUE(testlink::WaitUntil([&] { return list()->GetItemCount() == expectRows && page->WaitingMessages() == 0; }));
    }
    QList<QByteArray> Bodies(uint32_t code) const
    {
        QList<QByteArray> out;
        for (const standin::Request& r : client->server.Requests()) {
            if (r.head.Command == code)
                out << r.body;
        }
        return out;
    }
    // Gives null when the frame has no SMS send list or it is of another type, so callers check it
    // before use.
    DLG_Send* SendList() { return dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS)); }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::InboxQueue> queue;
    std::shared_ptr<standin::SmsSubmitScript> submits;
    // Belongs to the client's frame, so it dangles once the client is reset.
    CFSmsJS* page = nullptr;
    QStringList sounds;
};

TEST_F(InboxSession, FivePushedMessagesAreStoredUnreadNewestOnTopWithThreePopupsAndABlinkingTray)
{
    client->frame->Settings().BeepOnReceive = 1;
    // No sound at all while the file is missing (no default sound).
    Push({Message(QStringLiteral("13900000009"), QStringLiteral("前"), 0)}, 1);
    EXPECT_TRUE(sounds.isEmpty());
    ClosePopups();
    page->OnCommand(CFSmsJS::ID_DELETE);   // nothing selected: nothing goes
    list()->SelectAll();
    page->OnCommand(CFSmsJS::ID_DELETE);
    // The list has to be empty again, or the five messages below would not be the only rows and
    // serial numbers 1 to 5 would not fit.
    ASSERT_EQ(list()->GetItemCount(), 0);
    QFile wave(CMainFrame::GetAppFolder() + QStringLiteral("Nokia.wav"));
    ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
    wave.write("RIFF");
    wave.close();
    std::vector<IncomingSms> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Message(QStringLiteral("1390000000%1").arg(i), QStringLiteral("第%1条").arg(i), i));
    // The clock is frozen before the push so that the blink timer starts on a clock that moves by
    // Advance alone. The 499 and 1 ms steps below depend on that.
    platform::Clock::Freeze(sessiontest::kStart, 1000000);
    Push(five, 5);

    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv where Reader=0")), 5);
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("13900000004"), QStringLiteral("13900000003"),
                                      QStringLiteral("13900000002"), QStringLiteral("13900000001"),
                                      QStringLiteral("13900000000")}));
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2"),
                                      QStringLiteral("1")}));
    EXPECT_EQ(list()->GetItemText(0, 5), QStringLiteral("2026.03.12 09:04"));
    // Picture 0 marks an unread row and picture 1 a read one.
    EXPECT_EQ(list()->GetItemImage(0), 0);
    // The item data holds the RecvID, which grows in the order of storing, so the newer row on top
    // has the larger one.
    EXPECT_GT(int(list()->GetItemData(0)), int(list()->GetItemData(1)));

    const QList<DLG_RecvSms*> popups = Popups();
    ASSERT_EQ(popups.size(), 3);
    // Qt gives top-level widgets in no set order, so the texts are sorted before they are
    // compared. They are those of the first three messages, not the latest three.
    QStringList texts;
    for (DLG_RecvSms* p : popups) {
        EXPECT_EQ(p->Title(), QStringLiteral("收到新消息"));
        texts << p->Line(3);
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("第0条"), QStringLiteral("第1条"), QStringLiteral("第2条")}));
    // Every message sounds, including the two that got no pop-up.
    EXPECT_EQ(sounds.size(), 5);
    EXPECT_TRUE(sounds.value(0).endsWith(QStringLiteral("/Nokia.wav")));

    // The tray swaps its pictures every 500 ms on the program clock.
    CTrayIcon* tray = client->frame->Tray();
    ASSERT_GT(page->BlinkCounter(), 0);
    EXPECT_EQ(page->Timers().Interval(CFSmsJS::TIMER_BLINK), 500);
    QList<QImage> seen;
    QStringList tips;
    // Each round shows that nothing fires at 499 ms and that the blink timer alone fires at 500.
    // Four rounds give two full swaps, enough to compare each picture with its repeat.
    for (int i = 0; i < 4; ++i) {
        platform::Clock::Advance(499);
        EXPECT_TRUE(page->Timers().FireDue().empty());
        platform::Clock::Advance(1);
        EXPECT_EQ(page->Timers().FireDue(), std::vector<unsigned>{CFSmsJS::TIMER_BLINK});
        seen << Picture(tray->Icon());
        tips << tray->Tip();
    }
    const QImage blink = Picture(inbox::BlinkTrayIcon());
    const QImage plain = Picture(shell::TrayIcon());
    // If both pictures were alike, the checks of the swapping below would pass without proving
    // anything.
    EXPECT_NE(blink, plain);
    // The phase depends on how often the real timer ran while the push was awaited.
    EXPECT_TRUE((seen[0] == plain && seen[1] == blink) || (seen[0] == blink && seen[1] == plain));
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(seen[3], seen[1]);
    EXPECT_EQ(tips[0], client->frame->GetAppTitle() + QStringLiteral("-收到新消息"));

    // "全部标为已读" stops the blink; the next tick puts the plain picture back.
    page->OnCommand(CFSmsJS::ID_MARK_ALL_READ);
    // The counter drops to -1 at once, but the icon and tip change with the timer, which takes one
    // more tick to restore them and then disarms itself.
    EXPECT_EQ(page->BlinkCounter(), -1);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv where Reader=0")), 0);
    platform::Clock::Advance(500);
    page->Timers().FireDue();
    EXPECT_EQ(Picture(tray->Icon()), plain);
    EXPECT_EQ(tray->Tip(), client->frame->GetAppTitle());
    EXPECT_FALSE(page->Timers().IsArmed(CFSmsJS::TIMER_BLINK));
    EXPECT_EQ(list()->GetItemImage(0), 1);
}

TEST_F(InboxSession, SendersTakeTheirBookNameAndAShortFetchStoresOnlyWholeEntries)
{
    // The book holds the number with +86 while the message comes without it, so the name is found
    // only if the prefix is disregarded.
    CAdoRecordSet rs(&db());
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into paddress (UserType, GroupID, Name, Mobile) "
                                       "values ('1', '(', '李四', '+8613800000001')")));
    // A fetch whose count promises four entries but whose body holds two and a piece.
    QByteArray body = inbox::MakeReplyBody(CMD_FETCH_INBOX, {Message(QStringLiteral("13800000001"), QStringLiteral("甲"), 1),
                                                             Message(QStringLiteral("13800000002"), QStringLiteral("乙"), 2)});
    const int32_t four = 4;
    // The first four bytes of the body are its entry count. It is raised from 2 to 4, and the 100
    // bytes added below are too few for a third entry, so reading must stop at the end of the data
    // and not trust the count.
    std::memcpy(body.data(), &four, 4);
    body += QByteArray(100, 'z');
    client->server.Script(CMD_FETCH_INBOX, {standin::Reply::Packet(CMD_FETCH_INBOX, body)});
    page->OnCommand(CFSmsJS::ID_REFRESH);
    ASSERT_TRUE(testlink::WaitUntil([&] { return list()->GetItemCount() == 2 && page->WaitingMessages() == 0; }));
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv")), 2);
    // Newest on top: the second message, whose sender is not in the book, is row 0 with an empty
    // name, and the first is row 1.
    EXPECT_EQ(Column(2), (QStringList{QString(), QStringLiteral("李四")}));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv where Sender='李四' and SendNum='13800000001'")), 1);
}

TEST_F(InboxSession, TheAutomaticReplyReachesTheServerWithShorterPartsForFixedLines)
{
    // This is a copy, so the page gets the changed settings through LoadSettings while the frame's
    // own stay as they were.
    ConnectionSettings s = client->frame->Settings();
    s.AutoReply = 1;
    PRAVLEN_SET_WIDE(s, ConnectionSettings, AutoReplyText, QString(80, QChar(u'好')));
    // The trigger matches in either case but must open the text: "BM报名" is answered and "hello bm"
    // is not.
    PRAVLEN_SET_WIDE(s, ConnectionSettings, AutoReplyTrigger, QStringLiteral("bm"));
    s.RegisterSkipDuplicates = 1;
    page->LoadSettings(s);
    shell::SetWide(client->frame->m_loginExt.Signature, QStringLiteral("【星辰】"));
    client->frame->m_loginExt.SignatureFront = 1;
    client->frame->m_loginExt.MaxSmsChars = 40;

    Push({Message(QStringLiteral("13800000001"), QStringLiteral("BM报名"), 1),
          Message(QStringLiteral("075512345678"), QStringLiteral("bm报名"), 2),
          Message(QStringLiteral("13800000001"), QStringLiteral("bm again"), 3),
          Message(QStringLiteral("13800000009"), QStringLiteral("hello bm"), 4)},
         4);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_SUBMIT_SMS).size() == 2; }));
    // Two replies are already there; the extra time lets an unwanted third one arrive before the
    // count is taken again.
    testlink::Pump(100);
    const QList<QByteArray> bodies = Bodies(CMD_SUBMIT_SMS);
    ASSERT_EQ(bodies.size(), 2);   // the repeat and the one without the trigger get nothing
    // The 80 characters make 80 / 40 = 2 parts for the mobile number, and 28 + 28 + 24 = 3 parts
    // for the fixed line. The part lengths leave out the four characters of the signature.
    const struct {
        const char* number;
        int items;
        int partLength;
    } expected[] = {{"13800000001", 2, 40}, {"075512345678", 3, 28}};
    for (int k = 0; k < 2; ++k) {
        const QByteArray& b = bodies[k];
        // A body is a 36-byte head and 608 bytes for each part, so 1252 bytes for two parts and
        // 1860 for three. The checks below read the first part, which is a full one.
        ASSERT_EQ(b.size(), 36 + expected[k].items * 608);
        EXPECT_EQ(Int(b, 0), expected[k].items);
        EXPECT_EQ(Int(b, 36 + 4), -100);
        EXPECT_EQ(Wide(b, 36 + 152, 32), QString::fromLatin1(expected[k].number));
        EXPECT_EQ(Wide(b, 36 + 216, 196), QStringLiteral("【星辰】") + QString(expected[k].partLength, QChar(u'好')));
    }
}

TEST_F(InboxSession, ReplyOnThreeRowsMarksTheFirstReadAndAddsThreeRecipients)
{
    Push({Message(QStringLiteral("13800000001"), QStringLiteral("一"), 1), Message(QStringLiteral("13800000002"), QStringLiteral("二"), 2),
          Message(QStringLiteral("13800000003"), QStringLiteral("三"), 3)},
         3);
    list()->SelectAll();
    page->OnListKey(Qt::Key_S);
    DLG_Send* send = SendList();
    ASSERT_NE(send, nullptr);
    ASSERT_EQ(send->RowCount(), 3);
    QStringList numbers;
    for (int r = 0; r < 3; ++r)
        numbers << shell::GetWide(send->GetRecipientAt(r).Mobile);
    // Recipients follow the list from top to bottom, so the newest sender comes first.
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("13800000003"), QStringLiteral("13800000002"), QStringLiteral("13800000001")}));
    EXPECT_EQ((QList<int>{list()->GetItemImage(0), list()->GetItemImage(1), list()->GetItemImage(2)}), (QList<int>{1, 0, 0}));
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv where Reader=1 and SendNum='13800000003'")), 1);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv where Reader=0")), 2);

    // Forward puts the first selected row's text into the list's editor.
    list()->UnselectAll();
    list()->SelectItem(1);
    // The answer must be queued before the key is handled, because the question is asked during
    // that call.
    Prompts::QueueAnswer(platform::IDNO);   // the changed list is not saved when it starts anew
    page->OnListKey(Qt::Key_Z);
    EXPECT_EQ(send->MessageText(), QStringLiteral("二"));
}

TEST_F(InboxSession, TheTrayClickOpensTheOldestUnreadAndReplyNowPutsItsSenderIntoTheSendList)
{
    CAdoRecordSet rs(&db());
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into paddress (UserType, GroupID, Name, Mobile) "
                                       "values ('1', '(', '王五', '13800000002')")));
    Push({Message(QStringLiteral("13800000002"), QStringLiteral("先到"), 1), Message(QStringLiteral("13800000003"), QStringLiteral("后到"), 2)},
         2);
    QString sender, text;
    bool replyShown = false;
    // The handler is set first because the tray click runs the dialog modally and returns after it
    // closes. That is also why it can capture these locals by reference.
    testui::OnNextModal([&](QDialog* d) {
        ASSERT_TRUE(qobject_cast<DLG_SmsLogSee*>(d));
        sender = platform::GetDlgItem<QLineEdit>(d, DLG_SmsLogSee::IDC_SENDER)->text();
        // isHidden tells whether the button itself was hidden, whatever the state of the windows
        // around it.
        replyShown = !platform::GetDlgItem<QPushButton>(d, DLG_SmsLogSee::IDC_REPLY)->isHidden();
        platform::GetDlgItem<QPushButton>(d, DLG_SmsLogSee::IDC_REPLY)->click();
    });
    client->frame->OnTrayNotify(shell::cmd::ID_TRAY_ICON, WM_LBUTTONUP);
    EXPECT_EQ(sender, QStringLiteral("13800000002-王五"));
    EXPECT_TRUE(replyShown);
    DLG_Send* send = SendList();
    ASSERT_NE(send, nullptr);
    ASSERT_EQ(send->RowCount(), 1);
    EXPECT_EQ(shell::GetWide(send->GetRecipientAt(0).Mobile), QStringLiteral("13800000002"));
    EXPECT_EQ(shell::GetWide(send->GetRecipientAt(0).Name), QStringLiteral("王五"));
    EXPECT_EQ(list()->GetItemImage(1), 1);   // the older message, now read
    EXPECT_EQ(list()->GetItemImage(0), 0);
    EXPECT_GT(page->BlinkCounter(), 0);      // one unread message is left
}

}  // namespace
