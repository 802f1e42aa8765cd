#pragma once
// An account's local database opened as the client opens it, for the tests of the accounts
// layer.
#include "localdata/LocalDataTestUtil.h"

#include "accounts/AccountRequests.h"
#include "shell/ConnectionSettings.h"

namespace accountstest {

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
