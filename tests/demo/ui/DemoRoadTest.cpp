// The demo as the run command sets it up: the stand-in program with its demo data, the settings
// tool pointing the data folder at it, and the whole client (every subsystem registered as the
// program registers them) logging in through its own start-up. As Admin: two contacts of the
// public book and a number ending in 9 get an SMS that the send log follows to 接收成功 (接收失败
// for the 9-number); the contacts' replies rise in the new-message pop-up and reach the inbox
// under the contacts' names; an MMS with a picture and a fax go out, each to a contact and a
// 9-number, and their logs follow them to 接收成功 and 接收失败; a contact is added to the public
// book.
#include "DemoFixture.h"

#include "shell/postlogin/GAddressRecord.h"
#include "books/ui/CFGAddress2.h"
#include "faxmms/logs/ui/CFFaxLog.h"
#include "faxmms/mms/MmsFile.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/inbox/ui/CFSmsJS.h"
#include "sms/sendlog/ui/CFSmsLog.h"
#include "sms/inbox/ui/DLG_RecvSms.h"
#include "sms/ui/DLG_Send.h"
#include "ui/Shot.h"

#include <QApplication>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using demotest::kWaitMs;
using platform::Prompts;

using demotest::Column;
using DemoRoad = demotest::Demo;

// Admin's 特服号: the enterprise's 106510 and Admin's own 01.
const QString kAdminNumber = QStringLiteral("10651001");

// The texts of every new-message pop-up that shows while it lives.
class PopupWatch : public QObject {
public:
    PopupWatch() { qApp->installEventFilter(this); }
    ~PopupWatch() override { qApp->removeEventFilter(this); }
    QStringList Seen() const { return m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* popup = qobject_cast<DLG_RecvSms*>(watched)) {
                m_seen << popup->Title() + QLatin1Char('|') + popup->Line(3);
                testui::Shot(popup, QStringLiteral("demo-popup%1.png").arg(m_seen.size()));
            }
        }
        return false;
    }

private:
    QStringList m_seen;
};

// The row of `list` whose column `column` reads `text`, or -1.
int RowOf(const CReportCtrl* list, int column, const QString& text)
{
    return int(Column(list, column).indexOf(text));
}

// The states (column 1) of the rows of a send log, sorted; a row whose receiver (column
// `receiver`) holds `unreachable` is marked "9:".
QStringList States(const CReportCtrl* list, int receiver, const QString& unreachable)
{
    QStringList states;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const bool failing = list->GetItemText(row, receiver).contains(unreachable);
        states << (failing ? QStringLiteral("9:") : QString()) + list->GetItemText(row, 1);
    }
    states.sort();
    return states;
}

// The run's only message is its end message, which begins with `start`; the record is cleared.
void ExpectOnlyTheEndMessage(const QString& start)
{
    const QStringList shown = testui::MessagesPrompted();
    EXPECT_TRUE(shown.size() == 1 && shown.first().startsWith(start)) << shown.join(QLatin1Char('\n')).toStdString();
    Prompts::ResetScript();
}

