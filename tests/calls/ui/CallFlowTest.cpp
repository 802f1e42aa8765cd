// Calls from the box's events to the platform: the pop-up, its look-up, the stored call, the
// recording's final name and upload, and the pop-ups of several calls.
#include "CallsFixture.h"

#include "foundation/ui/CReportCtrl.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using callstest::CallsClient;
using callstest::IntAt;
using callstest::WideAt;

namespace {

// Records the PhoneBoxEvent codes a window receives.
class EventLog : public QObject {
public:
    QList<int> codes;
    // Returning false lets the event travel on, so the log only watches and the window behaves as
    // it would without it. Codes are kept in order of arrival, which lets a test compare
    // sequences.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::EventType()) {
            const auto* m = static_cast<platform::MessageEvent*>(e);
            if (m->message == PhoneBoxEvent)
                codes << int(m->wParam);
        }
        return false;
    }
};

QString FieldText(QWidget* window, int id)
{
    auto* edit = platform::GetDlgItem<QLineEdit>(window, id);
    return edit ? edit->text() : QStringLiteral("<none>");
}

// No separator is added here, so the path relies on GetAppFolder ending with one.
QString RecordFolder()
{
    return CMainFrame::GetAppFolder() + QStringLiteral("Record");
}

}  // namespace

// Follows one call through the whole chain. The request id links look-up and stored call, and the
// record id from the store's reply names the recording and its upload.
TEST(CallFlow, AnAnsweredCallIsLookedUpStoredAndItsRecordingUploadedUnderItsRecordId)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    c.AddPersonalGroup(QStringLiteral("A"), QStringLiteral("客户"));
    // The row's id is kept because both the look-up at offset 16 and the stored call at offset
    // 1336 must carry it.
    const int contact = c.AddPersonalContact(QStringLiteral("A"), QStringLiteral("李雷"), QStringLiteral("13912345678"));
    // An earlier call of the number, stored at the platform.
    calls::CallFields earlier;
    earlier.number = QStringLiteral("13912345678");
    earlier.loginName = QStringLiteral("staff");
    earlier.duration = 42;
    earlier.answered = 1;
    ASSERT_FALSE(c.calls->Store(calls::MakeCallRecord(earlier)).isEmpty());
    // Set after the earlier call is stored, so that 5001 is the id given to the call under test.
    c.calls->SetNextRecordId(5001);
    // Requests made so far, login included, are counted here so that the Bodies calls below look
    // only at what this call sends.
    const int from = int(c.server.Requests().size());

    c.fake.FireText(1, 21, "13912345678");
    c.fake.Fire(1, 12);
    // The box's events take effect while the event loop runs, so the test has to wait. Popup(0) is
    // null until the window is listed, hence the check before Answered.
    CALLS_WAIT(c.Popup(0) && c.Popup(0)->Answered() == 1);
    DLG_UBoxPop* popup = c.Popup(0);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Number(), QStringLiteral("13912345678"));

    // Exactly one look-up is expected per pop-up; the wait also makes index 0 below valid.
    CALLS_WAIT_EQ(c.Bodies(CMD_CALLER_LOOKUP, from).size(), 1);
    const QByteArray lookup = c.Bodies(CMD_CALLER_LOOKUP, from)[0];
    EXPECT_EQ(WideAt(lookup, 24, 96), QStringLiteral("13912345678"));
    // The same request id stands at offset 8 of the stored call, so both packets can be traced to
    // one pop-up.
    EXPECT_EQ(IntAt(lookup, 8), popup->RequestId());
    EXPECT_EQ(IntAt(lookup, 12), 1);
    EXPECT_EQ(IntAt(lookup, 16), contact);
    EXPECT_EQ(IntAt(lookup, 20), 0);
    // The region comes only with the platform's reply. Waiting for it first lets the title,
    // history and call types be checked below without waits of their own.
    CALLS_WAIT_EQ(FieldText(popup, DLG_UBoxPop::IDC_REGION), QStringLiteral("江苏 南京 移动"));
    EXPECT_EQ(FieldText(popup, DLG_UBoxPop::IDC_NAME), QStringLiteral("李雷"));
    EXPECT_EQ(FieldText(popup, DLG_UBoxPop::IDC_LOCATION), QStringLiteral("私人通讯录\\客户"));
    // The title joins direction, region, number, name and company; the company is the fixed one
    // that AddPersonalContact inserts.
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("呼入 江苏 南京 移动 13912345678 李雷 星河"));
    ASSERT_EQ(popup->History()->GetItemCount(), 1);
    // The history shows the earlier call's 42 seconds as hours, minutes and seconds.
    EXPECT_EQ(popup->History()->GetItemText(0, 2), QStringLiteral("00:00:42"));
    EXPECT_EQ(popup->History()->GetItemText(0, 3), QStringLiteral("staff"));
    EXPECT_EQ(popup->CallTypes(), (QStringList{QStringLiteral("业务咨询"), QStringLiteral("售后服务")}));

    // The box records into a time-stamped file of the record folder; it grows during the call.
    ASSERT_EQ(c.fake.Count(FAKE_UBOX_RECORDS), 1);
    const QByteArray sound = callstest::Pattern(50000);
    // FillRecording overwrites the file named in the box's latest record request, so the count of
    // one checked above makes sure it is this call's file.
    const QString stamped = c.FillRecording(sound);
    EXPECT_EQ(QFileInfo(stamped).absolutePath(), QFileInfo(RecordFolder()).absoluteFilePath());
    EXPECT_EQ(popup->RecordingFile(), stamped);

    // The program clock is frozen by Start, so the length is exact: 65.4 seconds show as 01:05 and
    // are stored as 65, the fraction being dropped. The timers must be fired by hand to see the
    // new time.
    platform::Clock::Advance(65 * 1000 + 400);
    popup->Timers().FireDue();
    EXPECT_EQ(platform::GetDlgItem<QLabel>(popup, DLG_UBoxPop::IDC_CLOCK)->text(), QStringLiteral("01:05"));
    // Event 27 ends the call, and the end is what sends the record.
    c.fake.Fire(1, 27);
    CALLS_WAIT_EQ(c.Bodies(CMD_SAVE_CALL, from).size(), 1);
    const QByteArray stored = c.Bodies(CMD_SAVE_CALL, from)[0];
    // IntAt and WideAt check no bounds, so the size is asserted before any field is read.
    ASSERT_EQ(stored.size(), 1804);
    EXPECT_EQ(IntAt(stored, 8), popup->RequestId());
    EXPECT_EQ(IntAt(stored, 12), 0);
    // Text fields are UTF-16: 32 characters take 64 bytes, so this one runs from 24 to 88, where
    // the answered flag begins.
    EXPECT_EQ(WideAt(stored, 24, 32), QStringLiteral("Admin"));
    EXPECT_EQ(IntAt(stored, 88), 1);
    EXPECT_EQ(IntAt(stored, 92), 0);
    EXPECT_EQ(WideAt(stored, 112, 32), QStringLiteral("江苏 南京 移动"));
    EXPECT_EQ(IntAt(stored, 304), 65);
    EXPECT_EQ(IntAt(stored, 1332), 1);
    EXPECT_EQ(IntAt(stored, 1336), contact);
    EXPECT_EQ(c.fake.Count(FAKE_UBOX_STOPS), 2);   // before recording, and at the end

    // The final name needs the record id, so the file can be renamed only after the reply to the
    // stored call. The time-stamped file must be gone then: it is moved, not copied.
    const QString final = RecordFolder() + QStringLiteral("/5001.mp3");
    CALLS_WAIT(QFile::exists(final));
    EXPECT_FALSE(QFile::exists(stamped));
    EXPECT_EQ(popup->RecordId(), 5001);

    c.PumpUploads();
    // The received bytes are compared with the whole pattern, so a lost, repeated or swapped chunk
    // shows up.
    CALLS_WAIT_EQ(c.recordings->Received(5001), sound);
    const QList<QByteArray> chunks = c.Bodies(CMD_UPLOAD_RECORDING, from);
    // 50000 bytes in pieces of at most 20480 make three chunks: 20480, 20480 and 9040. The 152
    // bytes subtracted below are what each packet holds besides sound.
    ASSERT_EQ(chunks.size(), 3);
    for (const QByteArray& chunk : chunks)
        EXPECT_LE(chunk.size() - 152, 20480);
    // A shown window stays until the user closes it.
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(c.frame->m_callPopups.size(), 1);
}

