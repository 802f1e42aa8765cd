#pragma once
// Calls of the post-login sequence and the main frame's timers into parts of the client that
// live beside the shell (pages, the phone box, the spreadsheet add-in link, uploads). Each owner registers its call with the main frame when it exists; a call nobody
// registered does nothing.
#include <QString>

#include <cstdint>
#include <functional>

struct ConnectionSettings;

namespace postlogin {

struct SessionServices {
    // The received-SMS page takes a copy of the settings (CFSmsJS::LoadSettings).
    std::function<void(const ConnectionSettings& settings)> receivedSmsLoadSettings;
    // The received-SMS page fills its list from the local database (CFSmsJS::LoadList).
    std::function<void()> receivedSmsLoadList;
    // The notices page asks for its list, request 238 (CFMsg::RequestNotices).
    std::function<void()> requestNotices;
    // The query-command page asks for its list, request 114 (CFQuery::RequestList).
    std::function<void()> requestQueryCommands;
    // Loads the phone-box library and opens the box (after the frame's own checks of the
    // enterprise flag and the setting); returns true when the library and its functions
    // were found, which starts the upload pump.
    std::function<bool()> loadPhoneBox;
    // One step of the recording-upload pump (timer 12).
    std::function<void()> pumpUpload;
    // Sends a message to the spreadsheet add-in's window (wParam: the main window).
    std::function<void(int64_t addinWindow, unsigned message, int64_t lParam)> sendAddinMessage;
    // The restriction mask handed to the add-in with its ready message.
    std::function<int()> addinStatus;
};

}  // namespace postlogin
