#pragma once
// The context menus and keys of the book subtrees of the function tree: which commands a
// right click offers on a node of each book (in order, with separators, greyed where a right
// is missing or the node is the book's root) and which command the keys Delete, Insert, Space
// and S run. The commands themselves belong to the books and the accounts, which register
// them with the tree.
#include <QString>

#include <cstdint>
#include <vector>

namespace session {

// The menu of the SMS log's backups (备份日志 and its entries).
inline constexpr int MENU_LOG_BACKUPS = -2;

struct MenuItem {
    int command = 0;        // 0: a separator
    QString text;
    bool enabled = true;
};

struct MenuContext {
    int book = -1;          // a BookKind, or MENU_LOG_BACKUPS
    uint32_t rights = 0;    // UserRights
    int role = -1;          // 0: system administrator
    bool onRoot = false;    // the node is the book's root
};

// The entries of the menu, or none when the book shows no menu (missing right, no book).
std::vector<MenuItem> ContextMenuItems(const MenuContext& context);

enum class TreeKey { Delete, Insert, Space, S };
// The command a key runs on a node of `book`; 0 for none.
int KeyCommand(int book, TreeKey key);

// The send commands of a book's menu (SMS, fax, MMS); 0 where the book has none.
int SendCommand(int book, int list);

}  // namespace session
