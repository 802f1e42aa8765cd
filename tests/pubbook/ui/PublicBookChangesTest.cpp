// The public book page's changes as the server sees them and as its replies come back: the
// bodies sent, the lock marks, and what gaddress and the list show after each reply.
#include "lib/ThreadLock.h"
#include "books/ui/BookTestUtil.h"
#include "pubbook/ui/PubbookTestUtil.h"

#include "books/PAddress.h"
#include "books/server/PublicBookRequests.h"
#include "books/ui/CFGAddress2.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoEngine.h"
#include "shell/WideField.h"
#include "shell/net/CommandCodes.h"

#include "books/ui/DLG_User_ModifyP.h"
#include "platform/ControlId.h"
#include "ui/NextModal.h"
#include "ui/PageChecks.h"

#include <QLineEdit>

#include <cstring>

using booktest::Column;
using booktest::ItemData;
using pubbooktest::IntAt;
using pubbooktest::PutInt;
using platform::Prompts;

namespace {

// Every test starts with group 11 on show and contacts 101, 102 and 103 in rows 0 to 2. The page
// and the checks use the same database object, so a test can hand the page a reply and then
// compare the list with the table itself.
class PublicBookChanges : public pubbooktest::PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        books.Contact("gaddress", QStringLiteral("("), QStringLiteral("张伟"), 101, QStringLiteral("13800000001"));
        books.Contact("gaddress", QStringLiteral("("), QStringLiteral("王芳"), 102, QStringLiteral("13800000002"));
        books.Contact("gaddress", QStringLiteral("("), QStringLiteral("赵磊"), 103, QStringLiteral("13800000003"));
        // Comes after the inserts so that the list is filled with the three contacts. Group 11 is
        // the one with code '(', which makes it the current group for additions and pastes.
        ASSERT_TRUE(page->ShowGroup(11));
    }
    CReportCtrl* List() const { return page->List(); }
    // The condition goes into the SQL as it stands, so callers quote their own literals. Names
    // come back in UserID order whatever the list's sorting, and a query that does not open gives
    // an empty list, just as one without matches does.
    QStringList Names(const QString& where)
    {
        QStringList names;
        CAdoRecordSet rs(&books.db);
        if (rs.Open(QStringLiteral("select Name from gaddress where %1 order by UserID").arg(where)))
            for (; !rs.IsEOF(); rs.MoveNext()) {
                QString name;
                rs.GetValueString(0, name);
                names << name;
            }
        return names;
    }
    // UserType '1' makes the record a contact, not a group. The mobile number differs from those
    // of the three stored contacts, so finding it in the table later proves that the record from
    // the reply was written.
    GAddressRecord Contact(int32_t userId, const QString& code, const QString& name, const QString& sex = {})
    {
        GAddressRecord r = EmptyGAddressRecord();
        r.UserID = userId;
        shell::SetWide(r.UserType, u"1");
        shell::SetWide(r.GroupID, code);
        shell::SetWide(r.Name, name);
        shell::SetWide(r.Sex, sex);
        shell::SetWide(r.Mobile, QStringLiteral("13912345678"));
        return r;
    }
};

