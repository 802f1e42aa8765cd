#pragma once
// Windows that worker threads post results to, named by a 32-bit id instead of a pointer: a
// window registers itself and is forgotten when it is destroyed, so a result for a window
// that is gone is dropped instead of reaching freed memory.
#include "platform/WindowMessages.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace modem::WindowRegistry {

// The window's id (the same id for as long as it lives); never 0.
int32_t Register(QObject* window);
void Unregister(int32_t id);
// Posts to the window of id; false (and discard run) when no such window lives.
bool Post(int32_t id, unsigned message, platform::WPARAM wParam, platform::LPARAM lParam,
          std::function<void()> discard = {});

}  // namespace modem::WindowRegistry
