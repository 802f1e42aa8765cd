// The MMS editor: building against the account's limit, .mms files saved and opened, frame
// commands, display times, media choice, the text dialog, the preview, and the tree's list.
#include "MmsEditorFixture.h"

#include "faxmms/mms/ui/CMmsHtmlCtrl.h"
#include "faxmms/mms/ui/DLG_SendMms_Input.h"
#include "lib/Pictures.h"
#include "lib/SmallDisk.h"
#include "support/ui/NextModal.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace {

using mmstest::MmsEditor;
using namespace faxmms;

const QString kTooManyFrames = QStringLiteral("对不起，已达最大帧数，无法再添加新帧。");
const QString kLastFrame = QStringLiteral("对不起，已是最后一帧，无法删除！");

// An unreadable file and an empty one both give an empty array, so a caller that needs real
// content has to check for that.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(MmsEditor, BuildChecksTheTitleAndTheAccountsMaximum)
{
    qint64 length = 0;
    // A new editor has an empty title, so the build stops there: it returns 0 and gives the reason
    // only through the prompt.
    EXPECT_EQ(list->BuildMmsBlob(length), 0);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("输入的彩信标题不能为空!")});
    EXPECT_EQ(platform::Prompts::Recorded().last().caption, QStringLiteral("错误"));
    EXPECT_EQ(platform::Prompts::Recorded().last().type, unsigned(platform::MB_ICONWARNING));

    // A picture of exactly the maximum is taken and builds.
    Choose(DLG_SendMms::ID_PICTURE_INSERT, MakeFile(QStringLiteral("max.jpg"), QByteArray(kMaxKb * 1024, 'p')));
    Item<QLineEdit>(DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("标题"));
    // Drops the title prompt recorded above, so that the emptiness check below sees only what this
    // build reports.
    platform::Prompts::ResetScript();
    ASSERT_EQ(list->BuildMmsBlob(length), 1);
    // The media are 4 * 1024 = 4096 of these 7748 bytes. The build succeeds under a 4 KiB limit,
    // so the limit is measured on the media and not on the finished blob.
    EXPECT_EQ(length, 780 + 2872 + kMaxKb * 1024);
    const QByteArray built = list->Mms().Blob();
    EXPECT_TRUE(Prompted().isEmpty());

    // One byte more (in the hidden slot 0, which counts too) is refused; the held blob stays.
    list->Mms().Frame(0).SetSlot(SLOT_RESERVED, QStringLiteral("r"), QByteArray(1, 'r'));
    // The slots now add up to 4096 + 1 = 4097 bytes, one above the limit.
    EXPECT_EQ(list->BuildMmsBlob(length), 0);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("所编辑的彩信超出最大限制容量，请缩减素材后重试!")});
    EXPECT_EQ(list->Mms().Blob(), built);
}

TEST_F(MmsEditor, MediaFilesAboveTheMaximumAreRefused)
{
    const struct {
        int command;
        int slot;
        QString message;
    } cases[] = {
        {DLG_SendMms::ID_PICTURE_INSERT, SLOT_PICTURE, QStringLiteral("图片文件超过彩信最大容量，无法做为彩信发送!\r\n%1")},
        {DLG_SendMms::ID_SOUND_INSERT, SLOT_SOUND, QStringLiteral("声音文件超过彩信最大容量，无法做为彩信发送!\r\n%1")},
    };
    // Picture and sound go through the same check and differ only in command, slot and message.
    // Each file has 4097 bytes, one more than the size that the build test accepts, so the limit
    // itself is still allowed.
    for (const auto& c : cases) {
        platform::Prompts::ResetScript();
        const QString path = MakeFile(QStringLiteral("big.bin"), QByteArray(kMaxKb * 1024 + 1, 'x'));
        Choose(c.command, path);
        EXPECT_EQ(Prompted(), QStringList{c.message.arg(path)});
        // A refusal has to come before the frame is touched: the slot stays empty and the content
        // does not count as changed.
        EXPECT_EQ(list->Mms().Frame(0).Record.Slots[c.slot].Size, 0);
        EXPECT_FALSE(list->IsContentChanged());
    }
    platform::Prompts::ResetScript();
    // A file that cannot be opened gets its own message, not the one about size.
    const QString missing = testenv::Path(QStringLiteral("missing.jpg"));
    Choose(DLG_SendMms::ID_PICTURE_INSERT, missing);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("无法打开图片文件!\r\n%1").arg(missing)});
}

