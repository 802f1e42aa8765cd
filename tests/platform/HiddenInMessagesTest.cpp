// Texts kept out of Qt's messages: hidden in the messages of every thread while a hiding lives,
// the whole text before a part of it, every other message handed on unchanged, none lost.
#include "lib/ProgramOutput.h"

#include "platform/HiddenInMessages.h"

#include <QMap>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::HiddenInMessages;

TEST(HiddenInMessages, TextsAreHiddenInTheMessagesOfEveryThreadWhileAHidingLives)
{
    constexpr int kThreads = 3;
    constexpr int kEach = 300;
    const char* const digest = "0CC175B9C0F1B6A831C399E269772661";
    testenv::ProgramOutput output;
    {
        const HiddenInMessages page({QStringLiteral("0CC175B9C0F1B6A831C399E269772661"),
                                     QStringLiteral("http://work.example/in.asp?Passwd=0CC175B9C0F1B6A831C399E269772661")});
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, digest] {
                for (int i = 0; i < kEach; ++i) {
                    // Each thread's own hiding comes and goes meanwhile.
                    const HiddenInMessages own({QStringLiteral("own%1").arg(t)});
                    qWarning("launch 'http://work.example/in.asp?Passwd=%s' own%d", digest, t);
                    qWarning("Passwd=%s", digest);
                    qWarning("plain %d %d", t, i);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    qWarning("after %s", digest);
    output.Stop();

    const QStringList messages = output.Messages();
    ASSERT_EQ(messages.size(), 3 * kThreads * kEach + 1) << output.Dump();
    QMap<QString, int> seen;
    for (const QString& message : messages.mid(0, messages.size() - 1))
        ++seen[message.startsWith(QLatin1String("plain ")) ? QStringLiteral("plain") : message];
    EXPECT_EQ(seen.value(QStringLiteral("plain")), kThreads * kEach);
    EXPECT_EQ(seen.value(QStringLiteral("launch '<hidden>' <hidden>")), kThreads * kEach);
    EXPECT_EQ(seen.value(QStringLiteral("Passwd=<hidden>")), kThreads * kEach);
    EXPECT_EQ(seen.size(), 3) << output.Dump();
    // Once the last hiding has gone, a message goes on as it is.
    EXPECT_EQ(messages.last(), QStringLiteral("after 0CC175B9C0F1B6A831C399E269772661"));
}
