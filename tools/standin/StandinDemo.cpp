/*
 * Sets up a demo platform on a StandIn server: it installs the desks, fills them with sample data
 * and makes submissions move on by themselves. A submit desk reports each answer to DemoLive,
 * which uses timers to advance the state in the send logs and, for SMS, to bring in a reply.
 * TellAsking wraps the SMS submit handlers so that such a reply can go back over the connection
 * that asked. Handlers are wrapped by fetching and replacing them, so the desks must be installed
 * first. Bills, groups and earlier messages need the login directory and are left out without it.
 */
#include "standin/StandinDemo.h"

#include "platform/Clock.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"
#include "standin/StandinBills.h"
#include "platform/RecordBytes.h"
#include "standin/StandinFax.h"
#include "standin/StandinFaxMmsLogs.h"
#include "standin/StandinGroupMsg.h"
#include "standin/StandinInbox.h"
#include "standin/StandinLogin.h"
#include "standin/StandinMms.h"
#include "standin/StandinSendLog.h"
#include "standin/StandinSelfService.h"
#include "standin/StandinServerMms.h"
#include "standin/StandinSms.h"
#include "standin/StandinSmsServer.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <tuple>
#include <utility>

namespace standin {
namespace {

constexpr int kListlessRow = -100;   // request 101 items that come from no list row
// Replies waiting at one time, so that a send to a long list does not flood the client.
constexpr int kMaxPendingReplies = 10;

// A number ending in 9 is not reached.
bool Unreachable(const QString& number)
{
    return number.endsWith(QLatin1Char('9'));
}

// The 手机归属地 the platform gives a message from `number`: by the number's first digits, the
// same for the earlier messages and for the replies.
QString Province(const QString& number)
{
    // The first match wins, so the longer prefixes must stand before "13": 13900139003 gives 广东,
    // while 13800138001 falls through to 北京. Other numbers get an empty text.
    static const std::pair<const char*, const char16_t*> kAreas[] = {
        {"139", u"广东"}, {"135", u"上海"}, {"13", u"北京"}};
    for (const auto& [prefix, area] : kAreas) {
        if (number.startsWith(QLatin1String(prefix)))
            return QString::fromUtf16(area);
    }
    return {};
}

// What moves on after a submission: the delivery states and the replies.
class DemoLive {
public:
    // The server is kept by reference and is also the context of the timers, so it must outlive
    // this object.
    DemoLive(StandIn& server, DemoPace pace) : m_server(server), m_pace(pace) {}

    // Shared with the Install functions, so that the states and messages set here are the ones the
    // server's handlers give out.
    std::shared_ptr<SendLogDesk> sendLog = std::make_shared<SendLogDesk>();
    std::shared_ptr<FaxMmsLogDesk> mediaLog = std::make_shared<FaxMmsLogDesk>();
    std::shared_ptr<InboxQueue> inbox = std::make_shared<InboxQueue>();

    // The connection whose request is being answered (0: none, or a gateway post) and the
    // account that asks.
    void SetAsking(int connection, int32_t userId)
    {
        m_asking = connection;
        m_askingUser = userId;
    }

    // Moves an accepted SMS through its states: 0 at once, 10 after half of stateMs, then 12, or
    // 13 for an unreachable number. With stateMs 3000 the changes come at 1500 and 3000 ms.
    // Refused submissions are left alone.
    void SmsAnswered(const QString& number, const SubmitAnswer& answer, int row)
    {
        if (answer.status != 0)
            return;
        const int32_t id = answer.sendId;
        sendLog->SetState(id, 0);
        // Captures the log itself rather than `this`, so the timer keeps the desk it writes to
        // alive.
        Later(m_pace.stateMs / 2, [log = sendLog, id] { log->SetState(id, 10, Now()); });
        const int32_t last = Unreachable(number) ? 13 : 12;
        Later(m_pace.stateMs, [log = sendLog, id, last] { log->SetState(id, last, Now(), Now()); });
        // 13800138001 gets a reply; 13900139009 ends in 9 and gets none, nor does an item that
        // came from no list row.
        if (row != kListlessRow && !Unreachable(number))
            ReplyLater(number, answer.sendNum);
    }

