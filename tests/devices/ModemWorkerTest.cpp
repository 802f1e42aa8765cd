// The modem worker against a scripted modem on a pseudo-terminal pair.
#include "devices/modem/CSendThread.h"
#include "devices/modem/WindowRegistry.h"
#include "lib/FakeModem.h"
#include "lib/PythonJson.h"
#include "platform/Config.h"
#include "platform/RecordBytes.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace modem;

namespace {

constexpr int kPort = 5;
// Sent with the open request and expected back in the wParam of each result, which ties an answer
// to the opening that it belongs to.
constexpr int kCookie = 77;
// In the PDUs this number takes the first 18 hex digits, 0891683108100005F0: a length octet, a
// type octet, then the digits with each pair swapped.
const QString kCentre = QStringLiteral("+8613800100500");
// Delivered messages as the modem keeps them: UCS-2 "你好" and 7-bit "Hello W".
const QString kStoredUcs2 = QStringLiteral("0891683108100005F0040D91683108108300F0000842506070809000044F60597D");
// Digits are swapped in pairs here too: 425060708090 reads 24.05.06 07:08:09, the time stamp the
// read test expects. The length octet before the text counts characters in this message, 07 for
// "Hello W", but octets in the UCS-2 one, 04 for two characters.
const QString kStored7Bit = QStringLiteral("0891683108100005F0000D91683108108300F000004250607080900007C8329BFD065D01");

// One message as it reached the window. The optional members are filled just for the kinds whose
// lParam points to a record; for those kinds value holds only the pointer as a number.
struct Result {
    unsigned message = 0;
    int cookie = 0;
    qintptr value = 0;
    std::optional<ModemSendRequest> sent;
    std::optional<ModemMessageRecord> record;
};

// Stands in for the application window that the worker reports to, and keeps the results in order
// of arrival so that tests can check the sequence as well as the content.
class ResultWindow : public QObject, public platform::MessageReceiver {
public:
    bool event(QEvent* e) override { return platform::DispatchMessageEvent(e, this) || QObject::event(e); }
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        Result r;
        r.message = message;
        r.cookie = int(wParam);
        r.value = lParam;
        // lParam is a plain number for some messages and a pointer for others, so the message must
        // be checked before the cast. The record is copied, which lets a test look at it after
        // this handler has returned.
        if (message == WM_MODEM_SENT)
            r.sent = *reinterpret_cast<const ModemSendRequest*>(lParam);
        if (message == WM_MODEM_MESSAGE)
            r.record = *reinterpret_cast<const ModemMessageRecord*>(lParam);
        results.append(r);
        return 0;
    }
    QList<Result> Of(unsigned message) const
    {
        QList<Result> list;
        for (const Result& r : results)
            if (r.message == message)
                list.append(r);
        return list;
    }
    // The value of the first result of the kind, waiting for it up to timeoutMs.
    std::optional<Result> Wait(unsigned message, int timeoutMs)
    {
        (void)QTest::qWaitFor([&] { return !Of(message).isEmpty(); }, timeoutMs);
        // The wait runs the event loop, which is what lets posted messages reach event(). Its own
        // outcome is ignored because an empty list already tells of a timeout. A result that came
        // earlier satisfies the wait at once, so tests clear the list before they wait for the
        // same kind again.
        const QList<Result> list = Of(message);
        if (list.isEmpty())
            return std::nullopt;
        return list.first();
    }
    QList<Result> results;
};

// Decodes the sent PDUs with Gammu, so the worker's encoding is checked by a decoder other than
// its own. The PDUs come as a JSON array of hex strings in the first argument; True tells
// DecodePDU that each begins with the service centre. The output keeps the input order, one
// [number, text, service centre] entry for each PDU.
const char kGammuDecode[] = R"PY(
import binascii, json, sys
import gammu
out = []
for pdu in json.loads(sys.argv[1]):
    d = gammu.DecodePDU(binascii.unhexlify(pdu), True)
    out.append([d['Number'], d['Text'], d['SMSC']['Number']])
