#pragma once
// What the spreadsheet add-in is told not to offer, handed over with its ready message.
class CMainFrame;

namespace addin {

// Restriction bits: no SMS sending right, the SMS send list busy sending, no personal book.
inline constexpr int kAddinNoSend = 0x1;
inline constexpr int kAddinSmsListSending = 0x2;
inline constexpr int kAddinNoPersonalBook = 0x1000;

// The mask for the frame's session as it stands.
int GetAddinStatus(CMainFrame& frame);
// Makes the frame's login sequence hand this mask to the add-in.
void RegisterAddinStatus(CMainFrame* frame);

}  // namespace addin
