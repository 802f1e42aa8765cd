/*
 * Runs the function tree: it builds the nodes the session's rights allow, fills the books with
 * groups from the local database and turns a selection into a page of the host. Setup stores the
 * session, creates the send lists once and loads the pictures before BuildTree needs them. A
 * selection signal then leads through OnSelectNode to Act for function nodes, or to ShowBookGroup
 * or OpenLogBackup for books and backups. m_ready blocks that path while the tree is being built,
 * and m_nodes finds the fixed nodes by id. The send list methods pass closing and counting calls
 * on to the lists and the closing writers.
 */
#include "shell/session/ui/FuncView.h"

#include "shell/groups/GroupCodes.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/Page.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/ShellIcons.h"

#include "platform/ControlId.h"
#include "public/ado/AdoRecordSet.h"

#include <QAbstractButton>
#include <QHash>
#include <QHeaderView>
#include <QSignalBlocker>

#include <cstring>
#include <unordered_map>

using session::Node;
using session::NodeAction;

namespace {

constexpr int kDataRole = Qt::UserRole;       // the node's item data (a group's UserID)
constexpr int kNodeRole = Qt::UserRole + 1;   // which fixed node it is (session::Node)
constexpr int kLongSmsBox = 1124;             // SMS list: 以长短信方式发送
constexpr int kSegmentMarkBox = 1127;         // SMS list: 加入分段标记
// The type marks items that really are TreeNode; NodeHandle and CloneNode test it before they
// cast.
constexpr int kNodeType = QTreeWidgetItem::UserType + 1;

// Every node of the tree has a handle for the requests that name it: a 32-bit number given
// when it is first asked for, kept while the node lives and never given again.
std::unordered_map<uint32_t, QTreeWidgetItem*>& Handles()
{
    static std::unordered_map<uint32_t, QTreeWidgetItem*> handles;
    return handles;
}

// A node of the tree. Its item data, its fixed-node mark and a picture shared by all group
// nodes are kept in the node itself: a book of a thousand groups is filled quickly.
class TreeNode : public QTreeWidgetItem {
public:
    TreeNode() : QTreeWidgetItem(kNodeType) {}
    explicit TreeNode(QTreeWidget* view) : QTreeWidgetItem(view, kNodeType) {}
    explicit TreeNode(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, kNodeType) {}
    ~TreeNode() override
    {
        // Removing the entry keeps the map free of pointers to deleted nodes, which NodeFromHandle
        // would otherwise follow. A node never asked for its handle has no entry.
        if (m_handle)
            Handles().erase(m_handle);
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            if (role == kDataRole)
                return m_data;
            if (role == kNodeRole)
                return m_node;
            // The shared picture comes first, so an icon set with setIcon on such a node would not
            // be seen.
            if (role == Qt::DecorationRole && m_icon)
                return *m_icon;
        }
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override
    {
        // The two own roles are stored as plain integers without calling the base class, so no
        // change signal goes out for them. A value that is not a number becomes 0.
        if (column == 0 && role == kDataRole)
            m_data = value.toInt();
        else if (column == 0 && role == kNodeRole)
            m_node = value.toInt();
        else
            QTreeWidgetItem::setData(column, role, value);
    }
    // The shared picture, which the view that made the node keeps.
    void SetSharedIcon(const QIcon* icon) { m_icon = icon; }
    const QIcon* SharedIcon() const { return m_icon; }

    uint32_t Handle() const
    {
        if (!m_handle) {
            static uint32_t last = 0;
            do {
                // 0 means "no handle", so the loop skips it when the counter wraps, as well as
                // numbers that living nodes still hold. The counter is shared by all trees.
                ++last;
            } while (last == 0 || Handles().count(last));
            m_handle = last;
            Handles()[m_handle] = const_cast<TreeNode*>(this);
        }
        return m_handle;
    }

private:
    // Mutable because Handle() is const and assigns the number on first use.
    mutable uint32_t m_handle = 0;
    int m_data = 0;
    int m_node = 0;
    const QIcon* m_icon = nullptr;
};

}  // namespace

CFuncView::CFuncView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(20, 20));
    // With equal row heights Qt need not measure each row, which matters for books with many
    // groups.
    setUniformRowHeights(true);
    setMouseTracking(true);
    // Long texts widen the tree and bring a horizontal scroll bar instead of being cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setTextElideMode(Qt::ElideNone);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CFuncView::OnSelChanged);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        OnDblClick(item);
    });
    // A group is dragged from the tree; drops are the drop target's (its scrolling replaces
    // the view's own).
    setDragEnabled(true);
    setAutoScroll(false);
    // Without the view's auto-scroll the node chosen with the keyboard (arrows, End, letters)
    // is brought into view here.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            scrollToItem(current);
    });
    m_dropTarget.Register(this);
    RegisterCommands();
}

