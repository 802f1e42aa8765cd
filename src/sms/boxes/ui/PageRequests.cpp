/*
 * Hands a request to the given sender when one is set, otherwise to the main frame; with neither,
 * it drops the request silently.
 */
#include "sms/boxes/ui/PageRequests.h"

#include "shell/ui/CMainFrame.h"

namespace sms {

void SendPageRequest(const PageRequestSender& sender, uint32_t code, QByteArray body)
{
    if (sender)
        sender(code, std::move(body));
    else if (g_pMainFrame)
        g_pMainFrame->SendRequest(code, std::move(body));
}

}  // namespace sms
