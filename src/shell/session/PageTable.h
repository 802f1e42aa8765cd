#pragma once
// The pages of the page host and the numbers by which the function tree and the commands
// ask for them. Numbers 1..67 name pages; several numbers can name one page in another mode
// (today only, all records, the live database or a kept backup file); 47..49 name no page.
#include <QString>
#include <optional>

namespace session {

constexpr int kFirstPageNumber = 1;
constexpr int kLastPageNumber = 67;
constexpr int kPageCount = 45;   // page objects owned by the host
constexpr int kNoPage = -1;      // hides every page

// What the host does to a page before showing it under a number.
enum class DayMode { Unchanged, TodayOnly, AllRecords };
enum class FileMode { Unchanged, LiveDatabase, KeptFile };

struct PageInfo {
    int slot;             // index of the page object, 0..kPageCount-1
    const char* className;
    int templateId;
    const char16_t* title;
};

struct PageNumberInfo {
    int number;
    int slot;
    DayMode day;
    FileMode file;
};

// The page object with index slot.
const PageInfo& PageAt(int slot);
// The number's entry, or nothing for numbers without a page (outside 1..67, or 47..49).
std::optional<PageNumberInfo> PageNumber(int number);
// The page object index of a page class name, or -1.
int PageSlotOfClass(const char* className);
// Every number that shows the page object `slot`, ascending.
QList<int> NumbersOfSlot(int slot);
// The Chinese title of a page number with its mode ("已发短信 - 当天记录"); empty without a page.
QString PageNumberTitle(int number);

}  // namespace session