// The minimum length governs only the recording: a call of 5 seconds with a minimum of 8 is still
// stored, with its length and a record id, but its file is deleted.
TEST(CallFlow, AShortCallLosesItsRecordingAndUploadsNothing)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    // Must follow Start, which sets this minimum to 0.
    c.frame->Settings().MinRecordSeconds = 8;
    c.calls->SetNextRecordId(7001);
    const int from = int(c.server.Requests().size());

    c.fake.FireText(1, 21, "13800138009");
    c.fake.Fire(1, 12);
    CALLS_WAIT(c.Popup(0) && c.Popup(0)->Answered() == 1);
    c.FillRecording(callstest::Pattern(3000));
    platform::Clock::Advance(5 * 1000);
    c.fake.Fire(1, 27);
    // The record id arrives with the reply, after which the file's fate can be checked.
    CALLS_WAIT_EQ(c.Popup(0)->RecordId(), 7001);
    EXPECT_EQ(IntAt(c.Bodies(CMD_SAVE_CALL, from).value(0), 304), 5);
    EXPECT_FALSE(QFile::exists(RecordFolder() + QStringLiteral("/7001.mp3")));
    // An empty folder rules out both names, the time-stamped one and the final one.
    EXPECT_TRUE(QDir(RecordFolder()).entryList(QDir::Files).isEmpty());
    // That nothing is sent cannot be waited for as a condition, so the pump gets two runs and the
    // network some time before the check.
    c.PumpUploads();
    c.PumpUploads();
    QTest::qWait(200);
    EXPECT_TRUE(c.Bodies(CMD_UPLOAD_RECORDING, from).isEmpty());
}

