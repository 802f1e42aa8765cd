// The page host: which page each number shows, in which mode, and when a page loads.
#include "shell/session/PageTable.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/Page.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// One row for each number that has a page; 47, 48 and 49 have none. Numbers can share a page: 8,
// 15 and 16 all lead to CFSmsYF and differ in the mode that the host sets.
struct Expect {
    int number;
    const char* className;
    int today;          // 1 today only, 0 all records, -1 not switched
    bool live;          // backup file reset to the live database
};

// Every number of the page table.
const Expect kNumbers[] = {
    {1, "CFGAddress", -1, false},     {2, "CFPAddress", -1, false},     {3, "CFKAddress", -1, false},
    {4, "CFSmsEmail", -1, false},     {5, "CFCalendar", -1, false},     {6, "CFSmsSP", -1, false},
    {7, "CFSmsDF", -1, false},        {8, "CFSmsYF", 0, false},         {9, "CFSmsJS", 0, false},
    {10, "CFSmsLog", 0, false},       {11, "CFBill", -1, false},        {12, "CFLMR", -1, false},
    {13, "CFCJLog", -1, false},       {14, "CFMsg", -1, false},         {15, "CFSmsYF", 1, false},
    {16, "CFSmsYF", 0, false},        {17, "CFSmsJS", 1, false},        {18, "CFSmsJS", 0, false},
    {19, "CFSmsLog", 1, true},        {20, "CFSmsLog", 0, true},        {21, "CFSmsDS", -1, false},
    {22, "CFCAddress", -1, false},    {23, "CFQuery", -1, false},       {24, "CFSmsQueryLog", 1, false},
    {25, "CFSmsQueryLog", 0, false},  {26, "CFQueryFilt", -1, false},   {27, "CFSAddress", -1, false},
    {28, "CFLMRMobile", -1, false},   {29, "CFSmsQuery_SQ", -1, false}, {30, "CFSmsAword_SQ", -1, false},
    {31, "CFSmsRegister_SQ", -1, false}, {32, "CFSmsRegister", -1, false}, {33, "CFPay", -1, false},
    {34, "CFGAddress2", -1, false},   {35, "CFBack", -1, false},        {36, "CFTDSet", -1, false},
    {37, "CFFaxDF", -1, false},       {38, "CFFaxDS", -1, false},       {39, "CFFaxYF", 0, false},
    {40, "CFFaxJS", 0, false},        {41, "CFFaxYF", 1, false},        {42, "CFFaxYF", 0, false},
    {43, "CFFaxJS", 1, false},        {44, "CFFaxJS", 0, false},        {45, "CFFaxLog", 1, true},
    {46, "CFFaxLog", 0, true},        {50, "CFMmsDF", -1, false},       {51, "CFMmsDS", -1, false},
    {52, "CFMmsYF", 0, false},        {53, "CFMmsJS", 0, false},        {54, "CFMmsYF", 1, false},
    {55, "CFMmsYF", 0, false},        {56, "CFMmsJS", 1, false},        {57, "CFMmsJS", 0, false},
    {58, "CFMmsLog", 1, true},        {59, "CFMmsLog", 0, true},        {60, "CFUBoxLog", 1, true},
    {61, "CFUBoxLog", 0, true},       {62, "CFPLFile", -1, false},      {63, "CFSmsTask", -1, false},
    {64, "CFMmsTask", -1, false},     {65, "CFWLBox_Group", -1, false}, {66, "CFWLBox_Log", 1, true},
    {67, "CFWLBox_Log", 0, true},
};

// Goes through the slots and not the numbers, so a page that serves several numbers is counted
// once. isVisible also needs a shown parent, so the host must be shown first.
std::vector<CPage*> VisiblePages(const CBaseView& host)
{
    std::vector<CPage*> visible;
    for (int slot = 0; slot < session::kPageCount; ++slot) {
        if (host.PageAt(slot)->isVisible())
            visible.push_back(host.PageAt(slot));
    }
    return visible;
}

class PageHost : public testing::Test {
protected:
    void SetUp() override
    {
        // Registrations are static and outlive a host. They are cleared before the host is made,
        // because a page left registered by another test would take the place of a placeholder and
        // the casts below would give null.
        CBaseView::ClearPageRegistrations();
        host = std::make_unique<CBaseView>();
        // A known size, against which the geometry of each shown page is compared.
        host->resize(640, 480);
        host->show();
    }
    void TearDown() override { CBaseView::ClearPageRegistrations(); }

    // Null when the number has no page or when its page is not a placeholder.
    CPlaceholderPage* Placeholder(int number) { return dynamic_cast<CPlaceholderPage*>(host->Page(number)); }

