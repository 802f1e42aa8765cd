#include "platform/ui/OpenUrl.h"

#include "platform/HiddenInMessages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

#include <memory>

namespace platform {
namespace {

// Query values this long or longer are hidden on their own too (a digest, a time stamp).
constexpr qsizetype kHiddenValueChars = 6;

// The forms in which the address can stand in a message.
QStringList FormsOf(const QUrl& url)
{
    QStringList forms{url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString(),
                      url.query(QUrl::FullyEncoded), url.query(QUrl::FullyDecoded)};
    const QUrlQuery query(url);
    for (const QUrl::ComponentFormattingOption form : {QUrl::FullyEncoded, QUrl::FullyDecoded}) {
        for (const auto& [key, value] : query.queryItems(form)) {
            if (value.size() >= kHiddenValueChars)
                forms << value;
        }
    }
    return forms;
}

// xdg-open, where the desktop's own opener would start it: it is what Qt looks for first,
// outside a sandbox whose portal opens addresses instead.
QString DesktopOpener()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"))
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
#else
    return {};
#endif
}

// Starts the opener with the address, its output (xdg-open names the address when it finds no
// program for it) and that of the browser it starts going nowhere. It ends telling whether it
// found one; the browser it starts may outlive it and the client.
void Launch(const QString& opener, const QUrl& url, QObject* context, std::function<void()> failed)
{
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({QString::fromLatin1(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto ended = std::make_shared<std::function<void(bool)>>(
        [process, watched = QPointer<QObject>(context), hasContext = context != nullptr, failed = std::move(failed)](bool opened) {
            process->deleteLater();
            if (!opened && failed && (!hasContext || watched))
                failed();
        });
    QObject::connect(process, &QProcess::finished, process, [ended](int code, QProcess::ExitStatus status) {
        (*ended)(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            (*ended)(false);
    });
    process->start();
}

}  // namespace

bool OpenUrl(const QUrl& url, QObject* context, std::function<void()> failed)
{
    const HiddenInMessages hidden(FormsOf(url));
    if (const QString opener = DesktopOpener(); !opener.isEmpty()) {
        Launch(opener, url, context, std::move(failed));
        return true;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    if (failed)
        failed();
    return false;
}

}  // namespace platform