CFuncView::~CFuncView()
{
    // The nodes are deleted here, while m_icons, which group nodes point into, still exists; the
    // base class would delete them only after the members are gone. The blocker keeps the removal
    // from calling OnSelChanged on an object being destroyed.
    const QSignalBlocker blocker(this);
    clear();
}

TreeSession CFuncView::SessionOf(const CMainFrame& frame)
{
    TreeSession s;
    s.rights = static_cast<uint32_t>(frame.m_nRights);
    // The enterprise's feature flags stand at +445 of the login reply.
    constexpr size_t kCompanyFlagsAt = 445;
    static_assert(kCompanyFlagsAt + sizeof(uint32_t) <= LOGIN_REPLY_KEPT_BYTES);
    // Copied byte by byte because offset 445 is not a multiple of 4, so the field cannot be read
    // through a uint32_t pointer. The static_assert requires at least 449 kept bytes.
    std::memcpy(&s.companyFlags, frame.m_loginReply.data() + kCompanyFlagsAt, sizeof s.companyFlags);
    s.enterpriseId = frame.m_nCorpID;
    if (frame.m_pCurrentAccount)
        s.loginName = shell::GetWide(frame.m_pCurrentAccount->UserName);
    s.role = frame.m_nRole;
    s.longSmsMode = frame.m_loginExt.LongSmsMode;
    s.publicRootUserId = frame.m_nAllowedGroupID;
    s.publicRootName = frame.m_strAllowedGroupName;
    s.publicRootCode = frame.m_strAllowedGroupCode;
    // The frame's local database is linked by the login sequence (SetDatabase) once it is open.
    return s;
}

// Takes session and host from the main frame. SessionOf leaves the database unset and the other
// Setup replaces m_session as a whole, so the link has to be carried over in between.
bool CFuncView::Setup(CMainFrame* frame, bool build)
{
    if (!frame)
        return false;
    m_frame = frame;
    TreeSession session = SessionOf(*frame);
    session.database = m_session.database;   // a database linked before stays linked
    return Setup(session, frame->GetBaseView(), build);
}

bool CFuncView::Setup(const TreeSession& session, CBaseView* host, bool build)
{
    m_session = session;
    m_host = host;
    // The lists are created on the first Setup only, and the first one stands for all. A later
    // Setup with a new session keeps the same lists.
    if (!m_lists[0]) {
        for (int kind = 0; kind < ISendList::KIND_COUNT; ++kind) {
            m_lists[static_cast<size_t>(kind)] = sendlist::CreateSendList(kind, this);
            m_lists[static_cast<size_t>(kind)]->Window()->hide();
        }
    }
    RegisterReplies();
    // Needs the SMS list created above, since it looks up the boxes in that list's window.
    ApplyLongSmsMode();
    // Must come before BuildTree: NodeIcon caches what it makes, so an icon made without pictures
    // would stay empty.
    LoadImages();
    if (build)
        BuildTree();
    return true;
}

void CFuncView::ApplyLongSmsMode()
{
    // The account's long-SMS mode fixes the SMS list's 以长短信方式发送 box: 1 always on
    // (and no segment marks), 2 always off.
    auto* longSms = platform::GetDlgItem<QAbstractButton>(SmsList(), kLongSmsBox);
    auto* segmentMarks = platform::GetDlgItem<QAbstractButton>(SmsList(), kSegmentMarkBox);
    // A mode other than 1 or 2 leaves both boxes as they are.
    if (m_session.longSmsMode == 1) {
        if (longSms) {
            longSms->setChecked(true);
            longSms->setEnabled(false);
        }
        if (segmentMarks)
            segmentMarks->setEnabled(false);
    } else if (m_session.longSmsMode == 2 && longSms) {
        longSms->setChecked(false);
        longSms->setEnabled(false);
    }
}

// Null for a kind out of range, and for a valid kind before the first Setup.
ISendList* CFuncView::SendList(int kind) const
{
    return kind >= 0 && kind < ISendList::KIND_COUNT ? m_lists[static_cast<size_t>(kind)] : nullptr;
}

QWidget* CFuncView::SmsList() const
{
    return m_lists[ISendList::SMS] ? m_lists[ISendList::SMS]->Window() : nullptr;
}

QWidget* CFuncView::FaxList() const
{
    return m_lists[ISendList::FAX] ? m_lists[ISendList::FAX]->Window() : nullptr;
}

