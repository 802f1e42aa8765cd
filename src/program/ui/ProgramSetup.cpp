/*
 * Wires the subsystems together in two stages around the creation of the main frame. The first
 * sets the language and locale and lets the subsystems register their pages, send lists and
 * dialogs; the second starts the application object and, if that succeeds, hands its frame to the
 * registrations that need one. Some registrations are hooks: small lambdas given to a page or
 * dialog class, which open a dialog of another module when they are called. SetUpProgram therefore
 * has to run before StartProgram.
 */
#include "program/ui/ProgramSetup.h"

#include "accounts/ui/AccountCommands.h"
#include "calllog/ui/CFUBoxLog.h"
#include "calllog/ui/CallLogDialogs.h"
#include "accounts/ui/CFGAddress.h"
#include "addin/ui/AddinLinkHost.h"
#include "addin/ui/AddinStatus.h"
#include "books/ui/BookPage.h"
#include "calls/ui/CallCentre.h"
#include "books/customer/ui/CFKAddress.h"
#include "books/ui/DLG_GroupSelect.h"
#include "devices/modem/ui/DLG_SYSSetup.h"
#include "faxmms/logs/ui/CFFaxLog.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/server/ui/CFFaxJS.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "platform/ui/DialogKeys.h"
#include "platform/ui/PromptUi.h"
#include "platform/ui/QtChinese.h"
#include "services/birthday/ui/DLG_FindSR.h"
#include "services/blacklist/ui/CFBack.h"
#include "services/channels/ui/CFTDSet.h"
#include "services/querylog/ui/CFSmsQueryLog.h"
#include "services/reminders/ui/ReminderPages.h"
#include "services/mail/ui/CFSmsEmail.h"
#include "services/groupmsg/dialogs/ui/DLG_ChangeTD.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Modify.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "services/forms/ui/CServiceForm.h"
#include "services/whitelist/ui/DLG_White2.h"
#include "services/small/ui/SmallPages.h"
#include "selfservice/ui/UserInfoHooks.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/CPravlenApp.h"
#include "sms/inbox/ui/CFSmsJS.h"
#include "sms/boxes/ui/SmsBoxPages.h"
#include "sms/mas/ui/DLG_MasSetup.h"
#include "sms/sendlog/ui/CFSmsLog.h"
#include "sms/ui/DLG_Send.h"
#include "transfer/export/ui/DLG_Send_Inport.h"
#include "transfer/export/ui/ListExportDialogs.h"
#include "numfiles/ui/CFPLFile.h"
#include "selfservice/ui/CFBill.h"
#include "selfservice/ui/CFMsg.h"
#include "selfservice/ui/DLG_CJCard.h"
#include "transfer/ReportExportSheet.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace program {

