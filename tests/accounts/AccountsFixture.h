#pragma once
// An account's local database opened as the client opens it, for the tests of the accounts
// layer.
#include "localdata/LocalDataTestUtil.h"

#include "accounts/AccountRequests.h"
#include "platform/RecordBytes.h"
#include "shell/ConnectionSettings.h"

namespace accountstest {

// An account row: UserType "1" in the test enterprise.
inline UserRecord Account(int32_t id, const QString& login, const QString& name, const QString& number = {},
                          const QString& group = {})
{
    UserRecord r = EmptyUserRecord();
    r.UserID = id;
    r.CorpID = localtest::kCorp;
    PRAVLEN_SET_WIDE(r, UserRecord, UserType, QStringLiteral("1"));
    PRAVLEN_SET_WIDE(r, UserRecord, GroupID, group);
    PRAVLEN_SET_WIDE(r, UserRecord, LoginName, login);
    PRAVLEN_SET_WIDE(r, UserRecord, Name, name);
    PRAVLEN_SET_WIDE(r, UserRecord, SMSNum, number);
    return r;
}

class AccountsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConnectionSettings settings{};
        shell::SetDefaultSettings(settings);
        ASSERT_TRUE(localdata::OpenAccountDatabase(localtest::Files(), connection, rsA, rsB, settings, {}).Ok());
    }
    void Add(const UserRecord& user) { ASSERT_TRUE(accounts::InsertUserRow(connection, user)); }

    CAdoConnection connection;
    CAdoRecordSet rsA;
    CAdoRecordSet rsB;
};

}  // namespace accountstest
