/*
 * Drives the recording upload queue without a network or real time. The queue hands each outgoing
 * body to a function that checks its head and keeps the chunk, and the tests answer with replies
 * built from the last chunk kept. A pump starts the next upload or notices silence, while a good
 * reply sends the next chunk directly. The clock is frozen, so time passes only when a test
 * advances it.
 */
#include "TestEnv.h"

#include "platform/Clock.h"
#include "shell/postlogin/RecordingUploads.h"
#include "shell/net/CommandCodes.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Works at any alignment but does not check the length: four bytes must exist from `offset` on.
int32_t At(const QByteArray& data, int offset)
{
    return qFromLittleEndian<int32_t>(data.constData() + offset);
}

// A file of `size` bytes whose byte i is i * 7 mod 251, so a chunk shows where it came from.
QString MakeFile(const QString& name, qint64 size)
{
    // The pattern differs between neighbouring chunks: the chunk at offset 0 starts with byte 0,
    // the one at 20480 with 20480 * 7 mod 251 = 39. A chunk read from the wrong place therefore
    // shows up in the comparison.
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    const QString path = testenv::Path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// `size` is the length of the whole file and `length` that of this chunk's data.
struct Chunk {
    int32_t upload, size, offset, length;
    QByteArray data;
};

// The client's queue against a server that acknowledges on request.
struct Harness {
    // Declared before `uploads`, whose send function appends to it, so it is built first and
    // destroyed last.
    std::vector<Chunk> sent;
    addin::RecordingUploads uploads{[this](uint32_t code, QByteArray body) {
                                        EXPECT_EQ(code, CMD_UPLOAD_RECORDING);
                                        EXPECT_EQ(At(body, 0), 100000);
                                        EXPECT_EQ(At(body, 4), 1001);
                                        for (int i = 24; i < 152; ++i)
                                            EXPECT_EQ(body[i], 0) << "head byte " << i;
                                        // The head is 152 bytes: the two ids, then upload, file
                                        // size, offset and length at 8 to 23, then zeros. The
                                        // file's bytes follow.
                                        sent.push_back({At(body, 8), At(body, 12), At(body, 16), At(body, 20),
                                                        body.mid(152)});
                                        EXPECT_EQ(sent.back().data.size(), sent.back().length);
                                    },
                                    [] { return std::pair<int32_t, int32_t>{100000, 1001}; }};

    // The clock is shared by the whole program, so the destructor has to give the system's time
    // back to later tests.
    Harness() { platform::Clock::Freeze(QDateTime(QDate(2026, 3, 12), QTime(9, 0)), 5000); }
    ~Harness() { platform::Clock::UseSystem(); }

    // The server's answer to the last chunk sent.
    void Ack(int32_t result = 1)
    {
        // Needs at least one chunk sent. `c` refers into `sent`, which OnReply may grow by sending
        // the next chunk, so everything is copied into the reply first. The reply carries the end
        // of the chunk, not its start: offset 20480 with length 20480 gives 40960.
        const Chunk& c = sent.back();
        QByteArray reply(28, '\0');
        qToLittleEndian<int32_t>(result, reply.data());
        qToLittleEndian<int32_t>(c.upload, reply.data() + 12);
        qToLittleEndian<int32_t>(c.offset + c.length, reply.data() + 20);
        qToLittleEndian<int32_t>(c.length, reply.data() + 24);
        uploads.OnReply(reply);
    }
    // Acknowledges chunks until no new one goes out; the file's bytes as the server saw them.
    QByteArray AckAll()
    {
        QByteArray received = sent.back().data;
        for (;;) {
            // An acknowledged chunk is followed by the next within Ack itself, so an unchanged
            // count means that the file is finished.
            const size_t before = sent.size();
            Ack();
            if (sent.size() == before)
                return received;
            received += sent.back().data;
        }
    }
};

}  // namespace

