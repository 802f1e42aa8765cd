// The context menus of the book subtrees: entries in order with their separators,
// greyed where a right is missing or on the book's root.
#include "shell/login/Rights.h"
#include "shell/session/FuncTree.h"
#include "shell/session/GroupMenus.h"

#include <gtest/gtest.h>

using namespace session;
using namespace UserRights;

namespace {

// "1525 1526 | 1527! ..." : a command, "!" when greyed, "|" for a separator.
std::string Render(const std::vector<MenuItem>& items)
{
    std::string out;
    for (const MenuItem& item : items) {
        // The blank goes before each entry but the first, so the result has none at its end.
        if (!out.empty())
            out += ' ';
        // Command 0 marks a separator and is drawn without regard to its enabled state. A greyed
        // command 1527 becomes "1527!".
        out += item.command == 0 ? std::string("|") : std::to_string(item.command) + (item.enabled ? "" : "!");
    }
    return out;
}

// The default role 2 is neither of the two roles that the account cases pass, 0 and 1.
std::string Menu(int book, uint32_t rights, bool onRoot = false, int role = 2)
{
    // The braces take the role before onRoot, the other way round from this function's own
    // parameters.
    return Render(ContextMenuItems({book, rights, role, onRoot}));
}

// All 22 low bits, so "kAll & ~RIGHT_..." below means every right but one.
constexpr uint32_t kAll = 0x3FFFFF;

}  // namespace

// A missing right for the book gives no menu at all, while a missing right for a command greys
// that command. The numbers stand in the order of the menu, which is not always ascending: 4258
// comes before 4257.
TEST(GroupMenus, EachBookOffersItsCommandsGreyedByRightsAndRoot)
{
    // Public book.
    EXPECT_EQ(Menu(BOOK_PUBLIC, kAll), "1525 1526 | 1527 1528 | 1531 1532 1533 | 6165 6166 | 1534 1535 | 6167 | 1536");
    // On the root 1527 and 1528 are greyed, but 6167 is left out together with its separator.
    EXPECT_EQ(Menu(BOOK_PUBLIC, kAll, true), "1525 1526 | 1527! 1528! | 1531 1532 1533 | 6165 6166 | 1534 1535 | 1536");
    EXPECT_EQ(Menu(BOOK_PUBLIC, RIGHT_PUBLIC_BOOK),
              "1525! 1526! | 1527! 1528! | 1531! 1532! 1533! | 6165! 6166! | 1534! 1535! | 1536");
    // RIGHT_MODIFY enables 1527, the backup pair 6165 and 6166, and 1534 and 1535. It does not
    // enable 1528 or 6167.
    EXPECT_EQ(Menu(BOOK_PUBLIC, RIGHT_PUBLIC_BOOK | RIGHT_MODIFY),
              "1525! 1526! | 1527 1528! | 1531! 1532! 1533! | 6165 6166 | 1534 1535 | 6167! | 1536");
    EXPECT_EQ(Menu(BOOK_PUBLIC, kAll & ~RIGHT_PUBLIC_BOOK), "");
    // Personal book.
    EXPECT_EQ(Menu(BOOK_PERSONAL, RIGHT_PERSONAL_BOOK),
              "1334 1335 | 1336 1337 | 1340! 1341! 1342! | 4255 4256 | 4258 4257 | 4259! 4262 | 1345");
    // Compared with the case above, the two added rights enable 1340 to 1342 and 4259, while being
    // on the root greys 1336 and 1337.
    EXPECT_EQ(Menu(BOOK_PERSONAL, RIGHT_PERSONAL_BOOK | RIGHT_SEND | RIGHT_ADD, true),
              "1334 1335 | 1336! 1337! | 1340 1341 1342 | 4255 4256 | 4258 4257 | 4259 4262 | 1345");
    EXPECT_EQ(Menu(BOOK_PERSONAL, kAll & ~RIGHT_PERSONAL_BOOK), "");
    // Accounts: the batch quota only for a system administrator.
    EXPECT_EQ(Menu(BOOK_ACCOUNTS, kAll, true, 0), "1224 1226 | 1227! 1228! | 1231 1232 1233 | 1235 | 1238 | 1236");
    // Role 1 loses 1238 and its separator, which role 0 has above.
    EXPECT_EQ(Menu(BOOK_ACCOUNTS, RIGHT_ACCOUNTS, false, 1), "1224 1226 | 1227 1228 | 1231! 1232! 1233! | 1235 | 1236");
    // Role 0 does not replace the right: without RIGHT_ACCOUNTS the menu is empty.
    EXPECT_EQ(Menu(BOOK_ACCOUNTS, kAll & ~RIGHT_ACCOUNTS, false, 0), "");
    // The customer books, which no node of this build shows.
    EXPECT_EQ(Menu(BOOK_DEALER, kAll), "1244 1245 | 1246 1247 | 1250 1251 1252 | 3344 3345 | 1255");
    EXPECT_EQ(Menu(BOOK_OWNER, RIGHT_PERSONAL_BOOK, true), "1254 1255 | 1256! 1257! | 1260! 1261! 1262! | 3466 3467 | 1265");
    EXPECT_EQ(Menu(BOOK_MEMBER, kAll), "1354 1355 | 1356 1357 | 1360 1361 1362 | 4466 4467 | 1365");
    // The SMS log's backups; no menu elsewhere.
    EXPECT_EQ(Menu(MENU_LOG_BACKUPS, 0), "6525");
    EXPECT_EQ(Menu(BOOK_NONE, kAll), "");
}

TEST(GroupMenus, TextsCarryTheirBlanks)
{
    QStringList texts;
    for (const MenuItem& item : ContextMenuItems({BOOK_PUBLIC, kAll, 0, false}))
        texts << item.text;
    // Separators have an empty text, so two slashes in a row mark one. The blanks around the
    // slashes belong to the entries themselves.
    EXPECT_EQ(texts.join(QLatin1Char('/')),
              QStringLiteral(" 添加通讯录 / 添加用户组 // 修 改 / 删 除 // 发送短信 / 发送传真 / 发送彩信 // 备份通讯录 / "
                             "恢复通讯录 // 导入通讯录 / 导出通讯录 // 下载到私人通迅录 // 刷 新 "));
    // The list is used for each book in turn and would otherwise still hold the former texts.
    texts.clear();
    for (const MenuItem& item : ContextMenuItems({BOOK_PERSONAL, kAll, 0, false}))
        texts << item.text;
    EXPECT_EQ(texts.join(QLatin1Char('/')),
              QStringLiteral(" 添加用户 / 添加用户组 // 修 改 / 删 除 // 发送短信 / 发送传真 / 发送彩信 // 备份通讯录 / "
                             "恢复通讯录 // 导入通讯录 / 导出通讯录 // 上传到公用通迅录 / 读取归属地数据 // 刷 新 "));
    texts.clear();
    // Role 0 is needed here, or the entry 批量修改可用量 would be missing.
    for (const MenuItem& item : ContextMenuItems({BOOK_ACCOUNTS, kAll, 0, false}))
        texts << item.text;
    EXPECT_EQ(texts.join(QLatin1Char('/')),
              QStringLiteral(" 添加登录帐号 / 添加用户组 // 修 改 / 删 除 // 发送短信 / 发送传真 / 发送彩信 // 导出用户 // "
                             "批量修改可用量 // 刷 新 "));
    EXPECT_EQ(ContextMenuItems({MENU_LOG_BACKUPS, 0, 0, false}).front().text, QStringLiteral(" 删除备份 "));
}
