#pragma once
// The control side of the fake phone-box library (FakeUBox.cpp). Tests reach these functions
// with dlsym on the fake they loaded; FakeUBox wraps that.
#include <cstdint>

extern "C" {
typedef void (*FakeUBoxCallback)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
}

enum FakeUBoxCount : int {
    FAKE_UBOX_DTMF = 1,
    FAKE_UBOX_RECORDS = 2,
    FAKE_UBOX_STOPS = 3,
    FAKE_UBOX_OPENS = 4,
    FAKE_UBOX_CLOSES = 5,
    FAKE_UBOX_RUNNING = 6,
};
