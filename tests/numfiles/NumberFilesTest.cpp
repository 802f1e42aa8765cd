// Number-file requests as the server receives them, the readers of its replies, the page's
// record list and the upload cursor over a file's bytes.
#include "numfiles/NumberFiles.h"
#include "support/BodyFields.h"

#include "platform/RecordBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace numfiles;

namespace {

using testbody::Int;

// Writes v in the machine's byte order. memcpy is used because the offset need not be aligned for
// an int32_t. The body must already hold four bytes from `at`; nothing is grown or checked.
void PutInt(QByteArray* body, qsizetype at, int32_t v)
{
    std::memcpy(body->data() + at, &v, 4);
}

// A listing record with a fixed user and time; fields not set here stay zero. The third value of
// the time, between month and day, does not show in the page's text, so these numbers read as
// 2024.03.05 09:07.
_ANS_PLFile_SeeData File(int32_t id, int32_t status, int32_t count, const QString& description)
{
    auto f = platform::ZeroRecord<_ANS_PLFile_SeeData>();
    f.FileID = id;
    f.Status = status;
    f.Count = count;
    PRAVLEN_SET_WIDE(f, _ANS_PLFile_SeeData, Description, description);
    PRAVLEN_SET_WIDE(f, _ANS_PLFile_SeeData, User, QStringLiteral("张三"));
    f.UploadTime = {2024, 3, 0, 5, 9, 7, 30, 0};
    return f;
}

// The count is passed apart from the files, so a test can claim more or fewer records than the
// body holds.
QByteArray ListReply(const std::vector<_ANS_PLFile_SeeData>& files, int32_t count)
{
    QByteArray body(kReplyEntriesAt, '\0');
    PutInt(&body, 0, count);
    for (const auto& f : files)
        body += platform::RecordBytes(f);
    return body;
}

// Each entry is 136 bytes with the file ID at 0 and the row at 4, the same size and order as an
// entry of the delete request. The count is again free to disagree with the entries.
QByteArray DeleteReply(const std::vector<FileRef>& refs, int32_t count)
{
    QByteArray body(kReplyEntriesAt, '\0');
    PutInt(&body, 0, count);
    for (const FileRef& r : refs) {
        QByteArray e(136, '\0');
        PutInt(&e, 0, r.fileId);
        PutInt(&e, 4, r.row);
        body += e;
    }
    return body;
}

}  // namespace

TEST(NumberFiles, RequestsCarryTheirFieldsAtTheirOffsets)
{
    const QByteArray list = MakeListRequest(100000, 1001);
    ASSERT_EQ(list.size(), 136);
    EXPECT_EQ(Int(list, 0), 100000);
    EXPECT_EQ(Int(list, 4), 1001);
    EXPECT_EQ(list.mid(8), QByteArray(128, '\0'));

    // A 140-byte head carries the number of entries at 8. Entries of 136 bytes follow, so the
    // second one starts at 140 + 136 = 276 and its row lies at 280.
    const QByteArray del = MakeDeleteRequest({{7, 0}, {9, 2}});
    ASSERT_EQ(del.size(), 140 + 2 * 136);
    EXPECT_EQ(del.left(8), QByteArray(8, '\0'));
    EXPECT_EQ(Int(del, 8), 2);
    EXPECT_EQ(Int(del, 140), 7);
    EXPECT_EQ(Int(del, 144), 0);
    EXPECT_EQ(Int(del, 276), 9);
    EXPECT_EQ(Int(del, 280), 2);
    EXPECT_EQ((ReadDeleteRequest(del)), (std::vector<FileRef>{{7, 0}, {9, 2}}));

    // 31 characters, one more than a description may have: the last one, 多, must be cut off.
    const QString description = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十多");
    const QByteArray begin = MakeBeginRequest(100000, 1001, 12345, description);
    ASSERT_EQ(begin.size(), 272);
    EXPECT_EQ(Int(begin, 8), 0);
    EXPECT_EQ(Int(begin, 12), 12345);
    // The field is measured in UTF-16 units: 128 of them take 256 bytes, from 16 to the body's end
    // at 272.
    EXPECT_EQ(platform::ReadWide(begin.constData() + 16, 128), description.left(30));
}

