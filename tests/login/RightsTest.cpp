/*
 * Checks how rights bits allow or refuse an action, and when phone numbers are masked. CheckRight
 * is judged by both its return value and the message boxes that Prompts records, so a refusal that
 * should be silent is told apart from one that is shown. The masking rule and the masking itself
 * are tested separately.
 */
#include "TestEnv.h"

#include "platform/Prompt.h"
#include "shell/login/Rights.h"

#include <gtest/gtest.h>

using namespace UserRights;
using platform::Prompts;

TEST(Rights, CheckRightPassesOnAnyHeldBitAndShowsRefusalOnlyWhenAsked)
{
    struct Case {
        uint32_t rights;
        uint32_t mask;
        bool show;
        int expected;
        bool message;
    };
    // The result is the overlap of rights and mask, so one shared bit is enough. An empty mask
    // overlaps nothing and is refused like a missing right.
    const Case cases[] = {
        {RIGHT_RECEIVE_FORWARD, RIGHT_RECEIVE | RIGHT_RECEIVE_FORWARD, false, 0x400, false},
        {RIGHT_RECEIVE_FORWARD, RIGHT_RECEIVE | RIGHT_RECEIVE_FORWARD, true, 0x400, false},
        {RIGHT_SEND | RIGHT_TASKS, RIGHT_TASKS, true, 0x80000, false},
        {RIGHT_SEND, RIGHT_ACCOUNTS, false, 0, false},
        {RIGHT_SEND, RIGHT_ACCOUNTS, true, 0, true},
        {0, 0, true, 0, true},
    };
    for (const Case& c : cases) {
        // Clears what earlier rows recorded, so the count below belongs to this call alone.
        Prompts::ResetScript();
        EXPECT_EQ(rights::CheckRight(c.rights, c.mask, c.show), c.expected) << std::hex << c.rights << " " << c.mask;
        const auto recorded = Prompts::Recorded();
        ASSERT_EQ(recorded.size(), c.message ? 1 : 0) << std::hex << c.rights << " " << c.mask;
        if (c.message) {
            EXPECT_EQ(recorded[0].text, QStringLiteral("对不起，你没有进行此项操作的权限，请与管理员联系!"));
            EXPECT_EQ(recorded[0].caption, QStringLiteral("权限不足"));
            EXPECT_EQ(recorded[0].type & platform::MB_ICONMASK, unsigned(platform::MB_ICONINFORMATION));
        }
    }
}

TEST(Rights, NumbersHiddenOnlyWithRestrictViewAndWithoutModify)
{
    EXPECT_TRUE(rights::IsNumberHidden(RIGHT_RESTRICT_VIEW));
    EXPECT_TRUE(rights::IsNumberHidden(RIGHT_RESTRICT_VIEW | RIGHT_SEND | RIGHT_ACCOUNTS));
    EXPECT_FALSE(rights::IsNumberHidden(RIGHT_RESTRICT_VIEW | RIGHT_MODIFY));
    EXPECT_FALSE(rights::IsNumberHidden(kNewAccountRights & ~RIGHT_RESTRICT_VIEW));
    EXPECT_FALSE(rights::IsNumberHidden(0));

    // Characters five to eight become stars and the length is kept: 1391 2345 678 gives
    // 1391****678. Shorter numbers lose only what they have beyond the fourth character.
    EXPECT_EQ(rights::MaskNumber(QStringLiteral("13912345678")), QStringLiteral("1391****678"));
    EXPECT_EQ(rights::MaskNumber(QStringLiteral("139123")), QStringLiteral("1391**"));
    EXPECT_EQ(rights::MaskNumber(QStringLiteral("139")), QStringLiteral("139"));
}
