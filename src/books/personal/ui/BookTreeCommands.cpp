// The function tree's commands on the books that the book pages carry out: the personal
// book's group rename and delete, backup and restore, import, export, region refresh and
// group texts; the public groups' rename and delete through the server, the public book's
// backup and the copy of a public group into the personal book; the account groups' rename
// and delete through the server and the account export; the customer books' group rename,
// delete, backup and restore.
#include "books/ui/CFPAddress.h"
#include "platform/ui/ModalRun.h"

#include "books/PAddress.h"
#include "books/backup/BookBackup.h"
#include "books/personal/PersonalBook.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/FuncTree.h"
#include "shell/session/ui/FuncView.h"
#include "transfer/export/ui/DLG_User_Inport2.h"

#include <QFileInfo>

namespace {

using platform::Prompts;
using session::Node;
using namespace UserRights;

// The second button is the default, so pressing Enter at once answers No.
constexpr unsigned kAskNo = platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2;
const QString kInfo = QStringLiteral("信息");
const QString kError = QStringLiteral("错误");
const QString kRootText = QStringLiteral("对不起，不能直接删除根目录！");
const QString kDeleteGroupQuestion = QStringLiteral("确实要删除选中的用户组吗？");

// Ties a book to the command ids of its four tree commands. The caption is UTF-8 and heads the
// path shown in the group dialog; RenameLocal decodes it.
struct LocalBook {
    int book;
    int rename, remove, backup, restore;
    const char* caption;
};
// The personal book and the customer books, whose groups live only in the local table.
constexpr LocalBook kLocalBooks[] = {
    {session::BOOK_PERSONAL, 1336, 1337, 4255, 4256, "私人通讯录"},
    {session::BOOK_DEALER, 1246, 1247, 3344, 3345, "客户通讯录"},
    {session::BOOK_OWNER, 1256, 1257, 3466, 3467, "客户通讯录"},
    {session::BOOK_MEMBER, 1356, 1357, 4466, 4467, "客户通讯录"},
};

// Maps a book to the tree's root node for it; a book not listed gives Node::None.
Node RootNodeOf(int book)
{
    switch (book) {
    case session::BOOK_ACCOUNTS: return Node::Accounts;
    case session::BOOK_PUBLIC: return Node::PublicBook;
    case session::BOOK_PERSONAL: return Node::PersonalBook;
    case session::BOOK_DEALER: return Node::DealerBook;
    case session::BOOK_OWNER: return Node::OwnerBook;
    case session::BOOK_MEMBER: return Node::MemberBook;
    default: return Node::None;
    }
}

// Holds the bodies of the tree commands. One instance is shared by all handlers that AttachTree
// registers, so it keeps no state between commands beyond the tree and the page.
class TreeCommands {
public:
    TreeCommands(CFuncView* tree, CFPAddress* page) : m_tree(tree), m_page(page) {}

    // True when at least one bit of the mask is set, so a mask of several rights would not demand
    // all of them.
    bool Right(uint32_t mask) const { return (m_tree->Session().rights & mask) != 0; }
    // Prefers the session's database and falls back on the page's. The result is null when neither
    // exists, so callers test it before use.
    CAdoConnection* Db() const
    {
        return m_tree->Session().database ? m_tree->Session().database : (m_page ? m_page->Database() : nullptr);
    }
    bool IsRoot(QTreeWidgetItem* node, int book) const
    {
        // The null test comes first; without it a missing selection would equal a root node that
        // NodeItem does not find.
        return node && node == m_tree->NodeItem(RootNodeOf(book));
    }

    // The group row of `table` with this UserID as a GroupRecord; nothing without one.
    std::optional<GroupRecord> ReadGroup(const QString& table, int32_t userId, bool withCreator) const
    {
        CAdoConnection* db = Db();
        if (!db)
            return std::nullopt;
        CAdoRecordSet rs(db);
        // A table name cannot be bound as a parameter, so it is put into the text, while the id is
        // bound. The callers take the name from TableOfBook and not from user input.
        if (!rs.OpenWith(QStringLiteral("select * from %1 where UserID=? and UserType='0'").arg(table),
                         {CAdoVariant(userId)})
            || rs.IsEOF())
            return std::nullopt;
        // Zeroed first, so CreateUser stays empty when withCreator is false.
        GroupRecord group{};
        QString text;
        rs.GetValueString(QStringLiteral("GroupID"), text);
        shell::SetWide(group.GroupID, text);
        rs.GetValueString(QStringLiteral("Name"), text);
        shell::SetWide(group.Name, text);
        rs.GetValueString(QStringLiteral("BZ"), text);
        shell::SetWide(group.BZ, text);
        if (withCreator) {
            rs.GetValueString(QStringLiteral("CreateUser"), text);
            shell::SetWide(group.CreateUser, text);
        }
        rs.GetCollect(QStringLiteral("CreateTime"), group.CreateTime);
        group.UserID = userId;
        return group;
    }

