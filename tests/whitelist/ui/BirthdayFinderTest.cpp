// The birthday finder over the books of a logged-in client: the windows it searches, the list
// it fills, its book boxes, row deletion and the hand-over to the SMS send list.
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "services/birthday/ui/DLG_FindSR.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinSms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QMenu>

using platform::Prompts;

namespace {

class Finder : public testing::Test {
protected:
    void SetUp() override
    {
        sendlist::ClearSendListRegistrations();
        sms::RegisterSmsSendList();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        script = std::make_shared<standin::SmsSubmitScript>();
        standin::InstallSmsSubmit(client->server, script);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        // The login's replies must be in before the contacts are inserted, because the public book
        // is itself filled by a download.
        ASSERT_TRUE(client->LoginRepliesTaken());
        // The downloaded public book holds 张伟 (1985-03-12) and three contacts without a birthday.
        Contact("gaddress", 201, "陈晨", "晨晨", "13700000001", "1979-12-20 00:00:00", "老客户");
        Contact("gaddress", 202, "刘洋", "", "13700000002", "1995-01-10 08:30:00", "");
        Contact("gaddress", 203, "黄海", "", "13700000003", "1992-01-11 00:00:00", "");
        // Three unusable birthdays are covered: NULL here, a date that does not exist (30
        // February) in the next row, and an empty string in the last personal one. That leaves
        // four valid public birthdays, 张伟 included, and three personal ones, the 7 that the tests
        // expect.
        Contact("gaddress", 204, "无生日", "", "13700000004", nullptr, "");
        Contact("gaddress", 205, "坏日期", "", "13700000005", "1990-02-30 00:00:00", "");
        Contact("paddress", 0, "李娜", "娜娜", "13600000001", "1990-12-25 00:00:00", "同学");
        Contact("paddress", 0, "周杰", "", "13600000002", "1988-01-05 00:00:00", "");
        Contact("paddress", 0, "孙丽", "", "13600000003", "2000-06-15 00:00:00", "");
        Contact("paddress", 0, "空生日", "", "13600000004", "", "");
        finder = std::make_unique<DLG_FindSR>(client->frame.data());
    }
    void TearDown() override
    {
        // The finder was constructed with the client's frame, so it has to go before the client.
        // Both resets also hold when SetUp stopped early and left the pointers null, since
        // TearDown runs even then.
        finder.reset();
        client.reset();
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }
    // Inserts one contact. A userId of 0 and a null birthday are stored as SQL NULL, while an
    // empty birthday stays an empty string. A failed insert returns only from this method, but the
    // fatal failure still keeps the test body from running.
    void Contact(const char* table, int userId, const char* name, const char* nick, const char* mobile,
                 const char* birthday, const char* remark)
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        // A table name cannot be a bound parameter, so it is put into the text; the values are
        // bound.
        ASSERT_TRUE(rs.OpenWith(
            QStringLiteral("insert into %1 (UserID, UserType, GroupID, Name, NickName, Mobile, Birthday, BZ) "
                           "values (?, '1', '', ?, ?, ?, ?, ?)")
                .arg(QLatin1String(table)),
            {userId ? CAdoVariant(int32_t(userId)) : CAdoVariant(nullptr), CAdoVariant(QString::fromUtf8(name)),
             CAdoVariant(QString::fromUtf8(nick)), CAdoVariant(QString::fromUtf8(mobile)),
             birthday ? CAdoVariant(QString::fromUtf8(birthday)) : CAdoVariant(nullptr),
             CAdoVariant(QString::fromUtf8(remark))}));
    }
    // The boxes count from 0, so month 12 is index 11 and day 20 is index 19.
    void Window(int fromMonth, int fromDay, int toMonth, int toDay)
    {
        platform::GetDlgItem<QComboBox>(finder.get(), DLG_FindSR::IDC_FROM_MONTH)->setCurrentIndex(fromMonth - 1);
        platform::GetDlgItem<QComboBox>(finder.get(), DLG_FindSR::IDC_FROM_DAY)->setCurrentIndex(fromDay - 1);
        platform::GetDlgItem<QComboBox>(finder.get(), DLG_FindSR::IDC_TO_MONTH)->setCurrentIndex(toMonth - 1);
        platform::GetDlgItem<QComboBox>(finder.get(), DLG_FindSR::IDC_TO_DAY)->setCurrentIndex(toDay - 1);
    }
    // Joins the five columns of a row as name, nickname, mobile, birthday (month.day) and remark;
    // an empty cell leaves two bars side by side or one at the end.
    QStringList Rows() const
    {
        QStringList rows;
        CReportCtrl* list = finder->List();
        for (int r = 0; r < list->GetItemCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << list->GetItemText(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QString ResultTitle() const
    {
        return platform::GetDlgItem<QGroupBox>(finder.get(), DLG_FindSR::IDC_RESULT_GROUP)->title();
    }
    // Gives null when the list registered for SMS is not a DLG_Send, so the tests assert the
    // pointer before they use it.
    DLG_Send* SmsList() const
    {
        return dynamic_cast<DLG_Send*>(client->frame->GetFuncView()->SendList(ISendList::SMS));
    }
    // Runs the send, answering the explanation with OK.
    void SendAnsweringOk()
    {
        QString explained;
        // The handler must be set before OnSend, which does not return until its modal dialog is
        // answered. Had no dialog appeared, the title would stay empty and the check below would
        // fail.
        testui::OnNextModal([&](QDialog* d) {
            explained = d->windowTitle();
            d->accept();
        });
        finder->OnSend();
        EXPECT_EQ(explained, QStringLiteral("发送生日祝福"));
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::SmsSubmitScript> script;
    std::unique_ptr<DLG_FindSR> finder;
};

TEST_F(Finder, TheWholeYearListsEveryValidBirthdayAndAWindowMayCrossTheNewYear)
{
    // No window is set, so the finder's initial one applies, which covers the whole year. Rows
    // come with the public book first and are not sorted by date.
    finder->OnFind();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("张伟||13800138001|03.12|"),
                                   QStringLiteral("陈晨|晨晨|13700000001|12.20|老客户"),
                                   QStringLiteral("刘洋||13700000002|01.10|"),
                                   QStringLiteral("黄海||13700000003|01.11|"),
                                   QStringLiteral("李娜|娜娜|13600000001|12.25|同学"),
                                   QStringLiteral("周杰||13600000002|01.05|"),
                                   QStringLiteral("孙丽||13600000003|06.15|")}));
    EXPECT_EQ(ResultTitle(), QStringLiteral("查找结果:7"));
    EXPECT_EQ(client->frame->FindBirthdays(1, 1, 12, 31, true, true), 7);

    // The start lies after the end, so the window runs over the new year. Both ends count: 12.20
    // and 01.10 are found, 01.11 is not.
    Window(12, 20, 1, 10);
    finder->OnFind();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("陈晨|晨晨|13700000001|12.20|老客户"),
                                   QStringLiteral("刘洋||13700000002|01.10|"),
                                   QStringLiteral("李娜|娜娜|13600000001|12.25|同学"),
                                   QStringLiteral("周杰||13600000002|01.05|")}));
    EXPECT_EQ(ResultTitle(), QStringLiteral("查找结果:4"));

    // Only the personal book.
    platform::GetDlgItem<QCheckBox>(finder.get(), DLG_FindSR::IDC_PUBLIC)->click();
    // Of the four rows above, 李娜 (12.25) and 周杰 (01.05) are in the personal book.
    finder->OnFind();
    EXPECT_EQ(Rows().size(), 2);
}

