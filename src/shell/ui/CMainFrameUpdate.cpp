// The update check's answer, the download of the newer files and the hand-over to the
// updater.
#include "shell/ui/CMainFrame.h"

#include "platform/Prompt.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/update/UpdateFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcUpdate, "pravlen.update")

using platform::Prompts;

// Compares the server's list with the installed files; when nothing is newer, only a manual check
// gets an answer. After a Yes, m_pDownload is shared with OnUpdateChunk, which feeds it the
// reply's chunks while SendSynchronousRequest is waiting.
void CMainFrame::OnUpdateList(QByteArrayView body, bool manual)
{
    const std::vector<update::UpdateFileEntry> fetch =
        update::EntriesToFetch(update::ParseUpdateList(body), update::InstallFolder());
    if (fetch.empty()) {
        if (manual)
            Prompts::MessageBox(this, QStringLiteral("已是最新版本，无需升级！"), QStringLiteral("信息"),
                                platform::MB_ICONINFORMATION);
        return;
    }
    if (m_bSyncWait || m_pDownload)
        return;   // a download (or another wait) is under way
    if (Prompts::MessageBox(this, QStringLiteral("Selvary检测到有更新的版本，是否升级？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION)
        != platform::IDYES)
        return;

    auto download = std::make_shared<update::Download>();
    if (!download->Begin(update::UpdateFolder(), fetch)) {
        Prompts::MessageBox(this, QStringLiteral("创建文件:%1错误,升级失败!\r\n请以管理员员身份重新运行。").arg(update::UpdateFolder()),
                            QStringLiteral("失败"), platform::MB_ICONWARNING);
        return;
    }
    // Set before the request goes out, because OnUpdateChunk ignores chunks while m_pDownload is
    // null. The lambda below holds its own reference, so the object stays alive even after
    // OnUpdateChunk resets the member.
    m_pDownload = download;
    const int result = SendSynchronousRequest(CMD_DOWNLOAD_UPDATE, update::MakeDownloadRequest(m_nCorpID, m_nUserID, fetch),
                                              QStringLiteral("正在下载更新..."),
                                              [download] { download->Discard(); });
    // A download given up or cut off leaves no half files behind.
    if (result != platform::IDOK && m_pDownload)
        m_pDownload->Discard();
    // Already null when a chunk failed or finished the download; otherwise the wait ended early,
    // and later chunks must find nothing to write to.
    m_pDownload.reset();
}

void CMainFrame::OnUpdateChunk(QByteArrayView body)
{
    // A failed chunk resets m_pDownload, so the rest of that reply ends here without creating the
    // deleted files again.
    if (!m_bSyncWait || !m_pDownload)
        return;
    std::lock_guard lock(m_updateLock);
    const update::Download::Step step = m_pDownload->OnChunk(body);
    if (step.kind == update::Download::Step::Dropped)
        return;
    DLG_GetUser* wait = WaitDialog();
    if (!step.waitText.isEmpty())
        wait->setWindowTitle(step.waitText);
    switch (step.kind) {
    case update::Download::Step::Progress:
        wait->SetProgress(step.total, step.done);
        return;
    case update::Download::Step::Failed:
        // Reset before the box opens: a chunk delivered meanwhile then leaves at the first check
        // and does not reach m_updateLock, which this call still holds.
        m_pDownload.reset();
        wait->SetProgress(step.total, step.total);
        Prompts::MessageBox(this, step.message, QStringLiteral("失败"), platform::MB_ICONWARNING);
        return;
    case update::Download::Step::Dropped:
        return;
    case update::Download::Step::Finished:
        m_pDownload.reset();
        wait->SetProgress(step.total, step.total);
        Prompts::MessageBox(this, QStringLiteral("确定后将启动更新程序，之后会重新启动Selvary！"), QStringLiteral("信息"),
                            platform::MB_ICONINFORMATION);
        // Queued, so the close runs only once control is back in the event loop: after
        // StartUpdater has run and the lock is released.
        QMetaObject::invokeMethod(this, [this] { OnClose(); }, Qt::QueuedConnection);
        StartUpdater();
        return;
    }
}

bool CMainFrame::StartUpdater()
{
    const QString folder = update::InstallFolder();
    QProcess updater;
    updater.setProgram(folder + QLatin1Char('/') + QString::fromUtf16(update::kUpdaterName));
    updater.setArguments({QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
    updater.setWorkingDirectory(folder);
    // setProcessEnvironment replaces the whole environment, so the client's own is copied first
    // and the process id added to it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(update::kClientPidVariable), QString::number(QCoreApplication::applicationPid()));
    updater.setProcessEnvironment(env);
    // Detached, so that the updater keeps running when the client ends.
    const bool started = updater.startDetached();
    if (!started)
        qCWarning(lcUpdate, "The updater could not be started");
    return started;
}
