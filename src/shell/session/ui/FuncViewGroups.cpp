// The group nodes of the function tree: context menus and keys of the book subtrees, moving a
// group within its book, and the server's replies to group changes.
#include "shell/session/ui/FuncView.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/GroupMenus.h"
#include "shell/ui/CMainFrame.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QtEndian>

#include <utility>

using platform::Prompts;
using session::Node;

namespace {

const QString kErrorCaption = QStringLiteral("错误");

// Top-level items have no parent, so their siblings come from the tree widget; an item in neither
// place has none. The last of three children has index 2, and 2 + 1 < 3 fails, which gives null.
QTreeWidgetItem* NextSibling(QTreeWidgetItem* item)
{
    QTreeWidgetItem* parent = item->parent();
    if (parent) {
        const int i = parent->indexOfChild(item);
        return i + 1 < parent->childCount() ? parent->child(i + 1) : nullptr;
    }
    QTreeWidget* view = item->treeWidget();
    if (!view)
        return nullptr;
    const int i = view->indexOfTopLevelItem(item);
    return i + 1 < view->topLevelItemCount() ? view->topLevelItem(i + 1) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Commands and replies the tree handles itself

void CFuncView::RegisterCommands()
{
    // One handler for each pair of book and send list, nine in all (list 0 SMS, 1 fax, 2 MMS).
    // `list` is captured by value, so each handler keeps its own number after the loop has moved
    // on.
    for (int list = 0; list < 3; ++list) {
        SetCommandHandler(session::SendCommand(session::BOOK_ACCOUNTS, list),
                          [this, list] { SendGroupToList(QStringLiteral("users"), session::BOOK_ACCOUNTS, list); });
        SetCommandHandler(session::SendCommand(session::BOOK_PUBLIC, list),
                          [this, list] { SendGroupToList(QStringLiteral("gaddress"), session::BOOK_PUBLIC, list); });
        SetCommandHandler(session::SendCommand(session::BOOK_PERSONAL, list),
                          [this, list] { SendGroupToList(QStringLiteral("paddress"), session::BOOK_PERSONAL, list); });
    }
    // OnQuotaReply reaches this handler through RunCommand(1236), so the number has to stay the
    // same in both places.
    SetCommandHandler(1236, [this] { OnUsersRefresh(); });
    SetCommandHandler(1536, [this] { OnGAddressRefresh(); });
}

// Needs m_frame, because the router belongs to it. Without a frame nothing is registered, and the
// reply methods run only when called directly. Both handlers drop the methods' bool result.
void CFuncView::RegisterReplies()
{
    if (!m_frame)
        return;
    m_frame->Router().Register(dispatch::ReplyOwner::TreeGroups, [this](const dispatch::Reply& reply) {
        OnGroupReply(reply);
    });
    m_frame->Router().Register(dispatch::ReplyOwner::TreeQuota,
                               [this](const dispatch::ReplyBlock& block, QByteArrayView body) { OnQuotaReply(block, body); });
}

void CFuncView::OnUsersRefresh()
{
    if (m_frame)
        m_frame->OpenLocalDatabase(true);
}

void CFuncView::OnGAddressRefresh()
{
    if (m_frame)
        m_frame->SyncPublicBook(true);
}

// A linked main frame takes precedence over m_sendRequest. With neither, the request is not sent
// and the result is false.
bool CFuncView::SendRequest(uint32_t code, QByteArray body)
{
    if (m_frame)
        return m_frame->SendRequest(code, std::move(body));
    return m_sendRequest ? m_sendRequest(code, std::move(body)) : false;
}

// ---------------------------------------------------------------------------------------
// Menus and keys

bool CFuncView::IsBookRoot(const QTreeWidgetItem* node) const
{
    return node && session::BookOfRoot(NodeOf(node)) != session::BOOK_NONE;
}

// Climbs from the node to the first ancestor that is a book root or a log node, since group nodes
// and backup entries carry no book of their own. The result may also be MENU_LOG_BACKUPS, which is
// a menu kind and not a book with a table.
int CFuncView::MenuBookOf(QTreeWidgetItem* node) const
{
    if (!node)
        return session::BOOK_NONE;
    const Node id = NodeOf(node);
    // This test looks at the clicked node only, the loop below at its ancestors as well. So the
    // SmsLog node itself gets no menu here, while an entry beneath it passes, climbs to SmsLog and
    // gets the backup menu.
    if (id != Node::None && id != Node::LogBackups && !IsBookRoot(node))
        return session::BOOK_NONE;   // a function node
    for (QTreeWidgetItem* up = node; up; up = up->parent()) {
        const Node n = NodeOf(up);
        const int book = session::BookOfRoot(n);
        if (book != session::BOOK_NONE)
            return book;
        if (n == Node::SmsLog)
            return session::MENU_LOG_BACKUPS;
        if (n == Node::MmsLog || n == Node::FaxLog || n == Node::CallLog)
            return session::BOOK_NONE;
    }
    // The climb met neither a book root nor a log node; such a node is treated as an account
    // group.
    return session::BOOK_ACCOUNTS;
}

// Rights, role and position only feed ContextMenuItems, which decides what is offered; an empty
// list gives null instead of an empty menu. The view is the menu's parent, so a menu the caller
// has not deleted goes with the view.
QMenu* CFuncView::BuildContextMenu(QTreeWidgetItem* node)
{
    session::MenuContext context;
    context.book = MenuBookOf(node);
    context.rights = m_session.rights;
    context.role = m_session.role;
    context.onRoot = IsBookRoot(node);
    const std::vector<session::MenuItem> items = session::ContextMenuItems(context);
    if (items.empty())
        return nullptr;
    auto* menu = new QMenu(this);
    for (const session::MenuItem& item : items) {
        // Command 0 marks a separator, so no real entry can use that number.
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setEnabled(item.enabled);
        platform::SetControlId(action, item.command);
        const int command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    }
    return menu;
}

void CFuncView::ShowContextMenu(QTreeWidgetItem* node, const QPoint& globalPos)
{
    QMenu* menu = BuildContextMenu(node);
    if (!menu)
        return;
    // popup() returns at once, while the menu is still open, so it cannot be deleted here; the
    // attribute makes it delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void CFuncView::OnRButtonDown(const QPoint& pos)
{
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return;
    // Selecting comes first because commands such as SendGroupToList work on the selected node,
    // not on the one the menu was built for.
    SelectItem(item);
    ShowContextMenu(item, viewport()->mapToGlobal(pos));
}

void CFuncView::mousePressEvent(QMouseEvent* event)
{
    // The base class handles the press first, so its own selection handling is over before the
    // menu opens.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
}

// True means the key belongs to the tree, even when the node's book has no command for it.
// keyPressEvent then keeps it from the base class, so S, for instance, never starts the view's
// search by typed letter.
bool CFuncView::OnTreeKeyDown(int key)
{
    session::TreeKey treeKey;
    switch (key) {
    case Qt::Key_Delete: treeKey = session::TreeKey::Delete; break;
    case Qt::Key_Insert: treeKey = session::TreeKey::Insert; break;
    case Qt::Key_Space: treeKey = session::TreeKey::Space; break;
    case Qt::Key_S: treeKey = session::TreeKey::S; break;
    default: return false;
    }
    // The command of the node's book; nodes outside the books take no key.
    if (const int command = session::KeyCommand(MenuBookOf(SelectedNode()), treeKey))
        RunCommand(command);
    return true;
}

void CFuncView::keyPressEvent(QKeyEvent* event)
{
    if (OnTreeKeyDown(event->key())) {
        event->accept();
        return;
    }
    // A node that the keys select keeps the selection (see Act).
    const bool wasKeyMove = std::exchange(m_keyMove, true);
    QTreeWidget::keyPressEvent(event);
    // Puts back the earlier value instead of false, so a nested key event does not end the outer
    // one's key move.
    m_keyMove = wasKeyMove;
}

// ---------------------------------------------------------------------------------------
// Moving a group

QTreeWidgetItem* CFuncView::DropHighlight() const
{
    // The mark is kept as a handle and not as a pointer: once the node is deleted the lookup gives
    // null, and nothing touches freed memory.
    return NodeFromHandle(m_dropHighlight);
}

void CFuncView::SetDropHighlight(QTreeWidgetItem* node)
{
    if (QTreeWidgetItem* old = DropHighlight()) {
        // An empty QVariant removes the role's value, so the node is drawn in the view's normal
        // colours again.
        old->setData(0, Qt::BackgroundRole, QVariant());
        old->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_dropHighlight = NodeHandle(node);
    if (node) {
        node->setBackground(0, palette().highlight());
        node->setForeground(0, palette().highlightedText());
    }
}

// Depth first: each item is cloned below `parent`, then its children below the clone, which keeps
// their order. `parent` must not be the parent of `first` nor lie among the copied items, because
// the clones are appended to its children and the walk would meet them again.
void CFuncView::CopySubtree(QTreeWidgetItem* first, QTreeWidgetItem* parent)
{
    for (QTreeWidgetItem* item = first; item && parent; item = NextSibling(item)) {
        QTreeWidgetItem* copy = CloneNode(item, parent);
        if (item->childCount() > 0)
            CopySubtree(item->child(0), copy);
    }
}

// Every check and the user's consent come before the first change. Then the order is local
// database, tree, server request, so a refusal or a database failure leaves the tree as it was. On
// success `node` has been deleted and the caller must not use it again.
bool CFuncView::MoveGroup(QTreeWidgetItem* node, QTreeWidgetItem* target, int book)
{
    if (!node || !target)
        return false;
    // Item data serves below as the UserID that finds the group's row, so -1 is refused in the
    // same way as a root.
    if (IsBookRoot(node) || ItemData(node) == -1) {
        Prompts::MessageBox(this, QStringLiteral("对不起，根节点是不允许拖动的！"), kErrorCaption, platform::MB_ICONWARNING);
        return false;
    }
    if (node == target)
        return false;
    // A target inside the moved subtree would be destroyed together with `node` further down, and
    // the group would become its own ancestor. The walk starts at the parent because `node ==
    // target` is already handled.
    for (QTreeWidgetItem* up = target->parent(); up; up = up->parent()) {
        if (up == node) {
            Prompts::MessageBox(this, QStringLiteral("对不起，不能拖向自己的子节点！"), kErrorCaption,
                                platform::MB_ICONWARNING);
            return false;
        }
    }
    // Only account groups need the modify right here. The default case turns away kinds that are
    // not books before a table name is looked up.
    switch (book) {
    case session::BOOK_ACCOUNTS:
        if (!HasRight(UserRights::RIGHT_MODIFY))
            return false;
        break;
    case session::BOOK_PERSONAL:
    case session::BOOK_DEALER:
    case session::BOOK_OWNER:
    case session::BOOK_MEMBER:
    case session::BOOK_PUBLIC:
        break;
    default:
        return false;
    }
    const QString table = session::TableOfBook(book);
    // Codes have meaning only within one book's table, so both nodes must belong to `book`.
    // Checking this before the question spares the user from confirming a move that cannot happen.
    if (GetBookKind(node) != book || GetBookKind(target) != book || !m_session.database)
        return false;
    if (Prompts::MessageBox(this, QStringLiteral("此操作会将通讯录中的用户组拖动到另一位置，是否确认？"),
                            QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return false;

    // Both codes must be known: an unknown old code would match every row of the book, an
    // unknown parent would put the group at the top of the book while the tree shows it below
    // the target.
    CAdoConnection& db = *m_session.database;
    const std::optional<QString> oldCode = groups::GroupRowCode(db, table, ItemData(node));
    if (!oldCode)
        return false;
    QString parentCode;
    if (IsBookRoot(target)) {
        // Groups directly below a root have an empty parent code, except in the public book, whose
        // root is itself a group with a code held in the session.
        parentCode = book == session::BOOK_PUBLIC ? m_session.publicRootCode : QString();
    } else {
        const std::optional<QString> targetCode = groups::GroupRowCode(db, table, ItemData(target));
        if (!targetCode)
            return false;
        parentCode = *targetCode;
    }
    const std::optional<QStringList> children = groups::ChildGroupCodes(db, table, parentCode);
    if (!children)
        return false;
    const std::optional<QString> newCode = groups::FreeChildCode(parentCode, *children);
    if (!newCode)
        return false;   // the target holds 50 groups
    const int longest = groups::LongestSubtreeCode(db, table, *oldCode);
    if (longest < 0)
        return false;
    // Exchanging the old code for the new one changes the length of every code in the subtree by
    // the same amount, so testing the longest is enough. With an old code of 4 characters, a
    // longest of 8 and a new code of 6, the result is 8 - 4 + 6 = 10 characters.
    if (longest - oldCode->size() + newCode->size() > groups::kMaxCodeChars) {
        Prompts::MessageBox(this, QStringLiteral("对不起，拖到此处后用户组的层次太深，不能拖动！"), kErrorCaption,
                            platform::MB_ICONWARNING);
        return false;
    }
    if (groups::MoveSubtree(db, table, *oldCode, *newCode) < 0)
        return false;

    QTreeWidgetItem* copy = nullptr;
    {
        // Removing the selected node changes the selection. With the signals blocked, no handler
        // reacts while the group is in the tree twice or half copied; the view still repaints,
        // because its model is a separate object.
        const QSignalBlocker blocker(this);
        // The group is cloned by itself, since CopySubtree would also take its following siblings.
        // Its children must be copied before the delete, which destroys them too.
        copy = CloneNode(node, target);
        if (node->childCount() > 0)
            CopySubtree(node->child(0), copy);
        delete node;
        target->setExpanded(true);
    }
    // Done after the blocker's scope has ended, so the tree's signals work again for this
    // selection.
    SelectItem(copy);

    // Only moves in the public and account books are sent to the server, named by old and new
    // code; for the other books nothing is sent.
    if (book == session::BOOK_PUBLIC)
        SendRequest(CMD_MOVE_PUBLIC_GROUP, MakeGroupMoveRequest(m_session.enterpriseId, *oldCode, *newCode));
    else if (book == session::BOOK_ACCOUNTS)
        SendRequest(CMD_MOVE_USER_GROUP, MakeGroupMoveRequest(m_session.enterpriseId, *oldCode, *newCode));
    return true;
}

// ---------------------------------------------------------------------------------------
// Replies

bool CFuncView::OnGroupReply(const dispatch::Reply& reply)
{
    // False is kept for foreign reply codes. From here on the reply counts as handled, even when
    // it cannot be read or its node is gone.
    if (reply.code != CMD_MODIFY_USER_GROUP && reply.code != CMD_DELETE_USER_GROUP
        && reply.code != CMD_MODIFY_PUBLIC_GROUP && reply.code != CMD_DELETE_PUBLIC_GROUP)
        return false;
    const std::optional<GroupReply> group = ParseGroupReply(reply.code, reply.body);
    if (!group)
        return true;
    // The node the request named, while it still stands for that group.
    const int book = group->IsPublic() ? session::BOOK_PUBLIC : session::BOOK_ACCOUNTS;
    QTreeWidgetItem* node = NodeFromHandle(group->node);
    if (!node || IsBookRoot(node) || ItemData(node) != group->userId || GetBookKind(node) != book)
        return true;
    const QString table = session::TableOfBook(book);
    CAdoConnection* db = m_session.database;

    // The tree shows what the book holds: a change the book could not take is told, not shown.
    if (!group->IsDelete()) {
        // Name, remark and UserID are bound as parameters, so quotes in them cannot break the
        // statement; only the table name is put into the text. Without a database the update is
        // skipped and just the node's text changes, whereas a delete needs the database.
        if (db && !db->Execute(QStringLiteral("update %1 set Name=?,BZ=? where UserID=?").arg(table),
                               {CAdoVariant(group->name), CAdoVariant(group->remark), CAdoVariant(group->userId)})) {
            Prompts::MessageBox(this,
                                QStringLiteral("分组的修改未能保存到本地数据库，请稍后再试！\r\n错误原因：%1")
                                    .arg(ado::ReasonOf(*db)),
                                kErrorCaption, platform::MB_ICONWARNING);
            return true;
        }
        node->setText(0, group->name);
        return true;
    }
    // A delete names the group's code: only that group's own code deletes anything.
    if (!db || group->groupCode.isEmpty())
        return true;
    // The code is read afresh because a group may have been moved since the request went out. Its
    // old code could by then belong to another group, whose whole subtree would be deleted.
    const std::optional<QString> code = groups::GroupRowCode(*db, table, group->userId);
    if (!code || *code != group->groupCode)
        return true;
    if (groups::DeleteSubtree(*db, table, *code) < 0) {
        Prompts::MessageBox(this,
                            QStringLiteral("分组未能从本地数据库删除，请稍后再试！\r\n错误原因：%1")
                                .arg(ado::ReasonOf(*db)),
                            kErrorCaption, platform::MB_ICONWARNING);
        return true;
    }
    // Takes the nodes of all subgroups along, matching the rows DeleteSubtree has removed.
    delete node;
    return true;
}

bool CFuncView::OnQuotaReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    if (block.Code != int32_t(CMD_SET_USER_QUOTAS))
        return false;
    // Too short to hold the result: the reply is still claimed, but there is neither a message nor
    // a refresh.
    if (body.size() < qsizetype(sizeof(int32_t)))
        return true;
    // The first four bytes are the result in little-endian order on any host: 02 00 00 00 reads as
    // 2 and is reported as a failure, 0 means success.
    const int32_t result = qFromLittleEndian<int32_t>(body.data());
    if (result != 0)
        Prompts::MessageBox(this, QStringLiteral("批量修改短/彩信量失败：%1，确定后刷新！").arg(result), kErrorCaption,
                            platform::MB_ICONWARNING);
    else
        Prompts::MessageBox(this, QStringLiteral("批量修改短/彩信量成功，确定后刷新！"), QStringLiteral("信息"),
                            platform::MB_ICONINFORMATION);
    // Runs after success and failure alike, once the message is closed, as both texts announce a
    // refresh.
    RunCommand(1236);
    return true;
}
