#pragma once
// The function tree: the left-hand pane of the main window and the client's navigation.
// Built after login from the account's rights and the enterprise's feature flags; selecting
// a node asks the page host for a page. Below the book roots it mirrors each book's groups,
// with their context menus, keys, the drag of a group (into a send list, or within its book to
// move it) and the server's replies to group changes. It owns the three send lists and is the
// gateway through which the rest of the client shows and fills them.
#include <QByteArray>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "foundation/ui/CUserDropTarget.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/session/CloseCount.h"
#include "shell/session/FuncTree.h"

class CAdoConnection;
class CBaseView;
class CMainFrame;
class ISendList;
class QMenu;

// What the tree needs of the logged-in session.
struct TreeSession {
    uint32_t rights = 0;         // UserRights
    uint32_t companyFlags = 0;   // CompanyFlags
    int enterpriseId = 0;
    QString loginName;           // the account's user name
    int role = -1;               // 0: system administrator
    int longSmsMode = 0;         // LoginExtension.LongSmsMode
    CAdoConnection* database = nullptr;   // the local database the books' groups come from
    // The public book's root group as the last download reported it (UserID -1: unknown).
    int publicRootUserId = -1;
    QString publicRootName;
    QString publicRootCode;
};

class CFuncView : public QTreeWidget, public CUserDropTree {
    Q_OBJECT
public:
    explicit CFuncView(QWidget* parent = nullptr);
    ~CFuncView() override;

    // Links the tree to the main frame and its page host at login, creates the send lists and
    // loads the pictures; builds the tree when `build` is set.
    bool Setup(CMainFrame* frame, bool build);
    // The same with the session given directly.
    bool Setup(const TreeSession& session, CBaseView* host, bool build);
    // What the tree reads of the main frame's session.
    static TreeSession SessionOf(const CMainFrame& frame);

    // Close questions of the send lists (the main frame asks SMS, MMS, fax in turn): each
    // asks whether to save a changed list and returns 0 when the user cancels.
    int QuerySaveSmsList();
    int QuerySaveMmsList();
    int QuerySaveFaxList();
    // Ends the worker threads of the three send lists.
    void StopSendLists();
    // The close's steps over every send list (ISendList) and the closing writers.
    using CloseCount = session::CloseCount;
    CloseCount UnstoredResults() const;
    size_t AwaitedAnswers() const;
    size_t UnansweredNumbers() const;
    void HoldSendLists(bool hold);
    void EndSendListThreadsSoon();
    bool SendListThreadsEnded() const;
    CloseCount FinishSendListThreads(QString* why);
    void RestartSendListThreads();
    // A worker besides the send lists whose results the close counts, ends, keeps and starts
    // again with theirs (the steps of ISendList); it counts for as long as `owner` lives.
    struct ClosingWriter {
        std::function<size_t()> unstored;
        std::function<void()> endSoon;
        std::function<bool()> ended;
        std::function<size_t(QString* why)> finish;
        std::function<void()> restart;
        bool received = false;   // its records were handed over by the platform (CloseCount)
    };
    void AddClosingWriter(QObject* owner, ClosingWriter writer);
    // The same for a page's writer of records the platform hands over once (a GroupWriter that
    // the page owns), counted as received records: `ending` is set while the close ends the writer (the page then only queues
    // for it to keep) and `reopen` opens it again when the close is given up, whatever it holds
    // (an ended writer would keep the failure of its last try).
    // The hooks run only while `owner` lives.
    template <class Writer>
    void AddClosingWriter(QObject* owner, Writer* pageWriter, bool* ending, std::function<void()> reopen)
    {
        ClosingWriter hooks;
        hooks.received = true;
        hooks.unstored = [pageWriter] { return pageWriter->Pending(); };
        hooks.endSoon = [pageWriter, ending] {
            *ending = true;
            pageWriter->EndSoon();
        };
        hooks.ended = [pageWriter] { return pageWriter->HasEnded(); };
        hooks.finish = [pageWriter](QString* why) {
            const size_t left = pageWriter->Finish();
            if (left > 0 && why)
                *why = pageWriter->KeepFailure();
            return left;
        };
        hooks.restart = [ending, reopen = std::move(reopen)] {
            *ending = false;
            reopen();
        };
        AddClosingWriter(owner, std::move(hooks));
    }