TEST_F(MmsEditor, ChoosingAndDeletingMediaUpdatesLinksSizeAndFlags)
{
    // Solid leaves the picture in the data folder and also returns its bytes, so the slot can be
    // compared with exactly what was chosen.
    const QByteArray png = testpictures::Solid(QStringLiteral("red"), 40, 30, QStringLiteral("红.png"));
    ASSERT_FALSE(png.isEmpty());
    Choose(DLG_SendMms::ID_PICTURE_INSERT, testenv::Path(QStringLiteral("红.png")));
    EXPECT_EQ(Text(DLG_SendMms::IDC_PICTURE), QStringLiteral("红.png"));
    EXPECT_EQ(list->Mms().Frame(0).Media[SLOT_PICTURE], png);
    // The label gives the current frame, the frame count and the size in KiB with one decimal; a
    // picture of 512 bytes would read 0.5k.
    EXPECT_EQ(Text(DLG_SendMms::IDC_SIZE), QStringLiteral("1/1帧,%1k").arg(png.size() / 1024.0, 0, 'f', 1));
    EXPECT_TRUE(list->IsListChanged());
    EXPECT_TRUE(list->IsContentChanged());
    // The menu reflects the frame at the moment it is built, here one that holds a picture. The
    // test takes ownership of it.
    std::unique_ptr<QMenu> menu(list->BuildPictureMenu());
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[2]->isEnabled());

    // Choosing the picture set both flags; they are cleared so that the check after the deletion
    // proves that deleting sets them itself.
    list->SetChanged(false, false);
    list->OnCommand(DLG_SendMms::ID_PICTURE_DELETE);
    EXPECT_EQ(Text(DLG_SendMms::IDC_PICTURE), QStringLiteral("插入图片/视频"));
    EXPECT_EQ(list->Mms().Frame(0).Record.Slots[SLOT_PICTURE].Size, 0);
    EXPECT_TRUE(list->IsListChanged() && list->IsContentChanged());
    // The picture was the frame's only content, so deleting it makes the frame blank and the
    // preview falls back to its hint.
    EXPECT_TRUE(list->Preview()->toPlainText().contains(QStringLiteral("本帧空白，请点击右边按扭添加相关素材！")));
}

// Saved over an older .mms file on a disk that cannot hold the new one: the older file stays
// byte for byte and the user is told why.
TEST_F(MmsEditor, ASaveTheFullDiskRefusesKeepsTheOldFileAndSaysSo)
{
    // The 100 KiB picture has to pass the account's limit, so that the failure comes from the 64
    // KiB disk and not from the size check.
    SetMaxKb(200);
    Choose(DLG_SendMms::ID_PICTURE_INSERT, MakeFile(QStringLiteral("big.jpg"), QByteArray(100 * 1024, 'p')));
    Item<QLineEdit>(DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("大彩信"));
    testenv::SmallDisk disk(64 * 1024);
    SMALL_DISK_OR_SKIP(disk);
    const QString path = disk.FilePath(QStringLiteral("greeting.mms"));
    // Small enough to fit on the disk. It need not be a valid message, since it is only compared
    // byte for byte afterwards.
    const QByteArray old(3666, 'o');
    {
        // The inner scope closes the file, so the old bytes are on the disk before the save
        // begins.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    platform::Prompts::ResetScript();
    platform::Prompts::QueuePath(path);
    list->OnSaveMmsFile();
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("创建彩信文件失败，%1\r\n错误原因：磁盘已满").arg(path)});
    EXPECT_TRUE(ReadAll(path) == old) << ReadAll(path).size() << " bytes";
    // Hidden files are listed too, so a partly written temporary file left behind would fail the
    // test.
    EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("greeting.mms")});
}