    // The group dialog on the group; the edited record when the user pressed OK.
    std::optional<GroupRecord> EditGroup(const GroupRecord& group, const QString& table, const QString& caption)
    {
        CAdoConnection* db = Db();
        if (!db)
            return std::nullopt;
        // The path is worked out from the group's code before the dialog opens, as SetGroupInfo
        // needs it for display.
        const QString path = groups::GroupPathText(*db, table, caption, shell::GetWide(group.GroupID));
        DLG_Group_Modify dialog(m_tree, db);
        dialog.SetGroupInfo(group, path, table);
        if (dialog.DoModal() != QDialog::Accepted)
            return std::nullopt;
        return dialog.GetGroupInfo();
    }

    // Changes only the name and the remark; the code, and with it the place in the tree, stays the
    // same.
    void RenameLocal(const LocalBook& book)
    {
        const QString table = session::TableOfBook(book.book);
        QTreeWidgetItem* node = m_tree->SelectedNode();
        if (!Right(RIGHT_PERSONAL_BOOK) || !node)
            return;
        const int v = CFuncView::ItemData(node);
        // Only positive ids name a group row. The root of the personal book carries -1 after
        // RefreshPersonal and so stops here.
        if (v < 1)
            return;
        const auto group = ReadGroup(table, v, false);
        if (!group)
            return;
        const auto edited = EditGroup(*group, table, QString::fromUtf8(book.caption));
        if (!edited)
            return;
        const QString name = shell::GetWide(edited->Name);
        const QString remark = shell::GetWide(edited->BZ);
        // An empty remark is stored as NULL, not as an empty string. The node takes its new name
        // only once the update has succeeded, which keeps tree and table in step.
        if (Db()->Execute(QStringLiteral("update %1 set Name=?, BZ=? where UserID=?").arg(table),
                          {CAdoVariant(name), remark.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(remark),
                           CAdoVariant(int32_t(v))}))
            node->setText(0, name);
    }

    void DeleteLocal(const LocalBook& book)
    {
        const QString table = session::TableOfBook(book.book);
        QTreeWidgetItem* node = m_tree->SelectedNode();
        if (!Right(RIGHT_PERSONAL_BOOK) || !node)
            return;
        // Tested before the question, so that the user is not asked to confirm a delete that is
        // then refused.
        if (IsRoot(node, book.book)) {
            Prompts::MessageBox(m_tree, kRootText, QStringLiteral("提示"), platform::MB_ICONINFORMATION);
            return;
        }
        if (Prompts::MessageBox(m_tree, kDeleteGroupQuestion, QStringLiteral("提问"), kAskNo) != platform::IDYES)
            return;
        const int v = CFuncView::ItemData(node);
        CAdoConnection* db = Db();
        if (v < 1 || !db)
            return;
        // The subtree is found by code, not by UserID, so the id on the node is first turned into
        // the row's code.
        const std::optional<QString> code = groups::GroupRowCode(*db, table, v);
        if (!code)
            return;
        // A negative result means failure and leaves the node in place; zero and above count as
        // success. Deleting a QTreeWidgetItem also removes its children and takes it out of the
        // tree.
        if (groups::DeleteSubtree(*db, table, *code) >= 0)
            delete node;
    }

    // Rebuilds the group nodes under the personal root from the table. Restore and Download use it
    // after they have changed rows in bulk.
    void RefreshPersonal()
    {
        QTreeWidgetItem* root = m_tree->NodeItem(Node::PersonalBook);
        if (!root)
            return;
        // takeChildren only detaches the nodes and passes their ownership on, so they have to be
        // deleted here. The root itself survives.
        qDeleteAll(root->takeChildren());
        CFuncView::SetItemData(root, -1);
        m_tree->setCurrentItem(root);
        // An empty code starts the fill at the top level. It follows the removal of the old
        // children, which would otherwise appear twice.
        m_tree->FillPAddressGroups(root, QString());
        root->setExpanded(true);
    }

