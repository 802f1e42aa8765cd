/*
 * Checks how CPop3Connection logs in, counts, lists and fetches mail, and what it does on refusal,
 * silence and odd input. The Pop3Dovecot tests talk to a server that is started once and holds two
 * known messages; the scripted tests choose a peer's greeting and answers and compare the command
 * lines it received. The scripted peer is served on the test's own thread, so calls that need its
 * replies go through RunOff, which leaves that thread free. Calls that must fail before a reply is
 * needed run directly.
 */
#include "mail/MailPeers.h"
#include "lib/SocketOptions.h"

#include "platform/Config.h"
#include "services/mail/Pop3.h"
#include "services/mail/Pop3Message.h"

#include <gtest/gtest.h>

#include <chrono>

using mail::CPop3Connection;
using mailtest::RunOff;
using mailtest::ScriptedPop3Peer;

namespace {

// The subject is an encoded word in GBK that must read back as 邮件. The text ends in one CR LF, so
// the cut before the end line can be checked.
const QByteArray kFirst = "From: \"Sender\" <s@example.com>\r\nSubject: =?GBK?B?08q8/g==?=\r\n\r\nHello\r\n";

// Makes about 109,000 bytes of numbered lines, so a lost, doubled or swapped piece shows up in a
// comparison. Each call gives the same text, which lets a test build it again as the expected
// value.
QByteArray BigMessage()
{
    QByteArray text = "From: big@example.com\r\nSubject: big\r\n\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "line " + QByteArray::number(i) + " of the long message, with some padding text\r\n";
    return text;
}

// A scripted peer whose answers come from a table of command prefixes.
std::function<QByteArray(const QByteArray&)> Answers(std::map<QByteArray, QByteArray> table)
{
    // The table is copied into the function, which outlives this call. std::map goes through its
    // prefixes in sorted order and the first match wins: with both "A" and "AB" in the table, the
    // line "ABC" gets the answer for "A". A line that matches nothing gets a plain +OK, so a table
    // names just the replies that matter to its test.
    return [table](const QByteArray& line) {
        for (const auto& [prefix, reply] : table) {
            if (line.startsWith(prefix))
                return reply;
        }
        return QByteArray("+OK\r\n");
    };
}

}  // namespace

// Shares one server and one mailbox between its tests, so a test must not add or delete messages:
// the others count on exactly two, in this order. SetUpTestSuite just notes whether the start
// worked; SetUp asserts it, so each test fails with the server's own error text instead of running
// against nothing.
class Pop3Dovecot : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        peer = new mailtest::DovecotPeer;
        started = peer->Start(QStringLiteral("alice"), QStringLiteral("s3cret"), {kFirst, BigMessage()});
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started) << peer->Error().toStdString(); }

    static inline mailtest::DovecotPeer* peer = nullptr;
    static inline bool started = false;
};

TEST_F(Pop3Dovecot, LogsInListsAndRetrieves)
{
    CPop3Connection pop3;
    ASSERT_TRUE(pop3.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("s3cret"), peer->Port()))
        << mail::LastError() << peer->Log().toStdString();
    // The totals cover both messages, and the size counts the bytes as stored, final CR LF
    // included.
    int count = 0, size = 0;
    ASSERT_TRUE(pop3.Statistics(&count, &size));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, kFirst.size() + BigMessage().size());
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(pop3.GetMessageSize(1, &first));   // lists first
    ASSERT_TRUE(pop3.GetMessageSize(2, &second));
    EXPECT_EQ(first, uint32_t(kFirst.size()));
    EXPECT_EQ(second, uint32_t(BigMessage().size()));
    // Message numbers run from 1 to the count. 3 and 0 lie just outside and must fail rather than
    // give a neighbouring entry.
    EXPECT_FALSE(pop3.GetMessageSize(3, &first));
    EXPECT_FALSE(pop3.GetMessageSize(0, &first));
    QString id1, id2;
    ASSERT_TRUE(pop3.GetMessageID(1, &id1));
    ASSERT_TRUE(pop3.GetMessageID(2, &id2));
    EXPECT_FALSE(id1.isEmpty());
    EXPECT_NE(id1, id2);
    EXPECT_FALSE(pop3.GetMessageID(3, &id1));

    QByteArray text;
    ASSERT_TRUE(pop3.Retrieve(1, &text));
    EXPECT_EQ(text, kFirst.left(kFirst.size() - 2));   // the last CR LF belongs to the end line
    // Parses the fetched bytes, so header decoding is checked on what the server delivers: the
    // encoded subject becomes Chinese text and the sender's name loses its quotes.
    const mail::CPop3Message message(text);
    EXPECT_EQ(message.GetHeaderItem(QStringLiteral("Subject")), QStringLiteral("邮件"));
    EXPECT_EQ(message.GetSenderName(), QStringLiteral("Sender"));
    ASSERT_TRUE(pop3.GetMessageHeader(1, &text));
    EXPECT_TRUE(text.startsWith("From: \"Sender\""));
    EXPECT_TRUE(pop3.Noop());
    EXPECT_TRUE(pop3.Disconnect());
    EXPECT_FALSE(pop3.Disconnect());   // no longer connected
}