TEST_F(MmsEditor, SavedFilesOpenToTheSameBytes)
{
    testpictures::Solid(QStringLiteral("blue"), 20, 20, QStringLiteral("p.png"));
    Choose(DLG_SendMms::ID_PICTURE_INSERT, testenv::Path(QStringLiteral("p.png")));
    list->Mms().Frame(0).SetText(QStringLiteral("第一帧文字"));
    list->OnCommand(DLG_SendMms::ID_APPEND);
    // Appending made the new frame current, so the sound lands in frame 1 while the picture and
    // the text stay in frame 0.
    Choose(DLG_SendMms::ID_SOUND_INSERT, MakeFile(QStringLiteral("s.amr"), QByteArray("#!AMR\n1234")));
    Item<QLineEdit>(DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("春节问候"));

    // The queued name has no suffix; saving adds .mms, which is the name read back below.
    platform::Prompts::QueuePath(testenv::Path(QStringLiteral("greeting")));
    list->OnSaveMmsFile();
    const QByteArray saved = ReadAll(testenv::Path(QStringLiteral("greeting.mms")));
    ASSERT_FALSE(saved.isEmpty());
    // The file is the held blob as it stands, with nothing added around it.
    EXPECT_EQ(saved, list->Mms().Blob());
    platform::Prompts::ResetScript();
    const QString nowhere = testenv::Path(QStringLiteral("no/such/folder/x.mms"));
    platform::Prompts::QueuePath(nowhere);
    list->OnSaveMmsFile();
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("创建彩信文件失败，%1\r\n错误原因：文件夹不存在").arg(nowhere)});

    // A second editor has none of the first one's state, so whatever it shows must come from the
    // file. It is a local and is destroyed before TearDown releases the frame it uses.
    DLG_SendMms other;
    other.SetMainFrame(frame.get());
    platform::Prompts::QueuePath(testenv::Path(QStringLiteral("greeting.mms")));
    other.OnOpenMmsFile();
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(&other, DLG_SendMms::IDC_TITLE)->text(), QStringLiteral("春节问候"));
    EXPECT_EQ(other.Mms().FrameCount(), 2);
    // Saving happened with frame 1 current; opening starts at the first frame regardless.
    EXPECT_EQ(other.Mms().Current(), 0);
    EXPECT_EQ(platform::GetDlgItem<QLabel>(&other, DLG_SendMms::IDC_PICTURE)->text(), QStringLiteral("p.png"));
    // Opening fills the title, the frames and the controls, yet none of that may count as an edit
    // by the user.
    EXPECT_FALSE(other.IsListChanged());
    EXPECT_FALSE(other.IsContentChanged());
    qint64 length = 0;
    // Building again from the opened content has to reproduce the file exactly, so anything lost
    // or reordered in reading shows up here.
    ASSERT_EQ(other.BuildMmsBlob(length), 1);
    EXPECT_EQ(other.Mms().Blob(), saved);

    // A file whose header magic is not 1002 leaves one empty frame and an empty title.
    QByteArray bad = saved;
    // Changes only the copy, and only one byte of the magic; the rest of the file would still be
    // readable, so the rejection rests on the header alone.
    bad[0] = 0;
    platform::Prompts::QueuePath(MakeFile(QStringLiteral("bad.mms"), bad));
    other.OnOpenMmsFile();
    EXPECT_EQ(other.Mms().FrameCount(), 1);
    EXPECT_TRUE(other.Mms().Frame(0).IsBlank());
    EXPECT_TRUE(platform::GetDlgItem<QLineEdit>(&other, DLG_SendMms::IDC_TITLE)->text().isEmpty());

    platform::Prompts::ResetScript();
    // Unlike the file with the bad header, one that cannot be opened at all is reported to the
    // user.
    const QString unreadable = testenv::Path(QStringLiteral("none.mms"));
    platform::Prompts::QueuePath(unreadable);
    other.OnOpenMmsFile();
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("打开彩信文件失败，%1").arg(unreadable)});
}

