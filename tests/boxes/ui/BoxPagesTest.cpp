// The unsent and sent box pages on a logged-in client: rows and counts, the menu, deleting with
// the box the send list edits, searches and refresh, the today-only view, command 32777 and
// the send list's reloads.
#include "BoxesFixture.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/ShellCommands.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "transfer/export/ui/ListExportDialogs.h"
#include "ui/NextModal.h"

#include <QDateEdit>
#include <QLineEdit>

using platform::Prompts;

namespace boxtest {
namespace {

class BoxPages : public LoggedIn {
protected:
    // Writes straight into the client's own database. An open page is not told, so it shows the
    // box only after it reloads; a page shown afterwards reads it at once.
    int Box(const char* type, const QString& msg, const QString& created, int items)
    {
        CAdoConnection* db = frame()->GetDatabase();
        CAdoRecordSet rs(db);
        EXPECT_TRUE(rs.OpenWith(QStringLiteral("insert into smsbox (BoxType, Msg, CreateTime) values (?, ?, ?)"),
                                {CAdoVariant(QLatin1String(type)), CAdoVariant(msg), CAdoVariant(created)}));
        const int id = Int(QStringLiteral("select max(BoxID) from smsbox"));
        for (int i = 0; i < items; ++i)
            EXPECT_TRUE(rs.OpenWith(QStringLiteral("insert into smsitem (BoxID, Name, Mobile, Status) values (?, ?, ?, '0')"),
                                    {CAdoVariant(int32_t(id)), CAdoVariant(QStringLiteral("客户%1").arg(i)),
                                     CAdoVariant(QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0')))}));
        return id;
    }
    int Int(const QString& sql, const AdoParams& params = {})
    {
        // Uses the same connection as the pages, so a count sees what a page has just deleted.
        CAdoRecordSet rs(frame()->GetDatabase());
        int32_t v = -1;
        if (!rs.OpenWith(sql, params) || rs.IsEOF() || !rs.GetCollect(0, v))
            return -1;
        return v;
    }
    CFSmsDF* Unsent()
    {
        // Showing page 7 also loads it: boxes inserted before this call are in the list without a
        // refresh.
        EXPECT_TRUE(frame()->GetBaseView()->ShowPage(7));
        return Page<CFSmsDF>(7);
    }
    // Runs the page's search with the dialog filled in by `fill`, then OK.
    void Search(CSmsBoxPage* page, std::function<void(DLG_Find_SmsBox*)> fill)
    {
        // Has to be set up before OnFind, which returns only once the dialog is closed. The ASSERT
        // leaves just this lambda, not the test.
        testui::OnNextModal([fill](QDialog* d) {
            auto* dialog = qobject_cast<DLG_Find_SmsBox*>(d);
            ASSERT_NE(dialog, nullptr);
            fill(dialog);
            dialog->accept();
        });
        page->OnFind();
    }
};

TEST_F(BoxPages, RowsShowTheirRecipientCountsNewestOnTop)
{
    CFSmsDF* page = Unsent();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    // With no row selected, continuing, resending and deleting are off, while a new list, export,
    // search and refresh stay available.
    EXPECT_EQ(Entries(page->BuildContextMenu()),
              (QStringList{" 新建列表 ", " 继续发送 (off)", " 重新发送 (off)", " 删 除 (off)", "-", " 导出... ", " 查找... ", "-",
                           " 刷 新 "}));

    const int a = Box("0", QStringLiteral("第一"), QStringLiteral("2026-03-10 08:00:00"), 3);
    Box("1", QStringLiteral("已发"), QStringLiteral("2026-03-10 08:00:00"), 2);
    Box("0", QStringLiteral("第二"), QStringLiteral("2026-03-11 09:15:00"), 0);
    const int c = Box("0", QStringLiteral("第三"), QStringLiteral("2026-03-11 09:15:00"), 12);
    // The boxes above went in behind the page's back, so it has to reload before the columns are
    // compared.
    page->OnListKey(Qt::Key_R);
    // Numbers are given from the oldest box up while the newest is on top, so they run down. The
    // two boxes of 09:15 share a time, and the one inserted later stands above the other.
    EXPECT_EQ(Column(page->List(), 0), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(Column(page->List(), 1), (QStringList{"2026.03.11 09:15", "2026.03.11 09:15", "2026.03.10 08:00"}));
    EXPECT_EQ(Column(page->List(), 2), (QStringList{"12", "0", "3"}));
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"第三", "第二", "第一"}));
    // The row's box id has to follow the reversed order too: row 0 is the last box inserted and
    // row 2 the first.
    EXPECT_EQ(page->BoxIdAt(0), c);
    EXPECT_EQ(page->BoxIdAt(2), a);
    page->List()->SelectItem(1);
    EXPECT_EQ(Entries(page->BuildContextMenu()),
              (QStringList{" 新建列表 ", " 继续发送 ", " 重新发送 ", " 删 除 ", "-", " 导出... ", " 查找... ", "-", " 刷 新 "}));
    // 导出... opens the export of saved SMS lists.
    QString exportCaption;
    // Rejects whatever dialog comes up, so the test cannot hang in it. The caption is taken only
    // from the expected type, so a wrong dialog leaves it empty and fails the check below.
    testui::OnNextModal([&exportCaption](QDialog* d) {
        if (qobject_cast<DLG_SmsList_Export*>(d))
            exportCaption = d->windowTitle();
        d->reject();
    });
    page->OnCommand(CFSmsDF::ID_EXPORT);
    EXPECT_FALSE(exportCaption.isEmpty());

    // A list the send list saves shows on the page at once.
    DLG_Send* list = SmsList();
    ASSERT_NE(list, nullptr);
    const RecipientRecord person = MakeRecipient(QStringLiteral("王五"), {}, QStringLiteral("13900001111"), {}, {});
    list->AddRecipients(1, &person);
    list->SetMessageText(QStringLiteral("新的列表"));
    ASSERT_EQ(list->SaveBox(1), 1);
    list->FinishItemsSave();
    // No refresh key is sent here: the fourth row can only come from the save reaching the page,
    // and as the newest box it has to be on top.
    EXPECT_EQ(page->List()->GetItemCount(), 4);
    EXPECT_EQ(page->List()->GetItemText(0, 4), QStringLiteral("新的列表"));
}

TEST_F(BoxPages, DeletingTheEditedBoxAsksOnceAndNoKeepsIt)
{
    const int a = Box("0", QStringLiteral("a"), QStringLiteral("2026-03-10 08:00:00"), 2);
    // The edited box lies between the other two, so a No to it must neither stop the deletion
    // before c nor undo that of a.
    const int b = Box("0", QStringLiteral("b"), QStringLiteral("2026-03-10 09:00:00"), 3);
    const int c = Box("0", QStringLiteral("c"), QStringLiteral("2026-03-10 10:00:00"), 4);
    DLG_Send* list = SmsList();
    ASSERT_EQ(list->LoadList(b), 1);
    ASSERT_EQ(list->GetBoxId(), b);
    CFSmsDF* page = Unsent();
    page->List()->SelectAll();
    Prompts::ResetScript();
    // Queued first, because the question is asked while the key is still being handled. One answer
    // is enough for three selected boxes, since only the edited one is asked about.
    Prompts::QueueAnswer(platform::IDNO);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("要删除的列表正中编辑，是否确实删除？")});
    // The second button is the default, so pressing Enter without reading keeps the box.
    EXPECT_EQ(platform::Prompts::Recorded().value(0).type & platform::MB_DEFMASK, unsigned(platform::MB_DEFBUTTON2));
    EXPECT_EQ(Column(page->List(), 4), QStringList{QStringLiteral("b")});
    EXPECT_EQ(Int(QStringLiteral("select count(*) from smsbox where BoxType='0'")), 1);
    // The recipients of a and c go with their boxes, and the 3 of b stay.
    EXPECT_EQ(Int(QStringLiteral("select count(*) from smsitem where BoxID in (?, ?)"), {CAdoVariant(int32_t(a)), CAdoVariant(int32_t(c))}), 0);
    EXPECT_EQ(Int(QStringLiteral("select count(*) from smsitem where BoxID=?"), {CAdoVariant(int32_t(b))}), 3);
    EXPECT_EQ(list->GetBoxId(), b);

