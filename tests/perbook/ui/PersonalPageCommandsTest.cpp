// The personal page's own commands: copy, cut and paste between groups, search, deleting
// rows, the numbers handed to the send lists, the call log request and the menu's greying.
#include "books/ui/BookTestUtil.h"

#include "books/ui/CFPAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"

#include <QMenu>

using platform::Prompts;

namespace {

// Drives a personal page directly over a small book database, with no tree and no server behind
// it. Each test loads a list with ShowGroup or SearchContacts, selects rows by position, runs a
// page command and then checks the list, the table or the recorded request. Requests go to a
// callback that stores them as Sent entries and reports success. Prompts are answered from a
// script, so an answer has to be queued before the command that asks for it.
struct Sent {
    uint32_t code;
    QByteArray body;
};

class PersonalCommands : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        books.Group("paddress", QStringLiteral("("), QStringLiteral("销售"), 1);
        books.Group("paddress", QStringLiteral(")"), QStringLiteral("O'组"), 2);
        // The fax number has 28 digits, longer than a recipient entry keeps, which the recipient
        // test relies on.
        books.Contact("paddress", QStringLiteral("("), QStringLiteral("张三"), 10, QStringLiteral("13900000001"),
                      QStringLiteral("0101234567890123456789012345"));
        books.Contact("paddress", QStringLiteral("("), QStringLiteral("O'Brien"), 11, QStringLiteral("13900000002"));
        books.Contact("paddress", QStringLiteral("("), QStringLiteral("50%折扣"), 12, QStringLiteral("13900000003"));
        // An empty code puts this contact in no group, so ShowGroup(1) leaves it out and only a
        // wider search finds it.
        books.Contact("paddress", QString(), QStringLiteral("根下O'"), 13, QStringLiteral("13900000004"));
        page = std::make_unique<CFPAddress>();
        page->SetDatabase(&books.db);
        // The sender belongs to the class, not to this page, and the lambda holds the fixture's
        // address. TearDown therefore replaces it with an empty one before the fixture goes away.
        CFPAddress::SetRequestSender([this](uint32_t code, QByteArray body) {
            sent.push_back({code, std::move(body)});
            return true;
        });
    }
    void TearDown() override
    {
        CFPAddress::SetRequestSender({});
        Prompts::ResetScript();
    }

    QStringList Names()
    {
        QStringList names;
        for (int row = 0; row < page->List()->GetItemCount(); ++row)
            names << page->List()->GetItemText(row, 1);
        return names;
    }
    // Selections add up, since nothing is deselected first; positions refer to the list as it was
    // last loaded.
    void Select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            page->List()->SelectItem(row);
    }
    // A missing entry gives nullopt, which equals neither true nor false, so a check for a greyed
    // entry also fails when the entry is not there at all.
    std::optional<bool> Enabled(QMenu* menu, int id)
    {
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toInt() == id)
                return a->isEnabled();
        return std::nullopt;
    }

    // Declared before the page and so destroyed after it, because the page is given a pointer to
    // this database.
    grouptest::Books books;
    std::unique_ptr<CFPAddress> page;
    std::vector<Sent> sent;
};

TEST_F(PersonalCommands, CutPastesOnceElsewhereAndCopyPastesNewRowsAgain)
{
    ASSERT_TRUE(page->ShowGroup(1));
    Select({0});
    ASSERT_TRUE(page->OnCopy(true));
    EXPECT_FALSE(page->OnPaste());   // not into the group it was cut from
    ASSERT_TRUE(page->ShowGroup(2));
    ASSERT_TRUE(page->OnPaste());
    EXPECT_EQ(Names(), QStringList{QStringLiteral("张三")});
    EXPECT_TRUE(books.Rows("paddress").contains(QStringLiteral("10|1|)|张三")));   // moved, same UserID
    // Pasting cut rows empties the clipboard, which is why the next paste is refused. Copied rows
    // stay and can be pasted repeatedly.
    EXPECT_EQ(page->CopyCount(), 0);
    EXPECT_FALSE(page->OnPaste());

    ASSERT_TRUE(page->ShowGroup(1));
    Select({0, 1});
    ASSERT_TRUE(page->OnCopy(false));
    ASSERT_TRUE(page->OnPaste());
    ASSERT_TRUE(page->OnPaste());
    // Two rows remain after the cut; two pastes of two copies make 2 + 2 + 2 = 6.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("O'Brien"), QStringLiteral("50%折扣"), QStringLiteral("O'Brien"),
                                    QStringLiteral("50%折扣"), QStringLiteral("O'Brien"), QStringLiteral("50%折扣")}));
    const QList<int> ids = booktest::ItemData(page->List());
    EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), 6);
}

