// The public book page's context menu as the user sees it, its send entries, and the message
// history of a contact's number.
#include "ui/NextModal.h"
#include "books/ui/BookTestUtil.h"
#include "pubbook/ui/PubbookTestUtil.h"
#include "shell/ui/ModalHelper.h"

#include "books/server/ui/DLG_User_Log.h"
#include "books/ui/CFGAddress2.h"
#include "platform/ControlId.h"
#include "shell/groups/GroupRecord.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/net/CommandCodes.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <cstring>

using booktest::Column;
using platform::Prompts;

namespace {

// Whether the entry of command `id` is enabled, searching submenus too; nothing when absent.
std::optional<bool> Enabled(QMenu* menu, int id)
{
    // A submenu is searched before its own action is tested, and the first match ends the search.
    // The test on sub asks whether a value was found, not whether it is true, so a disabled entry
    // inside a submenu also stops the search.
    for (QAction* a : menu->actions()) {
        if (a->menu())
            if (auto sub = Enabled(a->menu(), id))
                return sub;
        if (!a->isSeparator() && a->data().toInt() == id)
            return a->isEnabled();
    }
    return std::nullopt;
}

// Fixture for the page tests: two contacts in the group with code "(", shown as group 11. Tests
// drive the page by command ids and read back the menu, the packets collected in sent, or the
// recorded prompts. Some address rows by index, so 张伟 has to stay row 0 and 王芳 row 1.
class PublicBookCommands : public pubbooktest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        books.Contact("gaddress", QStringLiteral("("), QStringLiteral("张伟"), 101, QStringLiteral("13800000001"),
                      QStringLiteral("01088880001"));
        books.Contact("gaddress", QStringLiteral("("), QStringLiteral("王芳"), 102, QStringLiteral("13800000002"),
                      QStringLiteral("01088880002"));
        // The group is shown after the inserts so that the list contains both contacts.
        ASSERT_TRUE(page->ShowGroup(11));
    }
    // Builds a fresh menu on each call, so the result reflects the selection, locks and copy
    // buffer of that moment. An absent entry and a greyed one both come back as false.
    std::map<int, bool> MenuState(std::initializer_list<int> ids)
    {
        std::unique_ptr<QMenu> menu(page->BuildContextMenu());
        std::map<int, bool> state;
        for (int id : ids)
            state[id] = Enabled(menu.get(), id).value_or(false);
        return state;
    }
};

TEST_F(PublicBookCommands, AddGroupSendsTheTypedGroupUnderTheCurrentOne)
{
    // The handler is registered before the command because the dialog opens inside OnCommand. It
    // types the name and accepts, so the packet can be checked as soon as OnCommand returns.
    testui::OnNextModal([](QDialog* opened) {
        auto* dialog = qobject_cast<DLG_Group_Modify*>(opened);
        ASSERT_NE(dialog, nullptr);
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Group_Modify::IDC_GROUP_NAME)->setText(QStringLiteral("华东区"));
        dialog->accept();
    });
    page->OnCommand(CFGAddress2::ID_ADD_GROUP);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, CMD_ADD_PUBLIC_GROUP);
    const QByteArray& body = sent[0].body;
    ASSERT_EQ(body.size(), 484);
    int32_t kind = -1;
    std::memcpy(&kind, body.constData(), 4);
    EXPECT_EQ(kind, 0);
    // The record is copied out of the raw body from offset 140. With 484 bytes in total,
    // GroupRecord may take up at most 344.
    GroupRecord g;
    std::memcpy(&g, body.constData() + 140, sizeof g);
    EXPECT_EQ(shell::GetWide(g.GroupID), QStringLiteral("("));   // the parent's code
    EXPECT_EQ(shell::GetWide(g.Name), QStringLiteral("华东区"));
    EXPECT_EQ(g.UserID, 0);
    // Just a lower bound on the year, since the creation time depends on when the test runs.
    EXPECT_GE(g.CreateTime.wYear, 2020);

    // Not during a whole-book search result.
    ASSERT_EQ(page->Search(QStringLiteral("王"), CFGAddress2::FIND_ALL, true), 1);
    // The search for 王 hits one of the two contacts. The packet count must stay at the 1 left by
    // the first command.
    page->OnCommand(CFGAddress2::ID_ADD_GROUP);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PublicBookCommands, MenuGreysWhatTheSelectionLocksAndTheCopyBufferAllow)
{
    using C = CFGAddress2;
    // The casts make auto deduce std::initializer_list<int>, which MenuState takes. An id missing
    // from this list would read as false through the map's operator[], so EXPECT_FALSE would pass
    // without testing it.
    const auto ids = {int(C::ID_ADD), int(C::ID_MODIFY), int(C::ID_DELETE), int(C::ID_MESSAGE_LOG), int(C::ID_COPY),
                      int(C::ID_CUT), int(C::ID_PASTE), int(C::ID_IMPORT), int(C::ID_DIAL_MOBILE)};
    // Nothing selected: no modify, delete, log or copy; only a greyed cut.
    auto s = MenuState(ids);
    EXPECT_TRUE(s[C::ID_ADD]);
    EXPECT_FALSE(s[C::ID_MODIFY] || s[C::ID_DELETE] || s[C::ID_MESSAGE_LOG] || s[C::ID_COPY] || s[C::ID_CUT]);
    // No phone box without an enterprise that has one.
    EXPECT_FALSE(s[C::ID_DIAL_MOBILE]);

    // A locked first row greys modify and delete.
    page->List()->SelectItem(0);
    page->SetRowLocked(0, true);
    s = MenuState(ids);
    EXPECT_FALSE(s[C::ID_MODIFY] || s[C::ID_DELETE]);
    // A lock stops changes to the row but not reading or moving it: copy, cut and the message log
    // stay enabled.
    EXPECT_TRUE(s[C::ID_COPY] && s[C::ID_CUT] && s[C::ID_MESSAGE_LOG]);
    page->SetRowLocked(0, false);
    // Unlocking the same selected row brings modify back, which shows that the lock alone had
    // greyed it.
    EXPECT_TRUE(MenuState(ids)[C::ID_MODIFY]);
    {
        std::unique_ptr<QMenu> menu(page->BuildContextMenu());
        booktest::Shot(menu.get(), QStringLiteral("public-page-menu"));
    }

    // Cut rows cannot be pasted into their own group, elsewhere they can.
    page->OnCommand(C::ID_CUT);
    EXPECT_FALSE(MenuState(ids)[C::ID_PASTE]);
    ASSERT_TRUE(page->ShowGroup(12));
    EXPECT_TRUE(MenuState(ids)[C::ID_PASTE]);

    // A whole-book search result greys add, cut, paste and import.
    ASSERT_EQ(page->Search(QStringLiteral("王"), CFGAddress2::FIND_ALL, true), 1);
    // A row is selected so that greyed cut and copy cannot be put down to an empty selection. The
    // earlier cut could still be pasted just before the search, so paste is greyed by the search
    // result.
    page->List()->SelectItem(0);
    s = MenuState(ids);
    EXPECT_FALSE(s[C::ID_ADD] || s[C::ID_CUT] || s[C::ID_PASTE] || s[C::ID_IMPORT] || s[C::ID_COPY]);
}