    void Backup(int book)
    {
        const books::backup::BookSpec* spec = books::backup::SpecOfBook(book);
        CAdoConnection* db = Db();
        if (!spec || !db)
            return;
        QString path = Prompts::GetSaveFileName(m_tree, books::backup::kDialogTitle, books::backup::kDefaultName,
                                                books::backup::kFilter);
        if (path.isEmpty())
            return;
        // Only a name without any extension gets one: "book" becomes "book.bak", while "book.dat"
        // stays as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".bak");
        books::backup::Confinement confinement;
        // A public book that is tied to a root group is backed up from that group only. In all
        // other cases the confinement keeps its default values.
        if (book == session::BOOK_PUBLIC && m_tree->Session().publicRootUserId > 0) {
            confinement.userId = m_tree->Session().publicRootUserId;
            confinement.code = m_tree->Session().publicRootCode;
        }
        const auto result = books::backup::WriteBackup(*db, *spec, path, foundation::LocalDatabasePassword(),
                                                       foundation::TemplateDatabasePath(), confinement);
        // An open failure has its own message; every other status except Done shares the general
        // one.
        switch (result.status) {
        case books::backup::Status::Done:
            Prompts::MessageBox(m_tree, books::backup::kBackupDone.arg(path).arg(result.rows), kInfo,
                                platform::MB_ICONINFORMATION);
            break;
        case books::backup::Status::OpenFailed:
            Prompts::MessageBox(m_tree, books::backup::kCreateFailed2, kError, platform::MB_ICONWARNING);
            break;
        default:
            Prompts::MessageBox(m_tree, books::backup::kCreateFailed, kError, platform::MB_ICONWARNING);
            break;
        }
    }

    void Restore(int book)
    {
        const books::backup::BookSpec* spec = books::backup::SpecOfBook(book);
        CAdoConnection* db = Db();
        if (!spec || !db)
            return;
        // The question comes before the file dialog, so a No ends the command without a file being
        // chosen.
        if (Prompts::MessageBox(m_tree, books::backup::kRestoreQuestion, QStringLiteral("确认"), kAskNo)
            != platform::IDYES)
            return;
        const QString path = Prompts::GetOpenFileName(m_tree, books::backup::kDialogTitle,
                                                      books::backup::kDefaultName, books::backup::kFilter);
        if (path.isEmpty())
            return;
        const auto result = books::backup::RestoreBackup(*db, *spec, path, foundation::LocalDatabasePassword());
        switch (result.status) {
        case books::backup::Status::Done:
            Prompts::MessageBox(m_tree, books::backup::kRestoreDone.arg(path).arg(result.rows), kInfo,
                                platform::MB_ICONINFORMATION);
            // The personal tree is rebuilt because its nodes carry names and ids from before the
            // restore. For the customer books no tree is refilled here.
            if (book == session::BOOK_PERSONAL)
                RefreshPersonal();
            break;
        case books::backup::Status::Empty:
            Prompts::MessageBox(m_tree, books::backup::kNoRows, kError, platform::MB_ICONWARNING);
            break;
        case books::backup::Status::OpenFailed:
            Prompts::MessageBox(m_tree, books::backup::kOpenFailed, kError, platform::MB_ICONWARNING);
            break;
        default:
            Prompts::MessageBox(m_tree, QStringLiteral("恢复通讯录失败，原有通讯录未改动！"), kError,
                                platform::MB_ICONWARNING);
            break;
        }
    }

    // Renames and deletes of account and public groups go to the server; its reply changes
    // the node and the local row.
    void RenameRemote(int book)
    {
        // One flag selects the right, the table, the caption and the request, so the public and
        // the account groups share the whole path.
        const bool pub = book == session::BOOK_PUBLIC;
        QTreeWidgetItem* node = m_tree->SelectedNode();
        if (!Right(pub ? RIGHT_MODIFY : RIGHT_ACCOUNTS) || !node)
            return;
        const int v = CFuncView::ItemData(node);
        // Nodes with an id below 100000 are not renamed through the server.
        if (v < 100000)
            return;
        const QString table = session::TableOfBook(book);
        // The creator is read for account groups only; the public request blanks that field in any
        // case.
        const auto group = ReadGroup(table, v, !pub);
        if (!group)
            return;
        const auto edited = EditGroup(*group, table, pub ? books::kPublicCaption : QStringLiteral("帐号管理"));
        if (!edited)
            return;
        // Only what the dialog may edit is taken from it. The id, the code and the creation time
        // are put back from the row that was read, so the request still names the same group
        // whatever the dialog returned in those fields.
        GroupRecord sent = *edited;
        sent.UserID = v;
        std::copy(std::begin(group->GroupID), std::end(group->GroupID), sent.GroupID);
        sent.CreateTime = group->CreateTime;
        const int32_t corp = m_tree->Session().enterpriseId;
        // The handle travels with the request so that the reply can be matched to this node. The
        // node's text is not touched here.
        const uint32_t handle = CFuncView::NodeHandle(node);
        if (pub)
            CFPAddress::SendRequest(CMD_MODIFY_PUBLIC_GROUP, perbook::MakePublicGroupModifyRequest(corp, handle, sent));
        else
            CFPAddress::SendRequest(CMD_MODIFY_USER_GROUP, perbook::MakeUserGroupModifyRequest(corp, handle, sent));
    }