    // ---- The send-list gateway. Each shows the list in its normal state, then returns what
    // the list's operation returns. The New operations need a send right (else 0, nothing
    // shown). The entries stay the caller's.
    int AddToSmsList(int count, const RecipientRecord* entries);
    int ResendSmsBox(int boxId);
    int OpenSmsBox(int boxId);
    int NewSmsList();
    int AddToFaxList(int count, const RecipientRecord* entries);
    int ResendFaxBox(int boxId);
    int OpenFaxBox(int boxId);
    int NewFaxList();
    int AddToMmsList(int count, const RecipientRecord* entries);
    int ResendMmsBox(int boxId);
    int OpenMmsBox(int boxId);
    int NewMmsList();
    // Shows a send list (0 SMS, 1 fax, 2 MMS) in its normal state, its content kept.
    void ShowSendList(int kind) { ShownList(kind); }
    // The contacts of the selected group's subtree (the whole book on a root) into a send list
    // (0 SMS, 1 fax, 2 MMS); `table` is the book's table, `book` its kind.
    void SendGroupToList(const QString& table, int book, int list);
    // The personal book's group tree for the add-in link: `capacity` entries (one per node of
    // the whole tree), zero-filled behind the `count` filled from 私人通讯录 in pre-order.
    std::vector<TreeGroupEntry> ListPersonalGroups(int* capacity, int* count);
    // The local database, once the login sequence has opened it.
    void SetDatabase(CAdoConnection* database) { m_session.database = database; }
    // The public root group may change with every public-book download.
    void SetPublicRoot(int userId, const QString& name, const QString& code);
    // Builds the whole tree from the rights and flags, then selects the first book.
    void BuildTree();
    // Acts on the selected node: a single selection or a double-click.
    void OnSelectNode(bool doubleClick);
    // Rebuilds the account groups (after the account list was downloaded again).
    void RefreshUserTree();
    // Rebuilds the public groups (after a public-book refresh).
    void RefreshGAddressTree();
    // Selects the node of a page for the main frame's commands (11: 帐单查询).
    void SelectPageNode(int page);
    // Adds an entry "备份_<name>" under 备份日志 of the SMS log (created when missing).
    bool AddLogBackupNode(const QString& text);
    // Shows the SMS log page on the backup file that an entry of 备份日志 names.
    void OpenLogBackup(QTreeWidgetItem* node);

    // Group nodes of the books: fill below `code`, add one group under its parent group,
    // find a node by its item data, show a group's page.
    bool FillUserGroups(QTreeWidgetItem* node, const QString& code);
    bool FillGAddressGroups(QTreeWidgetItem* node, const QString& code);
    bool FillPAddressGroups(QTreeWidgetItem* node, const QString& code);
    bool AddUserGroup(const QString& name, int parentUserId, int newUserId);
    bool AddGAddressGroup(const QString& name, int parentUserId, int newUserId);
    bool AddPAddressGroup(const QString& name, int parentUserId, int newUserId);
    bool AddCAddressGroup(const QString& name, int parentUserId, int newUserId);
    void ShowAccountGroup(QTreeWidgetItem* node);
    void ShowGAddressGroup(QTreeWidgetItem* node);
    void ShowPAddressGroup(QTreeWidgetItem* node);
    QTreeWidgetItem* FindNodeByData(QTreeWidgetItem* node, int data) const;
    void SelectGAddressRoot();
    // The book a node belongs to (session::BookKind; -1 for function and log nodes).
    int GetBookKind(QTreeWidgetItem* node) const override;

    // ---- Group nodes: menus, keys, moves and the server's replies.
    // The node's context menu as it stands (the caller owns it; null when the node has none).
    QMenu* BuildContextMenu(QTreeWidgetItem* node);
    // Shows it at `globalPos`; a chosen entry runs its command.
    void ShowContextMenu(QTreeWidgetItem* node, const QPoint& globalPos);
    // Right button: select the node under `pos` (which shows its page), then its menu.
    void OnRButtonDown(const QPoint& pos);
    // Delete, Insert, Space and S on the selected node run its book's command; true when the
    // key was one of them.
    bool OnTreeKeyDown(int key);
    // Moves the group `node` with its subtree below `target` of the same book.
    bool MoveGroup(QTreeWidgetItem* node, QTreeWidgetItem* target, int book) override;
    // Copies `first` and its following siblings (text, pictures, item data, children) as last
    // children of `parent`.
    void CopySubtree(QTreeWidgetItem* first, QTreeWidgetItem* parent);
    // Replies 35, 36, 46 and 47 (true for these codes) and 2151.
    bool OnGroupReply(const dispatch::Reply& reply);
    bool OnQuotaReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    // A drag of the group under the selection (the tree's begin-drag).
    void OnBeginDrag();
    // The account groups again: the account list downloaded anew (command 1236).
    void OnUsersRefresh();
    // The public book downloaded anew (command 1536).
    void OnGAddressRefresh();