// Without a listing the client does not know the size beforehand, so its buffer has to grow from
// 100 bytes to over 100,000. Comparing the whole text shows whether data was lost or repeated on
// the way.
TEST_F(Pop3Dovecot, RetrievesAMessageFarLargerThanItsFirstBuffer)
{
    CPop3Connection pop3;
    ASSERT_TRUE(pop3.Connect(QStringLiteral("localhost"), QStringLiteral("alice"), QStringLiteral("s3cret"), peer->Port()));
    QByteArray text;
    ASSERT_TRUE(pop3.Retrieve(2, &text));   // no LIST: the buffer starts at 100 bytes
    const QByteArray big = BigMessage();
    EXPECT_EQ(text, big.left(big.size() - 2));
    pop3.Disconnect();
}

TEST_F(Pop3Dovecot, WrongPasswordFails)
{
    CPop3Connection pop3;
    EXPECT_FALSE(pop3.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("alice"), QStringLiteral("wrong"), peer->Port()));
    // A refused login leaves this code, which sets it apart from bad input (WSAEINVAL) and from
    // silence (WSAETIMEDOUT).
    EXPECT_EQ(mail::LastError(), mail::WSAEPROTONOSUPPORT);
    EXPECT_FALSE(pop3.IsConnected());
}

// A line break would end the command early: the user "a\r\nDELE 1" would go out as USER a,
// followed by a DELE 1 of its own. The client must therefore refuse such text before it opens a
// connection.
TEST(Pop3Script, LineBreaksInHostUserOrPasswordAreRefusedBeforeConnecting)
{
    ScriptedPop3Peer peer;
    ASSERT_TRUE(peer.Listen());
    const QString host = QStringLiteral("127.0.0.1");
    // Covers CR LF in the user, a lone LF and a NUL character in the password, and CR LF in the
    // host.
    const QString cases[][3] = {
        {host, QStringLiteral("a\r\nDELE 1"), QStringLiteral("p")},
        {host, QStringLiteral("a"), QStringLiteral("p\nDELE 1")},
        {host, QStringLiteral("a"), QStringLiteral("p") + QChar(0) + QStringLiteral("x")},
        {host + QStringLiteral("\r\n"), QStringLiteral("a"), QStringLiteral("p")},
    };
    for (const auto& c : cases) {
        // On this thread: a connection would find no one answering and fail late, but counted.
        CPop3Connection pop3;
        pop3.SetTimeout(500);
        // Clears the code left by the case before, so the WSAEINVAL below must come from this
        // Connect.
        mail::SetLastError(0);
        EXPECT_FALSE(pop3.Connect(c[0], c[1], c[2], peer.Port()));
        EXPECT_EQ(mail::LastError(), mail::WSAEINVAL);
    }
    // The peer learns of a connection through the event loop; without this the count would be 0
    // even if one had been made.
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.Connections(), 0);

    // SMTP sends the user name in Base64, where a line break would not split the command, yet the
    // same refusal is expected.
    mail::CPop3Connection smtp;
    EXPECT_FALSE(smtp.ConnectSmtp(host, QStringLiteral("u\r\nRSET"), QStringLiteral("p"), peer.Port()));
    EXPECT_EQ(mail::LastError(), mail::WSAEINVAL);
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.Connections(), 0);
}

// A reply is complete at its CR LF, not at the end of one read, so the three pieces of the
// greeting must be joined. USER and PASS take +OK in any case, while STAT does not.
TEST(Pop3Script, GreetingInPiecesAndRepliesInAnyCase)
{
    ScriptedPop3Peer peer;
    peer.greeting = {"+OK sp", "lit gree", "ting\r\n"};
    peer.answer = Answers({{"USER", "+ok user\r\n"}, {"PASS", "+Ok pass\r\n"}, {"STAT", "+ok 2 300\r\n"}});
    ASSERT_TRUE(peer.Listen());
    CPop3Connection pop3;
    EXPECT_TRUE(RunOff([&] { return pop3.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("bob"), QStringLiteral("pw"), peer.Port()); }));
    int count = -1, size = -1;
    EXPECT_FALSE(RunOff([&] { return pop3.Statistics(&count, &size); }));   // STAT needs "+OK" itself
    // Replaces the answers between two calls, while no command is under way. The connection must
    // have survived the failed STAT, and a tab may part the numbers.
    peer.answer = Answers({{"STAT", "+OK 2\t300\r\n"}});
    EXPECT_TRUE(RunOff([&] { return pop3.Statistics(&count, &size); }));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, 300);
    EXPECT_TRUE(RunOff([&] { return pop3.Disconnect(); }));
    // The second STAT line shows that the failed one was not kept as a result.
    EXPECT_EQ(peer.Lines(), (QList<QByteArray>{"USER bob", "PASS pw", "STAT", "STAT", "QUIT"}));
}

