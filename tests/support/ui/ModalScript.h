#pragma once
// Answers the modal dialogs that open while it lives, one scripted action each, in order. Each
// action must end its dialog; an action whose dialog has not opened by the time the script ends
// fails the test. A dialog no action is left for fails the test (see ModalWatch.h).
#include "ui/ModalWatch.h"

#include <QDialog>
#include <QStringList>

#include <functional>

namespace testui {

class ModalScript {
public:
    ModalScript() = default;
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next dialog to open gets `act`, which ends it within seconds.
    void Then(std::function<void(QDialog*)> act) { Add(std::move(act), kCloseWithinMs); }
    // The same for a dialog that may rightly stay open for long (a wizard running its work, a
    // progress window): it fails only when still open a minute after `act`.
    void ThenKeepOpen(std::function<void(QDialog*)> act) { Add(std::move(act), kKeepOpenMs); }
    // Dialogs its actions ran on, and their titles.
    int Handled() const { return m_handled; }
    QStringList Captions() const { return m_captions; }

private:
    void Add(std::function<void(QDialog*)> act, int closeWithinMs);
    static constexpr int kCloseWithinMs = 10000;
    static constexpr int kKeepOpenMs = 60000;
    int m_handled = 0;
    QStringList m_captions;
};

}  // namespace testui