// Both kinds of recipient carry their number in the Mobile field; the flag decides which of the
// contact's numbers goes there. For 王芳, false gives 13800000002 and true gives 01088880002.
TEST_F(PublicBookCommands, SendEntriesTakeTheFaxNumberForTheFaxListAndTheMobileElse)
{
    page->List()->SelectAll();
    const auto sms = page->SelectedRecipients(false);
    const auto fax = page->SelectedRecipients(true);
    ASSERT_EQ(sms.size(), 2u);
    ASSERT_EQ(fax.size(), 2u);
    EXPECT_EQ(shell::GetWide(sms[1].Name), QStringLiteral("王芳"));
    EXPECT_EQ(shell::GetWide(sms[1].Mobile), QStringLiteral("13800000002"));
    EXPECT_EQ(shell::GetWide(fax[1].Mobile), QStringLiteral("01088880002"));
    EXPECT_EQ(shell::GetWide(fax[0].GroupID), QString());
}

TEST_F(PublicBookCommands, ModifyOfALockedRowShowsTheLockText)
{
    page->List()->SelectItem(1);
    page->SetRowLocked(1, true);
    // The space key takes the same path as a modify, so the locked row must answer with exactly
    // one prompt.
    page->OnListKey(Qt::Key_Space);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, CFGAddress2::kLockedText);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("锁定中"));
}

