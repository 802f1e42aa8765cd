/*
 * Builds public books in memory, from the JSON data file or generated, and answers download
 * requests from them. FromJson fills one PublicBook per enterprise through AddGroup and
 * AddContact, and notes which accounts are confined to a group. AnswerSync picks the book, settles
 * migration and confinement, filters the rows for the account and cuts them into numbered pieces.
 * It also remembers the enterprise the account asked for, so that CorpOfUser can name it for later
 * requests that carry none.
 */
#include "standin/StandinPublicBook.h"

#include "platform/SystemTime.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/PublicBook.h"
#include "standin/DataFile.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>
#include <type_traits>

namespace standin {
namespace {

SYSTEMTIME Date(const QString& text)
{
    // An empty or malformed text gives an all-zero SYSTEMTIME, so a contact without a birthday
    // loads without an error.
    const QDate d = QDate::fromString(text, Qt::ISODate);
    return d.isValid() ? platform::ToSystemTime(QDateTime(d, QTime(0, 0))) : SYSTEMTIME{};
}

QString JsonText(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toString();
}

GAddressRecord Row(int32_t userId, const char16_t* type, const QString& code, const QString& name)
{
    GAddressRecord r = EmptyGAddressRecord();
    r.UserID = userId;
    shell::SetWide(r.UserType, type);
    shell::SetWide(r.GroupID, code);
    shell::SetWide(r.Name, name);
    // The third field is the weekday and the fourth the day of the month. The constant time keeps
    // the rows the same from run to run.
    r.CreateTime = SYSTEMTIME{2024, 1, 1, 1, 9, 0, 0, 0};
    return r;
}

bool ReadBook(const QJsonObject& o, PublicBook& book, QString* error)
{
    book.pieceSize = o.value(QLatin1String("pieceSize")).toInt(1000);
    // AnswerSync divides by the piece size, so zero must not get into a book from the file.
    if (book.pieceSize <= 0) {
        *error = QStringLiteral("pieceSize must be positive");
        return false;
    }
    book.migrationNeeded = o.value(QLatin1String("migrationNeeded")).toBool(false);
    for (const QJsonValue& v : o.value(QLatin1String("groups")).toArray()) {
        const QJsonObject g = v.toObject();
        const QString code = JsonText(g, "code");
        // Codes work as prefixes in VisibleTo: an empty one would match each row and open the
        // whole book to an account confined to that group.
        if (code.isEmpty() || code.size() > postlogin::kGroupCodeChars) {
            *error = QStringLiteral("a group without a code of 1 to 15 characters");
            return false;
        }
        book.AddGroup(g.value(QLatin1String("userId")).toInt(), code, JsonText(g, "name"), JsonText(g, "remark"));
    }
    for (const QJsonValue& v : o.value(QLatin1String("contacts")).toArray()) {
        const QJsonObject c = v.toObject();
        book.AddContact(c.value(QLatin1String("userId")).toInt(), JsonText(c, "group"), JsonText(c, "name"), JsonText(c, "mobile"));
        // AddContact appends, so the last row is the new contact. The reference holds only until
        // the next change of rows, hence it is taken anew for each contact.
        GAddressRecord& r = book.rows.last();
        shell::SetWide(r.NickName, JsonText(c, "nickName"));
        shell::SetWide(r.Sex, JsonText(c, "sex"));
        r.Birthday = Date(JsonText(c, "birthday"));
        shell::SetWide(r.LTD, JsonText(c, "company"));
        shell::SetWide(r.Job, JsonText(c, "job"));
        shell::SetWide(r.Addr, JsonText(c, "addr"));
        shell::SetWide(r.Tel, JsonText(c, "tel"));
        shell::SetWide(r.Fax, JsonText(c, "fax"));
        shell::SetWide(r.Email, JsonText(c, "email"));
        shell::SetWide(r.QQ, JsonText(c, "qq"));
        shell::SetWide(r.BZ, JsonText(c, "remark"));
    }
    return true;
}

}  // namespace

void PublicBook::AddGroup(int32_t userId, const QString& code, const QString& name, const QString& remark)
{
    // Groups come before the contacts.
    qsizetype at = 0;
    // Skips the leading group rows, so groups keep the order they were added in even when contacts
    // are already there: G1, C1 plus G2 becomes G1, G2, C1.
    while (at < rows.size() && rows.at(at).UserType[0] == u'0')
        ++at;
    GAddressRecord r = Row(userId, u"0", code, name);
    shell::SetWide(r.BZ, remark);
    rows.insert(at, r);
}

void PublicBook::AddContact(int32_t userId, const QString& group, const QString& name, const QString& mobile)
{
    GAddressRecord r = Row(userId, u"1", group, name);
    shell::SetWide(r.Mobile, mobile);
    rows.append(r);
}

// The type test keeps a contact with the same UserID from being taken for the group. The pointer
// leads into rows and is good only until rows changes.
const GAddressRecord* PublicBook::FindGroup(int32_t userId) const
{
    for (const GAddressRecord& r : rows) {
        if (r.UserID == userId && r.UserType[0] == u'0')
            return &r;
    }
    return nullptr;
}

QList<GAddressRecord> PublicBook::VisibleTo(int32_t groupUserId) const
{
    if (groupUserId <= 0)
        return rows;
    const GAddressRecord* group = FindGroup(groupUserId);
    // A group id that is not in the book shows nothing, rather than falling back to the whole
    // book.
    if (!group)
        return {};
    const QString code = shell::GetWide(group->GroupID);
    QList<GAddressRecord> seen;
    for (const GAddressRecord& r : rows) {
        // A child's code is its parent's code plus more characters, and a contact carries the code
        // of its group, so one prefix test covers the whole subtree. For the code "(" the rows
        // with "(" and "(A" are seen, those with ")" are not.
        if (shell::GetWide(r.GroupID).startsWith(code))
            seen.append(r);
    }
    return seen;
}

PublicBook GeneratePublicBook(int groups, int contacts)
{
    PublicBook book;
    book.rows.reserve(groups + contacts);
    static const char16_t kCodes[] = u"()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int codes = int(std::size(kCodes)) - 1;
    // Each group gets a one-character code of its own, so there can be at most as many groups as
    // kCodes has characters, 51 without the terminator. A negative count becomes 0.
    groups = std::clamp(groups, 0, codes);
    for (int g = 0; g < groups; ++g)
        book.AddGroup(1 + g, QString(QChar(kCodes[g])), QStringLiteral("分组%1").arg(g + 1));
    for (int i = 0; i < contacts; ++i) {
        // Contacts are dealt out in turn: with 3 groups, contacts 0 to 3 go to groups 1, 2, 3 and
        // 1. Without groups the code stays empty, which also avoids the modulo by zero.
        const QString code = groups ? QString(QChar(kCodes[i % groups])) : QString();
        // Contact ids start at 100000, far above the group ids 1 to 51, so the two cannot collide.
        // The mobile pads i to 8 digits: i = 7 gives 13900000007.
        book.AddContact(100000 + i, code, QStringLiteral("客户%1").arg(i + 1),
                        QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        GAddressRecord& r = book.rows.last();
        shell::SetWide(r.NickName, QStringLiteral("昵称%1").arg(i % 1000));
        shell::SetWide(r.Sex, i % 2 ? u"女" : u"男");
        // The day stays within 1 to 28, so it exists in every month: i = 30 gives year 1990, month
        // 7, day 3. The weekday field is left 0.
        r.Birthday = SYSTEMTIME{uint16_t(1960 + i % 40), uint16_t(1 + i % 12), 0, uint16_t(1 + i % 28), 0, 0, 0, 0};
        shell::SetWide(r.LTD, QStringLiteral("某某科技有限公司第%1分公司").arg(i % 50));
        shell::SetWide(r.Job, u"销售经理");
        shell::SetWide(r.Addr, QStringLiteral("北京市海淀区中关村大街%1号").arg(i % 300));
        shell::SetWide(r.Tel, QStringLiteral("010-6%1").arg(i % 10000000, 7, 10, QLatin1Char('0')));
        shell::SetWide(r.Email, QStringLiteral("user%1@example.com").arg(i));
        shell::SetWide(r.BZ, QStringLiteral("备注%1").arg(i));
    }
    return book;
}

std::optional<PublicBookDirectory> PublicBookDirectory::FromJson(const QByteArray& json, QString* error)
{
    // ReadBook writes its error text without a null test, so it gets this local string; `error`
    // itself may be null.
    QString why;
    auto fail = [&](const QString& text) -> std::optional<PublicBookDirectory> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    const std::optional<QJsonArray> enterprises = EnterprisesOf(json, error);
    if (!enterprises)
        return std::nullopt;
    PublicBookDirectory directory;
    for (const QJsonValue& ev : *enterprises) {
        const QJsonObject eo = ev.toObject();
        const int32_t corpId = eo.value(QLatin1String("corpId")).toInt();
        PublicBook book;
        if (eo.value(QLatin1String("publicBook")).isObject()
            && !ReadBook(eo.value(QLatin1String("publicBook")).toObject(), book, &why))
            return fail(QStringLiteral("enterprise %1: %2").arg(corpId).arg(why));
        // An enterprise without a "publicBook" object still gets an empty book, so Book() finds it
        // and rows can be added later.
        directory.SetBook(corpId, std::move(book));
        for (const QJsonValue& av : eo.value(QLatin1String("accounts")).toArray()) {
            const QJsonObject ao = av.toObject();
            const int32_t group = ao.value(QLatin1String("publicGroup")).toInt(0);
            // Accounts without a positive "publicGroup" get no entry, and AccountGroup then
            // returns 0 for the whole book. Whether the group exists is checked only when the
            // account downloads.
            if (group > 0)
                directory.SetAccountGroup(ao.value(QLatin1String("userId")).toInt(), group);
        }
    }
    return directory;
}

std::optional<PublicBookDirectory> PublicBookDirectory::Load(const QString& path, QString* error)
{
    const std::optional<QByteArray> json = ReadDataFile(path, error);
    return json ? FromJson(*json, error) : std::nullopt;
}

void PublicBookDirectory::SetBook(int32_t corpId, PublicBook book)
{
    m_books[corpId] = std::move(book);
}

// The pointer leads into the map's own node, so it stays valid when books of other enterprises are
// added, and changes made through it show in the next download.
PublicBook* PublicBookDirectory::Book(int32_t corpId)
{
    auto it = m_books.find(corpId);
    return it == m_books.end() ? nullptr : &it->second;
}

void PublicBookDirectory::SetAccountGroup(int32_t userId, int32_t groupUserId)
{
    m_accountGroups[userId] = groupUserId;
}

int32_t PublicBookDirectory::AccountGroup(int32_t userId) const
{
    auto it = m_accountGroups.find(userId);
    return it == m_accountGroups.end() ? 0 : it->second;
}

QList<QByteArray> PublicBookDirectory::AnswerSync(QByteArrayView requestBody, uint32_t userId)
{
    using namespace postlogin;
    if (requestBody.size() < qsizetype(sizeof(PublicBookSyncRequest)))
        return {};
    PublicBookSyncRequest request;
    // Copied out rather than cast, since the body's bytes need not be aligned for the struct.
    std::memcpy(&request, requestBody.data(), sizeof request);
    PublicBook* book = Book(request.CorpID);
    // Noted before any of the early answers below, so a migration request or an unknown enterprise
    // counts too. The latest request replaces the earlier enterprise.
    m_userCorps[userId] = request.CorpID;
    if (request.Mode == kPublicBookMigrate) {
        if (book)
            book->migrationNeeded = false;
        return {MakePublicBookResult(kMigrationDone)};
    }
    // Stays in force for each download until a migration request clears the flag above.
    if (book && book->migrationNeeded)
        return {MakePublicBookResult(kMigrationNeeded)};
    const int32_t groupId = AccountGroup(static_cast<int32_t>(userId));
    const GAddressRecord* group = book && groupId > 0 ? book->FindGroup(groupId) : nullptr;
    // Also reached when a confined account names an enterprise without a book; only unconfined
    // accounts get the empty download there.
    if (groupId > 0 && !group)
        return {MakePublicBookResult(kAllowedGroupDeleted)};
    const QString code = group ? shell::GetWide(group->GroupID) : QString();
    const QList<GAddressRecord> rows = book ? book->VisibleTo(groupId) : QList<GAddressRecord>();
    const int size = book ? book->pieceSize : 1000;
    // Rounds up, with at least one piece so that an empty book is still answered. 2500 rows at
    // 1000 per piece give (2500 + 999) / 1000 = 3 pieces, the last with 500 rows.
    const int pieces = std::max<int>(1, int((rows.size() + size - 1) / size));
    QList<QByteArray> replies;
    replies.reserve(pieces);
    for (int p = 0; p < pieces; ++p) {
        const qsizetype from = qsizetype(p) * size;
        const qsizetype to = std::min<qsizetype>(rows.size(), from + size);
        // The rows lie behind each other as they go on the wire: the piece copies them once,
        // straight out of `rows`, which holds them until the loop ends.
        static_assert(std::is_trivially_copyable_v<GAddressRecord>);
        const QByteArray records = QByteArray::fromRawData(reinterpret_cast<const char*>(rows.constData() + from),
                                                           (to - from) * kGAddressRecordSize);
        // Pieces are numbered from 1, and each repeats the total and the confining group, which is
        // 0 with an empty code for the whole book.
        replies.append(MakePublicBookPiece(p + 1, pieces, group ? groupId : 0, code, records));
    }
    return replies;
}

int32_t PublicBookDirectory::CorpOfUser(uint32_t userId) const
{
    const auto it = m_userCorps.find(userId);
    return it == m_userCorps.end() ? 0 : it->second;
}

void InstallPublicBook(StandIn& server, std::shared_ptr<PublicBookDirectory> books)
{
    server.SetHandler(CMD_SYNC_PUBLIC_BOOK, [books](StandIn&, const Request& request) {
        QList<Reply> replies;
        for (QByteArray& body : books->AnswerSync(request.body, request.head.UserId))
            replies.append(Reply::Packet(CMD_SYNC_PUBLIC_BOOK, std::move(body)));
        return replies;
    });
}

}  // namespace standin
