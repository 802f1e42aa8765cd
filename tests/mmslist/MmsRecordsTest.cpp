// What the platform receives from an MMS run: the blob chunks, the task request, the batch
// sizes and captions, and which numbers typed or pasted text yields.
#include "faxmms/mms/MmsRecords.h"

#include "platform/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace faxmms;

namespace {

// Copies four bytes out with memcpy, so a field may sit at any offset without alignment trouble.
// Nothing checks the bounds: the caller must know that at + 4 lies inside the array.
int32_t I32At(const QByteArray& b, qsizetype at)
{
    int32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// The length counts characters, not bytes. In a task entry the 64-character name at +4 runs to
// +132, two bytes a character.
QString WideAt(const QByteArray& b, qsizetype at, size_t chars)
{
    return platform::ReadWide(b.constData() + at, chars);
}

}  // namespace

TEST(MmsUpload, BlobGoesInChunksOf30720WithOffsetsAndCaptions)
{
    QByteArray blob(100000, Qt::Uninitialized);
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 7 + 3);
    int64_t offset = 0;
    QByteArray reassembled;
    QStringList captions;
    std::vector<int> lengths;
    // MmsUploadChunk moves offset forward itself and returns an empty array once the blob is used
    // up, which ends the loop.
    for (QByteArray chunk; !(chunk = MmsUploadChunk(11, 22, 5001, blob, &offset, 3)).isEmpty();) {
        // A fatal check, because everything read below relies on a header of 152 bytes followed by
        // exactly the stated data length.
        ASSERT_EQ(chunk.size(), 152 + I32At(chunk, 20));
        EXPECT_EQ(I32At(chunk, 0), 11);
        EXPECT_EQ(I32At(chunk, 4), 22);
        EXPECT_EQ(I32At(chunk, 8), 5001);
        EXPECT_EQ(I32At(chunk, 12), 100000);
        // offset has already been advanced here, so the field holds the end of the chunk: 30720 in
        // the first one, not 0.
        EXPECT_EQ(I32At(chunk, 16), offset);
        EXPECT_EQ(I32At(chunk, 24), 3);
        // 28 + 124 = 152, so the rest of the header up to the data must be zero.
        EXPECT_EQ(chunk.mid(28, 124), QByteArray(124, '\0'));
        lengths.push_back(I32At(chunk, 20));
        reassembled += chunk.mid(152);
        captions << MmsUploadCaption(offset, blob.size());
    }
    // Three full chunks make 92160 bytes, which leaves 7840 of the 100000.
    EXPECT_EQ(lengths, (std::vector<int>{30720, 30720, 30720, 7840}));
    EXPECT_EQ(reassembled, blob);
    EXPECT_EQ(captions, (QStringList{"上传附件30.72%...", "上传附件61.44%...", "上传附件92.16%...",
                                     "上传附件100.00%..."}));
}

TEST(MmsUpload, BatchSizeByLevel)
{
    // A level below zero gives the same single-recipient batch as level 0.
    const std::pair<int, int> cases[] = {{-1, 1}, {0, 1}, {1, 10}, {2, 20}, {3, 40}, {7, 120}};
    for (auto [level, size] : cases)
        EXPECT_EQ(MmsBatchSize(level), size) << level;
}

