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

void RegisterSelfServiceDialogs(CMainFrame* frame)
{
    postlogin::SessionServices& services = frame->Services();
    QPointer<CMainFrame> owner(frame);
    services.changePassword = [owner](_SM_User& account) {
        DLG_Passwd dialog(owner);
        dialog.SetAccount(account);
        if (dialog.DoModal() != platform::IDOK)
            return false;
        account = dialog.GetAccount();
        return true;
    };
    services.userInfoDialog = [owner](QByteArrayView reply) -> std::optional<QByteArray> {
        if (!owner)
            return std::nullopt;
        DLG_MsgSetup dialog(owner, owner->m_nRole, uint32_t(owner->m_nRights));
        if (!dialog.SetInfo(reply)) {
            qCWarning(lcSelfService, "Account information of %lld bytes is too short: not shown", qlonglong(reply.size()));
            return std::nullopt;
        }
        if (dialog.DoModal() != platform::IDOK)
            return std::nullopt;
        return dialog.Request();
    };
    services.personalSettingsDialog = [owner](QByteArrayView reply) -> std::optional<QByteArray> {
        DLG_MsgSetup2 dialog(owner);
        if (!dialog.SetInfo(reply)) {
            qCWarning(lcSelfService, "Personal settings of %lld bytes are too short: not shown", qlonglong(reply.size()));
            return std::nullopt;
        }
        if (dialog.DoModal() != platform::IDOK)
            return std::nullopt;
        return dialog.Request();
    };
}

}  // namespace selfservice
