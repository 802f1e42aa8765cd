#pragma once
// What the personal book's commands need beneath their windows: the number-region refresh
// request and reply (2133), the requests that rename and delete an account or public group
// through the server (35, 36, 46, 47), the copy of a public group into the personal book and
// the group texts of the personal book.
#include "shell/groups/GroupRecord.h"
#include "shell/sendlist/RecipientRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;
class QObject;

namespace perbook {

// ---- 2133: the regions of the contacts' mobile numbers, at most 100 numbers a request.
inline constexpr int kRegionBatch = 100;
inline constexpr int kRegionHeadSize = 148;
inline constexpr int kRegionReplyHeadSize = 152;
inline constexpr int kRegionEntrySize = 264;
struct RegionEntry {
    int32_t userId = 0;
    QString mobile;   // at most 31 characters
    QString region;   // at most 95 characters
};
QByteArray MakeRegionRequest(int32_t corpId, int32_t userId, int32_t done, int32_t total,
                             const QList<RegionEntry>& entries);
struct RegionReply {
    int32_t result = 0;   // 0: failure
    int32_t done = 0;
    int32_t total = 0;
    QList<RegionEntry> entries;
};
// Nothing when the body is shorter than its head, or its count is negative or more than the
// body holds.
std::optional<RegionReply> ParseRegionReply(QByteArrayView body);
// The reply as the platform sends it (the stand-in's).
QByteArray MakeRegionReply(int32_t result, int32_t done, int32_t total, const QList<RegionEntry>& entries);
// The request's fields as the platform reads them.
struct RegionRequest {
    int32_t corpId = 0, userId = 0, done = 0, total = 0;
    QList<RegionEntry> entries;
};
std::optional<RegionRequest> ParseRegionRequest(QByteArrayView body);

// ---- Group renames and deletes through the server; `node` is the tree node's handle.
inline constexpr int kUserGroupModifySize = 228;
inline constexpr int kUserGroupDeleteSize = 48;
inline constexpr int kPublicGroupModifySize = 484;
inline constexpr int kPublicGroupDeleteSize = 304;
QByteArray MakeUserGroupModifyRequest(int32_t corpId, uint32_t node, const GroupRecord& group);
QByteArray MakeUserGroupDeleteRequest(int32_t corpId, uint32_t node, int32_t userId, const QString& code);
// A public group's creator is not sent.
QByteArray MakePublicGroupModifyRequest(int32_t corpId, uint32_t node, GroupRecord group);
QByteArray MakePublicGroupDeleteRequest(int32_t corpId, uint32_t node, int32_t userId, const QString& code);

// ---- Copy of a public group into the personal book.
inline constexpr int kMaxGroupNameChars = 15;
inline const QString kDownloadQuestion = QStringLiteral("需要下载的通迅录共有%1条记录，是否继续？");
inline const QString kDownloadDone = QStringLiteral("下载公用通讯录成功，共下载%1条记录到私人通讯录！");
// The name followed by n, the name cut so that both fit a group name.
QString NumberedName(const QString& name, int n);
// The name a copied group gets among the personal top-level groups: the name itself when no
// top-level group begins with it, else the first of name1 … name99 that none bears exactly.
QString DownloadName(CAdoConnection& db, const QString& name);
struct DownloadResult {
    bool stopped = false;   // refused (the book's top is full) or the user said No: nothing written
    int count = 0;          // rows written below the new group
    int32_t newUserId = 0;
    QString newCode;
};
// Copies the public group with this UserID, its groups and contacts, into a new top-level
// group of the personal book, all in one transaction. `ask` gets the number of rows below the
// group and says whether to go on.
DownloadResult DownloadPublicGroup(CAdoConnection& db, int32_t publicUserId, const std::function<bool(int)>& ask,
                                   QObject* promptParent);

// ---- Group texts: the remark of a personal group is the SMS text of its contacts.
// The scope is the group with `userId` and its subtree, or the whole book for `wholeBook`.
// Nothing when the group row is missing (nothing is then done).
std::optional<QString> GroupTextScope(CAdoConnection& db, bool wholeBook, int32_t userId);
// Empties the texts of every group in the scope; false when the statement fails.
bool ClearGroupTexts(CAdoConnection& db, const QString& code);
// "name\r\ntext\r\n" for every group of the scope whose trimmed text is longer than 2 characters.
QString GroupTextSummary(CAdoConnection& db, const QString& code);
// Every contact of the scope with a mobile number and a group above it (at any height) that
// has a text: that nearest group's text, as stored, as its memo. Each group's text is read once.
std::vector<RecipientRecord> GroupTextRecipients(CAdoConnection& db, const QString& code);

}  // namespace perbook