TEST_F(DemoRoad, AdminSendsSmsMmsAndFaxAndAddsAContact)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(Prompts::Recorded().isEmpty()) << MessagesPrompted().toStdString();

    // Two contacts of 华北区 in the public book go to a new SMS list.
    auto* book = Page<CFGAddress2>(34);
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->ShowGroup(12));
    ASSERT_EQ(Column(book->List(), 1).size(), 2);
    book->List()->SelectAll();
    book->OnCommand(CFGAddress2::ID_SEND_SMS);
    auto* sms = dynamic_cast<DLG_Send*>(frame->GetFuncView()->SendList(ISendList::SMS));
    ASSERT_NE(sms, nullptr);
    ASSERT_EQ(sms->RowCount(), 2);
    // A number ending in 9 is never reached.
    const QString unreachable = QStringLiteral("13500135009");
    sms->AddRecipients(1, std::vector<RecipientRecord>{MakeRecipient({}, {}, unreachable, {}, {})}.data());
    ASSERT_EQ(sms->RowCount(), 3);
    PopupWatch popups;
    platform::GetDlgItem<QPlainTextEdit>(sms, DLG_Send::IDC_TEXT)->setPlainText(QStringLiteral("周五下午三点开会。"));
    sms->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !sms->IsSending(); }, kWaitMs));
    ASSERT_TRUE(sms->Results().WaitIdle(kWaitMs));
    ExpectOnlyTheEndMessage(QStringLiteral("短信发送完成,成功提交3个号码!"));

    // The send log follows the rows from 提交成功 to 接收成功, the 9-number's to 接收失败.
    auto* log = Page<CFSmsLog>(19);
    ASSERT_NE(log, nullptr);
    log->LoadList();
    ASSERT_EQ(Column(log->List(), 1).size(), 3);
    EXPECT_TRUE(Column(log->List(), 1).contains(QStringLiteral("提交成功")) || Column(log->List(), 1).contains(QStringLiteral("发送成功")));
    EXPECT_TRUE(ReloadUntil([&] { log->LoadList(); }, [&] {
        return States(log->List(), 3, unreachable) == QStringList{QStringLiteral("9:接收失败"), QStringLiteral("接收成功"), QStringLiteral("接收成功")};
    })) << States(log->List(), 3, unreachable).join(QLatin1Char(',')).toStdString();
    // Every row went out from Admin's 特服号.
    EXPECT_EQ(Column(log->List(), 2), QStringList(3, kAdminNumber));

    // The replies of both contacts rise in the pop-up and are pushed into the inbox, under the
    // contacts' names, from where the platform places the numbers.
    const QString reply = QStringLiteral("收到，谢谢！稍后给您回电。");
    const QString risen = QStringLiteral("收到新消息|") + reply;
    auto* inbox = Page<CFSmsJS>(17);
    ASSERT_NE(inbox, nullptr);
    EXPECT_TRUE(testlink::WaitUntil([&] {
        const QStringList senders = Column(inbox->List(), 1);
        return senders.contains(QStringLiteral("13800138001")) && senders.contains(QStringLiteral("13800138002"))
               && popups.Seen().count(risen) == 2;
    }, kWaitMs)) << Column(inbox->List(), 1).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(popups.Seen().count(risen), 2) << popups.Seen().join(QLatin1Char(',')).toStdString();
    const int fromZhang = RowOf(inbox->List(), 1, QStringLiteral("13800138001"));
    ASSERT_GE(fromZhang, 0);
    EXPECT_EQ(inbox->List()->GetItemText(fromZhang, 2), QStringLiteral("张伟"));
    EXPECT_EQ(inbox->List()->GetItemText(fromZhang, 4), reply);
    EXPECT_EQ(inbox->List()->GetItemText(fromZhang, 6), QStringLiteral("北京"));
    // 王芳's reply and her earlier message, both under her name and place.
    const int fromWang = RowOf(inbox->List(), 1, QStringLiteral("13800138002"));
    ASSERT_GE(fromWang, 0);
    EXPECT_EQ(inbox->List()->GetItemText(fromWang, 4), reply);
    for (int row = 0; row < inbox->List()->GetItemCount(); ++row) {
        if (inbox->List()->GetItemText(row, 1) == QStringLiteral("13800138002")) {
            EXPECT_EQ(inbox->List()->GetItemText(row, 2), QStringLiteral("王芳"));
            EXPECT_EQ(inbox->List()->GetItemText(row, 6), QStringLiteral("北京"));
        }
    }
    EXPECT_FALSE(Column(inbox->List(), 1).contains(unreachable));
    // The replies and the two earlier messages came to Admin's 特服号.
    EXPECT_EQ(Column(inbox->List(), 3), QStringList(4, kAdminNumber));

    // An MMS with a picture, within the account's limit.
    auto* mms = dynamic_cast<DLG_SendMms*>(frame->GetFuncView()->SendList(ISendList::MMS));
    ASSERT_NE(mms, nullptr);
    mms->AddRecipients(2, std::vector<RecipientRecord>{MakeRecipient(QStringLiteral("李娜"), {}, QStringLiteral("13900139003"), {}, {}),
                                                       MakeRecipient({}, {}, unreachable, {}, {})}.data());
    const QString picture = testenv::Path(QStringLiteral("新品.png"));
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(20 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31);
        f.write(bytes);
    }
    Prompts::QueuePath(picture);
    mms->OnCommand(DLG_SendMms::ID_PICTURE_INSERT);
    EXPECT_EQ(mms->Mms().Frame(0).Media[faxmms::SLOT_PICTURE].size(), 20 * 1024) << MessagesPrompted().toStdString();
    platform::GetDlgItem<QLineEdit>(mms, DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("新品图册"));
    mms->SetChanged(true, true);
    testui::RunToEnd(mms);
    EXPECT_TRUE(mms->IsSent()) << MessagesPrompted().toStdString();
    ExpectOnlyTheEndMessage(QStringLiteral("彩信发送完成,成功提交2条!"));

    // A fax with an attachment.
    auto* fax = dynamic_cast<DLG_SendFax*>(frame->GetFuncView()->SendList(ISendList::FAX));
    ASSERT_NE(fax, nullptr);
    const QString unreachableFax = QStringLiteral("01062345679");
    fax->AddRecipients(2, std::vector<RecipientRecord>{MakeRecipient(QStringLiteral("赵磊"), {}, QStringLiteral("01062345678"), {}, {}),
                                                       MakeRecipient({}, {}, unreachableFax, {}, {})}.data());
    platform::GetDlgItem<QLineEdit>(fax, DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("季度报价单"));
    const QString attachment = testenv::Path(QStringLiteral("报价单.txt"));
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("price list\r\n");
    }
    Prompts::QueuePath(attachment);
    fax->OnChooseAttachment(1);
    testui::RunToEnd(fax);
    EXPECT_TRUE(fax->IsSent()) << MessagesPrompted().toStdString();
    ExpectOnlyTheEndMessage(QStringLiteral("传真发送完成,成功提交2份传真!"));

    // The fax and MMS logs follow their rows to 接收成功, the 9-numbers' to 接收失败.
    auto* mmsLog = Page<CFMmsLog>(58);
    ASSERT_NE(mmsLog, nullptr);
    EXPECT_TRUE(ReloadUntil([&] { mmsLog->LoadList(); }, [&] {
        return States(mmsLog->List(), 3, unreachable) == QStringList{QStringLiteral("9:接收失败"), QStringLiteral("接收成功")};
    })) << States(mmsLog->List(), 3, unreachable).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(Column(mmsLog->List(), 2), QStringList(2, kAdminNumber));
    auto* faxLog = Page<CFFaxLog>(45);
    ASSERT_NE(faxLog, nullptr);
    EXPECT_TRUE(ReloadUntil([&] { faxLog->LoadList(); }, [&] {
        return States(faxLog->List(), 5, unreachableFax) == QStringList{QStringLiteral("9:接收失败"), QStringLiteral("接收成功")};
    })) << States(faxLog->List(), 5, unreachableFax).join(QLatin1Char(',')).toStdString();

    // A contact added to the public book comes back from the platform into the list.
    book = Page<CFGAddress2>(34);
    ASSERT_TRUE(book->ShowGroup(12));
    GAddressRecord contact{};
    shell::SetWide(contact.Name, QStringLiteral("钱明"));
    shell::SetWide(contact.Mobile, QStringLiteral("13700137010"));
    ASSERT_TRUE(book->AddContact(contact)) << MessagesPrompted().toStdString();
    EXPECT_TRUE(testlink::WaitUntil([&] { return Column(book->List(), 1).contains(QStringLiteral("钱明")); }, kWaitMs))
        << Column(book->List(), 1).join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(MessagesPrompted().isEmpty()) << MessagesPrompted().toStdString();
}

}  // namespace
