/*
 * Joins the add-in's socket to the main frame. RegisterAddinLink installs one handler that passes
 * an arriving frame to OnAddinOpen, OnAddinQuery or OnCopyData, and the number they return goes
 * back as the answer. An open must come first: it sets m_hAddinWnd, and other requests from a
 * window that is not this one get 0. An open by a second window therefore shuts out the first.
 */
#include "addin/ui/AddinLinkHost.h"

#include "shell/ShellMessages.h"
#include "addin/AddinContacts.h"
#include "addin/AddinLink.h"
#include "addin/ui/AddinStatus.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/service/AddinRegistration.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstring>
#include <vector>

namespace addin {

namespace {

// The number the add-in knows the main window by (wParam of the client's messages).
int64_t MainWindowNumber()
{
    return QCoreApplication::applicationPid();
}

// Blocks until the answer comes or the link's wait runs out. The callers here drop the result, so
// an open returns 1 even when the add-in stayed silent.
std::optional<int64_t> Tell(AddinLink& link, int64_t window, uint32_t message, int64_t lParam)
{
    AddinFrame frame;
    frame.message = message;
    frame.wParam = MainWindowNumber();
    frame.lParam = lParam;
    return link.Send(window, frame);
}

void Forward(CMainFrame& frame)
{
    frame.raise();
    frame.activateWindow();
}

}  // namespace

int OnAddinOpen(CMainFrame& frame, AddinLink& link, int64_t window)
{
    if (window == 0)
        return 0;
    // Set before anything is sent: while Tell waits, the link still handles incoming frames, and a
    // group request arriving then is checked against this number.
    frame.m_hAddinWnd = window;
    if (frame.m_bLoginCompleted) {
        Tell(link, window, WM_ADDIN_READY, GetAddinStatus(frame));
        if (!frame.isVisible()) {
            // Clears only the minimized bit, so a maximized window comes back maximized.
            frame.setWindowState(frame.windowState() & ~Qt::WindowMinimized);
            frame.show();
        }
    } else {
        frame.m_bAddinWaiting = 1;
        Tell(link, window, WM_ADDIN_NOT_READY, 0);
    }
    Forward(frame);
    return 1;
}

int OnAddinQuery(CMainFrame& frame, AddinLink& link, int64_t window)
{
    int capacity = 0, count = 0;
    std::vector<TreeGroupEntry> groups;
    if (CFuncView* tree = frame.GetFuncView())
        groups = tree->ListPersonalGroups(&capacity, &count);
    AddinFrame block;
    block.message = kMsgCopyData;
    block.wParam = count;
    block.dwData = ADDIN_DATA_GROUPS;
    // The entries go out as raw memory, so the layout of TreeGroupEntry is the wire format.
    // Without a tree the block is still sent, with count 0 and no data.
    block.data = QByteArray(reinterpret_cast<const char*>(groups.data()), qsizetype(groups.size() * sizeof(TreeGroupEntry)));
    // Goes out before the request's own answer, so the add-in must take this block while it still
    // waits.
    link.Send(window, block);
    return 1;
}

int64_t OnCopyData(CMainFrame& frame, int64_t wParam, uint32_t dwData, QByteArrayView data)
{
    switch (dwData) {
    case ADDIN_DATA_NUMBERS: {
        if (wParam < 0 || data.size() != wParam * qsizetype(sizeof(RecipientRecord)))
            return 0;
        std::vector<RecipientRecord> entries(static_cast<size_t>(wParam));
        // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
        if (!entries.empty())
            std::memcpy(entries.data(), data.data(), size_t(data.size()));
        Forward(frame);
        if (CFuncView* tree = frame.GetFuncView())
            tree->AddToSmsList(int(entries.size()), entries.data());
        return 0;
    }
    case ADDIN_DATA_CONTACTS:
        return frame.GetDatabase() ? AddContacts(*frame.GetDatabase(), wParam, data) : 0;
    default:
        return 0;
    }
}

AddinLink* RegisterAddinLink(CMainFrame* frame)
{
    const QPointer<CMainFrame> owner(frame);
    auto* link = new AddinLink({}, frame);
    // Set after construction because the handler needs the link's own pointer.
    link->SetHandler([owner, link](const AddinFrame& f, int64_t sender) -> int64_t {
        if (!owner)
            return 0;
        CMainFrame& fr = *owner;
        if (f.message == kMsgOpen)
            return OnAddinOpen(fr, *link, f.wParam);
        // Only the add-in the frame works with is answered.
        if (sender == 0 || sender != fr.m_hAddinWnd)
            return 0;
        if (f.message == WM_ADDIN_GET_GROUPS)
            return OnAddinQuery(fr, *link, sender);
        if (f.message == kMsgCopyData)
            return OnCopyData(fr, f.wParam, f.dwData, f.data);
        return 0;
    });
    frame->Services().sendAddinMessage = [link](int64_t window, unsigned message, int64_t lParam) {
        Tell(*link, window, message, lParam);
    };
    link->SetListening(frame->Settings().AddinOff == 0);
    const QPointer<AddinLink> guarded(link);
    // The listener may be called after the link went with its frame; the guarded pointer is null
    // then.
    service::SetAddinRegistrationListener([guarded](bool on) {
        if (guarded)
            guarded->SetListening(on);
    });
    return link;
}

}  // namespace addin