// A refusal must stop the login where it happens and still end with QUIT: after a refused USER no
// PASS may follow.
TEST(Pop3Script, RefusalsEndTheConnectionWithQuit)
{
    struct Case {
        const char* what;
        QList<QByteArray> greeting;
        std::map<QByteArray, QByteArray> answers;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"negative greeting", {"-ERR busy\r\n"}, {}, {"QUIT"}},
        {"negative USER", {"+OK\r\n"}, {{"USER", "-ERR no\r\n"}}, {"USER u", "QUIT"}},
        {"negative PASS", {"+OK\r\n"}, {{"PASS", "-ERR [AUTH] no\r\n"}}, {"USER u", "PASS p", "QUIT"}},
    };
    for (const Case& c : cases) {
        ScriptedPop3Peer peer;
        peer.greeting = c.greeting;
        peer.answer = Answers(c.answers);
        ASSERT_TRUE(peer.Listen());
        CPop3Connection pop3;
        int error = 0;
        EXPECT_FALSE(RunOff([&] {
            const bool ok = pop3.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), peer.Port());
            // Read right after Connect and on the same thread, before another call can change it.
            error = mail::LastError();
            return ok;
        })) << c.what;
        EXPECT_EQ(error, mail::WSAEPROTONOSUPPORT) << c.what;
        // Connect may return before the peer has read the QUIT, so the lines are awaited rather
        // than compared once.
        EXPECT_TRUE(testlink::WaitUntil([&] { return peer.Lines() == c.lines; })) << c.what;
    }
}

TEST(Pop3Script, SilenceAndAClosedConnectionFail)
{
    ScriptedPop3Peer silent;
    // With no greeting and empty answers the connection opens but nothing comes back, so Connect
    // waits until its 700 ms are over.
    silent.greeting = {};
    silent.answer = [](const QByteArray&) { return QByteArray(); };
    ASSERT_TRUE(silent.Listen());
    CPop3Connection pop3;
    pop3.SetTimeout(700);
    int error = 0;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunOff([&] {
        const bool ok = pop3.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), silent.Port());
        error = mail::LastError();
        return ok;
    }));
    // A lower bound is enough: failing sooner would mean the time-out was not kept, while a loaded
    // machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(700));
    EXPECT_EQ(error, mail::WSAETIMEDOUT);

    ScriptedPop3Peer closing;
    // The peer takes this answer as an order to close the link. The client must then report
    // something other than a time-out and must not go on to PASS.
    closing.answer = Answers({{"USER", "<close>"}});
    ASSERT_TRUE(closing.Listen());
    CPop3Connection second;
    error = 0;
    EXPECT_FALSE(RunOff([&] {
        const bool ok = second.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), closing.Port());
        error = mail::LastError();
        return ok;
    }));
    EXPECT_NE(error, mail::WSAETIMEDOUT);
    EXPECT_EQ(closing.Lines().value(0), QByteArray("USER u"));
    EXPECT_FALSE(closing.Lines().contains("PASS p"));
}

