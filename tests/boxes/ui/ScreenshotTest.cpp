// Pictures of the four pages and the phrase, search and viewer dialogs (only when
// PRAVLEN_SHOT_DIR names a folder).
#include "ui/NextModal.h"
#include "BoxesFixture.h"

#include "public/ado/AdoRecordSet.h"
#include "sms/boxes/Phrases.h"
#include "sms/boxes/ui/CFSmsDS.h"
#include "sms/boxes/ui/CFSmsTask.h"
#include "sms/boxes/ui/DLG_Find_DSSms.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "sms/boxes/ui/DLG_SmsDSSee.h"
#include "sms/boxes/ui/DLG_SmsDY.h"

#include <QtTest/QTest>

namespace boxtest {
namespace {

class Pictures : public LoggedIn {
protected:
    // Waits on w->window(), since only a top-level window is exposed and w may be a child of one.
    // The picture format follows the suffix of name. A failed ASSERT here leaves Save alone, so
    // the test goes on to its next picture; a missing folder makes save() return false and fails
    // the EXPECT.
    void Save(QWidget* w, const char* name)
    {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    }
    QString dir;
};

TEST_F(Pictures, PagesAndDialogs)
{
    dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // An unset variable and an empty one both give an empty string, so both skip the test before
    // any row is inserted.
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    frame()->resize(1100, 600);
    CAdoConnection* db = frame()->GetDatabase();
    CAdoRecordSet rs(db);
    // Six rows for each of the two box types. With i = 3 the text ends in 第4期, the time is
    // 2026-03-13 09:13:00 and Timer is set; even values of i store a null Timer. i must stay below
    // 10, because it is the last digit of the day.
    for (int i = 0; i < 6; ++i) {
        for (const char* type : {"0", "1"}) {
            ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into smsbox (BoxType, Msg, CreateTime, Timer) values (?, ?, ?, ?)"),
                                    {CAdoVariant(QLatin1String(type)),
                                     CAdoVariant(QStringLiteral("尊敬的客户：本周六门店活动，凭短信享九折优惠。第%1期").arg(i + 1)),
                                     CAdoVariant(QStringLiteral("2026-03-1%1 09:%2:00").arg(i).arg(10 + i)),
                                     i % 2 ? CAdoVariant(QStringLiteral("2026-03-20 08:00:00")) : CAdoVariant(nullptr)}));
        }
    }
    std::vector<sms::boxes::ScheduledSmsRecord> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(standin::ScheduledSmsTable::Row(i + 1, QStringLiteral("1380013800%1").arg(i), i % 2 ? QStringLiteral("张伟") : QString(),
                                                       QStringLiteral("明天上午十点开会，请准时参加。"),
                                                       QDateTime(QDate(2026, 3, 12), QTime(9, 5)),
                                                       QDateTime(QDate(2026, 3, 13), QTime(8, 0))));
    // Rows and tasks are handed over before any page is shown, since the first showing of a page
    // asks for its listing.
    scheduled->SetRows(rows);
    using T = standin::SmsTaskTable;
    tasks->SetTasks({T::Task(1, 1, 500, 0, QStringLiteral("Admin"), QStringLiteral("会员日活动通知")),
                     T::Task(2, 4, 500, 120, QStringLiteral("Admin"), QStringLiteral("新品上市")),
                     T::Task(3, 6, 800, 300, QStringLiteral("staff"), QStringLiteral("节日问候")),
                     T::Task(4, 7, 200, 200, QStringLiteral("staff"), QStringLiteral("续费提醒"))});
    const int pages[] = {7, 16, 21, 63};
    const char* names[] = {"page-unsent.png", "page-sent.png", "page-scheduled.png", "page-tasks.png"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(frame()->GetBaseView()->ShowPage(pages[i]));
        // Page 63 can still be empty when ShowPage returns, so the picture waits for the four
        // tasks set above. A change in their number has to be made here too.
        if (pages[i] == 63) {
            ASSERT_TRUE(testlink::WaitUntil([&] { return Page<CFSmsTask>(63)->List()->GetItemCount() == 4; }));
        }
        Save(frame(), names[i]);
    }

    const auto category = sms::boxes::AddCategory(*db, QStringLiteral("节日祝福"));
    sms::boxes::AddPhrase(*db, *category, QStringLiteral("新年快乐，万事如意！"));
    sms::boxes::AddPhrase(*db, *category, QStringLiteral("中秋佳节，阖家团圆。"));
    CAdoRecordSet phraseSet(db);
    DLG_SmsDY phrases(frame());
    phrases.SetRecordSet(&phraseSet);
    // Registered before DoModal, which does not return until the dialog closes: the picture has to
    // be taken inside the callback, and reject() then lets DoModal return.
    testui::OnNextModal([&](QDialog*) {
        // The old selection is cleared so that the last category is the only one selected when its
        // phrases are shown.
        phrases.Categories()->UnselectAll();
        phrases.Categories()->SelectItem(phrases.Categories()->GetItemCount() - 1);
        phrases.Phrases()->SelectItem(0);
        Save(&phrases, "dialog-phrases.png");
        phrases.reject();
    });
    phrases.DoModal();
    DLG_SmsDY_Add editor(frame());
    editor.SetText(QStringLiteral("新年快乐，万事如意！"));
    // The editors, search dialogs and viewer are only shown, not run modally, so Save can be
    // called on them directly.
    Save(&editor, "dialog-phrase-editor.png");
    DLG_SmsDYType_Add typeEditor(frame());
    typeEditor.SetText(QStringLiteral("节日祝福"));
    Save(&typeEditor, "dialog-category-editor.png");
    DLG_Find_SmsBox find(frame());
    Save(&find, "dialog-find-box.png");
    DLG_Find_DSSms findScheduled(frame());
    Save(&findScheduled, "dialog-find-scheduled.png");
    DLG_SmsDSSee viewer(frame(), 0);
    viewer.SetTexts(QStringLiteral("1380****01-张伟"), QStringLiteral("2026.03.12 09:05"), QStringLiteral("2026.03.13 08:00"),
                    QStringLiteral("明天上午十点开会，请准时参加。"));
    Save(&viewer, "dialog-scheduled-viewer.png");
}

}  // namespace
}  // namespace boxtest
