// The main frame's handler of the side services' replies: referrals and points, gifts, the
// signed referral page, the region lookup, the phone assistant's page, the call-centre
// replies, the call types and the white list. Their dialogs belong to the features' own
// folders and open through the frame's SessionServices; without one a reply is dropped.
#include "platform/ui/ModalRun.h"
#include "shell/ui/CMainFrame.h"

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/net/CommandCodes.h"
#include "shell/service/ServiceRequests.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QUrl>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcService, "pravlen.service")

using platform::Prompts;

namespace {

bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}  // namespace

// False means the address was refused before OpenUrl was tried, or whatever OpenUrl itself
// reported.
bool CMainFrame::OpenWebPage(const QString& address)
{
    const QUrl url(address);
    // Only web pages are opened from an address the server sent.
    if (!IsWebAddress(url)) {
        qCWarning(lcService, "An address that is not a web page was not opened");
        return false;
    }
    return OpenUrl(url);
}

// Takes ownership of the dialog and deletes it on return. While the modal loop runs, `open` points
// at it, which is how OnServiceReply finds the dialog for answers arriving in the meantime. A null
// dialog gives 0 without touching `open`.
int CMainFrame::RunServiceDialog(QDialog* dialog, QPointer<QWidget>& open)
{
    if (!dialog)
        return 0;
    std::unique_ptr<QDialog> owned(dialog);
    open = dialog;
    const int result = platform::RunModal(*dialog);
    // Cleared before `owned` deletes the dialog at the end of the scope, so later replies take the
    // path for no open dialog.
    open = nullptr;
    return result;
}

