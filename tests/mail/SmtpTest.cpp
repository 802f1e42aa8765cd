/*
 * Checks the SMTP side of CPop3Connection: greeting, login, and the text of the messages that
 * SendMail builds. The SmtpAiosmtpd tests connect, send and disconnect, and then read what the
 * receiving server recorded as "auth" and "mail" entries in JSON. The scripted test plays the
 * server's part itself and compares the command lines. A mail entry may be recorded after the
 * client has returned, so the tests wait for the expected number before they read one.
 */
#include "mail/MailPeers.h"

#include "platform/CodePage.h"
#include "platform/Config.h"
#include "services/mail/Pop3.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

using mail::CPop3Connection;
using mailtest::RunOff;
using mailtest::ScriptedPop3Peer;

namespace {

// The server records the message as Base64, which carries bytes of the ANSI code page through a
// JSON string unchanged.
QByteArray Data(const QJsonObject& mail)
{
    return QByteArray::fromBase64(mail.value(QStringLiteral("data")).toString().toLatin1());
}

// The body as it stands in a received message.
QByteArray ReceivedBody(const QByteArray& data)
{
    // The body starts after the last header of its part and ends before the blank line in front of
    // the closing boundary: "8bit\r\n\r\nhi\r\n\r\n--#BOUNDARY#--" gives "hi". A line end that
    // belongs to the body stays in. Both markers must be present for the result to mean anything.
    const QByteArray head = "8bit\r\n\r\n";
    const qsizetype start = data.indexOf(head) + head.size();
    return data.mid(start, data.indexOf("\r\n\r\n--#BOUNDARY#--") - start);
}

// The system's zone as RFC 2822 writes it ("+0800").
QString Zone()
{
    return QDateTime::currentDateTime().toString(Qt::RFC2822Date).right(5);
}

}  // namespace

// Starts a new server for each test, so the entries counted belong to that test alone. TearDown
// drops overridden settings, or the mailer name set in one test would reach the next.
class SmtpAiosmtpd : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.Start()) << peer.Error().toStdString(); }
    void TearDown() override { platform::Config::ClearOverrides(); }
    mailtest::SmtpPeer peer;
};

TEST_F(SmtpAiosmtpd, LoginAndMessageArriveAsSent)
{
    // The user name's Base64 is longer than one 76-character line: it still goes as one line.
    const QString user = QStringLiteral("mailer-with-a-rather-long-account-name-for-testing@example.com");
    CPop3Connection smtp;
    // The 62 bytes of the user name make 21 groups of four, so 84 Base64 characters. A line break
    // after 76 would cut the login answer in two.
    ASSERT_TRUE(smtp.ConnectSmtp(QStringLiteral("127.0.0.1"), user, QStringLiteral("pa55:word"), peer.Port()));
    // In SMTP a lone dot ends the message, and the receiver drops an extra dot at the start of a
    // line. The client therefore has to double leading dots: "..two" travels as "...two" and
    // arrives as written.
    const QString body = QStringLiteral("第一行\r\n.\r\n..two\r\nlast");
    ASSERT_TRUE(smtp.SendMail(QStringLiteral("张三"), QStringLiteral("zs@example.com"), QStringLiteral("通知 test"),
                              QStringLiteral("a@example.com"), QStringLiteral("b@example.com"), body));
    smtp.Disconnect();   // QUIT's 221 is not "+OK": the result is false, the link closed
    EXPECT_FALSE(smtp.IsConnected());

    const QList<QJsonObject> logins = peer.Entries(QStringLiteral("auth"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins[0].value(QStringLiteral("mechanism")).toString(), QStringLiteral("LOGIN"));
    EXPECT_EQ(logins[0].value(QStringLiteral("login")).toString(), user);
    EXPECT_EQ(logins[0].value(QStringLiteral("password")).toString(), QStringLiteral("pa55:word"));

    ASSERT_TRUE(testlink::WaitUntil([&] { return peer.Entries(QStringLiteral("mail")).size() == 1; }));
    const QJsonObject mail = peer.Entries(QStringLiteral("mail"))[0];
    EXPECT_EQ(mail.value(QStringLiteral("helo")).toString(), QStringLiteral("quvaro"));
    EXPECT_TRUE(mail.value(QStringLiteral("ehlo")).toBool());   // greeted with EHLO
    EXPECT_EQ(mail.value(QStringLiteral("from")).toString(), QStringLiteral("zs@example.com"));
    // These are the recipients named to the server in the SMTP dialogue, apart from the To line of
    // the text, which is checked below.
    EXPECT_EQ(mail.value(QStringLiteral("to")).toArray(),
              (QJsonArray{QStringLiteral("a@example.com"), QStringLiteral("b@example.com")}));
    const QByteArray data = Data(mail);
    const QString text = platform::FromAnsi(data);
    // Compared as bytes, since the name must stand in the ANSI code page; the checks on text use
    // the decoded form.
    EXPECT_TRUE(data.startsWith("From: \"" + platform::ToAnsi(QStringLiteral("张三")) + "\" <zs@example.com>\r\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nTo: <a@example.com>, <b@example.com>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nSubject: 通知 test\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nX-Mailer: quvaro\r\nX-Priority: 1 (Highest)\r\nMIME-Version: 1.0\r\n")));
    // The third group is the zone, after the day and the month. The date and time vary, so just
    // their form is checked.
    const QRegularExpression date(QStringLiteral("\r\nDate: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                                                 "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                                 "\\d\\d:\\d\\d:\\d\\d ([+-]\\d{4})\r\n"));
    const QRegularExpressionMatch m = date.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(m.captured(3), Zone());
    // The lone "." and the line that begins with dots arrive as they were written.
    EXPECT_TRUE(text.contains(QStringLiteral("8bit\r\n\r\n第一行\r\n.\r\n..two\r\nlast\r\n\r\n--#BOUNDARY#--")))
        << text.toStdString();
}

