// Cutting the modem's output into frames and lines.
#include "devices/modem/ModemPort.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

using modem::ModemPort;

namespace {

struct Frame {
    QString line1;
    QString line2;
    QString text;
    int end;
};

class Recorder : public modem::ModemPortOwner {
public:
    void ParseResponse(const QString& line1, const QString& line2, const QString& frame, int frameEnd) override
    {
        frames.append({line1, line2, frame, frameEnd});
    }
    QList<Frame> frames;
};

struct EndCase {
    const char* name;
    QByteArray bytes;
    int start;
    int end;   // -1: no frame yet
};

}  // namespace

TEST(ModemFraming, FindsTheEndOfTheFirstFrame)
{
    const QByteArray pdu = "0011000D91683108108300F00008A7020041";
    const EndCase cases[] = {
        {"final OK", "AT\r\r\nOK\r\n", 0, 9},
        {"OK alone at the very start does not count", "OK\r\n", 0, -1},
        {"ERROR", "AT+CMGD=0\r\r\nERROR\r\n", 0, 19},
        {"text prompt after the echo", "AT+CMGS=18\r\r\n> ", 0, 15},
        {"prompt without CR, then a zero byte", QByteArray("AT+CMGS=18\r\n\n> \0", 16), 0, 16},
        {"error line with a two-digit code", "AT+CPMS?\r\r\n+CME ERROR: 21\r\n", 0, 27},
        {"error line with a three-digit code", "AT+CMGR=2\r\r\n+CMS ERROR: 321\r\n", 0, 29},
        {"voice dial echo", "ATD10086;\rxx", 0, 10},
        {"new-message indication", "\r\n+CMTI: \"SM\",12\r\n", 0, 18},
        {"indication during a send ends after the +CMGS line",
         pdu + "\x1a\r\n+CMGS: 7\r\n\r\n+CMTI: \"MT\",3\r\n\r\nOK", 0, int(pdu.size()) + 13},
        {"call-state line after other data", "AT+CMGR=1\r\r\n^CEND:1,0,104,16\r\nmore", 12, 30},
        // Call-state lines are looked for in all the data: one behind a final OK wins.
        {"call-state line behind a complete frame", "AT+CMGR=1\r\r\nOK\r\n^CONN:1,0\r\n", 16, 27},
        {"caller id line", "xx\r\n+CLIP: \"10086\",129\r\n", 4, 24},
        {"incomplete read result", "AT+CMGR=1\r\r\n+CMGR: 0,,24\r\n0791", 0, -1},
        {"no data", "", 0, -1},
    };
    for (const EndCase& c : cases) {
        int start = -7;
        const int end = ModemPort::FindFrameEnd(c.bytes.constData(), int(c.bytes.size()), &start);
        EXPECT_EQ(end, c.end) << c.name;
        if (end > 0) {
            EXPECT_EQ(start, c.start) << c.name;
        }
        // Searching on as the bytes come one at a time finds what a search of each prefix
        // afresh finds.
        ModemPort::FrameScan scan;
        for (int n = 0; n <= c.bytes.size(); ++n) {
            int onStart = -7, freshStart = -7;
            const int on = ModemPort::FindFrameEnd(c.bytes.constData(), n, &onStart, scan);
            const int fresh = ModemPort::FindFrameEnd(c.bytes.constData(), n, &freshStart);
            ASSERT_EQ(on, fresh) << c.name << " at " << n;
            if (fresh > 0) {
                EXPECT_EQ(onStart, freshStart) << c.name;
                break;
            }
        }
    }
}

TEST(ModemFraming, JoinsPiecesAndCutsFramesAsTheyComplete)
{
    ModemPort port;
    Recorder owner;
    port.SetOwner(&owner);

    // A final OK split over two reads is one frame once its last byte came.
    port.Receive("AT+CGMM\r\r\nFAKE-GSM 1\r\n\r\nO");
    EXPECT_TRUE(owner.frames.isEmpty());
    port.Receive("K\r\n\r\n+CMTI: \"MT\",");
    ASSERT_EQ(owner.frames.size(), 1);
    EXPECT_EQ(owner.frames[0].line1, QStringLiteral("AT+CGMM"));
    EXPECT_EQ(owner.frames[0].line2, QStringLiteral("FAKE-GSM 1"));
    EXPECT_EQ(owner.frames[0].end, 28);
    EXPECT_EQ(port.Pending(), QByteArray("\r\n+CMTI: \"MT\","));

    // The rest of the indication completes the next frame; two frames in one read both come.
    port.Receive("4\r\nAT\r\r\nOK\r\n");
    ASSERT_EQ(owner.frames.size(), 3);
    EXPECT_EQ(owner.frames[1].line1, QStringLiteral("+CMTI: \"MT\",4"));
    EXPECT_EQ(owner.frames[2].line1, QStringLiteral("AT"));
    EXPECT_EQ(owner.frames[2].line2, QStringLiteral("OK"));
    EXPECT_TRUE(port.Pending().isEmpty());
}