print(json.dumps({'sms': out}))
)PY";

// Gives each test its own fake modem, result window and worker thread. A test starts the modem,
// opens the port, then posts requests and waits for the answers in the window.
class ModemWorker : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Config::Set(QStringLiteral("Modem/SettleMs"), 100);
        // The worker knows the window by this registered number, which PostOpen puts into the
        // request, not by a pointer.
        window = WindowRegistry::Register(&results);
        ASSERT_TRUE(worker.CreateThread());
    }

    void StartModem(const QJsonObject& config)
    {
        ASSERT_TRUE(modem.Start(kPort, config)) << modem.Error().toStdString();
    }

    // Builds the request on the heap, since it must outlive this call: the pointer travels in
    // wParam to the worker thread. The record starts zeroed, so fields not set here are zero.
    void PostOpen(int port, int timeoutSeconds)
    {
        auto* request = new ModemOpenRequest(platform::ZeroRecord<ModemOpenRequest>());
        request->Port = port;
        request->Cookie = kCookie;
        request->TimeoutSeconds = timeoutSeconds;
        request->Window = window;
        PRAVLEN_SET_WIDE(*request, ModemOpenRequest, ServiceCentre, kCentre);
        ASSERT_TRUE(worker.PostThreadMessage(WM_MODEM_OPEN, platform::WPARAM(request)));
    }

    // Opens against the running fake modem and expects success.
    void Open(int timeoutSeconds = 10)
    {
        PostOpen(kPort, timeoutSeconds);
        // Waits five seconds longer than the worker was given, so that a timeout on its side
        // arrives as a result code and is not mistaken for a missing answer.
        const auto opened = results.Wait(WM_MODEM_OPENED, timeoutSeconds * 1000 + 5000);
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->value, 0) << modem.Commands().join(QLatin1Char('|')).toStdString();
        // Without this the old result would stay in the list and meet the next wait for an opened
        // port at once.
        results.results.clear();
    }

    void PostSend(const QString& number, const QString& text, bool statusReport = false, int mode = 0)
    {
        auto* request = new ModemSendRequest(platform::ZeroRecord<ModemSendRequest>());
        PRAVLEN_SET_WIDE(*request, ModemSendRequest, Number, number);
        PRAVLEN_SET_WIDE(*request, ModemSendRequest, Text, text);
        request->StatusReport = statusReport ? 1 : 0;
        // Result is used both ways: it carries the send mode in, and the outcome when the record
        // comes back with WM_MODEM_SENT.
        request->Result = mode;
        ASSERT_TRUE(worker.PostThreadMessage(WM_MODEM_SEND, platform::WPARAM(request)));
    }

    // The result of the next send, taken off the list.
    int SendResult(int timeoutMs = 20000)
    {
        const auto sent = results.Wait(WM_MODEM_SENT, timeoutMs);
        if (!sent)
            return -999;
        results.results.clear();
        EXPECT_EQ(sent->cookie, kCookie);
        // The outcome is in the returned record, as value is only its address here. -999 for no
        // answer and -998 for an answer without a record lie outside the codes that the tests
        // expect from the worker.
        return sent->sent ? sent->sent->Result : -998;
    }

    // For requests whose answer is a plain number in lParam. It clears the whole list afterwards,
    // so it does not suit a request whose other messages are to be checked too.
    int Simple(unsigned request, unsigned answer, platform::WPARAM wParam = 0, int timeoutMs = 30000)
    {
        // EXPECT is used because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(worker.PostThreadMessage(request, wParam));
        const auto result = results.Wait(answer, timeoutMs);
        if (!result)
            return -999;
        results.results.clear();
        return int(result->value);
    }

    testmodem::FakeModem modem;
    ResultWindow results;
    int32_t window = 0;
    CSendThread worker;
};