    // The node marked as the drop target.
    QTreeWidgetItem* DropHighlight() const override;
    void SetDropHighlight(QTreeWidgetItem* node) override;
    // The 32-bit handle by which requests name a node (never 0, never used again); the node
    // with a handle, or null once it is gone.
    static uint32_t NodeHandle(const QTreeWidgetItem* item);
    QTreeWidgetItem* NodeFromHandle(uint32_t handle) const;
    // Requests of the tree go through the main frame; without one (tests) through this.
    using RequestSender = std::function<bool(uint32_t code, QByteArray body)>;
    void SetRequestSender(RequestSender sender) { m_sendRequest = std::move(sender); }

    // Commands that nodes run (a double-click on a group runs its book's modify-group
    // command); the books register their handlers here.
    using CommandHandler = std::function<void()>;
    void SetCommandHandler(int command, CommandHandler handler);
    bool RunCommand(int command);

    // Access for the main frame, the pages and the tests.
    QTreeWidgetItem* NodeItem(session::Node id) const;
    session::Node NodeOf(const QTreeWidgetItem* item) const;
    static int ItemData(const QTreeWidgetItem* item);
    static void SetItemData(QTreeWidgetItem* item, int data);
    bool IsReady() const { return m_ready; }
    QTreeWidgetItem* SelectedNode() const;
    QString BackupFolder() const;
    QIcon Image(int index) const;
    ISendList* SendList(int kind) const;
    QWidget* SmsList() const;
    QWidget* FaxList() const;
    QWidget* MmsList() const;
    const TreeSession& Session() const { return m_session; }
    CUserDropTarget* DropTarget() { return &m_dropTarget; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // Where the contacts of a node come from: the group's code and name, or the whole book.
    struct GroupSource {
        bool root = false;
        QString code;
        QString name;
    };
    bool SourceOf(QTreeWidgetItem* node, const QString& table, GroupSource* source) const;
    std::vector<RecipientRecord> ReadContacts(const QString& table, int book, int list, const GroupSource& source,
                                              int limit) const;
    int CountContacts(const QString& table, const GroupSource& source) const;
    QByteArray DragPayload(const QString& table, int book, const GroupSource& source) const;
    ISendList* ShownList(int kind);
    int MenuBookOf(QTreeWidgetItem* node) const;
    bool IsBookRoot(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* CloneNode(const QTreeWidgetItem* node, QTreeWidgetItem* parent);
    bool SendRequest(uint32_t code, QByteArray body);
    void RegisterCommands();
    void RegisterReplies();
    QIcon NodeIcon(int image, int selectedImage);
    bool HasRight(uint32_t mask) const { return (m_session.rights & mask) != 0; }
    QTreeWidgetItem* InsertNode(QTreeWidgetItem* parent, const QString& text, int image, int selectedImage);
    // A group node not yet in the tree, with the group picture that the view keeps.
    QTreeWidgetItem* MakeGroupNode(const QString& text, const QIcon& icon, int userId);
    const QIcon& GroupIcon();
    void SelectItem(QTreeWidgetItem* item);
    void Act(QTreeWidgetItem* item, const session::NodeAction& action);
    void ShowBookGroup(int book, QTreeWidgetItem* node);
    bool FillGroups(int book, QTreeWidgetItem* node, const QString& code);
    bool AddGroup(int book, const QString& name, int parentUserId, int newUserId);
    void RemoveChildren(QTreeWidgetItem* node);
    void LoadImages();
    void ApplyLongSmsMode();
    void OnSelChanged();
    void OnDblClick(QTreeWidgetItem* item);

    TreeSession m_session;
    CMainFrame* m_frame = nullptr;
    std::vector<std::pair<QPointer<QObject>, ClosingWriter>> m_closingWriters;
    CBaseView* m_host = nullptr;
    std::array<QTreeWidgetItem*, static_cast<size_t>(session::Node::Count)> m_nodes{};
    std::vector<QIcon> m_images;
    std::map<int, CommandHandler> m_commands;
    std::array<ISendList*, 3> m_lists{};
    std::map<std::pair<int, int>, QIcon> m_icons;
    CUserDropTarget m_dropTarget;
    uint32_t m_dropHighlight = 0;   // handle of the drop-target node
    RequestSender m_sendRequest;
    bool m_ready = false;
    bool m_keyMove = false;   // the selection is being moved with the keyboard
};
