// The main frame's quick SMS for the call centre: one text straight to one number.
#include "addin/QuickSms.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

int CMainFrame::SendQuickSms(const QString& number, const QString& text)
{
    addin::QuickSmsSender sender;
    sender.corpId = m_nCorpID;
    sender.userId = m_nUserID;
    sender.maxSmsLength = GetMaxSmsLength();
    sender.signatureFront = GetSignature(sender.signature) != 0;
    QByteArray body = addin::BuildQuickSms(number, text, sender);
    if (body.isEmpty())
        return 0;
    SendRequest(CMD_SUBMIT_SMS, std::move(body));
    return 1;
}
