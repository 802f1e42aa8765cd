// The update from the check to the restarted client: the stand-in lists and sends the files,
// the client downloads them into "Update" and hands over to the real updater, which installs
// them over a stub client that records its start.
#include "postlogin/ui/SessionFixture.h"
#include "TestPaths.h"

#include "platform/Config.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/ShellCommands.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandinUpdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using platform::Prompts;
using sessiontest::Client;

namespace {

constexpr QFile::Permissions kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                     | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup;
const QDateTime kInstalled(QDate(2026, 2, 20), QTime(16, 45, 30));

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data, QFile::Permissions mode, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.flush();
    f.setFileTime(time, QFileDevice::FileModificationTime);
    f.close();
    QFile::setPermissions(path, mode);
}

// A client program of exactly `size` bytes that writes `word` into the record.
QByteArray ClientScript(const QString& record, const QByteArray& word, qsizetype size)
{
    QByteArray script = "#!/bin/sh\necho " + word + " >> '" + record.toUtf8() + "'\n#";
    script += QByteArray(size - script.size() - 1, 'x') + '\n';
    return script;
}

// An installation with the updater and a stub client under the test program's own name (the
// name the client hands the updater), and the stand-in serving an update of the client.
struct Scene {
    Client c;
    QTemporaryDir install;
    QString clientName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString record = testenv::Path(QStringLiteral("started.txt"));
    QString update = testenv::Path(QStringLiteral("Update"));
    std::shared_ptr<standin::UpdateServe> serve = std::make_shared<standin::UpdateServe>();

    explicit Scene(int updaterWaitMs)
    {
        platform::Config::Set(QStringLiteral("InstallFolder"), install.path());
        QFile ini(testenv::Path(QStringLiteral("Pravlen.ini")));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\nUpdaterWaitMs=" + QByteArray::number(updaterWaitMs) + "\nUpdaterClientWaitMs=0\n");
        ini.close();
        EXPECT_TRUE(QFile::copy(QStringLiteral(NUVRETH_PROGRAM), install.filePath(QStringLiteral("Nuvreth"))));
        WriteFile(install.filePath(clientName), ClientScript(record, "old", 100), kExec, kInstalled);
        WriteFile(install.filePath(QStringLiteral("Pravlen.dat")), "data", QFile::ReadOwner | QFile::WriteOwner,
                  kInstalled.addDays(-1));

        standin::UpdateFile client;
        client.serverPath = QStringLiteral("Selvary\\") + clientName;
        client.time = kInstalled.addSecs(1);   // one second newer
        client.data = ClientScript(record, "new", 30000);
        standin::UpdateFile same;
        same.serverPath = QStringLiteral("Selvary\\Pravlen.dat");
        same.time = kInstalled.addDays(-1);   // the installed time
        same.data = "newer data";
        serve->files = {client, same};
        serve->chunkSizes = {20000, 10000};
    }
    // Logs in (its automatic check finds nothing), then serves the update.
    bool LogIn()
    {
        if (!c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")))
            return false;
        // The answers to the last requests of the login (the automatic check among them).
        QTest::qWait(500);
        standin::InstallUpdates(c.server, serve);
        Prompts::ResetScript();
        return true;
    }
    QStringList UpdateFiles() const { return QDir(update).entryList(QDir::Files | QDir::Hidden); }
    QStringList Prompted() const
    {
        QStringList texts;
        for (const platform::PromptRecord& r : Prompts::Recorded())
            texts.append(r.caption + QLatin1Char('|') + r.text);
        return texts;
    }
};

}  // namespace

TEST(UpdateEndToEnd, TheNewerFileIsDownloadedAndInstalledAndTheClientStarted)
{
    Scene s(1500);
    ASSERT_TRUE(s.LogIn());
    const int from = s.c.server.RequestCount();
    Prompts::QueueAnswer(platform::IDYES);
    s.c.frame->OnCommand(shell::cmd::ID_CHECK_UPDATE);

    // The download completes (the updater waits 1.5 s before it installs).
    ASSERT_TRUE(testlink::WaitUntil([&] { return QFileInfo(s.update + QLatin1Char('/') + s.clientName).size() == 30000; }, 10000));
    const QFileInfo downloaded(s.update + QLatin1Char('/') + s.clientName);
    EXPECT_EQ(downloaded.lastModified(), kInstalled.addSecs(1));
    EXPECT_EQ(s.UpdateFiles(), QStringList{s.clientName});

    const QList<standin::Request> requests = s.c.server.Requests();
    ASSERT_GE(requests.size(), from + 2);
    EXPECT_EQ(requests[from].head.Command, CMD_CHECK_UPDATE);
    EXPECT_EQ(platform::ReadWide(requests[from].body.constData() + 8, 64), QStringLiteral("MM"));
    EXPECT_EQ(requests[from + 1].head.Command, CMD_DOWNLOAD_UPDATE);
    const QByteArray ask = requests[from + 1].body;
    ASSERT_EQ(ask.size(), 12 + 532);
    EXPECT_EQ(ask.mid(8, 4), QByteArray::fromHex("01000000"));
    EXPECT_EQ(ask.mid(12), standin::UpdateListBody({s.serve->files[0]}).mid(4));

    // The updater installs the new client over the stub (mode kept), starts it and empties
    // "Update"; the client's window is gone.
    ASSERT_TRUE(testlink::WaitUntil([&] { return ReadFile(s.record).contains("new"); }, 20000)) << ReadFile(s.record).constData();
    EXPECT_EQ(ReadFile(s.record), "new\n");
    EXPECT_EQ(ReadFile(s.install.filePath(s.clientName)), s.serve->files[0].data);
    EXPECT_EQ(QFile::permissions(s.install.filePath(s.clientName)) & kExec, kExec);
    EXPECT_EQ(ReadFile(s.install.filePath(QStringLiteral("Pravlen.dat"))), "data");
    EXPECT_TRUE(testlink::WaitUntil([&] { return s.UpdateFiles().isEmpty(); }));
    EXPECT_TRUE(testlink::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !s.c.frame;
    }));
    EXPECT_EQ(s.Prompted(), (QStringList{QStringLiteral("提问|Selvary检测到有更新的版本，是否升级？"),
                                         QStringLiteral("信息|确定后将启动更新程序，之后会重新启动Selvary！")}));
}

