// Opening an address without any form of it reaching the program's output (Qt's messages, the
// standard output and error the opener inherits): with no opener at all, with an opener that
// finds no browser and says so naming the address, and with one that opens it.
#include "lib/ProgramOutput.h"

#include "platform/ui/OpenUrl.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QUrl kPage(QStringLiteral("http://work.example/in.asp?CorpID=100000&LoginName=%E5%BC%A0%E4%B8%89"
                                "&TimeStamp=1212080509&Passwd=0CC175B9C0F1B6A831C399E269772661"));

// What must not be written: the address as Qt writes it (decoded and encoded) and the digest.
QStringList Secrets()
{
    return {kPage.toString(), QString::fromLatin1(kPage.toEncoded()), QStringLiteral("0CC175B9C0F1B6A831C399E269772661")};
}

bool OpenersEnded()
{
    return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty();
}

}  // namespace

TEST(OpenUrl, NoFormOfTheAddressReachesTheOutput)
{
    const struct {
        const char* name;
        const char* opener;   // the lines of xdg-open; none without
        bool opens;
    } cases[] = {
        {"no opener", nullptr, false},
        {"an opener that finds no browser",
         "echo \"xdg-open: no method available for opening '$1'\" >&2\necho \"$1\"\nexit 3\n", false},
        {"an opener that opens it", "echo \"$1\" > \"$OPENED\"\necho \"opening $1\" >&2\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::NoBrowser none;
        const QString opened = none.Folder() + QStringLiteral("/opened");
        qputenv("OPENED", QFile::encodeName(opened));
        if (c.opener)
            none.AddProgram(QStringLiteral("xdg-open"), c.opener);
        int failed = 0;
        QObject context;
        testenv::ProgramOutput output;
        const bool started = platform::OpenUrl(kPage, &context, [&] { ++failed; });
        // The opener has ended and told what it found.
        const bool ended = QTest::qWaitFor(OpenersEnded, 10000);
        output.Stop();
        qunsetenv("OPENED");

        EXPECT_EQ(started, c.opener != nullptr);
        EXPECT_TRUE(ended);
        EXPECT_EQ(failed, c.opens ? 0 : 1);
        for (const QString& secret : Secrets())
            EXPECT_FALSE(output.Holds(secret)) << output.Dump();
        // The opener had the address whole.
        QFile file(opened);
        EXPECT_EQ(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), c.opens ? kPage.toEncoded() + '\n' : QByteArray());
    }
}