    void DeleteRemote(int book)
    {
        const bool pub = book == session::BOOK_PUBLIC;
        QTreeWidgetItem* node = m_tree->SelectedNode();
        if (!Right(pub ? RIGHT_DELETE : RIGHT_ACCOUNTS) || !node)
            return;
        if (IsRoot(node, book)) {
            Prompts::MessageBox(m_tree, kRootText, QStringLiteral("提示"), platform::MB_ICONINFORMATION);
            return;
        }
        if (Prompts::MessageBox(m_tree, kDeleteGroupQuestion, QStringLiteral("提问"), kAskNo) != platform::IDYES)
            return;
        const int v = CFuncView::ItemData(node);
        CAdoConnection* db = Db();
        // The limits differ: a public group is accepted from id 0 upwards, an account group only
        // from 100000.
        if (v < (pub ? 0 : 100000) || !db)
            return;
        // The request carries the code as well as the id, so the local row must exist. Neither
        // that row nor the node is removed here.
        const std::optional<QString> code = groups::GroupRowCode(*db, session::TableOfBook(book), v);
        if (!code)
            return;
        const int32_t corp = m_tree->Session().enterpriseId;
        const uint32_t handle = CFuncView::NodeHandle(node);
        if (pub)
            CFPAddress::SendRequest(CMD_DELETE_PUBLIC_GROUP, perbook::MakePublicGroupDeleteRequest(corp, handle, v, *code));
        else
            CFPAddress::SendRequest(CMD_DELETE_USER_GROUP, perbook::MakeUserGroupDeleteRequest(corp, handle, v, *code));
    }

    void Download()
    {
        QTreeWidgetItem* node = m_tree->SelectedNode();
        CAdoConnection* db = Db();
        if (!Right(RIGHT_PERSONAL_BOOK) || !node || !db)
            return;
        const int v = CFuncView::ItemData(node);
        // The id is used as the public group's UserID in gaddress; smaller ids and nodes without a
        // group end the command here.
        if (v < 100000)
            return;
        const perbook::DownloadResult result = perbook::DownloadPublicGroup(
            *db, v,
            [this](int count) {
                return Prompts::MessageBox(m_tree, perbook::kDownloadQuestion.arg(count), QStringLiteral("确认"), kAskNo)
                       == platform::IDYES;
            },
            m_tree);
        // The code limit or the user's No ended the copy. Nothing was written, so no message
        // follows and the tree stays as it is.
        if (result.stopped)
            return;
        Prompts::MessageBox(m_tree, perbook::kDownloadDone.arg(result.count), kInfo, platform::MB_ICONINFORMATION);
        // The copy wrote new groups to the table only, and the refill makes them visible.
        RefreshPersonal();
    }

    // The scope of the group texts: the selected group's code, empty for the whole book.
    std::optional<QString> TextScope()
    {
        QTreeWidgetItem* node = m_tree->SelectedNode();
        CAdoConnection* db = Db();
        if (!node || !db)
            return std::nullopt;
        return perbook::GroupTextScope(*db, IsRoot(node, session::BOOK_PERSONAL), CFuncView::ItemData(node));
    }

    // Asks first and works out the scope afterwards, so the selection at the time of the answer
    // decides which groups are emptied.
    void ClearTexts()
    {
        if (Prompts::MessageBox(m_tree, QStringLiteral("清空所有的组短信内容？"), QStringLiteral("提问"), kAskNo)
            != platform::IDYES)
            return;
        const std::optional<QString> scope = TextScope();
        if (!scope)
            return;
        if (perbook::ClearGroupTexts(*Db(), *scope))
            Prompts::MessageBox(m_tree, QStringLiteral("清空组短信内容成功！"), kInfo, platform::MB_ICONINFORMATION);
        else
            Prompts::MessageBox(m_tree, QStringLiteral("清空组短信内容失败！"), kError, platform::MB_ICONWARNING);
    }