TEST_F(MmsEditor, SlotNamesFromAFileStayInsideTheMediaFolder)
{
    const QByteArray png = testpictures::Solid(QStringLiteral("green"), 30, 30, QStringLiteral("g.png"));
    ASSERT_FALSE(png.isEmpty());
    // One name climbs to the parent folder, one is absolute and one uses the backslash as a
    // separator.
    const QStringList names = {QStringLiteral("../x.jpg"), QStringLiteral("/x.jpg"), QStringLiteral("a\\b.jpg")};
    // If the machine already has such a file, finding it afterwards proves nothing, so the last
    // check is made only when it was absent before.
    const bool rootHadOne = QFileInfo::exists(QStringLiteral("/x.jpg"));
    MmsContent mms;
    mms.SetTitle(QStringLiteral("名字"));
    for (int i = 0; i < names.size(); ++i) {
        // New content already has one frame, so three names need only two appends.
        if (i) {
            ASSERT_TRUE(mms.Append());
        }
        mms.Frame(i).SetSlot(SLOT_PICTURE, names[i], png);
    }
    // The names go in through a file, since that is where the editor meets names it did not choose
    // itself.
    platform::Prompts::QueuePath(MakeFile(QStringLiteral("names.mms"), mms.BuildBlob()));
    list->OnOpenMmsFile();
    ASSERT_EQ(list->Mms().FrameCount(), 3);

    const QString folder = MmsMediaFolder();
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        list->OnSelectFrame(i);
        EXPECT_EQ(Text(DLG_SendMms::IDC_PICTURE), names[i]) << "the link shows the stored name";
        const QStringList written = QDir(folder).entryList(QDir::Files);
        // Exactly one file may be there after each selection: the picture is written as media1.jpg
        // whatever its stored name, and nothing else from the earlier frames remains.
        ASSERT_EQ(written, QStringList{QStringLiteral("media1.jpg")});
        const QVariant shown = list->Preview()->loadResource(QTextDocument::ImageResource,
                                                             QUrl::fromLocalFile(folder + QStringLiteral("/media1.jpg")));
        // The bytes are a PNG under a .jpg name. The image still decodes to its 30 by 30 pixels,
        // so the replaced file name costs the preview nothing.
        EXPECT_EQ(shown.value<QImage>().size(), QSize(30, 30)) << "the preview still shows the picture";
        EXPECT_TRUE(list->Preview()->toHtml().contains(QStringLiteral("media1.jpg")));
    }
    // Two places that the climbing name could reach if it were resolved as a path: the data folder
    // itself and the parent of the home folder.
    EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("x.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(testenv::Home()).absoluteFilePath(QStringLiteral("../x.jpg"))));
    if (!rootHadOne) {
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/x.jpg")));
    }
    // The view reads nothing from outside the media folder.
    EXPECT_FALSE(list->Preview()->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(testenv::Path(QStringLiteral("g.png")))).isValid());
    // An invalid variant means that nothing was loaded. Remote addresses are refused just like
    // local files elsewhere, so showing a message fetches nothing.
    EXPECT_FALSE(list->Preview()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.com/a.png"))).isValid());
}

TEST_F(MmsEditor, FrameCommandsAtTheirLimits)
{
    // The editor starts with one frame, so 19 appends reach the maximum of 20.
    for (int i = 1; i < 20; ++i)
        list->OnCommand(DLG_SendMms::ID_APPEND);
    ASSERT_EQ(list->Mms().FrameCount(), 20);
    EXPECT_EQ(Item<QComboBox>(DLG_SendMms::IDC_FRAMES)->count(), 20);
    // Items are indexed from 0 but labelled from 1, so index 19 reads as frame 20.
    EXPECT_EQ(Item<QComboBox>(DLG_SendMms::IDC_FRAMES)->itemText(19), QStringLiteral("第20帧"));
    // The appends above set the flags; without clearing them the check after the refusals could
    // not tell whether those set them too.
    list->SetChanged(false, false);
    platform::Prompts::ResetScript();
    for (int command : {DLG_SendMms::ID_INSERT_FIRST, DLG_SendMms::ID_APPEND, DLG_SendMms::ID_INSERT_BEFORE,
                        DLG_SendMms::ID_INSERT_AFTER})
        list->OnCommand(command);
    // One prompt for each of the four commands: every way of adding a frame checks the maximum.
    EXPECT_EQ(Prompted(), QStringList(4, kTooManyFrames));
    EXPECT_EQ(list->Mms().FrameCount(), 20);
    EXPECT_FALSE(list->IsListChanged());

    list->OnCommand(DLG_SendMms::IDC_CLEAR);
    EXPECT_EQ(list->Mms().FrameCount(), 1);
    EXPECT_FALSE(list->IsListChanged()) << "clearing sets neither flag";
    platform::Prompts::ResetScript();
    // Content keeps at least one frame, so the only one left cannot be deleted, and clearing
    // likewise ends with one blank frame rather than none.
    list->OnCommand(DLG_SendMms::ID_DELETE_FRAME);
    EXPECT_EQ(Prompted(), QStringList{kLastFrame});
    EXPECT_EQ(list->Mms().FrameCount(), 1);
}

