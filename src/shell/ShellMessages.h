#pragma once
// Window messages of the application shell (their numbers are part of what peers and pages exchange).
#include "platform/WindowMessages.h"

// The tray icon's callback to the main frame: wParam = icon ID, lParam = the mouse message.
inline constexpr unsigned WM_TRAY_NOTIFY = platform::WM_USER + 260;
// Phone-box events posted to the main frame.
inline constexpr unsigned PhoneBoxEvent = platform::WM_USER + 270;
// The toolbar banner was clicked on a referral link.
inline constexpr unsigned WM_BANNER_CLICK = platform::WM_USER + 3541;   // CPictureEx::WM_BANNER_CLICK
// Client → spreadsheet add-in.
inline constexpr unsigned WM_ADDIN_NOT_READY = platform::WM_USER + 2011;
inline constexpr unsigned WM_ADDIN_READY = platform::WM_USER + 2012;
inline constexpr unsigned WM_ADDIN_CANCELLED = platform::WM_USER + 2013;
// Spreadsheet add-in → client.
inline constexpr unsigned WM_ADDIN_GET_GROUPS = platform::WM_USER + 2014;

// Mouse messages the tray callback carries in lParam.
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;

// The registered message "ZARARIROZORA_MSG_OPEN" with which the add-in asks a running client
// to work with it; registered once while the program starts.
extern const unsigned g_addinOpenMessage;
