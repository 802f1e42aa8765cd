// The phone-box library layer against the fake library.
#include "FakeUBox.h"
#include "TestPaths.h"

#include "devices/phonebox/UBoxLibrary.h"
#include "platform/Config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using phonebox::UBoxLibrary;
using phoneboxtest::FakeUBox;

namespace {

// Drives UBoxLibrary against fake shared libraries and reads back, through FakeUBox, what reached
// them. The usual order is load, open, commands, unload. The test's own handle is made before the
// box is opened, because its constructor resets the fake's counts, and it stays open so that the
// counts can still be read after Unload. This callback ignores its events, since the tests here
// look only at calls going towards the box.
void IgnoreEvents(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}

}  // namespace

TEST(UBoxLibrary, LoadsTheLibraryTheSettingNames)
{
    // An empty setting falls back to the default name. The load is then expected to fail, so no
    // library of that name may be on the loader's search path here.
    platform::Config::Set(QStringLiteral("PhoneBoxLibrary"), QString());
    EXPECT_EQ(UBoxLibrary::ConfiguredName(), QStringLiteral("phonic_ubox.so"));
    UBoxLibrary missingDefault;
    EXPECT_EQ(missingDefault.LoadConfigured(), UBoxLibrary::LoadResult::NotLoaded);
    EXPECT_FALSE(missingDefault.IsLoaded());

    platform::Config::Set(QStringLiteral("PhoneBoxLibrary"), QStringLiteral(FAKE_UBOX_FULL));
    FakeUBox fake(FAKE_UBOX_FULL);
    UBoxLibrary library;
    ASSERT_EQ(library.LoadConfigured(), UBoxLibrary::LoadResult::Loaded);
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_TRUE(library.MissingEntry().isEmpty());
    // The library is already loaded, so the setting can be cleared here, before a later ASSERT
    // could end the test and leave it set for others.
    platform::Config::Set(QStringLiteral("PhoneBoxLibrary"), QString());

    // Every entry point reaches the fake.
    ASSERT_EQ(library.Open(IgnoreEvents), 0);
    EXPECT_EQ(fake.Count(FAKE_UBOX_RUNNING), 1);
    EXPECT_TRUE(library.SendDtmf(7, QStringLiteral("0571*88#")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("20261214-093000.mp3"));
    // RecordFile reports success as 0 and gives -1 once unloaded, unlike SendDtmf and StopRecord,
    // which return true or false.
    EXPECT_EQ(library.RecordFile(7, path), 0);
    EXPECT_TRUE(library.StopRecord(7));
    ASSERT_EQ(fake.Count(FAKE_UBOX_DTMF), 1);
    EXPECT_EQ(fake.Text(FAKE_UBOX_DTMF, 0), QStringLiteral("0571*88#"));
    EXPECT_EQ(fake.Text(FAKE_UBOX_RECORDS, 0), path);
    EXPECT_EQ(fake.Count(FAKE_UBOX_STOPS), 1);
    QFile recording(path);
    ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recording.readAll().startsWith("\xFF\xFB"));

    // Unloading closes the box and forgets every entry point: nothing reaches the fake after.
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(fake.Count(FAKE_UBOX_CLOSES), 1);
    EXPECT_EQ(fake.Count(FAKE_UBOX_RUNNING), 0);
    EXPECT_FALSE(library.SendDtmf(7, QStringLiteral("1")));
    EXPECT_EQ(library.RecordFile(7, path), -1);
    EXPECT_FALSE(library.StopRecord(7));
    EXPECT_NE(library.Open(IgnoreEvents), 0);
    // A Close after Unload must do nothing: the counts below stay at one open and one close.
    library.Close();
    EXPECT_EQ(fake.Count(FAKE_UBOX_DTMF), 1);
    EXPECT_EQ(fake.Count(FAKE_UBOX_RECORDS), 1);
    EXPECT_EQ(fake.Count(FAKE_UBOX_STOPS), 1);
    EXPECT_EQ(fake.Count(FAKE_UBOX_OPENS), 1);
    EXPECT_EQ(fake.Count(FAKE_UBOX_CLOSES), 1);
}

TEST(UBoxLibrary, ReportsWhatKeepsItFromLoading)
{
    struct Case {
        const char* name;
        UBoxLibrary::LoadResult result;
        const char* missing;
    };
    // Only a library that loads but lacks a function gives MissingEntry and names that function. A
    // file that cannot be loaded leaves the name empty.
    const Case cases[] = {
        {FAKE_UBOX_NO_RECORD_STREAM_LIB, UBoxLibrary::LoadResult::MissingEntry, "ubox_record_stream"},
        {"/nonexistent/phonic_ubox.so", UBoxLibrary::LoadResult::NotLoaded, ""},
        {"no_such_phone_box.so", UBoxLibrary::LoadResult::NotLoaded, ""},
        {"", UBoxLibrary::LoadResult::NotLoaded, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UBoxLibrary library;
        EXPECT_EQ(library.Load(QString::fromUtf8(c.name)), c.result);
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.MissingEntry(), QString::fromLatin1(c.missing));
        EXPECT_FALSE(library.SendDtmf(1, QStringLiteral("1")));
    }

    // A library that was loaded stays unloaded after a failed load of another.
    UBoxLibrary library;
    ASSERT_EQ(library.Load(QStringLiteral(FAKE_UBOX_FULL)), UBoxLibrary::LoadResult::Loaded);
    // The failed load also drops the library that was working before, so a caller cannot go on
    // using the old one after an error.
    EXPECT_EQ(library.Load(QStringLiteral(FAKE_UBOX_NO_RECORD_STREAM_LIB)), UBoxLibrary::LoadResult::MissingEntry);
    EXPECT_FALSE(library.IsLoaded());
}

TEST(UBoxLibrary, AnOpenThatFailsLeavesNothingToClose)
{
    FakeUBox fake(FAKE_UBOX_OPEN_FAILS_LIB);
    UBoxLibrary library;
    ASSERT_EQ(library.Load(QStringLiteral(FAKE_UBOX_OPEN_FAILS_LIB)), UBoxLibrary::LoadResult::Loaded);
    EXPECT_NE(library.Open(IgnoreEvents), 0);
    library.Unload();
    EXPECT_EQ(fake.Count(FAKE_UBOX_OPENS), 1);
    // The failed open was tried once but must not be paired with a close. In the first test, where
    // Open succeeded, the same Unload did close the box.
    EXPECT_EQ(fake.Count(FAKE_UBOX_CLOSES), 0);
}