    std::unique_ptr<CBaseView> host;
};

}  // namespace

TEST_F(PageHost, StartsWithNoPageShown)
{
    EXPECT_EQ(host->CurrentPage(), -1);
    EXPECT_TRUE(VisiblePages(*host).empty());
    // A set drops repeated pointers, so two slots that returned the same page would lower the
    // count.
    std::set<CPage*> distinct;
    for (int slot = 0; slot < session::kPageCount; ++slot)
        distinct.insert(host->PageAt(slot));
    EXPECT_EQ(distinct.size(), 45u);
}

TEST_F(PageHost, EveryNumberShowsItsPageAloneInItsMode)
{
    // One host goes through all the numbers, so each round also tests that the page of the round
    // before is hidden.
    for (const Expect& e : kNumbers) {
        SCOPED_TRACE(e.number);
        CPage* page = host->Page(e.number);
        ASSERT_NE(page, nullptr);
        // The number and the class name must lead to the same object, not merely to two pages of
        // one kind.
        EXPECT_EQ(page, host->PageOfClass(e.className));
        // A backup file and the opposite mode beforehand show what the host switches.
        page->SetBackupFile(QStringLiteral("/tmp/old.bak"));
        // Sets the opposite of what is expected: false for 1, true for 0. For -1 it sets true, and
        // the check below expects to find that unchanged.
        page->SetTodayOnly(e.today != 1);

        EXPECT_TRUE(host->ShowPage(e.number));
        EXPECT_EQ(host->CurrentPage(), e.number);
        EXPECT_EQ(VisiblePages(*host), std::vector<CPage*>{page});
        EXPECT_EQ(page->geometry().size(), host->size());
        if (e.today >= 0)
            EXPECT_EQ(page->IsTodayOnly(), e.today == 1);
        else
            EXPECT_EQ(page->IsTodayOnly(), true);   // left as it was
        // The file set above must be gone when live is true, as for 19, and still be there when it
        // is false, as for 10.
        EXPECT_EQ(page->BackupFile().isEmpty(), e.live);
        EXPECT_TRUE(page->IsLoaded());

        auto* placeholder = dynamic_cast<CPlaceholderPage*>(page);
        ASSERT_NE(placeholder, nullptr);
        const auto labels = placeholder->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        // The title comes from the table's row for the page's slot, which is a different index
        // from the page number.
        EXPECT_EQ(labels.first()->text(), QString::fromUtf16(session::PageAt(placeholder->Slot()).title));
        // Two empty texts would also have passed the comparison above.
        EXPECT_FALSE(labels.first()->text().isEmpty());
    }
}

TEST_F(PageHost, NumbersWithoutAPageHideEverything)
{
    // 47 to 49 are gaps within the range, 0 and 68 lie just outside it, and the rest are negative.
    for (int number : {47, 48, 49, 0, 68, -1, -5}) {
        SCOPED_TRACE(number);
        // Shows a real page in each round, so that there is something to hide.
        ASSERT_TRUE(host->ShowPage(7));
        EXPECT_FALSE(host->ShowPage(number));
        // The number is stored although the call returned false.
        EXPECT_EQ(host->CurrentPage(), number);
        EXPECT_TRUE(VisiblePages(*host).empty());
        EXPECT_EQ(host->Page(number), nullptr);
    }
    // Asking for the same number again does nothing and succeeds.
    ASSERT_FALSE(host->ShowPage(48));
    // True here means that 48 is already the current number. It does not mean that a page is
    // visible.
    EXPECT_TRUE(host->ShowPage(48));
    EXPECT_TRUE(VisiblePages(*host).empty());
}

TEST_F(PageHost, PagesLoadOnFirstShowingAndWhenTheirModeOrFileChanges)
{
    // 15, 16 and 8 share this page, so its counter adds up the loads caused by all three.
    CPlaceholderPage* sent = Placeholder(15);
    CPlaceholderPage* log = Placeholder(19);
    CPlaceholderPage* unsent = Placeholder(7);
    ASSERT_TRUE(sent && log && unsent);
    // Making the host and its pages loads nothing.
    EXPECT_EQ(sent->LoadCount(), 0);

    host->ShowPage(15);
    EXPECT_EQ(sent->LoadCount(), 1);
    host->ShowPage(15);   // already shown: not even hidden
    EXPECT_EQ(sent->LoadCount(), 1);
    EXPECT_TRUE(sent->isVisible());
    host->ShowPage(16);   // all records now: reloads
    EXPECT_EQ(sent->LoadCount(), 2);
    host->ShowPage(8);    // the second number of the all mode: same mode, no reload
    EXPECT_EQ(sent->LoadCount(), 2);
    host->ShowPage(7);
    host->ShowPage(7);
    // The page kept its all-records mode while it was hidden, so coming back with 8 gives no
    // reason to load again.
    host->ShowPage(8);
    EXPECT_EQ(sent->LoadCount(), 2);
    EXPECT_EQ(unsent->LoadCount(), 1);
    // Shows another page in between, so that 7 is really hidden and shown again.
    host->ShowPage(21);
    host->ShowPage(7);    // pages without a mode load once
    EXPECT_EQ(unsent->LoadCount(), 1);

    // The live log pages reopen the account's database on every switch to them.
    host->ShowPage(19);
    EXPECT_EQ(log->LoadCount(), 1);
    host->ShowPage(7);
    host->ShowPage(19);
    // Neither the mode nor the file has changed since the last showing, yet 19 loads again, unlike
    // 8 above.
    EXPECT_EQ(log->LoadCount(), 2);
    EXPECT_TRUE(log->IsTodayOnly());
}