    // Yes: the send list starts anew and the box goes.
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    // Only b is left on the page by now. The selection is made anew, as the rows changed with the
    // first deletion.
    page->List()->SelectAll();
    page->DeleteSelected();
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("要删除的列表正中编辑，是否确实删除？")});
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_EQ(Int(QStringLiteral("select count(*) from smsitem")), 0);
    // Id 0 means that the send list no longer belongs to a stored box, so a later save cannot
    // write to the deleted one.
    EXPECT_EQ(list->GetBoxId(), 0);
}

TEST_F(BoxPages, ASearchIsOneReloadAndAnApostropheFindsItsBox)
{
    Box("0", QStringLiteral("it's fine"), QStringLiteral("2026-03-10 08:00:00"), 1);
    Box("0", QStringLiteral("plain"), QStringLiteral("2026-03-11 08:00:00"), 1);
    CFSmsDF* page = Unsent();
    ASSERT_EQ(page->List()->GetItemCount(), 2);
    Search(page, [](DLG_Find_SmsBox* d) {
        // The dates can be set on this page, unlike on the today view.
        EXPECT_TRUE(platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsBox::IDC_START)->isEnabled());
        platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsBox::IDC_START)->setDate(QDate(2026, 3, 1));
        platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsBox::IDC_END)->setDate(QDate(2026, 3, 31));
        platform::GetDlgItem<QLineEdit>(d, DLG_Find_SmsBox::IDC_TEXT)->setText(QStringLiteral("'"));
    });
    EXPECT_EQ(Column(page->List(), 4), QStringList{QStringLiteral("it's fine")});
    // A refresh drops the search and shows both boxes again.
    page->OnCommand(CFSmsDF::ID_REFRESH);
    EXPECT_EQ(page->List()->GetItemCount(), 2);

    // A start after the end is refused in the dialog, which stays open.
    bool stayed = false;
    // If accept is refused, the dialog is still visible right after it. The reject then closes it,
    // as OnFind would otherwise never return.
    testui::OnNextModal([&stayed](QDialog* d) {
        platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsBox::IDC_START)->setDate(QDate(2026, 3, 12));
        platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsBox::IDC_END)->setDate(QDate(2026, 3, 11));
        d->accept();
        stayed = d->isVisible();
        d->reject();
    });
    Prompts::ResetScript();
    page->OnFind();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("查询起始时间不能小于结束时间，请检查！")});
    // The refused and cancelled search leaves the rows as they were.
    EXPECT_EQ(page->List()->GetItemCount(), 2);
}