QWidget* CFuncView::MmsList() const
{
    return m_lists[ISendList::MMS] ? m_lists[ISendList::MMS]->Window() : nullptr;
}

// The answer is 1 while no list has been created; the fax and MMS versions do the same.
int CFuncView::QuerySaveSmsList()
{
    return m_lists[ISendList::SMS] ? m_lists[ISendList::SMS]->QuerySaveList() : 1;
}

int CFuncView::QuerySaveMmsList()
{
    return m_lists[ISendList::MMS] ? m_lists[ISendList::MMS]->QuerySaveList() : 1;
}

int CFuncView::QuerySaveFaxList()
{
    return m_lists[ISendList::FAX] ? m_lists[ISendList::FAX]->QuerySaveList() : 1;
}

void CFuncView::StopSendLists()
{
    for (ISendList* list : m_lists) {
        if (list)
            list->StopThreads();
    }
}

CFuncView::CloseCount CFuncView::UnstoredResults() const
{
    CloseCount n;
    for (const ISendList* list : m_lists) {
        if (list)
            n.sent += list->UnstoredResults();
    }
    // Adds the closing writers to the lists' results. Each writer counts toward received or sent
    // by its flag: lists with 3 unstored results and a receiving writer with 2 give sent 3,
    // received 2. A writer whose owner is null is passed over, so its callbacks are not called.
    for (const auto& [owner, writer] : m_closingWriters) {
        if (owner)
            (writer.received ? n.received : n.sent) += writer.unstored();
    }
    return n;
}

// Counts the send lists only; closing writers have no part in this figure or in UnansweredNumbers.
size_t CFuncView::AwaitedAnswers() const
{
    size_t n = 0;
    for (const ISendList* list : m_lists) {
        if (list)
            n += list->AwaitedAnswers();
    }
    return n;
}

size_t CFuncView::UnansweredNumbers() const
{
    size_t n = 0;
    for (const ISendList* list : m_lists) {
        if (list)
            n += list->UnansweredNumbers();
    }
    return n;
}

void CFuncView::HoldSendLists(bool hold)
{
    for (ISendList* list : m_lists) {
        if (list)
            list->HoldSends(hold);
    }
}

// Adds a writer outside m_lists to the closing calls below. Its callbacks are used only while the
// owner is not null.
void CFuncView::AddClosingWriter(QObject* owner, ClosingWriter writer)
{
    m_closingWriters.emplace_back(owner, std::move(writer));
}

// Asks the same lists and writers that SendListThreadsEnded polls and FinishSendListThreads
// finishes, so the three loops have to cover the same set.
void CFuncView::EndSendListThreadsSoon()
{
    for (ISendList* list : m_lists) {
        if (list)
            list->EndThreadsSoon();
    }
    for (const auto& [owner, writer] : m_closingWriters) {
        if (owner)
            writer.endSoon();
    }
}

// A missing list or a writer with a null owner counts as ended, so neither can hold up the answer.
bool CFuncView::SendListThreadsEnded() const
{
    for (const ISendList* list : m_lists) {
        if (list && !list->ThreadsEnded())
            return false;
    }
    for (const auto& [owner, writer] : m_closingWriters) {
        if (owner && !writer.ended())
            return false;
    }
    return true;
}

// Finishes every list and writer, whatever the earlier ones return, and adds up their counts the
// way UnstoredResults does. The same string pointer goes to each of them in turn.
CFuncView::CloseCount CFuncView::FinishSendListThreads(QString* why)
{
    CloseCount n;
    for (ISendList* list : m_lists) {
        if (list)
            n.sent += list->FinishThreads(why);
    }
    for (const auto& [owner, writer] : m_closingWriters) {
        if (owner)
            (writer.received ? n.received : n.sent) += writer.finish(why);
    }
    return n;
}

void CFuncView::RestartSendListThreads()
{
    for (ISendList* list : m_lists) {
        if (list)
            list->RestartThreads();
    }
    for (const auto& [owner, writer] : m_closingWriters) {
        if (owner)
            writer.restart();
    }
}

// Only stores the values. RefreshGAddressTree takes the id and code from here, while the root's
// text is made from the name in BuildTree.
void CFuncView::SetPublicRoot(int userId, const QString& name, const QString& code)
{
    m_session.publicRootUserId = userId;
    m_session.publicRootName = name;
    m_session.publicRootCode = code;
}

