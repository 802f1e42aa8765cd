#pragma once
// The main frame's side of the phone box: loading and unloading the driver library, its event
// callback, the dispatch of the box's events to the dial pad and the call pop-ups, and the
// opening of a call's pop-up. One per main frame, made by RegisterCalls, which also fills the
// frame's hooks for the dial pad, the box and the replies 2072 and 2073. The dial pad and the
// pop-ups go with the frame.
//
// The state shared with the windows lies in the frame (box state, device handle, the hook
// flags, the pop-up list and its lock). The library's callback may run on the library's own
// thread: it writes only the frame's atomics and posts messages; it never waits for the
// user-interface thread.
#include "platform/WindowMessages.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class CMainFrame;
class DLG_UBox_Dial;
class DLG_UBoxPop;

namespace calls {

// Posted to the centre by the callback for work on the user-interface thread.
enum CentreEvent : int {
    CE_SHOW_PAD_ON_LIFT = 100,   // the handset was lifted outside a call
    CE_HIDE_PAD_ON_HANG_UP = 101,
};

class CallCentre : public QObject, public platform::MessageReceiver {
    Q_OBJECT
public:
    explicit CallCentre(CMainFrame* frame);
    ~CallCentre() override;

    // The centre of a frame (nothing before RegisterCalls).
    static CallCentre* Of(const CMainFrame* frame);

    // Loads the library and opens the box; returns the box state afterwards (0 not loaded).
    // The frame has checked the enterprise flag and the setting. `uploadPump` tells whether
    // the recording-upload pump is to run (the library and its entry points were found).
    int LoadPhoneBox(bool* uploadPump = nullptr);
    // Closes the box and frees the library; state 0. True (the library raises nothing here).
    bool UnloadPhoneBox();

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    platform::LRESULT OnPhoneBoxEvent(platform::WPARAM wParam, platform::LPARAM lParam);

    // Opens the pop-up of a call: direction 0 incoming, 1 outgoing; source 1 when the dial pad
    // recognised it from the handset's keys. Nothing for a number of fewer than 3 characters.
    DLG_UBoxPop* ShowCallPopup(const QString& number, int direction, int source);

    DLG_UBox_Dial* DialPad() const;
    void ShowDialPad();
    CMainFrame* Frame() const;
    // The frame, for the library's thread: it outlives the open box (its destructor closes
    // the box first).
    CMainFrame* Owner() const { return m_owner; }

protected:
    bool event(QEvent* e) override;

private:
    QPointer<CMainFrame> m_frame;
    CMainFrame* const m_owner;
};

// The event callback handed to ubox_open.
void PhoneBoxCallback(intptr_t device, intptr_t code, intptr_t value, intptr_t, intptr_t, intptr_t);

// Makes the frame's call centre and dial pad and fills its hooks.
CallCentre* RegisterCalls(CMainFrame* frame);

// The main frame's dial pad shown with `number` (the books' dial commands); nothing for an
// empty number or before RegisterCalls.
void DialNumber(const QString& number);

}  // namespace calls