// Fixture for the message history: a sent and a received table filled with rows that differ in
// number, name, status and time. The dialog under test reads them through a record set on
// books.db.
class UserLog : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* table : {"smslog", "smsrecv"})
            ASSERT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        // The parameters are bound in the order of the SQL columns, where Recver comes before
        // RecvNum, the reverse of this lambda's arguments.
        const auto sent = [&](int id, const char* number, const char* recver, int status, const char* at, const QString& msg) {
            EXPECT_TRUE(books.Run(QStringLiteral("insert into smslog (SendID, SendNum, Recver, RecvNum, Msg, Status, SubTime) "
                                                 "values (?, '10657', ?, ?, ?, ?, ?)"),
                                  {CAdoVariant(int32_t(id)), CAdoVariant(QString::fromUtf8(recver)),
                                   CAdoVariant(QString::fromLatin1(number)), CAdoVariant(msg),
                                   CAdoVariant(int32_t(status)), CAdoVariant(at)}));
        };
        sent(1, "13812345678", "张伟", 10, "2024-03-01 09:05:00", QStringLiteral("早上好"));
        sent(2, "13812345678", "", 11, "2024-03-02 10:15:00", QStringLiteral("会议改期"));
        // The highest id so far has the oldest time, so sorting by id instead of time would give a
        // different order.
        sent(3, "13812345678", "张伟", 12, "2024-02-28 18:00:00", QStringLiteral("最早的一条"));
        // This row and the next must stay out of the history: one holds a list of two numbers, the
        // other someone else's number.
        sent(4, "13812345678,13900000000", "", 10, "2024-03-03 08:00:00", QStringLiteral("群发"));
        sent(5, "13900000000", "", 10, "2024-03-04 08:00:00", QStringLiteral("别人的"));
        const auto recv = [&](int id, const char* at, int reader, const QString& msg) {
            EXPECT_TRUE(books.Run(QStringLiteral("insert into smsrecv (RecvID, SendNum, RecvNum, Msg, RecvTime, Reader) "
                                                 "values (?, '13812345678', '10657001', ?, ?, ?)"),
                                  {CAdoVariant(int32_t(id)), CAdoVariant(msg), CAdoVariant(at),
                                   CAdoVariant(int32_t(reader))}));
        };
        recv(7, "2024-03-01 12:00:00", 1, QStringLiteral("收到"));
        recv(8, "2024-03-05 07:30:00", 0, QStringLiteral("明天见"));
    }
    // Returns -1 when the query fails or finds no row, which keeps that case apart from unread (0)
    // and read (1).
    int32_t Reader(int id)
    {
        CAdoRecordSet rs(&books.db);
        int32_t v = -1;
        if (rs.OpenWith(QStringLiteral("select Reader from smsrecv where RecvID=?"), {CAdoVariant(int32_t(id))}) && !rs.IsEOF())
            rs.GetCollect(QStringLiteral("Reader"), v);
        return v;
    }
    grouptest::Books books;
};

TEST_F(UserLog, ListsANumbersMessagesNewestFirstAndOpeningAReceivedOneMarksItRead)
{
    // Declared before the dialog, so it is destroyed after the dialog that was given its address.
    CAdoRecordSet rs(&books.db);
    DLG_User_Log dialog;
    dialog.SetContact(&rs, QStringLiteral("13812345678"));
    dialog.FillLists();
    CReportCtrl* sent = dialog.SentList();
    // Column 0 is a countdown, not SendID: three rows give 3, 2, 1, while the messages behind them
    // are ids 2, 1 and 3 by falling time. The statuses 11, 10 and 12 therefore appear in that
    // order below.
    EXPECT_EQ(Column(sent, 0), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(Column(sent, 1), (QStringList{QStringLiteral("发送失败"), QStringLiteral("发送成功"), QStringLiteral("接收成功")}));
    // The name is appended with a hyphen only when Recver is filled; message 2 has none and shows
    // the bare number.
    EXPECT_EQ(Column(sent, 2), (QStringList{QStringLiteral("13812345678"), QStringLiteral("13812345678-张伟"),
                                            QStringLiteral("13812345678-张伟")}));
    EXPECT_EQ(Column(sent, 4), (QStringList{QStringLiteral("2024.03.02 10:15"), QStringLiteral("2024.03.01 09:05"),
                                            QStringLiteral("2024.02.28 18:00")}));
    CReportCtrl* received = dialog.ReceivedList();
    EXPECT_EQ(Column(received, 2), (QStringList{QStringLiteral("明天见"), QStringLiteral("收到")}));
    EXPECT_EQ(received->GetItemImage(0), 0);
    EXPECT_EQ(received->GetItemImage(1), 1);
    booktest::Shot(&dialog, QStringLiteral("user-log"));

    received->SelectItem(0);
    bool viewed = false;
    OnNextModal([&](QWidget* w) { viewed = qobject_cast<DLG_SmsLogSee*>(w) != nullptr; });
    dialog.OnReceivedDoubleClick();
    EXPECT_TRUE(viewed);
    // Opening message 8 must change both the stored flag and the icon in the list. Message 7 was
    // read from the start and has to stay so.
    EXPECT_EQ(Reader(8), 1);
    EXPECT_EQ(received->GetItemImage(0), 1);
    EXPECT_EQ(Reader(7), 1);
}

TEST_F(UserLog, MaskingHidesCharactersFiveToEightAndAnEmptyNumberListsNothing)
{
    CAdoRecordSet rs(&books.db);
    DLG_User_Log dialog;
    dialog.SetContact(&rs, QStringLiteral("13812345678"));
    dialog.SetMaskNumbers(1);
    dialog.FillLists();
    // In 13812345678 the characters five to eight are 2345, which leaves 1381****678. A name after
    // the number is not touched.
    EXPECT_EQ(dialog.SentList()->GetItemText(0, 2), QStringLiteral("1381****678"));
    EXPECT_EQ(dialog.SentList()->GetItemText(1, 2), QStringLiteral("1381****678-张伟"));
    EXPECT_EQ(dialog.ReceivedList()->GetItemText(0, 1), QStringLiteral("10657001"));   // not masked

    // The lists are full from the first pass, so zero counts also prove that FillLists clears the
    // old rows.
    dialog.SetContact(&rs, QString());
    dialog.FillLists();
    EXPECT_EQ(dialog.SentList()->GetItemCount(), 0);
    EXPECT_EQ(dialog.ReceivedList()->GetItemCount(), 0);
}

}  // namespace
