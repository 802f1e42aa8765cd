/*
 * Builds dialogs on demand from a table whose rows pair a class name with a factory and a control
 * number. Calling a row's factory constructs a new dialog and returns it in a Made, which also
 * owns the widget the dialog was built on, if there is one. Make serves constructors that need no
 * such widget, OnPage those that take a page, and one row builds its list by hand. Whichever way
 * is used, the dialog has to be destroyed before its owner, and Made sees to that order.
 */
#pragma once
// Every dialog of the client, each made as the program makes it, with whatever owner it needs,
// for the tests that walk them all. A row also names the control that Enter presses in it.
#include "accounts/ui/DLG_Group_ModifyUsed.h"
#include "accounts/ui/DLG_UserSelect.h"
#include "accounts/ui/DLG_User_Modify.h"
#include "books/customer/ui/CFCAddress.h"
#include "books/customer/ui/CFKAddress.h"
#include "books/customer/ui/CFSAddress.h"
#include "books/customer/ui/DLG_User_Inport.h"
#include "books/customer/ui/DLG_User_InportC.h"
#include "books/customer/ui/DLG_User_InportK.h"
#include "books/customer/ui/DLG_User_ModifyC.h"
#include "books/customer/ui/DLG_User_ModifyK.h"
#include "books/customer/ui/DLG_User_ModifyS.h"
#include "books/server/ui/DLG_User_Log.h"
#include "books/ui/DLG_FindUser.h"
#include "books/ui/DLG_GroupSelect.h"
#include "books/ui/DLG_User_Modify2.h"
#include "books/ui/DLG_User_ModifyP.h"
#include "calllog/ui/CallLogDialogs.h"
#include "calls/ui/DLG_UBoxPop.h"
#include "calls/ui/DLG_UBox_Dial.h"
#include "devices/modem/ui/DLG_SYSSetup.h"
#include "devices/phonebox/ui/DLG_UBox_Setup.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/mms/ui/DLG_SendMms_Input.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/localdata/ui/DLG_BAK.h"
#include "foundation/localdata/ui/DLG_CompDB.h"
#include "foundation/ui/CReportCtrl.h"
#include "numfiles/ui/CFPLFile.h"
#include "numfiles/ui/DLG_PLFile_Add.h"
#include "selfservice/ui/DLG_CJCard.h"
#include "selfservice/ui/DLG_MsgSetup.h"
#include "selfservice/ui/DLG_MsgSetup2.h"
#include "selfservice/ui/DLG_Msg_See.h"
#include "selfservice/ui/DLG_Passwd.h"
#include "selfservice/ui/DLG_ZFUser.h"
#include "services/birthday/ui/DLG_FindSR.h"
#include "services/blacklist/ui/DLG_Back_Add.h"
#include "services/blacklist/ui/DLG_Back_Export.h"
#include "services/groupmsg/dialogs/ui/DLG_ChangeTD.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Chat.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Modify.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Send.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "services/mail/ui/MailEditors.h"
#include "services/reminders/ui/DLG_Calendar_Add.h"
#include "services/reminders/ui/DLG_QueryFilt_Inport.h"
#include "services/reminders/ui/DLG_SmsQueryLog_See.h"
#include "services/reminders/ui/QueryEditors.h"
#include "services/small/ui/DLG_Commend.h"
#include "services/small/ui/DLG_FindNS.h"
#include "services/small/ui/DLG_LMRMobile_Add.h"
#include "services/small/ui/DLG_Setup_VMTK.h"
#include "services/small/ui/SmallPages.h"
#include "services/sp/ui/DLG_SP_See.h"
#include "services/whitelist/ui/DLG_White2.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/login/ui/DLG_Login.h"
#include "shell/sendlist/ui/SendListPlaceholder.h"
#include "shell/service/ui/DLG_SendSetup.h"
#include "shell/service/ui/DLG_YJ.h"
#include "shell/ui/CAboutDlg.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ui/DLG_Find_DSSms.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "sms/boxes/ui/DLG_SmsDSSee.h"
#include "sms/boxes/ui/DLG_SmsDY.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/DLG_TypeSetup.h"
#include "sms/inbox/ui/SearchDialogs.h"
#include "sms/mas/ui/DLG_MasSetup.h"
#include "sms/sendlog/ui/DLG_Find_Fail.h"
#include "sms/ui/DLG_FiltWarning.h"
#include "sms/ui/DLG_Send.h"
#include "sms/ui/RecipientDialogs.h"
#include "transfer/export/ui/DLG_Send_Inport.h"
#include "transfer/export/ui/DLG_User_Inport2.h"
#include "transfer/export/ui/ListExportDialogs.h"
#include "transfer/import/ui/DLG_User_InportP2.h"
#include "transfer/quote/ui/DLG_User_Inport_LT.h"
#include "transfer/workbook/ui/DLG_SelSheet.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