    // The same course as for an SMS, written to the fax and MMS log; no reply follows.
    void MediaAnswered(FaxMmsLogDesk::Kind kind, const QString& number, int result, int32_t sendId)
    {
        if (result != 0)
            return;
        // Empty times at state 0; the send time is filled at state 10 and both times at the last
        // state.
        SetMedia(kind, sendId, 0, {}, {});
        Later(m_pace.stateMs / 2, [this, kind, sendId] { SetMedia(kind, sendId, 10, Now(), {}); });
        const int32_t last = Unreachable(number) ? 13 : 12;
        Later(m_pace.stateMs, [this, kind, sendId, last] { SetMedia(kind, sendId, last, Now(), Now()); });
    }

private:
    static SYSTEMTIME Now() { return platform::ToSystemTime(platform::Clock::Now()); }

    // With the server as context, Qt drops the pending call if the server is destroyed first.
    void Later(int ms, std::function<void()> act) { QTimer::singleShot(ms, &m_server, std::move(act)); }

    void SetMedia(FaxMmsLogDesk::Kind kind, int32_t sendId, int32_t status, const SYSTEMTIME& sent,
                  const SYSTEMTIME& received)
    {
        faxmms::logs::StatusNews news;
        news.sendId = sendId;
        news.status = status;
        news.times = 1;
        news.sendTime = sent;
        news.recvTime = received;
        mediaLog->SetState(kind, news);
    }

    void ReplyLater(const QString& number, const QString& serviceNumber)
    {
        // Over the limit a reply is dropped, not put off. A place becomes free when a waiting
        // reply's timer fires.
        if (m_pending >= kMaxPendingReplies)
            return;
        ++m_pending;
        // Copied now, because TellAsking sets both back to 0 as soon as the submit handler
        // returns, long before the timer fires.
        const int connection = m_asking;
        const int32_t userId = m_askingUser;
        Later(m_pace.replyMs, [this, number, serviceNumber, connection, userId] {
            --m_pending;
            inbox::IncomingSms sms;
            sms.msgId = ++m_nextMessageId;
            sms.sendNum = number;
            sms.recvNum = serviceNumber;
            sms.msg = QStringLiteral("收到，谢谢！稍后给您回电。");
            sms.province = Province(number);
            sms.recvTime = Now();
            // Pushed in the fetch's form, which carries the 手机归属地 as the earlier messages do.
            if (connection == 0 || !m_server.PushTo(connection, InboxReply({sms})))
                inbox->Add(sms, userId);
        });
    }