// Returns an empty array when Python or Gammu fails, so callers check the size before they index
// into it.
QJsonArray GammuDecoded(const QStringList& pdus)
{
    QString error;
    const auto out = testenv::RunPythonJson(
        kGammuDecode, {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pdus)).toJson(QJsonDocument::Compact))}, &error);
    EXPECT_TRUE(out) << error.toStdString();
    return out ? out->value(QStringLiteral("sms")).toArray() : QJsonArray();
}

}  // namespace

TEST_F(ModemWorker, OpenInitialisesTheModemAndReadsCapacityAndModel)
{
    StartModem({{"capacity", 50}, {"model", "Falcon GSM 900"}});
    PostOpen(kPort, 10);
    const auto opened = results.Wait(WM_MODEM_OPENED, 15000);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->value, 0);
    EXPECT_EQ(opened->cookie, kCookie);
    EXPECT_EQ(worker.Capacity(), 50);
    EXPECT_EQ(worker.ModelName(), QStringLiteral("Falcon GSM 900"));
    // The whole list is compared, so an added, missing or reordered command fails the test.
    EXPECT_EQ(modem.Commands(), (QStringList{QStringLiteral("ATZ"), QStringLiteral("AT"), QStringLiteral("AT&F0 E1 +CMGF=0"),
                                             QStringLiteral("AT+CNMI=1,1,0,2,1"), QStringLiteral("AT+CPMS=\"MT\""),
                                             QStringLiteral("AT+CPMS?"), QStringLiteral("AT+CGMM")}));
}

TEST_F(ModemWorker, OpenFailures)
{
    // A device that does not exist, and the infrared port, which has none.
    platform::Config::Set(QStringLiteral("Modem/COM9"), testenv::Path(QStringLiteral("no-such-tty")));
    PostOpen(9, 4);
    auto opened = results.Wait(WM_MODEM_OPENED, 10000);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->value, -1);
    results.results.clear();
    PostOpen(0, 4);
    opened = results.Wait(WM_MODEM_OPENED, 10000);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->value, -1);
    results.results.clear();

    // A modem that never answers: -3 once T / 2 seconds passed; the port is closed then.
    StartModem({{"silent", true}});
    QElapsedTimer clock;
    clock.start();
    PostOpen(kPort, 6);
    opened = results.Wait(WM_MODEM_OPENED, 15000);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->value, -3);
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_LT(clock.elapsed(), 5800);   // well before T
    results.results.clear();
    // The result -4, and not the -2 of a send that timed out, shows that the failed open left the
    // port closed.
    PostSend(QStringLiteral("10086"), QStringLiteral("x"));
    EXPECT_EQ(SendResult(), -4);
}

TEST_F(ModemWorker, RequestsAfterAFailedOpenReportThePortNotOpen)
{
    // Results go to the window of the last open request; that open found no device.
    platform::Config::Set(QStringLiteral("Modem/COM9"), testenv::Path(QStringLiteral("no-such-tty")));
    PostOpen(9, 4);
    ASSERT_TRUE(results.Wait(WM_MODEM_OPENED, 10000));
    results.results.clear();
    PostSend(QStringLiteral("10086"), QStringLiteral("x"));
    EXPECT_EQ(SendResult(), -4);
    // WM_MODEM_READ_DONE normally carries the number of messages read, so a negative value is what
    // sets a failure apart from an empty store.
    EXPECT_EQ(Simple(WM_MODEM_READ_ALL, WM_MODEM_READ_DONE), -1);
    EXPECT_EQ(Simple(WM_MODEM_DELETE, WM_MODEM_DELETED, 1), -4);
    EXPECT_EQ(Simple(WM_MODEM_DELETE_ALL, WM_MODEM_ALL_DELETED), -4);
}