void CFuncView::LoadImages()
{
    // The pictures are loaded once and kept through later Setup calls.
    if (!m_images.empty())
        return;
    // Both sides count the tree pictures separately; a mismatch stops the build instead of
    // shifting the indexes.
    static_assert(shell::kTreeImageCount == session::kTreeImageCount);
    m_images.reserve(session::kTreeImageCount);
    for (int i = 0; i < session::kTreeImageCount; ++i)
        m_images.push_back(shell::TreeImage(i));
}

QIcon CFuncView::Image(int index) const
{
    // An unknown index, or a call before LoadImages, gives an empty icon.
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return {};
    return m_images[static_cast<size_t>(index)];
}

// Combines two pictures into one icon and keeps it under the pair of indexes, so nodes with the
// same pair share it. All sizes of both pictures are added, as a QIcon picks the pixmap by size
// and mode.
QIcon CFuncView::NodeIcon(int image, int selectedImage)
{
    const auto key = std::make_pair(image, selectedImage);
    auto it = m_icons.find(key);
    if (it != m_icons.end())
        return it->second;
    QIcon icon;
    const QIcon normal = Image(image);
    for (const QSize& size : normal.availableSizes())
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    // With equal indexes the normal pixmaps are enough, and QIcon derives the selected look from
    // them.
    if (selectedImage != image) {
        const QIcon selected = Image(selectedImage);
        for (const QSize& size : selected.availableSizes())
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    }
    m_icons.emplace(key, icon);
    return icon;
}

const QIcon& CFuncView::GroupIcon()
{
    // Called only to make sure the icon is in the cache. NodeIcon returns a copy, while group
    // nodes keep the address, so the reference must be to the cached icon itself.
    NodeIcon(session::kGroupImage, session::kGroupSelectedImage);
    return m_icons.at(std::make_pair(session::kGroupImage, session::kGroupSelectedImage));
}

// Makes a node that belongs to no view yet; the caller has to hang it in the tree, which then owns
// it. The icon must outlive the node, because only its address is kept.
QTreeWidgetItem* CFuncView::MakeGroupNode(const QString& text, const QIcon& icon, int userId)
{
    auto* item = new TreeNode();
    item->setText(0, text);
    item->SetSharedIcon(&icon);
    item->setData(0, kDataRole, userId);
    return item;
}

// A null parent makes a top-level node. The new node starts with data 0 and Node::None; a caller
// making a fixed node must set the mark and enter it in m_nodes as well.
QTreeWidgetItem* CFuncView::InsertNode(QTreeWidgetItem* parent, const QString& text, int image, int selectedImage)
{
    QTreeWidgetItem* item = parent ? new TreeNode(parent) : new TreeNode(this);
    item->setText(0, text);
    item->setIcon(0, NodeIcon(image, selectedImage));
    item->setData(0, kDataRole, 0);
    item->setData(0, kNodeRole, static_cast<int>(Node::None));
    return item;
}

// Copies the node alone, without its children. The copy carries the same fixed-node mark but is
// not entered in m_nodes, so NodeItem still finds the original, and it gets a handle of its own
// when first asked.
QTreeWidgetItem* CFuncView::CloneNode(const QTreeWidgetItem* node, QTreeWidgetItem* parent)
{
    auto* copy = parent ? new TreeNode(parent) : new TreeNode(this);
    copy->setText(0, node->text(0));
    const QIcon* shared = node->type() == kNodeType ? static_cast<const TreeNode*>(node)->SharedIcon() : nullptr;
    if (shared)
        copy->SetSharedIcon(shared);
    else
        copy->setIcon(0, node->icon(0));
    copy->setData(0, kDataRole, node->data(0, kDataRole));
    copy->setData(0, kNodeRole, node->data(0, kNodeRole));
    return copy;
}

uint32_t CFuncView::NodeHandle(const QTreeWidgetItem* item)
{
    // Items that are not TreeNode, and null, give 0, which no node has as its handle.
    return item && item->type() == kNodeType ? static_cast<const TreeNode*>(item)->Handle() : 0;
}

QTreeWidgetItem* CFuncView::NodeFromHandle(uint32_t handle) const
{
    const auto it = Handles().find(handle);
    // The map serves all trees, so a node of another view, or one not hung in any view, is
    // refused.
    return it != Handles().end() && it->second->treeWidget() == this ? it->second : nullptr;
}

