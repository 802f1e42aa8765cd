#include "TestEnv.h"
#include "TestPaths.h"

#include "standin/StandinLogin.h"
#include "shell/WideField.h"
#include "shell/login/LoginRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace login;
using standin::LoginDirectory;

namespace {
// Three accounts for three paths: one with an extension, one without, and one barred from logging
// in. Rights are given once as a hex string and once as a plain number, so both notations have to
// load.
LoginDirectory Directory()
{
    const QByteArray json = R"({"enterprises": [
      {"corpId": 100000, "companyFlags": "0x1004", "accounts": [
        {"user": "Admin", "password": "密码pw", "userId": 7, "role": 0, "rights": "0x3C583",
         "displayName": "管理员", "edition": 3, "userCredit": -1,
         "extension": {"maxSmsChars": 64, "compression": 2, "altServer1": "alt.example:99"}},
        {"user": "plain", "password": "x", "userId": 8, "rights": 1},
        {"user": "off", "password": "x", "canLogin": false}]}]})";
    QString error;
    auto directory = LoginDirectory::FromJson(json, &error);
    EXPECT_TRUE(directory) << error.toStdString();
    return *directory;
}

// The user name is also the key for the password, so the name packed into the request must be the
// one used to encipher it.
QByteArray Request(int corp, const QString& user, const QString& password)
{
    return ToBytes(MakeLoginRequest(corp, user, LoginPasswordHex(user, password)));
}
}  // namespace

TEST(StandinLogin, AcceptsTheRightPasswordWithRecordAndExtension)
{
    const LoginDirectory directory = Directory();
    LoginDirectory::Match match;
    // The account is stored as "Admin" but the request says "admin", and its password is
    // enciphered under that spelling. The lookup has to ignore case, and the password check has to
    // work with the name as sent.
    const QByteArray body = directory.AnswerLogin(Request(100000, QStringLiteral("admin"), QStringLiteral("密码pw")), &match);
    ASSERT_EQ(body.size(), 449 + 604);
    ASSERT_TRUE(match.account);
    EXPECT_EQ(match.account->userId, 7);
    const auto reply = ParseLoginReply(body);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->Accepted());
    EXPECT_EQ(+reply->record.UserId, 7);
    EXPECT_EQ(+reply->record.Rights, 0x3C583);
    EXPECT_EQ(+reply->record.CompanyFlags, 0x1004);
    EXPECT_EQ(+reply->record.Edition, 3);
    EXPECT_EQ(reply->DisplayName(), QStringLiteral("管理员"));
    EXPECT_EQ(+reply->extension.MaxSmsChars, 64);
    EXPECT_EQ(+reply->extension.Compression, 2);
    EXPECT_EQ(shell::GetWide(reply->extension.AltServer1), QStringLiteral("alt.example:99"));

    // Without an extension the record comes alone.
    EXPECT_EQ(directory.AnswerLogin(Request(100000, QStringLiteral("plain"), QStringLiteral("x"))).size(), 449);
}

TEST(StandinLogin, RefusesWithTheReasonInTheRecord)
{
    const LoginDirectory directory = Directory();
    struct Case {
        QByteArray request;
        QString text;
    };
    // An unknown user gets the same text as a wrong password, while an unknown enterprise has its
    // own. The barred account sends its correct password, so only the login ban can refuse it. The
    // last request is cut from 201 to 200 bytes, one short of a full record.
    const Case cases[] = {
        {Request(100000, QStringLiteral("Admin"), QStringLiteral("wrong")), standin::kBadPasswordText},
        {Request(100000, QStringLiteral("Admin"), QString()), standin::kBadPasswordText},
        {Request(100000, QStringLiteral("nobody"), QStringLiteral("x")), standin::kBadPasswordText},
        {Request(100001, QStringLiteral("Admin"), QStringLiteral("密码pw")), standin::kUnknownEnterpriseText},
        {Request(100000, QStringLiteral("off"), QStringLiteral("x")), standin::kLoginDisabledText},
        {Request(100000, QStringLiteral("Admin"), QStringLiteral("密码pw")).left(200), standin::kBadRequestText},
    };
    for (const Case& c : cases) {
        LoginDirectory::Match match;
        const auto reply = ParseLoginReply(directory.AnswerLogin(c.request, &match));
        // A refusal is still a complete 449-byte record, even for a malformed request; otherwise
        // there would be no error text to read.
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->Accepted());
        EXPECT_EQ(reply->ErrorText(), c.text);
        EXPECT_FALSE(reply->hasExtension);
        EXPECT_EQ(match.account, nullptr);
    }
}

