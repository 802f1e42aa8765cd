#include "standin/Handlers.h"

#include "standin/StandIn.h"
#include "standin/StandinFax.h"
#include "standin/StandinMms.h"
#include "standin/StandinGroupMsg.h"
#include "standin/StandinGroups.h"
#include "standin/StandinInbox.h"
#include "standin/StandinSendLog.h"
#include "standin/StandinFaxMmsLogs.h"
#include "standin/StandinServerMms.h"
#include "standin/StandinNumberFiles.h"
#include "standin/StandinCallLog.h"
#include "standin/StandinLogin.h"
#include "standin/StandinMail.h"
#include "standin/StandinPublicBook.h"
#include "standin/StandinPublicBookServer.h"
#include "standin/StandinPersonalBook.h"
#include "standin/StandinReminders.h"
#include "standin/StandinReplies.h"
#include "standin/StandinService.h"
#include "standin/StandinSession.h"
#include "standin/StandinSms.h"
#include "standin/StandinUsers.h"
#include "standin/StandinAccounts.h"
#include "standin/StandinForms.h"
#include "standin/StandinGroupDlg.h"
#include "standin/StandinQueryLog.h"
#include "standin/StandinWhiteList.h"
#include "standin/StandinSelfService.h"
#include "standin/StandinSmall.h"
#include "standin/StandinBills.h"
#include "standin/StandinAddin.h"
#include "standin/StandinCalls.h"
#include "shell/net/CommandCodes.h"

namespace standin {

void InstallKeepAlive(StandIn& server)
{
    // Echoes the decoded body, not the wire bytes; Frame encodes it anew for the reply.
    server.SetHandler(CMD_KEEPALIVE, [](StandIn&, const Request& request) {
        return QList<Reply>{Reply::Packet(CMD_KEEPALIVE, request.body)};
    });
}

void InstallDefaultHandlers(StandIn& server, std::shared_ptr<const LoginDirectory> accounts,
                            std::shared_ptr<PublicBookDirectory> books)
{
    // Returns before anything else is installed, so books passed without accounts are ignored.
    if (!accounts) {
        InstallKeepAlive(server);
        return;
    }
    // Login and the session keep-alive must get this same table, or the keep-alive would not know
    // who has logged in.
    auto sessions = std::make_shared<SessionTable>();
    InstallLogin(server, accounts, sessions);
    InstallUserList(server, accounts);
    InstallAccounts(server, std::make_shared<AccountDesk>(accounts));
    InstallSessionKeepAlive(server, sessions);
    InstallPostLoginReplies(server);
    InstallServerTime(server, std::make_shared<const ServerClock>());
    if (!books)
        books = std::make_shared<PublicBookDirectory>();
    // From here books is never null, and the downloads, group moves and changes all work on this
    // one directory.
    InstallPublicBook(server, books);
    InstallGroupMoves(server, books);
    InstallPublicBookChanges(server, books, std::make_shared<PublicBookChanges>());
    InstallPersonalBook(server, std::make_shared<RegionTable>());
    InstallKeywordReports(server, std::make_shared<KeywordReports>());
    InstallFeedback(server, std::make_shared<FeedbackDesk>());
    InstallInbox(server, std::make_shared<InboxQueue>());
    InstallReminderServer(server, std::make_shared<ReminderServer>());
    InstallFaxSubmit(server, std::make_shared<FaxDesk>());
    InstallMmsSubmit(server, std::make_shared<MmsDesk>());
    InstallMail(server, std::make_shared<MailDesk>());
    InstallGroupMsg(server, std::make_shared<GroupMsgDesk>());
    InstallSendLog(server, std::make_shared<SendLogDesk>());
    InstallFaxMmsLogs(server, std::make_shared<FaxMmsLogDesk>());
    InstallServerMmsPages(server, std::make_shared<ScheduledMmsTable>(), std::make_shared<MmsTaskTable>());
    InstallNumberFiles(server, std::make_shared<NumberFileTable>());
    InstallWhiteList(server, std::make_shared<WhiteListDesk>());
    InstallSmall(server, std::make_shared<SmallDesk>());
    InstallBills(server, std::make_shared<BillDesk>());
    InstallSelfService(server, std::make_shared<SelfServiceDesk>(accounts));
    InstallServiceApplications(server, std::make_shared<ApplicationDesk>());
    InstallChannels(server, std::make_shared<ChannelDesk>());
    InstallQueryLog(server, std::make_shared<QueryLogDesk>());
    InstallChannelBindings(server, std::make_shared<ChannelBindingDesk>());
    InstallSpColumns(server, std::make_shared<SpDesk>());
    InstallLmrMobiles(server, std::make_shared<LmrDesk>());
    InstallRecordingDesk(server, std::make_shared<RecordingDesk>());
    // The calls the pop-up stores are the ones the call log lists.
    auto callLog = std::make_shared<CallLogDesk>();
    // Made before either installer runs: the log takes its call types from this desk.
    auto calls = DemoCallDesk();
    callLog->SetCallTypes(calls->CallTypes());
    // The sink holds the log by shared_ptr, so the log lives at least as long as the sink that
    // writes to it.
    calls->SetStoredSink([callLog](const QByteArray& call) { callLog->PutCall(call); });
    InstallCallLog(server, callLog);
    InstallCalls(server, calls);
}

}  // namespace standin
