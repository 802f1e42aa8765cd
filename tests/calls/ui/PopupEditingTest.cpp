// What the user does in a call's pop-up: the quick-reply phrases, a contact the platform knows,
// and the question when closing with changes.
#include "CallsFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "accounts/ui/DLG_UserSelect.h"
#include "ui/ModalScript.h"
#include "ui/NextModal.h"

using callstest::CallsClient;

namespace {

// Separators and entries that open a submenu are left out, so indexes count only the commands a
// user can choose.
QList<QAction*> Commands(QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu())
            out << a;
    return out;
}

}  // namespace

// Command ids are the link between menu and phrase: they count on from 2024 through all
// categories, and id minus 2024 is the index in Phrases().
TEST(PopupEditing, QuickReplyOffersThePhrasesOfAtMostThirtyTwoCategoriesAndSendsTheChosenOne)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    CAdoConnection* db = c.frame->GetDatabase();
    // One category more than the menu takes, so the limit itself is tested; the phrase of category
    // 33 must not show up.
    for (int i = 1; i <= 33; ++i)
        ASSERT_TRUE(db->Execute(QStringLiteral("insert into smsdytype (DYID, Title) values (?, ?)"),
                                {CAdoVariant(int32_t(i)), CAdoVariant(QStringLiteral("类别%1").arg(i))}));
    const QStringList phrases = {QStringLiteral("您好，稍后回电"), QString(), QStringLiteral("正在开会"), QStringLiteral("已收到")};
    // Runs parallel to the phrases: the first three belong to category 1, the last to category 2.
    const int categories[] = {1, 1, 1, 2};
    for (int i = 0; i < phrases.size(); ++i)
        ASSERT_TRUE(db->Execute(QStringLiteral("insert into smsdy (Type, Msg) values (?, ?)"),
                                {CAdoVariant(QString::number(categories[i])), CAdoVariant(phrases[i])}));
    ASSERT_TRUE(db->Execute(QStringLiteral("insert into smsdy (Type, Msg) values ('33', '看不到')")));

    c.fake.FireText(1, 21, "13912345678");
    CALLS_WAIT(c.Popup(0));
    DLG_UBoxPop* popup = c.Popup(0);
    // The caller owns the menu that is built, so it is held here and deleted with the test.
    std::unique_ptr<QMenu> menu(popup->BuildQuickReplyMenu());
    QList<QMenu*> subs;
    for (QAction* a : menu->actions())
        if (a->menu())
            subs << a->menu();
    ASSERT_EQ(subs.size(), 32);
    EXPECT_EQ(subs[0]->title(), QStringLiteral("类别1"));
    const QList<QAction*> first = Commands(subs[0]);
    // Category 1 has three rows, but the empty phrase gets no entry and no id.
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0]->text(), QStringLiteral("您好，稍后回电"));
    EXPECT_EQ(first[0]->data().toInt(), 2024);
    EXPECT_EQ(first[1]->data().toInt(), 2025);
    // The numbering goes on across categories: 2024 and 2025 are in the first, so the second
    // starts at 2026.
    EXPECT_EQ(Commands(subs[1]).value(0)->data().toInt(), 2026);
    const QList<QAction*> tail = Commands(menu.get());
    ASSERT_EQ(tail.size(), 2);
    EXPECT_EQ(tail[0]->text(), QStringLiteral("其它短信内容"));
    EXPECT_EQ(tail[0]->data().toInt(), 2023);
    EXPECT_EQ(tail[1]->text(), QStringLiteral("常用短语管理"));
    EXPECT_EQ(tail[1]->data().toInt(), 2022);
    EXPECT_EQ(popup->Phrases(), (QStringList{phrases[0], phrases[2], phrases[3]}));

    const int from = int(c.server.Requests().size());
    // Three phrases take 2024 to 2026, so 2027 matches none and sends nothing.
    popup->OnCommand(2027);   // beyond the phrases
    Commands(subs[1]).value(0)->trigger();
    CALLS_WAIT(c.Bodies(CMD_SUBMIT_SMS, from).size() == 1);
    const QByteArray body = c.Bodies(CMD_SUBMIT_SMS, from)[0];
    const QString phrase = QStringLiteral("已收到");
    const QString number = QStringLiteral("13912345678");
    // The text is searched for as UTF-16 bytes, two per character, so the check does not depend on
    // where the packet holds it.
    EXPECT_TRUE(body.contains(QByteArray(reinterpret_cast<const char*>(phrase.utf16()), phrase.size() * 2)));
    EXPECT_TRUE(body.contains(QByteArray(reinterpret_cast<const char*>(number.utf16()), number.size() * 2)));
}