void CFuncView::BuildTree()
{
    // While this is false OnSelectNode and SelectPageNode return at once, so selections made
    // during the build show no page.
    m_ready = false;
    {
        const QSignalBlocker blocker(this);
        clear();
    }
    // clear() has deleted the nodes these pointers named.
    m_nodes.fill(nullptr);

    for (const session::NodeSpec& node : session::BuildNodeTable(m_session.rights, m_session.companyFlags)) {
        // The parent is looked up among the nodes already made, so a parent's row must come before
        // its children's; otherwise the child would land on the top level.
        QTreeWidgetItem* parent = node.parent == Node::None ? nullptr : NodeItem(node.parent);
        QTreeWidgetItem* item = InsertNode(parent, node.text, node.image, node.selectedImage);
        item->setData(0, kNodeRole, static_cast<int>(node.id));
        m_nodes[static_cast<size_t>(node.id)] = item;
        switch (node.id) {
        case Node::Accounts:
            SetItemData(item, -1);
            FillUserGroups(item, QString());
            break;
        case Node::PublicBook:
            item->setText(0, session::PublicBookText(m_session.publicRootUserId, m_session.publicRootName));
            SetItemData(item, m_session.publicRootUserId);
            FillGAddressGroups(item, m_session.publicRootCode);
            item->setExpanded(true);
            break;
        case Node::PersonalBook:
            SetItemData(item, -1);
            FillPAddressGroups(item, QString());
            // Without a public book the personal book is the starting node. The test works by what
            // has been inserted so far, so it sees the public book only when its row came earlier.
            if (!NodeItem(Node::PublicBook)) {
                SelectItem(item);
                item->setExpanded(true);
            }
            break;
        default:
            break;
        }
    }

    if (NodeItem(Node::SmsLog)) {
        for (const QString& text : session::LogBackupNodeTexts(BackupFolder()))
            AddLogBackupNode(text);
    }

    m_ready = true;
    if (QTreeWidgetItem* book = NodeItem(Node::PublicBook)) {
        // Nothing acted on a selection during the build. Selecting the public book now sends the
        // signal that shows its page.
        SelectItem(book);
    } else if (QTreeWidgetItem* personal = NodeItem(Node::PersonalBook)) {
        SelectItem(personal);
        // The personal book was already selected in the loop, so selecting it again sends no
        // signal and the page has to be asked for directly.
        OnSelectNode(false);
    }
}

QTreeWidgetItem* CFuncView::SelectedNode() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Selecting a node that is not yet selected runs OnSelectNode through the signal before this
// returns. A node already selected sends none, so callers that need its page again must call
// OnSelectNode themselves. Null clears the selection.
void CFuncView::SelectItem(QTreeWidgetItem* item)
{
    if (item) {
        setCurrentItem(item);
        item->setSelected(true);
        return;
    }
    clearSelection();
    setCurrentItem(nullptr);
}

void CFuncView::OnSelChanged()
{
    OnSelectNode(false);
}

void CFuncView::OnDblClick(QTreeWidgetItem*)
{
    OnSelectNode(true);
}

// Decides what the selected node does. No selection hides every page, a book root shows its book
// if the right is there, another fixed node runs its action, and an unmarked node is judged by its
// nearest marked ancestor. Fixed nodes return before doubleClick is looked at, so a double click
// on them acts like a selection.
void CFuncView::OnSelectNode(bool doubleClick)
{
    if (!m_ready)
        return;
    try {
        QTreeWidgetItem* item = SelectedNode();
        if (!item) {
            if (m_host)
                m_host->ShowPage(session::kNoPage);
            return;
        }
        const Node id = NodeOf(item);
        const int rootBook = session::BookOfRoot(id);
        if (rootBook != session::BOOK_NONE) {
            if (HasRight(session::RightOfBook(rootBook)))
                ShowBookGroup(rootBook, item);
            return;
        }
        if (id != Node::None) {
            Act(item, session::ActionOf(id, m_session.companyFlags));
            return;
        }

        // A group of a book or an entry of 备份日志.
        Node owner = Node::Accounts;
        // Climbs past parent groups, which carry Node::None, to the first ancestor in the list.
        // Node::Accounts is not listed because it is the starting value, so a group of the
        // accounts ends the loop without a match.
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
            const Node n = NodeOf(up);
            if (n == Node::PersonalBook || n == Node::DealerBook || n == Node::OwnerBook
                || n == Node::LogBackups || n == Node::MemberBook || n == Node::PublicBook
                || n == Node::MmsLog || n == Node::FaxLog || n == Node::CallLog) {
                owner = n;
                break;
            }
        }
        if (owner == Node::LogBackups) {
            OpenLogBackup(item);
            return;
        }
        const int book = session::BookOfRoot(owner);
        if (book == session::BOOK_NONE)
            return;   // under 彩信日志, 传真日志 or 通话日志: nothing
        // The first click has already shown the group through the selection signal, so a double
        // click goes on to the book's modify command.
        if (doubleClick)
            RunCommand(session::ModifyGroupCommandOfBook(book));
        else
            ShowBookGroup(book, item);
    } catch (...) {
        // A failure while acting ends the selection quietly.
    }
}