// The result speaks for Qt's catalogue alone: the locale and the program's own texts are installed
// whether or not it loads, so a false return still leaves a usable, partly translated program.
bool InstallChinese(QCoreApplication& app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The default locale applies to QLocale objects made afterwards, so this comes before any
    // window is built.
    QLocale::setDefault(chinese);
    // The application owns the translator, which must outlive this function because Qt keeps only
    // a pointer to an installed one. One that did not load is deleted at once.
    auto* catalogue = new QTranslator(&app);
    const bool loaded = catalogue->load(chinese, QStringLiteral("qt"), QStringLiteral("_"),
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(catalogue);
    else
        delete catalogue;
    // Ours after Qt's catalogue: the last installed is asked first.
    QCoreApplication::installTranslator(new platform::QtChineseTexts(&app));
    return loaded;
}

// Runs while there is no frame yet, so nothing here may use one directly; a hook that needs it has
// to look it up when it is called.
void RegisterSubsystems()
{
    platform::InstallQtPrompts();
    platform::InstallDialogKeys();
    transfer::RegisterReportExport();
    accounts::RegisterAccountsPage();
    books::RegisterBookPages();
    custbook::RegisterCustomerPages();
    // The auxiliary-reception settings save received messages into a group of the personal book.
    DLG_SYSSetup::SetGroupChooser([](QWidget* parent, QString* groupName) {
        // g_pMainFrame is read when the chooser opens, long after this registration. The group
        // name is written only after the dialog was accepted, so a cancelled choice leaves the
        // caller's text as it was.
        DLG_GroupSelect chooser(parent);
        chooser.SetMainFrame(g_pMainFrame);
        return chooser.DoModal() == QDialog::Accepted && chooser.GetGroupName(*groupName);
    });
    sms::RegisterSmsSendList();
    faxmms::RegisterFaxSendList();
    faxmms::RegisterMmsSendList();
    blacklist::RegisterBlacklistPage();
    reminders::RegisterReminderPages();
    querylog::RegisterQueryLogPage();
    channels::RegisterChannelBindingPage();
    mail::RegisterMailPage();
    groupmsg::RegisterGroupPages();
    groupmsg::RegisterGroupDialogs();
    inbox::RegisterInboxPage();
    // The export dialog lives on the stack and is modal: the record set and list it is given must
    // stay valid until DoModal returns.
    CFSmsJS::SetExporter([](QWidget* page, CAdoRecordSet* rs, CReportCtrl* list) {
        DLG_SMSJS_Export dialog(page);
        dialog.SetSource(rs, list);
        dialog.DoModal();
    });
    sms::RegisterBoxPages();
    faxmms::RegisterServerPages();
    numfiles::RegisterNumberFilesPage();
    sendlog::RegisterSendLogPage();
    faxmms::logs::RegisterFaxMmsPages();
    forms::RegisterServiceForms();
    small::RegisterSmallPages();
    calllog::RegisterCallLogPage();
    selfservice::RegisterNoticePage();
    selfservice::RegisterBillPage();
    CFSmsLog::SetExporter([](QWidget* page, CAdoRecordSet* rs, CReportCtrl* list, int allSent) {
        DLG_SMSLog_Export dialog(page);
        dialog.SetSource(rs, list, allSent);
        dialog.DoModal();
    });
    // The sink captures the send list by pointer and adds recipients to that same list while the
    // dialog runs. Both the dialog and its sink are gone when the hook returns, so the pointer is
    // not kept beyond the call.
    DLG_Send::SetListExporter([](DLG_Send* list) {
        DLG_Send_Inport dialog(list, list->List());
        dialog.SetImport(0);
        dialog.SetRecipientSink([list](const RecipientRecord& r, int row) { list->AddRecipient(r, row); });
        dialog.DoModal();
    });
}

// The frame must not be null: it is dereferenced for its services here, and several registrations
// receive the pointer itself.
void RegisterWithFrame(CMainFrame* frame)
{
    sms::RegisterMasSetup(frame->Services(), frame);
    sms::InstallBoxCommands(frame);
    DLG_White2::Register(frame->Services(), frame);
    DLG_ChangeTD::Register(frame->Services(), frame);
    DLG_FindSR::Register(frame);
    small::RegisterSmallDialogs(frame->Services(), frame);
    DLG_CJCard::Register(frame->Services(), frame);
    addin::RegisterAddinStatus(frame);
    addin::RegisterAddinLink(frame);
    accounts::InstallAccountCommands(frame);
    calllog::RegisterCallLogDialogs(frame);
    selfservice::RegisterSelfServiceDialogs(frame);
    calls::RegisterCalls(frame);
}

// A missing Qt catalogue is no reason to stop, so the result of InstallChinese is dropped.
void SetUpProgram(QCoreApplication& app)
{
    InstallChinese(app);
    RegisterSubsystems();
}

bool StartProgram(CPravlenApp& theApp, const QStringList& arguments)
{
    // When InitInstance refuses, the frame is not asked for and nothing is registered with it.
    if (!theApp.InitInstance(arguments))
        return false;
    RegisterWithFrame(theApp.GetMainWnd());
    return true;
}

}  // namespace program
