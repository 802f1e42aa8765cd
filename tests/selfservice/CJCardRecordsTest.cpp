// Request 235 and the reading of its answer.
#include "BodyFields.h"

#include "platform/RecordBytes.h"
#include "selfservice/CJCardRecords.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace selfservice;

// Checks both directions of the recharge exchange: the request's bytes at fixed offsets, then a
// reply built by hand and read back. The reply has 80 fixed bytes, the last four holding the
// result, and its text runs from there to the end of the body.
TEST(CJCardRecords, RequestAndAnswer)
{
    const QByteArray request = MakeRechargeRequest(100000, 1001, QStringLiteral("1234567890123456"));
    ASSERT_EQ(request.size(), 72);
    EXPECT_EQ(testbody::Int(request, 0), 100000);
    EXPECT_EQ(testbody::Int(request, 4), 1001);
    EXPECT_EQ(platform::ReadWide(request.constData() + 8, 32), QStringLiteral("1234567890123456"));
    // Sixteen UTF-16 characters fill bytes 8 to 39; the rest of the field must be zero.
    EXPECT_EQ(request.mid(8 + 32), QByteArray(72 - 40, '\0'));

    QByteArray reply(80, '\0');
    const int32_t failed = -3;
    std::memcpy(reply.data() + 76, &failed, 4);
    const QString text = QStringLiteral("卡号已使用");
    reply.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);   // no terminator
    const RechargeAnswer answer = ReadRechargeReply(reply);
    EXPECT_EQ(answer.result, -3);
    EXPECT_EQ(answer.text, text);
    // Too short to hold the result: not recharged.
    EXPECT_EQ(ReadRechargeReply(QByteArray(79, '\x01')).result, 0);
}