void CFuncView::Act(QTreeWidgetItem* item, const NodeAction& action)
{
    // A folder node hands the selection on to the child whose page it shows, unless the
    // keyboard brought the selection here: moving with the arrows, the user stays on the
    // folder (its child's page on show) and goes on from there, up or down.
    switch (action.kind) {
    case NodeAction::Nothing:
    case NodeAction::ShowBook:
        break;
    case NodeAction::ShowPage:
        if (m_host)
            m_host->ShowPage(action.page);
        break;
    case NodeAction::SelectChild:
        item->setExpanded(true);
        if (QTreeWidgetItem* child = NodeItem(action.child); child && !m_keyMove)
            SelectItem(child);
        // When SelectItem has already shown this number through the signal, the host returns at
        // once. During a keyboard move this call is the one that shows the page.
        if (m_host)
            m_host->ShowPage(action.page);
        break;
    case NodeAction::ActAsChild: {
        item->setExpanded(true);
        QTreeWidgetItem* child = NodeItem(action.child);
        if (!child)
            break;
        if (!m_keyMove)
            SelectItem(child);
        // Runs the child's own action directly, so it also works when the child was not selected.
        // The recursion ends at the first child whose action is not ActAsChild.
        Act(child, session::ActionOf(action.child, m_session.companyFlags));
        break;
    }
    case NodeAction::OpenFirstBackup:
        item->setExpanded(true);
        if (item->childCount() == 0)
            break;
        // Selecting the entry opens it through the selection notification.
        if (m_keyMove)
            OpenLogBackup(item->child(0));
        else
            SelectItem(item->child(0));
        break;
    }
}

void CFuncView::ShowBookGroup(int book, QTreeWidgetItem* node)
{
    if (!node || !m_host)
        return;
    const int page = session::PageOfBook(book);
    // The page comes first, then the group. Moving between groups of one book asks for the number
    // already on show, which the host answers without doing anything, so ShowGroup is what changes
    // the contents.
    m_host->ShowPage(page);
    // A placeholder or another page that is not a CGroupPage gives null and receives no group.
    if (auto* groupPage = dynamic_cast<CGroupPage*>(m_host->Page(page)))
        groupPage->ShowGroup(ItemData(node));
}

void CFuncView::ShowAccountGroup(QTreeWidgetItem* node)
{
    ShowBookGroup(session::BOOK_ACCOUNTS, node);
}

void CFuncView::ShowGAddressGroup(QTreeWidgetItem* node)
{
    ShowBookGroup(session::BOOK_PUBLIC, node);
}

void CFuncView::ShowPAddressGroup(QTreeWidgetItem* node)
{
    ShowBookGroup(session::BOOK_PERSONAL, node);
}

// Deletes all children and, through their destructors, their handles. m_nodes is not updated, so
// this suits only nodes without fixed nodes below them, such as the book roots, which hold groups.
// The blocker keeps the loss of a selected group from showing or hiding a page halfway through a
// refresh.
void CFuncView::RemoveChildren(QTreeWidgetItem* node)
{
    const QSignalBlocker blocker(this);
    qDeleteAll(node->takeChildren());
}

void CFuncView::RefreshUserTree()
{
    QTreeWidgetItem* root = NodeItem(Node::Accounts);
    if (!root)
        return;
    RemoveChildren(root);
    SetItemData(root, -1);
    SelectItem(root);
    FillUserGroups(root, QString());
    root->setExpanded(true);
    // If the root was selected before the refresh, SelectItem sent no signal; this call shows the
    // accounts again either way.
    OnSelectNode(false);
}

void CFuncView::RefreshGAddressTree()
{
    QTreeWidgetItem* root = NodeItem(Node::PublicBook);
    if (!root)
        return;
    RemoveChildren(root);
    SetItemData(root, m_session.publicRootUserId);
    SelectItem(root);
    FillGAddressGroups(root, m_session.publicRootCode);
    root->setExpanded(true);
}

// Page 11 is the bill query and page 33 the top-up records; other numbers leave the selection
// alone. If the session has no such node, the null passed on clears the selection.
void CFuncView::SelectPageNode(int page)
{
    if (!m_ready)
        return;
    if (page == 11)
        SelectItem(NodeItem(Node::Bill));
    else if (page == 33)
        SelectItem(NodeItem(Node::Page33));
}

