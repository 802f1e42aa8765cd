// The MMS blob: what the writer produces byte for byte, what the reader takes back, how it
// refuses damaged blobs, the frame operations, and the media files of a frame's preview.
#include "faxmms/mms/MmsFile.h"
#include "faxmms/mms/MmsPreview.h"

#include "TestEnv.h"
#include "platform/RecordBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

using namespace faxmms;

namespace {

// Reads a number of the blob in the machine's byte order. Media of odd length can leave a later
// frame unaligned, hence memcpy. The caller has to know that at + 4 is within the blob.
int32_t I32At(const QByteArray& b, qsizetype at)
{
    int32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

void PutI32(QByteArray& b, qsizetype at, int32_t v)
{
    // data() detaches the array from any copy that shares its bytes, so patching a copy leaves the
    // original blob as it was.
    std::memcpy(b.data() + at, &v, 4);
}

// Text fields hold 2-byte characters, so a field of 256 characters takes 512 bytes.
QString WideAt(const QByteArray& b, qsizetype at, size_t chars)
{
    return platform::ReadWide(b.constData() + at, chars);
}

// The header is followed by the frames, and each frame's record is followed directly by its own
// media. The second frame therefore starts at kHeader + kFrame + the media size of the first.
constexpr qsizetype kHeader = 780, kFrame = 2872;

// Two frames: a picture and a text, then a sound, with a title.
QByteArray SampleBlob()
{
    // A new content already has one blank frame, so frame 0 can be filled at once and Append makes
    // frame 1.
    MmsContent mms;
    mms.SetTitle(QStringLiteral("新品上市"));
    mms.Frame(0).SetSlot(SLOT_PICTURE, QStringLiteral("a.jpg"), QByteArray("JPEGDATA"));
    mms.Frame(0).SetText(QStringLiteral("你好"));
    mms.Frame(0).Record.Seconds = 5;
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(mms.Append());
    mms.Frame(1).SetSlot(SLOT_SOUND, QStringLiteral("b.amr"), QByteArray("#!AMR\nxyz"));
    return mms.BuildBlob();
}

// Pins the layout by absolute offsets. Within a frame the four slots start at 520, 1044, 1568 and
// 2092, 524 bytes apart, each with a 512-byte name followed by its media size.
TEST(MmsBlob, OneTextFrameIsLaidOutFieldByField)
{
    MmsContent mms;
    const QString title(60, u'题');
    mms.SetTitle(title);
    mms.Frame(0).SetText(QStringLiteral("0123456789"));
    const QByteArray blob = mms.BuildBlob();

    // The text takes 10 characters and two closing NUL characters at 2 bytes each, which is 24
    // bytes.
    ASSERT_EQ(blob.size(), 780 + 2872 + 24);
    EXPECT_EQ(I32At(blob, 0), 1002);
    EXPECT_EQ(WideAt(blob, 4, 256), title);
    EXPECT_EQ(I32At(blob, 4 + 60 * 2) & 0xffff, 0) << "a 60-character title ends in a NUL inside its field";
    // The frame count, then the total size of the media of all frames.
    EXPECT_EQ(I32At(blob, 516), 1);
    EXPECT_EQ(I32At(blob, 520), 24);
    EXPECT_EQ(I32At(blob, kHeader), 1002);
    EXPECT_EQ(I32At(blob, kHeader + 516), 0);
    EXPECT_EQ(WideAt(blob, kHeader + 2092, 256), QStringLiteral("Input.txt"));
    EXPECT_EQ(I32At(blob, kHeader + 2092 + 512), 24);
    EXPECT_EQ(I32At(blob, kHeader + 2092 + 516), 0) << "the storage word is written as 0";
    for (qsizetype slot : {520, 1044, 1568})
        EXPECT_EQ(I32At(blob, kHeader + slot + 512), 0);
    const QByteArray text = blob.mid(kHeader + kFrame);
    // Exactly 24 bytes are taken from the literal: ten characters and the two written NULs,
    // without the further NUL the compiler adds.
    EXPECT_EQ(text, QByteArray(reinterpret_cast<const char*>(u"0123456789\0\0"), 24));
}

// Whatever Read takes in must be kept in full, because building again has to give the identical
// blob.
TEST(MmsBlob, ReadingAndBuildingAgainGivesTheSameBytes)
{
    const QByteArray blob = SampleBlob();
    // The media are 8 bytes of picture, 8 of text (two characters and two NULs) and 9 of sound.
    ASSERT_EQ(blob.size(), kHeader + 2 * kFrame + 8 + 8 + 9);
    MmsContent mms;
    ASSERT_TRUE(mms.Read(blob));
    EXPECT_EQ(mms.FrameCount(), 2);
    EXPECT_EQ(mms.Title(), QStringLiteral("新品上市"));
    EXPECT_EQ(mms.Frame(0).Record.Seconds, 5);
    EXPECT_EQ(mms.Frame(0).Text(), QStringLiteral("你好"));
    EXPECT_EQ(mms.Frame(1).Media[SLOT_SOUND], QByteArray("#!AMR\nxyz"));
    EXPECT_EQ(mms.Frame(1).FileName(SLOT_SOUND), QStringLiteral("b.amr"));
    EXPECT_EQ(mms.BuildBlob(), blob);
}

// Slot 0 may hold media that came with a blob. It must survive reading and writing and count in
// the total, or the sizes would no longer add up.
TEST(MmsBlob, SlotZeroMediaIsCarriedAndCounted)
{
    MmsContent mms;
    mms.Frame(0).SetSlot(SLOT_RESERVED, QStringLiteral("hidden.bin"), QByteArray("0123456789abcdef"));
    mms.Frame(0).SetText(QStringLiteral("x"));
    const QByteArray blob = mms.BuildBlob();
    // 16 bytes for slot 0 and 6 for the text: one character and two NULs at 2 bytes each.
    EXPECT_EQ(I32At(blob, 520), 16 + 6);
    EXPECT_EQ(blob.mid(kHeader + kFrame, 16), QByteArray("0123456789abcdef")) << "slot 0 comes first";

    MmsContent back;
    // The second argument is the size stored beside the blob; it has to agree with the header's
    // total.
    ASSERT_TRUE(back.Read(blob, 22));
    EXPECT_EQ(back.Frame(0).Media[SLOT_RESERVED], QByteArray("0123456789abcdef"));
    EXPECT_EQ(back.RecomputeTotal(), 22);
    EXPECT_EQ(back.BuildBlob(), blob);
}

TEST(MmsBlob, ZeroFramesAreAccepted)
{
    MmsContent mms;
    // A blank content still builds one frame, so the blob is cut down to its header and the count
    // set to 0 by hand. The media total is 0 already.
    QByteArray blob = mms.BuildBlob();
    blob.truncate(kHeader);
    PutI32(blob, 516, 0);
    ASSERT_TRUE(mms.Read(blob));
    EXPECT_EQ(mms.FrameCount(), 0);
    // Adding must work from zero frames too, a state that DeleteCurrent cannot produce since it
    // keeps the last frame.
    EXPECT_TRUE(mms.Append());
    EXPECT_EQ(mms.FrameCount(), 1);
}

// Every damaged blob ends in one empty frame with an empty title.
void ExpectEmpty(const MmsContent& mms)
{
    EXPECT_EQ(mms.FrameCount(), 1);
    EXPECT_TRUE(mms.Title().isEmpty());
    EXPECT_TRUE(mms.Frame(0).IsBlank());
    // The header has to be reset along with the frames; otherwise a total from the refused blob
    // would stay behind.
    EXPECT_EQ(mms.Header().TotalMedia, 0);
    EXPECT_EQ(mms.Header().Magic, 1002u);
    EXPECT_TRUE(mms.Blob().isEmpty());
}

TEST(MmsBlob, DamagedBlobsEndInOneEmptyFrame)
{
    const QByteArray good = SampleBlob();
    // 780 + 2872 + 16 = 3668, behind the picture and the text of the first frame.
    const qsizetype secondFrame = kHeader + kFrame + 8 + 8;
    // Each case damages one thing in a valid blob. Count 21 is one above the limit of 20. Size 10
    // for the last sound, which has 9 bytes, reaches one byte past the end. The total 26 agrees
    // with the row's size but not with the slots, which add up to 25.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        // The size passed to Read as the row's; empty means that none is given and that check is
        // left out.
        std::optional<qint64> rowSize;
    } cases[] = {
        {"header magic 1001", [](QByteArray& b) { PutI32(b, 0, 1001); }, {}},
        {"frame count 21", [](QByteArray& b) { PutI32(b, 516, 21); }, {}},
        {"frame count -1", [](QByteArray& b) { PutI32(b, 516, -1); }, {}},
        {"second frame's magic 0", [=](QByteArray& b) { PutI32(b, secondFrame, 0); }, {}},
        {"slot size past the end", [=](QByteArray& b) { PutI32(b, secondFrame + 1568 + 512, 10); }, {}},
        {"slot size far past the end", [=](QByteArray& b) { PutI32(b, kHeader + 1044 + 512, 0x7fffffff); }, {}},
        {"negative slot size", [=](QByteArray& b) { PutI32(b, kHeader + 1044 + 512, -8); }, {}},
        {"header total 5000, row 4999", [](QByteArray& b) { PutI32(b, 520, 5000); }, 4999},
        {"header total agrees, slots do not", [](QByteArray& b) { PutI32(b, 520, 26); }, 26},
        {"empty", [](QByteArray& b) { b.clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray blob = good;
        c.damage(blob);
        // A copy of exactly its length, so that a read past the end is seen by the sanitizer.
        std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(blob.size(), 1))]);
        std::memcpy(exact.get(), blob.constData(), size_t(blob.size()));
        MmsContent mms;
        // A valid blob is read first, so the refusal also has to clear out what was there before.
        ASSERT_TRUE(mms.Read(good));
        EXPECT_FALSE(mms.Read(QByteArrayView(exact.get(), blob.size()), c.rowSize));
        ExpectEmpty(mms);
    }
    MmsContent mms;
    // 25 is 8 + 8 + 9, the sum of the slots in the sample.
    EXPECT_TRUE(mms.Read(good, 25)) << "the row's size equal to the total is taken";
}

