// The update list against the installation, and the download of chunks into "Update".
#include "TestEnv.h"

#include "platform/RecordBytes.h"
#include "shell/update/UpdateFiles.h"
#include "standin/StandinUpdate.h"
#include "updater/Updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using update::Download;
using update::UpdateFileEntry;

namespace {

const QDateTime kTime(QDate(2026, 3, 1), QTime(8, 30, 15));

// The flush comes before the time is set, because data still buffered would be written on closing
// and move the modification time to now. Without a valid time the file keeps the current one.
void WriteTimedFile(const QString& path, const QByteArray& data, const QDateTime& time = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.flush();
    if (time.isValid())
        f.setFileTime(time, QFileDevice::FileModificationTime);
}

QStringList Names(const std::vector<UpdateFileEntry>& entries)
{
    QStringList names;
    for (const UpdateFileEntry& e : entries)
        names.append(update::FileNameOf(e));
    return names;
}

// Goes through the server's byte form and the client's parser, so the tests work on entries as
// they come off the wire.
std::vector<UpdateFileEntry> List(const QList<standin::UpdateFile>& files)
{
    return update::ParseUpdateList(standin::UpdateListBody(files));
}

// The content repeats the letters a to w with a period of 23, so a chunk put in the wrong place
// shows. The second part of the big file starts at byte 20000, and 20000 % 23 is 13, an "n" and
// not an "a".
standin::UpdateFile File(const QString& path, const QDateTime& time, qsizetype size = 0)
{
    standin::UpdateFile f;
    f.serverPath = path;
    f.time = time;
    f.data = QByteArray(size, 'x');
    for (qsizetype i = 0; i < size; ++i)
        f.data[i] = char('a' + i % 23);
    return f;
}

}  // namespace

TEST(UpdateList, OnlyMissingAndOlderFilesWithPlainNamesAreFetched)
{
    QTemporaryDir install;
    WriteTimedFile(install.filePath(QStringLiteral("same.dll")), "old", kTime);
    WriteTimedFile(install.filePath(QStringLiteral("older.dll")), "old", kTime.addSecs(-1));
    WriteTimedFile(install.filePath(QStringLiteral("newer.dll")), "old", kTime.addSecs(1));
    WriteTimedFile(install.filePath(QStringLiteral("ancient.dll")), "old", kTime);
    // Listed with a date long before the installed file's, so it must not be fetched.
    standin::UpdateFile ancient = File(QStringLiteral("ancient.dll"), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));

    // The name is what follows the last backslash. The final three give "a/../b", ".." and an
    // empty name; none of them is installed, yet they must be left out because they are not plain
    // file names.
    const auto fetch = update::EntriesToFetch(
        List({File(QStringLiteral("Selvary\\bin\\same.dll"), kTime), File(QStringLiteral("Selvary\\older.dll"), kTime),
              File(QStringLiteral("newer.dll"), kTime), File(QStringLiteral("Selvary\\missing.dat"), kTime), ancient,
              File(QStringLiteral("a/../b"), kTime), File(QStringLiteral("x\\.."), kTime), File(QStringLiteral("x\\"), kTime)}),
        install.path());
    // One second decides: the copy a second older is fetched, while the equal and the newer ones
    // are not. The result keeps the order of the list.
    EXPECT_EQ(Names(fetch), (QStringList{QStringLiteral("older.dll"), QStringLiteral("missing.dat")}));
    // The entries go out unchanged.
    const QByteArray request = update::MakeDownloadRequest(100000, 1001, fetch);
    ASSERT_EQ(request.size(), 12 + 2 * 532);
    // Three little-endian 32-bit numbers: a0860100 is 100000, e9030000 is 1001, and 02000000 is
    // the count of the entries that follow.
    EXPECT_EQ(request.left(12), QByteArray::fromHex("a0860100e903000002000000"));
    // The list body starts with its own 4-byte count, which is skipped to compare the 532 bytes of
    // the entry.
    EXPECT_EQ(request.mid(12, 532), standin::UpdateListBody({File(QStringLiteral("Selvary\\older.dll"), kTime)}).mid(4));
}

TEST(UpdateList, ACountBeyondTheBodyTakesTheWholeEntries)
{
    QByteArray body = standin::UpdateListBody({File(QStringLiteral("a.dll"), kTime), File(QStringLiteral("b.dll"), kTime)});
    // Multiplied by the entry size of 532 this count no longer fits 32 bits, so a length check
    // done in 32 bits would go wrong.
    const int32_t huge = 1 << 30;
    std::memcpy(body.data(), &huge, 4);
    // The body ends one byte short of the second entry, so just the first is whole and is taken.
    EXPECT_EQ(Names(update::ParseUpdateList(body.left(4 + 532 + 531))), QStringList{QStringLiteral("a.dll")});
    // Three bytes do not even hold the count, which gives an empty list.
    EXPECT_TRUE(update::ParseUpdateList(body.left(3)).empty());
}

