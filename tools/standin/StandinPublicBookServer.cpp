/*
 * Applies the public-book change commands to the same directory that the downloads are answered
 * from. Each handler checks the body, takes changes->lock, finds the enterprise's book and edits
 * its rows in place. Where the request names no enterprise, the one of the account's last download
 * request is used, so deletes and moves need such a request first. The replies repeat the request
 * or its record with results and new ids filled in.
 */
#include "standin/StandinPublicBookServer.h"
#include "platform/RecordBytes.h"

#include "books/server/PublicBookRequests.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"
#include "standin/StandinPublicBook.h"

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

// Groups and contacts share one numbering, so the maximum runs over both: rows 11 and 101 give
// 102, an empty book gives 1.
int32_t NextUserId(const PublicBook& book)
{
    int32_t top = 0;
    for (const GAddressRecord& r : book.rows)
        top = std::max(top, r.UserID);
    return top + 1;
}

// The pointer leads into book.rows; appending or removing rows can invalidate it.
GAddressRecord* Find(PublicBook& book, int32_t userId)
{
    for (GAddressRecord& r : book.rows)
        if (r.UserID == userId)
            return &r;
    return nullptr;
}

// Tries one more character after the parent's code, from '(' up to '~', and skips codes held by
// group rows. Contacts don't count, as they carry their group's code. With "((" and "()" taken
// under "(", the result is "(*".
QString FreeChildCode(const PublicBook& book, const QString& parent)
{
    for (char16_t c = u'('; c < 0x7f; ++c) {
        const QString code = parent + QChar(c);
        const bool used = std::any_of(book.rows.begin(), book.rows.end(), [&](const GAddressRecord& r) {
            return shell::GetWide(r.UserType) == u"0" && shell::GetWide(r.GroupID) == code;
        });
        if (!used)
            return code;
    }
    return parent + u'~';
}

}  // namespace