TEST(ModemFraming, FrameTextIsReadInTheAnsiCodePage)
{
    ModemPort port;
    Recorder owner;
    port.SetOwner(&owner);
    port.Receive(QByteArray("AT+CGMM\r\r\n") + QByteArray::fromHex("c5b5bbf9d1c7") + "\r\n\r\nOK\r\n");   // 诺基亚 in GBK
    ASSERT_EQ(owner.frames.size(), 1);
    EXPECT_EQ(owner.frames[0].line2, QStringLiteral("诺基亚"));
}

TEST(ModemFraming, OverlongDataIsBoundedAndDropped)
{
    ModemPort port;
    Recorder owner;
    port.SetOwner(&owner);

    // A first line past 1023 characters is cut; the frame still comes.
    port.Receive(QByteArray(2000, 'A') + "\r\r\nOK\r\n");
    ASSERT_EQ(owner.frames.size(), 1);
    EXPECT_EQ(owner.frames[0].line1, QString(ModemPort::kLine1Chars, u'A'));
    EXPECT_EQ(owner.frames[0].line2, QStringLiteral("OK"));

    // A full accumulator without a frame end is emptied, and framing goes on afterwards.
    port.Receive(QByteArray(ModemPort::kQueueBytes + 100, 'x'));
    EXPECT_LT(port.Pending().size(), 200);
    port.Receive("\r\nAT\r\r\nOK\r\n");
    ASSERT_EQ(owner.frames.size(), 2);
    EXPECT_TRUE(port.Pending().isEmpty());

    // The same line a byte at a time, with a call line's start in it that never ends.
    const QByteArray line = "^CONN:1" + QByteArray(5 * 1024, 'y');
    for (char c : line)
        port.Receive(QByteArrayView(&c, 1));
    EXPECT_LT(port.Pending().size(), ModemPort::kQueueBytes);
    EXPECT_EQ(owner.frames.size(), 2);
    port.Receive("\r\nAT\r\r\nOK\r\n");
    ASSERT_EQ(owner.frames.size(), 3);
    EXPECT_TRUE(owner.frames[2].text.endsWith(QStringLiteral("AT\r\r\nOK\r\n")));
    EXPECT_TRUE(port.Pending().isEmpty());
}

TEST(ModemFraming, SplitsTheFirstTwoLines)
{
    struct Case {
        QString text;
        int count;
        int result;
        QString line1;
        QString line2;
    };
    const Case cases[] = {
        {QStringLiteral("AT+CPMS?\r\r\n+CPMS: \"MT\",3,50\r\n\r\nOK\r\n"), 35, 1, QStringLiteral("AT+CPMS?"),
         QStringLiteral("+CPMS: \"MT\",3,50")},
        // The last character always separates.
        {QStringLiteral("ABC"), 3, 1, QStringLiteral("AB"), QString()},
        {QStringLiteral("AT+CMGS=18\r\r\n> "), 15, 1, QStringLiteral("AT+CMGS=18"), QStringLiteral(">")},
        {QStringLiteral("\r\n\r\n"), 4, 0, QString(), QString()},
        // A count past the text reads the missing characters as NUL.
        {QStringLiteral("AT"), 10, 1, QStringLiteral("AT"), QString()},
    };
    for (const Case& c : cases) {
        QString line1 = QStringLiteral("old");
        QString line2 = QStringLiteral("old");
        EXPECT_EQ(ModemPort::SplitLines(c.text, c.count, line1, line2), c.result) << c.text.toStdString();
        EXPECT_EQ(line1, c.line1) << c.text.toStdString();
        EXPECT_EQ(line2, c.line2) << c.text.toStdString();
    }
}

TEST(ModemFraming, FindTextLooksForStartsWithinTheLength)
{
    EXPECT_EQ(ModemPort::FindText("AT+CMGS=5", "+CMGS"), 3);
    EXPECT_EQ(ModemPort::FindText("AT+CMGS=5", "+CMGS", 3), 3);
    EXPECT_EQ(ModemPort::FindText("AT+CMGS=5", "+CMGS", 2), 0);
    EXPECT_EQ(ModemPort::FindText("AT", "ATZ"), 0);
    EXPECT_EQ(ModemPort::FindText("AT", ""), 0);
}