// Returns 1 for each code handled here, even when the hook it needs is not set and the reply is
// dropped, and 0 for a code that belongs elsewhere. Cases that open a dialog return only after it
// closes, so this method can be entered again for another reply while one is open.
int CMainFrame::OnServiceReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    const auto code = static_cast<uint32_t>(block.Code);
    switch (code) {
    case CMD_LIST_COMMENDS:
        if (m_services.referralList)
            m_services.referralList(body);
        else
            LogMissingHook("referral list");
        return 1;
    case CMD_COMMEND: {
        // An open referral dialog takes the reply itself, and no box is shown even if its hook is
        // not set. Otherwise the reply is told in a message box, as happens for the gift request
        // sent below under the same code.
        if (m_pReferralDlg) {
            if (m_services.referralReply)
                m_services.referralReply(qobject_cast<QDialog*>(m_pReferralDlg.data()), body);
            return 1;
        }
        const service::CommendMessage m = service::CommendResultMessage(service::ParseCommendResult(body));
        Prompts::MessageBox(this, m.text, m.caption, m.information ? platform::MB_ICONINFORMATION : platform::MB_ICONWARNING);
        return 1;
    }
    case CMD_LIST_GIFTS: {
        if (!m_services.giftDialog) {
            LogMissingHook("gift dialog");
            return 1;
        }
        // The dialog runs inside the hook and gives back the chosen gift, or nothing when there is
        // none to redeem, in which case no request is sent.
        if (const auto gift = m_services.giftDialog(body))
            SendRequest(CMD_COMMEND, service::MakeGiftRequest(m_nCorpID, m_nUserID, gift->name, gift->points,
                                                              platform::ToSystemTime(platform::Clock::Now())));
        return 1;
    }
    case CMD_GET_COMMEND_INFO: {
        const service::CommendInfo info = service::ParseCommendInfo(body);
        // The web page opens in place of the form only when the reply names one.
        if (info.webPage != 0 && !info.address.isEmpty()) {
            OpenWebPage(service::SignedPageUrl(info.address, m_nUserID, m_nCorpID,
                                               service::SignedPageTimeStamp(platform::Clock::Now()),
                                               service::LinkSigningSecret()));
            return 1;
        }
        if (!m_services.makeReferralDialog) {
            LogMissingHook("referral dialog");
            return 1;
        }
        // The dialog is registered in m_pReferralDlg while it runs, so a CMD_COMMEND reply that
        // arrives then goes to it.
        RunServiceDialog(m_services.makeReferralDialog(this, service::CommendRecord(body)), m_pReferralDlg);
        return 1;
    }
    case CMD_LOOKUP_REGION:
        // The text is of use only to the region dialog that asked for it; once that is closed, the
        // reply is dropped without a message.
        if (m_pRegionDlg && m_services.regionResult)
            m_services.regionResult(qobject_cast<QDialog*>(m_pRegionDlg.data()), service::RegionText(body));
        return 1;
    case CMD_PHONE_ASSISTANT_LINK: {
        const QString address = service::PhoneAssistantAddress(body);
        if (!address.isEmpty())
            OpenWebPage(address);
        return 1;
    }
    case CMD_CALLER_LOOKUP:
        if (m_services.currentCallPopupReply) {
            // A failure in the pop-up's hook is logged and stops here, so it does not travel up
            // into the code that hands out replies.
            try {
                m_services.currentCallPopupReply(body);
            } catch (...) {
                qCWarning(lcService, "The call pop-up failed on reply 2072");
            }
        }
        return 1;
    case CMD_SAVE_CALL: {
        // Both hooks are needed: one tells which record a pop-up shows, the other hands it the
        // reply.
        if (!m_services.callPopupRecordId || !m_services.callPopupReply)
            return 1;
        const int32_t id = service::CallRecordId(body);
        std::lock_guard lock(m_callPopupLock);
        // Several pop-ups can be open at once, so the reply goes to the first whose record ID
        // equals the one at +12. A pop-up already destroyed reads as null through its QPointer and
        // is passed over. With no match the reply is dropped.
        for (const QPointer<QWidget>& popup : std::as_const(m_callPopups)) {
            if (popup && m_services.callPopupRecordId(popup.data()) == id) {
                m_services.callPopupReply(popup.data(), body);
                break;
            }
        }
        return 1;
    }
    case CMD_EDIT_CALL_TYPES: {
        if (!m_services.callTypesDialog) {
            LogMissingHook("call-type dialog");
            return 1;
        }
        const auto names = m_services.callTypesDialog(body);
        // No result and an empty list both send nothing, so this path cannot submit a list of zero
        // types. A sent list is answered by CMD_SAVE_CALL_TYPES, whose case below shows the number
        // stored.
        if (names && !names->isEmpty())
            SendRequest(CMD_SAVE_CALL_TYPES, service::MakeCallTypesRequest(m_nCorpID, m_nUserID, *names));
        return 1;
    }
    case CMD_SAVE_CALL_TYPES:
        Prompts::MessageBox(this, QStringLiteral("共更新%1个通话类型!").arg(service::CallTypesStored(body)),
                            QStringLiteral("信息"), platform::MB_ICONINFORMATION);
        return 1;
    case CMD_CONTACT_CALL_LOG:
        if (m_services.contactCallLog)
            m_services.contactCallLog(body);
        else
            LogMissingHook("contact call log");
        return 1;
    case CMD_UPLOAD_RECORDING:
        if (m_services.recordingUploadReply)
            m_services.recordingUploadReply(body);
        return 1;
    case CMD_QUERY_WHITELIST:
        // While the dialog is open it takes every answer (a failed one changes nothing there).
        if (m_pWhiteListDlg) {
            if (m_services.whiteListReply)
                m_services.whiteListReply(qobject_cast<QDialog*>(m_pWhiteListDlg.data()), code, body);
            return 1;
        }
        // With no dialog open, only status 1 opens one; other values show the error box and leave
        // the record unread.
        if (service::WhiteListStatus(body) != 1) {
            Prompts::MessageBox(this, QStringLiteral("查询异常，请检查。"), QStringLiteral("错误"), platform::MB_ICONWARNING);
            return 1;
        }
        if (!m_services.makeWhiteListDialog) {
            LogMissingHook("white-list dialog");
            return 1;
        }
        RunServiceDialog(m_services.makeWhiteListDialog(this, service::WhiteListRecord(body)), m_pWhiteListDlg);
        return 1;
    // Both answers matter only to an open white-list dialog. The code is passed along because the
    // same hook also takes the query's answers and has to tell the three apart.
    case CMD_EDIT_WHITELIST:
    case CMD_UPLOAD_WHITELIST:
        if (m_pWhiteListDlg && m_services.whiteListReply)
            m_services.whiteListReply(qobject_cast<QDialog*>(m_pWhiteListDlg.data()), code, body);
        return 1;
    default:
        return 0;
    }
}