// Starts each test with a running download of two files, big.bin as index 1 and small.txt as index
// 2. The tests feed it chunk bodies and look at the step returned and at the files in the folder.
class UpdateDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testenv::Path(QStringLiteral("Update"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // A stale copy from an earlier, broken download.
        WriteTimedFile(folder + QStringLiteral("/big.bin"), "stale");
        ASSERT_TRUE(download.Begin(folder, List({big, small})));
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/big.bin")));
    }
    // Builds the body for one piece of a file and hands it over. The received total sent along is
    // from + length, the size the local file should have once this piece is written.
    Download::Step Chunk(int index, const standin::UpdateFile& file, qsizetype from, qsizetype length)
    {
        return download.OnChunk(standin::UpdateChunkBody(2, index, file, int32_t(from + length), file.data.mid(from, length)));
    }
    bool Gone() const { return QDir(folder).entryList(QDir::Files).isEmpty(); }

    QString folder;
    Download download;
    standin::UpdateFile big = File(QStringLiteral("Selvary\\big.bin"), kTime, 30000);
    // Three days older than the big file, so a time taken from the wrong entry would be noticed.
    standin::UpdateFile small = File(QStringLiteral("small.txt"), kTime.addDays(-3), 10);
};

TEST_F(UpdateDownload, ChunksMakeTheFilesWithTheServersTimeAndProgress)
{
    Download::Step step = Chunk(1, big, 0, 20000);
    EXPECT_EQ(step.kind, Download::Step::Progress);
    // Each of the two files counts 100. With 20000 of 30000 bytes the bar shows 66, cut down,
    // while the text shows the percentage rounded to 66.67.
    EXPECT_EQ(step.total, 200);
    EXPECT_EQ(step.done, 66);
    EXPECT_EQ(step.waitText, QStringLiteral("正在下载:Selvary\\big.bin,66.67%"));
    step = Chunk(1, big, 20000, 10000);
    // The first file is complete, but the second is still to come, so this is not yet the end.
    EXPECT_EQ(step.kind, Download::Step::Progress);
    EXPECT_EQ(step.done, 100);
    const QFileInfo got(folder + QStringLiteral("/big.bin"));
    EXPECT_EQ(got.size(), 30000);
    EXPECT_EQ(got.lastModified(), kTime);
    QFile f(got.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), big.data);
    // The downloaded file must not be readable by the group or by others.
    EXPECT_EQ(got.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    step = Chunk(2, small, 0, 10);
    EXPECT_EQ(step.kind, Download::Step::Finished);
    EXPECT_EQ(step.done, step.total);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/small.txt")).lastModified(), kTime.addDays(-3));
}

// The updater installs the downloaded files with the server's times, so that the next check
// compares the right ones.
TEST_F(UpdateDownload, InstalledFilesKeepTheServersTimeForTheNextCheck)
{
    ASSERT_EQ(Chunk(1, big, 0, 30000).kind, Download::Step::Progress);
    ASSERT_EQ(Chunk(2, small, 0, 10).kind, Download::Step::Finished);
    QTemporaryDir install;
    WriteTimedFile(install.filePath(QStringLiteral("big.bin")), "old", kTime.addDays(-30));
    const updater::InstallResult result = updater::InstallFiles(folder, install.path());
    EXPECT_EQ(result.installed, (QStringList{QStringLiteral("big.bin"), QStringLiteral("small.txt")}));
    EXPECT_TRUE(result.failed.isEmpty());
    const QFileInfo installed(install.filePath(QStringLiteral("big.bin")));
    EXPECT_EQ(installed.size(), 30000);
    // The check fetches only files older than the server's. A copy stamped with the time of
    // installation would hide a server file dated between its true time and that moment.
    EXPECT_EQ(installed.lastModified(), kTime);
    EXPECT_EQ(QFileInfo(install.filePath(QStringLiteral("small.txt"))).lastModified(), kTime.addDays(-3));
    EXPECT_TRUE(update::EntriesToFetch(List({big, small}), install.path()).empty());
}