TEST_F(PageHost, BackupFileOfTheLogIsKeptForPage10AndDroppedFor19)
{
    // 10 and 19 show the same page, so a file set on it can be seen through either number.
    CPage* log = host->Page(10);
    ASSERT_EQ(log, host->Page(19));
    host->ShowPage(19);
    log->SetBackupFile(QStringLiteral("/data/Bak_1_a/SmsLog_x.bak"));
    // -1 has no page, so the log is hidden without being loaded.
    host->ShowPage(-1);
    host->ShowPage(10);
    EXPECT_EQ(log->BackupFile(), QStringLiteral("/data/Bak_1_a/SmsLog_x.bak"));
    EXPECT_FALSE(log->IsTodayOnly());
    // One load from 19 and one from 10; setting the file and hiding the page added none.
    EXPECT_EQ(Placeholder(10)->LoadCount(), 2);
    host->ShowPage(19);
    EXPECT_TRUE(log->BackupFile().isEmpty());
    EXPECT_TRUE(log->IsTodayOnly());
    EXPECT_EQ(Placeholder(10)->LoadCount(), 3);
}

namespace {

// A page that can refuse to be hidden and counts its loads, for testing the host with a registered
// page in place of a placeholder.
class StubbornPage : public CPage {
public:
    using CPage::CPage;
    // When it refuses, the base class is not called and the widget stays visible.
    bool HidePage() override { return allowHide ? CPage::HidePage() : false; }
    void LoadPage() override { ++loads; }
    bool allowHide = true;
    int loads = 0;
};

}  // namespace

TEST(PageRegistration, ARegisteredPageServesAllItsNumbers)
{
    CBaseView::ClearPageRegistrations();
    int made = 0;
    // Registered under 16 alone, the page also has to serve 8 and 15, which share its place in the
    // table. The function keeps a reference to the local counter.
    EXPECT_TRUE(CBaseView::RegisterPage(16, [&made](QWidget* parent) {
        ++made;
        return new StubbornPage(parent);
    }));
    // Refused, as 48 has no page to replace; 68 in the next line lies beyond the last number.
    EXPECT_FALSE(CBaseView::RegisterPage(48, [](QWidget* parent) { return new StubbornPage(parent); }));
    EXPECT_FALSE(CBaseView::RegisterPage(68, [](QWidget* parent) { return new StubbornPage(parent); }));

    // Made after the registration, so that the host builds the registered page and not the
    // placeholder.
    CBaseView host;
    host.show();
    // One object for the three numbers, not one for each.
    EXPECT_EQ(made, 1);
    auto* page = dynamic_cast<StubbornPage*>(host.Page(8));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(host.PageAs<StubbornPage>(15), page);
    // The page is found under the table's class name, although its own C++ class is StubbornPage.
    EXPECT_EQ(host.PageOfClass("CFSmsYF"), page);
    // 7 still has its placeholder, so the typed lookup gives null and not a wrong cast.
    EXPECT_EQ(host.PageAs<StubbornPage>(7), nullptr);

    host.ShowPage(15);
    EXPECT_EQ(page->loads, 1);
    EXPECT_TRUE(page->isVisible());

    // A page that refuses to be hidden keeps the host where it is.
    page->allowHide = false;
    EXPECT_FALSE(host.ShowPage(7));
    EXPECT_EQ(host.CurrentPage(), 15);
    EXPECT_TRUE(page->isVisible());
    page->allowHide = true;
    // If the refused call had stored 7 as the current number, this one would return true at once
    // and leave the old page visible, which the next line would show.
    EXPECT_TRUE(host.ShowPage(7));
    EXPECT_FALSE(page->isVisible());
    // Drops the function that refers to the local counter before the counter goes out of scope.
    CBaseView::ClearPageRegistrations();
}