TEST_F(SmtpAiosmtpd, LineBreaksInTheMessageFieldsAreRefusedBeforeSending)
{
    CPop3Connection smtp;
    // With an empty user name the login step is left out.
    ASSERT_TRUE(smtp.ConnectSmtp(QStringLiteral("127.0.0.1"), QString(), QString(), peer.Port()));
    const QString good = QStringLiteral("x@example.com");
    // The first text would add a Bcc header of its own. The second closes the address bracket and
    // starts another RCPT TO command, which would add a recipient.
    const QString bad[] = {QStringLiteral("hi\r\nBcc: evil@example.com"), QStringLiteral("a@b>\r\nRCPT TO: <c@d")};
    // The three refused calls carry the bad text in the subject, in the recipient and, as a lone
    // LF, in the sender's name.
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("n"), good, bad[0], good, QString(), QStringLiteral("body")));
    EXPECT_EQ(mail::LastError(), mail::WSAEINVAL);
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("n"), good, QStringLiteral("s"), bad[1], QString(), QStringLiteral("body")));
    EXPECT_FALSE(smtp.SendMail(QStringLiteral("n\n"), good, QStringLiteral("s"), good, QString(), QStringLiteral("body")));
    // Nothing was sent: the session still takes a message from the start.
    ASSERT_TRUE(smtp.SendMail(QStringLiteral("n"), good, QStringLiteral("ok"), QString(), good, QStringLiteral("b")));
    smtp.Disconnect();
    EXPECT_TRUE(peer.Entries(QStringLiteral("auth")).isEmpty());   // no user name: no AUTH
    ASSERT_TRUE(testlink::WaitUntil([&] { return peer.Entries(QStringLiteral("mail")).size() == 1; }));
    const QByteArray data = Data(peer.Entries(QStringLiteral("mail"))[0]);
    // The first recipient was empty and the second was used, so the list must not begin with a
    // comma.
    EXPECT_TRUE(data.contains("\r\nTo: <x@example.com>\r\n"));
    EXPECT_TRUE(data.contains("\r\nSubject: ok\r\n"));
}

TEST_F(SmtpAiosmtpd, TheMailerNameIsASetting)
{
    // Has to be set before ConnectSmtp, which already sends the name in its greeting. The same
    // setting fills the X-Mailer header; without it both say quvaro.
    platform::Config::Set(QStringLiteral("MailHeloName"), QStringLiteral("pravlen-test"));
    CPop3Connection smtp;
    ASSERT_TRUE(smtp.ConnectSmtp(QStringLiteral("127.0.0.1"), QString(), QString(), peer.Port()));
    // The sender's name, the second recipient and the body may be empty.
    ASSERT_TRUE(smtp.SendMail(QString(), QStringLiteral("a@b.c"), QStringLiteral("s"), QStringLiteral("d@e.f"), QString(), QString()));
    smtp.Disconnect();
    ASSERT_TRUE(testlink::WaitUntil([&] { return peer.Entries(QStringLiteral("mail")).size() == 1; }));
    const QJsonObject mail = peer.Entries(QStringLiteral("mail"))[0];
    EXPECT_EQ(mail.value(QStringLiteral("helo")).toString(), QStringLiteral("pravlen-test"));
    EXPECT_TRUE(Data(mail).contains("\r\nX-Mailer: pravlen-test\r\n"));
}