TEST_F(ModemWorker, SendsLongTextsInSeventyCharacterParts)
{
    StartModem({{"capacity", 50}});
    Open();
    QString text;
    // Seventy different characters from U+4E00 to U+4E45, then a Z. A part holds 70 UCS-2
    // characters, so the Z must travel alone in the second one, and a lost or swapped character
    // would show.
    for (int i = 0; i < 71; ++i)
        text.append(QChar(i == 70 ? u'Z' : char16_t(0x4E00 + i)));
    PostSend(QStringLiteral("+8613800138000"), text);
    // Success is reported as the number of the last part, here 2.
    EXPECT_EQ(SendResult(), 2);

    QStringList pdus = modem.Pdus();
    ASSERT_EQ(pdus.size(), 2);
    QStringList cmgs;
    for (const QString& c : modem.Commands())
        if (c.startsWith(u"AT+CMGS="))
            cmgs.append(c);
    ASSERT_EQ(cmgs.size(), 2);
    for (int i = 0; i < 2; ++i)   // the TPDU length: everything after the service centre
        EXPECT_EQ(cmgs[i], QStringLiteral("AT+CMGS=%1").arg((pdus[i].size() - 18) / 2));
    const QJsonArray sms = GammuDecoded(pdus);
    ASSERT_EQ(sms.size(), 2);
    EXPECT_EQ(sms[0].toArray()[0].toString(), QStringLiteral("+8613800138000"));
    EXPECT_EQ(sms[0].toArray()[1].toString(), text.left(70));
    EXPECT_EQ(sms[0].toArray()[2].toString(), kCentre);
    EXPECT_EQ(sms[1].toArray()[0].toString(), QStringLiteral("+8613800138000"));
    EXPECT_EQ(sms[1].toArray()[1].toString(), QStringLiteral("Z"));

    // Mode 100 reports 100; a status report changes only the first octet of the TPDU.
    PostSend(QStringLiteral("+8613800138000"), QStringLiteral("Z"), true, kSendModeHundred);
    EXPECT_EQ(SendResult(), 100);
    pdus = modem.Pdus();
    ASSERT_EQ(pdus.size(), 3);
    // The third PDU is compared with the second because both carry just "Z" to the same number.
    // Digits 18 and 19 are the first octet after the service centre; asking for a status report
    // sets its bit 0x20, which turns 11 into 31.
    EXPECT_EQ(pdus[2].left(18), pdus[1].left(18));
    EXPECT_EQ(pdus[1].mid(18, 2), QStringLiteral("11"));
    EXPECT_EQ(pdus[2].mid(18, 2), QStringLiteral("31"));
    EXPECT_EQ(pdus[2].mid(20), pdus[1].mid(20));

    // An empty text sends nothing.
    PostSend(QStringLiteral("10086"), QString());
    EXPECT_EQ(SendResult(), 0);
    EXPECT_EQ(modem.Pdus().size(), 3);
}

TEST_F(ModemWorker, OnlyTheLastPartDecidesTheSendResult)
{
    StartModem({{"capacity", 50}, {"refuse_parts", QJsonArray{2, 3}}});
    Open();
    // Plain letters are split at 70 too, although a 7-bit message could hold 160, so each of these
    // sends makes two parts.
    const QString text(71, u'a');
    PostSend(QStringLiteral("10086"), text);   // parts 1 and 2; the modem refuses 2
    EXPECT_EQ(SendResult(), -1);
    PostSend(QStringLiteral("10086"), text);   // parts 3 and 4; the modem refuses 3
    // A refused first part neither stops the send nor shows in the result: 2 says only that the
    // last part was accepted.
    EXPECT_EQ(SendResult(), 2);
    EXPECT_EQ(modem.Pdus().size(), 4);
}

