/*
 * Builds a logged-in client, opens the one send list that kind() names and keeps it behind a
 * common base pointer, so that one test body can run for three kinds of list. SetUp must have run
 * before the helpers are used, as most of them choose their path by kind() or by which of the
 * typed dialog pointers is set. A test usually goes from Prepare to Start, where the first request
 * is held, and then to RunToEnd, which releases answers until the send is over. What was sent is
 * then read back from the raw request bodies and compared with the generated numbers.
 */
#pragma once
// A send list of each kind (SMS, fax, MMS) against the platform stand-in, logged in, with the
// platform holding every answer to its submit requests until the test releases it.
#include "postlogin/ui/SessionFixture.h"

#include "lib/ReadBack.h"
#include "ui/PageChecks.h"

#include "faxmms/MediaSubmit.h"
#include "faxmms/fax/FaxRecords.h"
#include "faxmms/mms/MmsRecords.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "faxmms/ui/MediaSendList.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/SubmitRecords.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinFax.h"
#include "standin/StandinMms.h"
#include "standin/StandinSms.h"

#include <QLineEdit>
#include <QPushButton>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

namespace sendrowstest {

using platform::Prompts;
using readback::Int;
using readback::Wide;

enum class Kind { Sms, Fax, Mms };

inline std::ostream& operator<<(std::ostream& out, Kind kind)
{
    // Indexed by the enumerator's value, so the names must stay in the order of Kind.
    static const char* kinds[] = {"Sms", "Fax", "Mms"};
    return out << kinds[int(kind)];
}

// The name of a parameterised test's case: its parameter as printed.
struct PrintedName {
    // Takes any parameter type with an operator<<. GoogleTest wants these names unique and made of
    // letters, digits and underscores, so that operator must print no spaces or punctuation:
    // Kind::Fax gives "Fax".
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        std::ostringstream name;
        name << info.param;
        return name.str();
    }
};

constexpr int kRows = 30;   // three requests of 10

// The fixture of a test whose parameter names the list's kind (kind()).
class SendListOfKind : public testing::Test {
protected:
    // The kind of list the test drives.
    virtual Kind kind() const = 0;

