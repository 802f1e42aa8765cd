#pragma once
// The test's own handle on a fake phone-box library (tests/tools/ubox): fires events on the
// fake's thread and reads back what the client asked of the box. Holding the handle keeps
// the fake's record alive after the client unloads it.
#include "tools/ubox/FakeUBoxControl.h"

#include <gtest/gtest.h>

#include <QString>

#include <dlfcn.h>

#include <type_traits>
#include <utility>

namespace phoneboxtest {

class FakeUBox {
    void* m_module;

    template <typename Fn, typename... Args>
    auto Call(const char* name, Args... args) -> decltype(std::declval<Fn>()(args...))
    {
        using Result = decltype(std::declval<Fn>()(args...));
        void* symbol = m_module ? dlsym(m_module, name) : nullptr;
        EXPECT_TRUE(symbol) << name;
        if (!symbol) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result{};
        }
        return reinterpret_cast<Fn>(symbol)(args...);
    }

public:
    explicit FakeUBox(const char* path) : m_module(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_TRUE(m_module) << dlerror();
        Call<void (*)()>("fake_ubox_reset");
    }
    ~FakeUBox()
    {
        if (m_module)
            dlclose(m_module);
    }
    FakeUBox(const FakeUBox&) = delete;
    FakeUBox& operator=(const FakeUBox&) = delete;

    void Fire(intptr_t device, intptr_t code, intptr_t value = 0)
    {
        Call<void (*)(intptr_t, intptr_t, intptr_t)>("fake_ubox_fire", device, code, value);
    }
    void FireText(intptr_t device, intptr_t code, const char* text)
    {
        Call<void (*)(intptr_t, intptr_t, const char*)>("fake_ubox_fire_text", device, code, text);
    }
    bool WaitIdle(int timeoutMs = 10000) { return Call<int (*)(int)>("fake_ubox_wait_idle", timeoutMs) == 1; }
    int Count(int what) { return Call<int (*)(int)>("fake_ubox_count", what); }
    QString Text(int what, int index)
    {
        char buffer[1024] = {};
        const int n = Call<int (*)(int, int, char*, int)>("fake_ubox_text", what, index, buffer, int(sizeof buffer));
        return n < 0 ? QString() : QString::fromLocal8Bit(buffer);
    }
};

}  // namespace phoneboxtest