TEST(UpdateEndToEnd, AFailedSecondChunkIsToldAndStartsNothing)
{
    Scene s(0);
    s.serve->tamper = [](int file, int chunk, QByteArray& body) {
        if (file == 1 && chunk == 2)
            std::memset(body.data() + 516, 0, 4);   // the server could not open the file
    };
    ASSERT_TRUE(s.LogIn());
    Prompts::QueueAnswer(platform::IDYES);
    s.c.frame->OnCommand(shell::cmd::ID_CHECK_UPDATE);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Prompts::Recorded().size() == 2; }, 10000));
    EXPECT_EQ(s.Prompted().value(1), QStringLiteral("失败|服务器打开文件:Selvary\\%1错误,升级失败!").arg(s.clientName));
    QTest::qWait(500);
    EXPECT_TRUE(s.UpdateFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(s.record));
    EXPECT_TRUE(s.c.frame && s.c.frame->isVisible());
    EXPECT_EQ(ReadFile(s.install.filePath(s.clientName)), ClientScript(s.record, "old", 100));
}

TEST(UpdateEndToEnd, NothingNewerIsToldOnlyToAManualCheckAndBadNamesAreLeftOut)
{
    Scene s(0);
    standin::UpdateFile escape;
    escape.serverPath = QStringLiteral("a/../b");
    escape.time = kInstalled.addYears(1);
    escape.data = "x";
    s.serve->files = {s.serve->files[1], escape};   // the same time, and a name that leaves its folder
    ASSERT_TRUE(s.LogIn());
    s.c.frame->Settings().AutoUpdateCheck = 1;
    const int from = s.c.server.RequestCount();
    s.c.frame->CheckForUpdate(0);
    ASSERT_TRUE(s.c.Settled());
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    s.c.frame->OnCommand(shell::cmd::ID_CHECK_UPDATE);
    ASSERT_TRUE(s.c.Settled());
    EXPECT_EQ(s.Prompted(), QStringList{QStringLiteral("信息|已是最新版本，无需升级！")});
    EXPECT_EQ(s.c.Codes(from), (QList<uint32_t>{CMD_CHECK_UPDATE, CMD_CHECK_UPDATE}));
    EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("b"))));
    EXPECT_FALSE(QFileInfo::exists(s.update + QStringLiteral("/b")));
}

// Given up while it runs: the wait dialog shows the file and its share, and nothing half
// downloaded stays behind. With PRAVLEN_SCREENSHOT_DIR set, the dialog is saved as a picture.
TEST(UpdateEndToEnd, ADownloadGivenUpLeavesNoPartialFile)
{
    Scene s(0);
    s.serve->maxChunks = 1;
    ASSERT_TRUE(s.LogIn());
    Prompts::QueueAnswer(platform::IDYES);
    QString title;
    testui::OnNextModal([&](QDialog* dialog) {
        ASSERT_TRUE(testlink::WaitUntil([&] { return dialog->windowTitle().startsWith(QStringLiteral("正在下载:")); }, 15000));
        title = dialog->windowTitle();
        const QString dir = qEnvironmentVariable("PRAVLEN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            dialog->resize(dialog->sizeHint().expandedTo(dialog->size()));
            QTest::qWait(50);
            // Offscreen windows have no frame: the caption is drawn above the dialog's face.
            const QPixmap face = dialog->grab();
            const QFontMetrics metrics(dialog->font());
            const int captionHeight = metrics.height() + 10;
            const int width = std::max(face.width(), metrics.horizontalAdvance(title) + 20);
            QImage shot(width, face.height() + captionHeight, QImage::Format_RGB32);
            shot.fill(dialog->palette().color(QPalette::Window));
            QPainter painter(&shot);
            painter.fillRect(0, 0, width, captionHeight, QColor(0x3a, 0x6e, 0xa5));
            painter.setPen(Qt::white);
            painter.setFont(dialog->font());
            painter.drawText(QRect(10, 0, width - 20, captionHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
            painter.drawPixmap(0, captionHeight, face);
            painter.end();
            shot.save(dir + QStringLiteral("/update-wait-dialog.png"));
        }
        dialog->reject();
    }, 20000);
    s.c.frame->OnCommand(shell::cmd::ID_CHECK_UPDATE);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !title.isEmpty() && !s.c.frame->m_bSyncWait; }, 10000));
    EXPECT_EQ(title.toStdString(), QStringLiteral("正在下载:Selvary\\%1,66.67%").arg(s.clientName).toStdString());
    EXPECT_TRUE(s.UpdateFiles().isEmpty());
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(s.record));
}