    void SetUp() override
    {
        // The registrations are global to the process, so they are cleared on the way in as well
        // as in TearDown.
        sendlist::ClearSendListRegistrations();
        sms::RegisterSmsSendList();
        faxmms::RegisterFaxSendList();
        faxmms::RegisterMmsSendList();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        standin::InstallSmsSubmit(client->server, std::make_shared<standin::SmsSubmitScript>());
        standin::InstallFaxSubmit(client->server, std::make_shared<standin::FaxDesk>());
        standin::InstallMmsSubmit(client->server, std::make_shared<standin::MmsDesk>());
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        // Answers are held for as long as a test likes, and a repeated request would make its
        // numbers appear twice in Submitted().
        client->frame->Settings().ResendOnTimeout = 0;
        const int32_t kb = 300;
        // Written by byte offset: a change to the layout of m_loginExt ahead of byte 96 would move
        // the target without a compile error.
        std::memcpy(reinterpret_cast<char*>(&client->frame->m_loginExt) + 96, &kb, 4);
        client->frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_PERSONAL_BOOK);
        CFuncView* tree = client->frame->GetFuncView();
        // Exactly one of sms, fax and mms is set here and the other two stay null; later helpers
        // branch on that.
        switch (kind()) {
        case Kind::Sms:
            client->frame->Settings().SubmitSpeed = 2;   // requests of 10
            sms = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS));
            ASSERT_NE(sms, nullptr);
            list = sms;
            break;
        case Kind::Fax:
            client->frame->Settings().SubmitSpeed = 1;   // requests of 10
            fax = dynamic_cast<DLG_SendFax*>(tree->SendList(ISendList::FAX));
            ASSERT_NE(fax, nullptr);
            list = fax;
            break;
        case Kind::Mms:
            client->frame->Settings().SubmitSpeed = 1;   // requests of 10
            mms = dynamic_cast<DLG_SendMms*>(tree->SendList(ISendList::MMS));
            ASSERT_NE(mms, nullptr);
            list = mms;
            break;
        }
        // Holds the answers to this kind's submit command only, so other traffic is answered as
        // usual.
        held = std::make_unique<testui::HeldReplies>(client->server, SubmitCode());
    }
    void TearDown() override
    {
        // Goes before the client, because it was built on the client's server.
        held.reset();
        if (mms)
            mms->SetChanged(false, false);
        // The change mark that Prepare put on an MMS list has to be off by now, before its client
        // is taken down.
        client.reset();
        sendlist::ClearSendListRegistrations();
        Prompts::ResetScript();
    }

    // Shared by the holder of replies and by Bodies(), so both look at the same requests.
    uint32_t SubmitCode() const
    {
        return kind() == Kind::Sms ? CMD_SUBMIT_SMS_BATCH : kind() == Kind::Fax ? CMD_FAX_SUBMIT : CMD_MMS_SUBMIT;
    }
    int NumberColumn() const { return kind() == Kind::Fax ? 1 : 2; }
    int StateColumn() const { return kind() == Kind::Fax ? 2 : 3; }
    // The table of the list's saved rows and its number column.
    QString ItemTableName() const
    {
        return kind() == Kind::Sms ? QStringLiteral("smsitem") : kind() == Kind::Fax ? QStringLiteral("faxitem")
                                                                                      : QStringLiteral("mmsitem");
    }
    QString ItemNumberColumn() const
    {
        return kind() == Kind::Sms ? QStringLiteral("Mobile") : kind() == Kind::Fax ? QStringLiteral("FaxNum")
                                                                                     : QStringLiteral("mmsNum");
    }
    // Gives a whole select statement, not a table name; its columns come in the same order for
    // each kind: number, status, SendID.
    QString ItemTable() const
    {
        return kind() == Kind::Sms ? QStringLiteral("select Mobile, Status, SendID from smsitem")
               : kind() == Kind::Fax ? QStringLiteral("select FaxNum, Status, SendID from faxitem")
                                     : QStringLiteral("select mmsNum, Status, SendID from mmsitem");
    }
    QString LogTable() const
    {
        return kind() == Kind::Sms ? QStringLiteral("smslog") : kind() == Kind::Fax ? QStringLiteral("faxlog")
                                                                                     : QStringLiteral("mmslog");
    }
    // Zero padding makes string order equal numeric order, which tests rely on when they sort what
    // was submitted. Number(7) is 13800000007 for SMS, 075500000007 for fax and 13900000007 for
    // MMS. The SMS padding covers indexes up to 9999; 10000 would give a number one digit longer
    // that sorts out of place.
    QString Number(int i) const
    {
        switch (kind()) {
        case Kind::Sms: return QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
        case Kind::Fax: return QStringLiteral("0755%1").arg(i, 8, 10, QLatin1Char('0'));
        case Kind::Mms: return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        }
        return {};
    }

    // The list of numbers 0 … kRows - 1 with what it sends.
    void Prepare()
    {
        // The result is not looked at here; the row count at the end catches rows that were
        // refused. A failed ASSERT in this helper leaves only the helper, and the test itself goes
        // on.
        Add(0, kRows);
        switch (kind()) {
        case Kind::Sms: sms->SetMessageText(QStringLiteral("通知")); break;
        case Kind::Fax: {
            const QString path = testenv::Path(QStringLiteral("报价.txt"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100, 'a'));
            f.close();
            // The path must be queued before the attachment is chosen, since it answers the file
            // prompt which that call brings up.
            Prompts::QueuePath(path);
            fax->OnChooseAttachment(1);
            platform::GetDlgItem<QLineEdit>(fax, DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("报价单"));
            break;
        }
        case Kind::Mms:
            mms->Mms().Frame(0).SetText(QStringLiteral("欢迎光临"));
            mms->Mms().Frame(0).SetSlot(faxmms::SLOT_PICTURE, QStringLiteral("新品.jpg"), QByteArray(2000, 'p'));
            platform::GetDlgItem<QLineEdit>(mms, DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("新品发布"));
            // The frame was filled directly on the message, so the list is marked as changed by
            // hand.
            mms->SetChanged(true, true);
            break;
        }
        ASSERT_EQ(list->RowCount(), kRows);
    }
    // Adds the numbers from `from` to from + n - 1; Add(kRows, 1) therefore continues right after
    // Prepare's rows. The names carry the index unpadded, so sorting by name gives another order
    // than sorting by number.
    int Add(int from, int n)
    {
        std::vector<RecipientRecord> rows;
        for (int i = from; i < from + n; ++i)
            rows.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), QStringLiteral("客户"), {}));
        return list->AddRecipients(int(rows.size()), rows.data());
    }
    // The box the list is saved in (0 before its first save).
    int BoxId() const { return sms ? sms->GetBoxId() : static_cast<MediaSendList*>(list)->GetLoadedBoxId(); }
    // 保存, as the user clicks it.
    void ClickSave()
    {
        const int save = sms ? int(DLG_Send::IDC_SAVE) : int(MediaSendList::IDC_SAVE);
        platform::GetDlgItem<QPushButton>(list, save)->click();
    }
    // Calls the handler directly, with no mouse event. The same call starts a send when none runs
    // and stops the one that does.
    void Press()
    {
        if (sms)
            sms->OnSendButton();
        else
            static_cast<MediaSendList*>(list)->OnSendButton();
    }
    bool WaitStored()
    {
        return sms ? sms->Results().WaitIdle(10000) : static_cast<MediaSendList*>(list)->Statuses().WaitIdle(10000);
    }
    // Reads the view afresh at each call, so it follows sorting and removal; -1 when the number is
    // not shown.
    int RowOf(const QString& number) const { return Numbers().indexOf(number); }
    QStringList Numbers() const { return testui::Column(list->List(), NumberColumn()); }
    QStringList States() const { return testui::Column(list->List(), StateColumn()); }
    int Logged() { return client->Count(QStringLiteral("select count(*) from %1").arg(LogTable())); }

    // Starts a send (a fax sent again reuses its upload) and waits for its first request,
    // whose answer the platform holds.
    void Start()
    {
        // Queued only when a fax request has already gone out, because otherwise no question would
        // take the answer and it would be left for a later prompt.
        if (fax && Bodies().size() > 0)
            Prompts::QueueAnswer(platform::IDYES);
        // Counted before the press, as an earlier stopped send may have left an answer held: with
        // 1 held already, the wait is for 2.
        const qsizetype before = held->Count();
        Press();
        ASSERT_TRUE(list->IsSending());
        ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() == before + 1; }, 20000));
    }
    // Stops the send with its first answer held.
    void StopWithAnswerHeld()
    {
        Start();
        Press();
        ASSERT_FALSE(list->IsSending());
    }
    // Lets every answer come until the send ended.
    void RunToEnd()
    {
        // Held answers count too, so a send that was stopped still gets its late answer. With 30
        // rows in requests of 10 a full send needs three releases.
        while (list->IsSending() || held->Count() > 0) {
            // Also wakes when the send ends without a further request, which would otherwise run
            // into the timeout.
            ASSERT_TRUE(testlink::WaitUntil([&] { return held->Count() > 0 || !list->IsSending(); }, 20000));
            held->Release();
            // Lets the released answer be handled before the loop looks at the state again.
            testlink::Pump(1);
        }
        ASSERT_TRUE(WaitStored());
    }

    // The numbers of every request that reached the platform, from request `from` on.
    QList<QByteArray> Bodies() const { return testui::Bodies(client->server, SubmitCode()); }
    QStringList Submitted(qsizetype from = 0) const
    {
        // Numbers are kept in request order with duplicates, so a number sent twice shows up in a
        // comparison.
        QStringList out;
        const QList<QByteArray> bodies = Bodies();
        for (qsizetype b = from; b < bodies.size(); ++b) {
            const QByteArray& r = bodies[b];
            int count = 0;
            qsizetype at = 0, stride = 0, mobile = 0;
            if (kind() == Kind::Sms) {
                count = Int(r, offsetof(sms::SmsBatchSubmitHeader, Count));
                // In an SMS request the shared text lies between header and items, so its length
                // is added to reach the first item. Fax and MMS items follow their header
                // directly.
                at = qsizetype(sizeof(sms::SmsBatchSubmitHeader)) + Int(r, offsetof(sms::SmsBatchSubmitHeader, SharedTextBytes));
                stride = sizeof(sms::SmsBatchSubmitItem);
                mobile = offsetof(sms::SmsBatchSubmitItem, Mobile);
            } else {
                const bool isFax = kind() == Kind::Fax;
                count = Int(r, isFax ? offsetof(faxmms::FaxSubmitHeader, Count) : offsetof(faxmms::MmsSubmitHeader, Count));
                at = isFax ? qsizetype(sizeof(faxmms::FaxSubmitHeader)) : qsizetype(sizeof(faxmms::MmsSubmitHeader));
                stride = sizeof(faxmms::MediaSubmitItem);
                mobile = offsetof(faxmms::MediaSubmitItem, Mobile);
            }
            for (int i = 0; i < count; ++i)
                out << Wide(r, at + i * stride + mobile, 32);
        }
        return out;
    }

    // Ascending, so it can be compared with Submitted() once that has been sorted.
    QStringList AllNumbers(int n = kRows) const
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << Number(i);
        return out;
    }

    std::unique_ptr<sessiontest::Client> client;
    // Declared after client and so destroyed before it, the same order as in TearDown.
    std::unique_ptr<testui::HeldReplies> held;
    // The same dialog as the one typed pointer below that is set; none of these raw pointers is
    // deleted here.
    SendListDialog* list = nullptr;
    DLG_Send* sms = nullptr;
    DLG_SendFax* fax = nullptr;
    DLG_SendMms* mms = nullptr;
};

}  // namespace sendrowstest
