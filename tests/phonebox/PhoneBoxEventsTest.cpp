// Events of the fake box's own thread reach the user-interface thread through posted
// PhoneBoxEvent messages, with the caller's number copied before the callback returns.
#include "FakeUBox.h"
#include "TestPaths.h"

#include "devices/phonebox/PhoneBoxState.h"
#include "devices/phonebox/UBoxLibrary.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

using namespace phonebox;
using phoneboxtest::FakeUBox;

namespace {

struct Received {
    int code;
    QString number;
    platform::LPARAM lParam;
    bool onUiThread;
};

class Receiver : public QObject, public platform::MessageReceiver {
public:
    std::vector<Received> received;
    bool event(QEvent* e) override { return platform::DispatchMessageEvent(e, this) || QObject::event(e); }
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        if (message != PhoneBoxEvent)
            return 0;
        const int code = static_cast<int>(wParam);
        received.push_back({code, code == PBE_INCOMING ? IncomingNumber(lParam) : QString(), lParam,
                            QThread::currentThread() == QCoreApplication::instance()->thread()});
        return 0;
    }
};

// What the library's thread may touch: atomics, and posted messages.
std::atomic<QObject*> g_target{nullptr};
std::atomic<intptr_t> g_device{0};
std::atomic<int> g_ringing{0};
std::atomic<int> g_callsOffUiThread{0};
std::atomic<int> g_calls{0};
std::atomic<Qt::HANDLE> g_uiThread{nullptr};

void OnBoxEvent(intptr_t device, intptr_t code, intptr_t value, intptr_t, intptr_t, intptr_t)
{
    g_device = device;
    ++g_calls;
    if (QThread::currentThreadId() != g_uiThread.load())
        ++g_callsOffUiThread;
    switch (code) {
    case UBOX_EVENT_RINGING:
        g_ringing = 1;
        break;
    case UBOX_EVENT_CALLER_ID:
        PostIncomingNumber(g_target, reinterpret_cast<const char*>(value));
        break;
    case UBOX_EVENT_KEY:
        PostPhoneBoxEvent(g_target, PBE_KEY, value & 0xFFFF);
        break;
    default:
        break;
    }
}

}  // namespace

TEST(PhoneBoxEvents, ArriveOnTheUiThreadInOrderWithTheNumberIntact)
{
    FakeUBox fake(FAKE_UBOX_FULL);
    Receiver receiver;
    g_target = &receiver;
    g_uiThread = QThread::currentThreadId();
    g_calls = 0;
    g_callsOffUiThread = 0;

    UBoxLibrary library;
    ASSERT_EQ(library.Load(QStringLiteral(FAKE_UBOX_FULL)), UBoxLibrary::LoadResult::Loaded);
    ASSERT_EQ(library.Open(OnBoxEvent), 0);

    constexpr int kBurst = 10000;
    fake.Fire(42, UBOX_EVENT_RINGING);
    fake.FireText(42, UBOX_EVENT_CALLER_ID, "13800138000");
    for (int i = 0; i < kBurst; ++i)
        fake.Fire(43, UBOX_EVENT_KEY, 0x7F0000 | i);   // only the low 16 bits are the key
    ASSERT_TRUE(fake.WaitIdle());
    // The fake has freed and overwritten the number's text by now.
    EXPECT_EQ(g_calls, kBurst + 2);
    EXPECT_EQ(g_callsOffUiThread, kBurst + 2);
    EXPECT_EQ(g_device, 43);
    EXPECT_EQ(g_ringing, 1);
    ASSERT_TRUE(receiver.received.empty());   // nothing is handled before the UI thread runs

    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.received.size() >= size_t(kBurst + 1); }, 10000));
    ASSERT_EQ(receiver.received.size(), size_t(kBurst + 1));
    EXPECT_EQ(receiver.received[0].code, PBE_INCOMING);
    EXPECT_EQ(receiver.received[0].number, QStringLiteral("13800138000"));
    bool inOrder = true;
    bool onUi = receiver.received[0].onUiThread;
    for (int i = 0; i < kBurst; ++i) {
        const Received& r = receiver.received[size_t(i + 1)];
        inOrder = inOrder && r.code == PBE_KEY && r.lParam == i;
        onUi = onUi && r.onUiThread;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(onUi);
    library.Unload();
    g_target = nullptr;
}

TEST(PhoneBoxEvents, TheNumberIsCutAtItsEndAndFreedWhenNobodyTakesIt)
{
    auto* receiver = new Receiver;
    // Longer than any number: the copy stops at 64 bytes.
    PostIncomingNumber(receiver, std::string(100, '8').c_str());
    PostIncomingNumber(receiver, nullptr);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(receiver->received.size(), 2u);
    EXPECT_EQ(receiver->received[0].number, QString(64, QLatin1Char('8')));
    EXPECT_EQ(receiver->received[1].number, QString());

    // A message whose receiver is gone is dropped with its number (the sanitizer build
    // reports a leak otherwise).
    PostIncomingNumber(receiver, "02161234567");
    delete receiver;
    QCoreApplication::sendPostedEvents();
}
