/*
 * Appends messages to a log file named after the current day. Init sets the base path and switches
 * writing on; until then the write methods return false. They turn their input into one text and
 * pass it to WriteLine, which cuts, stamps and encodes it under a mutex and opens and closes the
 * file for each message.
 */
#include "public/SAStatusLog/SAStatusLog.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/DataFolder.h"

#include <QFile>

#include <cstdarg>

SAStatusLog::SAStatusLog() = default;

void SAStatusLog::Init(const QString& folder, const QString& logName)
{
    m_enabled = true;
    QString folderPath = platform::AppFolder();
    if (!folder.isEmpty()) {
        folderPath += QLatin1Char('/') + folder;
        platform::MakePrivateFolder(folderPath);   // an existing folder is no error; failure shows at write
    }
    m_basePath = folderPath + QLatin1Char('/') + logName;
}

// False means no path, no format or a failed write; a writer that is switched off reports success,
// as there was nothing to do.
bool SAStatusLog::Write(const char* format, ...)
{
    if (m_basePath.isEmpty())
        return false;
    if (!m_enabled)
        return true;
    if (!format)
        return false;
    va_list args;
    va_start(args, format);
    QString message = QString::vasprintf(format, args);
    va_end(args);
    return WriteLine(std::move(message));
}

bool SAStatusLog::WriteText(const QString& message)
{
    if (m_basePath.isEmpty())
        return false;
    if (!m_enabled)
        return true;
    return WriteLine(message);
}

// The message is joined on after the formatting, so a '%' in it stays as it is.
bool SAStatusLog::WriteWithSource(const QString& message, const char* sourceFile, const char* operation, int line)
{
    const QString suffix = QString::asprintf(" %s,%s,%d", sourceFile ? sourceFile : "", operation ? operation : "", line);
    return WriteText(message + suffix);
}

// Reads the clock anew, so around midnight it may name a later file than the last write used.
QString SAStatusLog::CurrentFileName() const
{
    return m_basePath + QLatin1Char('_') + platform::Clock::Now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

bool SAStatusLog::WriteLine(QString message)
{
    // A text of 3000 UTF-16 units is cut to 2999. The cut text is remembered before the file is
    // opened, so LastMessage gives it even when the write fails.
    std::lock_guard lock(m_mutex);
    // The message buffer holds kMessageChars characters including its terminator.
    if (message.size() >= kMessageChars)
        message.truncate(kMessageChars - 1);
    m_message = message;

    const QDateTime now = platform::Clock::Now();   // one reading: file date and line time
    const QString fileName = m_basePath + QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    QFile file(fileName);
    // A new log is the user's alone; one left readable by others is made so.
    const QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, privateFile))
        return false;
    // The permissions passed to open apply only to a file it creates; an existing one needs this
    // call.
    if (existed)
        file.setPermissions(privateFile);
    QByteArray line;
    if (m_timeStamp)
        line += now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + " : ";
    line += platform::ToAnsi(message);
    // The file is not opened in text mode, so the line end is written out in full.
    line += "\r\n";
    const bool ok = file.write(line) == line.size();
    file.close();
    return ok;
}
