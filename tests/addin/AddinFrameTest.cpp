// The add-in link's frames as the other program reads and writes them.
#include "addin/AddinLink.h"

#include <QtEndian>

#include <gtest/gtest.h>

using addin::AddinFrame;
using addin::FrameTake;

TEST(AddinFrame, FieldsSitAtTheirOffsetsLittleEndian)
{
    AddinFrame f;
    f.message = addin::kMsgCopyData;
    f.wParam = -2;
    f.lParam = 0x0102030405060708;
    f.dwData = addin::ADDIN_DATA_CONTACTS;
    f.data = QByteArrayLiteral("ab");
    // The head is 28 bytes: message 4, wParam 8, lParam 8, dwData 4 and data length 4. The data
    // follows, so "ab" gives length 02000000 and then 6162.
    EXPECT_EQ(addin::EncodeFrame(f).toHex(),
              QByteArrayLiteral("4a000000" "feffffffffffffff" "0807060504030201" "682b0000" "02000000" "6162"));
}

TEST(AddinFrame, WholeFramesAreTakenInOrderAndAnOversizedHeadIsRefused)
{
    AddinFrame a;
    a.message = 3038;
    a.wParam = 77;
    AddinFrame b;
    b.message = addin::kMsgCopyData;
    b.dwData = addin::ADDIN_DATA_NUMBERS;
    b.data = QByteArray(5000, 'x');
    const QByteArray stream = addin::EncodeFrame(a) + addin::EncodeFrame(b);

    // The first frame carries no data and is just a head long, so the extra 10 bytes begin the
    // second frame's head.
    QByteArray buffer = stream.left(addin::kFrameHeadBytes + 10);
    AddinFrame out;
    ASSERT_EQ(addin::TakeFrame(buffer, out), FrameTake::Frame);
    EXPECT_EQ(out.message, 3038u);
    EXPECT_EQ(out.wParam, 77);
    EXPECT_EQ(addin::TakeFrame(buffer, out), FrameTake::More);   // b's head is not all there
    // An answer of More must leave those 10 bytes in the buffer, or the rest appended here would
    // not complete the frame.
    buffer += stream.mid(addin::kFrameHeadBytes + 10);
    ASSERT_EQ(addin::TakeFrame(buffer, out), FrameTake::Frame);
    EXPECT_EQ(out.dwData, addin::ADDIN_DATA_NUMBERS);
    EXPECT_EQ(out.data, b.data);
    EXPECT_TRUE(buffer.isEmpty());

    QByteArray huge = addin::EncodeFrame(a);
    // Offset 24 holds the data length; one above the limit is refused from the head alone.
    qToLittleEndian<uint32_t>(addin::kMaxFrameData + 1, huge.data() + 24);
    EXPECT_EQ(addin::TakeFrame(huge, out), FrameTake::Bad);
}
