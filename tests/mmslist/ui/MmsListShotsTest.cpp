// Pictures of the MMS list with rows, in normal and in task mode, for a look by eye (only
// with PRAVLEN_SHOT_DIR set).
#include "mmslist/ui/MmsListFixture.h"

#include <QTest>

using namespace mmslisttest;

namespace {

class MmsListShots : public MmsList {
protected:
    // The skip returns before the base SetUp, so no frame or list is built. TearDown still runs
    // then and copes with the null pointers.
    void SetUp() override
    {
        dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
        if (dir.isEmpty())
            GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
        MmsList::SetUp();
    }
    // Waits for the window to be exposed and handles pending events before grabbing, so that the
    // picture shows painted content.
    void Shoot(QWidget* w, const QString& name)
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(dir + u'/' + name));
    }
    QString dir;
};

}  // namespace

TEST_F(MmsListShots, NormalAndTaskMode)
{
    // Every third row has a nickname and every fourth a memo, so filled and empty cells appear
    // side by side.
    std::vector<RecipientRecord> r;
    for (int i = 0; i < 30; ++i)
        r.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), i % 3 ? QString() : QStringLiteral("老客户"),
                                  QStringLiteral("1390000%1").arg(i, 4, 10, QChar('0')), QStringLiteral("客户"),
                                  i % 4 ? QString() : QStringLiteral("周一回访")));
    list->AddRecipients(int(r.size()), r.data());
    FillMms(2000);
    list->ShowFrameControls();
    list->ShowFramePreview();
    // Rows 1 and 2 get the two result states; the others stay unsent, so all three can be seen.
    list->SetStateText(1, QStringLiteral("提交成功"));
    list->SetStateText(2, QStringLiteral("提交失败"));
    Shoot(list.get(), QStringLiteral("mms_list_normal.png"));

    // The list has unsaved changes, so NewList asks; "No" drops them.
    Prompts::QueueAnswer(platform::IDNO);
    ASSERT_EQ(list->NewList(), 1);
    // One public group, one number file and one plain number; the group entries switch task mode
    // on by themselves.
    std::vector<RecipientRecord> task{
        MakeTaskGroupEntry(QStringLiteral("销售部"), 320, QStringLiteral("G7")),
        MakeRecipient(QStringLiteral("会员文件"), kTaskGroupNickName, QStringLiteral("250"), QStringLiteral("号码文件"),
                      QStringLiteral("F12")),
        MakeRecipient(QStringLiteral("张三"), {}, QStringLiteral("13800138000"), {}, {})};
    list->AddRecipients(int(task.size()), task.data());
    FillMms(2000);
    list->ShowFrameControls();
    list->ShowFramePreview();
    ASSERT_TRUE(list->IsTaskMode());
    Shoot(list.get(), QStringLiteral("mms_list_task.png"));
    // Clears the change marks so that nothing is left to save when the window goes.
    list->SetChanged(false, false);
    list->hide();
}
