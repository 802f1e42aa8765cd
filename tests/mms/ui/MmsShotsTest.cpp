// Pictures of the MMS editor for a look by eye (only with PRAVLEN_SHOT_DIR set).
#include "MmsEditorFixture.h"

#include "faxmms/mms/ui/DLG_SendMms_Input.h"
#include "lib/Pictures.h"
#include "support/ui/NextModal.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using MmsShots = mmstest::MmsEditor;

class Shots : public MmsShots {
protected:
    void SetUp() override
    {
        dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
        // Skipping here leaves the base class not set up, so frame and list stay null. The test
        // body does not run, and TearDown copes with the null pointers.
        if (dir.isEmpty())
            GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
        MmsShots::SetUp();
    }
    void Shoot(QWidget* w, const QString& name)
    {
        w->show();
        // Ends only this helper when the window does not appear; the calling test goes on to its
        // next picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        // save does not create folders, so the target folder has to exist already.
        EXPECT_TRUE(w->grab().save(dir + u'/' + name));
    }
    QString dir;
};

TEST_F(Shots, EditorFrames)
{
    list->findChild<QLineEdit*>()->setText(QStringLiteral("新年快乐"));
    Shoot(list.get(), QStringLiteral("mms_322_blank.png"));

    testpictures::Convert({QStringLiteral("-size"), QStringLiteral("160x120"), QStringLiteral("gradient:orange-purple"),
                           QStringLiteral("pic.png")});
    Choose(DLG_SendMms::ID_PICTURE_INSERT, testenv::Path(QStringLiteral("pic.png")));
    list->Mms().Frame(0).SetText(QStringLiteral("祝您新年快乐，<b>万事如意</b>！"));
    list->Mms().Frame(0).Record.Seconds = 5;
    // The text and the time were written straight into the content, so the controls and the
    // preview would otherwise still show the old state.
    list->ShowFrameControls();
    list->ShowFramePreview();
    Shoot(list.get(), QStringLiteral("mms_322_picture.png"));

    list->OnCommand(DLG_SendMms::ID_APPEND);
    // The bytes are not a playable sound; the fake engine accepts any path, so the frame still
    // shows its sound controls.
    list->Mms().Frame(1).SetSlot(faxmms::SLOT_SOUND, QStringLiteral("铃声.amr"), QByteArray("#!AMR\nsound"));
    list->ShowFrameControls();
    list->ShowFramePreview();
    Shoot(list.get(), QStringLiteral("mms_322_sound.png"));
}

TEST_F(Shots, TextDialog)
{
    DLG_SendMms_Input input;
    input.SetText(QStringLiteral("尊敬的客户：\r\n您好！本店新品上市，欢迎光临。"));
    Shoot(&input, QStringLiteral("mms_323_input.png"));
}

}  // namespace