// Covers the prefix list and what happens to the current pop-up when its number calls again: the
// old window is ended, hidden and stored, and a new one with the next sequence number takes its
// place.
TEST(CallFlow, IncomingNumbersLoseTheirPrefixAndARepeatedNumberSupersedesTheCurrentPopup)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    // The setting is a comma-separated list. 96512345678 loses its leading 9 and becomes
    // 6512345678, while 1391234567890 below starts with neither entry and stays whole.
    shell::SetWide(c.frame->Settings().IncomingStripPrefix, u"9,0");

    c.fake.FireText(1, 21, "96512345678");
    CALLS_WAIT(c.Popup(0));
    DLG_UBoxPop* first = c.Popup(0);
    // Copied now, because the first pop-up leaves the list before the stored packets are searched
    // for its id.
    const int32_t firstRequest = first->RequestId();
    const int from = int(c.server.Requests().size());
    EXPECT_EQ(first->Number(), QStringLiteral("6512345678"));
    EXPECT_EQ(first->Sequence(), 1);
    EventLog log;
    // Installed only after the first pop-up is open, so the log holds just what the second call
    // sends to it.
    first->installEventFilter(&log);

    c.fake.FireText(1, 21, "96512345678");
    CALLS_WAIT(c.Popup(1));
    DLG_UBoxPop* second = c.Popup(1);
    EXPECT_EQ(second->Sequence(), 2);
    // The suffix repeats the sequence number, here the second call from this number.
    CALLS_WAIT(second->windowTitle().endsWith(QStringLiteral(" 2次")));
    // The superseded window gets code 6 and then code 5; the list comparison checks the order as
    // well as the codes.
    CALLS_WAIT_EQ(log.codes, (QList<int>{6, 5}));
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(first->HasEnded());
    EXPECT_TRUE(c.frame->m_pCurrentCallPopup == second);
    // The superseded call is stored once, though it was ended twice.
    CALLS_WAIT(!c.frame->m_callPopups.contains(first));
    int stores = 0;
    // Packets are matched by request id, so a record of another pop-up would not be counted as the
    // first one's.
    for (const QByteArray& body : c.Bodies(CMD_SAVE_CALL, from))
        stores += IntAt(body, 8) == firstRequest ? 1 : 0;
    EXPECT_EQ(stores, 1);

    c.fake.FireText(1, 21, "1391234567890");
    CALLS_WAIT(c.frame->m_pCurrentCallPopup && c.frame->m_pCurrentCallPopup != second);
    // Reached through the current-pop-up pointer, not by index, because indexes in m_callPopups
    // shift when an ended pop-up is removed.
    EXPECT_EQ(qobject_cast<DLG_UBoxPop*>(c.frame->m_pCurrentCallPopup.data())->Number(), QStringLiteral("1391234567890"));

    // Two characters open nothing.
    const QPointer<QWidget> current = c.frame->m_pCurrentCallPopup;
    c.fake.FireText(1, 21, "95");
    // WaitIdle lets the fake box finish its events and the short wait lets the window side act on
    // them; only then does an unchanged pointer mean something.
    ASSERT_TRUE(c.fake.WaitIdle());
    QTest::qWait(100);
    EXPECT_TRUE(c.frame->m_pCurrentCallPopup == current);
}

