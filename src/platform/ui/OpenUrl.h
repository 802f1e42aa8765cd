#pragma once
// Opens an address: a web page in the user's browser, a local file in the program the desktop
// opens it with. No form of the address reaches any output of the client: Qt's messages while
// the opener is looked for have it hidden (platform/HiddenInMessages.h), and what the opener
// the client starts writes goes nowhere. (A web page's address can carry a signed digest.)
//
// Call it on the user-interface thread.
#include <QObject>
#include <QUrl>

#include <functional>

namespace platform {

// `failed` runs on this thread when the address cannot be opened: at once when there is no way
// to open it (the result is then false), or later, once the started opener has ended telling
// it found no program for it (unless `context` is gone by then).
bool OpenUrl(const QUrl& url, QObject* context = nullptr, std::function<void()> failed = {});

}  // namespace platform