// A contact from the platform takes precedence over a local one with the same number. Its fields
// are locked, while the notes on the call itself stay editable.
TEST(PopupEditing, AContactThePlatformKnowsIsReadOnlyAndCancellingWithChangesAsksFirst)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    const int contact = c.AddPersonalContact(QString(), QStringLiteral("本地名"), QStringLiteral("13912345678"));
    c.calls->SetContact(QStringLiteral("13912345678"),
                        {QStringLiteral("平台名"), QStringLiteral("平台公司"), QStringLiteral("经理"),
                         QStringLiteral("13912345678"), QString(), QStringLiteral("客户\\华东")});
    const int from = int(c.server.Requests().size());

    c.fake.FireText(1, 21, "13912345678");
    CALLS_WAIT(c.Popup(0));
    QPointer<DLG_UBoxPop> popup = c.Popup(0);
    auto* name = platform::GetDlgItem<QLineEdit>(popup, DLG_UBoxPop::IDC_NAME);
    // The platform's name replaces the local one only when the reply is in, and the locks checked
    // below belong to that state.
    CALLS_WAIT_EQ(name->text(), QStringLiteral("平台名"));
    for (int id : {DLG_UBoxPop::IDC_NAME, DLG_UBoxPop::IDC_COMPANY, DLG_UBoxPop::IDC_JOB, DLG_UBoxPop::IDC_MOBILE,
                   DLG_UBoxPop::IDC_TEL})
        EXPECT_TRUE(platform::GetDlgItem<QLineEdit>(popup, id)->isReadOnly()) << id;
    EXPECT_TRUE(platform::GetDlgItem<QPlainTextEdit>(popup, DLG_UBoxPop::IDC_CONTACT_NOTES)->isReadOnly());
    EXPECT_FALSE(platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDC_CHOOSE_GROUP)->isEnabled());
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(popup, DLG_UBoxPop::IDC_LOCATION)->text(), QStringLiteral("客户\\华东"));

    platform::GetDlgItem<QPlainTextEdit>(popup, DLG_UBoxPop::IDC_CALL_NOTES)->setPlainText(QString(600, u'长'));
    // The notes field cuts the 600 characters to its limit of 500. The change also makes the
    // pop-up count as edited, which brings up the question on cancelling.
    EXPECT_EQ(platform::GetDlgItem<QPlainTextEdit>(popup, DLG_UBoxPop::IDC_CALL_NOTES)->toPlainText().size(), 500);
    platform::Prompts::ResetScript();
    // The answer must be queued before the click, since the question is asked within it.
    platform::Prompts::QueueAnswer(platform::IDNO);
    platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDCANCEL_BUTTON)->click();
    ASSERT_EQ(platform::Prompts::Recorded().size(), 1);
    EXPECT_EQ(platform::Prompts::Recorded()[0].text, QStringLiteral("通讯录或通话属性已做过修改，需要保存吗？"));
    EXPECT_EQ(platform::Prompts::Recorded()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(platform::Prompts::Recorded()[0].type, platform::MB_YESNO | platform::MB_ICONQUESTION);
    EXPECT_FALSE(popup->isVisible());
    // The local contact is left as it was; the call is stored without its details at its end.
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from paddress where UserID=%1 and Name='本地名'").arg(contact)), 1);
    // Answering no only hides the window; the running call still needs it, and its end sends the
    // record.
    c.fake.Fire(1, 27);
    CALLS_WAIT(c.Bodies(CMD_SAVE_CALL, from).size() == 1);
    // The notes take 512 characters from offset 308. They are empty because the user declined to
    // save them.
    EXPECT_EQ(callstest::WideAt(c.Bodies(CMD_SAVE_CALL, from)[0], 308, 512), QString());
    CALLS_WAIT(popup.isNull());
}

