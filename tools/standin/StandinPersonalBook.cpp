#include "standin/StandinPersonalBook.h"

#include "books/personal/PersonalBook.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

namespace standin {

void InstallPersonalBook(StandIn& server, std::shared_ptr<RegionTable> regions)
{
    // The replies to group renames and deletes are the request from its node id on.
    const struct {
        uint32_t code;
        int size;
    } groupChanges[] = {
        {CMD_MODIFY_USER_GROUP, perbook::kUserGroupModifySize},
        {CMD_DELETE_USER_GROUP, perbook::kUserGroupDeleteSize},
        {CMD_MODIFY_PUBLIC_GROUP, perbook::kPublicGroupModifySize},
        {CMD_DELETE_PUBLIC_GROUP, perbook::kPublicGroupDeleteSize},
    };
    for (const auto& change : groupChanges) {
        const uint32_t code = change.code;
        const int size = change.size;
        // Code and size are captured by value because groupChanges is gone once this function
        // returns.
        server.SetHandler(code, [code, size](StandIn&, const Request& request) -> QList<Reply> {
            if (request.body.size() < size)
                return {};
            return {Reply::Packet(code, request.body.mid(4))};
        });
    }

    server.SetHandler(CMD_LOOKUP_REGIONS, [regions](StandIn&, const Request& request) -> QList<Reply> {
        const auto asked = perbook::ParseRegionRequest(request.body);
        if (!asked)
            return {};
        std::lock_guard guard(regions->lock);
        if (regions->fail)
            return {Reply::Packet(CMD_LOOKUP_REGIONS, perbook::MakeRegionReply(0, asked->done, asked->total, {}))};
        QList<perbook::RegionEntry> answered = asked->entries;
        for (perbook::RegionEntry& e : answered) {
            // Starting at -1 lets an empty prefix match as a default. With 138 and 1380 in the
            // table, 13800000001 gets the region of 1380; a number without a match keeps the
            // region it came with.
            int best = -1;
            for (auto it = regions->prefixes.cbegin(); it != regions->prefixes.cend(); ++it) {
                if (e.mobile.startsWith(it.key()) && it.key().size() > best) {
                    best = int(it.key().size());
                    e.region = it.value();
                }
            }
        }
        return {Reply::Packet(CMD_LOOKUP_REGIONS, perbook::MakeRegionReply(1, asked->done, asked->total, answered))};
    });
}

}  // namespace standin
