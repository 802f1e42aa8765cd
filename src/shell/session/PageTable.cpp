/*
 * Holds two fixed tables, one of page objects by slot and one that maps page numbers to a slot
 * plus the day and file mode to show it in. A lookup goes from number to PageNumberInfo through
 * PageNumber, and from its slot to the page's class name and title through PageAt. Both tables are
 * indexed by position, so an entry's slot or number must agree with its place. The data is
 * constant, so the calls need no setup or order.
 */
#include "shell/session/PageTable.h"

#include <QList>
#include <array>
#include <cstring>

namespace session {
namespace {

// Page objects in member order.
const std::array<PageInfo, kPageCount> kPages = {{
    {0, "CFGAddress", 113, u"帐号管理"},
    {1, "CFPAddress", 162, u"私人通讯录"},
    {2, "CFKAddress", 215, u"车商客户通讯录"},
    {3, "CFSmsEmail", 180, u"短信邮差"},
    {4, "CFCalendar", 182, u"日程提醒"},
    {5, "CFSmsSP", 192, u"实用短信"},
    {6, "CFSmsDF", 124, u"未发短信"},
    {7, "CFSmsYF", 125, u"已发短信"},
    {8, "CFSmsJS", 126, u"接收短信"},
    {9, "CFSmsLog", 164, u"短信日志"},
    {10, "CFBill", 168, u"帐单查询"},
    {11, "CFLMR", 199, u"网站短信桥申请"},
    {12, "CFCJLog", 203, u"提醒日志"},
    {13, "CFMsg", 205, u"通告信息"},
    {14, "CFSmsDS", 223, u"定时短信"},
    {15, "CFCAddress", 242, u"车主客户通讯录"},
    {16, "CFQuery", 250, u"设置查询指令"},
    {17, "CFSmsQueryLog", 252, u"短信查询日志"},
    {18, "CFQueryFilt", 258, u"设置鉴权条件"},
    {19, "CFSAddress", 275, u"会员客户通讯录"},
    {20, "CFLMRMobile", 279, u"网站短信桥号码"},
    {21, "CFSmsQuery_SQ", 284, u"短信查询系统"},
    {22, "CFSmsAword_SQ", 288, u"短信抽奖系统"},
    {23, "CFSmsRegister_SQ", 286, u"短信注册系统"},
    {24, "CFSmsRegister", 290, u"短信注册系统"},
    {25, "CFPay", 294, u"充值记录"},
    {26, "CFGAddress2", 295, u"公用通讯录"},
    {27, "CFBack", 305, u"本地黑名单"},
    {28, "CFTDSet", 309, u"通道绑定"},
    {29, "CFFaxDF", 312, u"未发传真"},
    {30, "CFFaxDS", 314, u"定时传真"},
    {31, "CFFaxYF", 319, u"已发传真"},
    {32, "CFFaxJS", 315, u"接收传真"},
    {33, "CFFaxLog", 320, u"传真日志"},
    {34, "CFMmsDF", 313, u"未发彩信"},
    {35, "CFMmsDS", 316, u"定时彩信"},
    {36, "CFMmsYF", 318, u"已发彩信"},
    {37, "CFMmsJS", 317, u"接收彩信"},
    {38, "CFMmsLog", 321, u"彩信日志"},
    {39, "CFUBoxLog", 324, u"通话日志"},
    {40, "CFPLFile", 328, u"号码文件"},
    {41, "CFSmsTask", 329, u"短信任务"},
    {42, "CFMmsTask", 330, u"彩信任务"},
    {43, "CFWLBox_Group", 338, u"群组管理"},
    {44, "CFWLBox_Log", 342, u"Welo日志"},
}};

// One-letter names keep the number table readable: U, T and A are the day modes, N, L and K the
// file modes.
constexpr DayMode U = DayMode::Unchanged;
constexpr DayMode T = DayMode::TodayOnly;
constexpr DayMode A = DayMode::AllRecords;
constexpr FileMode N = FileMode::Unchanged;
constexpr FileMode L = FileMode::LiveDatabase;
constexpr FileMode K = FileMode::KeptFile;

// Numbers 1..67 in order; slot -1 marks a number without a page.
const std::array<PageNumberInfo, kLastPageNumber> kNumbers = {{
    {1, 0, U, N},   {2, 1, U, N},   {3, 2, U, N},   {4, 3, U, N},   {5, 4, U, N},
    {6, 5, U, N},   {7, 6, U, N},   {8, 7, A, N},   {9, 8, A, N},   {10, 9, A, K},
    {11, 10, U, N}, {12, 11, U, N}, {13, 12, U, N}, {14, 13, U, N}, {15, 7, T, N},
    {16, 7, A, N},  {17, 8, T, N},  {18, 8, A, N},  {19, 9, T, L},  {20, 9, A, L},
    {21, 14, U, N}, {22, 15, U, N}, {23, 16, U, N}, {24, 17, T, N}, {25, 17, A, N},
    {26, 18, U, N}, {27, 19, U, N}, {28, 20, U, N}, {29, 21, U, N}, {30, 22, U, N},
    {31, 23, U, N}, {32, 24, U, N}, {33, 25, U, N}, {34, 26, U, N}, {35, 27, U, N},
    {36, 28, U, N}, {37, 29, U, N}, {38, 30, U, N}, {39, 31, A, N}, {40, 32, A, N},
    {41, 31, T, N}, {42, 31, A, N}, {43, 32, T, N}, {44, 32, A, N}, {45, 33, T, L},
    {46, 33, A, L}, {47, -1, U, N}, {48, -1, U, N}, {49, -1, U, N}, {50, 34, U, N},
    {51, 35, U, N}, {52, 36, A, N}, {53, 37, A, N}, {54, 36, T, N}, {55, 36, A, N},
    {56, 37, T, N}, {57, 37, A, N}, {58, 38, T, L}, {59, 38, A, L}, {60, 39, T, L},
    {61, 39, A, L}, {62, 40, U, N}, {63, 41, U, N}, {64, 42, U, N}, {65, 43, U, N},
    {66, 44, T, L}, {67, 44, A, L},
}};

}  // namespace

// The lookup is checked: a slot outside the table throws std::out_of_range. A negative slot does
// too, as the cast makes it a huge index.
const PageInfo& PageAt(int slot)
{
    return kPages.at(static_cast<size_t>(slot));
}

// The entry is returned by value. An engaged result has a slot of 0 or more, so callers index with
// it without testing again.
std::optional<PageNumberInfo> PageNumber(int number)
{
    if (number < kFirstPageNumber || number > kLastPageNumber)
        return std::nullopt;
    // Numbers start at 1 and the array at 0: number 19 reads index 18, which is slot 9, today
    // only, on the live database.
    const PageNumberInfo& info = kNumbers[static_cast<size_t>(number - 1)];
    if (info.slot < 0)
        return std::nullopt;
    return info;
}

// The comparison is exact, including case. A null name matches nothing and gives -1.
int PageSlotOfClass(const char* className)
{
    for (const PageInfo& page : kPages) {
        if (className && std::strcmp(page.className, className) == 0)
            return page.slot;
    }
    return -1;
}

// Slot 9 gives 10, 19 and 20. The order follows the table, which is ascending.
QList<int> NumbersOfSlot(int slot)
{
    QList<int> numbers;
    for (const PageNumberInfo& info : kNumbers) {
        // The test for slot >= 0 keeps a call with -1 from collecting 47, 48 and 49, whose entries
        // carry -1 as their slot.
        if (info.slot == slot && slot >= 0)
            numbers.append(info.number);
    }
    return numbers;
}

QString PageNumberTitle(int number)
{
    const auto info = PageNumber(number);
    if (!info)
        return {};
    QString title = QString::fromUtf16(PageAt(info->slot).title);
    // The kept file is tested before the day mode because number 10 has both KeptFile and
    // AllRecords and must be titled as a backup log. Number 20 has AllRecords with the live
    // database, so it falls through to the last branch. The live database adds no text of its own.
    if (info->file == FileMode::KeptFile)
        title += QStringLiteral(" - 备份日志");
    else if (info->day == DayMode::TodayOnly)
        title += QStringLiteral(" - 当天记录");
    else if (info->day == DayMode::AllRecords)
        title += QStringLiteral(" - 全部记录");
    return title;
}

}  // namespace session
