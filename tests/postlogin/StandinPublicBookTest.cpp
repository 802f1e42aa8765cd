// The stand-in's public books: what a download sends to whom.
#include "TestEnv.h"
#include "shell/WideField.h"
#include "shell/postlogin/PublicBook.h"
#include "standin/StandinPublicBook.h"

#include <gtest/gtest.h>

using namespace postlogin;
using standin::PublicBookDirectory;

namespace {

// Enterprise 100000 has seven rows (three groups, four contacts) in pieces of two. A group's place
// in the tree is its code: "((" starts with "(" and so lies beneath it, while contact 104 has an
// empty group. Account 1001 has no publicGroup, 1002 is tied to group 11, and 1003 to 99, which no
// group here has.
const QByteArray kData = R"json({"enterprises": [
  {"corpId": 100000,
   "publicBook": {"pieceSize": 2,
     "groups": [{"userId": 11, "code": "(", "name": "销售部"}, {"userId": 12, "code": "((", "name": "华北区"},
                {"userId": 13, "code": ")", "name": "技术部"}],
     "contacts": [{"userId": 101, "group": "(", "name": "张三", "mobile": "13800000001", "sex": "男",
                   "birthday": "1990-02-28", "company": "某公司", "remark": "老客户"},
                  {"userId": 102, "group": "((", "name": "李四", "mobile": "13800000002"},
                  {"userId": 103, "group": ")", "name": "王五", "mobile": "13800000003"},
                  {"userId": 104, "group": "", "name": "赵六", "mobile": "13800000004"}]},
   "accounts": [{"userId": 1001}, {"userId": 1002, "publicGroup": 11}, {"userId": 1003, "publicGroup": 99}]},
  {"corpId": 200000, "publicBook": {"migrationNeeded": true}}]})json";

// Sums up one answer: userIds and done grow in arrival order across the pieces, while the other
// fields keep the value from the last reply that set them. A result of 0 is also the default, so
// it alone does not show that a piece arrived.
struct Download {
    QList<int> userIds;
    QList<int> done;
    int total = 0;
    int allowedId = 0;
    QString allowedCode;
    int result = 0;
};

Download Read(const QList<QByteArray>& replies)
{
    Download d;
    for (const QByteArray& body : replies) {
        const auto piece = ParsePublicBookPiece(body);
        EXPECT_TRUE(piece);
        // EXPECT_TRUE records a failure but does not leave the function, so an unparsed reply must
        // be skipped before it is dereferenced.
        if (!piece)
            continue;
        // A result reply carries its code in count and no records, so it adds nothing to done or
        // userIds.
        if (piece->isResult) {
            d.result = piece->count;
            continue;
        }
        EXPECT_FALSE(piece->shortBody);
        d.done.append(piece->piecesDone);
        d.total = piece->piecesTotal;
        d.allowedId = piece->allowedGroupUserId;
        d.allowedCode = piece->allowedGroupCode;
        for (int i = 0; i < piece->recordCount; ++i)
            d.userIds.append(RecordAt(*piece, i).UserID);
    }
    return d;
}

}  // namespace

TEST(StandinPublicBook, WholeBookInPiecesGroupsFirst)
{
    auto books = PublicBookDirectory::FromJson(kData);
    ASSERT_TRUE(books);
    const Download d = Read(books->AnswerSync(MakePublicBookSyncRequest(100000, kPublicBookDownload), 1001));
    EXPECT_EQ(d.userIds, (QList<int>{11, 12, 13, 101, 102, 103, 104}));
    // Seven rows at two per piece make four pieces: 11 and 12, 13 and 101, 102 and 103, then 104
    // alone.
    EXPECT_EQ(d.done, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(d.total, 4);
    EXPECT_EQ(d.allowedId, 0);
    EXPECT_EQ(d.allowedCode, QString());

    // The contact's fields travel in the record.
    const QList<QByteArray> replies = books->AnswerSync(MakePublicBookSyncRequest(100000, kPublicBookDownload), 1001);
    // The second piece holds group 13 and then contact 101, so groups and contacts can share a
    // piece and 101 is record 1.
    const auto piece = ParsePublicBookPiece(replies.at(1));
    ASSERT_EQ(piece->recordCount, 2);
    const GAddressRecord zhang = RecordAt(*piece, 1);
    EXPECT_EQ(zhang.UserID, 101);
    EXPECT_EQ(shell::GetWide(zhang.Sex), QStringLiteral("男"));
    EXPECT_EQ(shell::GetWide(zhang.LTD), QStringLiteral("某公司"));
    EXPECT_EQ(shell::GetWide(zhang.BZ), QStringLiteral("老客户"));
    EXPECT_EQ(zhang.Birthday.wYear, 1990);
    EXPECT_EQ(zhang.Birthday.wMonth, 2);
    EXPECT_EQ(zhang.Birthday.wDay, 28);
}

TEST(StandinPublicBook, ConfinedAccountsAndMigration)
{
    auto books = PublicBookDirectory::FromJson(kData);
    ASSERT_TRUE(books);
    // Confined to 销售部: its row and its subtree, with the group's number and code.
    const Download confined = Read(books->AnswerSync(MakePublicBookSyncRequest(100000, 0), 1002));
    // Codes starting with "(" take in groups 11 and 12 and their contacts 101 and 102; group 13,
    // its contact 103 and the ungrouped 104 stay out.
    EXPECT_EQ(confined.userIds, (QList<int>{11, 12, 101, 102}));
    EXPECT_EQ(confined.allowedId, 11);
    EXPECT_EQ(confined.allowedCode, QStringLiteral("("));
    // Confined to a group that is gone.
    EXPECT_EQ(Read(books->AnswerSync(MakePublicBookSyncRequest(100000, 0), 1003)).result, kAllowedGroupDeleted);
    // An enterprise whose book must move first, until it is moved.
    EXPECT_EQ(Read(books->AnswerSync(MakePublicBookSyncRequest(200000, 0), 1)).result, kMigrationNeeded);
    // The directory remembers this request, so the order of the three calls matters: the same
    // request with 0 gets kMigrationNeeded before it and a book after it.
    EXPECT_EQ(Read(books->AnswerSync(MakePublicBookSyncRequest(200000, 1), 1)).result, kMigrationDone);
    const Download empty = Read(books->AnswerSync(MakePublicBookSyncRequest(200000, 0), 1));
    EXPECT_EQ(empty.result, 0);
    // An empty book still arrives as one piece without records, which tells it apart from no
    // answer at all.
    EXPECT_EQ(empty.done, (QList<int>{1}));
    EXPECT_TRUE(empty.userIds.isEmpty());
    // A short request gets nothing.
    EXPECT_TRUE(books->AnswerSync(MakePublicBookSyncRequest(100000, 0).left(100), 1001).isEmpty());
}

TEST(StandinPublicBook, BadDataIsRefused)
{
    QString error;
    // Well-formed JSON is not enough: the root here is an array, not an object with enterprises.
    EXPECT_FALSE(PublicBookDirectory::FromJson("[]", &error));
    EXPECT_FALSE(PublicBookDirectory::FromJson(R"({"enterprises": [{"corpId": 1, "publicBook": {"groups": [{"userId": 1}]}}]})", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("code")));
    EXPECT_FALSE(PublicBookDirectory::FromJson(R"({"enterprises": [{"corpId": 1, "publicBook": {"pieceSize": 0}}]})", &error));
}
