#include "accounts/AccountRequests.h"
#include "foundation/localdata/UsersTable.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"
#include "standin/StandinAccounts.h"
#include "standin/StandinLogin.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace standin;

namespace {

class AccountDeskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One enterprise with one administrator, UserID 7. The desk lists this login as an account
        // too, so it counts among the rows below.
        auto directory = std::make_shared<LoginDirectory>();
        Enterprise e;
        e.corpId = 100000;
        LoginAccount admin;
        admin.user = QStringLiteral("admin");
        admin.userId = 7;
        admin.role = 0;
        e.accounts.append(admin);
        directory->Add(e);
        InstallAccounts(server, std::make_shared<AccountDesk>(directory));
    }

    // Sends one request to the handler and expects one reply. With no reply the body is empty, so
    // the caller's parser reports the failure instead of this function reading past an empty list.
    QByteArray Ask(uint32_t code, const QByteArray& body)
    {
        Request request;
        request.body = body;
        request.decoded = true;
        const QList<standin::Reply> replies = server.HandlerFor(code)(server, request);
        EXPECT_EQ(replies.size(), 1);
        return replies.isEmpty() ? QByteArray() : replies.first().body;
    }

    // Asks for the user list with the bare enterprise id as the body and joins the pieces, as the
    // list may come in more than one reply.
    QList<UserRecord> List()
    {
        Request request;
        const int32_t corp = 100000;
        request.body = QByteArray(reinterpret_cast<const char*>(&corp), 4);
        QList<UserRecord> rows;
        for (const standin::Reply& reply : server.HandlerFor(CMD_SYNC_USERS)(server, request)) {
            const auto piece = localdata::ParseUserListReply(reply.body);
            // A piece that cannot be parsed adds no rows. Record i starts at i * kUserRecordSize,
            // as the records follow one another without gaps.
            for (int i = 0; piece && i < piece->RecordCount(); ++i)
                rows << *ReadUserRecord(piece->records.sliced(i * kUserRecordSize));
        }
        return rows;
    }

    static int32_t IntAt(const QByteArray& b, int at)
    {
        int32_t v = 0;
        std::memcpy(&v, b.constData() + at, 4);
        return v;
    }

    StandIn server;
};

TEST_F(AccountDeskTest, AppliesTheRequestsAndServesTheResultAtTheNextList)
{
    UserRecord user = EmptyUserRecord();
    user.CorpID = 100000;
    PRAVLEN_SET_WIDE(user, UserRecord, UserType, QStringLiteral("1"));
    PRAVLEN_SET_WIDE(user, UserRecord, LoginName, QStringLiteral("li"));
    const auto added = accounts::ParseAddUserReply(Ask(CMD_ADD_USER, accounts::MakeAddUserRequest(user)));
    ASSERT_TRUE(added && added->Accepted());
    const int32_t id = added->user.UserID;

    // An empty GroupID asks for a group at the top level, where the platform gives a code of one
    // character.
    auto group = platform::ZeroRecord<GroupRecord>();
    platform::WriteWide(group.Name, 16, QStringLiteral("销售部"));
    const auto top = accounts::ParseAddGroupReply(Ask(CMD_ADD_USER_GROUP, accounts::MakeAddGroupRequest(100000, group)));
    ASSERT_TRUE(top && top->Accepted());
    const QString code = platform::ReadWide(top->group.GroupID, 16);
    EXPECT_EQ(code.size(), 1);
    // In a request GroupID names the parent, in the reply it is the new group's own code. Sending
    // the first code back therefore yields a code of two characters that begins with it.
    platform::WriteWide(group.GroupID, 16, code);
    const auto sub = accounts::ParseAddGroupReply(Ask(CMD_ADD_USER_GROUP, accounts::MakeAddGroupRequest(100000, group)));
    ASSERT_TRUE(sub && sub->Accepted());
    EXPECT_EQ(platform::ReadWide(sub->group.GroupID, 16).left(1), code);
    EXPECT_EQ(platform::ReadWide(sub->group.GroupID, 16).size(), 2);

    Ask(CMD_MOVE_USERS, accounts::MakeMoveUsersRequest(platform::ReadWide(sub->group.GroupID, 16), {id}));
    // The quota goes to the upper group although the account now sits in the lower one, to show
    // that it reaches down the tree.
    const QByteArray quota = Ask(CMD_SET_USER_QUOTAS, accounts::MakeSetQuotasRequest(100000, 7, 1, code, 50, -1));
    EXPECT_EQ(accounts::ParseSetQuotasReply(quota), 0);

    QList<UserRecord> rows = List();
    // The administrator, the new account and the two groups.
    ASSERT_EQ(rows.size(), 4);
    for (const UserRecord& r : rows) {
        if (r.UserID == id) {
            EXPECT_EQ(PRAVLEN_WIDE(r, UserRecord, GroupID), platform::ReadWide(sub->group.GroupID, 16));
            // The braces make a copy: EXPECT_EQ takes its arguments by reference, and a field of a
            // packed record cannot be bound to one.
            EXPECT_EQ(int32_t{r.SMSUsed}, 50) << "an account of a sub-group takes the group's quota";
        }
        if (r.UserID == 7) {
            EXPECT_NE(int32_t{r.SMSUsed}, 50) << "an account outside the group keeps its quota";
        }
    }

    // Delete: the new account, a declined slot and an id the platform does not have.
    const QByteArray reply = Ask(CMD_DELETE_USERS, accounts::MakeDeleteUsersRequest({{id, 0}, {0, -1}, {999, 2}}));
    const QList<accounts::DeleteSlot> slotsBack = accounts::ParseDeleteUsersReply(reply);
    ASSERT_EQ(slotsBack.size(), 3);
    // A deleted account comes back with its UserID. The declined slot keeps its Row of -1, and the
    // unknown id 999 returns as UserID 0 with its Row 2, so the client can still find the row to
    // unlock.
    EXPECT_EQ(slotsBack[0].UserID, id);
    EXPECT_EQ(slotsBack[1].Row, -1);
    EXPECT_EQ(slotsBack[2].UserID, 0);
    EXPECT_EQ(slotsBack[2].Row, 2);
    EXPECT_EQ(List().size(), 3);

    // Modify of an account the platform no longer has is refused, echoing the row.
    const QByteArray modified = Ask(CMD_MODIFY_USER, accounts::MakeModifyUserRequest(100000, 4, added->user));
    EXPECT_EQ(IntAt(modified, 0), 4);
    EXPECT_EQ(IntAt(modified, 4), 0);
}

}  // namespace
