#pragma once
// Sanitizer reports a test expects from a program it starts. In the sanitizer presets every
// process writes its reports to files (log_path in ASAN_OPTIONS, UBSAN_OPTIONS and
// TSAN_OPTIONS) and the run fails on any report left in that folder. While an ExpectedReports
// lives, the programs this process starts write theirs to a folder of its own instead, where
// the test reads them; that folder goes with it. This process's own reports are not moved.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <atomic>

namespace testenv {

class ExpectedReports {
public:
    ExpectedReports()
    {
        static std::atomic<int> made{0};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (!qEnvironmentVariableIsSet(name))
                continue;
            const QByteArray value = qgetenv(name);
            QList<QByteArray> options = value.split(' ');
            for (QByteArray& option : options) {
                if (!option.startsWith("log_path=") || option.size() <= 9)
                    continue;
                if (m_folder.isEmpty()) {
                    m_folder = QStringLiteral("%1/expected/%2-%3")
                                   .arg(QFileInfo(QFile::decodeName(option.mid(9))).absolutePath())
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(++made);
                    QDir().mkpath(m_folder);
                }
                option = "log_path=" + QFile::encodeName(m_folder + QStringLiteral("/report"));
            }
            m_saved.append({name, value});
            qputenv(name, options.join(' '));
        }
        if (m_folder.isEmpty())
            m_saved.clear();  // nothing was changed
    }
    ~ExpectedReports()
    {
        for (const auto& [name, value] : m_saved)
            qputenv(name, value);
        if (!m_folder.isEmpty())
            QDir(m_folder).removeRecursively();
    }
    ExpectedReports(const ExpectedReports&) = delete;
    ExpectedReports& operator=(const ExpectedReports&) = delete;

    // True when the reports go to files (a sanitizer preset's run).
    bool Active() const { return !m_folder.isEmpty(); }
    // The reports written so far.
    QStringList Reports() const
    {
        QStringList texts;
        if (m_folder.isEmpty())
            return texts;
        const QStringList names = QDir(m_folder).entryList(QDir::Files, QDir::Name);
        for (const QString& name : names) {
            QFile f(QDir(m_folder).filePath(name));
            if (f.open(QIODevice::ReadOnly))
                texts << name + QLatin1Char('\n') + QString::fromUtf8(f.readAll());
        }
        return texts;
    }

private:
    QString m_folder;
    QList<std::pair<const char*, QByteArray>> m_saved;
};

}  // namespace testenv