TEST_F(MmsEditor, InsertingBeforeTheFirstFrameKeepsTheMediaInOrder)
{
    for (const QString& t : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}) {
        // The first text goes into the frame that the editor starts with; each later one gets an
        // appended frame, which is then current.
        if (t != QStringLiteral("一"))
            list->OnCommand(DLG_SendMms::ID_APPEND);
        list->Mms().Frame(list->Mms().Current()).SetText(t);
    }
    // The last frame is made current so that the insertion has to move the selection, from index 2
    // to 0.
    list->OnSelectFrame(2);
    list->SetChanged(false, false);
    list->OnCommand(DLG_SendMms::ID_INSERT_FIRST);
    EXPECT_EQ(list->Mms().Current(), 0);
    EXPECT_EQ(Item<QComboBox>(DLG_SendMms::IDC_FRAMES)->currentIndex(), 0);
    EXPECT_TRUE(list->Mms().Frame(0).IsBlank());
    QStringList texts;
    // The old frames have each moved up by one, so index 0 is the new blank frame and the three
    // texts follow in their old order.
    for (int i = 1; i < list->Mms().FrameCount(); ++i)
        texts << list->Mms().Frame(i).Text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}));
    EXPECT_TRUE(list->IsListChanged() && list->IsContentChanged());
    EXPECT_TRUE(Text(DLG_SendMms::IDC_SIZE).startsWith(QStringLiteral("1/4帧,")));
    EXPECT_TRUE(list->Preview()->toPlainText().contains(QStringLiteral("本帧空白")));
}

TEST_F(MmsEditor, DisplayTimeTakesTheLeadingInteger)
{
    auto* box = Item<QComboBox>(DLG_SendMms::IDC_SECONDS);
    // Leading blanks are skipped and whatever follows the digits is ignored, so " 7 s" gives 7.
    // Text without a leading number, a negative number and an empty box all give 0, which the box
    // shows as the default.
    const struct {
        QString typed;
        int seconds;
    } cases[] = {{QStringLiteral("12"), 12}, {QStringLiteral("默认"), 0}, {QStringLiteral("-3"), 0},
                 {QStringLiteral("5秒"), 5}, {QStringLiteral(" 7 s"), 7}, {QString(), 0}};
    for (const auto& c : cases) {
        box->setEditText(c.typed);
        EXPECT_EQ(list->Mms().Frame(0).Record.Seconds, c.seconds) << c.typed.toStdString();
    }
    // The time is stored as it is typed, but the change flags are left alone.
    EXPECT_FALSE(list->IsListChanged() || list->IsContentChanged());

    // Choosing an item arms timer 12 (10 ms); the timer reads the box.
    box->setCurrentIndex(3);
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the test emits it.
    emit box->activated(3);
    EXPECT_EQ(list->Timers().Interval(DLG_SendMms::TIMER_SECONDS), 10);
    // Called directly instead of waiting the 10 ms. Item 3 stands for 8 seconds, and the timer
    // disarms itself after reading it.
    list->OnTimer(DLG_SendMms::TIMER_SECONDS);
    EXPECT_EQ(list->Mms().Frame(0).Record.Seconds, 8);
    EXPECT_FALSE(list->Timers().IsArmed(DLG_SendMms::TIMER_SECONDS));

    // The box shows a frame's time when it becomes current.
    list->OnCommand(DLG_SendMms::ID_APPEND);
    EXPECT_EQ(box->currentText(), QStringLiteral("默认"));
    list->OnSelectFrame(0);
    EXPECT_EQ(box->currentText(), QStringLiteral("8秒"));
}

