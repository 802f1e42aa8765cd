// Pictures of the six export dialogs for a look by eye (only with PRAVLEN_SHOT_DIR set).
#include "ExportTestUtil.h"

#include "transfer/export/ui/DLG_Send_Inport.h"
#include "transfer/export/ui/DLG_User_Inport2.h"
#include "transfer/export/ui/ListExportDialogs.h"

#include <QTest>

namespace {

// Puts a sample path into the first line edit found in the dialog, shows the window and waits for
// it to be exposed before grabbing its picture. `dir` has to exist, because saving a pixmap does
// not create folders. A failing ASSERT ends this picture but not the ones after it.
void Shot(QDialog* dialog, const QString& dir, const QString& name)
{
    platform::GetDlgItem<QLineEdit>(dialog, platform::GetControlId(dialog->findChild<QLineEdit*>()))
        ->setText(QStringLiteral("/home/user/导出/%1.txt").arg(name));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    dialog->hide();
}

TEST(ExportShots, SixDialogs)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    // The tables stay empty, so the pictures show the dialogs without any records. `data` and
    // `list` are declared before the dialogs that receive their addresses, and so are destroyed
    // after them.
    exporttest::Db data;
    CReportCtrl list;
    DLG_User_Inport2 book;
    book.SetSource(&data.rs, {}, 1, 0);
    Shot(&book, dir, QStringLiteral("export_282_book"));
    DLG_SMSJS_Export recv;
    recv.SetSource(&data.rs, &list);
    Shot(&recv, dir, QStringLiteral("export_209_recv"));
    DLG_SmsList_Export lists;
    lists.SetSource(&data.rs, &list, 2);
    Shot(&lists, dir, QStringLiteral("export_304_lists"));
    DLG_SMSLog_Export log;
    log.SetSource(&data.rs, &list, 0);
    Shot(&log, dir, QStringLiteral("export_210_log"));
    DLG_SmsQueryLog_Export query;
    query.SetSource(&data.rs, &list);
    Shot(&query, dir, QStringLiteral("export_256_query"));
    DLG_Send_Inport send(nullptr, &list);
    send.SetImport(0);
    Shot(&send, dir, QStringLiteral("export_158_sendlist"));
}

}  // namespace
