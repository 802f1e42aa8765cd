// A phone box of our own for the tests: the seven entry points of the driver library, and
// control functions (fake_ubox_*) through which a test fires events and reads what the
// client asked of the box. Events are delivered on the library's own thread, one after the
// other in the order they were fired. The text of event 21 is freed and overwritten as soon
// as the callback returns, as a real driver's buffer would be reused.
//
// Built three ways: complete; without ubox_record_stream (FAKE_UBOX_NO_RECORD_STREAM); with an
// open that always fails (FAKE_UBOX_OPEN_FAILS).
#include "FakeUBoxControl.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Event {
    intptr_t device;
    intptr_t code;
    intptr_t value;
    bool hasText;
    std::string text;
};

struct Box {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable drained;
    std::deque<Event> queue;
    bool busy = false;     // an event is being delivered
    bool stop = false;
    std::thread worker;
    FakeUBoxCallback callback = nullptr;
    std::vector<std::string> dtmf;
    std::vector<std::string> records;
    int stops = 0;
    int opens = 0;
    int closes = 0;
};

Box& TheBox()
{
    static Box box;
    return box;
}

[[maybe_unused]] void Run()
{
    Box& box = TheBox();
    std::unique_lock guard(box.lock);
    for (;;) {
        box.wake.wait(guard, [&] { return box.stop || !box.queue.empty(); });
        if (box.stop)
            break;
        Event e = std::move(box.queue.front());
        box.queue.pop_front();
        box.busy = true;
        FakeUBoxCallback callback = box.callback;
        guard.unlock();
        if (callback) {
            if (e.hasText) {
                char* text = static_cast<char*>(std::malloc(e.text.size() + 1));
                std::memcpy(text, e.text.c_str(), e.text.size() + 1);
                callback(e.device, e.code, reinterpret_cast<intptr_t>(text), 0, 0, 0);
                std::memset(text, 'X', e.text.size());
                std::free(text);
            } else {
                callback(e.device, e.code, e.value, 0, 0, 0);
            }
        }
        guard.lock();
        box.busy = false;
        if (box.queue.empty())
            box.drained.notify_all();
    }
    box.busy = false;
    box.drained.notify_all();
}

void Push(Event e)
{
    Box& box = TheBox();
    std::lock_guard guard(box.lock);
    box.queue.push_back(std::move(e));
    box.wake.notify_one();
}

}  // namespace

FAKE_EXPORT int ubox_open(FakeUBoxCallback callback, intptr_t)
{
    Box& box = TheBox();
    std::lock_guard guard(box.lock);
    ++box.opens;
#ifdef FAKE_UBOX_OPEN_FAILS
    (void)callback;
    return 1;
#else
    if (box.worker.joinable())
        return 2;   // already open
    box.callback = callback;
    box.stop = false;
    box.worker = std::thread(Run);
    return 0;
#endif
}

FAKE_EXPORT int ubox_close()
{
    Box& box = TheBox();
    std::thread worker;
    {
        std::lock_guard guard(box.lock);
        ++box.closes;
        box.stop = true;
        box.queue.clear();
        box.wake.notify_all();
        worker = std::move(box.worker);
    }
    if (worker.joinable())
        worker.join();
    std::lock_guard guard(box.lock);
    box.callback = nullptr;
    return 0;
}

FAKE_EXPORT int ubox_send_dtmf(intptr_t, const char* digits)
{
    Box& box = TheBox();
    std::lock_guard guard(box.lock);
    box.dtmf.emplace_back(digits ? digits : "");
    return 0;
}

FAKE_EXPORT int ubox_record_file(intptr_t, const char* path, intptr_t)
{
    Box& box = TheBox();
    {
        std::lock_guard guard(box.lock);
        box.records.emplace_back(path ? path : "");
    }
    if (!path)
        return 1;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return 1;
    // A few bytes that look like the start of an MP3 stream.
    static const unsigned char kFrame[] = {0xFF, 0xFB, 0x90, 0x64, 0x00, 0x00, 0x00, 0x00};
    const bool ok = std::fwrite(kFrame, 1, sizeof kFrame, file) == sizeof kFrame;
    return std::fclose(file) == 0 && ok ? 0 : 1;
}

FAKE_EXPORT int ubox_stop_record(intptr_t)
{
    Box& box = TheBox();
    std::lock_guard guard(box.lock);
    ++box.stops;
    return 0;
}

FAKE_EXPORT int ubox_get_work_mode()
{
    return 0;
}

#ifndef FAKE_UBOX_NO_RECORD_STREAM
FAKE_EXPORT int ubox_record_stream()
{
    return 0;
}
#endif

// ---- Control functions for the tests.

FAKE_EXPORT void fake_ubox_fire(intptr_t device, intptr_t code, intptr_t value)
{
    Push(Event{device, code, value, false, {}});
}

FAKE_EXPORT void fake_ubox_fire_text(intptr_t device, intptr_t code, const char* text)
{
    Push(Event{device, code, 0, true, text ? text : ""});
}

FAKE_EXPORT int fake_ubox_wait_idle(int timeoutMs)
{
    Box& box = TheBox();
    std::unique_lock guard(box.lock);
    return box.drained.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                [&] { return box.queue.empty() && !box.busy; })
        ? 1
        : 0;
}

FAKE_EXPORT void fake_ubox_reset()
{
    Box& box = TheBox();
    std::lock_guard guard(box.lock);
    box.dtmf.clear();
    box.records.clear();
    box.stops = 0;
    box.opens = 0;
    box.closes = 0;
}

FAKE_EXPORT int fake_ubox_count(int what)
{
    Box& box = TheBox();
    std::lock_guard guard(box.lock);
    switch (what) {
    case FAKE_UBOX_DTMF: return static_cast<int>(box.dtmf.size());
    case FAKE_UBOX_RECORDS: return static_cast<int>(box.records.size());
    case FAKE_UBOX_STOPS: return box.stops;
    case FAKE_UBOX_OPENS: return box.opens;
    case FAKE_UBOX_CLOSES: return box.closes;
    case FAKE_UBOX_RUNNING: return box.worker.joinable() ? 1 : 0;
    default: return -1;
    }
}

// Copies entry `index` of the dtmf strings or record paths into `buffer`; its length, or -1.
FAKE_EXPORT int fake_ubox_text(int what, int index, char* buffer, int size)
{
    Box& box = TheBox();
    std::lock_guard guard(box.lock);
    const std::vector<std::string>* list = what == FAKE_UBOX_DTMF ? &box.dtmf : what == FAKE_UBOX_RECORDS ? &box.records : nullptr;
    if (!list || index < 0 || index >= static_cast<int>(list->size()) || size <= 0)
        return -1;
    const std::string& s = (*list)[index];
    std::snprintf(buffer, static_cast<size_t>(size), "%s", s.c_str());
    return static_cast<int>(s.size());
}