// Every failure ends the download with its message and leaves no partial file for the
// updater to install.
TEST_F(UpdateDownload, AFailingLaterChunkAbortsAndDeletesThePartialFiles)
{
    const QString local = folder + QStringLiteral("/big.bin");
    struct Case {
        const char* what;
        // Makes the second chunk of a case, sent after a good first one of 20000 bytes, so a
        // partial file is already there when the failure comes.
        std::function<QByteArray()> second;
        QString message;
    };
    const QString writeFailed = QStringLiteral("写入文件:%1错误,升级失败!").arg(local);
    // In the case with the wrong received length, 20000 bytes plus 10000 make 30000 while the
    // chunk says 29000, which counts as a write error.
    const std::vector<Case> cases = {
        {"server cannot open",
         [&] {
             standin::UpdateFile f = big;
             f.openFails = true;
             return standin::UpdateChunkBody(2, 1, f, 30000, {});
         },
         QStringLiteral("服务器打开文件:Selvary\\big.bin错误,升级失败!")},
        {"length past the body",
         [&] {
             // The body still announces 10000 bytes but has one fewer.
             QByteArray b = standin::UpdateChunkBody(2, 1, big, 30000, big.data.mid(20000, 10000));
             return b.left(b.size() - 1);
         },
         writeFailed},
        {"received is not the file's length",
         [&] { return standin::UpdateChunkBody(2, 1, big, 29000, big.data.mid(20000, 10000)); }, writeFailed},
        {"a name it did not ask for",
         [&] {
             // The index is that of the big file but the name is another; the message shows the
             // local path made from the name received.
             standin::UpdateFile f = big;
             f.serverPath = QStringLiteral("x\\other.bin");
             return standin::UpdateChunkBody(2, 1, f, 30000, big.data.mid(20000, 10000));
         },
         QStringLiteral("创建文件:%1错误,升级失败!\r\n请以管理员员身份重新运行。").arg(folder + QStringLiteral("/other.bin"))},
        {"a name that leaves the folder",
         [&] {
             standin::UpdateFile f = big;
             // Has no backslash, so the whole string counts as the name and appears unshortened in
             // the message.
             f.serverPath = QStringLiteral("a/../big.bin");
             return standin::UpdateChunkBody(2, 1, f, 30000, big.data.mid(20000, 10000));
         },
         QStringLiteral("创建文件:%1错误,升级失败!\r\n请以管理员员身份重新运行。").arg(folder + QStringLiteral("/a/../big.bin"))},
    };
    for (const Case& c : cases) {
        // The same object is started again for each case, so Begin has to work after a failure as
        // well as during a running download.
        ASSERT_TRUE(download.Begin(folder, List({big, small})));
        ASSERT_EQ(Chunk(1, big, 0, 20000).kind, Download::Step::Progress) << c.what;
        const Download::Step step = download.OnChunk(c.second());
        EXPECT_EQ(step.kind, Download::Step::Failed) << c.what;
        // A failure also moves the bar to its end.
        EXPECT_EQ(step.done, step.total) << c.what;
        EXPECT_EQ(step.message, c.message) << c.what;
        EXPECT_TRUE(Gone()) << c.what;
    }
    EXPECT_FALSE(QFile::exists(testenv::Path(QStringLiteral("big.bin"))));
}

// A chunk for a file it did not ask for is dropped: the download goes on as it was.
TEST_F(UpdateDownload, AChunkForAFileIndexOutsideTheFilesAskedForIsDropped)
{
    ASSERT_EQ(Chunk(1, big, 0, 20000).kind, Download::Step::Progress);
    // 1 and 2 are the valid indices, so 0 and 3 lie just outside. The extremes would overflow or
    // wrap in careless index arithmetic.
    for (const int index : {INT32_MIN, -1, 0, 3, INT32_MAX}) {
        // The chunk itself claims INT32_MAX files, so index 3 is refused only if it is checked
        // against the files asked for and not against the number the server sends.
        const Download::Step step = download.OnChunk(
            standin::UpdateChunkBody(INT32_MAX, index, big, 30000, big.data.mid(20000, 10000)));
        EXPECT_EQ(step.kind, Download::Step::Dropped) << index;
        // The first 20000 bytes stay and none of the dropped chunk's are added, so the real second
        // part still fits below.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/big.bin")).size(), 20000) << index;
    }
    EXPECT_EQ(Chunk(1, big, 20000, 10000).kind, Download::Step::Progress);
    EXPECT_EQ(Chunk(2, small, 0, 10).kind, Download::Step::Finished);
}

TEST_F(UpdateDownload, TheLastChunkWithAFileShortOfItsSizeFails)
{
    ASSERT_EQ(Chunk(1, big, 0, 20000).kind, Download::Step::Progress);
    // The server skips the rest of the first file and ends with the second.
    const Download::Step step = Chunk(2, small, 0, 10);
    // The last file is whole, but big.bin has 20000 of its 30000 bytes. The end is accepted only
    // with complete files, and the failure removes the finished small.txt too.
    EXPECT_EQ(step.kind, Download::Step::Failed);
    EXPECT_TRUE(Gone());
}