TEST_F(Finder, OneBookIsAlwaysSearchedAndRightsFixTheBoxes)
{
    auto* pub = platform::GetDlgItem<QCheckBox>(finder.get(), DLG_FindSR::IDC_PUBLIC);
    auto* personal = platform::GetDlgItem<QCheckBox>(finder.get(), DLG_FindSR::IDC_PERSONAL);
    EXPECT_TRUE(pub->isChecked() && personal->isChecked());
    EXPECT_EQ(platform::GetDlgItem<QComboBox>(finder.get(), DLG_FindSR::IDC_TO_DAY)->currentText(), QStringLiteral("31日"));
    personal->click();
    pub->click();   // unticking the only ticked box ticks the other
    EXPECT_FALSE(pub->isChecked());
    EXPECT_TRUE(personal->isChecked());

    // With a right to only one book, the boxes are set to that book and both are disabled. Each of
    // the two calls has to turn both ticks around, so neither passes on the state left before it.
    finder->SetBookRights(true, false);
    EXPECT_TRUE(pub->isChecked());
    EXPECT_FALSE(personal->isChecked());
    EXPECT_FALSE(pub->isEnabled() || personal->isEnabled());
    finder->SetBookRights(false, true);
    EXPECT_FALSE(pub->isChecked());
    EXPECT_TRUE(personal->isChecked());
}

TEST_F(Finder, SelectedRowsGoOnlyAfterYes)
{
    finder->OnFind();
    std::unique_ptr<QMenu> menu(finder->BuildContextMenu());
    // The delete entry is enabled or not when the menu is built, which is why the menu is built
    // again after rows are selected. The caller owns the menu.
    EXPECT_FALSE(menu->actions().value(0)->isEnabled());
    finder->List()->SelectItem(1);
    finder->List()->SelectItem(3);
    menu.reset(finder->BuildContextMenu());
    EXPECT_EQ(menu->actions().value(0)->text(), QStringLiteral(" 删 除 "));
    EXPECT_TRUE(menu->actions().value(0)->isEnabled());
    // Answering No must keep the rows and also the selection, as the second attempt does not
    // select again.
    Prompts::QueueAnswer(platform::IDNO);
    finder->OnDeleteRows();
    EXPECT_EQ(Rows().size(), 7);
    Prompts::QueueAnswer(platform::IDYES);
    // Goes through the menu entry instead of calling OnDeleteRows, so its connection is tested as
    // well.
    menu->actions().value(0)->trigger();
    EXPECT_EQ(Prompts::Recorded().value(1).text, QStringLiteral("确实要删除选中的用户吗？"));
    EXPECT_EQ(Prompts::Recorded().value(1).caption, QStringLiteral("提问"));
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("刘洋")));
    // Rows 1 (陈晨) and 3 (黄海) are gone. Deleting by index from the front would shift the rows after
    // the first removal and take 李娜 in place of 黄海.
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("李娜")));
}

