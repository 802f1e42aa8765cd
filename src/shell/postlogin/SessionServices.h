#pragma once
// Calls of the post-login sequence and the main frame's timers into parts of the client that
// live beside the shell (pages, the phone box, the spreadsheet add-in link, uploads). Each owner registers its call with the main frame when it exists; a call nobody
// registered does nothing.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QDialog;
class QWidget;
struct ConnectionSettings;
struct _SM_User;

namespace postlogin {

struct SessionServices {
    // The received-SMS page takes a copy of the settings (CFSmsJS::LoadSettings).
    std::function<void(const ConnectionSettings& settings)> receivedSmsLoadSettings;
    // The received-SMS page fills its list from the local database (CFSmsJS::LoadList).
    std::function<void()> receivedSmsLoadList;
    // A click on the tray icon opens the oldest unread message (CFSmsJS::ShowNextUnread);
    // 0 when there was none.
    std::function<int()> showNextUnreadSms;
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

    // ---- Dialogs the main frame's replies and commands open. A dialog that returns bytes
    // hands back the request the frame sends; nothing means cancelled (nothing is sent).
    // The password dialog (DLG_Passwd) on a copy of the remembered account; true on OK with
    // the new plain password in the copy's password field.
    std::function<bool(_SM_User& account)> changePassword;
    // The account-information dialog (DLG_MsgSetup) on the body of reply 37; on OK the body
    // of request 38 (88-byte head and the entries).
    std::function<std::optional<QByteArray>(QByteArrayView reply)> userInfoDialog;
    // The personal-settings dialog (DLG_MsgSetup2) on the body of reply 102; on OK the body
    // of request 103 (272-byte head and the entries).
    std::function<std::optional<QByteArray>(QByteArrayView reply)> personalSettingsDialog;
    // The channel dialog (DLG_ChangeTD) on the body of reply 147; on OK with a changed choice
    // its 294-byte change record (the frame puts the enterprise ID at +20).
    std::function<std::optional<QByteArray>(QByteArrayView reply)> channelDialog;
    // The recharge dialog (DLG_CJCard); the frame runs it modally and keeps it as its open
    // recharge dialog while it runs.
    std::function<QDialog*(QWidget* parent)> makeRechargeDialog;
    // The open recharge dialog's handler of reply 235 (DLG_CJCard::OnRechargeReply).
    std::function<void(QByteArrayView reply)> rechargeReply;
    // After reply 103 changed the user's mobile number: the reminders, e-mail-to-SMS and SP
    // pages load their lists again.
    std::function<void()> reloadReminders;
    std::function<void()> reloadMailSms;
    std::function<void()> reloadSpList;
    // The birthday-search dialog (DLG_FindSR), limited to the books the rights allow.
    std::function<void(bool publicBook, bool personalBook)> birthdaySearch;
    // The number-region lookup dialog (DLG_HDQuery); the frame runs it modally and keeps it as
    // its open region dialog while it runs.
    std::function<QDialog*(QWidget* parent)> makeRegionDialog;
    // The phone box's dial pad, shown and brought forward.
    std::function<void()> showDialPad;
    // ---- Dialogs and windows of the side services' replies (CMainFrame::OnServiceReply).
    // A dialog made by a hook belongs to the caller, which runs it modally and keeps it as
    // the open dialog of its kind while it runs; replies for it are passed while it is open.
    // The referral list (DLG_Commend_My) on the body of reply 2005, modal.
    std::function<void(QByteArrayView reply)> referralList;
    // The referral dialog (DLG_Commend) on the 644-byte referral-programme record of 2011.
    std::function<QDialog*(QWidget* parent, QByteArrayView record)> makeReferralDialog;
    // Reply 2007 for the open referral dialog (DLG_Commend::OnServerReply).
    std::function<void(QDialog* dialog, QByteArrayView reply)> referralReply;
    // The gift choice (DLG_Commend_DH) on the body of reply 2010; on OK the chosen gift's name
    // and points.
    struct Gift {
        QString name;
        int32_t points = 0;
    };
    std::function<std::optional<Gift>(QByteArrayView reply)> giftDialog;
    // The region text of reply 2014 for the open region-lookup dialog (DLG_HDQuery::SetResult).
    std::function<void(QDialog* dialog, const QString& region)> regionResult;
    // Reply 2072 for the current call pop-up, and 2073 for the pop-up whose call record ID it
    // names; the pop-up's call record ID.
    std::function<void(QByteArrayView reply)> currentCallPopupReply;
    std::function<int32_t(QWidget* popup)> callPopupRecordId;
    std::function<void(QWidget* popup, QByteArrayView reply)> callPopupReply;
    // The call-type editor (DLG_UBox_CallType) on the body of reply 2079; on OK the type
    // names in list order.
    std::function<std::optional<QStringList>(QByteArrayView reply)> callTypesDialog;
    // The contact's call log (DLG_UBox_UserLog) on the body of reply 2082, modal.
    std::function<void(QByteArrayView reply)> contactCallLog;
    // The acknowledgement of a recording chunk (reply 2083), for the recording upload.
    std::function<void(QByteArrayView reply)> recordingUploadReply;
    // The white-list dialog (DLG_White2) on the 308-byte record of reply 2118, and the
    // replies 2118 to 2120 for it while it is open (DLG_White2::OnServerReply).
    std::function<QDialog*(QWidget* parent, QByteArrayView record)> makeWhiteListDialog;
    std::function<void(QDialog* dialog, uint32_t code, QByteArrayView reply)> whiteListReply;
    // The MAS settings dialog (DLG_MasSetup) on a copy of the settings record; true on OK
    // with the edited record in the copy.
    std::function<bool(ConnectionSettings& settings)> masSetup;
    // Command 32777 on the page the host shows: whether it applies now (`run` false), or runs it
    // (`run` true; true when it ran).
    std::function<bool(int page, bool run)> viewSmsList;
};

}  // namespace postlogin