TEST(StandinLogin, ShippedDemoDataLoadsAndAcceptsTheDemoAccount)
{
    QString error;
    const auto directory = LoginDirectory::Load(QStringLiteral(PRAVLEN_STANDIN_DEMO_ACCOUNTS), &error);
    ASSERT_TRUE(directory) << error.toStdString();
    const auto reply = ParseLoginReply(directory->AnswerLogin(Request(100000, QStringLiteral("Admin"), QStringLiteral("demo123"))));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->Accepted());

    // Loading must fail as a whole for an enterprise id of 0, a top level that is not an object,
    // rights that are not a number, and a file that does not exist.
    EXPECT_FALSE(LoginDirectory::FromJson("{\"enterprises\": [{\"corpId\": 0}]}", &error));
    EXPECT_FALSE(LoginDirectory::FromJson("[1]", &error));
    EXPECT_FALSE(LoginDirectory::FromJson(R"({"enterprises": [{"corpId": 5, "accounts": [{"user": "a", "rights": "zz"}]}]})", &error));
    EXPECT_FALSE(LoginDirectory::Load(testenv::Path(QStringLiteral("missing.json")), &error));
}

TEST(StandinLogin, EveryDemoAccountCarriesTheEnterprisesNameAnMmsLimitABookCapacityAndTheNoLimitMarker)
{
    const auto directory = LoginDirectory::Load(QStringLiteral(PRAVLEN_STANDIN_DEMO_ACCOUNTS));
    ASSERT_TRUE(directory);
    int accounts = 0;
    for (const standin::Enterprise& e : directory->Enterprises()) {
        for (const standin::LoginAccount& a : e.accounts) {
            SCOPED_TRACE(a.user.toStdString());
            ++accounts;
            const QByteArray body = directory->AnswerLogin(Request(e.corpId, a.user, a.password));
            // Requires an extension on every demo account, and must stay ahead of the memcpy calls
            // below, which read from that part of the body.
            ASSERT_EQ(body.size(), qsizetype(sizeof(LoginReply) + sizeof(LoginExtension)));
            // The client shows the login's display name as the enterprise's name.
            const auto reply = ParseLoginReply(body);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->DisplayName(), e.name);
            // The two names must differ, or the check above could not tell which of them the reply
            // carries.
            EXPECT_NE(a.PersonName(), e.name);
            int32_t maxMmsKb = 0;
            // Reads four bytes at extension offset 96. The extension starts at the odd offset 449,
            // so the bytes are copied out instead of being read through an int pointer.
            std::memcpy(&maxMmsKb, body.constData() + sizeof(LoginReply) + 96, 4);
            EXPECT_GT(maxMmsKb, 0);
            LoginExtension extension;
            std::memcpy(&extension, body.constData() + sizeof(LoginReply), sizeof extension);
            EXPECT_NE(extension.PublicBookCapacity, 0);
            // Unlimited credit is the platform's -100, never some other negative number.
            EXPECT_TRUE(a.userCredit == -100 || a.userCredit >= 0) << a.userCredit;
        }
    }
    // Guards against loops that ran over nothing, and has to be raised when an account is added to
    // the demo data.
    EXPECT_EQ(accounts, 2);
}