TEST_F(BoxPages, TheTodayViewSearchesTextOnly)
{
    // Takes the day from the program's clock, so the rows fall on the day the page itself calls
    // today. The first one is written at 00:00:00 to show that the day's first second belongs to
    // it.
    const QString today = platform::Clock::Now().date().toString(QStringLiteral("yyyy-MM-dd"));
    Box("1", QStringLiteral("今天 a"), today + QStringLiteral(" 00:00:00"), 1);
    Box("1", QStringLiteral("今天 b"), today + QStringLiteral(" 00:00:01"), 1);
    Box("1", QStringLiteral("昨天 a"), QStringLiteral("2020-01-01 12:00:00"), 1);
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(15));
    auto* page = Page<CFSmsYF>(15);
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"今天 b", "今天 a"}));
    Search(page, [](DLG_Find_SmsBox* d) {
        EXPECT_FALSE(platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsBox::IDC_START)->isEnabled());
        EXPECT_FALSE(platform::GetDlgItem<QDateEdit>(d, DLG_Find_SmsBox::IDC_END)->isEnabled());
        platform::GetDlgItem<QLineEdit>(d, DLG_Find_SmsBox::IDC_TEXT)->setText(QStringLiteral("a"));
    });
    // The box from 2020 has an "a" in its text too but stays out: the search narrows the today
    // view and does not replace its condition.
    EXPECT_EQ(Column(page->List(), 4), QStringList{QStringLiteral("今天 a")});
    // All records: every sent box.
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(16));
    // The pointer obtained for page 15 is used again, since both numbers lead to the same page
    // object. The count of 3 also shows that the search for "a" is gone, as one of the texts has
    // none.
    EXPECT_EQ(page->List()->GetItemCount(), 3);
}

TEST_F(BoxPages, Command32777ContinuesTheSelectedBoxOfTheUnsentPage)
{
    Box("0", QStringLiteral("a"), QStringLiteral("2026-03-10 08:00:00"), 1);
    const int b = Box("0", QStringLiteral("b"), QStringLiteral("2026-03-10 09:00:00"), 2);
    CFSmsDF* page = Unsent();
    EXPECT_FALSE(frame()->IsCommandEnabled(shell::cmd::ID_VIEW_SMS_LIST));   // nothing selected
    // Selects by box id and not by row number, as the newest box is on top and b is therefore not
    // in row 1.
    page->List()->SelectItem(page->RowOfBox(b));
    EXPECT_TRUE(frame()->IsCommandEnabled(shell::cmd::ID_VIEW_SMS_LIST));
    // The command asks before it continues a box, so the Yes has to be waiting when it runs.
    Prompts::QueueAnswer(platform::IDYES);
    frame()->OnCommand(shell::cmd::ID_VIEW_SMS_LIST);
    EXPECT_EQ(Prompted().value(0), QStringLiteral("你选择的是\"继续发送\"，本任务中所有未发的短信将被继续发送！\r\n是否继续？"));
    EXPECT_EQ(SmsList()->GetBoxId(), b);
    // Both recipients of b have to be in the send list, not just its id.
    EXPECT_EQ(SmsList()->RowCount(), 2);
    EXPECT_TRUE(SmsList()->isVisible());

    // Not on the sent page's today view.
    ASSERT_TRUE(frame()->GetBaseView()->ShowPage(15));
    EXPECT_FALSE(frame()->IsCommandEnabled(shell::cmd::ID_VIEW_SMS_LIST));
}

}  // namespace
}  // namespace boxtest