TEST_F(Finder, SendStartsADatedListWhoseMemosHoldTheBirthdays)
{
    DLG_Send* list = SmsList();
    ASSERT_NE(list, nullptr);
    Window(12, 20, 1, 10);
    finder->OnFind();
    finder->show();
    SendAnsweringOk();
    EXPECT_EQ(finder->result(), QDialog::Accepted);
    EXPECT_FALSE(finder->isVisible());
    EXPECT_TRUE(list->IsDatedMode());
    // Fatal on a mismatch, because the loop below reads four recipients by index.
    ASSERT_EQ(list->RowCount(), 4);
    // The fourth value is the birthday, not the contact's remark: 陈晨 arrives with 12.20 where the
    // book has 老客户.
    const QStringList expected[] = {{QStringLiteral("陈晨"), QStringLiteral("晨晨"), QStringLiteral("13700000001"), QStringLiteral("12.20")},
                                    {QStringLiteral("刘洋"), QString(), QStringLiteral("13700000002"), QStringLiteral("01.10")},
                                    {QStringLiteral("李娜"), QStringLiteral("娜娜"), QStringLiteral("13600000001"), QStringLiteral("12.25")},
                                    {QStringLiteral("周杰"), QString(), QStringLiteral("13600000002"), QStringLiteral("01.05")}};
    for (int r = 0; r < 4; ++r) {
        const RecipientRecord rec = list->GetRecipientAt(r);
        EXPECT_EQ((QStringList{shell::GetWide(rec.Name), shell::GetWide(rec.NickName), shell::GetWide(rec.Mobile),
                               shell::GetWide(rec.BZ)}),
                  expected[r]);
    }
}

TEST_F(Finder, WithASendInProgressTheFinderStaysOpenAndTheListIsUntouched)
{
    DLG_Send* list = SmsList();
    ASSERT_NE(list, nullptr);
    // A silent server leaves the send unfinished, so the list is still sending when the finder
    // tries to hand over its rows.
    script->SetSilent(true);
    const RecipientRecord row = MakeRecipient(QStringLiteral("客户"), {}, QStringLiteral("13800000009"), {}, {});
    list->AddRecipients(1, &row);
    list->SetMessageText(QStringLiteral("通知"));
    list->OnSendButton();
    ASSERT_TRUE(list->IsSending());
    // Drops prompts recorded so far, so that index 0 below is the refusal.
    Prompts::ResetScript();

    finder->OnFind();
    finder->show();
    SendAnsweringOk();
    EXPECT_TRUE(finder->isVisible());
    EXPECT_NE(finder->result(), QDialog::Accepted);
    // The one row and its number are the ones added above: the finder's seven matches were neither
    // appended nor put in its place.
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_EQ(shell::GetWide(list->GetRecipientAt(0).Mobile), QStringLiteral("13800000009"));
    EXPECT_FALSE(list->IsDatedMode());
    EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("正在发送短信中，此操作无效!"));
    // The button that started the send also ends it, so TearDown does not destroy the client in
    // the middle of one.
    list->OnSendButton();   // stop
}

TEST_F(Finder, TheExplanationOfEachMode)
{
    // Only the beginning of the explanation is compared, so the rest of the text may change
    // freely. Mode 0 has the caption that SendAnsweringOk expects from the finder.
    const struct {
        int mode;
        const char* caption;
        const char* group;
        const char* start;
    } cases[] = {{0, "发送生日祝福", "将要向列表中的用户发送生日祝福", "请在稍后出现的发送列表中输入祝福语"},
                 {1, "发送年审提醒", "将要向列表中的用户发送年审提醒", "请在稍后出现的发送列表中输入年审提醒语"},
                 {2, "发送保险到期提醒", "将要向列表中的用户发送生日祝福", "请在稍后出现的发送列表中输入保险到期提醒语"}};
    for (const auto& c : cases) {
        DLG_FindSR_Send dialog(nullptr, c.mode);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(platform::GetDlgItem<QGroupBox>(&dialog, DLG_FindSR_Send::IDC_GROUP)->title(), QString::fromUtf8(c.group));
        EXPECT_TRUE(dialog.Text().startsWith(QString::fromUtf8(c.start)));
    }
}

// Pictures for a look by eye (only with PRAVLEN_SHOT_DIR set).
TEST_F(Finder, Shots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    finder->show();
    finder->OnFind();
    testlink::Pump(100);
    // Saving does not create the directory; if it is missing, save returns false and the test
    // fails.
    EXPECT_TRUE(finder->grab().save(QDir(dir).filePath(QStringLiteral("birthday_finder.png"))));
    DLG_FindSR_Send explain(nullptr, 0);
    explain.show();
    EXPECT_TRUE(explain.grab().save(QDir(dir).filePath(QStringLiteral("birthday_send.png"))));
}

}  // namespace