// With pop-ups switched off the window is still created, since it carries the call's look-up and
// record. Having no user to close it, it removes itself once the call is stored.
TEST(CallFlow, AHiddenPopupStillLooksUpStoresAndClosesItself)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    c.frame->Settings().PopupOnIncoming = 0;
    const int from = int(c.server.Requests().size());

    c.fake.FireText(1, 21, "13912345678");
    CALLS_WAIT(c.Popup(0));
    // A QPointer, because the window deletes itself during the test and a plain pointer would then
    // dangle.
    QPointer<DLG_UBoxPop> popup = c.Popup(0);
    EXPECT_FALSE(popup->isVisible());
    CALLS_WAIT_EQ(c.Bodies(CMD_CALLER_LOOKUP, from).size(), 1);
    c.fake.Fire(1, 15);   // ringing over, never answered
    CALLS_WAIT_EQ(c.Bodies(CMD_SAVE_CALL, from).size(), 1);
    const QByteArray stored = c.Bodies(CMD_SAVE_CALL, from)[0];
    // An unanswered call is stored with answered flag 0 and length 0, and no recording was ever
    // started for it.
    EXPECT_EQ(IntAt(stored, 88), 0);
    EXPECT_EQ(IntAt(stored, 304), 0);
    EXPECT_EQ(c.fake.Count(FAKE_UBOX_RECORDS), 0);
    CALLS_WAIT(popup.isNull());
    EXPECT_TRUE(c.frame->m_callPopups.isEmpty());
    // The dial pad lists the call.
    DLG_UBox_Dial* pad = c.centre->DialPad();
    ASSERT_EQ(pad->Recent()->GetItemCount(), 1);
    EXPECT_EQ(pad->Recent()->GetItemText(0, 0), QStringLiteral("13912345678"));
}

