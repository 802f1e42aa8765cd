#pragma once
// The stand-in's side of the personal book's and the tree's book commands: group renames and
// deletes of the account and public groups (35, 36, 46, 47) answered with the request's own
// fields, the node id echoed; the number regions (2133) looked up in a table of number
// prefixes, or refused with result 0 on demand. 2082 is recorded like every request.
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>

namespace standin {

class StandIn;

struct RegionTable {
    std::mutex lock;
    QMap<QString, QString> prefixes;   // number prefix -> region; the longest match wins
    bool fail = false;                 // answer every 2133 with result 0
};

void InstallPersonalBook(StandIn& server, std::shared_ptr<RegionTable> regions);

}  // namespace standin
