// The window-free pieces of the post-login sequence: request bodies, title, remembered
// accounts, credit notices and the notice scroller.
#include "TestEnv.h"
#include "shell/WideField.h"
#include "shell/postlogin/PostLogin.h"

#include <gtest/gtest.h>

using namespace postlogin;

namespace {
_SM_User Account(int32_t corp, const QString& name, const QString& password)
{
    _SM_User a{};
    a.CorpId = corp;
    shell::SetWide(a.UserName, name);
    shell::SetWide(a.Password, password);
    return a;
}
}  // namespace

TEST(PostLogin, RequestBodies)
{
    EXPECT_EQ(MakeBlockedNumbersRequest(100000, 1001), QByteArray::fromHex("a0860100e9030000"));
    EXPECT_EQ(MakeServerTimeRequest(), QByteArray(260, '\0'));
    const QByteArray automatic = MakeUpdateCheckRequest(100000, 1001, false);
    ASSERT_EQ(automatic.size(), 136);
    EXPECT_EQ(automatic.mid(8), QByteArray(128, '\0'));
    const QByteArray manual = MakeUpdateCheckRequest(100000, 1001, true);
    ASSERT_EQ(manual.size(), 136);
    EXPECT_EQ(manual.left(8), automatic.left(8));
    EXPECT_EQ(manual.mid(8, 6), QByteArray("M\0M\0\0\0", 6));
    EXPECT_EQ(manual.mid(14), QByteArray(122, '\0'));
}

TEST(PostLogin, TitleCarriesNameAndEdition)
{
    EXPECT_EQ(FrameTitle(QStringLiteral("Selvary"), QStringLiteral("张三"), 2), QStringLiteral("Selvary   张三   [专业版]"));
    EXPECT_EQ(EditionLabel(3), QStringLiteral("[企业版]"));
    for (int other : {1, 0, 4, -1})
        EXPECT_EQ(EditionLabel(other), QStringLiteral("[标准版]")) << other;
}

TEST(PostLogin, TheLoggedInAccountBecomesCurrent)
{
    AccountList accounts;
    accounts.push_back(std::make_unique<_SM_User>(Account(1, QStringLiteral("a"), QStringLiteral("old"))));
    accounts.push_back(std::make_unique<_SM_User>(Account(2, QStringLiteral("b"), QStringLiteral("x"))));
    accounts[0]->Current = 1;

    // A remembered account takes the new password and the flag; the others lose it.
    _SM_User* current = RememberAccount(accounts, Account(2, QStringLiteral("b"), QStringLiteral("new")));
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(current, accounts[1].get());
    EXPECT_EQ(accounts[0]->Current, 0);
    EXPECT_EQ(accounts[1]->Current, 1);
    EXPECT_EQ(shell::GetWide(accounts[1]->Password), QStringLiteral("new"));
    EXPECT_EQ(shell::GetWide(accounts[0]->Password), QStringLiteral("old"));

    // The same name in another enterprise is another account: it goes to the head.
    current = RememberAccount(accounts, Account(3, QStringLiteral("b"), QStringLiteral("p")));
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(current, accounts[0].get());
    EXPECT_EQ(accounts[0]->CorpId, 3);
    EXPECT_EQ(accounts[0]->Current, 1);
    EXPECT_EQ(accounts[2]->Current, 0);
}

TEST(PostLogin, CreditNotices)
{
    struct Case {
        int role;
        int enterprise;
        int user;
        QStringList texts;
    };
    const QString corp999 = QStringLiteral("现在贵企业可用的短信量仅剩999条了!\r\n请尽快联系管理员进行充值!");
    auto user = [](int n) { return QStringLiteral("现在你可用的短信量仅剩%1条了!\r\n请尽快联系管理员进行充值!").arg(n); };
    const Case cases[] = {
        {0, 999, 5, {corp999}},            // the administrator hears only of the enterprise
        {0, 1000, 5, {user(5)}},
        {2, 999, 5, {user(5)}},            // others are not told of the enterprise
        {2, 5000, -1, {}},                 // unlimited
        {2, 5000, 0, {user(0)}},
        {2, 5000, 199, {user(199)}},
        {2, 5000, 200, {}},
    };
    for (const Case& c : cases) {
        QStringList texts;
        for (const CreditNotice& n : CreditNotices(c.role, c.enterprise, c.user)) {
            texts.append(n.text);
            EXPECT_EQ(n.caption, QStringLiteral("提示"));
        }
        EXPECT_EQ(texts, c.texts) << c.role << " " << c.enterprise << " " << c.user;
    }
}

TEST(PostLogin, NoticeScrollsTwoStepsOverWideCharacters)
{
    // Four characters, the third Chinese: all, last three, last two, (two steps) nothing, again.
    const QString notice = QStringLiteral("ab中d");
    int pos = 0;
    QStringList shown;
    for (int i = 0; i < 5; ++i)
        shown.append(ScrollNoticeStep(notice, pos));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ab中d"), QStringLiteral("b中d"), QStringLiteral("中d"), QString(),
                                  QStringLiteral("ab中d")}));
    // A position past the end (the notice changed under it) starts again.
    pos = 99;
    EXPECT_EQ(ScrollNoticeStep(notice, pos), QString());
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(NoticeLead(), QString(30, QChar(0x3000)));
}