bool CFuncView::AddLogBackupNode(const QString& text)
{
    QTreeWidgetItem* log = NodeItem(Node::SmsLog);
    if (!log)
        return false;
    QTreeWidgetItem* backups = NodeItem(Node::LogBackups);
    if (!backups) {
        backups = InsertNode(log, QStringLiteral("备份日志"), session::kGroupImage, session::kGroupSelectedImage);
        // The mark and the entry in m_nodes are both needed: OnSelectNode recognises backups by
        // this mark on their parent and would otherwise take them for account groups, and the next
        // call finds the folder through m_nodes instead of making a second one.
        backups->setData(0, kNodeRole, static_cast<int>(Node::LogBackups));
        m_nodes[static_cast<size_t>(Node::LogBackups)] = backups;
    }
    InsertNode(backups, text, session::kBackupEntryImage, session::kBackupEntryImage);
    return true;
}

QString CFuncView::BackupFolder() const
{
    return session::LogBackupFolder(m_session.enterpriseId, m_session.loginName).value_or(QString());
}

void CFuncView::OpenLogBackup(QTreeWidgetItem* node)
{
    if (!node || !m_host)
        return;
    const auto path = session::LogBackupPath(BackupFolder(), node->text(0));
    if (!path)
        return;
    // The file has to be set before the page is shown, because number 10 leaves the page's file
    // untouched.
    if (CPage* log = m_host->PageOfClass("CFSmsLog"))
        log->SetBackupFile(*path);
    // The detour through no page is needed when another backup is already open under number 10:
    // the host would treat the same number as nothing to do and keep the old contents on show.
    m_host->ShowPage(session::kNoPage);
    m_host->ShowPage(10);
}

bool CFuncView::FillUserGroups(QTreeWidgetItem* node, const QString& code)
{
    return FillGroups(session::BOOK_ACCOUNTS, node, code);
}

bool CFuncView::FillGAddressGroups(QTreeWidgetItem* node, const QString& code)
{
    return FillGroups(session::BOOK_PUBLIC, node, code);
}

bool CFuncView::FillPAddressGroups(QTreeWidgetItem* node, const QString& code)
{
    return FillGroups(session::BOOK_PERSONAL, node, code);
}

// Reads the groups below a code and hangs them under the given node. Children already there stay,
// so a refresh has to remove them first. False means nothing was added at the top: no table, no
// database, a failed query or no groups.
bool CFuncView::FillGroups(int book, QTreeWidgetItem* node, const QString& code)
{
    const QString table = session::TableOfBook(book);
    if (!node || table.isEmpty() || !m_session.database)
        return false;
    // Every group below `code` in one read, each level's groups oldest first; a group hangs
    // below the group whose code is its own without the last character.
    const groups::Query q = groups::GroupTreeQuery(table, code);
    CAdoRecordSet rs;
    rs.SetAdoConnection(m_session.database);
    if (!rs.OpenWith(q.sql, q.params))
        return false;
    // The nodes are put together apart from the view and hung below `node` in one step.
    QHash<QString, QTreeWidgetItem*> byCode;
    QList<QTreeWidgetItem*> top;
    const QIcon& icon = GroupIcon();
    // Siblings mostly come one after another: the last parent is looked up again cheaply.
    QString lastParentCode = code;
    QTreeWidgetItem* lastParent = nullptr;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString groupCode, name;
        int32_t userId = 0;
        rs.GetValueString(0, groupCode);
        rs.GetValueString(1, name);
        rs.GetCollect(2, userId);
        // Skips the starting group itself and anything with a shorter code; only longer codes can
        // lie below it.
        if (groupCode.size() <= code.size())
            continue;
        const QStringView parentCode = QStringView(groupCode).chopped(1);
        // With code "B", the row "BA" has parent code "B" and goes to the top. "BAC" then looks up
        // "BA" once, and "BAD" right after it reuses that node. A parent's row must arrive before
        // its children's, or the lookup finds nothing.
        if (parentCode != lastParentCode) {
            lastParentCode = parentCode.toString();
            lastParent = byCode.value(lastParentCode);
        }
        QTreeWidgetItem* parent = lastParent;
        const bool onTop = parentCode == code;
        if (!parent && !onTop)
            continue;   // below a group that has no row: not reachable from the book
        QTreeWidgetItem* item = MakeGroupNode(name, icon, userId);
        if (onTop)
            top.append(item);
        else
            parent->addChild(item);
        // With a duplicate code both nodes are shown, but later children hang below the first. A
        // skipped group is never entered, so its own children are skipped too.
        if (!byCode.contains(groupCode))
            byCode.insert(groupCode, item);
    }
    // Adding the finished subtrees at once spares the view an insertion for every single group.
    node->addChildren(top);
    return !top.isEmpty();
}

