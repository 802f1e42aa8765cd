/*
 * Builds the right-click menus of the book nodes and maps keys and send lists to the command
 * numbers those menus use. ContextMenuItems first tests the right that opens the book's menu, then
 * calls the builder for that book, which greys single entries by finer rights and by whether the
 * node is the root. KeyCommand and SendCommand know only the book and repeat numbers from the
 * builders, so a renumbered entry has to change in both places. Nothing here runs a command or
 * keeps state.
 */
#include "shell/session/GroupMenus.h"

#include "shell/login/Rights.h"
#include "shell/session/FuncTree.h"

namespace session {
namespace {

using namespace UserRights;

// The text must end in a zero character, since fromUtf16 gets no length. A disabled entry still
// takes its place in the menu.
MenuItem Item(int command, const char16_t* text, bool enabled = true)
{
    return {command, QString::fromUtf16(text), enabled};
}

MenuItem Separator()
{
    // A default MenuItem has command 0, which marks a separator, so no real entry may use 0.
    return {};
}

std::vector<MenuItem> PublicMenu(const MenuContext& c)
{
    // A masked bit turns into true when it is not zero: rights 0x0C (0x4 | 0x8) give add and
    // modify, but not remove.
    const bool add = c.rights & RIGHT_ADD;
    const bool modify = c.rights & RIGHT_MODIFY;
    const bool remove = c.rights & RIGHT_DELETE;
    const bool send = c.rights & RIGHT_SEND_ACCOUNTS;
    std::vector<MenuItem> m = {
        Item(1525, u" 添加通讯录 ", add),     Item(1526, u" 添加用户组 ", add),     Separator(),
        Item(1527, u" 修 改 ", modify && !c.onRoot), Item(1528, u" 删 除 ", remove && !c.onRoot), Separator(),
        Item(1531, u" 发送短信 ", send),      Item(1532, u" 发送传真 ", send),      Item(1533, u" 发送彩信 ", send),
        Separator(),
        Item(6165, u" 备份通讯录 ", modify),  Item(6166, u" 恢复通讯录 ", modify),  Separator(),
        Item(1534, u" 导入通讯录 ", modify),  Item(1535, u" 导出通讯录 ", modify),
    };
    // Unlike the greyed entries above, this one is left out altogether without the modify right or
    // on the root. When present, it is greyed without the right to the personal book it copies
    // into.
    if (modify && !c.onRoot) {
        m.push_back(Separator());
        m.push_back(Item(6167, u" 下载到私人通迅录 ", c.rights & RIGHT_PERSONAL_BOOK));
    }
    m.push_back(Separator());
    m.push_back(Item(1536, u" 刷 新 "));
    return m;
}

std::vector<MenuItem> PersonalMenu(const MenuContext& c)
{
    // Sending from the personal and customer books depends on RIGHT_SEND; the public book and the
    // accounts test RIGHT_SEND_ACCOUNTS instead.
    const bool send = c.rights & RIGHT_SEND;
    return {
        Item(1334, u" 添加用户 "),           Item(1335, u" 添加用户组 "),           Separator(),
        Item(1336, u" 修 改 ", !c.onRoot),   Item(1337, u" 删 除 ", !c.onRoot),     Separator(),
        Item(1340, u" 发送短信 ", send),     Item(1341, u" 发送传真 ", send),       Item(1342, u" 发送彩信 ", send),
        Separator(),
        Item(4255, u" 备份通讯录 "),         Item(4256, u" 恢复通讯录 "),           Separator(),
        Item(4258, u" 导入通讯录 "),         Item(4257, u" 导出通讯录 "),           Separator(),
        Item(4259, u" 上传到公用通迅录 ", c.rights & RIGHT_ADD), Item(4262, u" 读取归属地数据 "), Separator(),
        Item(1345, u" 刷 新 "),
    };
}

std::vector<MenuItem> AccountsMenu(const MenuContext& c)
{
    const bool send = c.rights & RIGHT_SEND_ACCOUNTS;
    std::vector<MenuItem> m = {
        Item(1224, u" 添加登录帐号 "),       Item(1226, u" 添加用户组 "),           Separator(),
        Item(1227, u" 修 改 ", !c.onRoot),   Item(1228, u" 删 除 ", !c.onRoot),     Separator(),
        Item(1231, u" 发送短信 ", send),     Item(1232, u" 发送传真 ", send),       Item(1233, u" 发送彩信 ", send),
        Separator(),
        Item(1235, u" 导出用户 "),           Separator(),
    };
    // The separator goes in together with the entry, so other roles do not get two separators in a
    // row before refresh.
    if (c.role == 0) {
        m.push_back(Item(1238, u" 批量修改可用量 "));
        m.push_back(Separator());
    }
    m.push_back(Item(1236, u" 刷 新 "));
    return m;
}

// The customer books: the personal menu up to restore, then refresh.
std::vector<MenuItem> CustomerMenu(const MenuContext& c, const int (&ids)[10])
{
    const bool send = c.rights & RIGHT_SEND;
    return {
        Item(ids[0], u" 添加用户 "),          Item(ids[1], u" 添加用户组 "),          Separator(),
        Item(ids[2], u" 修 改 ", !c.onRoot),  Item(ids[3], u" 删 除 ", !c.onRoot),    Separator(),
        Item(ids[4], u" 发送短信 ", send),    Item(ids[5], u" 发送传真 ", send),      Item(ids[6], u" 发送彩信 ", send),
        Separator(),
        Item(ids[7], u" 备份通讯录 "),        Item(ids[8], u" 恢复通讯录 "),          Separator(),
        Item(ids[9], u" 刷 新 "),
    };
}

// The order is the one CustomerMenu indexes: add user, add group, modify, delete, SMS, fax, MMS,
// backup, restore, refresh. The three send numbers must be consecutive, because SendCommand adds
// the list index to the first of them.
constexpr int kDealerIds[10] = {1244, 1245, 1246, 1247, 1250, 1251, 1252, 3344, 3345, 1255};
constexpr int kOwnerIds[10] = {1254, 1255, 1256, 1257, 1260, 1261, 1262, 3466, 3467, 1265};
constexpr int kMemberIds[10] = {1354, 1355, 1356, 1357, 1360, 1361, 1362, 4466, 4467, 1365};

}  // namespace

// The three customer books have no right of their own here and open with the personal book's
// right.
std::vector<MenuItem> ContextMenuItems(const MenuContext& c)
{
    switch (c.book) {
    case BOOK_PUBLIC:
        return c.rights & RIGHT_PUBLIC_BOOK ? PublicMenu(c) : std::vector<MenuItem>{};
    case BOOK_PERSONAL:
        return c.rights & RIGHT_PERSONAL_BOOK ? PersonalMenu(c) : std::vector<MenuItem>{};
    case BOOK_ACCOUNTS:
        return c.rights & RIGHT_ACCOUNTS ? AccountsMenu(c) : std::vector<MenuItem>{};
    case BOOK_DEALER:
        return c.rights & RIGHT_PERSONAL_BOOK ? CustomerMenu(c, kDealerIds) : std::vector<MenuItem>{};
    case BOOK_OWNER:
        return c.rights & RIGHT_PERSONAL_BOOK ? CustomerMenu(c, kOwnerIds) : std::vector<MenuItem>{};
    case BOOK_MEMBER:
        return c.rights & RIGHT_PERSONAL_BOOK ? CustomerMenu(c, kMemberIds) : std::vector<MenuItem>{};
    case MENU_LOG_BACKUPS:
        return {Item(6525, u" 删除备份 ")};
    default:
        return {};
    }
}

int KeyCommand(int book, TreeKey key)
{
    struct Keys {
        // The commands are delete, add group (not add user), modify and send SMS, in that order.
        int book, del, ins, space, s;
    };
    static constexpr Keys kKeys[] = {
        {BOOK_ACCOUNTS, 1228, 1226, 1227, 1231}, {BOOK_PUBLIC, 1528, 1526, 1527, 1531},
        {BOOK_PERSONAL, 1337, 1335, 1336, 1340}, {BOOK_DEALER, 1247, 1245, 1246, 1250},
        {BOOK_OWNER, 1257, 1255, 1256, 1260},    {BOOK_MEMBER, 1357, 1355, 1356, 1360},
    };
    for (const Keys& k : kKeys) {
        if (k.book != book)
            continue;
        switch (key) {
        case TreeKey::Delete: return k.del;
        case TreeKey::Insert: return k.ins;
        case TreeKey::Space: return k.space;
        case TreeKey::S: return k.s;
        }
    }
    return 0;
}

int SendCommand(int book, int list)
{
    // Without this check an index of 3 would run into the next command: 1531 + 3 is 1534, the
    // public book's import. Valid indexes are 0 SMS, 1 fax and 2 MMS, so the public book with 2
    // gives 1533.
    if (list < 0 || list > 2)
        return 0;
    switch (book) {
    case BOOK_ACCOUNTS: return 1231 + list;
    case BOOK_PUBLIC: return 1531 + list;
    case BOOK_PERSONAL: return 1340 + list;
    case BOOK_DEALER: return 1250 + list;
    case BOOK_OWNER: return 1260 + list;
    case BOOK_MEMBER: return 1360 + list;
    default: return 0;
    }
}

}  // namespace session
