// The white list's requests as the server receives them, its reply readers and the set of
// imported numbers.
#include "groups/GroupTestUtil.h"
#include "support/BodyFields.h"

#include "platform/RecordBytes.h"
#include "services/whitelist/WhiteList.h"

#include <cstring>

namespace {

using testbody::Int;

// Builds request bodies and feeds hand-made replies to the readers, checking fields at fixed byte
// offsets so that a shifted field fails here. Wide and Int pick values out of a body, after the
// test has asserted its size. The last two tests take imported numbers from raw text through
// cleaning into UploadSet, the sorted set from which upload batches are cut.
QString Wide(const QByteArray& body, qsizetype at, int chars)
{
    return platform::ReadWide(body.constData() + at, size_t(chars));
}

TEST(WhiteList, RequestsCarryTheirFieldsAtTheirOffsets)
{
    // The number field is 32 characters of two bytes, so it runs from 12 to 76, and the 128 zero
    // bytes after it bring the body to 204.
    const QByteArray query = whitelist::MakeQueryRequest(100000, 1001, 1, QStringLiteral("13800138000"));
    ASSERT_EQ(query.size(), 204);
    EXPECT_EQ(Int(query, 0), 1);
    EXPECT_EQ(Int(query, 4), 100000);
    EXPECT_EQ(Int(query, 8), 1001);
    EXPECT_EQ(Wide(query, 12, 32), QStringLiteral("13800138000"));
    EXPECT_EQ(query.mid(76), QByteArray(128, '\0'));

    // One more integer than the query moves the number to 16, so it ends at 80 and the body at
    // 208.
    const QByteArray edit = whitelist::MakeEditRequest(100000, 1001, whitelist::EDIT_DELETE, 77, QStringLiteral("13900139000"));
    ASSERT_EQ(edit.size(), 208);
    EXPECT_EQ(Int(edit, 8), 1);
    EXPECT_EQ(Int(edit, 12), 77);
    EXPECT_EQ(Wide(edit, 16, 32), QStringLiteral("13900139000"));
    EXPECT_EQ(edit.mid(80), QByteArray(128, '\0'));

    // A batch from the middle of the set: the numbers at first..first+n-1 in ascending order,
    // each zero-terminated in its 32-byte slot.
    whitelist::UploadSet set;
    // Added from 9 down to 0, so the ascending slots below can only come from the set's own
    // ordering.
    for (int i = 9; i >= 0; --i)
        set.Add(QStringLiteral("1380000000%1").arg(i), nullptr);
    const QByteArray upload = whitelist::MakeUploadRequest(100000, 1001, true, 10, 4, 3, set);
    ASSERT_EQ(upload.size(), 152 + 3 * 32);
    EXPECT_EQ(Int(upload, 8), 1);
    EXPECT_EQ(Int(upload, 12), 10);
    EXPECT_EQ(Int(upload, 16), 4);
    EXPECT_EQ(Int(upload, 20), 3);
    EXPECT_EQ(upload.mid(24, 128), QByteArray(128, '\0'));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Wide(upload, 152 + 32 * i, 16), QStringLiteral("1380000000%1").arg(4 + i));
        // Eleven digits fill 22 of the slot's 32 bytes; the other 10 must be zero, not leftovers.
        EXPECT_EQ(upload.mid(152 + 32 * i + 22, 10), QByteArray(10, '\0'));
    }
}

TEST(WhiteList, RepliesAreReadOnlyWhenTheyHoldEveryFieldRead)
{
    QByteArray query(308, '\0');
    // Integers are little-endian, so these bytes at offset 92 read as 5.
    std::memcpy(query.data() + 92, "\x05\0\0\0", 4);
    EXPECT_EQ(whitelist::ReadQueryReply(query)->RecordKey, 5);
    // The reader needs 180 bytes, not the full 308: one byte less is refused.
    EXPECT_TRUE(whitelist::ReadQueryReply(query.left(180)));
    EXPECT_FALSE(whitelist::ReadQueryReply(query.left(179)));
    EXPECT_TRUE(whitelist::ReadEditReply(QByteArray(100, '\0')));
    EXPECT_FALSE(whitelist::ReadEditReply(QByteArray(99, '\0')));
    QByteArray upload(32, '\0');
    std::memcpy(upload.data() + 16, "\x80\0\0\0", 4);
    // The refused count is the last field, at 28 to 31, so cutting a single byte must make the
    // reader refuse the reply.
    std::memcpy(upload.data() + 28, "\x02\0\0\0", 4);
    EXPECT_EQ(whitelist::ReadUploadReply(upload)->next, 128);
    EXPECT_EQ(whitelist::ReadUploadReply(upload)->refused, 2);
    EXPECT_FALSE(whitelist::ReadUploadReply(upload.left(31)));
}

TEST(WhiteList, ImportedNumbersAreCleanedNormalisedAndChecked)
{
    // An empty expected string means the number is rejected.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" 138 0013\t8000\r\n"), QStringLiteral("13800138000")},
        {QStringLiteral("'13800138000\""), QStringLiteral("13800138000")},
        {QStringLiteral("+8613800138000"), QStringLiteral("13800138000")},
        {QStringLiteral("01088886666"), QStringLiteral("01088886666")},
        {QStringLiteral("1380013800"), QString()},          // a mobile prefix needs 11 digits
        {QStringLiteral("13800l38000"), QString()},
        {QStringLiteral(" \t"), QString()},                 // nothing left
        {QStringLiteral("1234567890123456"), QString()},    // longer than the upload's slot
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(whitelist::CleanImportedNumber(raw), expected) << raw.toStdString();
}

TEST(WhiteList, TheSetKeepsDistinctNumbersAscendingAndFiltersEnabledBlacklistRows)
{
    grouptest::Books books;
    ASSERT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("Back")))));
    ASSERT_TRUE(books.Run(QStringLiteral("insert into Back (Status, Mobile, BZ) values (1, '13900000001', ''), "
                                         "(0, '13900000002', '')")));
    whitelist::UploadSet set;
    EXPECT_TRUE(set.Add(u"13900000003", &books.db));
    EXPECT_FALSE(set.Add(u"13900000001", &books.db));   // enabled entry: left out
    EXPECT_TRUE(set.Add(u"13900000002", &books.db));    // disabled entry: taken
    // Cleaning comes before the comparison, so the spaces do not make this a new number.
    EXPECT_FALSE(set.Add(u" 1390000 0003", &books.db)); // the same number again
    // The number refused above is accepted now: a refusal leaves no trace in the set.
    EXPECT_TRUE(set.Add(u"13900000001", nullptr));      // no filter
    EXPECT_FALSE(set.Add(u"x", nullptr));
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set.At(0), QStringLiteral("13900000001"));
    EXPECT_EQ(set.At(2), QStringLiteral("13900000003"));
}

}  // namespace
