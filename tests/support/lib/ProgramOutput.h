#pragma once
// What the program writes while a test looks: every message Qt's logging hands to its handler,
// from any thread, and every byte written to the process's standard output and error (by its
// children too, which inherit them), from construction until Stop. The capturing handler is
// installed first, so that a handler the code under test installs on top of it hands on to it.
// A test checks its expectations after Stop: what gtest prints before is caught too.
//
// NoBrowser: for as long as it lives, an environment in which no web browser can be found:
// PATH names an empty folder of its own (where programs can be put), BROWSER and
// DEFAULT_BROWSER are unset.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <string>

namespace testenv {

class ProgramOutput {
public:
    ProgramOutput();
    ~ProgramOutput() { Stop(); }
    ProgramOutput(const ProgramOutput&) = delete;
    ProgramOutput& operator=(const ProgramOutput&) = delete;

    // The handler before and the standard error are back; what was caught stays readable.
    void Stop();
    QStringList Messages() const;
    // What went to the standard output and error, after Stop.
    const QByteArray& Written() const { return m_written; }
    // Whether a message or what was written (as UTF-8) holds `text`.
    bool Holds(const QString& text) const;
    // Everything caught, for a failure's message.
    std::string Dump() const;

private:
    QTemporaryDir m_dir;
    int m_saved[2] = {-1, -1};   // standard output and error
    QByteArray m_written;
    bool m_stopped = false;
};

class NoBrowser {
public:
    NoBrowser();
    ~NoBrowser();
    NoBrowser(const NoBrowser&) = delete;
    NoBrowser& operator=(const NoBrowser&) = delete;

    // Puts an executable shell script `name` with the lines of `script` into the PATH folder.
    void AddProgram(const QString& name, const QByteArray& script);
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_path, m_browser, m_defaultBrowser;
};

}  // namespace testenv
