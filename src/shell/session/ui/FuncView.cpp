#include "shell/session/ui/FuncView.h"

#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/Page.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/ShellIcons.h"

#include "platform/ControlId.h"
#include "public/ado/AdoRecordSet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHeaderView>
#include <QSignalBlocker>

#include <cstring>

using session::Node;
using session::NodeAction;

namespace {

constexpr int kDataRole = Qt::UserRole;       // the node's item data (a group's UserID)
constexpr int kNodeRole = Qt::UserRole + 1;   // which fixed node it is (session::Node)
constexpr int kLongSmsBox = 1124;             // SMS list: 以长短信方式发送
constexpr int kSegmentMarkBox = 1127;         // SMS list: 加入分段标记

QDialog* MakeSendList(QWidget* owner, const QString& caption)
{
    // Stands in for a send list until its window is built: a hidden, modeless window.
    auto* list = new QDialog(owner);
    list->setWindowTitle(caption);
    list->setModal(false);
    list->hide();
    return list;
}

}  // namespace

CFuncView::CFuncView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(20, 20));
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
}

CFuncView::~CFuncView() = default;

TreeSession CFuncView::SessionOf(const CMainFrame& frame)
{
    TreeSession s;
    s.rights = static_cast<uint32_t>(frame.m_nRights);
    // The enterprise's feature flags stand at +445 of the login reply.
    constexpr size_t kCompanyFlagsAt = 445;
    static_assert(kCompanyFlagsAt + sizeof(uint32_t) <= LOGIN_REPLY_KEPT_BYTES);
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
    if (!m_smsList) {
        m_smsList = MakeSendList(this, QStringLiteral("短信发送列表(可直接从地址本拖入要发送的组或号码)"));
        m_faxList = MakeSendList(this, QStringLiteral("传真发送列表"));
        m_mmsList = MakeSendList(this, QStringLiteral("彩信发送列表"));
    }
    ApplyLongSmsMode();
    LoadImages();
    if (build)
        BuildTree();
    return true;
}

void CFuncView::ApplyLongSmsMode()
{
    // The account's long-SMS mode fixes the SMS list's 以长短信方式发送 box: 1 always on
    // (and no segment marks), 2 always off.
    auto* longSms = platform::GetDlgItem<QAbstractButton>(m_smsList, kLongSmsBox);
    auto* segmentMarks = platform::GetDlgItem<QAbstractButton>(m_smsList, kSegmentMarkBox);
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

// The send lists are empty stand-ins until their windows exist: nothing to save or stop.
int CFuncView::QuerySaveSmsList()
{
    return 1;
}

int CFuncView::QuerySaveMmsList()
{
    return 1;
}

int CFuncView::QuerySaveFaxList()
{
    return 1;
}

void CFuncView::StopSendLists()
{
}

void CFuncView::SetPublicRoot(int userId, const QString& name, const QString& code)
{
    m_session.publicRootUserId = userId;
    m_session.publicRootName = name;
    m_session.publicRootCode = code;
}

void CFuncView::LoadImages()
{
    if (!m_images.empty())
        return;
    static_assert(shell::kTreeImageCount == session::kTreeImageCount);
    m_images.reserve(session::kTreeImageCount);
    for (int i = 0; i < session::kTreeImageCount; ++i)
        m_images.push_back(shell::TreeImage(i));
}

QIcon CFuncView::Image(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return {};
    return m_images[static_cast<size_t>(index)];
}

QTreeWidgetItem* CFuncView::InsertNode(QTreeWidgetItem* parent, const QString& text, int image, int selectedImage)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    QIcon icon;
    const QIcon normal = Image(image);
    for (const QSize& size : normal.availableSizes())
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    if (selectedImage != image) {
        const QIcon selected = Image(selectedImage);
        for (const QSize& size : selected.availableSizes())
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    }
    item->setIcon(0, icon);
    item->setData(0, kDataRole, 0);
    item->setData(0, kNodeRole, static_cast<int>(Node::None));
    return item;
}