TEST(NumberFiles, ListReplyKeepsOnlyTheRecordsTheBodyHolds)
{
    // The second file has status 0, so the status texts below cover a complete and an unfinished
    // file.
    const std::vector<_ANS_PLFile_SeeData> files{File(1, 1, 10, QStringLiteral("甲")), File(2, 0, 5, QStringLiteral("乙"))};
    // `count` is what the reply claims and `cut` the bytes taken off its end. A claim of 5 with
    // two records present gives 2, one missing byte makes the second record incomplete and gives
    // 1, and a negative count gives none.
    struct Case {
        int32_t count;
        qsizetype cut;
        size_t expected;
    } cases[] = {{2, 0, 2}, {0, 0, 0}, {5, 0, 2}, {2, 1, 1}, {-1, 0, 0}};
    for (const Case& c : cases) {
        QByteArray body = ListReply(files, c.count);
        body.chop(c.cut);
        const auto read = ReadListReply(body);
        ASSERT_TRUE(read) << c.count;
        EXPECT_EQ(read->size(), c.expected) << c.count << " " << c.cut;
    }
    // Three bytes cannot hold the count itself. That is a failed read, not an empty list, which
    // the cases above return as a value.
    EXPECT_FALSE(ReadListReply(QByteArray(3, '\0')));

    const auto read = *ReadListReply(ListReply(files, 2));
    EXPECT_EQ(DescriptionOf(read[1]), QStringLiteral("乙"));
    EXPECT_EQ(StatusText(read[0]), QStringLiteral("正常"));
    EXPECT_EQ(StatusText(read[1]), QStringLiteral("未完成"));
    EXPECT_EQ(UploadTimeText(read[0]), QStringLiteral("2024.03.05 09:07"));
    EXPECT_EQ(PRAVLEN_WIDE(read[0], _ANS_PLFile_SeeData, User), QStringLiteral("张三"));
}

TEST(NumberFiles, DeleteReplyRemovesAcceptedRowsAndReportsARefusal)
{
    NumberFileList list;
    list.Reset({File(1, 1, 1, QStringLiteral("a")), File(2, 1, 1, QStringLiteral("b")), File(3, 1, 1, QStringLiteral("c")),
                File(4, 1, 1, QStringLiteral("d"))});
    // The page echoes row keys; here the echoed field names a place in the files as loaded.
    const std::vector<int32_t> shown{1, 2, 3, 4};
    // Turns an entry's row field into the ID of the file it was sent for. A row outside the list
    // gives 0, which matches no file here.
    const auto echoed = [&shown](int32_t r) { return r >= 0 && r < int(shown.size()) ? shown[size_t(r)] : 0; };
    std::vector<int32_t> removed;
    // The middle of three refused; a stale entry (row 3 now holds another file) passed over.
    const auto entries = ReadDeleteReply(DeleteReply({{1, 0}, {0, 1}, {3, 2}, {99, 3}}, 4));
    // The entry with file ID 0 is the refusal and makes the result true. The entry for 99 is
    // skipped because row 3 leads to file 4, so file 4 stays in the list.
    EXPECT_TRUE(list.ApplyDeleteReply(entries, echoed, &removed));
    // The accepted files come out with the later one first.
    EXPECT_EQ(removed, (std::vector<int32_t>{3, 1}));
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list.Files()[0].FileID, 2);
    EXPECT_EQ(list.Files()[1].FileID, 4);
    EXPECT_FALSE(list.IsDescriptionUsed(QStringLiteral("a")));
    EXPECT_TRUE(list.IsDescriptionUsed(QStringLiteral("b")));
    // Descriptions are compared with case. The optional second argument names a file to leave out,
    // so file 2 does not clash with its own "b".
    EXPECT_FALSE(list.IsDescriptionUsed(QStringLiteral("B")));
    EXPECT_FALSE(list.IsDescriptionUsed(QStringLiteral("b"), 2));

    // A count beyond the body is cut to the entries present.
    EXPECT_EQ(ReadDeleteReply(DeleteReply({{4, 1}}, 1000)).size(), 1u);
    // Row 3 leads to file 4 and the entry names file 4, so it is removed; with no refusal in the
    // reply the result is false, and file 2 alone is left.
    EXPECT_FALSE(list.ApplyDeleteReply(ReadDeleteReply(DeleteReply({{4, 3}}, 1)), echoed));
    EXPECT_EQ(list.Size(), 1);
}

TEST(NumberFiles, OnlyCompleteFilesWithNumbersBecomeTaskEntries)
{
    NumberFileList list;
    const QString longText = QStringLiteral("号码文件描述号码文件描述号码文件描述号码文件描述号码文件描述");
    list.Reset({File(11, 1, 200, longText), File(12, 0, 50, QStringLiteral("x")), File(13, 1, 0, QStringLiteral("y")),
                File(14, 1, 3, QStringLiteral("z"))});
    // The result follows the order asked for, not the list's order: 14 comes before 11. File 12 is
    // dropped for its status 0 and file 13 for its count of 0.
    const auto recipients = list.Recipients({14, 12, 13, 11});
    ASSERT_EQ(recipients.size(), 2u);
    const RecipientRecord& z = recipients[0];
    EXPECT_EQ(PRAVLEN_WIDE(z, RecipientRecord, Name), QStringLiteral("z"));
    EXPECT_EQ(PRAVLEN_WIDE(z, RecipientRecord, NickName), QStringLiteral("任务号码组"));
    // A task entry stands for a whole file, so the field for a phone number carries the file's
    // count as text.
    EXPECT_EQ(PRAVLEN_WIDE(z, RecipientRecord, Mobile), QStringLiteral("3"));
    EXPECT_EQ(PRAVLEN_WIDE(z, RecipientRecord, GroupID), QStringLiteral("号码文件"));
    EXPECT_EQ(PRAVLEN_WIDE(z, RecipientRecord, BZ), QStringLiteral("14"));
    // The description has 30 characters, and the name keeps the first 23.
    EXPECT_EQ(PRAVLEN_WIDE(recipients[1], RecipientRecord, Name), longText.left(23));
    EXPECT_TRUE(list.Recipients({12, 13}).empty());
}

