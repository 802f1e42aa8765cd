#pragma once
// The main frame's end of the spreadsheet add-in link: the open request, the group-tree
// request and the data blocks the add-in hands over (numbers for the SMS send list, contacts
// for the personal book).
#include <QByteArrayView>

#include <cstdint>

class CMainFrame;

namespace addin {

class AddinLink;

// The open request of add-in window `window`: kept as the frame's add-in; it hears at once
// whether the client is logged in (ready with the restriction mask) or not yet (not ready,
// and ready at the end of the login). Returns 1, or 0 for window 0.
int OnAddinOpen(CMainFrame& frame, AddinLink& link, int64_t window);
// The group-tree request: the personal book's groups (root first, in pre-order) sent to the
// add-in as a copy-data block 11111. Returns 1.
int OnAddinQuery(CMainFrame& frame, AddinLink& link, int64_t window);
// A copy-data block from the add-in: 11110 numbers for the SMS send list (result 0), 11112
// contacts for the personal book (result: the rows added). Anything else, or a block whose
// size is not its count of entries, gives 0 and does nothing.
int64_t OnCopyData(CMainFrame& frame, int64_t wParam, uint32_t dwData, QByteArrayView data);

// Makes the frame's add-in link (a child of the frame): it listens while AddinOff is 0 and
// follows the system settings' choice, answers only the connection of the frame's add-in
// window, and carries the login's messages to the add-in.
AddinLink* RegisterAddinLink(CMainFrame* frame);

}  // namespace addin
