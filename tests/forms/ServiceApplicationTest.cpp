// The application record of request 82, the checks of a form, the five-minute throttle and
// the placement of the form on its page.
#include "platform/RecordBytes.h"
#include "support/BodyFields.h"
#include "services/forms/ServiceApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace forms;

namespace {

using testbody::Int;

// `at` counts bytes while `chars` counts 16-bit characters, so a field of 64 characters moves the
// next offset on by 128, as from 8 to 136.
QString Wide(const QByteArray& body, qsizetype at, size_t chars)
{
    return platform::ReadWide(body.constData() + at, chars);
}

}  // namespace

TEST(ServiceApplication, TheRecordPutsEveryFieldAtItsOffsetAndNothingPastItsEnd)
{
    ApplicationForm form{QStringLiteral("李明"), QStringLiteral("0755-8888"), QStringLiteral("13800138000"),
                         QStringLiteral("li@example.cn"), QStringLiteral("零售"), QString(600, QLatin1Char('x'))};
    const QByteArray body = MakeApplication(100000, 1001, QStringLiteral("演示企业"), QStringLiteral("Admin"), form, 3);
    // The requirement starts at 712 and takes 508 characters, 1016 bytes, which puts the type at
    // 1728; its four bytes end the record at 1732.
    ASSERT_EQ(body.size(), 1732);
    EXPECT_EQ(Int(body, 0), 100000);
    EXPECT_EQ(Int(body, 4), 1001);
    EXPECT_EQ(Wide(body, 8, 64), QStringLiteral("演示企业"));
    EXPECT_EQ(Wide(body, 136, 64), QStringLiteral("Admin"));
    EXPECT_EQ(Wide(body, 264, 32), QStringLiteral("李明"));
    EXPECT_EQ(Wide(body, 328, 32), QStringLiteral("0755-8888"));
    EXPECT_EQ(Wide(body, 392, 32), QStringLiteral("13800138000"));
    EXPECT_EQ(Wide(body, 456, 64), QStringLiteral("li@example.cn"));
    EXPECT_EQ(Wide(body, 584, 64), QStringLiteral("零售"));
    // An overlong requirement keeps 507 characters and its terminator; the type stays intact.
    EXPECT_EQ(Wide(body, 712, 508), QString(507, QLatin1Char('x')));
    // These two bytes, at 1726, are the last before the type. Without the cut at 507 characters,
    // the 600 given would run over the type and past the record's end.
    EXPECT_EQ(body.mid(712 + 507 * 2, 2), QByteArray(2, '\0'));
    EXPECT_EQ(Int(body, 1728), 3);
}

TEST(ServiceApplication, IncompleteFormsAreRefusedInOrder)
{
    const ApplicationForm full{QStringLiteral("李明"), QStringLiteral("8888"), {}, {}, QStringLiteral("www.a.cn"), {}};
    struct Case {
        FormKind kind;
        ApplicationForm form;
        QString refusal;
    };
    // Name is checked before phone, and only the Bridge kind goes on to ask for a web address,
    // which it reads from the fifth field. An empty refusal means the form is accepted.
    const Case cases[] = {
        {FormKind::Query, {{}, {}, {}, {}, {}, {}}, QStringLiteral("资料输入不完整：请填入姓名!")},
        {FormKind::Query, {QStringLiteral("李明"), {}, {}, {}, {}, {}}, QStringLiteral("资料输入不完整：请填入联系电话!")},
        {FormKind::Query, {QStringLiteral("李明"), QStringLiteral("8888"), {}, {}, {}, {}}, QString()},
        {FormKind::Bridge, {QStringLiteral("李明"), QStringLiteral("8888"), {}, {}, {}, {}},
         QStringLiteral("资料输入不完整：请填入使用网址!")},
        {FormKind::Bridge, full, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckForm(Spec(c.kind), c.form), c.refusal) << Spec(c.kind).className;
}

TEST(ServiceApplication, TheThrottleMeasuresTheWrappedDifferenceAndNeverRefusesTheFirst)
{
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    struct Case {
        // Having no earlier submission is kept apart from one at tick 0: with 0 standing for none,
        // either the first submission after a start or the repeat at tick 5 would be judged
        // wrongly.
        std::optional<uint32_t> last;
        uint32_t now;
        bool tooSoon;
    };
    const Case cases[] = {
        {std::nullopt, 0, false},          // right after the computer started
        {std::nullopt, 299999, false},
        {1000, 1000 + 299999, true},
        {1000, 1000 + 300000, false},
        {kMax - 100, 299898, true},        // across the wrap: 299999 ms
        {kMax - 100, 299899, false},       // across the wrap: 300000 ms
        {0, 5, true},                      // a real submission at tick 0 still counts
    };
    // Unsigned subtraction carries the count over the wrap: from kMax - 100 to 299898 is 101 +
    // 299898 = 299999 ms, still too soon, and one tick more reaches the 300000 that passes.
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationTooSoon(c.last, c.now), c.tooSoon) << c.last.value_or(-1) << " " << c.now;
}

TEST(ServiceApplication, TheBoxIsCentredAcrossAndSitsAboveTheMiddleWhenThereIsRoom)
{
    struct Case {
        QSize page, box;
        QPoint origin;
    };
    // v is half the spare height. Up to 20 it is used as it is; above that, half of it, rounded
    // down, is taken off, so 21 becomes 11. Across, 201 spare pixels give 100. A page smaller than
    // the box gives negative origins, which are not clamped to zero.
    const Case cases[] = {
        {{800, 600}, {600, 520}, {100, 40 - 20}},   // v = 40: 40 - 20
        {{800, 560}, {600, 520}, {100, 20}},        // v = 20 stays
        {{801, 562}, {600, 520}, {100, 21 - 10}},   // v = 21: 21 - 10
        {{500, 400}, {600, 520}, {-50, -60}},       // smaller than the box: v kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupBoxOrigin(c.page, c.box), c.origin) << c.page.width() << "x" << c.page.height();
}
