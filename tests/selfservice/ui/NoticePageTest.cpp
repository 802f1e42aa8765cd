// The notices page against the stand-in: rows newest first numbered down, the question only
// for a fresh notice the user has not opened and did not send, and viewing one remembering
// its id in the settings file.
#include "selfservice/ui/BillSessionFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "selfservice/ui/DLG_Msg_See.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/session/ui/BaseView.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtEndian>

#include <cstring>

using billtest::Boxes;
using billtest::OnModalOf;

namespace {

const QDateTime kNow = sessiontest::kStart;
const QString kQuestion = QStringLiteral("提示|") + selfservice::kNewNoticeQuestion;

class NoticeSession : public billtest::Session {
protected:
    CFMsg* Notices() const { return Page<CFMsg>(14); }
    QStringList Column(int column) const
    {
        QStringList out;
        for (int row = 0; row < Notices()->List()->GetItemCount(); ++row)
            out << Notices()->List()->GetItemText(row, column);
        return out;
    }
    // Asks for the notices again and waits for the reply.
    bool Refresh()
    {
        const int before = client->server.RequestCount();
        Notices()->OnCommand(CFMsg::ID_REFRESH);
        return testlink::WaitUntil([&] { return client->Codes(before).contains(CMD_LIST_NOTICES) && client->Settled(); });
    }
    int32_t StoredNoticeId() const
    {
        QFile file(Frame()->SettingsPath());
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = file.readAll();
        return bytes.size() < 988 ? -1 : qFromLittleEndian<int32_t>(bytes.constData() + 984);
    }
};

TEST_F(NoticeSession, NewestFirstNumberedDownAndOnlyFreshUnreadNoticesAsk)
{
    ASSERT_TRUE(Notices());
    // Only own, too old or already opened notices: no question.
    Frame()->Settings().LastReadNotice = 30;
    desk->AddNotice(100000, standin::MakeNotice(30, kNow, 0, 1002, {}, QStringLiteral("通知"), QStringLiteral("已读")));
    desk->AddNotice(100000, standin::MakeNotice(31, kNow.addDays(-6), -1, 1002, {}, QStringLiteral("提醒"),
                                                QStringLiteral("六天前")));
    desk->AddNotice(100000, standin::MakeNotice(32, kNow, 5, 1001, QStringLiteral("Admin"), QStringLiteral("通知"),
                                                QStringLiteral("自己发的")));
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("Admin"), QStringLiteral("所有"), QStringLiteral("管理员")}));
    EXPECT_EQ(Column(2), (QStringList{QStringLiteral("2026.03.12"), QStringLiteral("2026.03.06"), QStringLiteral("2026.03.12")}));
    EXPECT_EQ(Column(4), (QStringList{QStringLiteral("自己发的"), QStringLiteral("六天前"), QStringLiteral("已读")}));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(Sent(CMD_LIST_NOTICES).value(0).size(), 8);

    // A fresh one from the administrator: its row is selected and the question is asked.
    desk->AddNotice(100000, standin::MakeNotice(33, kNow.addDays(-4), 0, 0, {}, QStringLiteral("停机"),
                                                QStringLiteral("今晚系统维护")));
    platform::Prompts::QueueAnswer(platform::IDNO);
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Column(0).value(0), QStringLiteral("4"));
    EXPECT_EQ(Notices()->List()->GetSelectedRows(), QList<int>{0});
    EXPECT_EQ(Boxes(), QStringList{kQuestion});
    // No opens nothing and remembers nothing.
    EXPECT_EQ(Frame()->Settings().LastReadNotice, 30);

    // An empty reply empties the list and asks nothing.
    desk = std::make_shared<standin::BillDesk>();
    standin::InstallBills(client->server, desk);
    platform::Prompts::ResetScript();
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Notices()->List()->GetItemCount(), 0);
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(NoticeSession, ViewingTheNewestStoresItsIdAndSilencesTheOlderOnes)
{
    desk->AddNotice(100000, standin::MakeNotice(39, kNow.addDays(-2), 0, 1002, {}, {}, QStringLiteral("更旧")));
    desk->AddNotice(100000, standin::MakeNotice(40, kNow.addDays(-1), 0, 0, {}, QStringLiteral("通知"),
                                                QStringLiteral("旧通告")));
    desk->AddNotice(100000, standin::MakeNotice(41, kNow, 7, 1002, QStringLiteral("财务部"), QStringLiteral("帐务"),
                                                QStringLiteral("三月份帐单已出，请各部门核对。")));
    QStringList opened;
    const auto watch = [&] {
        OnModalOf<DLG_Msg_See>([&](DLG_Msg_See* d) {
            opened << platform::GetDlgItem<QPlainTextEdit>(d, DLG_Msg_See::IDC_TEXT)->toPlainText();
            d->accept();
        });
    };
    // The list keeps one selected row: the question's Yes opens the last new row of the reply.
    watch();
    platform::Prompts::QueueAnswer(platform::IDYES);
    ASSERT_TRUE(Refresh());
    ASSERT_TRUE(testlink::WaitUntil([&] { return opened.size() == 1; }, 60000));
    EXPECT_EQ(opened, QStringList{QStringLiteral("更旧")});
    EXPECT_EQ(Boxes(), QStringList{kQuestion});
    EXPECT_EQ(StoredNoticeId(), 39);

    // Viewing the newest stores its id in the settings file.
    bool seen = false;
    OnModalOf<DLG_Msg_See>([&](DLG_Msg_See* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("查看信息"));
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(d, DLG_Msg_See::IDC_SENDER)->text(), QStringLiteral("财务部"));
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(d, DLG_Msg_See::IDC_TIME)->text(), QStringLiteral("2026.03.12"));
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(d, DLG_Msg_See::IDC_TYPE)->text(), QStringLiteral("帐务"));
        EXPECT_EQ(platform::GetDlgItem<QPlainTextEdit>(d, DLG_Msg_See::IDC_TEXT)->toPlainText(),
                  QStringLiteral("三月份帐单已出，请各部门核对。"));
        EXPECT_TRUE(platform::GetDlgItem<QLineEdit>(d, DLG_Msg_See::IDC_RECEIVER)->isHidden());
        billtest::Shot(Frame(), "notices-page.png");
        billtest::Shot(d, "notice-open.png");
        seen = true;
        d->accept();
    });
    Frame()->GetBaseView()->ShowPage(14);
    Notices()->List()->UnselectAll();
    Notices()->List()->SelectItem(0);
    Notices()->OnCommand(CFMsg::ID_VIEW);
    ASSERT_TRUE(seen);
    EXPECT_EQ(StoredNoticeId(), 41);

    // Every notice up to the newest now counts as read: nothing is asked.
    platform::Prompts::ResetScript();
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(Notices()->List()->GetItemCount(), 3);
    EXPECT_TRUE(Boxes().isEmpty());
    // Opening an older one does not lower the stored id.
    Notices()->List()->UnselectAll();
    Notices()->List()->SelectItem(2);
    watch();
    Notices()->OnCommand(CFMsg::ID_VIEW);
    EXPECT_EQ(StoredNoticeId(), 41);
}

TEST_F(NoticeSession, PacketAnnouncingNoticesAsksForThem)
{
    const int before = client->server.RequestCount();
    QByteArray packet(13, '\0');
    const int32_t other = 1002, refresh = 1, user = 1001;
    std::memcpy(packet.data() + 1, &other, 4);
    std::memcpy(packet.data() + 5, &refresh, 4);
    std::memcpy(packet.data() + 9, &user, 4);
    dispatch::Reply reply;
    reply.code = CMD_FORCED_LOGOUT;
    reply.body = packet;
    Frame()->OnServerReply(reply);
    EXPECT_TRUE(testlink::WaitUntil([&] { return client->Codes(before).contains(CMD_LIST_NOTICES); }));
}

}  // namespace