void InstallPublicBookChanges(StandIn& server, std::shared_ptr<PublicBookDirectory> books,
                              std::shared_ptr<PublicBookChanges> changes)
{
    auto bookOf = [books](const Request& request, int32_t corpInBody) -> PublicBook* {
        return books->Book(corpInBody != 0 ? corpInBody : books->CorpOfUser(request.head.UserId));
    };

    server.SetHandler(CMD_ADD_PUBLIC_CONTACT, [=](StandIn&, const Request& request) -> QList<Reply> {
        const QByteArray& body = request.body;
        // Must come before the read at 136, whose result is dereferenced without a test.
        if (body.size() < pubbook::kAddRequestSize)
            return {};
        GAddressRecord record = *ReadGAddressRecord(QByteArrayView(body).sliced(136));
        // Zero-filled, so the result field at 0 says refused unless the change below goes through.
        QByteArray reply(132 + kGAddressRecordSize, '\0');
        std::lock_guard guard(changes->lock);
        PublicBook* book = bookOf(request, record.CorpID);
        // UserID 0 is never refused, even when the set contains it.
        const bool refused = changes->refused.contains(record.UserID) && record.UserID != 0;
        if (book && !refused) {
            // The id the client sent is replaced here; the reply hands the new one back in the
            // record.
            record.UserID = NextUserId(*book);
            book->rows.append(record);
            platform::PutInt32(reply, 0, 1);
        }
        reply.replace(132, kGAddressRecordSize, ToBytes(record));
        return {Reply::Packet(CMD_ADD_PUBLIC_CONTACT, reply)};
    });

    server.SetHandler(CMD_MODIFY_PUBLIC_CONTACT, [=](StandIn&, const Request& request) -> QList<Reply> {
        const QByteArray& body = request.body;
        if (body.size() < pubbook::kModifyRequestSize)
            return {};
        const GAddressRecord record = *ReadGAddressRecord(QByteArrayView(body).sliced(140));
        QByteArray reply(136 + kGAddressRecordSize, '\0');
        // The two layouts differ: the request has the enterprise at 0 and this value at 4, while
        // the reply repeats the value at 0 and puts the result at 4.
        platform::PutInt32(reply, 0, platform::ReadInt32(body, 4));
        std::lock_guard guard(changes->lock);
        PublicBook* book = bookOf(request, platform::ReadInt32(body, 0));
        GAddressRecord* row = book ? Find(*book, record.UserID) : nullptr;
        if (row && !changes->refused.contains(record.UserID)) {
            // The assignment replaces the whole row, so the stored enterprise and creation time
            // are saved first and put back.
            const int32_t corp = row->CorpID;
            const SYSTEMTIME created = row->CreateTime;
            *row = record;
            row->CorpID = corp;
            row->CreateTime = created;
            platform::PutInt32(reply, 4, 1);
        }
        // A refused change sends back the stored row as it is; for an unknown UserID the request's
        // own record goes back.
        reply.replace(136, kGAddressRecordSize, ToBytes(row ? *row : record));
        return {Reply::Packet(CMD_MODIFY_PUBLIC_CONTACT, reply)};
    });

    server.SetHandler(CMD_DELETE_PUBLIC_CONTACTS, [=](StandIn&, const Request& request) -> QList<Reply> {
        QByteArray reply = request.body;
        const auto parsed = pubbook::ParseDeleteReply(request.body);
        if (!parsed)
            return {};
        std::lock_guard guard(changes->lock);
        PublicBook* book = bookOf(request, 0);
        // A single entry holding the restore marker is no UserID but asks to clear the account's
        // part of the book.
        if (parsed->entries.size() == 1 && parsed->entries[0].userId == pubbook::kRestoreMarker) {
            // Clears what the account may see below its root (the root's own row stays).
            char16_t root[16] = {};
            std::memcpy(root, request.body.constData() + 140, sizeof root);
            const QString code = shell::GetWide(root);
            if (book)
                book->rows.removeIf([&](const GAddressRecord& r) {
                    const QString g = shell::GetWide(r.GroupID);
                    // An empty root code clears the whole book. For the root "(", the group "(A"
                    // and the contacts directly in "(" go, while the group row "(" stays.
                    return code.isEmpty() || (g.startsWith(code) && !(g == code && shell::GetWide(r.UserType) == u"0"));
                });
            platform::PutInt32(reply, 0, pubbook::kRestoreMarker);
            return {Reply::Packet(CMD_DELETE_PUBLIC_CONTACTS, reply)};
        }
        for (int i = 0; i < parsed->entries.size(); ++i) {
            const int32_t id = parsed->entries[i].userId;
            // The refusal is tested before removeIf, so a refused row is not touched. An id that
            // matches no row counts as not gone too: for 101 and 500 with only 101 in the book,
            // the reply lists 101 and 0.
            const bool gone = book && !changes->refused.contains(id)
                              && book->rows.removeIf([&](const GAddressRecord& r) { return r.UserID == id; }) > 0;
            if (!gone)
                platform::PutInt32(reply, pubbook::kListHeadSize + qsizetype(i) * pubbook::kDeleteEntrySize, 0);
        }
        return {Reply::Packet(CMD_DELETE_PUBLIC_CONTACTS, reply)};
    });

    server.SetHandler(CMD_ADD_PUBLIC_GROUP, [=](StandIn&, const Request& request) -> QList<Reply> {
        const QByteArray& body = request.body;
        if (body.size() < pubbook::kGroupRequestSize)
            return {};
        GroupRecord group;
        std::memcpy(&group, body.constData() + 140, sizeof group);
        QByteArray reply(132 + int(sizeof(GroupRecord)), '\0');
        std::lock_guard guard(changes->lock);
        PublicBook* book = bookOf(request, platform::ReadInt32(body, 4));
        if (book) {
            const QString given = shell::GetWide(group.GroupID);
            // With 0 in the first field GroupID names the parent and a free code below it is
            // chosen; otherwise GroupID is itself the new group's code.
            const QString code = platform::ReadInt32(body, 0) == 0 ? FreeChildCode(*book, given) : given;
            shell::SetWide(group.GroupID, code);
            group.UserID = NextUserId(*book);
            // Only the id, code, name and remark enter the book; the remaining fields are just
            // echoed in the reply.
            book->AddGroup(group.UserID, code, shell::GetWide(group.Name), shell::GetWide(group.BZ));
            platform::PutInt32(reply, 0, 1);
        }
        std::memcpy(reply.data() + 132, &group, sizeof group);
        return {Reply::Packet(CMD_ADD_PUBLIC_GROUP, reply)};
    });

    server.SetHandler(CMD_MOVE_PUBLIC_CONTACTS, [=](StandIn&, const Request& request) -> QList<Reply> {
        const auto parsed = pubbook::ParsePasteReply(request.body);
        if (!parsed)
            return {};
        QByteArray reply = request.body;
        std::lock_guard guard(changes->lock);
        PublicBook* book = bookOf(request, 0);
        for (int i = 0; i < parsed->userIds.size(); ++i) {
            GAddressRecord* row = book ? Find(*book, parsed->userIds[i]) : nullptr;
            // An unknown id is skipped and its entry goes back as it came.
            if (!row)
                continue;
            if (parsed->copy) {
                // Copied by value because the append below may move the rows and leave `row`
                // dangling.
                GAddressRecord copy = *row;
                copy.UserID = NextUserId(*book);
                shell::SetWide(copy.GroupID, parsed->targetCode);
                book->rows.append(copy);
                // The entry of a copied contact becomes the id of the copy; a moved contact keeps
                // its id, so its entry needs no change.
                platform::PutInt32(reply, pubbook::kListHeadSize + qsizetype(i) * pubbook::kPasteEntrySize, copy.UserID);
            } else {
                shell::SetWide(row->GroupID, parsed->targetCode);
            }
        }
        return {Reply::Packet(CMD_MOVE_PUBLIC_CONTACTS, reply)};
    });

    // The call log is answered by the phone-box side; here it is only recorded.
    server.SetHandler(CMD_CONTACT_CALL_LOG, [](StandIn&, const Request&) { return QList<Reply>{}; });
}

}  // namespace standin