TEST_F(PublicBookChanges, AddSendsANewContactOfTheCurrentGroupAndItsReplyListsAndStoresIt)
{
    // The id 55, the group 'zz' and the enterprise 7 are values the page must not pass on: the
    // request has to carry 0, the current group's '(' and 0 instead.
    GAddressRecord typed = Contact(55, QStringLiteral("zz"), QStringLiteral("孙丽"));
    typed.CorpID = 7;
    ASSERT_TRUE(page->AddContact(typed));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, CMD_ADD_PUBLIC_CONTACT);
    // The record starts at 136 and takes the remaining 1316 bytes. A modify request has the same
    // record four bytes later, at 140, hence its 1456 bytes.
    ASSERT_EQ(sent[0].body.size(), 1452);
    EXPECT_EQ(IntAt(sent[0].body, 0), 1);
    EXPECT_EQ(IntAt(sent[0].body, 4), 0);
    const GAddressRecord out = *ReadGAddressRecord(QByteArrayView(sent[0].body).sliced(136));
    EXPECT_EQ(out.UserID, 0);
    EXPECT_EQ(out.CorpID, 0);
    EXPECT_EQ(shell::GetWide(out.UserType), QStringLiteral("1"));
    EXPECT_EQ(shell::GetWide(out.GroupID), QStringLiteral("("));
    EXPECT_EQ(shell::GetWide(out.Name), QStringLiteral("孙丽"));
    EXPECT_GE(out.CreateTime.wYear, 2020);

    // The server stores it as 200.
    QByteArray reply(132 + kGAddressRecordSize, '\0');
    PutInt(reply, 0, 1);
    GAddressRecord stored = out;
    stored.UserID = 200;
    reply.replace(132, kGAddressRecordSize, ToBytes(stored));
    EXPECT_EQ(page->OnServerReply(CMD_ADD_PUBLIC_CONTACT, reply), 1);
    EXPECT_EQ(ItemData(List()), (QList<int>{101, 102, 103, 200}));
    // Column 0 shows a running number from 1, so the new row at index 3 reads "4".
    EXPECT_EQ(List()->GetItemText(3, 0), QStringLiteral("4"));
    EXPECT_EQ(Names(QStringLiteral("UserID=200 and UserType='1' and GroupID='('")), QStringList{QStringLiteral("孙丽")});

    // A refusal, or a reply that does not reach its record, changes nothing.
    PutInt(reply, 0, 0);
    // A fresh id keeps these two replies apart from the contact already stored as 200: if either
    // were taken, a fifth row or a 201 in the table would show it.
    stored.UserID = 201;
    reply.replace(132, kGAddressRecordSize, ToBytes(stored));
    page->OnServerReply(CMD_ADD_PUBLIC_CONTACT, reply);
    PutInt(reply, 0, 1);
    // The flag says success here, so only the length can stop it: 500 bytes hold the 132 before
    // the record and just 368 of its 1316.
    page->OnServerReply(CMD_ADD_PUBLIC_CONTACT, reply.left(500));
    EXPECT_EQ(List()->GetItemCount(), 4);
    EXPECT_TRUE(Names(QStringLiteral("UserID=201")).isEmpty());
}

TEST_F(PublicBookChanges, ModifyLocksTheRowUntilItsReplyWhichRewritesRowAndTable)
{
    GAddressRecord edited = Contact(102, QStringLiteral("("), QStringLiteral("王芳芳"), QStringLiteral("女"));
    ASSERT_TRUE(page->SendModify(1, edited));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, CMD_MODIFY_PUBLIC_CONTACT);
    ASSERT_EQ(sent[0].body.size(), 1456);
    // The request names the row by its key, not its position. The reply brings the key back, and
    // the page finds the row by it even if rows above have gone in the meantime.
    EXPECT_EQ(IntAt(sent[0].body, 4), int32_t(List()->GetRowKey(1))) << "the row's key";
    EXPECT_EQ(IntAt(sent[0].body, 8), 1);
    EXPECT_EQ(IntAt(sent[0].body, 140), 102);
    EXPECT_EQ(List()->GetItemImage(1), books::IMAGE_LOCKED);
    page->resize(760, 300);
    booktest::Shot(page.get(), QStringLiteral("public-page-locked-row"));

    // A second modify of the locked row is refused with the lock text.
    EXPECT_FALSE(page->SendModify(1, edited));
    EXPECT_EQ(sent.size(), 1u);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("正录被锁定，请等待服务器返回后再操作!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("锁定中"));

    // Key, success flag and record stand at 0, 4 and 136, each four bytes earlier than in the
    // request, where they are at 4, 8 and 140.
    QByteArray reply(136 + kGAddressRecordSize, '\0');
    PutInt(reply, 0, int32_t(List()->GetRowKey(1)));
    PutInt(reply, 4, 1);
    reply.replace(136, kGAddressRecordSize, ToBytes(edited));
    EXPECT_EQ(page->OnServerReply(CMD_MODIFY_PUBLIC_CONTACT, reply), 1);
    // The lock mark gives way to the icon that follows from the record's Sex, 女, so this checks
    // both the unlocking and the use of the new data.
    EXPECT_EQ(List()->GetItemImage(1), books::IMAGE_FEMALE);
    EXPECT_EQ(List()->GetItemText(1, 1), QStringLiteral("王芳芳"));
    EXPECT_EQ(Names(QStringLiteral("UserID=102 and Sex='女' and Mobile='13912345678'")),
              QStringList{QStringLiteral("王芳芳")});
}