TEST(Pop3Script, ListingsLongerThanTheirFirstBufferAndAnEmptyMailbox)
{
    QByteArray list = "+OK 60 messages\r\n", uidl = "+OK\r\n";
    // With their first and end lines the listings come to 911 bytes for LIST and 1850 for UIDL.
    // The letter in an id changes with the number: message 60 gets 60 % 26 = 8, so its id holds
    // twenty times the letter i.
    for (int i = 1; i <= 60; ++i) {
        list += QByteArray::number(i) + " " + QByteArray::number(1000000000 + i) + "\r\n";
        uidl += QByteArray::number(i) + " uid-" + QByteArray(20, char('a' + i % 26)) + QByteArray::number(i) + "\r\n";
    }
    ScriptedPop3Peer peer;
    peer.answer = Answers({{"STAT", "+OK 60 9999\r\n"}, {"LIST", list + ".\r\n"}, {"UIDL", uidl + ".\r\n"}});
    ASSERT_TRUE(peer.Listen());
    CPop3Connection pop3;
    ASSERT_TRUE(RunOff([&] { return pop3.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), peer.Port()); }));
    uint32_t size = 0;
    QString id;
    // Asks for the last entry, which is found only if the listing was read to its end.
    EXPECT_TRUE(RunOff([&] { return pop3.GetMessageSize(60, &size) && pop3.GetMessageID(60, &id); }));
    EXPECT_EQ(size, 1000000060u);
    EXPECT_EQ(id, QStringLiteral("uid-") + QString(20, QChar(u'a' + 60 % 26)) + QStringLiteral("60"));
    EXPECT_FALSE(RunOff([&] { return pop3.GetMessageSize(61, &size); }));
    EXPECT_EQ(peer.Lines().count("STAT"), 1);   // the listings share one STAT

    ScriptedPop3Peer empty;
    empty.answer = Answers({{"STAT", "+OK 0 0\r\n"}, {"LIST", "+OK\r\n.\r\n"}});
    ASSERT_TRUE(empty.Listen());
    CPop3Connection none;
    ASSERT_TRUE(RunOff([&] { return none.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), empty.Port()); }));
    // An empty mailbox still has a valid listing, so List succeeds, while message 1 does not exist
    // and fails.
    EXPECT_TRUE(RunOff([&] { return none.List(); }));
    EXPECT_FALSE(RunOff([&] { return none.GetMessageSize(1, &size); }));
    EXPECT_EQ(none.MessageCount(), 0);
}

// Counts a server claims size no buffer: the listings hold what really came.
TEST(Pop3Script, HugeCountsInStatSizeNothing)
{
    // The first two counts fit into an int; the third does not even fit into 32 bits.
    for (const QByteArray& count : {QByteArray("200000000"), QByteArray("150000000"), QByteArray("99999999999")}) {
        ScriptedPop3Peer peer;
        peer.answer = Answers({{"STAT", "+OK " + count + " 4294967295\r\n"},
                               {"LIST", "+OK\r\n1 100\r\n2 200\r\n.\r\n"},
                               {"UIDL", "+OK\r\n1 first\r\n2 second\r\n.\r\n"}});
        ASSERT_TRUE(peer.Listen());
        CPop3Connection pop3;
        ASSERT_TRUE(RunOff([&] { return pop3.Connect(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), peer.Port()); }));
        int messages = 0, bytes = 0;
        ASSERT_TRUE(RunOff([&] { return pop3.Statistics(&messages, &bytes); })) << count.constData();
        // Values that are too large are cut to a limit: each of the three counts becomes
        // kMaxMessages, and 4294967295 bytes become INT32_MAX instead of turning negative.
        EXPECT_EQ(messages, CPop3Connection::kMaxMessages);
        EXPECT_EQ(bytes, INT32_MAX);
        uint32_t size = 0;
        QString id;
        EXPECT_TRUE(RunOff([&] { return pop3.GetMessageSize(2, &size) && pop3.GetMessageID(2, &id); }));
        EXPECT_EQ(size, 200u);
        EXPECT_EQ(id, QStringLiteral("second"));
        // Message 3 lies within the claimed count but was not listed, so it has to fail.
        EXPECT_FALSE(RunOff([&] { return pop3.GetMessageSize(3, &size); }));
    }
}

TEST(Pop3Script, UnknownHostAndRefusedPort)
{
    CPop3Connection pop3;
    // The top-level name .invalid is reserved and does not resolve, so this fails at the lookup.
    EXPECT_FALSE(pop3.Connect(QStringLiteral("no-such-host.invalid"), QStringLiteral("u"), QStringLiteral("p"), 110));
    EXPECT_EQ(mail::LastError(), mail::WSAEINVAL);
    const uint16_t closed = testproxy::FreePort();
    EXPECT_FALSE(pop3.Connect(QStringLiteral("::1"), QStringLiteral("u"), QStringLiteral("p"), closed));
    EXPECT_FALSE(pop3.IsConnected());
}

TEST(Pop3Script, ConnectedSocketSendsEachCommandWithoutWaitingForAnAcknowledgement)
{
    // POP3 and SMTP share the socket; without TCP_NODELAY each command waits some 40 ms.
    QTcpServer listener;
    // Port 0 lets the system pick a free one. The system completes the handshake for a listening
    // socket, so Connect succeeds although the listener accepts nothing.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    mail::CPop3Socket socket;
    ASSERT_TRUE(socket.Connect(QStringLiteral("127.0.0.1"), listener.serverPort()));
    // Exactly one socket towards this port is expected, with the option set; an empty list would
    // fail as well.
    EXPECT_EQ(testlink::NoDelayTowards(listener.serverPort()), std::vector<bool>{true});
}
