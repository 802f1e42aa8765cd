#pragma once
// A logged-in client of an enterprise with the phone box, its calls registered as the program
// registers them, the fake phone-box library named in the settings, and the stand-in's call
// and recording desks at hand.
#include "TestEnv.h"
#include "postlogin/ui/SessionFixture.h"
#include "phonebox/FakeUBox.h"

#include "calls/CallPackets.h"
#include "calls/ui/CallCentre.h"
#include "calls/ui/DLG_UBoxPop.h"
#include "calls/ui/DLG_UBox_Dial.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "shell/ShellMessages.h"
#include "shell/postlogin/PostLogin.h"
#include "shell/WideField.h"
#include "standin/StandinAddin.h"
#include "standin/StandinCalls.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

// Waits on the event loop (at most 10 s) until a condition holds, and fails the test when it
// does not.
#define CALLS_WAIT(condition) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, 10000)) << #condition
#define CALLS_WAIT_EQ(actual, expected)                                               \
    do {                                                                              \
        (void)QTest::qWaitFor([&] { return bool((actual) == (expected)); }, 10000);    \
        ASSERT_EQ(actual, expected);                                                  \
    } while (0)

namespace callstest {

inline QByteArray PhoneBoxData()
{
    QByteArray data = sessiontest::kData;
    data.replace("\"companyFlags\": \"0x4\"", "\"companyFlags\": \"0x1004\"");
    return data;
}

inline int32_t IntAt(const QByteArray& data, int at)
{
    return qFromLittleEndian<int32_t>(data.constData() + at);
}

inline QString WideAt(const QByteArray& data, int at, int chars)
{
    return platform::ReadWide(data.constData() + at, size_t(chars));
}

struct CallsClient : sessiontest::Client {
    std::shared_ptr<standin::CallDesk> calls = std::make_shared<standin::CallDesk>();
    std::shared_ptr<standin::RecordingDesk> recordings = std::make_shared<standin::RecordingDesk>();
    phoneboxtest::FakeUBox fake{testenv::FakeUBoxFull()};
    calls::CallCentre* centre = nullptr;

    CallsClient() : Client(PhoneBoxData())
    {
        standin::InstallCalls(server, calls);
        standin::InstallRecordingDesk(server, recordings);
        calls->SetRegion(QStringLiteral("139"), QStringLiteral("江苏 南京 移动"));
        calls->SetCallTypes({QStringLiteral("业务咨询"), QStringLiteral("售后服务")});
        platform::Config::Set(QStringLiteral("PhoneBoxLibrary"), QString::fromUtf8(testenv::FakeUBoxFull()));
        centre = calls::RegisterCalls(frame);
    }

    // Logs in, sets the phone-box options and loads the box as the after-login timer does;
    // the program clock then stands still until a test moves it.
    bool Start()
    {
        if (!LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")) || !LoginRepliesTaken())
            return false;
        ConnectionSettings& s = frame->Settings();
        s.PhoneBoxEnabled = 1;
        s.AutoRecord = 1;
        s.PopupOnIncoming = 1;
        s.PopupOnOutgoing = 1;
        s.MinRecordSeconds = 0;
        platform::Clock::Freeze(platform::Clock::Now(), platform::Clock::GetTickCount());
        // The box is loaded here: the login's own load, due a little later, would close and open
        // it again and lose the events a test fires meanwhile.
        frame->KillTimer(postlogin::kTimerAfterLogin);
        frame->LoadPhoneBox();
        return frame->m_nPhoneBoxState.load() == 1 && frame->Timers().IsArmed(12);
    }

    DLG_UBoxPop* Popup(int i) const
    {
        return i < frame->m_callPopups.size() ? qobject_cast<DLG_UBoxPop*>(frame->m_callPopups[i].data()) : nullptr;
    }

    int AddPersonalContact(const QString& group, const QString& name, const QString& mobile)
    {
        CAdoRecordSet rs(frame->GetDatabase());
        EXPECT_TRUE(rs.OpenWith(QStringLiteral("insert into paddress (UserType, GroupID, Name, Mobile, Ltd) values ('1', ?, ?, ?, '星河')"),
                                {CAdoVariant(group), CAdoVariant(name), CAdoVariant(mobile)}));
        return int(frame->GetDatabase()->GetLastInsertId());
    }

    void AddPersonalGroup(const QString& code, const QString& name)
    {
        CAdoRecordSet rs(frame->GetDatabase());
        EXPECT_TRUE(rs.OpenWith(QStringLiteral("insert into paddress (UserType, GroupID, Name) values ('0', ?, ?)"),
                                {CAdoVariant(code), CAdoVariant(name)}));
    }

    // The recording the box is writing for the latest call, filled with `bytes`.
    QString FillRecording(const QByteArray& bytes)
    {
        const int n = fake.Count(FAKE_UBOX_RECORDS);
        if (n <= 0)
            return {};
        const QString path = fake.Text(FAKE_UBOX_RECORDS, n - 1);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Runs the frame's upload pump as its timer would.
    void PumpUploads() { Pass(2000); }
};

inline QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 7) & 0xFF);
    return bytes;
}

}  // namespace callstest