// The new contact's row must hold the code of the group picked in the tree, not the name that is
// shown.
TEST(PopupEditing, ANewContactGoesIntoTheGroupChosenInThePicker)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    c.AddPersonalGroup(QStringLiteral("A"), QStringLiteral("朋友"));
    // Codes carry the tree: AB begins with A and so lies below it, which gives the path of both
    // names shown further down.
    c.AddPersonalGroup(QStringLiteral("AB"), QStringLiteral("同学"));

    c.fake.FireText(1, 21, "13700001111");
    CALLS_WAIT(c.Popup(0));
    DLG_UBoxPop* popup = c.Popup(0);
    auto* choose = platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDC_CHOOSE_GROUP);
    CALLS_WAIT(choose->isEnabled());
    // Set up before the click, because the click opens a modal dialog and does not return until
    // that is closed.
    testui::OnNextModal([](QDialog* dialog) {
        auto* picker = qobject_cast<DLG_UserSelect*>(dialog);
        ASSERT_TRUE(picker);
        // The group sits below its parent, so the search has to go through all levels of the tree.
        const auto found = picker->Tree()->findItems(QStringLiteral("同学"), Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        picker->Tree()->setCurrentItem(found[0]);
        found[0]->setSelected(true);
        picker->accept();
    });
    choose->click();
    EXPECT_EQ(platform::GetDlgItem<QLineEdit>(popup, DLG_UBoxPop::IDC_LOCATION)->text(),
              QStringLiteral("私人通讯录\\朋友\\同学"));
    platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDOK_BUTTON)->click();
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from paddress where Mobile='13700001111' and GroupID='AB' and UserType='1'")), 1);
}

// Enter in the name field must act as the save button does: store contact and call, and hide the
// window.
TEST(PopupEditing, EnterInTheNameSavesTheCallAndItsNewContact)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    const int from = int(c.server.Requests().size());
    // In a Qt dialog Enter can press an auto-default button, which could be the one that opens the
    // group picker. The script counts the dialogs that appear.
    testui::ModalScript noPicker;   // the group picker must not open

    c.fake.FireText(1, 21, "13700002222");
    CALLS_WAIT(c.Popup(0));
    QPointer<DLG_UBoxPop> popup = c.Popup(0);
    // The group button becomes enabled once the caller is known to be new; typing earlier could be
    // overwritten when the reply fills the fields.
    CALLS_WAIT(platform::GetDlgItem<QPushButton>(popup, DLG_UBoxPop::IDC_CHOOSE_GROUP)->isEnabled());
    auto* name = platform::GetDlgItem<QLineEdit>(popup, DLG_UBoxPop::IDC_NAME);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Wang"));
    QTest::keyClick(name, Qt::Key_Return);

    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(noPicker.Handled(), 0);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from paddress where Mobile='13700002222' and Name='Wang' and UserType='1'")), 1);
    CALLS_WAIT_EQ(c.Bodies(CMD_SAVE_CALL, from).size(), 1);
    const QByteArray stored = c.Bodies(CMD_SAVE_CALL, from)[0];
    EXPECT_EQ(callstest::WideAt(stored, 1340, 32), QStringLiteral("Wang"));
    // The pop-up is hidden but the call has not ended, so the window still exists and can be asked
    // for the new contact's id.
    EXPECT_EQ(callstest::IntAt(stored, 1336), popup->ContactId());
    EXPECT_GT(popup->ContactId(), 0);
}
