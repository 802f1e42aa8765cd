#pragma once
// What the phone-box windows share besides the main frame's members: the codes of the
// PhoneBoxEvent message, the posting of an incoming number as a payload the message owns,
// the effective outgoing-call delay and SplitString.
#include "foundation/ConnectionSettings.h"
#include "platform/WindowMessages.h"
#include "shell/ShellMessages.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

class QObject;

namespace phonebox {

// wParam of PhoneBoxEvent.
enum PhoneBoxEventCode : int {
    PBE_INCOMING = 1,      // lParam: the caller's number (IncomingNumber), owned by the message
    PBE_RING_OVER = 3,     // ringing over, or the line changed without a call
    PBE_OFF_HOOK = 4,
    PBE_CALL_OVER = 5,
    PBE_SUPERSEDED = 6,    // a new call of the same number took the pop-up's place
    PBE_OUTGOING = 7,
    PBE_FAULT = 8,
    PBE_KEY = 9,           // lParam: the key's character
};

// Box states shown on the toolbar (button image state + 6).
enum PhoneBoxStateValue : int {
    PBS_NOT_LOADED = 0,
    PBS_NOT_AVAILABLE = 1,
    PBS_IDLE = 2,
    PBS_RINGING = 3,
    PBS_OFF_HOOK = 4,
};

// Safe on any thread (the library's own included): posts PhoneBoxEvent code `code` to `target`.
void PostPhoneBoxEvent(QObject* target, int code, platform::LPARAM lParam = 0);
// Posts code 1 with a copy of the caller's number (ANSI text of the box, read up to its first
// NUL and at most 64 bytes). The copy belongs to the message: the handler reads it with
// IncomingNumber while it runs; it is freed after the handler, or with the message when the
// message is never delivered.
void PostIncomingNumber(QObject* target, const char* number);
// The number carried by a code-1 message's lParam; empty for 0.
QString IncomingNumber(platform::LPARAM lParam);

// The seconds after which digits dialled on the handset count as an outgoing call: the
// setting when it lies in 7..20, otherwise 7.
int EffectiveOutgoingDelay(const ConnectionSettings& settings);

// Empties `pieces`, cuts `text` at every `separator` and appends the non-empty pieces in
// order; returns their count. An empty separator gives the whole text as one piece.
int SplitString(const QString& text, const QString& separator, QStringList& pieces);

}  // namespace phonebox
