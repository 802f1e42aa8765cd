#pragma once
// The stand-in's account administration: a table of accounts and account groups per
// enterprise (first filled from the login directory), changed by requests 31 (modify),
// 32 (add), 33 (delete), 34 (add group), 135 (move) and 2151 (batch quota) and served by the
// account-list request 30. UserIDs come from one counter; a new group's code is its parent's
// code plus one character.
#include "foundation/localdata/UserRecord.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace standin {

class StandIn;
class LoginDirectory;

class AccountDesk {
public:
    explicit AccountDesk(std::shared_ptr<const LoginDirectory> directory);

    // The enterprise's rows (accounts and group rows), in the order they were made.
    QList<UserRecord>& Rows(int32_t corpId);
    // The enterprise holding a UserID (0 when none).
    int32_t CorpOf(int32_t userId);
    int32_t NextUserId() { return m_nextId++; }
    // A free code under `parent` (empty when the parent already has its 50 sub-groups).
    QString NewGroupCode(int32_t corpId, const QString& parent);

private:
    std::shared_ptr<const LoginDirectory> m_directory;
    QHash<int32_t, QList<UserRecord>> m_rows;
    int32_t m_nextId = 500000;
};

// Installs 30, 31, 32, 33, 34, 135 and 2151 on the desk (30 replaces the plain list).
void InstallAccounts(StandIn& server, std::shared_ptr<AccountDesk> desk);

}  // namespace standin
