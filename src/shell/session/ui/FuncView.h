#pragma once
// The function tree: the left-hand pane of the main window and the client's navigation.
// Built after login from the account's rights and the enterprise's feature flags; selecting
// a node asks the page host for a page. It also owns the three send lists.
#include <QString>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "shell/session/FuncTree.h"

class CAdoConnection;
class CBaseView;
class CMainFrame;
class QDialog;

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

class CFuncView : public QTreeWidget {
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
    void ShowAccountGroup(QTreeWidgetItem* node);
    void ShowGAddressGroup(QTreeWidgetItem* node);
    void ShowPAddressGroup(QTreeWidgetItem* node);
    QTreeWidgetItem* FindNodeByData(QTreeWidgetItem* node, int data) const;
    void SelectGAddressRoot();
    // The book a node belongs to (session::BookKind; -1 for function and log nodes).
    int GetBookKind(QTreeWidgetItem* node) const;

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
    QDialog* SmsList() const { return m_smsList; }
    QDialog* FaxList() const { return m_faxList; }
    QDialog* MmsList() const { return m_mmsList; }
    const TreeSession& Session() const { return m_session; }

private:
    bool HasRight(uint32_t mask) const { return (m_session.rights & mask) != 0; }
    QTreeWidgetItem* InsertNode(QTreeWidgetItem* parent, const QString& text, int image, int selectedImage);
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
    CBaseView* m_host = nullptr;
    std::array<QTreeWidgetItem*, static_cast<size_t>(session::Node::Count)> m_nodes{};
    std::vector<QIcon> m_images;
    std::map<int, CommandHandler> m_commands;
    QDialog* m_smsList = nullptr;
    QDialog* m_faxList = nullptr;
    QDialog* m_mmsList = nullptr;
    bool m_ready = false;
};
