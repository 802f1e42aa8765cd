/*
 * Checks the byte layout of the call-log requests and replies, the text of a total duration, and
 * the joining of recording pieces into an mp3 file. Requests are built by the code under test and
 * read back here at fixed offsets; replies are put together by the helpers and handed to the
 * readers. In the recording tests each piece passes through ReadRecordingPiece and then Accept,
 * and the order matters, because Accept judges a piece by what is already stored. Each of those
 * tests has its own temporary folder, so they share no files.
 */
#include "calllog/CallLogRequests.h"
#include "calllog/RecordingFile.h"

#include "platform/RecordBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace calllog;

namespace {

// Copies the bytes, since an offset in a body need not be aligned for an int32_t. The caller must
// keep at + 4 within the body.
int32_t IntAt(const QByteArray& body, int at)
{
    int32_t v = 0;
    std::memcpy(&v, body.data() + at, 4);
    return v;
}

// All other fields are zero, so a test sees just the values it set.
_ANS_UBox_CallLog Call(int32_t id, int32_t duration)
{
    auto r = platform::ZeroRecord<_ANS_UBox_CallLog>();
    r.RecordID = id;
    r.Duration = duration;
    return r;
}

// The claimed count at offset 20 is written apart from the records, so a test can claim more than
// it appends, or a negative number.
QByteArray QueryReply(int32_t claimed, const std::vector<_ANS_UBox_CallLog>& records)
{
    QByteArray body(kQueryReplyRecordsAt, '\0');
    std::memcpy(body.data() + 20, &claimed, 4);
    for (const auto& r : records)
        body += platform::RecordBytes(r);
    return body;
}

// sent is the total after this piece, not its start. The piece begins at sent minus the length of
// data: 16 sent with 8 bytes of data covers bytes 8 to 15.
QByteArray Piece(int32_t id, int32_t size, int32_t sent, const QByteArray& data, int32_t result = 1)
{
    QByteArray body(kRecordingPieceAt, '\0');
    const int32_t length = int32_t(data.size());
    std::memcpy(body.data(), &result, 4);
    std::memcpy(body.data() + 12, &id, 4);
    std::memcpy(body.data() + 16, &size, 4);
    std::memcpy(body.data() + 20, &sent, 4);
    std::memcpy(body.data() + 24, &length, 4);
    return body + data;
}

}  // namespace

TEST(CallLogRequests, QueryCarriesTheFiltersAtTheirOffsets)
{
    CallLogQuery q;
    q.corpId = 100001;
    q.userId = -1;
    q.direction = 2;
    q.state = 1;
    q.start = platform::ToSystemTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    q.end = platform::ToSystemTime(QDateTime(QDate(2026, 3, 31), QTime(23, 0)));
    q.callType = QStringLiteral("投诉");
    q.keyword = QStringLiteral("张三");
    const QByteArray body = MakeQueryRequest(q);
    // Asserted first so that the reads below stay inside the body. The last text starts at 116 and
    // takes 128 characters of 2 bytes, which ends at 372.
    ASSERT_EQ(body.size(), 372);
    EXPECT_EQ(IntAt(body, 0), 100001);
    EXPECT_EQ(IntAt(body, 4), -1);
    EXPECT_EQ(IntAt(body, 8), -1);
    EXPECT_EQ(IntAt(body, 12), 2);
    EXPECT_EQ(IntAt(body, 16), 1);
    SYSTEMTIME start{}, end{};
    // The two times take 16 bytes each, from 20 and from 36, and the first text follows at 52. Its
    // 32 characters take 64 bytes, which puts the second at 116.
    std::memcpy(&start, body.data() + 20, 16);
    std::memcpy(&end, body.data() + 36, 16);
    EXPECT_EQ(start.wDay, 1);
    EXPECT_EQ(end.wDay, 31);
    EXPECT_EQ(platform::ReadWide(body.data() + 52, 32), QStringLiteral("投诉"));
    EXPECT_EQ(platform::ReadWide(body.data() + 116, 128), QStringLiteral("张三"));
}