TEST_F(ModemWorker, ReadAllPostsEveryStoredMessageThenTheCount)
{
    StartModem({{"capacity", 3}, {"empty", "error"}, {"stored", QJsonObject{{"1", kStoredUcs2}, {"3", kStored7Bit}}}});
    Open();
    ASSERT_EQ(worker.Capacity(), 3);
    // Posted directly and not through Simple, which would clear the message records that are
    // checked below.
    ASSERT_TRUE(worker.PostThreadMessage(WM_MODEM_READ_ALL));
    ASSERT_TRUE(results.Wait(WM_MODEM_READ_DONE, 30000));
    const QStringList reads = modem.Commands().filter(QStringLiteral("AT+CMGR="));
    // The capacity sets the range: places 1 to 3 are each asked for, and the error from the empty
    // place 2 does not end the reading.
    EXPECT_EQ(reads, (QStringList{QStringLiteral("AT+CMGR=1"), QStringLiteral("AT+CMGR=2"), QStringLiteral("AT+CMGR=3")}));
    ASSERT_EQ(results.results.size(), 3);
    EXPECT_EQ(results.results[0].message, WM_MODEM_MESSAGE);
    EXPECT_EQ(results.results[1].message, WM_MODEM_MESSAGE);
    EXPECT_EQ(results.results[2].message, WM_MODEM_READ_DONE);
    // Counts the messages found, 2, not the 3 places read. It comes after the records, so a
    // receiver can take it as the end of the list.
    EXPECT_EQ(results.results[2].value, 2);
    const ModemMessageRecord first = *results.results[0].record;
    const ModemMessageRecord second = *results.results[1].record;
    EXPECT_EQ(results.results[0].cookie, kCookie);
    EXPECT_EQ(int(first.Index), 1);
    EXPECT_EQ(int(first.FromReadAll), 1);
    EXPECT_EQ(int(first.StatusReport), 0);
    EXPECT_EQ(PRAVLEN_WIDE(first, ModemMessageRecord, Address), QStringLiteral("+8613800138000"));
    EXPECT_EQ(PRAVLEN_WIDE(first, ModemMessageRecord, Text), QStringLiteral("你好"));
    EXPECT_EQ(PRAVLEN_WIDE(first, ModemMessageRecord, TimeStamp), QStringLiteral("24.05.06 07:08:09"));
    EXPECT_EQ(PRAVLEN_WIDE(first, ModemMessageRecord, ServiceCentre), kCentre);
    EXPECT_EQ(int(second.Index), 3);
    EXPECT_EQ(int(second.FromReadAll), 1);
    EXPECT_EQ(PRAVLEN_WIDE(second, ModemMessageRecord, Text), QStringLiteral("Hello W"));
}

TEST_F(ModemWorker, AnnouncedMessageIsReadAndPostedWithItsIndex)
{
    StartModem({{"capacity", 50}, {"stored", QJsonObject{{"17", kStoredUcs2}}}});
    Open();
    modem.Announce(17);
    const auto message = results.Wait(WM_MODEM_MESSAGE, 10000);
    ASSERT_TRUE(message);
    ASSERT_TRUE(message->record);
    EXPECT_EQ(message->cookie, kCookie);
    EXPECT_EQ(int(message->record->Index), 17);
    // Tells a newly announced message apart from one that was fetched by reading the whole store.
    EXPECT_EQ(int(message->record->FromReadAll), 0);
    EXPECT_EQ(PRAVLEN_WIDE(*message->record, ModemMessageRecord, Text), QStringLiteral("你好"));
    // Leaves time for a second copy to arrive, which the count below would then catch.
    QTest::qWait(300);
    EXPECT_EQ(results.Of(WM_MODEM_MESSAGE).size(), 1);
    EXPECT_TRUE(modem.Commands().contains(QStringLiteral("AT+CMGR=17")));
}

