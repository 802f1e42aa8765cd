// Pictures of the scheduled-MMS page with its wait dialog, the MMS-tasks page with its menu and
// the received-fax page (only when PRAVLEN_SHOT_DIR names a folder).
#include "ServerMmsFixture.h"

#include "faxmms/server/ui/CFMmsDS.h"
#include "faxmms/server/ui/CFMmsTask.h"
#include "platform/Clock.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "ui/NextModal.h"

#include <QPainter>
#include <QtTest/QTest>

namespace srvmmstest {
namespace {

// The test must set dir before the first Save, which builds each file path from it.
class Pictures : public LoggedIn {
protected:
    // The frame with `over` drawn on it where it stands on the screen.
    void Save(const QString& name, QWidget* over = nullptr)
    {
        QTest::qWait(100);   // the list lays its rows out from the event loop
        QPixmap picture = frame()->grab();
        if (over) {
            // A dialog or menu is a window of its own and is missing from the frame's grab, so it
            // is painted in at its screen position turned into frame coordinates. The block ends
            // the painter before the picture is saved.
            QPainter p(&picture);
            p.drawPixmap(frame()->mapFromGlobal(over->mapToGlobal(QPoint(0, 0))), over->grab());
        }
        EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name));
    }
    QString dir;
};

TEST_F(Pictures, Pages)
{
    // An unset and an empty variable both skip the test, so an ordinary run writes no files.
    dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    frame()->resize(1100, 600);
    frame()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame()));

    // Page 51 while the last packet is still awaited.
    std::vector<faxmms::server::ScheduledMmsEntry> entries;
    // Odd values of i get an extra text, so the pictures show receivers both with and without one.
    for (int i = 0; i < 5; ++i)
        entries.push_back(standin::ScheduledMmsTable::Entry(i + 1, QStringLiteral("1380013800%1").arg(i),
                                                            i % 2 ? QStringLiteral("张伟等12人") : QString(),
                                                            QStringLiteral("春季新品发布会邀请函（第%1期）").arg(i + 1),
                                                            QDateTime(QDate(2026, 3, 12), QTime(9, 5)),
                                                            QDateTime(QDate(2026, 3, 13), QTime(8, 0))));
    scheduled->SetEntries(entries);
    scheduled->SetPieces({3, 2});
    // The bodies are cut up front, so that the handler and the dialog callback can each send one:
    // rows 1 to 3 in bodies[0], rows 4 and 5 in bodies[1].
    const QList<QByteArray> bodies = scheduled->ListingBodies();
    // Answers with the first packet only, which keeps the wait dialog open until the picture is
    // taken.
    client->server.SetHandler(CMD_LIST_SCHEDULED_MMS, [&](standin::StandIn&, const standin::Request&) {
        return QList<standin::Reply>{standin::Reply::Packet(CMD_LIST_SCHEDULED_MMS, bodies[0])};
    });
    auto* page = Page<CFMmsDS>(51);
    // Runs while ShowPage is held inside the wait dialog. Once three rows are in, it takes the
    // picture, then pushes the second packet, which lets the wait end and ShowPage return.
    testui::OnNextModal([&](QDialog* d) {
        ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == 3; }));
        QTest::qWait(50);
        Save(QStringLiteral("page51-wait.png"), d);
        client->server.Push(standin::Reply::Packet(CMD_LIST_SCHEDULED_MMS, bodies[1]));
    });
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(51));
    Save(QStringLiteral("page51.png"));

    // Page 64 with the menu of a waiting task.
    using T = standin::MmsTaskTable;
    tasks->SetTasks({T::Task(1, 1, 500, 0, QStringLiteral("Admin"), QStringLiteral("会员日活动彩信")),
                     T::Task(2, 4, 500, 120, QStringLiteral("Admin"), QStringLiteral("新品上市")),
                     T::Task(3, 9, 800, 0, QStringLiteral("staff"), QStringLiteral("节日问候")),
                     T::Task(4, 7, 200, 200, QStringLiteral("staff"), QStringLiteral("续费提醒"))});
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(64));
    auto* tasksPage = Page<CFMmsTask>(64);
    // The rows can arrive after ShowPage has returned, and the selection below needs row 2 to
    // exist.
    ASSERT_TRUE(testlink::WaitUntil([&] { return tasksPage->List()->GetItemCount() == 4; }));
    tasksPage->List()->SelectItem(2);
    QMenu* menu = tasksPage->BuildContextMenu();
    // popup returns at once, where exec would hold the test until the menu closed and leave no
    // moment for the picture.
    menu->popup(tasksPage->List()->mapToGlobal(QPoint(160, 70)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    Save(QStringLiteral("page64-menu.png"), menu);
    // The menu is deleted only after Save, which still grabs it.
    delete menu;

    // Page 43 on today's messages.
    CAdoRecordSet rs(frame()->GetDatabase());
    // The date comes from the client's own clock, so the inserted rows fall on the day the page
    // takes as today.
    const QString today = platform::Clock::Now().date().toString(QStringLiteral("yyyy-MM-dd"));
    const char* texts[] = {"您的传真已收到，请查收。", "会议改到下午三点。", "收到，谢谢！"};
    // The hour is padded to two digits, giving 08:15:00, 09:15:00 and 10:15:00. Sender, reader and
    // city vary by row, so that filled and empty cells both appear.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into smsrecv (SendNum, Sender, RecvNum, Msg, RecvTime, Reader, Province, City) "
                                               "values (?,?,?,?,?,?,?,?)"),
                                {CAdoVariant(QStringLiteral("1390000000%1").arg(i)), CAdoVariant(i == 1 ? QStringLiteral("李娜") : QString()),
                                 CAdoVariant(QStringLiteral("1065700")), CAdoVariant(QString::fromUtf8(texts[i])),
                                 CAdoVariant(today + QStringLiteral(" %1:15:00").arg(8 + i, 2, 10, QLatin1Char('0'))), CAdoVariant(int32_t(i % 2)),
                                 CAdoVariant(QStringLiteral("广东")), CAdoVariant(i ? QStringLiteral("深圳") : QString())}));
    // Shown only after the inserts: the count below is checked straight away, with no wait for
    // rows to arrive.
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(43));
    EXPECT_EQ(Page<CFFaxJS>(43)->List()->GetItemCount(), 3);
    Save(QStringLiteral("page43.png"));
}

}  // namespace
}  // namespace srvmmstest