TEST(CallLogRequests, RepliesKeepOnlyTheRecordsTheBodyHolds)
{
    // Five records are claimed and two are there: the reader goes by the bytes it has and returns
    // two.
    const QByteArray two = QueryReply(5, {Call(1, 10), Call(2, 20)});
    const auto records = ReadQueryReply(two);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].RecordID, 2);
    // A negative count gives no records, although a whole one follows the head.
    EXPECT_TRUE(ReadQueryReply(QueryReply(-3, {Call(1, 10)})).empty());
    EXPECT_EQ(ReadQueryReply(two.left(two.size() - 1)).size(), 1u) << "a cut record is not read";
    // Ten bytes end before the count at offset 20, so the result is empty.
    EXPECT_TRUE(ReadQueryReply(QByteArray(10, '\0')).empty());

    // A head of 140 bytes with the count at 8, then 136 bytes for each entry, id first and row at
    // 4. The second entry starts at 276 and holds 8 and 1.
    QByteArray deleted = MakeDeleteRequest({{7, 0}, {8, 1}, {9, 2}});
    EXPECT_EQ(deleted.size(), 140 + 3 * 136);
    EXPECT_EQ(IntAt(deleted, 8), 3);
    EXPECT_EQ(IntAt(deleted, 140 + 136), 8);
    EXPECT_EQ(IntAt(deleted, 140 + 136 + 4), 1);
    // The request serves as a reply here. It claims three entries but is cut after two, and two
    // are read.
    EXPECT_EQ(ReadDeleteReply(deleted.left(140 + 2 * 136)).size(), 2u);
}

TEST(CallLogRequests, ModifyCarriesTheRowAndTheRecord)
{
    auto call = Call(5001, 61);
    PRAVLEN_SET_WIDE(call, _ANS_UBox_CallLog, Notes, QStringLiteral("回访"));
    const QByteArray body = MakeModifyRequest(3, call);
    ASSERT_EQ(body.size(), 1804);
    EXPECT_EQ(IntAt(body, 0), 0);
    // The row is at 8 and the whole record follows from 12, so Notes, at 296 in the record, is
    // found at 308.
    EXPECT_EQ(IntAt(body, 8), 3);
    EXPECT_EQ(IntAt(body, 12), 5001);
    EXPECT_EQ(platform::ReadWide(body.data() + 12 + 296, 512), QStringLiteral("回访"));

    // The reply has the size of the request but its own offsets: row at 4, id at 20, call type at
    // 248 and notes at 316.
    QByteArray reply(1804, '\0');
    const int32_t row = 3, id = 5001;
    std::memcpy(reply.data() + 4, &row, 4);
    std::memcpy(reply.data() + 20, &id, 4);
    platform::WriteWide(reply.data() + 248, 32, QStringLiteral("咨询"));
    platform::WriteWide(reply.data() + 316, 512, QStringLiteral("已回访"));
    const auto read = ReadModifyReply(reply);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->row, 3);
    EXPECT_EQ(read->recordId, 5001);
    EXPECT_EQ(read->callType, QStringLiteral("咨询"));
    EXPECT_EQ(read->notes, QStringLiteral("已回访"));
    // 1000 bytes still hold the row, the id and the call type, but cut the notes. The reader then
    // returns nothing rather than part of a change.
    EXPECT_FALSE(ReadModifyReply(reply.left(1000)));
}

TEST(CallLogRequests, TotalDurationText)
{
    // The days appear only from 86400 seconds on: 90061 is 86400 + 3661, so 1天 and 1:01:01. Hours
    // are not padded; minutes and seconds have two digits.
    const std::pair<int64_t, const char16_t*> cases[] = {
        {0, u"总时长:0:00:00"},
        {3661, u"总时长:1:01:01"},
        {86399, u"总时长:23:59:59"},
        {90061, u"总时长:1天 1:01:01"},
        {3 * 86400 + 5, u"总时长:3天 0:00:05"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(TotalDurationText(seconds), QString::fromUtf16(text)) << seconds;
}

TEST(RecordingFile, PiecesThatContinueTheFileMakeItWhole)
{
    QTemporaryDir dir;
    // The Record folder does not exist yet, so RecordingFile has to create it.
    RecordingFile file(dir.path() + QStringLiteral("/Record"), 1000);
    // 21 bytes, sent as pieces of 8, 8 and 5, which makes the running totals 8, 16 and 21.
    const QByteArray bytes = QByteArray("ID3-abcdefghijklmnopq");
    using O = RecordingFile::Outcome;
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(77, 21, 8, bytes.left(8)))), O::Stored);
    EXPECT_EQ(file.LocalSize(77), 0) << "a half-made recording has no name to play";
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(77, 21, 16, bytes.mid(8, 8)))), O::Stored);
    // The same piece again is dropped alone; the download goes on.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(77, 21, 16, bytes.mid(8, 8)))), O::Dropped);
    // The dropped repeat left 16 bytes in place, so the piece starting at 16 still fits. With 21
    // of 21 bytes stored, the file gets its final name.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(77, 21, 21, bytes.mid(16)))), O::Complete);
    QFile whole(file.PathOf(77));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), bytes);
    EXPECT_TRUE(file.PathOf(77).endsWith(QStringLiteral("/Record/77.mp3")));
}