    StandIn& m_server;
    DemoPace m_pace;
    int m_asking = 0;
    int32_t m_askingUser = 0;
    int m_pending = 0;
    int32_t m_nextMessageId = 880000;
};

// Wraps the handler of `code` so that `live` knows which connection asks.
void TellAsking(StandIn& server, const std::shared_ptr<DemoLive>& live, uint32_t code)
{
    // Takes the handler installed at this moment, so this must run after the desk's Install call;
    // without a handler nothing is wrapped. Installing the desk again later would put its own
    // handler in place of the wrapper.
    Handler inner = server.HandlerFor(code);
    if (!inner)
        return;
    server.SetHandler(code, [live, inner](StandIn& s, const Request& request) {
        live->SetAsking(request.connection, int32_t(request.head.UserId));
        QList<Reply> replies = inner(s, request);
        // Cleared so that a submission answered outside a wrapped request is not taken for this
        // connection's; its reply then goes to the inbox queue.
        live->SetAsking(0, 0);
        return replies;
    });
}

// The phone assistant's web page (2070): the enterprise and the user echoed, the address at +8.
void InstallPhoneAssistantLink(StandIn& server)
{
    server.SetHandler(CMD_PHONE_ASSISTANT_LINK, [](StandIn&, const Request& request) {
        const QString address = QStringLiteral("https://www.ostrel.example/phone/?corp=%1").arg(platform::ReadInt32(request.body, 0));
        // Room for the two ids, the address in UTF-16 and a closing zero, which the zero fill
        // supplies.
        QByteArray body(8 + 2 * (address.size() + 1), '\0');
        platform::PutInt32(body, 0, platform::ReadInt32(request.body, 0));
        platform::PutInt32(body, 4, platform::ReadInt32(request.body, 4));
        for (qsizetype i = 0; i < address.size(); ++i) {
            const char16_t c = address.at(i).unicode();
            std::memcpy(body.data() + 8 + 2 * i, &c, sizeof c);
        }
        return QList<Reply>{Reply::Packet(CMD_PHONE_ASSISTANT_LINK, body)};
    });
}

// Gives the scheduled messages and server tasks a few sample rows. Their times are set relative to
// the clock at start, so the scheduled ones always lie one to three days ahead of it.
void FillServerPages(StandIn& server)
{
    const QDateTime now = platform::Clock::Now();
    auto scheduled = std::make_shared<ScheduledSmsTable>();
    scheduled->SetRows({ScheduledSmsTable::Row(3001, QStringLiteral("13800138001"), QStringLiteral("张伟"),
                                               QStringLiteral("张经理您好，明早九点的采购会议请准时参加。"), now.addSecs(-3600),
                                               now.addDays(1)),
                        ScheduledSmsTable::Row(3002, QStringLiteral("13500135008"), QStringLiteral("周杰"),
                                               QStringLiteral("周总，祝您生日快乐！"), now.addSecs(-1800), now.addDays(3))});
    auto tasks = std::make_shared<SmsTaskTable>();
    tasks->SetTasks({SmsTaskTable::Task(4001, 0, 9, 6, QStringLiteral("Admin"), QStringLiteral("春季新品上市，欢迎垂询。"))});
    InstallSmsServerPages(server, scheduled, tasks);

    auto scheduledMms = std::make_shared<ScheduledMmsTable>();
    scheduledMms->SetEntries({ScheduledMmsTable::Entry(5001, QStringLiteral("13900139003"), {}, QStringLiteral("新品图册"),
                                                       now.addSecs(-600), now.addDays(2))});
    auto mmsTasks = std::make_shared<MmsTaskTable>();
    mmsTasks->SetTasks({MmsTaskTable::Task(6001, 0, 9, 4, QStringLiteral("Admin"), QStringLiteral("年会邀请"))});
    InstallServerMmsPages(server, scheduledMms, mmsTasks);
}

// Gives each enterprise two notices, and each of its accounts a bill and a group with two members.
// The desks are filled first and then handed to the server.
void FillEnterprise(StandIn& server, const LoginDirectory& accounts, DemoLive& live)
{
    auto bills = std::make_shared<BillDesk>();
    auto groups = std::make_shared<GroupMsgDesk>();
    const QDateTime now = platform::Clock::Now();
    for (const Enterprise& e : accounts.Enterprises()) {
        bills->AddNotice(e.corpId, MakeNotice(1, now.addDays(-7), 0, 0, {}, QStringLiteral("通知"),
                                              QStringLiteral("欢迎使用演示平台，短信、传真和彩信都可以试发。")));
        bills->AddNotice(e.corpId, MakeNotice(2, now.addDays(-1), 0, 0, {}, QStringLiteral("提醒"),
                                              QStringLiteral("本周六凌晨二点至四点平台例行维护。")));
        selfservice::CorpBill corp;
        corp.detail = 1;
        corp.userSms = -100;
        corp.corpSms = 10000;
        corp.userMms = -100;
        corp.corpMms = 2000;
        corp.validity = kAccountExpiry;
        corp.queryTime = platform::ToSystemTime(now);
        corp.corpName = e.name;
        corp.rows = {{QStringLiteral("短信"), 1280, 11000, 0, 10000}, {QStringLiteral("彩信"), 35, 2000, 0, 2000}};
        for (const LoginAccount& a : e.accounts) {
            if (a.role == 0) {
                // An account with role 0 gets the enterprise's bill, under its own id and under -1
                // for the whole enterprise. Without such an account there is no entry for -1. A
                // further one just writes the same bill again.
                bills->SetBill(e.corpId, -1, {CMD_GET_CORP_BILL, CorpBillBody(corp)});
                bills->SetBill(e.corpId, a.userId, {CMD_GET_CORP_BILL, CorpBillBody(corp)});
            } else {
                selfservice::UserBill user;
                user.userBalance = a.userCredit;
                user.corpBalance = a.enterpriseCredit;
                // The previous balance is 20 above the current one, in step with the 20 in the
                // row: a credit of 500 gives 520 before and 500 now.
                user.previous = a.userCredit + 20;
                user.current = a.userCredit;
                user.rows = {{1, 20, 20}};
                user.smsValidity = kAccountExpiry;
                bills->SetBill(e.corpId, a.userId, {CMD_REPLY_136, UserBillBody(user)});
            }
            auto group = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
            group.CorpID = e.corpId;
            group.UserID = a.userId;
            group.State = 1;
            // Must agree with the size of `members` below.
            group.MemberCount = 2;
            shell::SetWide(group.GroupName, QStringLiteral("销售交流群"));
            shell::SetWide(group.Remark, QStringLiteral("销售部内部讨论"));
            shell::SetWide(group.Creator, a.user);
            group.CreateTime = platform::ToSystemTime(now.addDays(-30));
            // Each entry is zeroed before its fields are set, so that those not filled here are 0
            // or empty.
            std::vector<WLMemberEntry> members(2);
            for (WLMemberEntry& m : members)
                m = platform::ZeroRecord<WLMemberEntry>();
            shell::SetWide(members[0].Name, QStringLiteral("张伟"));
            shell::SetWide(members[0].Mobile, QStringLiteral("13800138001"));
            members[0].State = 1;
            shell::SetWide(members[1].Name, QStringLiteral("李娜"));
            shell::SetWide(members[1].Mobile, QStringLiteral("13900139003"));
            members[1].State = 1;
            groups->AddGroup(e.corpId, a.userId, group, members);
        }
    }
    InstallBills(server, bills);
    InstallGroupMsg(server, groups);
}

// The UserIDs listed in `path`, one a line (none when it is empty or missing).
QSet<int32_t> ReadDelivered(const QString& path)
{
    QSet<int32_t> ids;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ids;
    // Lines that are not numbers are skipped, among them the empty one after the last line break.
    for (const QByteArray& line : file.readAll().split('\n')) {
        bool ok = false;
        const int32_t id = line.trimmed().toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

// Two messages that came in earlier today, queued for each account, to its own
// 特服号. With `deliveredFile` an account gets them once: the fetch that hands them out adds
// its UserID to the file, and an account the file lists gets none.
void QueueEarlierMessages(StandIn& server, const LoginDirectory& accounts, DemoLive& live, const QString& deliveredFile)
{
    const QDateTime now = platform::Clock::Now();
    const QSet<int32_t> delivered = ReadDelivered(deliveredFile);
    // The accounts that still have to be noted in the file. It is shared with the fetch handler
    // below, which outlives this function.
    auto waiting = std::make_shared<QSet<int32_t>>();
    for (const Enterprise& e : accounts.Enterprises()) {
        for (const LoginAccount& a : e.accounts) {
            if (delivered.contains(a.userId))
                continue;
            waiting->insert(a.userId);
            for (const auto& [number, text, minutesAgo] :
                 {std::tuple{QStringLiteral("13800138002"), QStringLiteral("王芳：货已发出，请注意查收。"), 90},
                  std::tuple{QStringLiteral("13600136006"), QStringLiteral("赵磊：服务器升级已完成。"), 30}}) {
                // At 00:20 both ages, 90 and 30 minutes, reach back into yesterday, so both
                // messages are dated 00:00 today.
                inbox::IncomingSms sms;
                // Built from the account and the age, so it is the same on each start: UserID 1005
                // gives 870590 and 870530.
                sms.msgId = 870000 + 100 * (a.userId % 1000) + minutesAgo;
                sms.sendNum = number;
                sms.recvNum = ServiceNumberOf(e, a);
                sms.msg = text;
                sms.province = Province(number);
                // Earlier today, also just after midnight.
                sms.recvTime = platform::ToSystemTime(std::max(now.addSecs(-60 * minutesAgo), QDateTime(now.date(), QTime(0, 0))));
                live.inbox->Add(sms, a.userId);
            }
        }
    }
    // InstallInbox must have run before, as this wraps its handler. With no file, nobody waiting
    // or no handler, the fetch stays unwrapped and the messages already queued are handed out
    // without a note.
    const Handler fetch = server.HandlerFor(CMD_FETCH_INBOX);
    if (deliveredFile.isEmpty() || waiting->isEmpty() || !fetch)
        return;
    server.SetHandler(CMD_FETCH_INBOX, [fetch, waiting, deliveredFile](StandIn& s, const Request& request) {
        QList<Reply> replies = fetch(s, request);
        // The UserID stands at +4; a body too short to hold it counts as 0.
        const int32_t userId = request.body.size() >= 8 ? platform::ReadInt32(request.body, 4) : 0;
        // remove() is true only the first time, so an account is written to the file once per run
        // however often it fetches. The note comes after the fetch has built its replies.
        if (waiting->remove(userId)) {
            QFile file(deliveredFile);
            // Appending keeps the accounts noted in earlier runs. If the file cannot be opened,
            // the replies still go out, but the account gets its messages again at the next start.
            if (file.open(QIODevice::Append | QIODevice::Text))
                file.write(QByteArray::number(userId) + '\n');
        }
        return replies;
    });
}

}  // namespace

// The order matters: desks are installed before their handlers are wrapped, and the inbox before
// the earlier messages are queued. Without accounts the submissions, logs and server pages still
// work.
void InstallDemoPlatform(StandIn& server, std::shared_ptr<const LoginDirectory> accounts, const QString& deliveredFile,
                         DemoPace pace)
{
    // Held by the callbacks and wrapped handlers below, which keep it alive after this function
    // returns.
    auto live = std::make_shared<DemoLive>(server, pace);

    auto sms = std::make_shared<SmsSubmitScript>();
    sms->SetOnAnswer([live](const QString& number, const SubmitAnswer& answer, int row) {
        live->SmsAnswered(number, answer, row);
    });
    InstallSmsSubmit(server, sms);
    InstallSendLog(server, live->sendLog);
    InstallInbox(server, live->inbox);

    auto fax = std::make_shared<FaxDesk>();
    fax->SetOnAnswer([live](const QString& number, const FaxAnswer& answer) {
        live->MediaAnswered(FaxMmsLogDesk::Kind::Fax, number, answer.result, answer.sendId);
    });
    InstallFaxSubmit(server, fax);
    auto mms = std::make_shared<MmsDesk>();
    mms->SetOnAnswer([live](const QString& number, const MmsAnswer& answer) {
        live->MediaAnswered(FaxMmsLogDesk::Kind::Mms, number, answer.result, answer.sendId);
    });
    InstallMmsSubmit(server, mms);
    InstallFaxMmsLogs(server, live->mediaLog);

    // Only the SMS submissions need the asking connection, as fax and MMS bring no replies.
    for (uint32_t code : {CMD_SUBMIT_SMS_BATCH, CMD_SUBMIT_SMS})
        TellAsking(server, live, code);

    InstallPhoneAssistantLink(server);
    FillServerPages(server);
    if (!accounts)
        return;
    // Each account's messages go out from its own 特服号, and its replies come back to it.
    const auto numbers = [accounts](int32_t userId) {
        const LoginDirectory::Match m = accounts->FindUser(userId);
        return m.account ? ServiceNumberOf(*m.enterprise, *m.account) : QString();
    };
    // An unknown user gives an empty number. The lambda holds the directory itself, so it stays
    // valid for later submissions.
    sms->SetSendNumbers(numbers);
    mms->SetSendNumbers(numbers);
    FillEnterprise(server, *accounts, *live);
    QueueEarlierMessages(server, *accounts, *live, deliveredFile);
    // The enterprise's MMS balance as the bill gives it; each account's own is its allowance.
    auto self = std::make_shared<SelfServiceDesk>(accounts);
    for (const Enterprise& e : accounts->Enterprises()) {
        for (const LoginAccount& a : e.accounts) {
            // Find gives the account by value, so the changed balance takes effect only through
            // SetAccount. Accounts the desk does not know are skipped.
            if (std::optional<SelfServiceDesk::Account> account = self->Find(a.userId)) {
                account->corpMmsBalance = 2000;
                self->SetAccount(*account);
            }
        }
    }
    InstallSelfService(server, self);
}

}  // namespace standin
