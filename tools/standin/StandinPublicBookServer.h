#pragma once
// The stand-in's changes of its public books: 2097 (add a contact), 2096 (modify), 44 (delete,
// or clear the account's part of the book for a restore), 45 (add a group) and 49 (move or
// copy contacts) are applied to the book of the account's enterprise, so that the next 2095
// download shows them. New rows get UserIDs above every one in the book; new groups the
// first free code under their parent. Requests about a UserID the test refuses are answered
// with result 0 (2096, 2097 of a run) or a 0 entry (44). 2082 is only recorded.
#include <QSet>

#include <cstdint>
#include <memory>
#include <mutex>

namespace standin {

class StandIn;
class PublicBookDirectory;

struct PublicBookChanges {
    std::mutex lock;
    QSet<int32_t> refused;   // UserIDs whose change the server refuses
};

void InstallPublicBookChanges(StandIn& server, std::shared_ptr<PublicBookDirectory> books,
                              std::shared_ptr<PublicBookChanges> changes);

}  // namespace standin
