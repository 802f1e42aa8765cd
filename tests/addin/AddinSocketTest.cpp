// Where the add-in link listens: a socket of a short path of its own, found through "run/addin"
// in the data folder however long the data folder's path; a link that cannot listen says why.
#include "addin/AddinLink.h"

#include "TestEnv.h"
#include "lib/LinkHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using addin::AddinFrame;
using addin::AddinLink;

namespace {

// An environment variable set for the scope, then put back.
class EnvironmentFor {
public:
    EnvironmentFor(const char* name, const QByteArray& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvironmentFor()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// The add-in's open request through the socket "run/addin" names, and the link's answer.
std::optional<int64_t> OpenThroughTheLink()
{
    const QFileInfo name(addin::AddinSocketPath());
    if (!name.isSymLink())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(name.symLinkTarget());
    if (!socket.waitForConnected(5000))
        return std::nullopt;
    AddinFrame open;
    open.message = addin::kMsgOpen;
    open.wParam = 77;
    socket.write(addin::EncodeFrame(open));
    socket.flush();
    QByteArray buffer;
    AddinFrame answer;
    if (!testlink::WaitUntil([&] {
            buffer += socket.readAll();
            return addin::TakeFrame(buffer, answer) == addin::FrameTake::Frame;
        }, 20000))
        return std::nullopt;
    return answer.lParam;
}

}  // namespace

TEST(AddinSocket, ItListensWhateverTheLengthOfTheDataFolder)
{
    for (const int length : {0, 94, 200}) {
        SCOPED_TRACE(length);
        QString home = testenv::Home();
        if (length > home.size())
            home += QLatin1Char('/') + QString(length - home.size() - 1, QLatin1Char('d'));
        ASSERT_TRUE(QDir().mkpath(home));
        const EnvironmentFor data("PRAVLEN_HOME", QFile::encodeName(home));
        AddinLink link([](const AddinFrame& f, int64_t) -> int64_t { return f.message == addin::kMsgOpen ? 1 : 0; });
        QString why;
        ASSERT_TRUE(link.Listen(&why)) << why.toStdString();
        EXPECT_GE(addin::AddinSocketPath().size(), length);
        EXPECT_LT(QFile::encodeName(addin::AddinListenPath()).size(), 64);
        EXPECT_EQ(OpenThroughTheLink(), 1);

        // A second client of the same data folder, named through another path, keeps off.
        const QString other = testenv::Path(QStringLiteral("other"));
        QFile::remove(other);
        ASSERT_TRUE(QFile::link(home, other));
        {
            const EnvironmentFor same("PRAVLEN_HOME", QFile::encodeName(other));
            AddinLink second;
            EXPECT_FALSE(second.Listen(&why));
            EXPECT_TRUE(why.contains(QStringLiteral("another running client"))) << why.toStdString();
        }
        link.Close();
        EXPECT_FALSE(QFileInfo(addin::AddinSocketPath()).isSymLink());
    }
}

// A socket folder that is not the user's own is never used: the link says why it does not
// listen, in the log when the settings turn it on. One of the user's own is made theirs alone.
TEST(AddinSocket, ASocketFolderNotTheUsersOwnIsRefusedWithTheCause)
{
    // A short runtime folder of the test's own, whatever TMPDIR is.
    QTemporaryDir runtime(QStringLiteral("/tmp/pvad-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    const EnvironmentFor xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString folder = runtime.path() + QStringLiteral("/pravlen-") + QString::number(::getuid());
    ASSERT_TRUE(addin::AddinListenPath().startsWith(folder + QLatin1Char('/')));
    QFile file(folder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    AddinLink link;
    QString why;
    EXPECT_FALSE(link.Listen(&why));
    EXPECT_EQ(why, folder + QStringLiteral(" is not a folder of the user's own"));
    link.SetListening(true);
    EXPECT_FALSE(link.IsListening());
    const QList<QByteArray> log = testenv::LogLines(QStringLiteral("AppError"));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("The spreadsheet add-in's link does not listen: " + QFile::encodeName(why)))
        << log[0].toStdString();

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(link.Listen(&why)) << why.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(OpenThroughTheLink(), 0);   // no handler: every request gets 0
}