// Saving before the call ends must create the contact first, so that the call's record can carry
// the new contact's id and name.
TEST(CallFlow, SaveAndCloseForAnUnknownCallerWritesAPrivateContactWithItsOwnId)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    CAdoRecordSet rs(c.frame->GetDatabase());
    // The trigger puts a second row right behind the contact, so an id taken as the highest in the
    // table would belong to the shadow row. The when clause keeps that row from setting off the
    // trigger again.
    ASSERT_TRUE(rs.Open(QStringLiteral(
        "create trigger shadow after insert on paddress when new.Name <> 'shadow' begin "
        "insert into paddress (UserType, GroupID, Name) values ('1', 'Z', 'shadow'); end")));
    const int from = int(c.server.Requests().size());

    c.fake.FireText(1, 21, "02588886666");
    CALLS_WAIT(c.Popup(0));
    DLG_UBoxPop* popup = c.Popup(0);
    CALLS_WAIT_EQ(c.Bodies(CMD_CALLER_LOOKUP, from).size(), 1);
    // Contact id 0 tells the platform that the number has no local contact.
    EXPECT_EQ(IntAt(c.Bodies(CMD_CALLER_LOOKUP, from)[0], 16), 0);
    // The number picks its field: 02588886666 goes to the telephone, whereas numbers such as
    // 13700001111 are saved as a mobile.
    EXPECT_EQ(FieldText(popup, DLG_UBoxPop::IDC_TEL), QStringLiteral("02588886666"));
    EXPECT_EQ(FieldText(popup, DLG_UBoxPop::IDC_MOBILE), QString());
    EXPECT_EQ(FieldText(popup, DLG_UBoxPop::IDC_LOCATION), QStringLiteral("私人通讯录"));
    EXPECT_TRUE(platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDC_CHOOSE_GROUP)->isEnabled());
    platform::GetDlgItem<QLineEdit>(popup, DLG_UBoxPop::IDC_NAME)->setText(QStringLiteral("新客户"));
    // The call types come with the look-up's reply and must be there before one can be chosen by
    // command.
    CALLS_WAIT(popup->CallTypes().size() == 2);
    // Two types use the commands ID_CALL_TYPE_FIRST + 0 and + 1, so + 2 has no entry and the field
    // keeps its "unclassified" text.
    popup->OnCommand(DLG_UBoxPop::ID_CALL_TYPE_FIRST + 2);   // beyond the list: nothing
    EXPECT_EQ(FieldText(popup, DLG_UBoxPop::IDC_CALL_TYPE), QStringLiteral("未分类"));
    popup->OnCommand(DLG_UBoxPop::ID_CALL_TYPE_FIRST + 1);
    EXPECT_EQ(FieldText(popup, DLG_UBoxPop::IDC_CALL_TYPE), QStringLiteral("售后服务"));

    // The contact is written within the click itself, which is why the table is read below without
    // waiting.
    platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDOK_BUTTON)->click();
    EXPECT_FALSE(popup->isVisible());
    CAdoRecordSet row(c.frame->GetDatabase());
    // typeof tells a stored empty text from NULL, which the value alone might not show. The search
    // by Tel passes over the shadow row, which has none.
    ASSERT_TRUE(row.Open(QStringLiteral("select UserID, GroupID, typeof(GroupID), Name from paddress where Tel='02588886666'")));
    ASSERT_FALSE(row.IsEOF());
    int32_t id = 0;
    QString code, codeType, name;
    row.GetCollect(0, id);
    row.GetValueString(1, code);
    row.GetValueString(2, codeType);
    row.GetValueString(3, name);
    EXPECT_EQ(code, QString());
    EXPECT_EQ(codeType, QStringLiteral("text"));
    EXPECT_EQ(name, QStringLiteral("新客户"));
    EXPECT_EQ(popup->ContactId(), id);
    // One shadow row proves that the trigger was active and that the contact was inserted only
    // once.
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from paddress where Name='shadow'")), 1);

    CALLS_WAIT_EQ(c.Bodies(CMD_SAVE_CALL, from).size(), 1);
    const QByteArray stored = c.Bodies(CMD_SAVE_CALL, from)[0];
    EXPECT_EQ(IntAt(stored, 1336), id);
    EXPECT_EQ(WideAt(stored, 1340, 32), QStringLiteral("新客户"));
    // The call type fills bytes 240 to 304, 32 characters of two bytes, and ends where the length
    // begins.
    EXPECT_EQ(WideAt(stored, 240, 32), QStringLiteral("售后服务"));
}

