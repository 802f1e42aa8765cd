// The updater program on its own: it installs "Update" of the data folder over its own
// folder and starts the client again.
#include "TestEnv.h"
#include "TestPaths.h"
#include "lib/LinkHelpers.h"

#include "updater/Updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets the mode after closing, and only when one is given. A failed ASSERT leaves just this
// helper: the test is marked as failed, but its caller runs on.
void WriteFile(const QString& path, const QByteArray& data, QFile::Permissions mode = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
    f.close();
    if (mode)
        QFile::setPermissions(path, mode);
}

// A missing file reads as empty, which lets Started poll the record before a stub has created it.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Carries both the owner and the user bits, because Qt reports them as separate flags and the mode
// check below compares the whole mask.
constexpr QFile::Permissions kExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                     | QFile::WriteUser | QFile::ExeUser;

// An installation with the updater beside stub programs that record their start.
struct Installation {
    QTemporaryDir dir;
    QString update = testenv::Path(QStringLiteral("Update"));
    QString record = testenv::Path(QStringLiteral("started.txt"));

    Installation()
    {
        // The updater installs over the folder it lies in, so it runs as a copy in the temporary
        // folder, beside the stubs.
        EXPECT_TRUE(QFile::copy(QStringLiteral(NUVRETH_PROGRAM), Path(QStringLiteral("Nuvreth"))));
        EXPECT_TRUE(QDir().mkpath(update));
        // The record lies in the test's data folder and not in the temporary one. A test that
        // makes several installations would otherwise read the starts of the earlier ones.
        QFile::remove(record);
        WriteFile(testenv::Path(QStringLiteral("Pravlen.ini")), "[General]\nUpdaterWaitMs=0\nUpdaterClientWaitMs=0\n");
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // A program that writes its name into the record.
    void Stub(const QString& name)
    {
        // The script takes its name from $0, so the same text serves for any stub. It appends, so
        // a second start adds a line instead of replacing the first.
        WriteFile(Path(name), "#!/bin/sh\necho \"$(basename \"$0\")\" >> '" + record.toUtf8() + "'\n", kExec);
    }
    // Runs the updater to its end, passing an argument only if there is one. Exit code 0 is
    // expected even when a file could not be installed.
    void Run(const QByteArray& argument = {})
    {
        QProcess p;
        p.setProgram(Path(QStringLiteral("Nuvreth")));
        if (!argument.isEmpty())
            p.setArguments({QString::fromLatin1(argument)});
        p.start();
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitCode(), 0);
    }
    // The programs started, once the record has `count` lines.
    QStringList Started(int count = 1)
    {
        // The stub may still be writing after the updater has exited, hence the wait of up to 5
        // seconds. On a timeout the lines found so far are returned and the caller's comparison
        // fails.
        testlink::WaitUntil([&] { return ReadFile(record).count('\n') >= count; }, 5000);
        return QString::fromUtf8(ReadFile(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

}  // namespace

TEST(Nuvreth, InstallsThePlainFilesKeepsTheirModeAndStartsTheClient)
{
    Installation in;
    in.Stub(QStringLiteral("Pravlen"));
    WriteFile(in.Path(QStringLiteral("tool.sh")), "old tool", kExec);
    // The new copy has no execute bit. The checks below want its content with the mode of the file
    // it replaces, or an updated program could no longer be started.
    WriteFile(in.update + QStringLiteral("/tool.sh"), "new tool", QFile::ReadOwner | QFile::WriteOwner);
    WriteFile(in.update + QStringLiteral("/fresh.dat"), "fresh");
    ASSERT_TRUE(QDir().mkpath(in.update + QStringLiteral("/sub")));
    WriteFile(in.update + QStringLiteral("/sub/inner.dat"), "inner");

    in.Run();
    EXPECT_EQ(in.Started(), QStringList{QStringLiteral("Pravlen")});
    EXPECT_EQ(ReadFile(in.Path(QStringLiteral("tool.sh"))), "new tool");
    EXPECT_EQ(QFile::permissions(in.Path(QStringLiteral("tool.sh"))) & kExec, kExec);
    EXPECT_EQ(ReadFile(in.Path(QStringLiteral("fresh.dat"))), "fresh");
    // The sub-folder is not copied but goes with the rest; "Update" itself stays.
    EXPECT_FALSE(QFileInfo::exists(in.Path(QStringLiteral("sub"))));
    // Nor may a file of the sub-folder land directly in the installation.
    EXPECT_FALSE(QFileInfo::exists(in.Path(QStringLiteral("inner.dat"))));
    EXPECT_TRUE(QFileInfo(in.update).isDir());
    // Hidden entries are counted too, so a leftover dot file would fail this.
    EXPECT_TRUE(QDir(in.update).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(Nuvreth, TheArgumentNamesTheProgramToStart)
{
    const QByteArray longName(70, 'p');
    struct Case {
        QByteArray argument;
        QString started;
    } const cases[] = {
        {"Client.bin", QStringLiteral("Client.bin")},
        {longName, QString::fromLatin1(longName.left(62))},   // cut to 62 bytes
        {"../x", QStringLiteral("Pravlen")},                   // leaves the folder
        {"sub/Client.bin", QStringLiteral("Pravlen")},
        {"abcd", QStringLiteral("Pravlen")},                   // 4 bytes and less: the default
        {{}, QStringLiteral("Pravlen")},
    };
    for (const Case& c : cases) {
        Installation in;
        // Stubs exist under the plain names of the refused arguments too. If "../x" were merely
        // stripped to "x", that stub would record itself instead of the default. The long stub has
        // exactly 62 characters, so a cut at another length would not find it.
        for (const QString& name : {QStringLiteral("Pravlen"), QStringLiteral("Client.bin"), QStringLiteral("x"),
                                    QStringLiteral("abcd"), QString::fromLatin1(longName.left(62))})
            in.Stub(name);
        in.Run(c.argument);
        EXPECT_EQ(in.Started(), QStringList{c.started}) << c.argument.constData();
    }
    EXPECT_EQ(updater::ProgramName("\"Pravlen\" x"), QStringLiteral("\"Pravlen\" x"));   // quotes and blanks stay
}

TEST(Nuvreth, AFileThatCannotBeInstalledStaysInUpdateAndIsLogged)
{
    Installation in;
    in.Stub(QStringLiteral("Pravlen"));
    // A file cannot replace a folder of the same name, which makes this one install fail while the
    // other can succeed.
    ASSERT_TRUE(QDir().mkpath(in.Path(QStringLiteral("blocked"))));   // a folder where the file should go
    WriteFile(in.update + QStringLiteral("/blocked"), "new");
    WriteFile(in.update + QStringLiteral("/fine.dat"), "fine");
    in.Run();
    // The client is started in spite of the failure.
    EXPECT_EQ(in.Started(), QStringList{QStringLiteral("Pravlen")});
    EXPECT_EQ(ReadFile(in.Path(QStringLiteral("fine.dat"))), "fine");
    // The installed file has left "Update", while the failed one is kept there.
    EXPECT_EQ(QDir(in.update).entryList(QDir::Files), QStringList{QStringLiteral("blocked")});
    const QStringList logs = QDir(testenv::Path(QStringLiteral("Log"))).entryList({QStringLiteral("AppError_*.log")});
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(ReadFile(testenv::Path(QStringLiteral("Log/")) + logs[0]).contains("blocked could not be installed"));
    // No hidden work file may remain in the installation after the failure. Names with a leading
    // dot are listed only with the Hidden filter.
    EXPECT_TRUE(QDir(in.dir.path()).entryList({QStringLiteral(".*.nuvreth")}, QDir::Hidden | QDir::Files).isEmpty());
}
