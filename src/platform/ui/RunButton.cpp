#include "platform/ui/RunButton.h"

#include "platform/Clock.h"
#include "platform/ui/ModalRun.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QStyleHints>

#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

void ConnectRunButton(QAbstractButton* button, QObject* context, std::function<bool()> running,
                      std::function<void()> press)
{
    // When the last run the button started began (the end of the click that started it).
    auto startedAt = std::make_shared<uint32_t>(0);
    QObject::connect(button, &QAbstractButton::clicked, context,
                     [button, startedAt, running = std::move(running), press = std::move(press)] {
                         const platform::InputStep step(button->window());
                         const bool wasRunning = running();
                         if (wasRunning) {
                             const uint32_t since = Clock::GetTickCount() - *startedAt;
                             if (since <= uint32_t(QGuiApplication::styleHints()->mouseDoubleClickInterval()))
                                 return;   // the second click of the one that started it
                         }
                         press();
                         if (!wasRunning && running())
                             *startedAt = Clock::GetTickCount();
                     });
}

}  // namespace platform