// Entry kinds repeat 0, 1, 2 along the rows, giving 34 plain numbers, 33 file groups counted as
// 250 and 33 public groups counted as 12. The total field must then be 34 + 8250 + 396 = 8680.
TEST(MmsTask, HundredRowsOfThreeKindsInOneRequest)
{
    std::vector<MmsTaskRow> rows;
    for (int i = 0; i < 100; ++i) {
        if (i % 3 == 0)
            rows.push_back({QStringLiteral("张三%1").arg(i), {}, QStringLiteral("138%1").arg(i, 8, 10, QChar('0')), {}, {}});
        else if (i % 3 == 1)
            rows.push_back({QStringLiteral("文件%1").arg(i), kTaskGroupNickName, QStringLiteral("250"), kNumberFileGroup,
                            QStringLiteral("7%1").arg(i)});
        else
            rows.push_back({QStringLiteral("组%1").arg(i), kTaskGroupNickName, QStringLiteral("12人"), kPublicBookSource,
                            QStringLiteral("G%1").arg(i)});
    }
    MmsTaskParams p;
    p.corp = 3;
    p.user = 4;
    p.fileId = 900;
    p.mmsSize = 4321;
    p.title = QStringLiteral("彩信标题");
    p.needsApproval = true;
    const QByteArray body = BuildMmsTaskRequest(p, rows);
    // A 620-byte header and 100 entries of 248 bytes.
    ASSERT_EQ(body.size(), 25420);
    EXPECT_EQ(I32At(body, 0), 3);
    EXPECT_EQ(I32At(body, 4), 4);
    EXPECT_EQ(WideAt(body, 12, 128), QStringLiteral("彩信标题"));
    EXPECT_EQ(I32At(body, 268), 900);
    EXPECT_EQ(I32At(body, 272), 4321);
    EXPECT_EQ(I32At(body, 292), 100);
    EXPECT_EQ(I32At(body, 364), 1);
    int64_t total = 0;
    for (int i = 0; i < 100; ++i) {
        const qsizetype e = 620 + qsizetype(i) * 248;
        const int kind = i % 3;
        EXPECT_EQ(I32At(body, e), kind) << i;
        EXPECT_EQ(WideAt(body, e + 4, 64), rows[size_t(i)].name);
        // For a group this field carries the memo, its id; the number column goes into the count
        // at +180 instead.
        EXPECT_EQ(WideAt(body, e + 132, 24), kind == 0 ? rows[size_t(i)].number : rows[size_t(i)].memo) << i;
        const int count = I32At(body, e + 180);
        EXPECT_EQ(count, kind == 0 ? 1 : kind == 1 ? 250 : 12) << i;
        total += count;
    }
    EXPECT_EQ(I32At(body, 8), total);
    p.needsApproval = false;
    EXPECT_EQ(I32At(BuildMmsTaskRequest(p, rows), 364), 0);
}

TEST(MmsTask, GroupCountIsOnlyTheLeadingIntegerAndFieldsAreCut)
{
    const std::vector<MmsTaskRow> rows{
        {QString(80, QChar('n')), kTaskGroupNickName, QStringLiteral("-5"), kNumberFileGroup, QString(40, QChar('9'))},
        {QStringLiteral("x"), kTaskGroupNickName, QStringLiteral("abc"), kPublicBookSource, QStringLiteral("1")},
        // a task nickname with an unknown group is an ordinary number
        {QStringLiteral("y"), kTaskGroupNickName, QStringLiteral("13800138000"), QStringLiteral("朋友"), QStringLiteral("m")},
    };
    const QByteArray body = BuildMmsTaskRequest({}, rows);
    // 80 characters are cut to 63, one less than the field's 64; the 40-digit memo is likewise cut
    // to 23 of 24.
    EXPECT_EQ(WideAt(body, 620 + 4, 64), QString(63, QChar('n')));
    EXPECT_EQ(WideAt(body, 620 + 132, 24), QString(23, QChar('9')));
    EXPECT_EQ(I32At(body, 620 + 180), 0);
    EXPECT_EQ(I32At(body, 620 + 248 + 180), 0);
    EXPECT_EQ(I32At(body, 620 + 496), 0);
    EXPECT_EQ(WideAt(body, 620 + 496 + 132, 24), QStringLiteral("13800138000"));
    // The two groups count 0 ("-5" and "abc" give no positive count), and the ordinary number
    // counts 1.
    EXPECT_EQ(I32At(body, 8), 1);
}

TEST(MmsNumbers, RunsOfEightToSixteenDigits)
{
    // Length is judged on the whole run: 17 digits yield nothing rather than their first 16, and
    // spaces split a number into runs that are too short. Full-width digits come out as ASCII, and
    // the 86 after a plus sign is dropped.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("13800138000;13900139000"), {"13800138000", "13900139000"}},
        {QStringLiteral("138 0013 8000"), {}},
        {QStringLiteral("１３８００１３８０００"), {"13800138000"}},
        {QStringLiteral("+8613800138000"), {"13800138000"}},
        {QStringLiteral("1234567"), {}},                     // 7 digits
        {QStringLiteral("12345678901234567"), {}},           // 17 digits
        {QStringLiteral("a02112345678b"), {"02112345678"}},  // ended by letters, fixed line kept
        {QString(), {}},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(ScanNumbers(text), want) << text.toStdString();
}