TEST_F(PersonalCommands, SearchesListContactsOnlyAndMatchTextLiterally)
{
    ASSERT_TRUE(page->ShowGroup(1));
    const unsigned all = 511;
    // The group O'组 also contains the text but is not counted: only O'Brien and the contact
    // without a group match.
    EXPECT_EQ(page->SearchContacts(QStringLiteral("O'"), all, true), 2);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("O'Brien"), QStringLiteral("根下O'")}));
    EXPECT_TRUE(page->IsSearchResult());
    std::unique_ptr<QMenu> menu(page->BuildContextMenu());
    EXPECT_EQ(Enabled(menu.get(), CFPAddress::ID_ADD), false);
    EXPECT_EQ(Enabled(menu.get(), CFPAddress::ID_IMPORT), false);
    EXPECT_EQ(Enabled(menu.get(), CFPAddress::ID_FIND), true);
    // After a whole-book search, a search of "this list" covers the contacts without a group.
    EXPECT_EQ(page->SearchContacts(QStringLiteral("根"), all, false), 1);
    // As a wildcard, the percent sign would match all four contacts; taken literally it finds one.
    EXPECT_EQ(page->SearchContacts(QStringLiteral("%"), all, true), 1);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("50%折扣")});
    EXPECT_EQ(page->SearchContacts(QStringLiteral("没有"), all, true), 0);
    EXPECT_EQ(Prompts::Recorded().value(0).text, CFPAddress::kNotFoundText);
}

TEST_F(PersonalCommands, DeleteTakesTheSelectedRowsAfterAYes)
{
    ASSERT_TRUE(page->ShowGroup(1));
    Select({0, 2});
    Prompts::QueueAnswer(platform::IDNO);
    page->OnCommand(CFPAddress::ID_DELETE);
    EXPECT_EQ(Names().size(), 3);
    Prompts::QueueAnswer(platform::IDYES);
    // The selection of rows 0 and 2 has to survive the refused delete, as nothing is selected
    // again.
    page->OnCommand(CFPAddress::ID_DELETE);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("O'Brien")});
    EXPECT_EQ(books.Rows("paddress").filter(QStringLiteral("|(|")).size(), 2);   // the group and O'Brien
}

TEST_F(PersonalCommands, FaxNumbersAreCutToTheEntryAndTheCallLogNamesTheContact)
{
    ASSERT_TRUE(page->ShowGroup(1));
    Select({0});
    const auto fax = page->SelectedRecipients(true);
    ASSERT_EQ(fax.size(), 1u);
    // Both lists carry their number in the Mobile field. Here the 28 digits are cut to the first
    // 23.
    EXPECT_EQ(PRAVLEN_WIDE(fax[0], RecipientRecord, Mobile), QStringLiteral("01012345678901234567890"));
    EXPECT_EQ(PRAVLEN_WIDE(page->SelectedRecipients(false)[0], RecipientRecord, Mobile), QStringLiteral("13900000001"));

    std::unique_ptr<QMenu> menu(page->BuildContextMenu());   // reads the context contact
    page->OnCommand(CFPAddress::ID_CALL_LOG);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, CMD_CONTACT_CALL_LOG);
    // The name starts at byte 16 and takes 96 two-byte characters, so the body ends at 16 + 192 =
    // 208.
    ASSERT_EQ(sent[0].body.size(), 208);
    int32_t book = 0, id = 0;
    std::memcpy(&book, sent[0].body.constData() + 8, 4);
    std::memcpy(&id, sent[0].body.constData() + 12, 4);
    EXPECT_EQ(book, 1);
    EXPECT_EQ(id, 10);
    EXPECT_EQ(platform::ReadWide(sent[0].body.constData() + 16, 96), QStringLiteral("张三"));
}

}  // namespace
