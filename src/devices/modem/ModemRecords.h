#pragma once
// The requests the modem worker takes, the records it hands back and the thread and result
// messages between the worker and the window named in the open request.
//
// Requests are made with new and belong to the worker once posted; results travel as copies
// that the receiving window owns (the message event frees them after the handler returns,
// unless the handler takes them with MessageEvent::Take).
#include "platform/WindowMessages.h"

#include <cstddef>
#include <cstdint>

namespace modem {

// Thread messages of the worker.
inline constexpr unsigned WM_MODEM_OPEN = platform::WM_USER + 400;        // wParam: ModemOpenRequest*
inline constexpr unsigned WM_MODEM_READ_ALL = platform::WM_USER + 401;
inline constexpr unsigned WM_MODEM_SEND = platform::WM_USER + 402;        // wParam: ModemSendRequest*
inline constexpr unsigned WM_MODEM_DELETE = platform::WM_USER + 403;      // wParam: storage index
inline constexpr unsigned WM_MODEM_DELETE_ALL = platform::WM_USER + 404;

// Results, posted to the window of the open request; wParam is the request's cookie.
inline constexpr unsigned WM_MODEM_OPENED = platform::WM_USER + 410;      // 0, -1, -3
inline constexpr unsigned WM_MODEM_READ_DONE = platform::WM_USER + 411;   // count, -1, -2
inline constexpr unsigned WM_MODEM_SENT = platform::WM_USER + 412;        // ModemSendRequest*
inline constexpr unsigned WM_MODEM_MESSAGE = platform::WM_USER + 413;     // ModemMessageRecord*
inline constexpr unsigned WM_MODEM_DELETED = platform::WM_USER + 414;     // 0, -1, -2, -4, -5
inline constexpr unsigned WM_MODEM_ALL_DELETED = platform::WM_USER + 415; // 0, -2, -4

// The characters of a number, time stamp or service centre that the worker keeps.
inline constexpr int kNumberChars = 31;

#pragma pack(push, 1)

struct ModemOpenRequest {
    int32_t Reserved0;              // +0
    int32_t Reserved4;              // +4
    int32_t Port;                   // +8   COM port number
    int32_t Baud;                   // +12  0 keeps the port's rate
    int32_t Cookie;                 // +16  wParam of every result
    int32_t TimeoutSeconds;         // +20  T
    char16_t ServiceCentre[32];     // +24  may be empty
    int32_t Window;                 // +88  id of the receiving window (WindowRegistry), 0 = none
};
static_assert(sizeof(ModemOpenRequest) == 92);
static_assert(offsetof(ModemOpenRequest, Port) == 8);
static_assert(offsetof(ModemOpenRequest, Baud) == 12);
static_assert(offsetof(ModemOpenRequest, Cookie) == 16);
static_assert(offsetof(ModemOpenRequest, TimeoutSeconds) == 20);
static_assert(offsetof(ModemOpenRequest, ServiceCentre) == 24);
static_assert(offsetof(ModemOpenRequest, Window) == 88);

inline constexpr int32_t kSendModeHundred = 100;

struct ModemSendRequest {
    char16_t Number[64];            // +0    "+" for international; at most 31 characters used
    char16_t Text[512];             // +128
    int32_t StatusReport;           // +1152
    int32_t Flash;                  // +1156 message class 0
    int32_t DelaySeconds;           // +1160
    int32_t Result;                 // +1164 in: 100 asks for 100 on success; out: the result
};
static_assert(sizeof(ModemSendRequest) == 1168);
static_assert(offsetof(ModemSendRequest, Text) == 128);
static_assert(offsetof(ModemSendRequest, StatusReport) == 1152);
static_assert(offsetof(ModemSendRequest, Flash) == 1156);
static_assert(offsetof(ModemSendRequest, DelaySeconds) == 1160);
static_assert(offsetof(ModemSendRequest, Result) == 1164);

struct ModemMessageRecord {
    int32_t StatusReport;           // +0    1 for a status report
    int32_t Index;                  // +4    storage index
    int32_t FromReadAll;            // +8    1 read by a read-all request, 0 after an indication
    char16_t ServiceCentre[32];     // +12
    char16_t Address[32];           // +76   originator (recipient of a status report)
    char16_t TimeStamp[32];         // +140
    char16_t Text[512];             // +204
};
static_assert(sizeof(ModemMessageRecord) == 1228);
static_assert(offsetof(ModemMessageRecord, ServiceCentre) == 12);
static_assert(offsetof(ModemMessageRecord, Address) == 76);
static_assert(offsetof(ModemMessageRecord, TimeStamp) == 140);
static_assert(offsetof(ModemMessageRecord, Text) == 204);

#pragma pack(pop)

}  // namespace modem