// Sorted by 姓名 (two clicks on the heading), 修改 of 王芳 while the reply to a delete of the row
// above lands: the request and the lock are 王芳's, and the reply rewrites 王芳's row only.
TEST_F(PublicBookChanges, AModifyWhileADeleteReplyLandsLocksAndRewritesTheContactsOwnRow)
{
    page->resize(760, 300);
    page->show();
    // After the second click the rows run 103, 102, 101, so a row's position no longer agrees with
    // the order in which the contacts were loaded.
    testui::ClickHeading(List(), 1);
    testui::ClickHeading(List(), 1);
    ASSERT_EQ(testui::Column(List(), 1), (QStringList{"赵磊", "王芳", "张伟"}));
    List()->SelectItem(1);
    // Set up before the command, because the modify dialog is modal and OnCommand does not return
    // until it closes. The handler runs while the dialog is open, which is where the delete reply
    // has to land.
    testui::OnNextModal([&](QDialog* dialog) {
        // A delete reply has the layout of its request, so the request builder serves to make one.
        // Row 0 is still contact 103 here; once it is removed, 102 moves from row 1 to row 0.
        const QByteArray deleted = pubbook::MakeDeleteRequest({{103, int32_t(List()->GetRowKey(0))}});
        page->OnServerReply(CMD_DELETE_PUBLIC_CONTACTS, deleted);
        ASSERT_EQ(testui::Column(List(), 1), (QStringList{"王芳", "张伟"}));
        platform::GetDlgItem<QLineEdit>(dialog, DLG_User_ModifyP::IDC_NAME)->setText(QStringLiteral("王芳芳"));
        dialog->accept();
    });
    page->OnCommand(CFGAddress2::ID_MODIFY);
    ASSERT_EQ(sent.size(), 1u);
    // The dialog was opened on row 1, but its contact is now in row 0. A page that kept the old
    // position would send the key of contact 101 and lock that row.
    EXPECT_EQ(IntAt(sent[0].body, 4), int32_t(List()->GetRowKey(0)));
    EXPECT_EQ(IntAt(sent[0].body, 140), 102);
    EXPECT_EQ(List()->GetItemImage(0), books::IMAGE_LOCKED) << "王芳's row";
    EXPECT_NE(List()->GetItemImage(1), books::IMAGE_LOCKED) << "张伟's row";

    QByteArray reply(136 + kGAddressRecordSize, '\0');
    PutInt(reply, 0, IntAt(sent[0].body, 4));
    PutInt(reply, 4, 1);
    reply.replace(136, kGAddressRecordSize, ToBytes(Contact(102, QStringLiteral("("), QStringLiteral("王芳芳"))));
    page->OnServerReply(CMD_MODIFY_PUBLIC_CONTACT, reply);
    EXPECT_EQ(testui::Column(List(), 1), (QStringList{"王芳芳", "张伟"}));
    EXPECT_NE(List()->GetItemImage(0), books::IMAGE_LOCKED);
    EXPECT_EQ(Names(QStringLiteral("UserID=102")), QStringList{QStringLiteral("王芳芳")});
}

