// An import into the fax and the MMS list adds each block of rows the wizard hands on as one
// batch: one write of the number mirror per block, not one per number. Behind another program's
// lock a block waits once, under the import's progress window, whose 取 消 and close box (put
// into the window system's queue, as the user's input comes) stop the import at once: the busy
// time is an hour, so a wait that did not end at them would last until a guard let the lock go.
// What the blocks before brought stays, in the list and its mirror alike.
#include "SendListOfKind.h"

#include "lib/ThreadLock.h"
#include "ui/ModalScript.h"
#include "ui/QueuedInput.h"

#include "foundation/database/DatabasePassword.h"
#include "platform/CodePage.h"
#include "platform/Config.h"
#include "platform/PostCall.h"
#include "public/ado/AdoEngine.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

// A namespace of its own: the folder's files are compiled together.
namespace importblockstest {

using namespace sendrowstest;

class ImportBlocks : public SendListOfKind {
protected:
    void TearDown() override
    {
        lock.reset();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        SendListOfKind::TearDown();
    }
    CAdoConnection* Db() const { return client->frame->GetDatabase(); }
    MediaSendList* Media() const { return static_cast<MediaSendList*>(list); }
    QString MirrorTable() const { return kind() == Kind::Fax ? QStringLiteral("faxsendtemp") : QStringLiteral("mmssendtemp"); }
    QStringList Sorted(QStringList numbers) const
    {
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    QStringList Mirrored() const
    {
        return Sorted(readback::Strings(Db(), QStringLiteral("select Mobile from %1").arg(MirrorTable())));
    }
    // A text file of `lines` named numbers.
    QString WriteFile(int lines) const
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += platform::ToAnsi(QStringLiteral("客户%1,%2\r\n").arg(i).arg(Number(i)));
        const QString path = testenv::Path(QStringLiteral("numbers.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // Runs 导入列表 on `path` with the name and number columns tied; `started` runs once the
    // wizard has started its run. The wizard is closed once its run ended.
    void Import(const QString& path, const std::function<void(DLG_User_InportP2*)>& started = {})
    {
        Prompts::QueueAnswer(platform::IDNO);   // no duplicate check
        testui::ModalScript script;
        script.ThenKeepOpen([&](QDialog* dialog) {
            auto* wizard = qobject_cast<DLG_User_InportP2*>(dialog);
            ASSERT_NE(wizard, nullptr);
            ASSERT_TRUE(wizard->PreviewFile(path));
            for (int column : {0, 1}) {
                wizard->OnColumnClick(column);
                platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + column)->trigger();
            }
            QTimer::singleShot(0, wizard, [wizard, started] {
                if (started)
                    started(wizard);
                wizard->accept();
                if (wizard->isVisible())   // a stopped run leaves the wizard open
                    wizard->reject();
            });
        });
        Media()->OnListCommand(MediaSendList::ID_IMPORT);
    }
    // Counts the calls posted to the window's thread (on the posting thread, as each is posted):
    // one for each block the wizard hands on. `onPost` runs there too, with the count.
    QMetaObject::Connection CountPosts(std::function<void(int)> onPost = {})
    {
        auto* pump = QCoreApplication::instance()->findChild<platform::detail::CallPump*>();
        EXPECT_NE(pump, nullptr);
        return QObject::connect(
            pump, &platform::detail::CallPump::Pending, pump,
            [this, onPost] {
                const int n = ++posts;
                if (onPost)
                    onPost(n);
            },
            Qt::DirectConnection);
    }

    std::atomic<int> posts{0};
    std::unique_ptr<testenv::ThreadLock> lock;
};

class ImportOfKind : public ImportBlocks, public testing::WithParamInterface<Kind> {
protected:
    Kind kind() const override { return GetParam(); }
};

TEST_P(ImportOfKind, AThousandNumbersWriteTheMirrorOncePerBlock)
{
    constexpr int kLines = 1000;
    const QString path = WriteFile(kLines);
    const uint64_t before = Db()->Object()->Commits();
    const QMetaObject::Connection counting = CountPosts();
    Import(path);
    QObject::disconnect(counting);
    const uint64_t commits = Db()->Object()->Commits() - before;
    ASSERT_EQ(list->RowCount(), kLines);
    EXPECT_EQ(Mirrored(), Sorted(Numbers()));
    EXPECT_GE(commits, 1u);
    EXPECT_LE(commits, uint64_t(posts.load())) << "blocks handed on: " << posts.load();
}

INSTANTIATE_TEST_SUITE_P(Kind, ImportOfKind, testing::Values(Kind::Fax, Kind::Mms), PrintedName());

enum class Stop { Cancel, CloseBox };

struct StopCase {
    Kind kind;
    Stop stop;
};

std::ostream& operator<<(std::ostream& out, const StopCase& c)
{
    return out << c.kind << (c.stop == Stop::Cancel ? "Cancel" : "CloseBox");
}

class StoppedImport : public ImportBlocks, public testing::WithParamInterface<StopCase> {
protected:
    Kind kind() const override { return GetParam().kind; }
};

TEST_P(StoppedImport, BehindAHeldDatabaseTheProgressWindowStopsTheBlocksWait)
{
    // More lines than one block holds: the lock is taken as the second block is handed on.
    constexpr int kLines = DLG_User_InportP2::kBatchRows + 2000;
    const QString path = WriteFile(kLines);
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 3600000);
    const QString dbPath = Db()->Object()->Path();
    // Posted calls wait for the pump's lock while this runs: the block is not handled before
    // the lock is held.
    const QMetaObject::Connection counting = CountPosts([&](int n) {
        if (n == 2)
            lock = std::make_unique<testenv::ThreadLock>(dbPath, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
    });
    testenv::LetGoUnlessDone letGo(
        [&] {
            if (lock)
                lock->Release();
        },
        std::chrono::seconds(30));
    QString shownAtStop;
    int waits = 0;
    QTimer poll;
    Import(path, [&](DLG_User_InportP2* wizard) {
        // The list greyed behind the progress window: the block waits for the lock.
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, list, [&, wizard] {
            if (list->isEnabled() || testui::QueuedWindowEvents() > 0)
                return;
            if (++waits > 1)
                return;   // the stop is queued already
            DLG_GetUser* progress = wizard->Progress();
            shownAtStop = progress->Counter()->text();
            if (GetParam().stop == Stop::Cancel)
                testui::QueueClick(platform::GetDlgItem<QAbstractButton>(progress, platform::IDCANCEL));
            else
                testui::QueueClose(progress);
        });
        poll.start();
    });
    poll.stop();
    letGo.Done();
    QObject::disconnect(counting);
    EXPECT_FALSE(letGo.LetGo()) << "the import waited for the lock after it was stopped";
    ASSERT_GE(waits, 1) << "no block waited for the lock";
    ASSERT_NE(lock, nullptr);
    lock->Release();
    // The rows of the first block stay, in the list and in its mirror; the stopped one's are gone.
    const int kept = list->RowCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, kLines);
    EXPECT_EQ(shownAtStop, QStringLiteral("%1/?").arg(kept));
    EXPECT_EQ(Mirrored(), Sorted(Numbers()));
    EXPECT_TRUE(list->isEnabled());
    // A number of the stopped block is no duplicate of the list's rows any more (duplicates
    // are dropped without a question here).
    platform::GetDlgItem<QCheckBox>(list, MediaSendList::IDC_DUPLICATES)->setChecked(true);
    list->SetDuplicateAnswers(false, false);
    Add(kLines - 1, 1);
    EXPECT_EQ(list->RowCount(), kept + 1);
}

INSTANTIATE_TEST_SUITE_P(Stop, StoppedImport,
                         testing::Values(StopCase{Kind::Fax, Stop::Cancel}, StopCase{Kind::Fax, Stop::CloseBox},
                                         StopCase{Kind::Mms, Stop::Cancel}, StopCase{Kind::Mms, Stop::CloseBox}),
                         PrintedName());

}  // namespace importblockstest
