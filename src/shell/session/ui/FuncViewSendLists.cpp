// The function tree as the gateway to the send lists: the twelve show-and-fill operations, a
// group's contacts sent into a list, the drag of a group, and the personal groups for the
// spreadsheet add-in.
#include "shell/session/ui/FuncView.h"

#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/groups/GroupCodes.h"
#include "shell/login/Rights.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/sendlist/ui/SendList.h"

#include <QPointer>
#include <QTreeWidgetItemIterator>

#include <algorithm>

using session::Node;

namespace {

constexpr uint32_t kEitherSendRight = UserRights::RIGHT_SEND_ACCOUNTS | UserRights::RIGHT_SEND;
// Numbers a send list takes in task mode.
constexpr int kTaskModeLimit = 100;

// The columns a book's contacts give a send-list entry: the number by the list (fax or the
// others), a second entry per row for the car-owner book's second contact person.
struct ContactColumns {
    QString name, nickName, number, memo;
    QString name2, number2;   // car-owner book only
};

// Only fax against not fax matters here, so SMS and MMS share the same columns. The dealer book
// for SMS gives Name, no nickname, Mobile and BZ; for fax, Tel takes the place of Mobile. An empty
// nickName means the book has no such column, and a filled name2 makes ReadContacts produce two
// entries per row.
ContactColumns ColumnsFor(int book, int list)
{
    const bool fax = list == ISendList::FAX;
    switch (book) {
    case session::BOOK_DEALER:
        return {QStringLiteral("Name"), {}, fax ? QStringLiteral("Tel") : QStringLiteral("Mobile"), QStringLiteral("BZ"), {}, {}};
    case session::BOOK_MEMBER:
        return {QStringLiteral("Name"), QStringLiteral("NickName"), fax ? QStringLiteral("Tel") : QStringLiteral("Mobile"),
                QStringLiteral("BZ"), {}, {}};
    case session::BOOK_OWNER:
        return {QStringLiteral("LXR"), {}, fax ? QStringLiteral("Tel") : QStringLiteral("Mobile"), QStringLiteral("BZ"),
                QStringLiteral("LXR2"), QStringLiteral("Tel2")};
    default:   // accounts, personal and public books
        return {QStringLiteral("Name"), QStringLiteral("NickName"), fax ? QStringLiteral("Fax") : QStringLiteral("Mobile"),
                QStringLiteral("BZ"), {}, {}};
    }
}

// A drag carries name, nickname (not in the car books), mobile and memo of each contact.
ContactColumns DragColumnsFor(int book)
{
    // The receiving list is not known when a drag starts, so there is no fax choice here. name2
    // stays empty, which keeps a drag at one entry per row.
    const bool carBook = book == session::BOOK_DEALER || book == session::BOOK_OWNER;
    return {QStringLiteral("Name"), carBook ? QString() : QStringLiteral("NickName"), QStringLiteral("Mobile"),
            QStringLiteral("BZ"), {}, {}};
}

// The order of the columns is a contract with ReadContacts, which reads the fields by position: 0
// name, 1 nickname, 2 number, 3 memo, then 4 and 5 for the second contact. An absent column must
// therefore still hold its place; the dealer book for SMS becomes Name, '', Mobile, BZ.
QString SelectList(const ContactColumns& c)
{
    // Absent columns read as empty texts.
    const auto column = [](const QString& name) { return name.isEmpty() ? QStringLiteral("''") : name; };
    QString list = QStringLiteral("%1, %2, %3, %4").arg(column(c.name), column(c.nickName), column(c.number), column(c.memo));
    if (!c.name2.isEmpty())
        list += QStringLiteral(", %1, %2").arg(c.name2, c.number2);
    return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The gateway

ISendList* CFuncView::ShownList(int kind)
{
    // Common entry of the show-and-fill operations: the window is brought to the front before the
    // caller changes the list. showNormal() also restores a minimised window, which raise() alone
    // would not do. Null means there is no such list, and the callers turn that into a result of
    // 0.
    ISendList* list = SendList(kind);
    if (!list)
        return nullptr;
    QWidget* window = list->Window();
    window->showNormal();
    window->raise();
    window->activateWindow();
    return list;
}

int CFuncView::AddToSmsList(int count, const RecipientRecord* entries)
{
    ISendList* list = ShownList(ISendList::SMS);
    return list ? list->AddRecipients(count, entries) : 0;
}

int CFuncView::ResendSmsBox(int boxId)
{
    ISendList* list = ShownList(ISendList::SMS);
    return list ? list->ResendList(boxId) : 0;
}

int CFuncView::OpenSmsBox(int boxId)
{
    ISendList* list = ShownList(ISendList::SMS);
    return list ? list->LoadList(boxId) : 0;
}

int CFuncView::NewSmsList()
{
    // The right is tested before ShownList, so a refused user does not see the window come
    // forward.
    if (!HasRight(kEitherSendRight))
        return 0;
    ISendList* list = ShownList(ISendList::SMS);
    return list ? list->NewList() : 0;
}

int CFuncView::AddToFaxList(int count, const RecipientRecord* entries)
{
    ISendList* list = ShownList(ISendList::FAX);
    return list ? list->AddRecipients(count, entries) : 0;
}

int CFuncView::ResendFaxBox(int boxId)
{
    ISendList* list = ShownList(ISendList::FAX);
    return list ? list->ResendList(boxId) : 0;
}

int CFuncView::OpenFaxBox(int boxId)
{
    ISendList* list = ShownList(ISendList::FAX);
    return list ? list->LoadList(boxId) : 0;
}

int CFuncView::NewFaxList()
{
    if (!HasRight(kEitherSendRight))
        return 0;
    ISendList* list = ShownList(ISendList::FAX);
    return list ? list->NewList() : 0;
}

int CFuncView::AddToMmsList(int count, const RecipientRecord* entries)
{
    ISendList* list = ShownList(ISendList::MMS);
    return list ? list->AddRecipients(count, entries) : 0;
}

int CFuncView::ResendMmsBox(int boxId)
{
    ISendList* list = ShownList(ISendList::MMS);
    return list ? list->ResendList(boxId) : 0;
}

int CFuncView::OpenMmsBox(int boxId)
{
    ISendList* list = ShownList(ISendList::MMS);
    return list ? list->LoadList(boxId) : 0;
}

int CFuncView::NewMmsList()
{
    if (!HasRight(kEitherSendRight))
        return 0;
    ISendList* list = ShownList(ISendList::MMS);
    return list ? list->NewList() : 0;
}

// ---------------------------------------------------------------------------------------
// Groups into the lists

bool CFuncView::SourceOf(QTreeWidgetItem* node, const QString& table, GroupSource* source) const
{
    // Turns a tree node into what the contact queries need: a group code and a display name. On
    // failure the source is left as it was, because its fields are written only after the lookup
    // succeeded.
    const int data = ItemData(node);
    // A root stands for the whole book; so does the public root while it names no group row
    // (an account that sees the whole book).
    if (data == -1 || (NodeOf(node) == Node::PublicBook && data <= 0)) {
        // No group row is read for a root, so this branch works without a database. The code is
        // cleared in case the caller passes a source that was used before.
        source->root = true;
        source->name = QStringLiteral("根");
        source->code.clear();
        return true;
    }
    if (!m_session.database)
        return false;
    // The tree item holds only the row's id; the code is fetched from the table on each call. No
    // code for that row ends the operation in both callers.
    const std::optional<QString> code = groups::GroupRowCode(*m_session.database, table, data);
    if (!code)
        return false;
    source->root = false;
    source->code = *code;
    source->name = node->text(0);
    return true;
}

int CFuncView::CountContacts(const QString& table, const GroupSource& source) const
{
    // The result is -1 when the count could not be read, which differs from 0 for a group without
    // contacts.
    if (!m_session.database)
        return -1;
    // Built by the same helper and from the same code as the query in ReadContacts, so both select
    // the same contacts. Keep the two in step, since SendGroupToList decides from this count how
    // much to read.
    const groups::Query q = groups::SubtreeContactsQuery(table, source.code, QStringLiteral("count(*)"));
    CAdoRecordSet rs(m_session.database);
    int32_t n = -1;
    if (!rs.OpenWith(q.sql, q.params) || rs.IsEOF() || !rs.GetCollect(0, n))
        return -1;
    return n;
}

std::vector<RecipientRecord> CFuncView::ReadContacts(const QString& table, int book, int list,
                                                     const GroupSource& source, int limit) const
{
    // A negative limit reads everything, 0 returns at once without a query, and a positive one
    // caps the rows. A negative list asks for the drag columns instead of those of a send list. A
    // failed query gives an empty result, just like an empty group.
    std::vector<RecipientRecord> entries;
    if (!m_session.database || limit == 0)
        return entries;
    const ContactColumns c = list < 0 ? DragColumnsFor(book) : ColumnsFor(book, list);
    groups::Query q = groups::SubtreeContactsQuery(table, source.code, SelectList(c));
    if (limit > 0) {
        // The limit clause ends the statement, so its value has to be the last parameter appended.
        q.sql += QStringLiteral(" limit ?");
        q.params.append(CAdoVariant(int32_t(limit)));
    }
    CAdoRecordSet rs(m_session.database);
    if (!rs.OpenWith(q.sql, q.params))
        return entries;
    // The record count only sizes the reservation. If it is not positive the loop still reads to
    // the end of the set.
    const long rows = rs.GetRecordCount();
    if (rows > 0)
        entries.reserve(static_cast<size_t>(rows) * (c.name2.isEmpty() ? 1 : 2));
    QString name, nickName, number, memo, name2, number2;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetValueString(0, name);
        rs.GetValueString(1, nickName);
        rs.GetValueString(2, number);
        rs.GetValueString(3, memo);
        entries.push_back(MakeRecipient(name, nickName, number, source.name, memo));
        // The second contact follows directly after the first one of its row. It has no nickname
        // and shares the group name and memo.
        if (!c.name2.isEmpty()) {
            rs.GetValueString(4, name2);
            rs.GetValueString(5, number2);
            entries.push_back(MakeRecipient(name2, QString(), number2, source.name, memo));
        }
    }
    return entries;
}

void CFuncView::SendGroupToList(const QString& table, int book, int list)
{
    // The table name becomes part of the query, so anything but a known book table is turned away
    // before the node is looked up.
    if (!HasRight(kEitherSendRight) || !groups::IsBookTable(table))
        return;
    QTreeWidgetItem* node = SelectedNode();
    GroupSource source;
    if (!node || !SourceOf(node, table, &source))
        return;
    // The caller's number is mapped explicitly: 1 is fax, 2 is MMS, and anything else falls to
    // SMS.
    const int kind = list == 1 ? ISendList::FAX : list == 2 ? ISendList::MMS : ISendList::SMS;
    // SendList is used here and not ShownList, so the early returns below leave the window where
    // it is. It comes forward only when one of the AddTo methods runs.
    ISendList* target = SendList(kind);
    if (!target)
        return;

    // Only the SMS and MMS lists have a task mode.
    const bool taskMode = kind != ISendList::FAX && target->IsTaskMode();
    int limit = -1;
    if (taskMode) {
        // A failed count (-1) and an empty group (0) both end here without a message.
        const int found = CountContacts(table, source);
        if (found <= 0)
            return;
        // A public group of 250 contacts goes in as one entry carrying its name, 250 and its code.
        // This path returns before the limit check, so the size of the group does not matter.
        if (book == session::BOOK_PUBLIC) {
            // The server expands the group itself: one entry stands for all of it.
            const RecipientRecord entry = MakeTaskGroupEntry(source.name, found, source.code);
            kind == ISendList::MMS ? AddToMmsList(1, &entry) : AddToSmsList(1, &entry);
            return;
        }
        const int rows = target->RowCount();
        // With 70 rows in the list and 50 found, 120 exceeds 100, so the user is warned and limit
        // becomes 30. With 30 found the sum is exactly 100 and limit stays -1, which reads all. A
        // list that is already full gives limit 0.
        if (rows + found > kTaskModeLimit) {
            platform::Prompts::MessageBox(this, QStringLiteral("当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！"),
                                          QStringLiteral("警告"), platform::MB_ICONWARNING);
            limit = std::max(0, kTaskModeLimit - rows);
        }
    }
    const std::vector<RecipientRecord> entries = ReadContacts(table, book, list, source, limit);
    // Nothing read normally means an empty group or a failed query, and the window stays as it is.
    // With limit 0 the empty result is expected, and the call goes on with a count of 0 and a null
    // pointer, so the full list is still brought forward.
    if (entries.empty() && limit != 0)
        return;
    const int count = static_cast<int>(entries.size());
    const RecipientRecord* data = entries.empty() ? nullptr : entries.data();
    switch (kind) {
    case ISendList::FAX:
        AddToFaxList(count, data);
        break;
    case ISendList::MMS:
        AddToMmsList(count, data);
        break;
    default:
        AddToSmsList(count, data);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Dragging a group

QByteArray CFuncView::DragPayload(const QString& table, int book, const GroupSource& source) const
{
    // The first -1 selects the drag columns, the second reads without a limit. The count in the
    // reference entry is taken before the insertion: 12 contacts travel as 13 entries, the first
    // of which says 12.
    std::vector<RecipientRecord> entries = ReadContacts(table, book, -1, source, -1);
    // A public group travels with its reference entry first.
    if (book == session::BOOK_PUBLIC && !entries.empty())
        entries.insert(entries.begin(), MakeTaskGroupEntry(source.name, static_cast<int>(entries.size()), source.code));
    return EncodeUserDragData(entries.data(), entries.size());
}

void CFuncView::startDrag(Qt::DropActions)
{
    // Qt calls this when the view detects a drag. The override replaces the item view's own drag,
    // and the offered actions are not used.
    OnBeginDrag();
}

void CFuncView::OnBeginDrag()
{
    QTreeWidgetItem* node = currentItem();
    if (!node)
        return;
    // Book roots pass, as do nodes with the id None or LogBackups. Passing is not yet permission:
    // a node whose book is none of the six named below is refused there.
    const Node id = NodeOf(node);
    if (id != Node::None && id != Node::LogBackups && !IsBookRoot(node))
        return;   // a function node

    SelectItem(node);
    // From here on each way out has to clear the highlight again, on refusal as well as after the
    // drag.
    SetDropHighlight(node);
    const int book = MenuBookOf(node);
    // The personal and the three car books need RIGHT_SEND, the public and accounts books
    // RIGHT_SEND_ACCOUNTS. Any other book yields false.
    const bool carOrPersonal = book == session::BOOK_PERSONAL || book == session::BOOK_DEALER
                               || book == session::BOOK_OWNER || book == session::BOOK_MEMBER;
    const bool allowed = carOrPersonal ? HasRight(UserRights::RIGHT_SEND)
                         : book == session::BOOK_PUBLIC || book == session::BOOK_ACCOUNTS
                             ? HasRight(UserRights::RIGHT_SEND_ACCOUNTS)
                             : false;
    const QString table = session::TableOfBook(book);
    GroupSource source;
    if (!allowed || !SourceOf(node, table, &source)) {
        SetDropHighlight(nullptr);
        return;
    }
    // The entries are read only when a receiver asks for them.
    const QPointer<CFuncView> self(this);
    // The payload is built later, so table, book and source are captured by value. If the view is
    // gone by then, the guarded pointer is null and an empty payload is encoded.
    auto* data = new CUserDragMime([self, table, book, source] {
        return self ? self->DragPayload(table, book, source) : EncodeUserDragData(nullptr, 0);
    });
    RunUserDrag(this, data, this, book);
    SetDropHighlight(nullptr);
}

// ---------------------------------------------------------------------------------------
// The add-in's personal groups

std::vector<TreeGroupEntry> CFuncView::ListPersonalGroups(int* capacity, int* count)
{
    int total = 0, filled = 0;
    std::vector<TreeGroupEntry> entries;
    if (QTreeWidgetItem* root = NodeItem(Node::PersonalBook)) {
        // This counts the nodes of the whole tree, not just the personal book, which makes total
        // an upper bound for the walk. In a tree of 40 nodes with 6 in the personal book, 40
        // entries are returned, the first 6 filled and the rest zeroed; capacity is 40 and count
        // 6.
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            ++total;
        // The vector gets its full size before the walk and must not grow during it, because each
        // level still uses its reference e after the recursive calls.
        entries.assign(static_cast<size_t>(total), platform::ZeroRecord<TreeGroupEntry>());
        // Parents are written before their children, and each child names its parent by that
        // node's handle. The root of the personal book has parent 0.
        const std::function<void(QTreeWidgetItem*, uint32_t)> walk = [&](QTreeWidgetItem* node, uint32_t parent) {
            if (filled >= total)
                return;
            TreeGroupEntry& e = entries[static_cast<size_t>(filled++)];
            e.ParentNode = parent;
            e.Node = NodeHandle(node);
            shell::SetWide(e.Text, node->text(0));
            e.ItemData = ItemData(node);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), e.Node);
        };
        walk(root, 0);
    }
    // Either pointer may be null. Without a personal book both numbers are 0 and the vector is
    // empty.
    if (capacity)
        *capacity = total;
    if (count)
        *count = filled;
    return entries;
}