// Tries each shorter length, including those that end exactly between parts: at 780 the header
// promises two frames and none follows, and at 3668 the first frame is complete but the second is
// missing.
TEST(MmsBlob, EveryCutOfAValidBlobIsRefused)
{
    const QByteArray good = SampleBlob();
    for (qsizetype n = 0; n < good.size(); ++n) {
        // At least one byte is allocated so that the cut at 0 also has a valid pointer.
        std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(n, 1))]);
        std::memcpy(exact.get(), good.constData(), size_t(n));
        MmsContent mms;
        ASSERT_FALSE(mms.Read(QByteArrayView(exact.get(), n))) << "cut at " << n;
        ExpectEmpty(mms);
    }
    MmsContent mms;
    EXPECT_TRUE(mms.Read(good));
}

// The frames' texts in order, to follow where frames move.
QStringList Texts(const MmsContent& mms)
{
    // A new frame has an empty text, so inserted frames show up as empty strings in the list.
    QStringList t;
    for (int i = 0; i < mms.FrameCount(); ++i)
        t << mms.Frame(i).Text();
    return t;
}

TEST(MmsFrames, InsertsAndDeletesMoveFramesWithTheirMedia)
{
    MmsContent mms;
    mms.Frame(0).SetText(QStringLiteral("a"));
    ASSERT_TRUE(mms.Append());
    mms.Frame(1).SetText(QStringLiteral("b"));
    ASSERT_TRUE(mms.Append());
    mms.Frame(2).SetText(QStringLiteral("c"));
    mms.Frame(2).SetSlot(SLOT_PICTURE, QStringLiteral("c.png"), QByteArray("PNG"));
    // Append makes the new frame the current one.
    EXPECT_EQ(mms.Current(), 2);

    ASSERT_TRUE(mms.InsertFirst());
    EXPECT_EQ(mms.Current(), 0);
    EXPECT_EQ(Texts(mms), (QStringList{{}, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Frame c moved from 2 to 3, and its picture must have moved with it.
    EXPECT_EQ(mms.Frame(3).Media[SLOT_PICTURE], QByteArray("PNG"));

    mms.SetCurrent(2);
    ASSERT_TRUE(mms.InsertBeforeCurrent());
    // The new frame takes the place of the current one, so the index stays 2 while the old frame 2
    // becomes 3.
    EXPECT_EQ(mms.Current(), 2);
    EXPECT_EQ(Texts(mms), (QStringList{{}, QStringLiteral("a"), {}, QStringLiteral("b"), QStringLiteral("c")}));
    ASSERT_TRUE(mms.InsertAfterCurrent());
    // Here the new frame comes behind the current one and becomes current itself.
    EXPECT_EQ(mms.Current(), 3);
    EXPECT_EQ(Texts(mms), (QStringList{{}, QStringLiteral("a"), {}, {}, QStringLiteral("b"), QStringLiteral("c")}));

    mms.SetCurrent(5);
    ASSERT_TRUE(mms.DeleteCurrent());
    EXPECT_EQ(mms.Current(), 4) << "deleting the last frame makes the new last one current";
    EXPECT_EQ(Texts(mms), (QStringList{{}, QStringLiteral("a"), {}, {}, QStringLiteral("b")}));
    mms.SetCurrent(1);
    ASSERT_TRUE(mms.DeleteCurrent());
    // Deleting in the middle keeps the index, which now points to the frame that followed.
    EXPECT_EQ(mms.Current(), 1);
    EXPECT_EQ(Texts(mms), (QStringList{{}, {}, {}, QStringLiteral("b")}));
    // What is left is the text b, 2 bytes and 4 for its NULs; the blank frames count nothing.
    EXPECT_EQ(mms.RecomputeTotal(), 6) << "the deleted frames' media no longer count";
}

TEST(MmsFrames, TwentyFramesAndTheLastFrameAreLimits)
{
    MmsContent mms;
    // A content keeps at least one frame here, so the only one cannot be deleted.
    EXPECT_FALSE(mms.DeleteCurrent());
    // Starts at 1 because the first frame exists already; the loop ends with 20.
    for (int i = 1; i < kMmsMaxFrames; ++i)
        ASSERT_TRUE(mms.Append());
    // The four ways to add a frame each have to check the limit, so all are called on the full
    // content.
    for (auto op : {&MmsContent::InsertFirst, &MmsContent::Append, &MmsContent::InsertBeforeCurrent,
                    &MmsContent::InsertAfterCurrent})
        EXPECT_FALSE((mms.*op)());
    EXPECT_EQ(mms.FrameCount(), 20);
}

// A plain file name is kept. One that has a path separator or control character, is empty or "..",
// or is too long is replaced as a whole by "media", the slot number and the old suffix, if there
// is one. It is not shortened to its last part: "../x.jpg" becomes "media1.jpg", not "x.jpg".
TEST(MmsMedia, UnsafeStoredNamesGetGeneratedNames)
{
    const struct {
        QString stored;
        int slot;
        QString written;
    } cases[] = {
        {QStringLiteral("photo.jpg"), 1, QStringLiteral("photo.jpg")},
        {QStringLiteral("春节.gif"), 1, QStringLiteral("春节.gif")},
        {QStringLiteral("../x.jpg"), 1, QStringLiteral("media1.jpg")},
        {QStringLiteral("/x.jpg"), 1, QStringLiteral("media1.jpg")},
        {QStringLiteral("a\\b.jpg"), 1, QStringLiteral("media1.jpg")},
        {QStringLiteral(".."), 2, QStringLiteral("media2")},
        {QStringLiteral(""), 2, QStringLiteral("media2")},
        {QStringLiteral("a\tb.amr"), 2, QStringLiteral("media2.amr")},
        {QStringLiteral("x") + QChar(0) + QStringLiteral(".mid"), 2, QStringLiteral("media2.mid")},
        {QString(300, u'长') + QStringLiteral(".jpg"), 1, QStringLiteral("media1.jpg")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaFileName(c.stored, c.slot), c.written) << c.stored.toStdString();
}

TEST(MmsMedia, PreviewWritesOnlyInsideTheMediaFolder)
{
    const QString folder = MmsMediaFolder();
    // A stale file, a subfolder, and a link to a folder outside that must survive emptying.
    const QString outside = testenv::Path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile keep(outside + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    QFile stale(folder + QStringLiteral("/sub/stale.jpg"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Emptying the folder must remove the link itself and not follow it into the folder outside,
    // where keep.txt lies.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link")));

    MmsFrame frame;
    frame.SetSlot(SLOT_PICTURE, QStringLiteral("../x.jpg"), QByteArray("JPEG"));
    frame.SetSlot(SLOT_SOUND, QStringLiteral("/tmp/../y.amr"), QByteArray("AMR"));
    frame.SetText(QStringLiteral("<b>粗体</b>"));
    // Empties the folder, writes the frame's media under their checked names and the given bytes
    // as Music.png, and returns the page with the paths it refers to.
    const FramePage page = BuildFramePage(frame, folder, QByteArray("PNGBYTES"));

    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("x.jpg"))));
    // The whole content of the folder is compared, so the subfolder and the link must be gone.
    // QDir::System lets a link with a missing target be listed too. Sorting by name puts the
    // capital M before the small one.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
              (QStringList{QStringLiteral("Music.png"), QStringLiteral("media1.jpg"), QStringLiteral("media2.amr")}));
    EXPECT_EQ(page.picture, folder + QStringLiteral("/media1.jpg"));
    EXPECT_EQ(page.soundFile, folder + QStringLiteral("/media2.amr"));
    EXPECT_EQ(page.musicPng, folder + QStringLiteral("/Music.png"));
    EXPECT_TRUE(page.html.contains(QStringLiteral("<img src=\"%1\" width=\"200\"").arg(page.picture)));
    EXPECT_TRUE(page.html.contains(QStringLiteral("background-image:url('%1')").arg(page.musicPng)));
    EXPECT_TRUE(page.html.contains(QStringLiteral("break-word;\"><b>粗体</b></pre>"))) << "the text goes in unescaped";

    QFile written(page.picture);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("JPEG"));
}

// Covers the pages without an ordinary picture: a blank frame shows a notice, and a clip in the
// picture slot gets a smaller box.
TEST(MmsMedia, PreviewPageOfBlankFramesAndClips)
{
    MmsFrame blank;
    const FramePage page = BuildFramePage(blank, MmsMediaFolder(), {});
    EXPECT_TRUE(page.html.contains(QStringLiteral("<H3><br>本帧空白，请点击右边按扭添加相关素材！<br></H3>")));
    EXPECT_TRUE(page.html.startsWith(QStringLiteral("<!DOCTYPE html>\r\n<html><head>")));
    EXPECT_TRUE(page.html.endsWith(QStringLiteral("</body></html>")));

    MmsFrame clip;
    clip.SetSlot(SLOT_PICTURE, QStringLiteral("c.3gp"), QByteArray("3GPDATA"));
    const FramePage clipPage = BuildFramePage(clip, MmsMediaFolder(), {});
    // A 3gp file in the picture slot is shown at 100 by 100, where the jpg above has a width of
    // 200.
    EXPECT_TRUE(clipPage.html.contains(QStringLiteral("width=\"100\" height=\"100\"")));
    EXPECT_TRUE(clipPage.soundFile.isEmpty());
    // Without a sound there is neither a sound file nor the music picture in the background.
    EXPECT_FALSE(clipPage.html.contains(QStringLiteral("background-image")));
}

}  // namespace