void CFuncView::BuildTree()
{
    m_ready = false;
    {
        const QSignalBlocker blocker(this);
        clear();
    }
    m_nodes.fill(nullptr);

    for (const session::NodeSpec& spec : session::BuildNodeTable(m_session.rights, m_session.companyFlags)) {
        QTreeWidgetItem* parent = spec.parent == Node::None ? nullptr : NodeItem(spec.parent);
        QTreeWidgetItem* item = InsertNode(parent, spec.text, spec.image, spec.selectedImage);
        item->setData(0, kNodeRole, static_cast<int>(spec.id));
        m_nodes[static_cast<size_t>(spec.id)] = item;
        switch (spec.id) {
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
        SelectItem(book);
    } else if (QTreeWidgetItem* personal = NodeItem(Node::PersonalBook)) {
        SelectItem(personal);
        OnSelectNode(false);
    }
}

QTreeWidgetItem* CFuncView::SelectedNode() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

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
        if (QTreeWidgetItem* child = NodeItem(action.child))
            SelectItem(child);
        if (m_host)
            m_host->ShowPage(action.page);
        break;
    case NodeAction::ActAsChild: {
        item->setExpanded(true);
        QTreeWidgetItem* child = NodeItem(action.child);
        if (!child)
            break;
        SelectItem(child);
        Act(child, session::ActionOf(action.child, m_session.companyFlags));
        break;
    }
    case NodeAction::OpenFirstBackup:
        item->setExpanded(true);
        // Selecting the entry opens it through the selection notification.
        if (item->childCount() > 0)
            SelectItem(item->child(0));
        break;
    }
}

void CFuncView::ShowBookGroup(int book, QTreeWidgetItem* node)
{
    if (!node || !m_host)
        return;
    const int page = session::PageOfBook(book);
    m_host->ShowPage(page);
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
    if (CPage* log = m_host->PageOfClass("CFSmsLog"))
        log->SetBackupFile(*path);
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

bool CFuncView::FillGroups(int book, QTreeWidgetItem* node, const QString& code)
{
    const QString table = session::TableOfBook(book);
    if (!node || table.isEmpty() || !m_session.database)
        return false;
    // The groups one level below `code`: one character longer and starting with it, oldest
    // first. The code is compared as it is: its characters are no wildcards.
    CAdoRecordSet rs;
    rs.SetAdoConnection(m_session.database);
    const QString sql = QStringLiteral("select GroupID, Name, UserID from %1 where UserType='0' "
                                       "and length(GroupID)=? and substr(GroupID,1,?)=? order by CreateTime")
                            .arg(table);
    const auto length = static_cast<int32_t>(code.size());
    if (!rs.OpenWith(sql, {CAdoVariant(length + 1), CAdoVariant(length), CAdoVariant(code)}))
        return false;
    struct Group {
        QString code;
        QString name;
        int32_t userId = 0;
    };
    std::vector<Group> groups;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Group group;
        rs.GetValueString(QStringLiteral("GroupID"), group.code);
        rs.GetValueString(QStringLiteral("Name"), group.name);
        rs.GetCollect(QStringLiteral("UserID"), group.userId);
        groups.push_back(std::move(group));
    }
    rs.Close();
    for (const Group& group : groups) {
        QTreeWidgetItem* item = InsertNode(node, group.name, session::kGroupImage, session::kGroupSelectedImage);
        SetItemData(item, group.userId);
        FillGroups(book, item, group.code);
    }
    return !groups.empty();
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
    if (id != Node::None && id != Node::LogBackups && session::BookOfRoot(id) == session::BOOK_NONE)
        return session::BOOK_NONE;   // a function or log node
    for (QTreeWidgetItem* up = node; up; up = up->parent()) {
        const Node n = NodeOf(up);
        const int book = session::BookOfRoot(n);
        if (book != session::BOOK_NONE)
            return book;
        if (n == Node::SmsLog || n == Node::MmsLog || n == Node::FaxLog || n == Node::CallLog)
            return session::BOOK_NONE;
    }
    return session::BOOK_NONE;
}

void CFuncView::SetCommandHandler(int command, CommandHandler handler)
{
    if (handler)
        m_commands[command] = std::move(handler);
    else
        m_commands.erase(command);
}

bool CFuncView::RunCommand(int command)
{
    const auto it = m_commands.find(command);
    if (it == m_commands.end())
        return false;
    it->second();
    return true;
}

QTreeWidgetItem* CFuncView::NodeItem(Node id) const
{
    const auto index = static_cast<size_t>(id);
    return index < m_nodes.size() ? m_nodes[index] : nullptr;
}

Node CFuncView::NodeOf(const QTreeWidgetItem* item) const
{
    return item ? static_cast<Node>(item->data(0, kNodeRole).toInt()) : Node::None;
}

int CFuncView::ItemData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kDataRole).toInt() : 0;
}

void CFuncView::SetItemData(QTreeWidgetItem* item, int data)
{
    if (item)
        item->setData(0, kDataRole, data);
}
