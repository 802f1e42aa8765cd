/*
 * Connects the phone box's driver library to the dial pad and the call pop-ups. The library calls
 * PhoneBoxCallback, which updates the frame's state and posts events to the centre; these arrive
 * through event and OnMessage at OnPhoneBoxEvent, which passes them to the pad or the current
 * pop-up. The callback finds its centre through g_callbackCentre, which is set before the box is
 * opened and cleared before the library is unloaded. RegisterCalls has to run first, since the
 * other entry points find the centre as a child of the frame.
 */
#include "calls/ui/CallCentre.h"

#include "calls/CallPackets.h"
#include "calls/ui/DLG_UBoxPop.h"
#include "calls/ui/DLG_UBox_Dial.h"
#include "devices/phonebox/PhoneBoxState.h"
#include "devices/phonebox/UBoxLibrary.h"
#include "foundation/TextHelpers.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcCalls, "pravlen.calls")

namespace calls {

namespace {

// The centre the library's callback reaches; guarded by its lock, which the callback holds
// while it runs. The user-interface thread takes it only to set or clear the pointer, never
// while it waits for the library.
std::mutex g_callbackLock;
CallCentre* g_callbackCentre = nullptr;

void SetCallbackCentre(CallCentre* centre)
{
    std::lock_guard lock(g_callbackLock);
    g_callbackCentre = centre;
}

void ShowLoadError(CMainFrame* frame, int number)
{
    platform::Prompts::MessageBox(frame, QStringLiteral("Kestuva外置设备初始化错误%1，请检查！").arg(number),
                                  QStringLiteral("错误"), platform::MB_ICONWARNING);
}

void PostToPopup(QWidget* popup, int code)
{
    // The pop-up comes from a QPointer, which turns null once the window is destroyed; an event
    // for a closed pop-up is dropped here.
    if (popup)
        phonebox::PostPhoneBoxEvent(popup, code);
}

}  // namespace

CMainFrame* CallCentre::Frame() const
{
    return m_frame;
}

// The frame is also the QObject parent, so it deletes the centre and Of can find it. It is held
// twice: m_frame clears itself when the frame goes, while m_owner is a constant the library's
// thread can read.
CallCentre::CallCentre(CMainFrame* frame) : QObject(frame), m_frame(frame), m_owner(frame)
{
}

CallCentre::~CallCentre()
{
    // Taking the lock waits for a callback still running, so the centre does not vanish beneath
    // it. The pointer is cleared only if it is this centre's own.
    std::lock_guard lock(g_callbackLock);
    if (g_callbackCentre == this)
        g_callbackCentre = nullptr;
}

CallCentre* CallCentre::Of(const CMainFrame* frame)
{
    return frame ? frame->findChild<CallCentre*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool CallCentre::event(QEvent* e)
{
    // Messages posted to the centre are tried first; whatever is not one of them goes on to
    // QObject.
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return QObject::event(e);
}

DLG_UBox_Dial* CallCentre::DialPad() const
{
    // Gives null both when the pad is gone and when the widget is of another type, so callers test
    // the result.
    return m_frame ? qobject_cast<DLG_UBox_Dial*>(m_frame->m_pDialPad.data()) : nullptr;
}

void CallCentre::ShowDialPad()
{
    if (DLG_UBox_Dial* pad = DialPad()) {
        pad->show();
        pad->raise();
        pad->activateWindow();
    }
}

// ---------------------------------------------------------------------------------------
// Loading

int CallCentre::LoadPhoneBox(bool* uploadPump)
{
    // Cleared before anything can fail, so each early return leaves it false.
    if (uploadPump)
        *uploadPump = false;
    if (!m_frame)
        return 0;
    // Closes a box left open by an earlier load, so that loading again starts from the unloaded
    // state. The library object itself is kept and reused.
    UnloadPhoneBox();
    if (!m_frame->m_pPhoneBox)
        m_frame->m_pPhoneBox = std::make_shared<phonebox::UBoxLibrary>();
    phonebox::UBoxLibrary& box = *m_frame->m_pPhoneBox;
    switch (box.LoadConfigured()) {
    case phonebox::UBoxLibrary::LoadResult::NotLoaded:
        qCWarning(lcCalls) << "Phone-box library not loaded:" << box.LoadError();
        ShowLoadError(m_frame, 1);
        return 0;
    case phonebox::UBoxLibrary::LoadResult::MissingEntry:
        qCWarning(lcCalls) << "Phone-box library lacks" << box.MissingEntry();
        ShowLoadError(m_frame, 2);
        return 0;
    case phonebox::UBoxLibrary::LoadResult::Loaded:
        break;
    }
    // The state changes here without the toolbar; the box's first event shows its own.
    m_frame->m_nPhoneBoxState = phonebox::PBS_NOT_AVAILABLE;
    // Set before Open, so that an event raised while the box opens already finds its centre. The
    // state is also written before Open, so it cannot overwrite what such an event sets, and
    // UnloadPhoneBox sees a loaded box if Open fails.
    SetCallbackCentre(this);
    if (box.Open(&PhoneBoxCallback) != 0) {
        ShowLoadError(m_frame, 3);
        UnloadPhoneBox();
    }
    // Also reached when Open failed: the pump depends on the library being loaded, not on an open
    // box, so this can be true while the returned state is PBS_NOT_LOADED.
    if (uploadPump)
        *uploadPump = true;
    return m_frame->m_nPhoneBoxState.load();
}

bool CallCentre::UnloadPhoneBox()
{
    if (!m_frame || m_frame->m_nPhoneBoxState.load() == phonebox::PBS_NOT_LOADED) {
        // A library loaded without an open box (error 2 keeps nothing loaded) has nothing to close.
        if (m_frame && m_frame->m_pPhoneBox && m_frame->m_pPhoneBox->IsLoaded())
            m_frame->m_pPhoneBox->Unload();
        return true;
    }
    // Events from now on reach nobody; the library's thread ends inside Close, which may run
    // a last callback: that one finds no centre and returns at once.
    {
        // The lock is released before Unload below. Held across it, a last callback would wait for
        // the lock while Unload waits for the library's thread, and neither would finish.
        std::lock_guard lock(g_callbackLock);
        if (g_callbackCentre == this)
            g_callbackCentre = nullptr;
    }
    if (m_frame->m_pPhoneBox)
        m_frame->m_pPhoneBox->Unload();
    m_frame->m_nPhoneBoxState = phonebox::PBS_NOT_LOADED;
    return true;
}

// ---------------------------------------------------------------------------------------
// The callback (any thread)

void PhoneBoxCallback(intptr_t device, intptr_t code, intptr_t value, intptr_t, intptr_t, intptr_t)
{
    std::lock_guard lock(g_callbackLock);
    CallCentre* centre = g_callbackCentre;
    // Owner returns the plain pointer; Frame would read a QPointer that the user-interface thread
    // may be changing.
    CMainFrame* frame = centre ? centre->Owner() : nullptr;
    if (!frame)
        return;
    frame->m_hPhoneBoxDevice = device;
    const auto clearFlags = [frame] {
        frame->m_bPhoneOffHook = 0;
        frame->m_bPhoneRinging = 0;
    };
    // Posting returns at once, so the library's thread does not run window code or wait for it.
    const auto post = [centre](int event, platform::LPARAM lParam = 0) {
        phonebox::PostPhoneBoxEvent(centre, event, lParam);
    };
    using namespace phonebox;
    if (code == UBOX_EVENT_IDLE) {
        frame->SetPhoneBoxState(PBS_IDLE);
        clearFlags();
        post(PBE_CALL_OVER);
    }
    if (code == UBOX_EVENT_NOT_AVAILABLE || code == UBOX_EVENT_REMOVED) {
        frame->SetPhoneBoxState(PBS_NOT_AVAILABLE);
        clearFlags();
        post(PBE_CALL_OVER);
    }
    if (code == UBOX_EVENT_FAULT) {
        frame->SetPhoneBoxState(PBS_NOT_AVAILABLE);
        clearFlags();
        post(PBE_CALL_OVER);
        post(PBE_FAULT);
    }
    if (code == UBOX_EVENT_HANG_UP) {
        frame->SetPhoneBoxState(PBS_IDLE);
        clearFlags();
        // Posted before the call's end, and Qt delivers in that order, so the pad is hidden before
        // OnCallEnded reaches it.
        post(CE_HIDE_PAD_ON_HANG_UP);
        post(PBE_CALL_OVER);
    }
    if (code == UBOX_EVENT_LINE_IDLE)
        frame->SetPhoneBoxState(PBS_IDLE);
    if (code == UBOX_EVENT_RINGING) {
        frame->SetPhoneBoxState(PBS_RINGING);
        frame->m_bPhoneOffHook = 0;
        // The flag outlasts this event so that a following lift counts as answering, not as the
        // start of a new call.
        frame->m_bPhoneRinging = 1;
    }
    if (code == UBOX_EVENT_RING_OVER) {
        frame->SetPhoneBoxState(PBS_IDLE);
        clearFlags();
        post(PBE_RING_OVER);
    }
    if (code == UBOX_EVENT_OFF_HOOK) {
        frame->SetPhoneBoxState(PBS_OFF_HOOK);
        // Tested before the flag is set below, or it would never hold. A lift at rest finds 0 and
        // 0 and asks for the pad; a lift while ringing finds the ringing flag at 1 and does not.
        if (!frame->m_bPhoneOffHook.load() && !frame->m_bPhoneRinging.load())
            post(CE_SHOW_PAD_ON_LIFT);
        frame->m_bPhoneOffHook = 1;
        post(PBE_OFF_HOOK);
    }
    if (code == UBOX_EVENT_CALLER_ID) {
        frame->m_bPhoneRinging = 1;
        // For this event the value is the address of a narrow text, whereas for a key it is the
        // character itself.
        PostIncomingNumber(centre, reinterpret_cast<const char*>(value));
    }
    if (code == UBOX_EVENT_CALL_OVER)
        post(PBE_CALL_OVER);
    if (code == UBOX_EVENT_OUTGOING)
        post(PBE_OUTGOING);
    // The low 16 bits are one UTF-16 unit, which OnPhoneBoxEvent turns back into a QChar.
    if (code == UBOX_EVENT_KEY)
        post(PBE_KEY, platform::LPARAM(value & 0xFFFF));
}

// ---------------------------------------------------------------------------------------
// Events on the user-interface thread

platform::LRESULT CallCentre::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    return message == PhoneBoxEvent ? OnPhoneBoxEvent(wParam, lParam) : 0;
}

platform::LRESULT CallCentre::OnPhoneBoxEvent(platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (!m_frame)
        return 0;
    DLG_UBox_Dial* pad = DialPad();
    const ConnectionSettings& settings = m_frame->Settings();
    switch (int(wParam)) {
    case phonebox::PBE_INCOMING:
        ShowCallPopup(phonebox::IncomingNumber(lParam), 0, 0);
        return 1;
    case phonebox::PBE_OUTGOING:
        // The event carries no number; it is taken from the pad, so without a pad no pop-up opens.
        if (pad) {
            pad->OnCallStarted();
            ShowCallPopup(pad->Number(), 1, 0);
        }
        return 1;
    case phonebox::PBE_OFF_HOOK:
    case phonebox::PBE_RING_OVER:
        // The code is forwarded unchanged, so the pop-up can tell a lifted handset from ringing
        // that stopped.
        PostToPopup(m_frame->m_pCurrentCallPopup, int(wParam));
        return 1;
    case phonebox::PBE_CALL_OVER:
        if (pad)
            pad->OnCallEnded();
        PostToPopup(m_frame->m_pCurrentCallPopup, int(wParam));
        return 1;
    case phonebox::PBE_FAULT:
        platform::Prompts::MessageBox(m_frame, QStringLiteral("Linvora硬件驱动出错，建议重新启动计算机后重试！"),
                                      QStringLiteral("错误"), platform::MB_ICONWARNING);
        return 1;
    case phonebox::PBE_KEY:
        if (pad)
            pad->OnHandsetKey(QChar(char16_t(lParam & 0xFFFF)));
        return 1;
    case CE_SHOW_PAD_ON_LIFT:
        if (settings.PopupOnOffHook)
            ShowDialPad();
        return 1;
    case CE_HIDE_PAD_ON_HANG_UP:
        if (settings.HideOnHangUp && pad)
            pad->hide();
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Pop-ups

DLG_UBoxPop* CallCentre::ShowCallPopup(const QString& number, int direction, int source)
{
    // The length is that of the number as given, before any prefix is taken off: "12" opens
    // nothing, "110" does.
    if (!m_frame || number.size() < 3)
        return nullptr;
    // Held to the end, so the hook for look-up replies, which takes the same lock, sees either the
    // old current pop-up or the finished new one.
    std::lock_guard lock(m_frame->m_callPopupLock);
    const ConnectionSettings& settings = m_frame->Settings();
    // An incoming number may carry a lead that has to go; an outgoing one keeps its front and is
    // normalised twice, as StripCallPrefix does around its own cut.
    const QString callNumber = direction == 0
                                   ? StripCallPrefix(number, shell::GetWide(settings.IncomingStripPrefix))
                                   : NormalizeMobile(NormalizeMobile(number));

    // A number with no open pop-up gets 1; if the one found has 1, the new one gets 2. Entries
    // whose window is gone fail the cast and are skipped.
    int sequence = 1;
    for (const QPointer<QWidget>& open : std::as_const(m_frame->m_callPopups)) {
        const auto* popup = qobject_cast<const DLG_UBoxPop*>(open.data());
        if (popup && popup->Number() == callNumber) {
            sequence = popup->Sequence() + 1;
            PostToPopup(m_frame->m_pCurrentCallPopup, phonebox::PBE_SUPERSEDED);
            break;
        }
    }
    // Sent before the current pop-up is replaced, because later box events go to the new one and
    // the old one would not learn that its call is over.
    PostToPopup(m_frame->m_pCurrentCallPopup, phonebox::PBE_CALL_OVER);

    auto* popup = new DLG_UBoxPop(nullptr);
    // The call's data goes in before OnInitDialog, so the dialog is set up with its number,
    // sequence and direction known.
    popup->SetMainFrame(m_frame);
    popup->SetCallNumber(callNumber);
    popup->SetCallSequence(sequence);
    popup->SetCallDirection(direction);
    popup->SetCallSource(source);
    popup->OnInitDialog();
    // The settings decide only whether the window is shown. A hidden pop-up still becomes the
    // current one and receives the call's events and replies.
    if ((direction == 0 && settings.PopupOnIncoming) || (direction != 0 && settings.PopupOnOutgoing)) {
        popup->show();
        popup->raise();
        popup->activateWindow();
    }
    m_frame->m_pCurrentCallPopup = popup;
    m_frame->m_callPopups.append(popup);
    // The pop-up has no parent, so this ties it to the frame's life. Being the connection's
    // context, it takes the connection with it if it goes first, and is not deleted twice.
    QObject::connect(m_frame, &QObject::destroyed, popup, [popup] { delete popup; });
    return popup;
}

// ---------------------------------------------------------------------------------------
// Registration

CallCentre* RegisterCalls(CMainFrame* frame)
{
    if (!frame)
        return nullptr;
    // A second call makes no second pad and leaves the hooks as they are.
    if (CallCentre* existing = CallCentre::Of(frame))
        return existing;
    auto* centre = new CallCentre(frame);
    auto* pad = new DLG_UBox_Dial(nullptr);
    pad->SetMainFrame(frame);
    frame->m_pDialPad = pad;
    // Closing the frame destroys the pad; a frame that goes without closing takes it along.
    QObject::connect(frame, &QObject::destroyed, pad, [pad] { delete pad; });

    // The hooks hold weak pointers, so one called after the centre or frame is gone does nothing,
    // or reports false.
    QPointer<CallCentre> c(centre);
    QPointer<CMainFrame> f(frame);
    postlogin::SessionServices& s = frame->Services();
    s.loadPhoneBox = [c] {
        bool pump = false;
        if (c)
            c->LoadPhoneBox(&pump);
        return pump;
    };
    s.showDialPad = [c] {
        if (c)
            c->ShowDialPad();
    };
    // Goes to whichever pop-up is current when the reply arrives, while callPopupReply below is
    // handed its window.
    s.currentCallPopupReply = [f](QByteArrayView reply) {
        if (!f)
            return;
        std::lock_guard lock(f->m_callPopupLock);
        if (auto* popup = qobject_cast<DLG_UBoxPop*>(f->m_pCurrentCallPopup.data()))
            popup->OnServerReply(CMD_CALLER_LOOKUP, reply);
    };
    // Returns the pop-up's request id, not the stored record's id. Ids from NextRequestId start at
    // 1, so 0 marks a widget that is not a call pop-up.
    s.callPopupRecordId = [](QWidget* w) {
        const auto* popup = qobject_cast<const DLG_UBoxPop*>(w);
        return popup ? popup->RequestId() : 0;
    };
    s.callPopupReply = [](QWidget* w, QByteArrayView reply) {
        if (auto* popup = qobject_cast<DLG_UBoxPop*>(w))
            popup->OnServerReply(CMD_SAVE_CALL, reply);
    };
    return centre;
}

void DialNumber(const QString& number)
{
    if (number.isEmpty())
        return;
    // Of accepts a null frame, so this is harmless before the main frame exists.
    CallCentre* centre = CallCentre::Of(g_pMainFrame);
    if (DLG_UBox_Dial* pad = centre ? centre->DialPad() : nullptr)
        pad->SetDialNumber(number);
}

}  // namespace calls