// The user saves three seconds into the call. The record goes out at once, but the pop-up lives on
// hidden to finish the recording when the box reports the end.
TEST(CallFlow, ACallStoredBeforeItEndedIsFinishedByItsEnd)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    c.calls->SetNextRecordId(8001);
    const int from = int(c.server.Requests().size());

    c.fake.FireText(1, 21, "13912345678");
    c.fake.Fire(1, 12);
    CALLS_WAIT(c.Popup(0) && c.Popup(0)->Answered() == 1);
    QPointer<DLG_UBoxPop> popup = c.Popup(0);
    const QByteArray sound = callstest::Pattern(24000);
    const QString stamped = c.FillRecording(sound);

    platform::Clock::Advance(3000);
    platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDOK_BUTTON)->click();
    CALLS_WAIT_EQ(popup->RecordId(), 8001);
    // The call is still running, so no length is known yet and 0 is stored.
    EXPECT_EQ(IntAt(c.Bodies(CMD_SAVE_CALL, from).value(0), 304), 0);
    // The box is still writing this file, so it keeps its name although the record id is already
    // known.
    EXPECT_TRUE(QFile::exists(stamped));
    EXPECT_FALSE(popup->isVisible());
    // The hidden pop-up must stay listed; it still has to receive the end of the call.
    EXPECT_EQ(c.frame->m_callPopups.size(), 1);

    platform::Clock::Advance(9000);
    c.fake.Fire(1, 27);
    CALLS_WAIT(popup.isNull());
    EXPECT_TRUE(c.frame->m_callPopups.isEmpty());
    EXPECT_FALSE(QFile::exists(stamped));
    // The end uses the record id kept from the first reply, so the rename needs no further
    // request.
    EXPECT_TRUE(QFile::exists(RecordFolder() + QStringLiteral("/8001.mp3")));
    c.PumpUploads();
    CALLS_WAIT_EQ(c.recordings->Received(8001), sound);
    // The end adds no second record for a call that is already stored.
    EXPECT_EQ(c.Bodies(CMD_SAVE_CALL, from).size(), 1);
}

// Covers the time between sending a record and its reply: the end of the call must neither send it
// again nor remove the pop-up, which then waits for a limited time.
TEST(CallFlow, ARecordOnItsWayIsNotSentAgainAndWithoutAReplyTheCallIsGivenUpAfterThirtySeconds)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    // The desk takes requests but sends no replies, so the pop-up gets no record id.
    c.calls->SetSilent(true);
    const int from = int(c.server.Requests().size());

    c.fake.FireText(1, 21, "13912345678");
    c.fake.Fire(1, 12);
    CALLS_WAIT(c.Popup(0) && c.Popup(0)->Answered() == 1);
    QPointer<DLG_UBoxPop> popup = c.Popup(0);
    const QString stamped = c.FillRecording(callstest::Pattern(1000));
    platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDOK_BUTTON)->click();
    c.fake.Fire(1, 27);
    CALLS_WAIT(popup->HasEnded());
    // Gives a wrong second record time to arrive before the count is checked.
    QTest::qWait(200);
    EXPECT_EQ(c.Bodies(CMD_SAVE_CALL, from).size(), 1);
    EXPECT_FALSE(popup.isNull());

    platform::Clock::Advance(30000);
    // The limit runs on the program clock, which stands still, so it is moved by 30 seconds and
    // the due timers are fired by hand.
    popup->Timers().FireDue();
    CALLS_WAIT(popup.isNull());
    EXPECT_TRUE(c.frame->m_callPopups.isEmpty());
    // Without a record id there is no final name, so the recording stays under its time-stamped
    // name and is not uploaded.
    EXPECT_TRUE(QFile::exists(stamped));
    c.PumpUploads();
    QTest::qWait(100);
    EXPECT_TRUE(c.Bodies(CMD_UPLOAD_RECORDING, from).isEmpty());
}