namespace clientdialogs {

// The dialog a row of the walk makes, with whatever owner it needs kept alive beside it.
// The dialog goes first (the owner may be its parent).
struct Made {
    // Members are destroyed in reverse order of declaration, so left to itself the owner below
    // would go before this dialog. The destructor resets the dialog explicitly for that reason.
    std::unique_ptr<QDialog> dialog;
    // Empty for a dialog that needs no owner. Being shared, it takes a pointer to any widget class
    // and still destroys the object as the class it was made as.
    std::shared_ptr<QWidget> owner;
    // Takes both by value and moves them in, so a Made is the only holder of its dialog. It is not
    // explicit, which lets Make and OnPage return a plain braced pair.
    Made(std::unique_ptr<QDialog> d, std::shared_ptr<QWidget> o) : owner(std::move(o)) { dialog = std::move(d); }
    // The destructor declared below keeps the compiler from supplying a move constructor, and the
    // unique_ptr rules out a copy, so without this line a Made could not be passed on from a
    // variable. A Made that was moved from holds two empty pointers, and destroying it does
    // nothing. There is still no assignment from another Made.
    Made(Made&&) = default;
    // Deletes the dialog while its owner is still alive. If the owner is the dialog's Qt parent
    // and went first, it would delete the dialog as its child, and the unique_ptr would then
    // delete it a second time. In this order the dialog takes itself off the parent's list of
    // children, and the owner is released after it.
    ~Made() { dialog.reset(); }
};

// Constructs T, which must derive from QDialog, with exactly the arguments a row gives. Forwarding
// keeps their types: a literal 0 arrives as an int and no longer converts to a null pointer, so
// rows write nullptr where a pointer is meant. Temporaries such as ReferralSession{} end with the
// row's return statement, before the caller gets to use the dialog.
template <typename T, typename... Args>
Made Make(Args&&... args)
{
    // The null owner makes the later release of it a no-op; only the dialog is destroyed.
    return {std::make_unique<T>(std::forward<Args>(args)...), nullptr};
}

// A dialog made on a page of its own (the page made first, the dialog with it).
template <typename Page, typename T>
Made OnPage()
{
    // A new page for each call, so two rows on the same page class, such as the two on CFCAddress,
    // share no state through it. Page needs a constructor that can be called without arguments.
    auto page = std::make_shared<Page>();
    // The dialog gets only a raw pointer, which does not keep the page alive. The copy of the
    // shared pointer placed in the Made does: when the local one goes at the return, that copy is
    // the last holder.
    return {std::make_unique<T>(page.get()), page};
}

// One dialog of the walk. Nothing is constructed until make is called, so the table itself costs
// no widgets.
struct Row {
    const char* name;
    // Widgets cannot be constructed before the QApplication exists, while this table is set up
    // before main runs, so a row holds a function and not a dialog. Call it only once the
    // application object is there. Each call gives a separate dialog that the caller owns.
    std::function<Made()> make;
    // A 0 does not mean that Enter has no effect: in DLG_Send it adds the typed numbers, though it
    // presses no button.
    int expected;   // the control that Enter presses; 0: none
};

// The Windows number of an OK button, IDOK. The rows with 2 name Cancel, IDCANCEL, in the same
// numbering.
constexpr int kOk = 1;

// Being inline, the table is one object shared by all source files that include this header; a
// plain const array would be built again in each of them. Rows that do not expect kOk carry a note
// saying which control it is or why there is none, and a new row of that kind should do the same.
// Constructor arguments are the least a dialog can be built with: null pointers, zeros, empty
// sessions, or for DLG_HDQuery a callback that just returns true.
inline const Row kDialogs[] = {
    {"CAboutDlg", [] { return Make<CAboutDlg>(); }, kOk},
    {"DLG_Commend_My", [] { return Make<DLG_Commend_My>(); }, kOk},
    {"DLG_Commend_DH", [] { return Make<DLG_Commend_DH>(); }, kOk},
    {"DLG_Setup_VMTK", [] { return Make<DLG_Setup_VMTK>(); }, kOk},
    {"DLG_Setup_VMTK_CD", [] { return Make<DLG_Setup_VMTK_CD>(); }, kOk},
    {"DLG_Setup_VMTK_Line", [] { return Make<DLG_Setup_VMTK_Line>(); }, kOk},
    {"DLG_Setup_VMTK_GetMsg", [] { return Make<DLG_Setup_VMTK_GetMsg>(); }, kOk},
    {"DLG_LMRMobile_Add", [] { return Make<DLG_LMRMobile_Add>(); }, kOk},
    {"DLG_SmsQueryLog_See", [] { return Make<DLG_SmsQueryLog_See>(); }, kOk},
    {"DLG_Calendar_Add", [] { return Make<DLG_Calendar_Add>(); }, kOk},
    {"DLG_QueryFilt_Inport", [] { return Make<DLG_QueryFilt_Inport>(); }, kOk},
    {"DLG_Query_Add", [] { return Make<DLG_Query_Add>(); }, kOk},
    {"DLG_QueryFilt_Add", [] { return Make<DLG_QueryFilt_Add>(); }, kOk},
    {"DLG_SmsEmail_Add", [] { return Make<DLG_SmsEmail_Add>(); }, kOk},
    {"DLG_SmsEmailFilt_Add", [] { return Make<DLG_SmsEmailFilt_Add>(); }, kOk},
    {"DLG_SP_See", [] { return Make<DLG_SP_See>(); }, kOk},
    {"DLG_Back_Add", [] { return Make<DLG_Back_Add>(); }, kOk},
    {"DLG_Back_Export", [] { return Make<DLG_Back_Export>(); }, kOk},
    {"DLG_WLBox_Group_Modify", [] { return Make<DLG_WLBox_Group_Modify>(); }, kOk},
    {"DLG_WLBox_Group_Send", [] { return Make<DLG_WLBox_Group_Send>(); }, kOk},
    {"DLG_ChangeTD", [] { return Make<DLG_ChangeTD>(); }, kOk},
    {"DLG_TDSet_Modify", [] { return Make<DLG_TDSet_Modify>(); }, kOk},
    {"DLG_Find_TDSet", [] { return Make<DLG_Find_TDSet>(); }, kOk},
    {"DLG_Msg_See", [] { return Make<DLG_Msg_See>(); }, kOk},
    {"DLG_ZFUser", [] { return Make<DLG_ZFUser>(); }, kOk},
    {"DLG_MsgSetup2", [] { return Make<DLG_MsgSetup2>(); }, kOk},
    {"DLG_Passwd", [] { return Make<DLG_Passwd>(); }, kOk},
    {"DLG_FiltWarning", [] { return Make<DLG_FiltWarning>(); }, 1156},   // "取消提交，我修改短信内容"
    {"DLG_Send", [] { return Make<DLG_Send>(); }, 0},   // Enter adds the typed numbers; OK does nothing
    {"DLG_Send_User", [] { return Make<DLG_Send_User>(); }, kOk},
    {"DLG_Find_Fail", [] { return Make<DLG_Find_Fail>(); }, kOk},
    {"DLG_Find_DSSms", [] { return Make<DLG_Find_DSSms>(); }, kOk},
    {"DLG_Find_SmsBox", [] { return Make<DLG_Find_SmsBox>(); }, kOk},
    {"DLG_SmsDY", [] { return Make<DLG_SmsDY>(); }, kOk},
    {"DLG_SmsDY_Add", [] { return Make<DLG_SmsDY_Add>(); }, kOk},
    {"DLG_SmsDYType_Add", [] { return Make<DLG_SmsDYType_Add>(); }, kOk},
    {"DLG_SmsLogSee", [] { return Make<DLG_SmsLogSee>(); }, kOk},
    {"DLG_Find_RecvSms", [] { return Make<DLG_Find_RecvSms>(); }, kOk},
    {"DLG_Find_SmsLog", [] { return Make<DLG_Find_SmsLog>(); }, kOk},
    {"DLG_SmsLog_MO", [] { return Make<DLG_SmsLog_MO>(); }, kOk},
    {"DLG_TypeSetup_Add", [] { return Make<DLG_TypeSetup_Add>(); }, kOk},
    {"DLG_TypeSetup", [] { return Make<DLG_TypeSetup>(); }, kOk},
    {"DLG_MasSetup", [] { return Make<DLG_MasSetup>(); }, kOk},
    {"DLG_UBoxPop", [] { return Make<DLG_UBoxPop>(); }, kOk},
    {"DLG_UBox_Dial", [] { return Make<DLG_UBox_Dial>(); }, 0},   // no OK; dialling is a button of its own
    {"DLG_SendSetup", [] { return Make<DLG_SendSetup>(); }, kOk},
    {"DLG_GetUser", [] { return Make<DLG_GetUser>(); }, 0},   // only a Cancel
    {"DLG_Login", [] { return Make<DLG_Login>(); }, kOk},
    {"DLG_SendMms", [] { return Make<DLG_SendMms>(); }, 0},   // Enter is ignored
    {"DLG_SendMms_Input", [] { return Make<DLG_SendMms_Input>(); }, kOk},
    {"DLG_SendFax", [] { return Make<DLG_SendFax>(); }, 0},   // Enter in the number edit adds the numbers
    {"DLG_UBoxLog_See", [] { return Make<DLG_UBoxLog_See>(); }, kOk},
    {"DLG_Find_UBoxLog", [] { return Make<DLG_Find_UBoxLog>(); }, kOk},
    {"DLG_UBox_CallType_Add", [] { return Make<DLG_UBox_CallType_Add>(); }, kOk},
    {"DLG_UBox_CallType", [] { return Make<DLG_UBox_CallType>(); }, kOk},
    {"DLG_UBox_UserLog", [] { return Make<DLG_UBox_UserLog>(); }, kOk},
    {"DLG_CompDB", [] { return Make<DLG_CompDB>(); }, 2},   // its Cancel: OK deletes the send logs unasked
    {"DLG_BAK", [] { return Make<DLG_BAK>(); }, kOk},
    {"DLG_UserSelect", [] { return Make<DLG_UserSelect>(); }, 0},   // Enter in the search edit searches
    {"DLG_Group_ModifyUsed", [] { return Make<DLG_Group_ModifyUsed>(); }, 2},   // its Cancel: a stray Enter changes nothing
    {"DLG_SYSSetup", [] { return Make<DLG_SYSSetup>(); }, kOk},
    {"DLG_UBox_Setup", [] { return Make<DLG_UBox_Setup>(); }, kOk},
    {"DLG_User_Inport", [] { return Make<DLG_User_Inport>(); }, kOk},
    {"DLG_User_Log", [] { return Make<DLG_User_Log>(); }, kOk},
    {"DLG_GroupSelect", [] { return Make<DLG_GroupSelect>(); }, kOk},
    {"DLG_FindUser", [] { return Make<DLG_FindUser>(); }, kOk},
    {"DLG_User_Modify2", [] { return Make<DLG_User_Modify2>(); }, 0},   // OK stays disabled until an account is given
    {"DLG_User_Inport2", [] { return Make<DLG_User_Inport2>(); }, kOk},
    {"DLG_SMSJS_Export", [] { return Make<DLG_SMSJS_Export>(); }, kOk},
    {"DLG_SmsList_Export", [] { return Make<DLG_SmsList_Export>(); }, kOk},
    {"DLG_SMSLog_Export", [] { return Make<DLG_SMSLog_Export>(); }, kOk},
    {"DLG_SmsQueryLog_Export", [] { return Make<DLG_SmsQueryLog_Export>(); }, kOk},
    {"DLG_User_InportP2", [] { return Make<DLG_User_InportP2>(); }, kOk},
    {"DLG_User_Inport_LT", [] { return Make<DLG_User_Inport_LT>(); }, kOk},
    {"DLG_SelSheet", [] { return Make<DLG_SelSheet>(); }, kOk},
    {"DLG_Commend", [] { return Make<DLG_Commend>(ReferralSession{}); }, 0},   // its OK is hidden: the picture's actions stand for it
    {"DLG_HDQuery", [] { return Make<DLG_HDQuery>([](uint32_t, QByteArray) { return true; }); }, kOk},
    {"DLG_FindNS", [] { return Make<DLG_FindNS>(nullptr, 0); }, kOk},
    {"DLG_White2", [] { return Make<DLG_White2>(WhiteListSession{}); }, 1711},   // the query button
    {"DLG_FindSR_Send", [] { return Make<DLG_FindSR_Send>(nullptr, 0); }, kOk},
    {"DLG_FindSR", [] { return Make<DLG_FindSR>(nullptr); }, kOk},
    {"DLG_WLBox_Group_Chat", [] { return OnPage<CFWLBox_Group, DLG_WLBox_Group_Chat>(); }, kOk},
    {"DLG_MsgSetup", [] { return Make<DLG_MsgSetup>(nullptr, 0, 0u); }, kOk},
    {"DLG_CJCard", [] { return Make<DLG_CJCard>(nullptr); }, kOk},
    {"DLG_AddWarning", [] { return Make<DLG_AddWarning>(QStringLiteral("x")); }, kOk},
    {"DLG_AddBack", [] { return Make<DLG_AddBack>(QStringLiteral("x")); }, kOk},
    {"DLG_SmsDSSee", [] { return Make<DLG_SmsDSSee>(nullptr, 0); }, kOk},
    {"CSendListPlaceholder", [] { return Make<CSendListPlaceholder>(0, nullptr); }, 0},   // no buttons
    {"DLG_YJ", [] { return Make<DLG_YJ>(nullptr, QString()); }, kOk},
    {"DLG_Group_Modify", [] { return Make<DLG_Group_Modify>(); }, kOk},
    {"DLG_User_Modify", [] { return Make<DLG_User_Modify>(nullptr); }, kOk},
    {"DLG_PLFile_Add", [] { return OnPage<CFPLFile, DLG_PLFile_Add>(); }, 1710},   // the upload button
    {"DLG_User_ModifyC", [] { return OnPage<CFCAddress, DLG_User_ModifyC>(); }, kOk},
    {"DLG_User_ModifyS", [] { return OnPage<CFSAddress, DLG_User_ModifyS>(); }, kOk},
    {"DLG_User_ModifyK", [] { return OnPage<CFKAddress, DLG_User_ModifyK>(); }, kOk},
    {"DLG_User_InportC", [] { return OnPage<CFCAddress, DLG_User_InportC>(); }, kOk},
    {"DLG_User_InportK", [] { return OnPage<CFKAddress, DLG_User_InportK>(); }, kOk},
    {"DLG_User_ModifyP", [] { return Make<DLG_User_ModifyP>(nullptr); }, kOk},
    {"DLG_Send_Inport", [] {
         // Written out because the list is the second constructor argument, after a null pointer,
         // while OnPage passes its page as the only one. The list is made first so that the
         // pointer handed to the dialog is already valid.
         auto list = std::make_shared<CReportCtrl>();
         // Made is named here because a lambda without a stated return type cannot deduce one from
         // a bare braced pair. The list goes along as the owner, so it outlives the dialog that
         // points to it.
         return Made{std::make_unique<DLG_Send_Inport>(nullptr, list.get()), list};
     }, kOk},
};

}  // namespace clientdialogs
