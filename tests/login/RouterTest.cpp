#include "shell/dispatch/ReplyRouter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dispatch;
using O = ReplyOwner;

namespace {
const char* Name(std::optional<O> owner)
{
    return owner ? NameOf(*owner) : "nobody";
}
}  // namespace

TEST(ReplyRouting, CodesGoToTheirOwnersByPageAndChannelFlag)
{
    struct Case {
        uint32_t code;
        int page;
        int channelChanging;
        std::optional<O> owner;
    };
    const Case cases[] = {
        // the main frame's row, also on the pages that take other codes
        {2, 36, 0, O::MainFrame}, {30, 1, 0, O::MainFrame}, {37, 1, 0, O::MainFrame}, {39, 1, 0, O::MainFrame},
        {125, 1, 0, O::MainFrame}, {255, 20, 0, O::MainFrame}, {2095, 1, 0, O::MainFrame},
        // 147: the channel page only while it is shown and no change is pending
        {147, 36, 0, O::ChannelChoice}, {147, 36, 1, O::MainFrame}, {147, 35, 0, O::MainFrame},
        // 51 by page: the SMS log, the query log, or nobody
        {51, 19, 0, O::SmsLog}, {51, 20, 0, O::SmsLog}, {51, 24, 0, O::SmsQueryLog},
        {51, 25, 0, O::SmsQueryLog}, {51, 21, 0, std::nullopt}, {51, -1, 0, std::nullopt},
        // 82 by page: the form on screen, else member registration
        {82, 29, 0, O::QueryServiceForm}, {82, 30, 0, O::AwordServiceForm}, {82, 31, 0, O::RegisterServiceForm},
        {82, 28, 0, O::MemberRegistration}, {82, 32, 0, O::MemberRegistration},
        // fixed owners, at the edges of their ranges
        {24, 20, 0, O::SmsLog}, {29, 1, 0, O::PublicBook}, {45, 1, 0, O::PublicBook}, {2097, 1, 0, O::PublicBook},
        {31, 1, 0, O::Accounts}, {135, 1, 0, O::Accounts}, {36, 1, 0, O::TreeGroups}, {47, 1, 0, O::TreeGroups},
        {54, 1, 0, O::MailSms}, {60, 1, 0, O::MailSms}, {77, 1, 0, O::MailSms}, {61, 1, 0, O::CalendarDelete},
        {64, 1, 0, O::CalendarDelete}, {189, 1, 0, O::SpSubscribe}, {101, 1, 0, O::SmsSubmit},
        {118, 1, 0, O::SmsQueryLog}, {122, 1, 0, O::QueryAuth}, {238, 1, 0, O::Notices},
        {2005, 1, 0, O::MainFrameService}, {2120, 1, 0, O::MainFrameService}, {2066, 1, 0, O::MmsSendList},
        {2109, 1, 0, O::SmsSendList}, {2084, 1, 0, O::CallLog}, {2108, 1, 0, O::ChatGroups},
        {2113, 1, 0, O::ChatLog}, {2123, 1, 0, O::ScheduledSmsFind}, {2151, 1, 0, O::TreeQuota},
        // nobody: keep-alive, codes without a reply handler, unknown codes, gaps between ranges
        {100, 1, 0, std::nullopt}, {48, 1, 0, std::nullopt}, {66, 1, 0, std::nullopt}, {96, 1, 0, std::nullopt},
        {2006, 1, 0, std::nullopt}, {300, 1, 0, std::nullopt}, {2101, 1, 0, std::nullopt},
        {2110, 1, 0, std::nullopt}, {2114, 1, 0, std::nullopt}, {0, 1, 0, std::nullopt},
        {0xFFFFFFFFu, 1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const RouteState state{c.page, c.channelChanging};
        EXPECT_EQ(Name(OwnerOf(c.code, state)), Name(c.owner)) << "code " << c.code << " page " << c.page;
    }
}

TEST(ReplyRouting, HandlersGetHeadOrBlockAndUnownedRepliesAreDropped)
{
    ReplyRouter router;
    std::vector<std::pair<uint32_t, QByteArray>> mainFrame;
    std::vector<std::pair<ReplyBlock, QByteArray>> tasks;
    ASSERT_TRUE(router.Register(O::MainFrame, HeadHandler([&](const Reply& r) {
        mainFrame.emplace_back(r.code, r.body.toByteArray());
    })));
    ASSERT_TRUE(router.Register(O::SmsTasks, BlockHandler([&](const ReplyBlock& b, QByteArrayView body) {
        tasks.emplace_back(b, body.toByteArray());
    })));
    // An owner registers only the kind its handler takes.
    EXPECT_FALSE(router.Register(O::SmsTasks, HeadHandler([](const Reply&) {})));
    EXPECT_FALSE(router.Register(O::SmsLog, BlockHandler([](const ReplyBlock&, QByteArrayView) {})));
    EXPECT_FALSE(router.IsRegistered(O::SmsLog));

    const QByteArray body("\x01\x02\x03", 3);
    int channel = 0;
    EXPECT_EQ(router.Route(Reply{2, nullptr, body}, 20, channel), O::MainFrame);
    EXPECT_EQ(router.Route(Reply{2064, nullptr, body}, 20, channel), O::SmsTasks);
    // Owned by a page that has not registered, and unknown: dropped without a call.
    EXPECT_EQ(router.Route(Reply{24, nullptr, body}, 20, channel), std::nullopt);
    EXPECT_EQ(router.Route(Reply{2006, nullptr, body}, 20, channel), std::nullopt);
    EXPECT_EQ(router.Route(Reply{100, nullptr, {}}, 20, channel), std::nullopt);

    ASSERT_EQ(mainFrame.size(), 1u);
    EXPECT_EQ(mainFrame[0].first, 2u);
    EXPECT_EQ(mainFrame[0].second, body);
    ASSERT_EQ(tasks.size(), 1u);
    const ReplyBlock& block = tasks[0].first;
    EXPECT_EQ(block.Code, 2064);
    EXPECT_EQ(block.BodyLength, 3);
    EXPECT_EQ(std::count(std::begin(block.Reserved), std::end(block.Reserved), 0), 256);
    EXPECT_EQ(tasks[0].second, body);

    router.Unregister(O::MainFrame);
    EXPECT_EQ(router.Route(Reply{2, nullptr, body}, 20, channel), std::nullopt);
    EXPECT_EQ(mainFrame.size(), 1u);
}

TEST(ReplyRouting, ChannelFlagClearedAfterMainFrameRepliesAnd147Only)
{
    ReplyRouter router;
    int channel = 1;
    int channelSeen = -1;
    router.Register(O::ChannelChoice, HeadHandler([&](const Reply&) {}));
    // The handler still sees the flag; it is cleared after it returns.
    router.Register(O::MainFrame, HeadHandler([&](const Reply&) { channelSeen = channel; }));
    EXPECT_EQ(router.Route(Reply{147, nullptr, {}}, 36, channel), O::MainFrame);
    EXPECT_EQ(channelSeen, 1);
    EXPECT_EQ(channel, 0);

    // A reply of another owner leaves it alone, also when its handler sets it; one of the main
    // frame's row clears it, even with no handler registered; 147 clears it on any route.
    channel = 1;
    router.Route(Reply{24, nullptr, {}}, 36, channel);
    router.Route(Reply{2015, nullptr, {}}, 36, channel);
    router.Route(Reply{100, nullptr, {}}, 36, channel);
    EXPECT_EQ(channel, 1);
    channel = 0;
    router.Register(O::SmsSubmit, HeadHandler([&](const Reply&) { channel = 1; }));
    router.Route(Reply{101, nullptr, {}}, 36, channel);
    EXPECT_EQ(channel, 1);
    router.Unregister(O::MainFrame);
    router.Route(Reply{65, nullptr, {}}, 36, channel);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(router.Route(Reply{147, nullptr, {}}, 36, channel), O::ChannelChoice);
    EXPECT_EQ(channel, 0);
}