bool CFuncView::AddUserGroup(const QString& name, int parentUserId, int newUserId)
{
    return AddGroup(session::BOOK_ACCOUNTS, name, parentUserId, newUserId);
}

bool CFuncView::AddGAddressGroup(const QString& name, int parentUserId, int newUserId)
{
    return AddGroup(session::BOOK_PUBLIC, name, parentUserId, newUserId);
}

bool CFuncView::AddPAddressGroup(const QString& name, int parentUserId, int newUserId)
{
    return AddGroup(session::BOOK_PERSONAL, name, parentUserId, newUserId);
}

bool CFuncView::AddCAddressGroup(const QString& name, int parentUserId, int newUserId)
{
    return AddGroup(session::BOOK_OWNER, name, parentUserId, newUserId);
}

// Adds one group to the tree on screen; the database is not touched. It returns false when the
// parent cannot be found in the book.
bool CFuncView::AddGroup(int book, const QString& name, int parentUserId, int newUserId)
{
    QTreeWidgetItem* parent = SelectedNode();
    // The selected node is the parent only when it is that group of this book: item data
    // of different books can be equal.
    if (!parent || ItemData(parent) != parentUserId || GetBookKind(parent) != book)
        parent = FindNodeByData(NodeItem(session::RootOfBook(book)), parentUserId);
    if (!parent)
        return false;
    QTreeWidgetItem* item = InsertNode(parent, name, session::kGroupImage, session::kGroupSelectedImage);
    SetItemData(item, newUserId);
    parent->setExpanded(true);
    return true;
}

// Searches the node itself first, then its children depth first, and returns the first match. The
// accounts and personal roots hold -1, so a parent id of -1 finds the root of those books.
QTreeWidgetItem* CFuncView::FindNodeByData(QTreeWidgetItem* node, int data) const
{
    if (!node)
        return nullptr;
    if (ItemData(node) == data)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QTreeWidgetItem* found = FindNodeByData(node->child(i), data))
            return found;
    }
    return nullptr;
}

void CFuncView::SelectGAddressRoot()
{
    if (QTreeWidgetItem* root = NodeItem(Node::PublicBook))
        SelectItem(root);
}

int CFuncView::GetBookKind(QTreeWidgetItem* node) const
{
    if (!node)
        return session::BOOK_NONE;
    const Node id = NodeOf(node);
    // Groups carry Node::None and have to climb to learn their book, while other marked nodes can
    // be judged at once.
    if (id != Node::None && id != Node::LogBackups && session::BookOfRoot(id) == session::BOOK_NONE)
        return session::BOOK_NONE;   // a function or log node
    for (QTreeWidgetItem* up = node; up; up = up->parent()) {
        const Node n = NodeOf(up);
        const int book = session::BookOfRoot(n);
        if (book != session::BOOK_NONE)
            return book;
        // Reaching a log node ends the climb early, as what hangs below a log is not part of a
        // book.
        if (n == Node::SmsLog || n == Node::MmsLog || n == Node::FaxLog || n == Node::CallLog)
            return session::BOOK_NONE;
    }
    return session::BOOK_NONE;
}

// One handler per command: a second one replaces the first, and an empty one removes the command.
void CFuncView::SetCommandHandler(int command, CommandHandler handler)
{
    if (handler)
        m_commands[command] = std::move(handler);
    else
        m_commands.erase(command);
}

// False means that no handler is registered, as for a number nobody has claimed. The handler runs
// from its place in the map, so it must not replace or remove its own entry while running.
bool CFuncView::RunCommand(int command)
{
    const auto it = m_commands.find(command);
    if (it == m_commands.end())
        return false;
    it->second();
    return true;
}

// Null when the tree was built without that node, which depends on the session's rights and flags,
// so callers must test the result.
QTreeWidgetItem* CFuncView::NodeItem(Node id) const
{
    const auto index = static_cast<size_t>(id);
    return index < m_nodes.size() ? m_nodes[index] : nullptr;
}

Node CFuncView::NodeOf(const QTreeWidgetItem* item) const
{
    return item ? static_cast<Node>(item->data(0, kNodeRole).toInt()) : Node::None;
}

// Null gives 0, the same as a node whose data was never set, so 0 alone does not prove that a node
// exists.
int CFuncView::ItemData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kDataRole).toInt() : 0;
}

void CFuncView::SetItemData(QTreeWidgetItem* item, int data)
{
    if (item)
        item->setData(0, kDataRole, data);
}
