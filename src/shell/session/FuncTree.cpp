/*
 * Decides which fixed nodes of the function tree an account sees and what each one does when
 * selected, without touching a widget. BuildNodeTable filters a static table by rights and company
 * flags, and ActionOf turns a node into a page, a child to select or a book to show. A group of
 * small lookups ties each book kind to its root node, right, table, page and command. The last
 * functions list the SMS-log backups as node texts and turn such a text back into a file path.
 * Apart from reading the backup folder, results depend on the arguments and on constants.
 */
#include "shell/session/FuncTree.h"

#include "foundation/localdata/LocalFiles.h"
#include "platform/DataFolder.h"
#include "shell/login/Rights.h"

#include <QDir>
#include <QFileInfo>

namespace session {
namespace {

// Used as an anyOf group, so either of the two bits is enough to show the sending nodes. The same
// holds for kReceive.
constexpr uint32_t kSend = UserRights::RIGHT_SEND_ACCOUNTS | UserRights::RIGHT_SEND;
constexpr uint32_t kReceive = UserRights::RIGHT_RECEIVE | UserRights::RIGHT_RECEIVE_FORWARD;

// When a node is present: every right of `allOf` plus at least one of each non-zero
// `anyOf` group, and every company flag of `flags`.
struct Condition {
    uint32_t anyOf = 0;
    uint32_t allOf = 0;
    uint32_t flags = 0;
};

struct FixedNode {
    Node id;
    Node parent;
    const char16_t* text;
    int image;
    Condition when;
};

// With all three masks zero, every test in Holds passes, whatever the account has.
constexpr Condition kAlways{};
constexpr Condition kSendOnly{kSend, 0, 0};
constexpr Condition kReceiveOnly{kReceive, 0, 0};
// Needs RIGHT_TASKS and, besides it, at least one of the two sending rights.
constexpr Condition kSendTasks{kSend, UserRights::RIGHT_TASKS, 0};
constexpr Condition kSmsQuery{0, 0, CompanyFlags::COMPANY_SMS_QUERY};

// The order here is the insertion order, and a parent must stand before its children because
// BuildNodeTable looks only at nodes already accepted. Pictures run up to 54, the last index that
// kTreeImageCount (55) allows; 0 and 1 are left to the group nodes. A node added here also needs a
// case in ActionOf.
const FixedNode kFixedNodes[] = {
    {Node::Accounts, Node::None, u"帐号管理", 27, {0, UserRights::RIGHT_ACCOUNTS, 0}},
    {Node::PublicBook, Node::None, u"公用通讯录", 2, {0, UserRights::RIGHT_PUBLIC_BOOK, 0}},
    {Node::PersonalBook, Node::None, u"私人通讯录", 28, {0, UserRights::RIGHT_PERSONAL_BOOK, 0}},
    {Node::NumberFiles, Node::None, u"号码文件", 24, {0, UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_TASKS, 0}},

    {Node::SmsBox, Node::None, u"短信箱", 15, kAlways},
    {Node::SmsTask, Node::SmsBox, u"短信任务", 25, kSendTasks},
    {Node::SmsUnsent, Node::SmsBox, u"未发短信", 7, kSendOnly},
    {Node::SmsScheduled, Node::SmsBox, u"定时短信", 26, kSendOnly},
    {Node::SmsSent, Node::SmsBox, u"已发短信", 8, kSendOnly},
    {Node::SmsSentToday, Node::SmsSent, u"当天记录", 46, kSendOnly},
    {Node::SmsSentAll, Node::SmsSent, u"全部记录", 47, kSendOnly},
    {Node::SmsReceived, Node::SmsBox, u"接收短信", 9, kReceiveOnly},
    {Node::SmsReceivedToday, Node::SmsReceived, u"当天记录", 48, kReceiveOnly},
    {Node::SmsReceivedAll, Node::SmsReceived, u"全部记录", 49, kReceiveOnly},

    {Node::MmsBox, Node::None, u"彩信箱", 31, kAlways},
    {Node::MmsTask, Node::MmsBox, u"彩信任务", 45, kSendTasks},
    {Node::MmsUnsent, Node::MmsBox, u"未发彩信", 34, kSendOnly},
    {Node::MmsScheduled, Node::MmsBox, u"定时彩信", 35, kSendOnly},
    {Node::MmsSent, Node::MmsBox, u"已发彩信", 36, kSendOnly},
    {Node::MmsSentToday, Node::MmsSent, u"当天记录", 46, kSendOnly},
    {Node::MmsSentAll, Node::MmsSent, u"全部记录", 47, kSendOnly},
    {Node::MmsReceived, Node::MmsBox, u"接收彩信", 37, kReceiveOnly},
    {Node::MmsReceivedToday, Node::MmsReceived, u"当天记录", 48, kReceiveOnly},
    {Node::MmsReceivedAll, Node::MmsReceived, u"全部记录", 49, kReceiveOnly},

    {Node::WeloBox, Node::None, u"Welo箱", 15, kAlways},
    {Node::WeloGroups, Node::WeloBox, u"群组管理", 51, {kSend, UserRights::RIGHT_PUBLIC_BOOK, 0}},
    {Node::WeloLog, Node::WeloBox, u"Welo日志", 52, kSendOnly},
    {Node::WeloLogToday, Node::WeloLog, u"当天记录", 53, kSendOnly},
    {Node::WeloLogAll, Node::WeloLog, u"全部记录", 54, kSendOnly},

    {Node::FaxBox, Node::None, u"传真箱", 15, kAlways},
    {Node::FaxUnsent, Node::FaxBox, u"未发传真", 7, kSendOnly},
    {Node::FaxScheduled, Node::FaxBox, u"定时传真", 7, kSendOnly},
    {Node::FaxSent, Node::FaxBox, u"已发传真", 8, kSendOnly},
    {Node::FaxSentToday, Node::FaxSent, u"当天记录", 8, kSendOnly},
    {Node::FaxSentAll, Node::FaxSent, u"全部记录", 8, kSendOnly},
    {Node::FaxReceived, Node::FaxBox, u"接收传真", 9, kReceiveOnly},
    {Node::FaxReceivedToday, Node::FaxReceived, u"当天记录", 9, kReceiveOnly},
    {Node::FaxReceivedAll, Node::FaxReceived, u"全部记录", 9, kReceiveOnly},

    {Node::Extensions, Node::None, u"扩展应用", 14, kAlways},
    {Node::MailSms, Node::Extensions, u"短信邮差", 3, {0, UserRights::RIGHT_MAIL_SMS, 0}},
    {Node::Reminders, Node::Extensions, u"日程提醒", 4, {0, UserRights::RIGHT_REMINDERS, 0}},
    {Node::SpSms, Node::Extensions, u"实用短信", 5, {0, UserRights::RIGHT_SP_SUBSCRIBE, 0}},
    {Node::Blacklist, Node::Extensions, u"本地黑名单", 22, kAlways},
    {Node::ChannelBinding, Node::Extensions, u"通道绑定", 23, {0, 0, CompanyFlags::COMPANY_CHANNEL_BINDING}},

    {Node::MobileBusiness, Node::None, u"移动商务", 19, kAlways},
    {Node::SmsQuerySystem, Node::MobileBusiness, u"短信查询系统", 16, kAlways},
    {Node::QueryCommands, Node::SmsQuerySystem, u"设置查询指令", 38, kSmsQuery},
    {Node::QueryAuth, Node::SmsQuerySystem, u"设置鉴权条件", 18, kSmsQuery},
    {Node::QueryLog, Node::SmsQuerySystem, u"短信查询日志", 17, kSmsQuery},
    {Node::QueryLogToday, Node::QueryLog, u"当天记录", 39, kSmsQuery},
    {Node::QueryLogAll, Node::QueryLog, u"全部记录", 40, kSmsQuery},
    {Node::SmsRegister, Node::MobileBusiness, u"短信注册系统", 20, kAlways},
    {Node::SmsLottery, Node::MobileBusiness, u"短信抽奖系统", 21, kAlways},

    {Node::InfoQuery, Node::None, u"信息查询", 41, kAlways},
    {Node::Bill, Node::InfoQuery, u"帐单查询", 10, kSendOnly},
    {Node::SmsLog, Node::InfoQuery, u"短信日志", 42, kSendOnly},
    {Node::SmsLogToday, Node::SmsLog, u"当天记录", 29, kSendOnly},
    {Node::SmsLogAll, Node::SmsLog, u"全部记录", 30, kSendOnly},
    {Node::MmsLog, Node::InfoQuery, u"彩信日志", 43, kSendOnly},
    {Node::MmsLogToday, Node::MmsLog, u"当天记录", 32, kSendOnly},
    {Node::MmsLogAll, Node::MmsLog, u"全部记录", 33, kSendOnly},
    {Node::CallLog, Node::InfoQuery, u"通话日志", 44, kSendOnly},
    {Node::FaxLog, Node::InfoQuery, u"传真日志", 11, kSendOnly},
    {Node::FaxLogToday, Node::FaxLog, u"当天记录", 11, kSendOnly},
    {Node::FaxLogAll, Node::FaxLog, u"全部记录", 11, kSendOnly},
    {Node::Notices, Node::InfoQuery, u"通告信息", 13, kAlways},
};

// A zero mask places no demand. For example, with anyOf 6, allOf 8 and flags 0, rights 10 pass (10
// & 6 is 2, 10 & 8 is 8), rights 2 fail on allOf and rights 8 fail on anyOf.
bool Holds(const Condition& c, uint32_t rights, uint32_t flags)
{
    if (c.anyOf && !(rights & c.anyOf))
        return false;
    if ((rights & c.allOf) != c.allOf)
        return false;
    return (flags & c.flags) == c.flags;
}

// Leaves child and book at their defaults, Node::None and BOOK_NONE.
NodeAction Show(int page)
{
    NodeAction a;
    a.kind = NodeAction::ShowPage;
    a.page = page;
    return a;
}

// The page must be the one the child itself shows, since the header has the child show its page
// first and this page after it.
NodeAction Select(Node child, int page)
{
    NodeAction a;
    a.kind = NodeAction::SelectChild;
    a.child = child;
    a.page = page;
    return a;
}

// The page comes from PageOfBook, so a book's page number is kept in one place; an unknown book
// would give -1.
NodeAction Book(int book)
{
    NodeAction a;
    a.kind = NodeAction::ShowBook;
    a.book = book;
    a.page = PageOfBook(book);
    return a;
}

// LogBackupNodeTexts and LogBackupPath share these three strings. They must stay in step, or a
// node text no longer leads back to its file.
const QString kBackupNodePrefix = QStringLiteral("备份_");
const QString kBackupFilePrefix = QStringLiteral("SmsLog_");
const QString kBackupFileSuffix = QStringLiteral(".bak");

}  // namespace

// Walks the table once and keeps the accepted ids in `present` for the parent test. The result
// holds no node whose parent is left out, so it can be inserted from front to back.
std::vector<NodeSpec> BuildNodeTable(uint32_t rights, uint32_t companyFlags)
{
    std::vector<NodeSpec> nodes;
    std::vector<Node> present;
    for (const FixedNode& fixed : kFixedNodes) {
        if (!Holds(fixed.when, rights, companyFlags))
            continue;
        // A rejected parent takes its whole branch with it: if QueryLog were left out,
        // QueryLogToday and QueryLogAll would be skipped even if their own conditions held.
        if (fixed.parent != Node::None
            && std::find(present.begin(), present.end(), fixed.parent) == present.end())
            continue;
        present.push_back(fixed.id);
        // Fixed nodes use one picture for both states, unlike group nodes, which have a separate
        // selected picture.
        nodes.push_back({fixed.id, fixed.parent, QString::fromUtf16(fixed.text), fixed.image, fixed.image});
    }
    return nodes;
}

// Both parts are needed: id 5 with name "A" gives "公用通讯录(A)", while id 0 or an empty name gives
// the plain text.
QString PublicBookText(int rootUserId, const QString& rootName)
{
    if (rootUserId > 0 && !rootName.isEmpty())
        return QStringLiteral("公用通讯录(%1)").arg(rootName);
    return QStringLiteral("公用通讯录");
}

// Depends on the node and the company flags, not on the user's rights. The child named by a
// SelectChild result may therefore be one that BuildNodeTable left out for this account, for
// instance SmsUnsent under the unconditional SmsBox. In every Select below, the page equals the
// Show page of the named child, so change the two together.
NodeAction ActionOf(Node node, uint32_t companyFlags)
{
    switch (node) {
    // Book roots share one action kind and differ in `book` and in the page looked up for it.
    case Node::Accounts: return Book(BOOK_ACCOUNTS);
    case Node::PublicBook: return Book(BOOK_PUBLIC);
    case Node::PersonalBook: return Book(BOOK_PERSONAL);
    case Node::DealerBook: return Book(BOOK_DEALER);
    case Node::OwnerBook: return Book(BOOK_OWNER);
    case Node::MemberBook: return Book(BOOK_MEMBER);
    case Node::NumberFiles: return Show(62);

    case Node::SmsBox: return Select(Node::SmsUnsent, 7);
    case Node::SmsTask: return Show(63);
    case Node::SmsUnsent: return Show(7);
    case Node::SmsScheduled: return Show(21);
    case Node::SmsSent: return Select(Node::SmsSentToday, 15);
    case Node::SmsSentToday: return Show(15);
    case Node::SmsSentAll: return Show(16);
    case Node::SmsReceived: return Select(Node::SmsReceivedToday, 17);
    case Node::SmsReceivedToday: return Show(17);
    case Node::SmsReceivedAll: return Show(18);

    case Node::MmsBox: return Select(Node::MmsUnsent, 50);
    case Node::MmsTask: return Show(64);
    case Node::MmsUnsent: return Show(50);
    case Node::MmsScheduled: return Show(51);
    case Node::MmsSent: return Select(Node::MmsSentToday, 54);
    case Node::MmsSentToday: return Show(54);
    case Node::MmsSentAll: return Show(55);
    case Node::MmsReceived: return Select(Node::MmsReceivedToday, 56);
    case Node::MmsReceivedToday: return Show(56);
    case Node::MmsReceivedAll: return Show(57);

    case Node::WeloBox: return Select(Node::WeloGroups, 65);
    case Node::WeloGroups: return Show(65);
    case Node::WeloLog: return Select(Node::WeloLogToday, 66);
    case Node::WeloLogToday: return Show(66);
    case Node::WeloLogAll: return Show(67);

    case Node::FaxBox: return Select(Node::FaxUnsent, 37);
    case Node::FaxUnsent: return Show(37);
    case Node::FaxScheduled: return Show(38);
    case Node::FaxSent: return Select(Node::FaxSentToday, 41);
    case Node::FaxSentToday: return Show(41);
    case Node::FaxSentAll: return Show(42);
    case Node::FaxReceived: return Select(Node::FaxReceivedToday, 43);
    case Node::FaxReceivedToday: return Show(43);
    case Node::FaxReceivedAll: return Show(44);

    case Node::Extensions: return Select(Node::MailSms, 4);
    case Node::MailSms: return Show(4);
    case Node::Reminders: return Show(5);
    case Node::SpSms: return Show(6);
    case Node::Blacklist: return Show(35);
    case Node::ChannelBinding: return Show(36);

    // Passes the decision on to SmsQuerySystem, whose page depends on the company flags. With
    // COMPANY_SMS_QUERY the chain ends at QueryCommands and page 23, without it at page 29.
    case Node::MobileBusiness: {
        NodeAction a;
        a.kind = NodeAction::ActAsChild;
        a.child = Node::SmsQuerySystem;
        return a;
    }
    case Node::SmsQuerySystem:
        // The query nodes are in the table only with this flag. Without it there is no child to
        // select, so the node shows page 29 itself.
        return (companyFlags & CompanyFlags::COMPANY_SMS_QUERY) ? Select(Node::QueryCommands, 23) : Show(29);
    case Node::QueryCommands: return Show(23);
    case Node::QueryAuth: return Show(26);
    case Node::QueryLog: return Select(Node::QueryLogToday, 24);
    case Node::QueryLogToday: return Show(24);
    case Node::QueryLogAll: return Show(25);
    // The node is present for every account; the flag only picks between its two pages.
    case Node::SmsRegister: return Show((companyFlags & CompanyFlags::COMPANY_RECEIVE_SERVICES) ? 32 : 31);
    case Node::SmsLottery: return Show(30);

    case Node::InfoQuery: return Select(Node::Bill, 11);
    case Node::Bill: return Show(11);
    case Node::SmsLog: return Select(Node::SmsLogToday, 19);
    case Node::SmsLogToday: return Show(19);
    case Node::SmsLogAll: return Show(20);
    // This node does not come from kFixedNodes and has no page of its own; the page stays -1 and
    // the caller has to open the first backup entry.
    case Node::LogBackups: {
        NodeAction a;
        a.kind = NodeAction::OpenFirstBackup;
        return a;
    }
    case Node::MmsLog: return Select(Node::MmsLogToday, 58);
    case Node::MmsLogToday: return Show(58);
    case Node::MmsLogAll: return Show(59);
    // CallLog has no children in the table, so it shows directly the page that CallLogToday also
    // maps to.
    case Node::CallLog: return Show(60);
    case Node::CallLogToday: return Show(60);
    case Node::CallLogAll: return Show(61);
    case Node::FaxLog: return Select(Node::FaxLogToday, 45);
    case Node::FaxLogToday: return Show(45);
    case Node::FaxLogAll: return Show(46);
    case Node::Notices: return Show(14);

    // These ids have no row in kFixedNodes; the cases keep the mapping complete for the enum.
    case Node::Page12: return Show(12);
    case Node::Page13: return Show(13);
    case Node::Page28: return Show(28);
    case Node::Page33: return Show(33);
    // The switch has no default, so a compiler that checks enum switches can report a new node
    // without a case. These two values fall through to an action of kind Nothing with page -1.
    case Node::None:
    case Node::Count:
        break;
    }
    return {};
}

// The inverse of RootOfBook for the six books. A new book kind has to be added to both, and to the
// right, table, page and command lookups below.
int BookOfRoot(Node node)
{
    switch (node) {
    case Node::Accounts: return BOOK_ACCOUNTS;
    case Node::PublicBook: return BOOK_PUBLIC;
    case Node::PersonalBook: return BOOK_PERSONAL;
    case Node::DealerBook: return BOOK_DEALER;
    case Node::OwnerBook: return BOOK_OWNER;
    case Node::MemberBook: return BOOK_MEMBER;
    default: return BOOK_NONE;
    }
}

// The dealer, owner and member books are covered by the personal book's right. An unknown book
// gives 0, which names no right, so check for BOOK_NONE before testing the result against a user's
// rights.
uint32_t RightOfBook(int book)
{
    switch (book) {
    case BOOK_ACCOUNTS: return UserRights::RIGHT_ACCOUNTS;
    case BOOK_PUBLIC: return UserRights::RIGHT_PUBLIC_BOOK;
    case BOOK_PERSONAL:
    case BOOK_DEALER:
    case BOOK_OWNER:
    case BOOK_MEMBER: return UserRights::RIGHT_PERSONAL_BOOK;
    default: return 0;
    }
}

// Gives Node::None for BOOK_NONE and for the unused value 4.
Node RootOfBook(int book)
{
    switch (book) {
    case BOOK_ACCOUNTS: return Node::Accounts;
    case BOOK_PUBLIC: return Node::PublicBook;
    case BOOK_PERSONAL: return Node::PersonalBook;
    case BOOK_DEALER: return Node::DealerBook;
    case BOOK_OWNER: return Node::OwnerBook;
    case BOOK_MEMBER: return Node::MemberBook;
    default: return Node::None;
    }
}

// An empty name means there is no such book; check for it before building a query from the result.
QString TableOfBook(int book)
{
    switch (book) {
    case BOOK_ACCOUNTS: return QStringLiteral("users");
    case BOOK_PERSONAL: return QStringLiteral("paddress");
    case BOOK_DEALER: return QStringLiteral("kaddress");
    case BOOK_OWNER: return QStringLiteral("caddress");
    case BOOK_MEMBER: return QStringLiteral("saddress");
    case BOOK_PUBLIC: return QStringLiteral("gaddress");
    default: return {};
    }
}

// Page numbers follow no rule from the book values (BOOK_MEMBER is 5 and its page 27), so they
// have to be listed. -1 matches the "no page" default of NodeAction.
int PageOfBook(int book)
{
    switch (book) {
    case BOOK_ACCOUNTS: return 1;
    case BOOK_PERSONAL: return 2;
    case BOOK_DEALER: return 3;
    case BOOK_OWNER: return 22;
    case BOOK_MEMBER: return 27;
    case BOOK_PUBLIC: return 34;
    default: return -1;
    }
}

// 0 stands for "no command" when the book is unknown.
int ModifyGroupCommandOfBook(int book)
{
    switch (book) {
    case BOOK_ACCOUNTS: return 1227;
    case BOOK_PERSONAL: return 1336;
    case BOOK_DEALER: return 1246;
    case BOOK_OWNER: return 1256;
    case BOOK_MEMBER: return 1356;
    case BOOK_PUBLIC: return 1527;
    default: return 0;
    }
}

// Passes the result through unchanged, so callers must handle the empty optional.
std::optional<QString> LogBackupFolder(int enterpriseId, const QString& loginName)
{
    // The same folder the SMS-log check writes its backups into.
    return localdata::LogBackupFolder(platform::AppFolder(), enterpriseId, loginName);
}

// Turns each matching file into a node text that LogBackupPath can reverse. Gives an empty list
// for an empty folder name, a missing folder or a folder without backups.
QStringList LogBackupNodeTexts(const QString& folder)
{
    QStringList texts;
    const QDir dir(folder);
    // The empty name is tested on its own because QDir takes an empty path as the current
    // directory, which does exist.
    if (folder.isEmpty() || !dir.exists())
        return texts;
    // Hidden files are included, matching is case-sensitive and the order is by name. Directories
    // are left out even if their names match.
    const QFileInfoList files = dir.entryInfoList(
        {kBackupFilePrefix + QLatin1Char('*') + kBackupFileSuffix},
        QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Checks the exact prefix and suffix again, because the cutting below removes fixed
        // lengths and relies on both being there.
        if (name.isEmpty() || !name.startsWith(kBackupFilePrefix) || !name.endsWith(kBackupFileSuffix))
            continue;
        // The file's title without the "SmsLog_" it starts with.
        const QString title = name.chopped(kBackupFileSuffix.size()).mid(kBackupFilePrefix.size());
        // "SmsLog_2020.bak" loses its last 4 characters and its first 7, leaving "2020", and is
        // shown as "备份_2020".
        texts.append(kBackupNodePrefix + title);
    }
    return texts;
}

// Reverses LogBackupNodeTexts: "备份_2020" becomes "2020" and then "SmsLog_2020.bak" in the folder.
// It does not check that the file still exists, so opening it can fail if it was removed after the
// list was read.
std::optional<QString> LogBackupPath(const QString& folder, const QString& nodeText)
{
    QString name = nodeText;
    // Only one leading prefix is removed, so a title that itself starts with "备份_" still finds its
    // file. A text without the prefix is used as it stands.
    if (name.startsWith(kBackupNodePrefix))
        name = name.mid(kBackupNodePrefix.size());
    const QString fileName = kBackupFilePrefix + name + kBackupFileSuffix;
    // Without a folder the file name would stand alone as a relative path, so nothing is returned.
    if (folder.isEmpty())
        return std::nullopt;
    // The node text becomes part of a file name, so the joining is left to SafeJoin instead of
    // plain concatenation. Callers must test the result before using it.
    return platform::SafeJoin(folder, fileName);
}

}  // namespace session