TEST_F(ModemWorker, DeletesOneOrAllPlaces)
{
    StartModem({{"capacity", 3}, {"stored", QJsonObject{{"2", kStoredUcs2}}}});
    Open();
    // Valid places run from 1 to the capacity, 3 here. The commands listed below begin with place
    // 2, so 0 and 4 were turned down without asking the modem.
    EXPECT_EQ(Simple(WM_MODEM_DELETE, WM_MODEM_DELETED, 0), -5);
    EXPECT_EQ(Simple(WM_MODEM_DELETE, WM_MODEM_DELETED, 4), -5);
    EXPECT_EQ(Simple(WM_MODEM_DELETE, WM_MODEM_DELETED, 2), 0);
    EXPECT_EQ(Simple(WM_MODEM_DELETE_ALL, WM_MODEM_ALL_DELETED), 0);
    const QStringList deletes = modem.Commands().filter(QStringLiteral("AT+CMGD="));
    // The first command is the single delete; the other three come from deleting all, which goes
    // through each place whether or not it holds a message.
    EXPECT_EQ(deletes, (QStringList{QStringLiteral("AT+CMGD=2"), QStringLiteral("AT+CMGD=1"), QStringLiteral("AT+CMGD=2"),
                                    QStringLiteral("AT+CMGD=3")}));
}

TEST_F(ModemWorker, ModemRefusalsOfADeleteAreReportedAsRefused)
{
    // Place 1 answers ERROR; the modem has fewer places than it announced and answers an
    // error line with a code for place 3. Deleting everything goes on past both.
    StartModem({{"capacity", 3}, {"places", 2}, {"refuse_delete", QJsonArray{1}}});
    Open();
    EXPECT_EQ(Simple(WM_MODEM_DELETE, WM_MODEM_DELETED, 1), -1);
    EXPECT_EQ(Simple(WM_MODEM_DELETE, WM_MODEM_DELETED, 3), -1);
    EXPECT_EQ(Simple(WM_MODEM_DELETE, WM_MODEM_DELETED, 2), 0);
    // Reports 0 although places 1 and 3 were refused again, so this result does not mean that each
    // place was emptied.
    EXPECT_EQ(Simple(WM_MODEM_DELETE_ALL, WM_MODEM_ALL_DELETED), 0);
    // Three single deletes and three from deleting all; a refusal is not tried again.
    EXPECT_EQ(modem.Commands().filter(QStringLiteral("AT+CMGD=")).size(), 6);
}

TEST_F(ModemWorker, AHungUpLineTimesOutSendsAndANewOpenWorks)
{
    StartModem({{"capacity", 50}});
    Open(15);   // the send below waits this long for the hung-up line; the open needs time on a busy machine
    modem.HangUp();
    QTest::qWait(300);
    PostSend(QStringLiteral("10086"), QStringLiteral("x"));
    // The limit given at opening also governs the send, so this wait has to be well above those 15
    // seconds.
    EXPECT_EQ(SendResult(40000), -2);

    StartModem({{"capacity", 20}});
    Open();
    // A capacity of 20 in place of 50 shows that it was read anew from the second modem and not
    // kept from the first opening.
    EXPECT_EQ(worker.Capacity(), 20);
    PostSend(QStringLiteral("10086"), QStringLiteral("x"));
    EXPECT_EQ(SendResult(), 1);
}

TEST_F(ModemWorker, QuitEndsAWaitAtOnceAndPostsNothing)
{
    StartModem({{"silent", true}});
    PostOpen(kPort, 20);
    // Once this command is seen, the opening is under way with a modem that never answers, so Quit
    // below meets the worker in the middle of a wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modem.Commands().contains(QStringLiteral("AT+CPMS?")); }, 10000));
    QElapsedTimer clock;
    clock.start();
    worker.Quit();
    // Far less than the 10 seconds, half of the 20 given, after which the opening would have
    // failed by itself.
    EXPECT_LT(clock.elapsed(), 2000);
    QTest::qWait(200);
    EXPECT_TRUE(results.Of(WM_MODEM_OPENED).isEmpty());
    // After Quit a request is turned down at posting, so the caller learns at once that no answer
    // will come.
    EXPECT_FALSE(worker.PostThreadMessage(WM_MODEM_READ_ALL));
}
