#pragma once
// The function tree's fixed nodes: which of them an account gets, in what order, with which
// picture, and what selecting each of them shows. The widget (ui/FuncView) inserts the nodes
// and acts on the selection; the group nodes below the book roots come from the books.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace session {

enum class Node : int {
    None = 0,
    // Book roots.
    Accounts, PublicBook, PersonalBook,
    DealerBook, OwnerBook, MemberBook,   // kept ready, never inserted
    NumberFiles,
    SmsBox, SmsTask, SmsUnsent, SmsScheduled, SmsSent, SmsSentToday, SmsSentAll,
    SmsReceived, SmsReceivedToday, SmsReceivedAll,
    MmsBox, MmsTask, MmsUnsent, MmsScheduled, MmsSent, MmsSentToday, MmsSentAll,
    MmsReceived, MmsReceivedToday, MmsReceivedAll,
    WeloBox, WeloGroups, WeloLog, WeloLogToday, WeloLogAll,
    FaxBox, FaxUnsent, FaxScheduled, FaxSent, FaxSentToday, FaxSentAll,
    FaxReceived, FaxReceivedToday, FaxReceivedAll,
    Extensions, MailSms, Reminders, SpSms, Blacklist, ChannelBinding,
    MobileBusiness, SmsQuerySystem, QueryCommands, QueryAuth, QueryLog, QueryLogToday, QueryLogAll,
    SmsRegister, SmsLottery,
    InfoQuery, Bill, SmsLog, SmsLogToday, SmsLogAll, LogBackups,
    MmsLog, MmsLogToday, MmsLogAll, CallLog, CallLogToday, CallLogAll,
    FaxLog, FaxLogToday, FaxLogAll, Notices,
    // Slots for pages that no node of this build leads to.
    Page12, Page13, Page28, Page33,
    Count
};

// Book kinds, as the drag payload and the drop target carry them.
enum BookKind : int {
    BOOK_NONE = -1,
    BOOK_ACCOUNTS = 0,
    BOOK_PERSONAL = 1,
    BOOK_DEALER = 2,
    BOOK_OWNER = 3,
    BOOK_MEMBER = 5,
    BOOK_PUBLIC = 6,
};

// Number of tree pictures and the two of group nodes (closed, selected).
constexpr int kTreeImageCount = 55;
constexpr int kGroupImage = 0;
constexpr int kGroupSelectedImage = 1;
constexpr int kBackupEntryImage = 11;

struct NodeSpec {
    Node id;
    Node parent;   // Node::None for a top-level node
    QString text;
    int image;
    int selectedImage;
};

// The fixed nodes an account with these rights and enterprise flags gets, in insertion
// order (every parent before its children). The public root's text is given separately
// (PublicBookText); 备份日志 is not part of the table.
std::vector<NodeSpec> BuildNodeTable(uint32_t rights, uint32_t companyFlags);

// "公用通讯录", or "公用通讯录(name)" when the public root group is known by UserID and name.
QString PublicBookText(int rootUserId, const QString& rootName);

// What selecting a fixed node does.
struct NodeAction {
    enum Kind {
        Nothing,
        ShowPage,          // show `page`
        SelectChild,       // expand, select `child` (which shows its page), then show `page`
        ActAsChild,        // expand, select `child`, then act as if `child` were selected
        OpenFirstBackup,   // expand, select the first backup entry (which opens it)
        ShowBook,          // show the book's page on its root (`book`)
    } kind = Nothing;
    int page = -1;
    Node child = Node::None;
    int book = BOOK_NONE;
};
NodeAction ActionOf(Node node, uint32_t companyFlags);

// The book a root stands for (BOOK_NONE for other nodes) and the right it needs.
int BookOfRoot(Node node);
uint32_t RightOfBook(int book);
Node RootOfBook(int book);
// The local table of a book ("users", "paddress", ...; empty for BOOK_NONE).
QString TableOfBook(int book);
// The page a book shows its groups on, and the book's modify-group command.
int PageOfBook(int book);
int ModifyGroupCommandOfBook(int book);

// Log backups of the SMS log: files "SmsLog_*.bak" in the folder "Bak_<enterprise>_<login>"
// below the program folder ('/' and '\' of the login name as '_'), shown as nodes "备份_<name>".
std::optional<QString> LogBackupFolder(int enterpriseId, const QString& loginName);
// The node texts of the backups in a folder, in name order (none when the folder is missing).
QStringList LogBackupNodeTexts(const QString& folder);
// The backup file a node text names, or nothing when the text does not name a plain file.
std::optional<QString> LogBackupPath(const QString& folder, const QString& nodeText);

}  // namespace session