TEST_F(SmtpAiosmtpd, BodyLinesArriveAsWrittenWhateverTheirLineEnds)
{
    struct Case {
        QString body;
        QByteArray received;
    };
    // CR, LF and CR LF each end a line and arrive as CR LF. In the third case they make four
    // lines: "a", ".b", an empty one and ".". The dot after the bare CR thus starts a line and
    // needs doubling, or the server would drop it.
    const Case cases[] = {
        {QStringLiteral(".\n..x\nend"), ".\r\n..x\r\nend"},             // bare LF
        {QStringLiteral(".\r\n..x\r\nend"), ".\r\n..x\r\nend"},       // CR LF
        {QStringLiteral("a\r.b\n\n.\r\n"), "a\r\n.b\r\n\r\n.\r\n"},   // bare CR, mixed
    };
    CPop3Connection smtp;
    ASSERT_TRUE(smtp.ConnectSmtp(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), peer.Port()));
    // The messages share one session, so each must leave it ready for the next.
    for (const Case& c : cases) {
        ASSERT_TRUE(smtp.SendMail(QStringLiteral("n"), QStringLiteral("a@b.c"), QStringLiteral("s"),
                                  QStringLiteral("d@e.f"), QString(), c.body));
    }
    smtp.Disconnect();
    const auto count = std::size(cases);
    // Asserted, because the loop below reads one entry for each case, matched by the order of
    // sending.
    ASSERT_TRUE(testlink::WaitUntil([&] { return size_t(peer.Entries(QStringLiteral("mail")).size()) == count; }));
    const QList<QJsonObject> mails = peer.Entries(QStringLiteral("mail"));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(ReceivedBody(Data(mails[qsizetype(i)])), cases[i].received) << cases[i].body.toStdString();
}

// A server that does not know EHLO answers 502 and is greeted again with HELO. A 421 says that the
// server is closing, so the client must give up instead of trying the older greeting.
TEST(SmtpScript, HeloFollowsOnlyARefusedEhlo)
{
    struct Case {
        const char* what;
        QByteArray ehloReply;
        bool connected;
        QList<QByteArray> lines;
    };
    // The user u and the password p go out as "dQ==" and "cA==". In the second case the hyphen
    // after 250 marks a line that is not the last, so the client has to read on to "250 HELP"
    // before it sends AUTH.
    const Case cases[] = {
        {"refused", "502 5.5.2 Error: command not recognized\r\n", true,
         {"EHLO quvaro", "HELO quvaro", "AUTH LOGIN", "dQ==", "cA==", "QUIT"}},
        {"accepted in several lines", "250-mail.example.com\r\n250-AUTH LOGIN\r\n250 HELP\r\n", true,
         {"EHLO quvaro", "AUTH LOGIN", "dQ==", "cA==", "QUIT"}},
        {"not a refusal", "421 closing\r\n", false, {"EHLO quvaro", "QUIT"}},
    };
    for (const Case& c : cases) {
        ScriptedPop3Peer peer;
        peer.greeting = {"220-mail.example.com\r\n", "220 ready\r\n"};   // one reply in two pieces
        // Holds a reference to c, which outlives the peer made inside the loop. The return type is
        // spelled out because the branches return both arrays and literals.
        peer.answer = [&c](const QByteArray& line) -> QByteArray {
            if (line.startsWith("EHLO"))
                return c.ehloReply;
            if (line.startsWith("HELO"))
                return "250 hello\r\n";
            // 334 asks for the next part: after AUTH for the user name, and after the name for the
            // password.
            if (line.startsWith("AUTH") || line == "dQ==")
                return "334 next\r\n";
            if (line == "cA==")
                return "235 ok\r\n";
            return "221 bye\r\n";
        };
        ASSERT_TRUE(peer.Listen());
        CPop3Connection smtp;
        EXPECT_EQ(RunOff([&] { return smtp.ConnectSmtp(QStringLiteral("127.0.0.1"), QStringLiteral("u"), QStringLiteral("p"), peer.Port()); }),
                  c.connected)
            << c.what;
        // Runs after a failed login too, yet the expected lines hold a single QUIT in each case.
        RunOff([&] { return smtp.Disconnect(); });
        EXPECT_TRUE(testlink::WaitUntil([&] { return peer.Lines() == c.lines; })) << c.what;
    }
}
