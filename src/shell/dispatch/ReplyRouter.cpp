/*
 * Finds the owner of a server reply by its code and runs the handler registered for that owner.
 * OwnerOf settles three codes by page and flag and looks the rest up in a table of ranges. Route
 * then takes the owner's slot, calls it in the form its kind demands and finally clears the
 * channel-change flag where due. Owners must have registered before their replies arrive, or those
 * are dropped.
 */
#include "shell/dispatch/ReplyRouter.h"

#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcDispatch, "pravlen.dispatch")

namespace dispatch {
namespace {

struct OwnerInfo {
    ReplyKind kind;
    const char* name;
};

// Indexed by the value of ReplyOwner, so the rows must stand in the enum's order. A new owner
// needs its row at the same position in both lists.
constexpr OwnerInfo kOwners[] = {
    {ReplyKind::Head, "CMainFrame::OnServerReply"},
    {ReplyKind::Block, "CMainFrame::OnServiceReply"},
    {ReplyKind::Head, "CFTDSet::OnChannelReply"},
    {ReplyKind::Block, "CFTDSet::OnServerReply"},
    {ReplyKind::Head, "CFSmsLog::OnServerReply"},
    {ReplyKind::Head, "CFGAddress2::OnServerReply"},
    {ReplyKind::Block, "CFPAddress::OnRegionReply"},
    {ReplyKind::Head, "CFGAddress::OnServerReply"},
    {ReplyKind::Head, "CFuncView group replies"},
    {ReplyKind::Block, "CFuncView quota reply"},
    {ReplyKind::Head, "CFSmsQueryLog::OnServerReply"},
    {ReplyKind::Head, "CFBill::OnUserBillReply"},
    {ReplyKind::Block, "CFBill::OnCorpBillReply"},
    {ReplyKind::Head, "CFSmsJS::OnServerReply"},
    {ReplyKind::Head, "CFSmsEmail::OnServerReply"},
    {ReplyKind::Head, "CFCalendar::OnDeleteReply"},
    {ReplyKind::Block, "CFCalendar::OnServerReply"},
    {ReplyKind::Head, "CFSmsSP::OnServerReply"},
    {ReplyKind::Head, "CFSmsQuery_SQ::OnServerReply"},
    {ReplyKind::Head, "CFSmsAword_SQ::OnServerReply"},
    {ReplyKind::Head, "CFSmsRegister_SQ::OnServerReply"},
    {ReplyKind::Head, "CFLMR::OnServerReply"},
    {ReplyKind::Head, "CFSmsDS::OnServerReply"},
    {ReplyKind::Block, "CFSmsDS::OnFindReply"},
    {ReplyKind::Head, "DLG_Send::OnSubmitReply"},
    {ReplyKind::Block, "DLG_Send::OnServerReply"},
    {ReplyKind::Block, "CFSmsTask::OnServerReply"},
    {ReplyKind::Head, "CFQuery::OnServerReply"},
    {ReplyKind::Head, "CFQueryFilt::OnServerReply"},
    {ReplyKind::Head, "CFLMRMobile::OnServerReply"},
    {ReplyKind::Head, "CFCJLog::OnServerReply"},
    {ReplyKind::Head, "CFMsg::OnServerReply"},
    {ReplyKind::Block, "DLG_SendFax::OnServerReply"},
    {ReplyKind::Block, "CFFaxLog::OnServerReply"},
    {ReplyKind::Block, "DLG_SendMms::OnServerReply"},
    {ReplyKind::Block, "CFMmsLog::OnServerReply"},
    {ReplyKind::Block, "CFMmsTask::OnServerReply"},
    {ReplyKind::Block, "CFMmsDS::OnServerReply"},
    {ReplyKind::Block, "CFPLFile::OnServerReply"},
    {ReplyKind::Block, "CFUBoxLog::OnServerReply"},
    {ReplyKind::Block, "CFWLBox_Group::OnServerReply"},
    {ReplyKind::Block, "CFWLBox_Log::OnServerReply"},
};
// Compares the counts only: two swapped rows would still compile and give both owners the wrong
// kind or name.
static_assert(std::size(kOwners) == static_cast<size_t>(ReplyOwner::Count));

// Codes with a fixed owner: first..last inclusive.
struct Route {
    uint32_t first;
    uint32_t last;
    ReplyOwner owner;
};

using O = ReplyOwner;
// Scanned from the top, and the first match wins. The ranges do not overlap, so their order is
// free; keep it that way when adding codes. Entries for 51, 82 or 147 would have no effect,
// because OwnerOf answers those before it reaches the table.
constexpr Route kRoutes[] = {
    // The main frame's own session, account and update replies.
    {2, 2, O::MainFrame}, {28, 28, O::MainFrame}, {30, 30, O::MainFrame}, {37, 39, O::MainFrame},
    {65, 65, O::MainFrame}, {70, 71, O::MainFrame}, {81, 81, O::MainFrame}, {83, 83, O::MainFrame},
    {91, 91, O::MainFrame}, {102, 103, O::MainFrame}, {123, 125, O::MainFrame}, {127, 127, O::MainFrame},
    {146, 146, O::MainFrame}, {235, 235, O::MainFrame}, {239, 239, O::MainFrame}, {255, 255, O::MainFrame},
    {2095, 2095, O::MainFrame},
    {24, 24, O::SmsLog},
    {29, 29, O::PublicBook}, {43, 45, O::PublicBook}, {49, 49, O::PublicBook}, {2096, 2097, O::PublicBook},
    {31, 34, O::Accounts}, {135, 135, O::Accounts},
    {35, 36, O::TreeGroups}, {46, 47, O::TreeGroups},
    {52, 52, O::UserBill}, {90, 90, O::UserBill}, {136, 136, O::UserBill},
    {53, 53, O::Inbox}, {99, 99, O::Inbox},
    {54, 60, O::MailSms}, {77, 77, O::MailSms},
    {61, 64, O::CalendarDelete},
    {67, 69, O::SpSubscribe}, {74, 74, O::SpSubscribe}, {89, 89, O::SpSubscribe}, {189, 189, O::SpSubscribe},
    {97, 98, O::ScheduledSms},
    {101, 101, O::SmsSubmit},
    {114, 117, O::QueryCommands},
    {118, 118, O::SmsQueryLog},
    {119, 122, O::QueryAuth},
    {131, 134, O::MemberMobiles},
    {237, 237, O::ReminderLog},
    {238, 238, O::Notices},
    // Replies handed on as a 264-byte block and the body.
    {2005, 2005, O::MainFrameService}, {2007, 2007, O::MainFrameService}, {2010, 2011, O::MainFrameService},
    {2014, 2014, O::MainFrameService}, {2070, 2070, O::MainFrameService}, {2072, 2073, O::MainFrameService},
    {2079, 2080, O::MainFrameService}, {2082, 2083, O::MainFrameService}, {2118, 2120, O::MainFrameService},
    {2015, 2018, O::ChannelBindings},
    {2021, 2023, O::FaxSendList},
    {2024, 2024, O::FaxLog},
    {2026, 2028, O::MmsSendList}, {2066, 2066, O::MmsSendList},
    {2029, 2029, O::MmsLog},
    {2041, 2043, O::Calendar},
    {2058, 2061, O::NumberFiles},
    {2062, 2062, O::SmsSendList}, {2109, 2109, O::SmsSendList},
    {2063, 2065, O::SmsTasks},
    {2067, 2069, O::MmsTasks},
    {2074, 2076, O::CallLog}, {2078, 2078, O::CallLog}, {2084, 2084, O::CallLog},
    {2088, 2088, O::CorpBill},
    {2092, 2093, O::ScheduledMms},
    {2102, 2108, O::ChatGroups},
    {2111, 2113, O::ChatLog},
    {2123, 2123, O::ScheduledSmsFind},
    {2133, 2133, O::PersonalBookRegion},
    {2151, 2151, O::TreeQuota},
};

constexpr uint32_t kStatusRefresh = 51;
constexpr uint32_t kServiceApplication = 82;
constexpr uint32_t kChannel = 147;
constexpr int kChannelPage = 36;

}  // namespace

// Indexes without a range check: ReplyOwner::Count would read past the table, so callers must rule
// it out first, as Register and IsRegistered do.
ReplyKind KindOf(ReplyOwner owner)
{
    return kOwners[static_cast<int>(owner)].kind;
}

const char* NameOf(ReplyOwner owner)
{
    return kOwners[static_cast<int>(owner)].name;
}

// Depends on its arguments alone and changes nothing, so it can be asked about any page without a
// router.
std::optional<ReplyOwner> OwnerOf(uint32_t code, const RouteState& state)
{
    const int page = state.currentPage;
    switch (code) {
    // On page 24 code 51 goes to SmsQueryLog; on page 5 it has no owner.
    case kStatusRefresh:
        if (page == 19 || page == 20)
            return O::SmsLog;
        if (page == 24 || page == 25)
            return O::SmsQueryLog;
        return std::nullopt;
    // Unlike 51, this code has an owner on every page: page 30 gives AwordServiceForm, page 5 or
    // -1 gives MemberRegistration.
    case kServiceApplication:
        switch (page) {
        case 29: return O::QueryServiceForm;
        case 30: return O::AwordServiceForm;
        case 31: return O::RegisterServiceForm;
        default: return O::MemberRegistration;
        }
    // Both conditions must hold for the page to get the reply. With page 36 showing and the flag
    // at 1, the main frame gets it.
    case kChannel:
        if (page == kChannelPage && state.channelChanging == 0)
            return O::ChannelChoice;
        return O::MainFrame;
    default:
        break;
    }
    // Both ends count: code 38 lies in {37, 39} and goes to MainFrame, while 40 matches no range.
    for (const auto& route : kRoutes) {
        if (code >= route.first && code <= route.last)
            return route.owner;
    }
    return std::nullopt;
}

ReplyRouter::ReplyRouter() = default;
ReplyRouter::~ReplyRouter() = default;

// The range test must come first, since KindOf would index past its table for Count. An empty
// handler is accepted and returns true, but IsRegistered then says false and Route drops the
// replies.
bool ReplyRouter::Register(ReplyOwner owner, HeadHandler handler)
{
    if (owner >= ReplyOwner::Count || KindOf(owner) != ReplyKind::Head)
        return false;
    m_slots[static_cast<int>(owner)].head = std::move(handler);
    return true;
}

bool ReplyRouter::Register(ReplyOwner owner, BlockHandler handler)
{
    if (owner >= ReplyOwner::Count || KindOf(owner) != ReplyKind::Block)
        return false;
    m_slots[static_cast<int>(owner)].block = std::move(handler);
    return true;
}

// Clears both handlers, so the owner's kind does not matter here. Unregistering an owner that has
// no handler changes nothing.
void ReplyRouter::Unregister(ReplyOwner owner)
{
    if (owner < ReplyOwner::Count)
        m_slots[static_cast<int>(owner)] = Slot{};
}

bool ReplyRouter::IsRegistered(ReplyOwner owner) const
{
    if (owner >= ReplyOwner::Count)
        return false;
    const Slot& slot = m_slots[static_cast<int>(owner)];
    return KindOf(owner) == ReplyKind::Head ? bool(slot.head) : bool(slot.block);
}

// The owner is chosen from the flag's value before the handler runs. Say a 147 arrives on page 36
// with the flag at 1: the main frame handles it and the flag drops to 0, so another 147 on that
// page goes to ChannelChoice unless the flag is set again in between.
std::optional<ReplyOwner> ReplyRouter::Route(const Reply& reply, int currentPage, int& channelChanging)
{
    const std::optional<ReplyOwner> owner = OwnerOf(reply.code, RouteState{currentPage, channelChanging});
    std::optional<ReplyOwner> handledBy;
    if (!owner) {
        // Keep-alive replies have no owner by design, so they are dropped without filling the log.
        if (reply.code != 100)
            qCInfo(lcDispatch, "reply %u (%lld bytes) has no receiver on page %d; dropped", reply.code,
                   static_cast<long long>(reply.body.size()), currentPage);
    } else {
        // Copy the handler: it may register or unregister owners while it runs.
        const Slot slot = m_slots[static_cast<int>(*owner)];
        if (KindOf(*owner) == ReplyKind::Head && slot.head) {
            slot.head(reply);
            handledBy = owner;
        } else if (KindOf(*owner) == ReplyKind::Block && slot.block) {
            ReplyBlock block;
            block.Code = static_cast<int32_t>(reply.code);
            block.BodyLength = static_cast<int32_t>(reply.body.size());
            slot.block(block, reply.body);
            handledBy = owner;
        } else {
            qCInfo(lcDispatch, "reply %u for %s: nobody registered; dropped", reply.code, NameOf(*owner));
        }
    }
    // Done after the handler, so a value the handler gave the flag is overwritten. It also happens
    // when nobody was registered and the reply was dropped.
    if (owner == ReplyOwner::MainFrame || reply.code == kChannel)
        channelChanging = 0;
    return handledBy;
}

}  // namespace dispatch
