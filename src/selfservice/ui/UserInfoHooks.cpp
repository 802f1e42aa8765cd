/*
 * Installs three callbacks in the main frame's session services, each of which runs one dialog on
 * the stack and returns its outcome. The password callback changes the caller's account in place;
 * the two others turn a reply body into the body of a request. Nothing is sent from here.
 */
#include "selfservice/ui/UserInfoHooks.h"

#include "platform/Prompt.h"
#include "selfservice/ui/DLG_MsgSetup.h"
#include "selfservice/ui/DLG_MsgSetup2.h"
#include "selfservice/ui/DLG_Passwd.h"
#include "shell/ui/CMainFrame.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSelfService, "pravlen.selfservice")

namespace selfservice {

namespace {

// A dialog opened on a reply body; on OK the body of the request that answers it.
template <typename Dialog>
std::optional<QByteArray> RunOnReply(Dialog& dialog, QByteArrayView reply, const char* what)
{
    // The reply has to be loaded before the dialog is shown. A body that is too short and a
    // cancelled dialog both give nullopt, so only the log tells them apart.
    if (!dialog.SetInfo(reply)) {
        qCWarning(lcSelfService, "%s of %lld bytes too short: not shown", what, qlonglong(reply.size()));
        return std::nullopt;
    }
    if (dialog.DoModal() != platform::IDOK)
        return std::nullopt;
    return dialog.Request();
}

}  // namespace

void RegisterSelfServiceDialogs(CMainFrame* frame)
{
    postlogin::SessionServices& services = frame->Services();
    // The callbacks hold a QPointer, which turns null when the frame is destroyed, instead of a
    // raw pointer that would dangle.
    QPointer<CMainFrame> owner(frame);
    services.changePassword = [owner](_SM_User& account) {
        DLG_Passwd dialog(owner);
        dialog.SetAccount(account);
        if (dialog.DoModal() != platform::IDOK)
            return false;
        // The caller's account is written after OK only; a cancel leaves it untouched.
        account = dialog.GetAccount();
        return true;
    };
    services.userInfoDialog = [owner](QByteArrayView reply) -> std::optional<QByteArray> {
        // The check is needed here because the role and rights are read from the frame itself.
        if (!owner)
            return std::nullopt;
        DLG_MsgSetup dialog(owner, owner->m_nRole, uint32_t(owner->m_nRights));
        return RunOnReply(dialog, reply, "Account information");
    };
    services.personalSettingsDialog = [owner](QByteArrayView reply) -> std::optional<QByteArray> {
        DLG_MsgSetup2 dialog(owner);
        return RunOnReply(dialog, reply, "Personal settings");
    };
}

}  // namespace selfservice