TEST_F(MmsEditor, TextDialogInsertsTheNamePlaceholderAtTheSelection)
{
    list->Mms().Frame(0).SetText(QStringLiteral("您好，先生"));
    // Has to be set before the command, because the dialog is modal and the command does not
    // return until it is closed.
    testui::OnNextModal([](QDialog* d) {
        auto* edit = platform::GetDlgItem<QPlainTextEdit>(d, DLG_SendMms_Input::IDC_TEXT);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("您好，先生"));
        QTextCursor c = edit->textCursor();
        // Positions 3 to 5 select the last two characters of the five, so the inserted placeholder
        // replaces them rather than being added beside them.
        c.setPosition(3);
        c.setPosition(5, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
        platform::GetDlgItem<QPushButton>(d, DLG_SendMms_Input::IDC_INSERT_NAME)->click();
        platform::GetDlgItem<QPushButton>(d, 1)->click();
    });
    list->OnCommand(DLG_SendMms::IDC_TEXT);
    EXPECT_EQ(list->Mms().Frame(0).Text(), QStringLiteral("您好，\"%Name%\""));
    // Three characters remain and the quoted placeholder adds eight, which makes 11. The slot
    // counts two more units at two bytes each: (11 + 2) * 2 = 26.
    EXPECT_EQ(list->Mms().Frame(0).Record.Slots[SLOT_TEXT].Size, (11 + 2) * 2);
    EXPECT_EQ(list->Mms().Frame(0).FileName(SLOT_TEXT), QStringLiteral("Input.txt"));
    EXPECT_TRUE(list->IsListChanged() && list->IsContentChanged());

    list->SetChanged(false, false);
    testui::OnNextModal([](QDialog* d) {
        platform::GetDlgItem<QPlainTextEdit>(d, DLG_SendMms_Input::IDC_TEXT)->setPlainText(QStringLiteral("不要"));
        // Button 2 cancels, where button 1 accepts: the typed text is dropped and no flag is set.
        platform::GetDlgItem<QPushButton>(d, 2)->click();
    });
    list->OnCommand(DLG_SendMms::IDC_TEXT);
    EXPECT_EQ(list->Mms().Frame(0).Text(), QStringLiteral("您好，\"%Name%\""));
    EXPECT_FALSE(list->IsListChanged());

    // An emptied text empties the slot.
    testui::OnNextModal([](QDialog* d) {
        platform::GetDlgItem<QPlainTextEdit>(d, DLG_SendMms_Input::IDC_TEXT)->clear();
        platform::GetDlgItem<QPushButton>(d, 1)->click();
    });
    list->OnCommand(DLG_SendMms::IDC_TEXT);
    // Empty text is not stored as a slot of (0 + 2) * 2 = 4 bytes; the size is 0 and the file name
    // goes as well, so the slot is truly empty.
    EXPECT_EQ(list->Mms().Frame(0).Record.Slots[SLOT_TEXT].Size, 0);
    EXPECT_TRUE(list->Mms().Frame(0).FileName(SLOT_TEXT).isEmpty());
}

TEST_F(MmsEditor, ScaleFactorOutsideItsRangeCountsAsOne)
{
    const struct {
        // The factor is dpi / 96, with 0.25 and 3 still in range. 18 / 96 = 0.1875 and 300 / 96 =
        // 3.125 fall outside and give 1; they are not clamped to the nearer end.
        double dpi, scale;
    } cases[] = {{96, 1}, {144, 1.5}, {192, 2}, {288, 3}, {24, 0.25}, {18, 1}, {300, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DLG_SendMms::ScaleFactor(c.dpi), c.scale) << c.dpi;
}

TEST_F(MmsEditor, TheTreesMmsListIsThisWindow)
{
    faxmms::RegisterMmsSendList();
    std::unique_ptr<ISendList> made(sendlist::CreateSendList(ISendList::MMS, nullptr));
    // The registrations are shared state, so they are dropped before the first assertion that
    // could end the test early.
    sendlist::ClearSendListRegistrations();
    // The factory returns the general interface; the cast proves that the editor window itself
    // stands behind it.
    auto* mms = dynamic_cast<DLG_SendMms*>(made.get());
    ASSERT_NE(mms, nullptr);
    EXPECT_EQ(mms->windowTitle(), QStringLiteral("彩信发送列表(可直接从地址本拖入要发送的组或号码)"));
    EXPECT_FALSE(mms->isVisible());
    EXPECT_NE(platform::GetDlgItem<QPushButton>(mms, DLG_SendMms::IDC_OPEN_FILE), nullptr);
    EXPECT_EQ(platform::GetDlgItem<QPushButton>(mms, DLG_SendMms::IDC_SAVE_FILE)->toolTip(),
              QStringLiteral("将彩信保存为独立文件"));
}

}  // namespace
