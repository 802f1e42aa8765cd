// The demo as the run command sets it up: the stand-in program with its demo data, the settings
// tool pointing the data folder at it, and the whole client (every subsystem registered as the
// program registers them) logging in through its own start-up. As Admin: two contacts of the
// public book get an SMS that the send log follows to 接收成功 and whose reply reaches the
// inbox; an MMS with a picture and a fax go out; a contact is added to the public book.
#include "TestEnv.h"
#include "lib/LinkHelpers.h"
#include "postlogin/ui/SessionFixture.h"

#include "books/GAddressRecord.h"
#include "books/ui/CFGAddress2.h"
#include "faxmms/mms/MmsFile.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "program/ui/ProgramSetup.h"
#include "shell/WideField.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/CPravlenApp.h"
#include "sms/inbox/ui/CFSmsJS.h"
#include "sms/sendlog/ui/CFSmsLog.h"
#include "sms/ui/DLG_Send.h"
#include "ui/PageChecks.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::Prompts;

constexpr int kWaitMs = 60000;   // a guard against a hang; every wait ends on its event

// The stand-in program on a free port, as the run command starts it.
class StandinProcess {
public:
    bool Start()
    {
        m_process.setProgram(QStringLiteral(PRAVLEN_STANDIN_PROGRAM));
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        m_process.start();
        if (!m_process.waitForStarted(kWaitMs))
            return false;
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QString out;
        return testlink::WaitUntil([&] {
            out += QString::fromUtf8(m_process.readAllStandardOutput());
            const QRegularExpressionMatch m = listening.match(out);
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
            return m_port > 0 || m_process.state() == QProcess::NotRunning;
        }, kWaitMs) && m_port > 0;
    }
    ~StandinProcess()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    int Port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

QStringList Column(const CReportCtrl* list, int column)
{
    return testui::Column(list, column);
}

class DemoRoad : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin.Start());
        ASSERT_EQ(QProcess::execute(QStringLiteral(PRAVLEN_DEMO_SETTINGS_PROGRAM),
                                    {QStringLiteral("--home"), testenv::Home(), QStringLiteral("--server"),
                                     QStringLiteral("127.0.0.1:%1").arg(standin.Port())}),
                  0);
        testenv::EnsureShippedTemplate();
        static bool registered = false;
        if (!registered) {
            program::InstallChinese(*QCoreApplication::instance());
            program::RegisterSubsystems();
            registered = true;
        }
        // The program's prompts are real dialogs; the test's are scripted.
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        app = std::make_unique<CPravlenApp>();
        ASSERT_TRUE(app->InitInstance({QStringLiteral("Pravlen")}));
        frame = app->GetMainWnd();
        program::RegisterWithFrame(frame);
    }
    void TearDown() override
    {
        if (frame)
            frame->OnClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        Prompts::ResetScript();
    }

    // Logs in through the start-up timer and the login dialog, and waits for the login's
    // last answer (the server time) to be taken.
    void LogIn(const QString& user, const QString& password)
    {
        sessiontest::AnswerLogin(100000, user, password);
        ASSERT_TRUE(testlink::WaitUntil([&] { return frame && frame->isVisible() && frame->m_nUserID != 0; }, kWaitMs));
        ASSERT_TRUE(testlink::WaitUntil([&] { return frame && !frame->Timers().IsArmed(3); }, kWaitMs));
    }
    template <typename T>
    T* Page(int number)
    {
        if (!frame->GetBaseView()->ShowPage(number))
            return nullptr;
        return frame->GetBaseView()->PageAs<T>(number);
    }
    // Reloads `load` every half second until `done` holds.
    static bool ReloadUntil(const std::function<void()>& load, const std::function<bool()>& done)
    {
        QTimer reload;
        QObject::connect(&reload, &QTimer::timeout, load);
        reload.start(500);
        load();
        return testlink::WaitUntil(done, kWaitMs);
    }
    QString MessagesPrompted() const { return testui::MessagesPrompted().join(QLatin1Char('\n')); }

    StandinProcess standin;
    std::unique_ptr<CPravlenApp> app;
    QPointer<CMainFrame> frame;
};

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
    EXPECT_TRUE(MessagesPrompted().isEmpty()) << MessagesPrompted().toStdString();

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
