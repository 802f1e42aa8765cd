// The SMS send list's import command: the wizard opens with the list's four fields and
// every imported row goes through the list's own add operation.
#include "sms/ui/SendListFixture.h"

#include "platform/CodePage.h"
#include "platform/PostCall.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "sms/ui/RecipientDialogs.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>

#include <condition_variable>
#include <mutex>

namespace {

using SendListImport = sendlisttest::SendList;

TEST_F(SendListImport, ImportedRowsJoinTheListThroughItsChecks)
{
    const QString path = testenv::Path(QStringLiteral("list.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::ToAnsi(QStringLiteral("张三,+8613800138000,老客户\r\n李四,13900000000,\r\n无号码,,\r\n王五,13800138000,")));
    }
    Blacklist(QStringLiteral("13900000000"));
    // The wizard is acted on; the progress window closes itself; the blacklist question is
    // closed without its OK, which leaves the number out.
    sendlisttest::ModalScript script;
    QStringList titles;
    int target = -1;
    script.ThenKeepOpen([&](QDialog* dialog) {
        auto* wizard = qobject_cast<DLG_User_InportP2*>(dialog);
        ASSERT_NE(wizard, nullptr);
        target = wizard->Target();
        for (int i = 0; i < wizard->FieldCount(); ++i)
            titles << shell::GetWide(wizard->Field(i).title) + QString::number(wizard->Field(i).fieldId);
        ASSERT_TRUE(wizard->PreviewFile(path));
        for (auto [column, descriptor] : {std::pair{0, 0}, {1, 2}, {2, 3}}) {
            wizard->OnColumnClick(column);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + descriptor)->trigger();
        }
        // Started outside the script's poll, which keeps answering the dialogs of the run.
        QTimer::singleShot(0, wizard, [wizard] { wizard->accept(); });
    });
    // The progress window ends itself (and may come and go before a watch could see it): the
    // modal watch lets it run. The question is the next answer dialog, whenever it comes.
    int questions = 0;
    testui::ExpectModal(testui::NextOf<CAnswerDialog>(
        [&](CAnswerDialog* dialog) {
            ++questions;
            dialog->reject();
        },
        QStringLiteral("SendListImport"), 20000));
    list->OnCommand(DLG_Send::ID_IMPORT);
    EXPECT_EQ(questions, 1);

    EXPECT_EQ(target, IMPORT_SMS_LIST);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("姓名0"), QStringLiteral("昵称1"), QStringLiteral("手机号码7"),
                                   QStringLiteral("备注12")}));
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13800138000"), QStringLiteral("13800138000")}));
    EXPECT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("张三"));
    EXPECT_EQ(list->List()->GetItemText(0, 5), QStringLiteral("老客户"));
    EXPECT_EQ(list->NumberCount(QStringLiteral("13800138000")), 2);
    EXPECT_TRUE(list->List()->isVisibleTo(list.get()));
    EXPECT_TRUE(Caption().contains(QLatin1Char('2')));
}

TEST_F(SendListImport, ACancelledImportShowsTheCountOfTheRowsKept)
{
    // Large enough to be in flight at 取消; every line a row the list keeps.
    constexpr int kLines = 60000;   // many batches: one still waits when 取消 comes
    const QString path = testenv::Path(QStringLiteral("large.txt"));
    {
        QByteArray text;
        for (int i = 0; i < kLines; ++i)
            text += platform::ToAnsi(QStringLiteral("客户%1,138%2\r\n").arg(i).arg(i, 8, 10, QLatin1Char('0')));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The batches the run has posted to the user-interface thread (counted on the worker) and
    // those handled there: a queued call of ours runs right after each.
    std::mutex mutex;
    std::condition_variable posted;
    int posts = 0, handled = 0;
    auto* pump = QCoreApplication::instance()->findChild<platform::detail::CallPump*>();
    ASSERT_NE(pump, nullptr);
    QObject handling;
    const QMetaObject::Connection counting = QObject::connect(
        pump, &platform::detail::CallPump::Pending, pump,
        [&] {
            std::lock_guard lock(mutex);
            ++posts;
            posted.notify_all();
        },
        Qt::DirectConnection);
    QObject::connect(pump, &platform::detail::CallPump::Pending, &handling, [&] {
        std::lock_guard lock(mutex);
        ++handled;
    });

    QString shownAtCancel;
    std::pair<int, int> barAtCancel{-1, -1};
    bool cancelled = false;
    sendlisttest::ModalScript script;
    script.ThenKeepOpen([&](QDialog* dialog) {
        auto* wizard = qobject_cast<DLG_User_InportP2*>(dialog);
        ASSERT_NE(wizard, nullptr);
        ASSERT_TRUE(wizard->PreviewFile(path));
        for (auto [column, descriptor] : {std::pair{0, 0}, {1, 2}}) {
            wizard->OnColumnClick(column);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + descriptor)->trigger();
        }
        // Once three batches are in the list, 取消 is pressed while the next batch waits to be
        // handled, and that batch is handled before the window's loop ends (as the event loop
        // does with what is ready beside the click). Then the wizard is closed.
        const auto cancel = [&, wizard] {
            {
                std::unique_lock lock(mutex);
                ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(60), [&] { return posts > handled; }))
                    << "no batch came after the third";
            }
            DLG_GetUser* progress = wizard->Progress();
            shownAtCancel = progress->Counter()->text();
            barAtCancel = {progress->ProgressBar()->minimum(), progress->ProgressBar()->maximum()};
            platform::GetDlgItem<QAbstractButton>(progress, platform::IDCANCEL)->click();
            QCoreApplication::sendPostedEvents();
            QMetaObject::invokeMethod(wizard, &QDialog::reject, Qt::QueuedConnection);
        };
        CReportCtrl* rows = list->List();
        QObject::connect(rows->View()->model(), &QAbstractItemModel::rowsInserted, wizard, [&, rows, wizard, cancel] {
            if (cancelled || rows->GetItemCount() < 3 * DLG_User_InportP2::kBatchRows)
                return;
            cancelled = true;
            QMetaObject::invokeMethod(wizard, cancel, Qt::QueuedConnection);
        });
        QTimer::singleShot(0, wizard, [wizard] { wizard->accept(); });
    });
    list->OnCommand(DLG_Send::ID_IMPORT);
    QObject::disconnect(counting);
    ASSERT_TRUE(cancelled);
    const int kept = list->List()->GetItemCount();
    EXPECT_LT(kept, kLines);
    EXPECT_EQ(shownAtCancel, QStringLiteral("%1/?").arg(kept));
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有%1条记录").arg(kept));
    EXPECT_EQ(barAtCancel, std::pair(0, 0));   // busy: the total is not known
}

}  // namespace