TEST_F(PublicBookChanges, DeletingThreeRowsWithTheMiddleRefusedRemovesTwoAndUnlocksOne)
{
    List()->SelectAll();
    // Deleting asks for confirmation first, so the answer must be queued before the call.
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(page->DeleteSelected());
    ASSERT_EQ(sent.size(), 1u);
    const QByteArray& body = sent[0].body;
    EXPECT_EQ(sent[0].code, CMD_DELETE_PUBLIC_CONTACTS);
    // A head of 132 bytes, then 168 for each contact: 636 for three. Each entry begins with the
    // UserID, followed by the row key at its fourth byte.
    ASSERT_EQ(body.size(), 132 + 3 * 168);
    EXPECT_EQ(IntAt(body, 0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(IntAt(body, 132 + 168 * i), 101 + i);
        EXPECT_EQ(IntAt(body, 136 + 168 * i), int32_t(List()->GetRowKey(i)));
        EXPECT_EQ(List()->GetItemImage(i), books::IMAGE_LOCKED);
    }

    QByteArray reply = body;
    // The second entry starts at 132 + 168 = 300. A zero UserID there marks the contact as
    // refused, while its row key at 304 stays as sent.
    PutInt(reply, 132 + 168, 0);   // 102 not deleted
    EXPECT_EQ(page->OnServerReply(CMD_DELETE_PUBLIC_CONTACTS, reply), 1);
    EXPECT_EQ(ItemData(List()), QList<int>{102});
    EXPECT_NE(List()->GetItemImage(0), books::IMAGE_LOCKED);
    EXPECT_EQ(Names(QStringLiteral("UserType='1'")), QStringList{QStringLiteral("王芳")});
}

// Another connection writes the file past the busy time while the server's answers come: the
// list shows what the book holds, and the user is told what it could not take and why.
TEST_F(PublicBookChanges, AnswersTheBookCannotTakeAreToldAndNotShown)
{
    // With a wait of only 50 ms the page's writes fail quickly. BEGIN IMMEDIATE takes SQLite's
    // write lock at once but still lets other connections read, so the page can go on showing
    // groups.
    ASSERT_TRUE(books.db.SetBusyTimeout(50));
    testenv::ThreadLock writer(books.db.Object()->Path(), QStringLiteral("pw"), "BEGIN IMMEDIATE");
    ASSERT_TRUE(writer.Holding());
    const auto lastPrompt = [] { return Prompts::Recorded().isEmpty() ? QString() : Prompts::Recorded().last().text; };

    // Deleted on the server, not in the book: every row stays, unlocked.
    List()->SelectAll();
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(page->DeleteSelected());
    // Counted after the confirmation question, so the one prompt more is the failure message: one
    // for the whole reply, with the number of contacts in it, not one for each row.
    qsizetype before = Prompts::Recorded().size();
    // The request sent back unchanged means that the server deleted all three.
    page->OnServerReply(CMD_DELETE_PUBLIC_CONTACTS, sent.back().body);
    EXPECT_EQ(Prompts::Recorded().size(), before + 1);
    EXPECT_EQ(ItemData(List()), (QList<int>{101, 102, 103}));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(List()->GetItemImage(i), books::IMAGE_LOCKED) << i;
    EXPECT_TRUE(lastPrompt().startsWith(QStringLiteral("有3个用户未能从本地数据库删除，请稍后再试！\r\n错误原因：")) &&
                lastPrompt().contains(QLatin1String("database is locked")))
        << lastPrompt().toStdString();

    // Moved on the server, not in the book: the target group shows none of them.
    ASSERT_TRUE(page->CopySelected(true));   // the three still selected
    ASSERT_TRUE(page->ShowGroup(12));
    ASSERT_TRUE(page->Paste());
    ASSERT_EQ(sent.back().code, CMD_MOVE_PUBLIC_CONTACTS);
    before = Prompts::Recorded().size();
    page->OnServerReply(CMD_MOVE_PUBLIC_CONTACTS, sent.back().body);
    EXPECT_EQ(Prompts::Recorded().size(), before + 1);
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_TRUE(lastPrompt().startsWith(QStringLiteral("有3个用户未能保存到本地数据库，请稍后再试！\r\n错误原因：")) &&
                lastPrompt().contains(QLatin1String("database is locked")))
        << lastPrompt().toStdString();

    writer.Release();
    // Neither the delete nor the move reached the table: all three contacts are still there, under
    // their old group.
    EXPECT_EQ(Names(QStringLiteral("UserType='1' and GroupID='('")),
              (QStringList{QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("赵磊")}));
}

TEST_F(PublicBookChanges, SearchMatchesTheTextLiterallyAndListsContactsOnly)
{
    // A quote would end the SQL literal, and % and _ are wildcards in LIKE. Taken as wildcards
    // they would also match 105, since "xy" fits "%_". The group 13 has the text literally but is
    // no contact, which leaves 104 alone.
    const QString odd = QStringLiteral("'%_");
    books.Contact("gaddress", QStringLiteral("("), QStringLiteral("a'%_b"), 104, QStringLiteral("1"));
    books.Contact("gaddress", QStringLiteral("("), QStringLiteral("a'xyb"), 105, QStringLiteral("2"));
    books.Group("gaddress", QStringLiteral("(("), QStringLiteral("组'%_"), 13);
    EXPECT_EQ(page->Search(odd, CFGAddress2::FIND_ALL, true), 1);
    EXPECT_EQ(ItemData(List()), QList<int>{104});
    EXPECT_TRUE(page->IsSearchResult());

    ASSERT_TRUE(page->ShowGroup(12));
    // Contact 101 has this character in its name but belongs to group '('. No match therefore
    // means that false keeps the search to the group on show, 12.
    EXPECT_EQ(page->Search(QStringLiteral("张"), CFGAddress2::FIND_NAME, false), 0);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("对不起，没有找到相应的记录，请重新查询！"));
}

