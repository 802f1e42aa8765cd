// The demo as the run command sets it up: the stand-in program with its demo data, the settings
// tool pointing the data folder at it, and the whole client (every subsystem registered as the
// program registers them) logging in through its own start-up. As Admin: two contacts of the
// public book get an SMS that the send log follows to 接收成功 and whose reply reaches the
// inbox; an MMS with a picture and a fax go out; a contact is added to the public book.
#include "DemoFixture.h"

#include "shell/postlogin/GAddressRecord.h"
#include "books/ui/CFGAddress2.h"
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
#include "sms/ui/DLG_Send.h"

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
    platform::GetDlgItem<QPlainTextEdit>(sms, DLG_Send::IDC_TEXT)->setPlainText(QStringLiteral("周五下午三点开会。"));
    sms->OnSendButton();
    ASSERT_TRUE(testlink::WaitUntil([&] { return !sms->IsSending(); }, kWaitMs));
    ASSERT_TRUE(sms->Results().WaitIdle(kWaitMs));
    ExpectOnlyTheEndMessage(QStringLiteral("短信发送完成,成功提交2个号码!"));

    // The send log follows both rows from 提交成功 to 接收成功.
    auto* log = Page<CFSmsLog>(19);
    ASSERT_NE(log, nullptr);
    log->LoadList();
    ASSERT_EQ(Column(log->List(), 1).size(), 2);
    EXPECT_TRUE(Column(log->List(), 1).contains(QStringLiteral("提交成功")) || Column(log->List(), 1).contains(QStringLiteral("发送成功")));
    EXPECT_TRUE(ReloadUntil([&] { log->LoadList(); }, [&] {
        return Column(log->List(), 1) == QStringList(2, QStringLiteral("接收成功"));
    })) << Column(log->List(), 1).join(QLatin1Char(',')).toStdString();

    // The replies of both numbers are pushed into the inbox.
    auto* inbox = Page<CFSmsJS>(17);
    ASSERT_NE(inbox, nullptr);
    EXPECT_TRUE(testlink::WaitUntil([&] {
        const QStringList senders = Column(inbox->List(), 1);
        return senders.contains(QStringLiteral("13800138001")) && senders.contains(QStringLiteral("13800138002"));
    }, kWaitMs)) << Column(inbox->List(), 1).join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(Column(inbox->List(), 4).contains(QStringLiteral("收到，谢谢！稍后给您回电。")));

    // An MMS with a picture, within the account's limit.
    auto* mms = dynamic_cast<DLG_SendMms*>(frame->GetFuncView()->SendList(ISendList::MMS));
    ASSERT_NE(mms, nullptr);
    mms->AddRecipients(1, std::vector<RecipientRecord>{MakeRecipient(QStringLiteral("李娜"), {}, QStringLiteral("13900139003"), {}, {})}.data());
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
    ExpectOnlyTheEndMessage(QStringLiteral("彩信发送完成,成功提交1条!"));

    // A fax with an attachment.
    auto* fax = dynamic_cast<DLG_SendFax*>(frame->GetFuncView()->SendList(ISendList::FAX));
    ASSERT_NE(fax, nullptr);
    fax->AddRecipients(1, std::vector<RecipientRecord>{MakeRecipient(QStringLiteral("赵磊"), {}, QStringLiteral("01062345678"), {}, {})}.data());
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
    ExpectOnlyTheEndMessage(QStringLiteral("传真发送完成,成功提交1份传真!"));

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