TEST(NumberFiles, ReplyReadersTakeTheirFields)
{
    QByteArray begin(144, '\0');
    // The text starts at 4 and takes 68 UTF-16 units, 136 bytes, so the file ID follows at 140 and
    // the reply is 144 bytes long. One byte less is refused below.
    platform::WriteWide(begin.data() + 4, 68, QStringLiteral("空间不足"));
    PutInt(&begin, 140, -1);
    const auto b = ReadBeginReply(begin);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->fileId, -1);
    EXPECT_EQ(b->message, QStringLiteral("空间不足"));
    EXPECT_FALSE(ReadBeginReply(begin.left(143)));

    // A chunk reply is 24 bytes: the result at 0 and the offset the server wants next at 20.
    QByteArray chunk(24, '\0');
    PutInt(&chunk, 0, 1);
    PutInt(&chunk, 20, 51200);
    const auto c = ReadChunkReply(chunk);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->result, 1);
    EXPECT_EQ(c->nextOffset, 51200);
    EXPECT_FALSE(ReadChunkReply(chunk.left(23)));
}

TEST(NumberFiles, UploadCursorSendsChunksAtTheServersOffset)
{
    // Exactly two chunks long, so the end of the file falls on a chunk boundary. The pattern
    // repeats after 256 bytes, and 1000 is not a multiple of that, so a chunk taken from the wrong
    // one of these places would differ.
    QByteArray file(2 * kChunkBytes, '\0');
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(i * 7);
    UploadCursor cursor(file, 100000, 1001, 42);
    // The ID is set separately because the server hands it out in its reply to the begin request,
    // after the file's bytes are known.
    cursor.SetFileId(555);

    QByteArray request;
    ASSERT_EQ(cursor.NextChunk(&request), UploadCursor::Next::Chunk);
    // A chunk request has a 152-byte head: file ID at 8, file size at 12, offset at 16, chunk
    // length at 20 and the count of numbers at 24. The bytes of the file follow it.
    ASSERT_EQ(request.size(), 152 + kChunkBytes);
    EXPECT_EQ(Int(request, 0), 100000);
    EXPECT_EQ(Int(request, 4), 1001);
    EXPECT_EQ(Int(request, 8), 555);
    EXPECT_EQ(Int(request, 12), file.size());
    EXPECT_EQ(Int(request, 16), 0);
    EXPECT_EQ(Int(request, 20), kChunkBytes);
    EXPECT_EQ(Int(request, 24), 42);
    EXPECT_EQ(request.mid(28, 124), QByteArray(124, '\0'));
    EXPECT_EQ(request.mid(152), file.left(kChunkBytes));

    // The server asks again from 1000: the chunk is taken from there, not from where the
    // previous one ended.
    cursor.SetOffset(1000);
    ASSERT_EQ(cursor.NextChunk(&request), UploadCursor::Next::Chunk);
    EXPECT_EQ(Int(request, 16), 1000);
    EXPECT_EQ(request.mid(152), file.mid(1000, kChunkBytes));

    // From here 2 * kChunkBytes - (kChunkBytes + 1000) = kChunkBytes - 1000 bytes remain. The
    // length field and the request both shrink to that, without padding.
    cursor.SetOffset(kChunkBytes + 1000);
    ASSERT_EQ(cursor.NextChunk(&request), UploadCursor::Next::Chunk);
    EXPECT_EQ(Int(request, 20), kChunkBytes - 1000);
    EXPECT_EQ(request.size(), 152 + kChunkBytes - 1000);

    // A multiple of the chunk size ends without an empty chunk.
    cursor.SetOffset(file.size());
    EXPECT_EQ(cursor.NextChunk(&request), UploadCursor::Next::Done);
    // The offset comes from the server, so it may lie outside the file. One past the end or below
    // zero is an error, unlike the end itself, which finishes the upload.
    cursor.SetOffset(file.size() + 1);
    EXPECT_EQ(cursor.NextChunk(&request), UploadCursor::Next::ReadError);
    cursor.SetOffset(-5);
    EXPECT_EQ(cursor.NextChunk(&request), UploadCursor::Next::ReadError);
}

TEST(NumberFiles, ImportedNumbersAreCleanedAndChecked)
{
    struct Case {
        const char16_t* raw;
        std::optional<QString> expected;
    } cases[] = {
        {u"+8613800138000", QStringLiteral("13800138000")},
        {u"008613800138000", QStringLiteral("13800138000")},
        {u" 138 0013\t8000\r\n", QStringLiteral("13800138000")},
        {u"'13800138000\"", QStringLiteral("13800138000")},
        {u"1380013800", std::nullopt},
        {u"13800I38000", std::nullopt},
        {u"  ", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanImportedNumber(QString::fromUtf16(c.raw)), c.expected) << QString::fromUtf16(c.raw).toStdString();
}
