#pragma once
// Looks at the next modal dialog that opens (`act`), then closes it. No dialog opening within
// `timeoutMs` fails the test, and so does any other modal box (see ModalWatch.h).
#include "ui/ModalWatch.h"

#include <functional>

inline void OnNextModal(std::function<void(QWidget*)> act, int timeoutMs = 5000)
{
    testui::ModalExpectation e = testui::NextOf<QWidget>(std::move(act), QStringLiteral("OnNextModal (shell)"), timeoutMs);
    e.closeAfterAct = true;
    testui::ExpectModal(std::move(e));
}
