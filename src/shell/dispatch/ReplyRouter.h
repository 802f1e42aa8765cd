#pragma once
// Routing of the server's replies to the object that owns their command code.
//
// The routing is fixed data: every code maps to one owner slot (the main frame, the function
// tree, a send list or a page), and the slot decides what its handler gets:
//   - Head:  the received packet (code, head and body);
//   - Block: the 264-byte reply block {code, body length} and the body.
// Codes 51, 82 and 147 choose their owner by the page the page host shows (and 147 also by
// the main frame's channel-change flag). Owners register one handler for their slot when
// they are created; a code whose owner has registered nothing, and every code not in the
// table, is logged and dropped. A handler reads the packet and copies what it keeps: the
// packet belongs to the caller of Route, which frees it after Route returns.
#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <optional>

struct _Socket_Head;

namespace dispatch {

enum class ReplyKind { Head, Block };

// Who receives a code; named after the handler that takes it.
enum class ReplyOwner {
    MainFrame,            // CMainFrame::OnServerReply
    MainFrameService,     // CMainFrame::OnServiceReply
    ChannelChoice,        // CFTDSet::OnChannelReply (147 on page 36)
    ChannelBindings,      // CFTDSet::OnServerReply
    SmsLog,               // CFSmsLog::OnServerReply
    PublicBook,           // CFGAddress2::OnServerReply
    PersonalBookRegion,   // CFPAddress::OnRegionReply
    Accounts,             // CFGAddress::OnServerReply
    TreeGroups,           // the function tree's group reply handler
    TreeQuota,            // the function tree's quota reply handler
    SmsQueryLog,          // CFSmsQueryLog::OnServerReply
    UserBill,             // CFBill::OnUserBillReply
    CorpBill,             // CFBill::OnCorpBillReply
    Inbox,                // CFSmsJS::OnServerReply
    MailSms,              // CFSmsEmail::OnServerReply
    CalendarDelete,       // CFCalendar::OnDeleteReply
    Calendar,             // CFCalendar::OnServerReply
    SpSubscribe,          // CFSmsSP::OnServerReply
    QueryServiceForm,     // CFSmsQuery_SQ::OnServerReply (82 on page 29)
    AwordServiceForm,     // CFSmsAword_SQ::OnServerReply (82 on page 30)
    RegisterServiceForm,  // CFSmsRegister_SQ::OnServerReply (82 on page 31)
    MemberRegistration,   // CFLMR::OnServerReply (82 on any other page)
    ScheduledSms,         // CFSmsDS::OnServerReply
    ScheduledSmsFind,     // CFSmsDS::OnFindReply
    SmsSubmit,            // DLG_Send::OnSubmitReply
    SmsSendList,          // DLG_Send::OnServerReply
    SmsTasks,             // CFSmsTask::OnServerReply
    QueryCommands,        // CFQuery::OnServerReply
    QueryAuth,            // CFQueryFilt::OnServerReply
    MemberMobiles,        // CFLMRMobile::OnServerReply
    ReminderLog,          // CFCJLog::OnServerReply
    Notices,              // CFMsg::OnServerReply
    FaxSendList,          // DLG_SendFax::OnServerReply
    FaxLog,               // CFFaxLog::OnServerReply
    MmsSendList,          // DLG_SendMms::OnServerReply
    MmsLog,               // CFMmsLog::OnServerReply
    MmsTasks,             // CFMmsTask::OnServerReply
    ScheduledMms,         // CFMmsDS::OnServerReply
    NumberFiles,          // CFPLFile::OnServerReply
    CallLog,              // CFUBoxLog::OnServerReply
    ChatGroups,           // CFWLBox_Group::OnServerReply
    ChatLog,              // CFWLBox_Log::OnServerReply
    Count
};

ReplyKind KindOf(ReplyOwner owner);
const char* NameOf(ReplyOwner owner);

// The block that Block handlers get: zero-filled, code and body length first.
struct ReplyBlock {
    int32_t Code = 0;
    int32_t BodyLength = 0;
    uint8_t Reserved[256] = {};
};
static_assert(sizeof(ReplyBlock) == 264);

// A received packet as the dispatcher hands it on. `head` may be null for packets built
// without one (tests); `body` is the plain body.
struct Reply {
    uint32_t code = 0;
    const _Socket_Head* head = nullptr;
    QByteArrayView body;
};

using HeadHandler = std::function<void(const Reply& reply)>;
using BlockHandler = std::function<void(const ReplyBlock& block, QByteArrayView body)>;

// What decides the owner of the page-dependent codes.
struct RouteState {
    int currentPage = -1;       // the page the page host shows, -1 none
    int channelChanging = 0;    // the main frame's channel-change flag
};

// The owner of `code` in the given state; nothing for codes nobody takes (keep-alive 100,
// 51 and 82 rules that match no page, unknown codes).
std::optional<ReplyOwner> OwnerOf(uint32_t code, const RouteState& state);

class ReplyRouter {
public:
    ReplyRouter();
    ~ReplyRouter();
    ReplyRouter(const ReplyRouter&) = delete;
    ReplyRouter& operator=(const ReplyRouter&) = delete;

    // One handler per owner; a later registration replaces the earlier one. Returns false
    // (and registers nothing) when the owner's kind is the other one.
    bool Register(ReplyOwner owner, HeadHandler handler);
    bool Register(ReplyOwner owner, BlockHandler handler);
    void Unregister(ReplyOwner owner);
    bool IsRegistered(ReplyOwner owner) const;

    // Hands the packet to its owner's handler, chosen with the page the page host shows and
    // the main frame's channel-change flag. Afterwards, for a reply routed to the main
    // frame's OnServerReply and for every reply 147, the flag is set to 0 (handlers may change
    // it while they run). Returns the owner that handled it, or nothing when it was dropped.
    std::optional<ReplyOwner> Route(const Reply& reply, int currentPage, int& channelChanging);

private:
    struct Slot {
        HeadHandler head;
        BlockHandler block;
    };
    Slot m_slots[static_cast<int>(ReplyOwner::Count)];
};

}  // namespace dispatch
