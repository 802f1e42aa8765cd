// The call's packets as the platform reads them, the number rules and the request ids.
#include "calls/CallPackets.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "standin/StandinCalls.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QtEndian>

namespace {

// Reads a 32-bit field at any byte offset, aligned or not, and in little-endian order whatever the
// host. It doesn't check the length, so tests assert the size of the body before they use it.
int32_t IntAt(const QByteArray& data, int at)
{
    return qFromLittleEndian<int32_t>(data.constData() + at);
}

// The length is in UTF-16 units, not bytes: 32 units cover 64 bytes of the packet.
QString WideAt(const QByteArray& data, int at, int chars)
{
    return platform::ReadWide(data.constData() + at, size_t(chars));
}

// A call with a different, recognizable value in nearly every field, so that a misplaced one
// shows. Record id 0 marks a call not stored yet, and includeDetails keeps its default, under
// which type and notes stay out of the packet.
calls::CallFields SampleCall()
{
    calls::CallFields f;
    f.corpId = 100000;
    f.userId = 1001;
    f.requestId = 77;
    f.recordId = 0;
    f.loginName = QStringLiteral("Admin");
    f.answered = 1;
    f.direction = 0;
    // The third member is the day of the week, so this is Thursday, 12 March 2026, 09:30:15, and
    // not the 4th.
    f.callTime = SYSTEMTIME{2026, 3, 4, 12, 9, 30, 15, 0};
    f.region = QStringLiteral("江苏 南京");
    f.number = QStringLiteral("13912345678");
    f.callType = QStringLiteral("售后服务");
    f.duration = 3903;
    // Longer than the 512-unit notes field on purpose, to test the cut.
    f.notes = QString(600, u'记');
    f.book = 1;
    f.contactId = 42;
    f.contactName = QStringLiteral("李雷");
    f.company = QStringLiteral("南京星河");
    return f;
}

}  // namespace

TEST(CallPackets, LookupRequestCarriesTheNumberAndAsksThePlatformBookOnlyForANewCallerOfThatEnterprise)
{
    calls::LookupFields f;
    f.corpId = 100000;
    f.userId = 1001;
    f.requestId = 123456;
    f.book = 0;
    f.contactId = 9;
    // A caller found in a local book keeps its book and contact id in the request, and the
    // platform's book isn't asked.
    f.found = true;
    f.number = QStringLiteral("13912345678");
    QByteArray found = calls::MakeCallerLookup(f);
    // 24 bytes of integers and 96 UTF-16 units for the number: 24 + 192 = 216.
    ASSERT_EQ(found.size(), 216);
    EXPECT_EQ(IntAt(found, 0), 100000);
    EXPECT_EQ(IntAt(found, 4), 1001);
    EXPECT_EQ(IntAt(found, 8), 123456);
    EXPECT_EQ(IntAt(found, 12), 0);
    EXPECT_EQ(IntAt(found, 16), 9);
    EXPECT_EQ(IntAt(found, 20), 0);
    EXPECT_EQ(WideAt(found, 24, 96), QStringLiteral("13912345678"));

    // The book 0 and contact 9 set above remain in the fields. For an unknown caller they must be
    // overridden, giving book 1 and contact 0.
    f.found = false;
    const QByteArray fresh = calls::MakeCallerLookup(f);
    EXPECT_EQ(IntAt(fresh, 12), 1);   // private book
    EXPECT_EQ(IntAt(fresh, 16), 0);
    EXPECT_EQ(IntAt(fresh, 20), 1);

    // Still an unknown caller, but of an enterprise other than the default one, so the flag at
    // offset 20 falls back to 0.
    f.corpId = 200000;
    EXPECT_EQ(IntAt(calls::MakeCallerLookup(f), 20), 0);
    // Configuration moves the permission to another enterprise. The setting stays in force
    // afterwards, so the checks against the default have to come first.
    platform::Config::Set(QStringLiteral("CallerBookEnterprise"), 200000);
    EXPECT_EQ(IntAt(calls::MakeCallerLookup(f), 20), 1);
}