    void SendTexts()
    {
        // Comes first: when the tree gives no new list, neither the texts are read nor the
        // question asked.
        if (!m_tree->NewSmsList())
            return;
        const std::optional<QString> scope = TextScope();
        if (!scope)
            return;
        const QString summary = perbook::GroupTextSummary(*Db(), *scope);
        // Empty when no group in the scope has a text longer than 2 characters after trimming; the
        // command then ends without a message.
        if (summary.isEmpty())
            return;
        if (Prompts::MessageBox(m_tree, QStringLiteral("将要发送以下组短信，请核实：\r\n") + summary,
                                QStringLiteral("提问"), kAskNo)
            != platform::IDYES)
            return;
        // The recipients are collected only after the user has seen and accepted the texts.
        const std::vector<RecipientRecord> entries = perbook::GroupTextRecipients(*Db(), *scope);
        if (!entries.empty())
            m_tree->AddToSmsList(int(entries.size()), entries.data());
    }

    void ExportAccounts()
    {
        CAdoConnection* db = Db();
        if (!db)
            return;
        CAdoRecordSet rs(db);
        // The dialog gets the address of rs, so rs is declared before it and is destroyed after
        // it.
        DLG_User_Inport2 dialog(m_tree);
        dialog.SetSource(&rs, QString(), 0, 1);
        platform::RunModal(dialog);
    }

    CFuncView* m_tree;
    // Becomes null by itself when the page is destroyed, while the tree's handlers may still hold
    // this object. This is why the page is tested before each use.
    QPointer<CFPAddress> m_page;
};

}  // namespace

// Registers the handlers for the book commands on the tree. With no tree there is nothing to
// register.
void CFPAddress::AttachTree(CFuncView* tree)
{
    if (!tree)
        return;
    // Each handler holds a copy of this shared pointer, so the object outlives this call and is
    // freed when the last handler goes.
    auto commands = std::make_shared<TreeCommands>(tree, this);
    // Wraps a function that takes TreeCommands& into the argument-free handler the tree expects,
    // under the given command id.
    const auto on = [tree, commands](int id, auto handler) {
        tree->SetCommandHandler(id, [commands, handler] { handler(*commands); });
    };
    // The page's own commands, after the tree's test of the personal-book right.
    const auto page = [](TreeCommands& c, int id) {
        if (c.m_page && c.Right(RIGHT_PERSONAL_BOOK))
            c.m_page->OnCommand(id);
    };
    on(1334, [page](TreeCommands& c) { page(c, ID_ADD); });
    on(1335, [page](TreeCommands& c) { page(c, ID_ADD_GROUP); });
    on(4258, [](TreeCommands& c) { if (c.m_page) c.m_page->OnImport(); });
    on(4257, [](TreeCommands& c) { if (c.m_page) c.m_page->OnExport(); });
    on(4262, [](TreeCommands& c) { if (c.m_page) c.m_page->StartRegionRefresh(); });
    on(1345, [](TreeCommands& c) { c.RefreshPersonal(); });
    on(4260, [](TreeCommands& c) { c.ClearTexts(); });
    on(4261, [](TreeCommands& c) { c.SendTexts(); });
    // Each handler captures its LocalBook by value, so it does not depend on the loop variable.
    // The four commands of a book then differ only in the method they call.
    for (const LocalBook& book : kLocalBooks) {
        on(book.rename, [book](TreeCommands& c) { c.RenameLocal(book); });
        on(book.remove, [book](TreeCommands& c) { c.DeleteLocal(book); });
        on(book.backup, [book](TreeCommands& c) { c.Backup(book.book); });
        on(book.restore, [book](TreeCommands& c) { c.Restore(book.book); });
    }
    on(1527, [](TreeCommands& c) { c.RenameRemote(session::BOOK_PUBLIC); });
    on(1528, [](TreeCommands& c) { c.DeleteRemote(session::BOOK_PUBLIC); });
    on(6165, [](TreeCommands& c) { c.Backup(session::BOOK_PUBLIC); });
    on(6167, [](TreeCommands& c) { c.Download(); });
    on(1227, [](TreeCommands& c) { c.RenameRemote(session::BOOK_ACCOUNTS); });
    on(1228, [](TreeCommands& c) { c.DeleteRemote(session::BOOK_ACCOUNTS); });
    on(1235, [](TreeCommands& c) { c.ExportAccounts(); });
}
