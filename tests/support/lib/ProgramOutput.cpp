/*
 * Captures output by installing a Qt message handler and pointing descriptors 1 and 2 at files in
 * a temporary folder; Stop undoes both and reads the files. The messages and the previous handler
 * sit in one store shared by the whole process, so captures must not overlap. NoBrowser saves,
 * replaces and restores environment variables in a similar way.
 */
#include "lib/ProgramOutput.h"

#include <QFile>

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace testenv {
namespace {

struct Caught {
    std::mutex lock;
    QStringList messages;
    QtMessageHandler previous = nullptr;
};

Caught& State()
{
    static Caught caught;
    return caught;
}

void Catch(QtMsgType, const QMessageLogContext&, const QString& message)
{
    Caught& caught = State();
    std::lock_guard lock(caught.lock);
    caught.messages.append(message);
}

// Keeps unset apart from empty, which qgetenv alone cannot tell, so that Restore can bring back
// either state.
std::optional<QByteArray> Variable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void Restore(const char* name, const std::optional<QByteArray>& value)
{
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

}  // namespace

ProgramOutput::ProgramOutput()
{
    {
        Caught& caught = State();
        std::lock_guard lock(caught.lock);
        caught.messages.clear();
    }
    State().previous = qInstallMessageHandler(Catch);
    // Text still in the C buffers was printed before the capture; without the flush it would end
    // up in the files.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int stream = 1; stream <= 2; ++stream) {
        const QByteArray file = QFile::encodeName(m_dir.filePath(QString::number(stream)));
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // Keeps the original stream open under a new number that closes on exec, while the stream
        // dup2 sets up stays open in children.
        m_saved[stream - 1] = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
        ::dup2(fd, stream);
        ::close(fd);
    }
}

void ProgramOutput::Stop()
{
    // The destructor calls Stop again after an explicit call; a second pass would append the files
    // twice and close descriptor numbers that may since belong to something else.
    if (m_stopped)
        return;
    m_stopped = true;
    // Buffered text must reach the files before the descriptors are switched back.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int stream = 1; stream <= 2; ++stream) {
        if (m_saved[stream - 1] >= 0) {
            ::dup2(m_saved[stream - 1], stream);
            ::close(m_saved[stream - 1]);
        }
        QFile file(m_dir.filePath(QString::number(stream)));
        if (file.open(QIODevice::ReadOnly))
            m_written += file.readAll();
    }
    qInstallMessageHandler(State().previous);
}

QStringList ProgramOutput::Messages() const
{
    Caught& caught = State();
    std::lock_guard lock(caught.lock);
    return caught.messages;
}

bool ProgramOutput::Holds(const QString& text) const
{
    for (const QString& message : Messages()) {
        if (message.contains(text))
            return true;
    }
    return m_written.contains(text.toUtf8());
}

std::string ProgramOutput::Dump() const
{
    return (Messages().join(u'\n') + QStringLiteral("\n--- written:\n") + QString::fromUtf8(m_written)).toStdString();
}

NoBrowser::NoBrowser()
    : m_path(Variable("PATH")), m_browser(Variable("BROWSER")), m_defaultBrowser(Variable("DEFAULT_BROWSER"))
{
    qputenv("PATH", QFile::encodeName(m_dir.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

NoBrowser::~NoBrowser()
{
    Restore("PATH", m_path);
    Restore("BROWSER", m_browser);
    Restore("DEFAULT_BROWSER", m_defaultBrowser);
}

void NoBrowser::AddProgram(const QString& name, const QByteArray& script)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return;
    // PATH holds just this folder, so the script has to name outside programs by their full path.
    file.write("#!/bin/sh\n" + script);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace testenv