TEST(CallPackets, CallRecordLaysOutTheCallAndLeavesDetailsOutUnlessAsked)
{
    calls::CallFields f = SampleCall();
    QByteArray bytes = calls::MakeCallRecord(f);
    // The last text ends at 1404 + 72 * 2 = 1548, and 256 further bytes make 1804.
    ASSERT_EQ(bytes.size(), 1804);
    EXPECT_EQ(IntAt(bytes, 0), 100000);
    EXPECT_EQ(IntAt(bytes, 4), 1001);
    EXPECT_EQ(IntAt(bytes, 8), 77);
    EXPECT_EQ(IntAt(bytes, 12), 0);
    // Enterprise and user are written twice, at 0 and 4 for the request and again at 16 and 20
    // inside the call itself.
    EXPECT_EQ(IntAt(bytes, 16), 100000);
    EXPECT_EQ(IntAt(bytes, 20), 1001);
    EXPECT_EQ(WideAt(bytes, 24, 32), QStringLiteral("Admin"));
    EXPECT_EQ(IntAt(bytes, 88), 1);
    EXPECT_EQ(IntAt(bytes, 92), 0);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + 96), 2026);
    // A SYSTEMTIME is eight 16-bit values, with the seconds in the seventh, 12 bytes in. The whole
    // takes 16 bytes, so the region follows at 112.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + 96 + 12), 15);   // seconds
    EXPECT_EQ(WideAt(bytes, 112, 32), QStringLiteral("江苏 南京"));
    EXPECT_EQ(WideAt(bytes, 176, 32), QStringLiteral("13912345678"));
    // The sample does have a type and notes; both fields are blank here only because
    // includeDetails is off. They keep their room, so later offsets don't move.
    EXPECT_EQ(WideAt(bytes, 240, 32), QString());
    EXPECT_EQ(IntAt(bytes, 304), 3903);
    EXPECT_EQ(WideAt(bytes, 308, 512), QString());
    EXPECT_EQ(IntAt(bytes, 1332), 1);
    EXPECT_EQ(IntAt(bytes, 1336), 42);
    EXPECT_EQ(WideAt(bytes, 1340, 32), QStringLiteral("李雷"));
    EXPECT_EQ(WideAt(bytes, 1404, 72), QStringLiteral("南京星河"));
    EXPECT_EQ(bytes.mid(1548), QByteArray(256, '\0'));

    // The second packet is for a call that already has a record id, and now carries type and
    // notes.
    f.includeDetails = true;
    f.recordId = 5001;
    bytes = calls::MakeCallRecord(f);
    EXPECT_EQ(IntAt(bytes, 12), 5001);
    EXPECT_EQ(WideAt(bytes, 240, 32), QStringLiteral("售后服务"));
    // Notes longer than the field are cut to it with their terminator.
    EXPECT_EQ(WideAt(bytes, 308, 512), QString(511, u'记'));
    // The notes field holds 511 characters and a terminator at 308 + 1022 = 1330, just before the
    // book at 1332.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(bytes.constData() + 308 + 511 * 2), 0);
    EXPECT_EQ(IntAt(bytes, 1332), 1);   // the next field is untouched
}

TEST(CallPackets, LookupReplyIsReadAsThePlatformSendsItAndRefusedWhenItsCountsLie)
{
    standin::CallDesk desk;
    // The region is stored by the leading digits, so any number that starts with 139 gets it.
    desk.SetRegion(QStringLiteral("139"), QStringLiteral("江苏 南京 移动"));
    desk.SetCallTypes({QStringLiteral("业务咨询"), QStringLiteral("售后服务")});
    desk.SetContact(QStringLiteral("13912345678"),
                    {QStringLiteral("韩梅梅"), QStringLiteral("星河"), QStringLiteral("经理"), QStringLiteral("13912345678"),
                     QStringLiteral("02588886666"), QStringLiteral("客户\\南京")});
    // Two stored calls differ only in the number. The reply's history must contain just the one
    // from the number looked up, which received the desk's first id, 5001.
    calls::CallFields earlier = SampleCall();
    ASSERT_FALSE(desk.Store(calls::MakeCallRecord(earlier)).isEmpty());
    earlier.number = QStringLiteral("13800000000");
    ASSERT_FALSE(desk.Store(calls::MakeCallRecord(earlier)).isEmpty());

    calls::LookupFields f;
    f.requestId = 31;
    f.number = QStringLiteral("13912345678");
    const QByteArray body = desk.Lookup(calls::MakeCallerLookup(f));
    const auto reply = calls::ReadCallerLookupReply(body);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requestId, 31);
    EXPECT_TRUE(reply->known);
    EXPECT_EQ(reply->region, QStringLiteral("江苏 南京 移动"));
    EXPECT_EQ(reply->name, QStringLiteral("韩梅梅"));
    EXPECT_EQ(reply->company, QStringLiteral("星河"));
    EXPECT_EQ(reply->job, QStringLiteral("经理"));
    EXPECT_EQ(reply->tel, QStringLiteral("02588886666"));
    EXPECT_EQ(reply->location, QStringLiteral("客户\\南京"));
    EXPECT_EQ(reply->callTypes, (QStringList{QStringLiteral("业务咨询"), QStringLiteral("售后服务")}));
    ASSERT_EQ(reply->history.size(), 1u);
    EXPECT_EQ(reply->history[0].RecordID, 5001);
    EXPECT_EQ(reply->history[0].Duration, 3903);
    EXPECT_EQ(PHONEBOX_TEXT(reply->history[0], ContactName), QStringLiteral("李雷"));

    // Counts that name more than the body holds, negative counts and a short head.
    struct Case {
        const char* what;
        int at;
        int32_t value;
    };
    // The true counts are two types at offset 536 and one call at 540, so 3 and 2 each claim one
    // record more than the body has. The huge count would overflow a 32-bit size calculation and
    // might then seem to fit.
    for (const Case& c : {Case{"one type too many", 536, 3}, Case{"one call too many", 540, 2},
                          Case{"negative types", 536, -1}, Case{"negative calls", 540, -5},
                          Case{"huge calls", 540, 0x7FFFFFFF}}) {
        // A fresh copy each time, so every case has exactly one false count.
        QByteArray bad = body;
        qToLittleEndian<int32_t>(c.value, bad.data() + c.at);
        EXPECT_FALSE(calls::ReadCallerLookupReply(bad)) << c.what;
    }
    // 671 bytes still include both counts, so a reader that checked only for those would go on
    // with an incomplete head.
    EXPECT_FALSE(calls::ReadCallerLookupReply(body.left(671)));
}