TEST(RecordingUploads, FilesGoInChunksOf20480WithTheHeadAtItsOffsets)
{
    // The sizes sit on the edges: 20480 must not be followed by an empty chunk, 20481 leaves a
    // chunk of one byte, and 5242880 is 256 full chunks, the largest file taken. One byte more, or
    // an empty file, is dropped by the first pump.
    struct Case {
        qint64 size;
        std::vector<int> lengths;   // empty: dropped without a chunk
    } cases[] = {
        {20481, {20480, 1}},
        {1, {1}},
        {20480, {20480}},
        {5242880, std::vector<int>(256, 20480)},
        {5242881, {}},
        {0, {}},
    };
    for (const Case& k : cases) {
        Harness h;
        const QString path = MakeFile(QStringLiteral("rec.wav"), k.size);
        h.uploads.Add(77, path);
        h.uploads.Pump();
        if (k.lengths.empty()) {
            EXPECT_TRUE(h.sent.empty()) << k.size;
            EXPECT_EQ(h.uploads.Queued(), 0) << k.size;
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(h.AckAll(), file.readAll()) << k.size;
        ASSERT_EQ(h.sent.size(), k.lengths.size()) << k.size;
        qint64 offset = 0;
        for (size_t i = 0; i < k.lengths.size(); ++i) {
            EXPECT_EQ(h.sent[i].upload, 77);
            EXPECT_EQ(h.sent[i].size, k.size);
            EXPECT_EQ(h.sent[i].offset, offset);
            EXPECT_EQ(h.sent[i].length, k.lengths[i]);
            offset += k.lengths[i];
        }
        EXPECT_EQ(h.uploads.Queued(), 0);
        EXPECT_EQ(h.uploads.CurrentUpload(), 0);
    }
}

TEST(RecordingUploads, SilenceRestartsFromTheStartAndStrayRepliesChangeNothing)
{
    Harness h;
    // 50000 bytes make chunks of 20480, 20480 and 9040.
    h.uploads.Add(5, MakeFile(QStringLiteral("a.wav"), 50000));
    h.uploads.Pump();
    h.Ack();
    ASSERT_EQ(h.sent.size(), 2u);
    EXPECT_EQ(h.sent[1].offset, 20480);

    // Replies for another upload or with offsets that do not match are ignored.
    QByteArray stray(28, '\0');
    qToLittleEndian<int32_t>(1, stray.data());
    // The offsets fit the waiting chunk (20480 + 20480 = 40960), so only the upload number, 6
    // instead of 5, is wrong. The next reply has the right number but ends at 30000, and the last
    // is cut to 20 bytes, before its offsets.
    qToLittleEndian<int32_t>(6, stray.data() + 12);
    qToLittleEndian<int32_t>(40960, stray.data() + 20);
    qToLittleEndian<int32_t>(20480, stray.data() + 24);
    h.uploads.OnReply(stray);
    qToLittleEndian<int32_t>(5, stray.data() + 12);
    qToLittleEndian<int32_t>(30000, stray.data() + 20);
    h.uploads.OnReply(stray);
    h.uploads.OnReply(stray.left(20));
    EXPECT_EQ(h.sent.size(), 2u);

    // Exactly 50000 ms is not yet silence; a pump while waiting sends nothing.
    platform::Clock::Advance(50000);
    h.uploads.Pump();
    EXPECT_EQ(h.sent.size(), 2u);
    platform::Clock::Advance(1);
    h.uploads.Pump();   // gives the upload up
    EXPECT_EQ(h.sent.size(), 2u);
    h.uploads.Pump();   // starts it again from offset 0
    ASSERT_EQ(h.sent.size(), 3u);
    EXPECT_EQ(h.sent[2].upload, 5);
    EXPECT_EQ(h.sent[2].offset, 0);
    h.AckAll();
    // The restarted upload runs to the end of the file: 40960 + 9040.
    EXPECT_EQ(h.sent.back().offset + h.sent.back().length, 50000);
    EXPECT_EQ(h.uploads.Queued(), 0);
}

TEST(RecordingUploads, ARefusalDropsOnlyItsFileAndTheNextStartsAtTheNextTick)
{
    Harness h;
    // 30000 bytes would take two chunks; the refusal of the first means that the second is not
    // sent.
    h.uploads.Add(1, MakeFile(QStringLiteral("one.wav"), 30000));
    h.uploads.Add(2, testenv::Path(QStringLiteral("missing.wav")));
    h.uploads.Add(3, MakeFile(QStringLiteral("three.wav"), 10));
    h.uploads.Pump();
    h.Ack(0);   // refused
    // A refusal frees the queue but sends nothing itself; the next upload waits for a pump. A file
    // that cannot be opened uses up one pump as well, so upload 3 starts only at the second.
    EXPECT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.uploads.Queued(), 2);
    h.uploads.Pump();   // the missing file is dropped
    EXPECT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.uploads.Queued(), 1);
    h.uploads.Pump();
    ASSERT_EQ(h.sent.size(), 2u);
    EXPECT_EQ(h.sent[1].upload, 3);
    EXPECT_EQ(h.sent[1].length, 10);
    h.Ack();
    EXPECT_EQ(h.uploads.Queued(), 0);
}

TEST(RecordingUploads, AnEntryWithoutAnIdDoesNotHoldUpTheQueue)
{
    Harness h;
    h.uploads.Add(0, MakeFile(QStringLiteral("z.wav"), 10));
    h.uploads.Add(4, MakeFile(QStringLiteral("y.wav"), 10));
    // One pump is enough to reach upload 4: the entry with id 0 does not cost a pump of its own.
    h.uploads.Pump();
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0].upload, 4);
}
