#pragma once
// The one mechanism under every modal helper of the tests. It sees every modal window that runs
// a loop of its own (a dialog's exec, a message box) and hands it to the first waiting
// expectation that takes it, in the order they were made. So that no test passes by giving up
// and none hangs on a box:
// - a modal box no expectation takes fails the test at once, naming its title and texts, and is
//   closed; only the progress windows that end themselves (the fetch-progress dialog) may run
//   untaken, and fail when one is still up after a minute;
// - a box still open some seconds after its act has run fails the test, naming it, and is
//   closed (unless the expectation closes it itself after looking at it);
// - an expectation whose box has not opened within its time, or by the end of the test, fails.
// The test program's main installs it (InstallModalWatch); the helpers build on ExpectModal.
#include <QString>
#include <QWidget>

#include <functional>
#include <type_traits>

namespace testui {

// The title of a window and the texts it shows (message, labels), for failure messages.
QString DescribeWindow(const QWidget* window);

struct ModalExpectation {
    // Which box it takes (null: any modal box).
    std::function<bool(const QWidget*)> takes;
    // Runs on the box once it is up, inside its loop. False: not yet; it runs again shortly (the
    // box stays this expectation's).
    std::function<bool(QWidget*)> act;
    // The helper's name, for failure messages.
    QString helper;
    // The box must open within this time. 0: only a box opening right now is taken, and none
    // opening is no failure. Negative: no time limit (the box must open before the test ends).
    int openWithinMs = 5000;
    // After `act`, the box must be gone within this time.
    int closeWithinMs = 10000;
    // The helper closes the box itself once `act` has run (an act that only looks).
    bool closeAfterAct = false;
    // Takes every box it accepts while it lives, not only the next one (then it never fails for
    // want of a box).
    bool standing = false;
    // Expectations of one owner can be withdrawn together (ModalScript).
    const void* owner = nullptr;
};

// An expectation that runs `act` once on the next box of class T (QWidget: any modal box; QDialog:
// any dialog).
template <typename T>
ModalExpectation NextOf(std::function<void(T*)> act, const QString& helper, int openWithinMs)
{
    ModalExpectation e;
    if constexpr (!std::is_same_v<T, QWidget>)
        e.takes = [](const QWidget* w) { return qobject_cast<const T*>(w) != nullptr; };
    e.act = [act = std::move(act)](QWidget* w) {
        if (act)
            act(static_cast<T*>(w));
        return true;
    };
    e.helper = helper;
    e.openWithinMs = openWithinMs;
    return e;
}

// Arms an expectation for the running test; returns its number.
int ExpectModal(ModalExpectation expectation);
// Withdraws the owner's expectations; those never met fail when `failUnmet`.
void WithdrawModals(const void* owner, bool failUnmet);
// Expectations still waiting for their box.
int WaitingModals();
// Takes every box `takes` accepts while it lives (an expectation with `standing` set, owned by it).
class StandingModal {
public:
    StandingModal(std::function<bool(const QWidget*)> takes, std::function<bool(QWidget*)> act, const QString& helper,
                  int closeWithinMs = 10000)
    {
        ModalExpectation e;
        e.takes = std::move(takes);
        e.act = std::move(act);
        e.helper = helper;
        e.closeWithinMs = closeWithinMs;
        e.standing = true;
        e.owner = this;
        ExpectModal(std::move(e));
    }
    ~StandingModal() { WithdrawModals(this, false); }
    StandingModal(const StandingModal&) = delete;
    StandingModal& operator=(const StandingModal&) = delete;
};

// Installed once by the GUI test programs' main, after the application object.
void InstallModalWatch();

}  // namespace testui