TEST(CallNumbers, IncomingPrefixesAreTakenOnlyFromNumbersThatAreNotLongMobiles)
{
    struct Case {
        const char* number;
        const char* prefixes;
        const char* expected;
    };
    // Two rules meet here. A number longer than 11 characters with a mobile lead such as 13 is
    // left whole, even if 13 is listed as a prefix. Otherwise the first listed prefix that matches
    // is removed once, so 09612345 loses its 0 but keeps the 9 that follows, and a number is never
    // stripped to nothing.
    const Case cases[] = {
        {"96512345678", "9,0", "6512345678"},       // 11 characters beginning with 9: the 9 goes
        {"1391234567890", "9,0,13", "1391234567890"}, // longer than 11 and 13…: whole
        {"02588886666", "9,0", "2588886666"},
        {"09612345", "9,0", "9612345"},             // only the first matching prefix
        {"9", "9", "9"},                            // not longer than the prefix
        {"913912345678", ",,9", "13912345678"},     // empty parts skipped
        {"10086", "", "10086"},
        {"1112345678901", "11", "12345678901"},     // 11… is no mobile lead
    };
    for (const Case& c : cases)
        EXPECT_EQ(calls::StripCallPrefix(QString::fromUtf8(c.number), QString::fromUtf8(c.prefixes)),
                  QString::fromUtf8(c.expected))
            << c.number << " / " << c.prefixes;
}

TEST(CallNumbers, DialledDigitsLoseTheLocalAreaCodeAndGainTheFirstOutgoingPrefix)
{
    struct Case {
        const char* number;
        const char* area;
        const char* prefixes;
        const char* expected;
    };
    // The area code is removed first and the prefix added after: 075583001234 becomes 83001234 and
    // then 983001234. A foreign area code such as 021 stays. Only the first non-empty prefix is
    // used, so "9,0" adds 9 and ",8" adds 8, while an empty list adds nothing.
    const Case cases[] = {
        {"075583001234", "0755", "9", "983001234"},
        {"0755", "0755", "9", "90755"},                 // the code is not shorter than the number
        {"02161234567", "0755", "9,0", "902161234567"},
        {"13912345678", "", "", "13912345678"},
        {"075583001234", "0755", ",8", "883001234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calls::DialDigits(QString::fromUtf8(c.number), QString::fromUtf8(c.area), QString::fromUtf8(c.prefixes)),
                  QString::fromUtf8(c.expected))
            << c.number;
}

TEST(CallPackets, RequestIdsDifferWhileTheClockStands)
{
    // With the clock frozen, ids taken from the time alone would all be equal and the set would
    // hold one entry instead of fifty.
    platform::Clock::Freeze(QDateTime(QDate(2026, 3, 12), QTime(9, 0)), 5000);
    QSet<int32_t> ids;
    for (int i = 0; i < 50; ++i)
        ids.insert(calls::NextRequestId());
    EXPECT_EQ(ids.size(), 50);
    // The jump is far larger than the fifty ids already given out, so the next one must follow the
    // clock past all of them.
    platform::Clock::Advance(1000000);
    const int32_t later = calls::NextRequestId();
    for (int32_t id : ids)
        EXPECT_GT(later, id);
}