// A repeated piece starts before the end of what is stored and is dropped alone. One that starts
// past the end also removes the part file, because the download can no longer become whole.
TEST(RecordingFile, APieceThatLeavesAGapEndsTheDownloadWithoutAPartFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Record");
    RecordingFile file(folder, 1000);
    const QByteArray bytes = QByteArray("ID3-abcdefghijklmnopq");
    using O = RecordingFile::Outcome;
    ASSERT_EQ(file.Accept(*ReadRecordingPiece(Piece(802, 21, 8, bytes.left(8)))), O::Stored);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/802.mp3.part")));
    // The third piece before the second: bytes 8 to 15 would be missing.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(802, 21, 21, bytes.mid(16)))), O::Dropped);
    // The empty folder shows that the part file is gone and that no 802.mp3 was made.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
    // What comes after it has nothing to continue.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(802, 21, 16, bytes.mid(8, 8)))), O::Dropped);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
    EXPECT_EQ(file.LocalSize(802), 0);
}

TEST(RecordingFile, RefusesWhatCannotBeARecordingPiece)
{
    QTemporaryDir dir;
    RecordingFile file(dir.path(), 100);
    using O = RecordingFile::Outcome;
    // Size 200 is over the limit of 100. This piece and the next two start at byte 0, so each is
    // refused for its one wrong value and not for a gap.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(1, 200, 10, QByteArray(10, 'x')))), O::Dropped) << "over the limit";
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(1, 50, 10, QByteArray(10, 'x'), 0))), O::Dropped) << "no data";
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(-4, 50, 10, QByteArray(10, 'x')))), O::Dropped);
    // 60 bytes sent is more than the size of 50.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(1, 50, 60, QByteArray(10, 'x')))), O::Dropped);
    // A length past the body is not a piece at all.
    QByteArray cut = Piece(1, 50, 10, QByteArray(10, 'x'));
    EXPECT_FALSE(ReadRecordingPiece(cut.left(cut.size() - 1)));
    // A new first piece starts the file again.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(1, 4, 2, "ab"))), O::Stored);
    // This piece also starts at 0, so it replaces the stored ab instead of being dropped as a
    // repeat. The last piece then continues at byte 2 and gives xyzw.
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(1, 4, 2, "xy"))), O::Stored);
    EXPECT_EQ(file.Accept(*ReadRecordingPiece(Piece(1, 4, 4, "zw"))), O::Complete);
    QFile whole(file.PathOf(1));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), QByteArray("xyzw"));
}

TEST(CallLogRequests, ContactLogReplyNameAndRecords)
{
    QByteArray body(kContactLogRecordsAt, '\0');
    // The name takes 96 characters of 2 bytes from offset 16, which ends at 208, where the record
    // count stands.
    platform::WriteWide(body.data() + 16, 96, QStringLiteral("王五"));
    const int32_t m = 1;
    std::memcpy(body.data() + 208, &m, 4);
    body += platform::RecordBytes(Call(9, 30));
    const ContactLog log = ReadContactLogReply(body);
    EXPECT_EQ(log.name, QStringLiteral("王五"));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].RecordID, 9);
    // Cut down to the head, the body still claims one record. The name is read all the same and
    // the record list stays empty.
    const ContactLog empty = ReadContactLogReply(body.left(kContactLogRecordsAt));
    EXPECT_EQ(empty.name, QStringLiteral("王五"));
    EXPECT_TRUE(empty.records.empty());
}
