/*
 * Drives the backup-description and data-maintenance dialogs through real clicks and keys. DoModal
 * blocks until its dialog closes, so a test first hands its actions to OnNextModal, which runs
 * them while the dialog is up, and checks results and recorded prompts afterwards.
 */
#include "TestEnv.h"
#include "ui/NextModal.h"
#include "foundation/localdata/ui/DLG_BAK.h"
#include "foundation/localdata/ui/DLG_CompDB.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using platform::GetDlgItem;
using platform::Prompts;
using testui::OnNextModal;

TEST(DlgBak, EmptyDescriptionIsRefusedFifteenCharactersAccepted)
{
    DLG_BAK dlg;
    dlg.SetRecordCount(1234);
    // Filled in by the actions and checked after DoModal has returned.
    bool stayedOpen = false;
    QString shownCount;
    OnNextModal([&](QDialog*) {
        shownCount = GetDlgItem<QLineEdit>(&dlg, DLG_BAK::IDC_COUNT)->text();
        // The first click comes with the description still empty: the dialog must warn and stay
        // open. The second click, after typing, ends it.
        auto* ok = GetDlgItem<QPushButton>(&dlg, platform::IDOK);
        QTest::mouseClick(ok, Qt::LeftButton);
        stayedOpen = dlg.isVisible();
        auto* edit = GetDlgItem<QLineEdit>(&dlg, DLG_BAK::IDC_DESCRIPTION);
        QTest::keyClicks(edit, QStringLiteral("0123456789ABCDEFG"));   // 17 typed, 15 kept
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    const int result = dlg.DoModal();
    EXPECT_EQ(shownCount, QStringLiteral("1234"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, platform::IDOK);
    EXPECT_EQ(dlg.Description(), QStringLiteral("0123456789ABCDE"));
    const auto prompts = Prompts::Recorded();
    // One prompt in total, so the accepted second click showed none.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].text, QStringLiteral("输入有误，请输入备份的描述！"));
    EXPECT_EQ(prompts[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(prompts[0].type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    EXPECT_TRUE(GetDlgItem<QLineEdit>(&dlg, DLG_BAK::IDC_COUNT)->isReadOnly());
}

// Cancel skips the check of the description: the dialog ends with IDCANCEL and no prompt, whatever
// was typed.
TEST(DlgBak, CancelEndsWithoutDescription)
{
    DLG_BAK dlg;
    OnNextModal([&](QDialog*) {
        QTest::keyClicks(GetDlgItem<QLineEdit>(&dlg, DLG_BAK::IDC_DESCRIPTION), QStringLiteral("abc"));
        QTest::mouseClick(GetDlgItem<QPushButton>(&dlg, platform::IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(DlgCompDb, ShowsTheWarningAndAsks)
{
    DLG_CompDB dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("数据维护"));
    auto* note = GetDlgItem<QPlainTextEdit>(&dlg, DLG_CompDB::IDC_NOTE);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isReadOnly());
    EXPECT_EQ(note->toPlainText(),
              QStringLiteral("注意：执行数据维护将会删除所有的发送日志！\n      执行数据维护需要重新启动本软件！\n\n说明：进行"
                             "数据维护可以加快程序运行的速度\n      与减少数据库占用的硬盘空间!\n\n建议：执行数据维护前将没用的"
                             "已发短信、接\n      收短信等记录删除。\n      执行数据维护前最好先备份原有数据。"));
    // Actions serve one dialog run, so they are set again before the second DoModal. The same
    // object is shown twice and must return the button of the latest run.
    OnNextModal([&](QDialog*) { QTest::mouseClick(GetDlgItem<QPushButton>(&dlg, platform::IDOK), Qt::LeftButton); });
    EXPECT_EQ(dlg.DoModal(), platform::IDOK);
    OnNextModal([&](QDialog*) { QTest::mouseClick(GetDlgItem<QPushButton>(&dlg, platform::IDCANCEL), Qt::LeftButton); });
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
}
