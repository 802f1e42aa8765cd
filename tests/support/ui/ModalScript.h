#pragma once
// Answers the modal dialogs that open while it lives, one scripted action each, in order. A
// modal dialog that opens when no action is left fails the test, naming its title and text,
// and is rejected so that the test goes on. A dialog left open by its action is rejected after
// a second (or a minute, for one scripted to stay open while it works).
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

namespace testui {

// The title of a window and the texts it shows (message, labels), for failure messages.
QString DescribeWindow(const QWidget* window);

class ModalScript {
public:
    ModalScript();

    // The next dialog to open gets `act`; one still open a second later is rejected.
    void Then(std::function<void(QDialog*)> act) { m_acts.push_back({std::move(act), kRejectAfterMs}); }
    // The same for a dialog that may rightly stay open for long (a wizard running its work, a
    // progress window): it is rejected only when still open after a minute.
    void ThenKeepOpen(std::function<void(QDialog*)> act) { m_acts.push_back({std::move(act), kKeepOpenMs}); }
    int Handled() const { return m_handled; }
    QStringList Captions() const { return m_captions; }

private:
    void Poll();
    static constexpr int kRejectAfterMs = 1000;
    static constexpr int kKeepOpenMs = 60000;
    struct Act {
        std::function<void(QDialog*)> run;
        int rejectAfterMs;
    };
    QTimer m_poll;
    std::deque<Act> m_acts;
    int m_handled = 0;
    QStringList m_captions;
};

}  // namespace testui