TEST_F(PublicBookChanges, CutRowsPasteOnlyElsewhereAndAMatchingReplyMovesThem)
{
    List()->SelectItem(0);
    ASSERT_TRUE(page->CopySelected(true));
    EXPECT_FALSE(page->Paste());   // into the group they came from
    EXPECT_TRUE(sent.empty());

    ASSERT_TRUE(page->ShowGroup(12));
    ASSERT_TRUE(page->Paste());
    ASSERT_EQ(sent.size(), 1u);
    const QByteArray& body = sent[0].body;
    EXPECT_EQ(sent[0].code, CMD_MOVE_PUBLIC_CONTACTS);
    // A move takes 20 bytes for each contact after the same 132-byte head. The head holds the
    // count at 0 and the target group's code at 4, as UTF-16 text ended by a null.
    ASSERT_EQ(body.size(), 132 + 20);
    EXPECT_EQ(IntAt(body, 0), 1);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData() + 4)), QStringLiteral(")"));
    EXPECT_EQ(IntAt(body, 68), 0);
    EXPECT_EQ(IntAt(body, 132), 101);

    // A reply whose count differs from the buffer is ignored.
    QByteArray wrong = body;
    // The cut contacts stay in the copy buffer until the reply, and its count is checked against
    // them: 2 against 1 leaves buffer, list and table as they were.
    PutInt(wrong, 0, 2);
    page->OnServerReply(CMD_MOVE_PUBLIC_CONTACTS, wrong);
    EXPECT_EQ(page->CopyBufferCount(), 1);
    EXPECT_EQ(List()->GetItemCount(), 0);

    // With the right count the contact changes group in the table and appears at once, as group 12
    // is on show. The buffer is emptied, so the same cut cannot be pasted twice.
    page->OnServerReply(CMD_MOVE_PUBLIC_CONTACTS, body);
    EXPECT_EQ(ItemData(List()), QList<int>{101});
    EXPECT_EQ(Names(QStringLiteral("UserType='1' and GroupID=')'")), QStringList{QStringLiteral("张伟")});
    EXPECT_EQ(page->CopyBufferCount(), 0);
}

}  // namespace
