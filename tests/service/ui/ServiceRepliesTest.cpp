// The side services' replies at the main frame: boxes, signed pages, dialogs through their
// hooks, and the requests their answers send.
#include "postlogin/ui/SessionFixture.h"
#include "service/ui/Boxes.h"

#include "foundation/ui/controls/CPictureEx.h"
#include "lib/Pictures.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "standin/StandinService.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QTest>
#include <QTimer>

using platform::Prompts;
using servicetest::Boxes;
using sessiontest::Client;

namespace {

// A main frame without a server: Reply hands it a packet directly, and the addresses it would open
// are collected in a list instead of reaching a browser. The opener keeps a pointer to this
// object, so a Frame must stay where it was built.
struct Frame {
    QPointer<CMainFrame> frame = new CMainFrame;
    QList<QUrl> opened;
    Frame()
    {
        EXPECT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        // These two numbers go into the signed address, and into the key as "100001" followed by
        // "25".
        frame->m_nUserID = 25;
        frame->m_nCorpID = 100001;
        frame->SetUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }
    // The frame may already be gone, which the QPointer shows. Posted deletions run in the body of
    // the destructor, while the list the opener writes to still exists.
    ~Frame()
    {
        if (frame)
            frame->OnClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Fills in the code and the length as a received head would have them. The result is the
    // frame's own: 1 for a code it knows, even if nothing comes of it, and 0 for an unknown one
    // such as 9999.
    int Reply(uint32_t code, const QByteArray& body)
    {
        dispatch::ReplyBlock block;
        block.Code = int32_t(code);
        block.BodyLength = int32_t(body.size());
        return frame->OnServiceReply(block, body);
    }
    // Lets f-> reach the main frame while f. reaches the helpers here.
    CMainFrame* operator->() { return frame; }
};

}  // namespace

TEST(ServiceReplies, TheReferralPageOpensSignedWithTheTimeOfTheReply)
{
    Frame f;
    // The clock has to stand still before the reply comes, because the time stamp is taken while
    // the reply is handled: 08:05:09 on 12 December 2026 becomes 20261212080509.
    platform::Clock::Freeze(QDateTime(QDate(2026, 12, 12), QTime(8, 5, 9)), 0);
    platform::Config::Set(QStringLiteral("LinkSigningSecret"), QStringLiteral("Zq8-Lm3Vx"));
    EXPECT_EQ(f.Reply(CMD_GET_COMMEND_INFO, standin::CommendInfoBody(1, QStringLiteral("https://ostrel.example/tj.aspx"))), 1);
    const QByteArray key = QCryptographicHash::hash("10000125" "20261212080509" "Zq8-Lm3Vx", QCryptographicHash::Md5).toHex();
    ASSERT_EQ(f.opened.size(), 1);
    EXPECT_EQ(f.opened[0].toString(), QStringLiteral("https://ostrel.example/tj.aspx?UserID=25&CorpID=100001&key=")
                                          + QString::fromLatin1(key) + QStringLiteral("&timestamp=20261212080509"));

    // A flag with an empty address (the form's path; no form is registered here), and an address
    // that is no web page, open nothing.
    f.Reply(CMD_GET_COMMEND_INFO, standin::CommendInfoBody(1, {}));
    f.Reply(CMD_GET_COMMEND_INFO, standin::CommendInfoBody(1, QStringLiteral("file:///etc/passwd")));
    // The assistant's reply has its address 8 bytes in, with room for 64 characters of two bytes,
    // 136 bytes in all.
    QByteArray page(8 + 64 * 2, '\0');
    platform::WriteWide(page.data() + 8, 64, QStringLiteral("ftp://assist.example/p"));
    f.Reply(CMD_PHONE_ASSISTANT_LINK, page);
    EXPECT_EQ(f.opened.size(), 1);
    // Only the scheme differs from the refused address, so the scheme alone decides that this one
    // opens.
    platform::WriteWide(page.data() + 8, 64, QStringLiteral("http://assist.example/p"));
    f.Reply(CMD_PHONE_ASSISTANT_LINK, page);
    ASSERT_EQ(f.opened.size(), 2);
    EXPECT_EQ(f.opened[1], QUrl(QStringLiteral("http://assist.example/p")));
    // The refused addresses were dropped silently, without a box.
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

// The same result reply has two ways to go: a box of the frame when no referral dialog is open,
// and the dialog's hook while one is. The test goes through closed, open and closed again.
TEST(ServiceReplies, AnOpenReferralDialogTakesTheResultInsteadOfABox)
{
    Frame f;
    // Without the dialog: the frame's own box.
    f.Reply(CMD_COMMEND, standin::CommendResultBody(1, 1));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("成功|你的兑换礼品已成功登记，稍后会有专人与你联系。非常感谢你对Selvary的支持！")});
    // Clears the boxes recorded so far, so that the empty list expected below speaks only of the
    // time with the dialog.
    Prompts::ResetScript();

    // The referral dialog (flag 0) runs modally; a 2007 arriving meanwhile goes to it.
    QByteArray record;
    QList<QByteArray> passed;
    // The hook gets a view of the record, so a copy is kept for the check after the dialog has
    // closed. The dialog is given the parent it was offered.
    f->Services().makeReferralDialog = [&](QWidget* parent, QByteArrayView r) {
        record = r.toByteArray();
        return new QDialog(parent);
    };
    f->Services().referralReply = [&](QDialog* dialog, QByteArrayView reply) {
        EXPECT_EQ(dialog, f->m_pReferralDlg.data());
        passed.append(reply.toByteArray());
    };
    // Has to be set before the reply that opens the dialog, because that call returns only once
    // the dialog is closed. The handler runs inside it, delivers the result and then ends the
    // dialog.
    testui::OnNextModal([&](QDialog* dialog) {
        EXPECT_EQ(f->m_pReferralDlg.data(), dialog);
        f.Reply(CMD_COMMEND, standin::CommendResultBody(0, 0));
        dialog->accept();
    });
    f.Reply(CMD_GET_COMMEND_INFO, standin::CommendInfoBody(0, QStringLiteral("https://ignored.example/")));
    EXPECT_EQ(record.size(), 644);
    EXPECT_EQ(passed.size(), 1);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    // With flag 0 the address in the reply is ignored and the dialog opens instead.
    EXPECT_TRUE(f.opened.isEmpty());
    // The frame's pointer is empty after closing, and this sends the next result to a box again.
    EXPECT_FALSE(f->m_pReferralDlg);

    // Closed again: boxes as before.
    f.Reply(CMD_COMMEND, standin::CommendResultBody(0, 0));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("失败|你的推荐客户登记失败，请与管理员联系！")});
}

TEST(ServiceReplies, WhiteListRepliesNeedTheirDialog)
{
    Frame f;
    int passed = 0;
    f->Services().whiteListReply = [&](QDialog*, uint32_t, QByteArrayView) { ++passed; };
    // No dialog open: 2119 and 2120 do nothing; 2118 without the dialog's hook opens nothing.
    EXPECT_EQ(f.Reply(CMD_EDIT_WHITELIST, standin::WhiteListBody(1)), 1);
    f.Reply(CMD_UPLOAD_WHITELIST, standin::WhiteListBody(1));
    f.Reply(CMD_QUERY_WHITELIST, standin::WhiteListBody(1));
    EXPECT_EQ(passed, 0);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());

    // Status 0 is told in a box even with no dialog open and no hook to make one.
    f.Reply(CMD_QUERY_WHITELIST, standin::WhiteListBody(0));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|查询异常，请检查。")});

    QList<uint32_t> codes;
    // Replaces the counting hook with one that keeps the codes, to check their order as well.
    f->Services().whiteListReply = [&](QDialog*, uint32_t code, QByteArrayView) { codes.append(code); };
    f->Services().makeWhiteListDialog = [](QWidget* parent, QByteArrayView record) {
        EXPECT_EQ(record.size(), 308);
        return new QDialog(parent);
    };
    // While the dialog is open a second query reply goes to it as well, and no second dialog is
    // made.
    testui::OnNextModal([&](QDialog* dialog) {
        f.Reply(CMD_QUERY_WHITELIST, standin::WhiteListBody(1));
        f.Reply(CMD_EDIT_WHITELIST, standin::WhiteListBody(1));
        dialog->reject();
    });
    f.Reply(CMD_QUERY_WHITELIST, standin::WhiteListBody(1));
    // Two codes and not three: the reply that opened the dialog went to its maker as the record
    // and was not passed to the reply hook.
    EXPECT_EQ(codes, (QList<uint32_t>{CMD_QUERY_WHITELIST, CMD_EDIT_WHITELIST}));
    EXPECT_FALSE(f->m_pWhiteListDlg);
    EXPECT_EQ(f.Reply(9999, {}), 0);
}

TEST(ServiceReplies, CallTypesAndGiftsSendWhatTheirDialogsChose)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CMainFrame& f = *c.frame;
    auto reply = [&](uint32_t code, const QByteArray& body) {
        c.server.Push(standin::Reply::Packet(code, body));
    };
    // Counts from here, so the requests of the login do not mix with those the dialogs cause.
    int from = c.server.RequestCount();
    // A hook stands for the whole dialog: the list is what the user confirmed, and an empty
    // optional would be a cancel.
    f.Services().callTypesDialog = [](QByteArrayView) -> std::optional<QStringList> {
        return QStringList{QStringLiteral("咨询"), QStringLiteral("售后")};
    };
    f.Services().giftDialog = [](QByteArrayView) -> std::optional<postlogin::SessionServices::Gift> {
        return postlogin::SessionServices::Gift{QStringLiteral("雨伞"), 800};
    };
    reply(CMD_EDIT_CALL_TYPES, QByteArray(140, '\0'));
    reply(CMD_LIST_GIFTS, QByteArray(136, '\0'));
    // Both requests must have arrived before the list is copied, or the indexes below would run
    // past its end.
    ASSERT_TRUE(c.server.WaitForRequests(from + 2));
    const QList<standin::Request> requests = c.server.Requests();
    EXPECT_EQ(c.Codes(from), (QList<uint32_t>{CMD_SAVE_CALL_TYPES, CMD_COMMEND}));
    const QByteArray types = requests[from].body;
    ASSERT_EQ(types.size(), 140 + 2 * 196);
    // The second type's name is at 140 + 196 + 4 = 340.
    EXPECT_EQ(platform::ReadWide(types.constData() + 140 + 196 + 4, 32), QStringLiteral("售后"));
    const QByteArray gift = requests[from + 1].body;
    ASSERT_EQ(gift.size(), 2496);
    EXPECT_EQ(platform::ReadWide(gift.constData() + 536, 64), QStringLiteral("雨伞"));
    int32_t points;
    std::memcpy(&points, gift.constData() + 1564, 4);
    // The 800 points of the gift are sent as -800, a deduction.
    EXPECT_EQ(points, -800);
    // The stand-in stores the types and registers the redemption, and answers both.
    ASSERT_TRUE(testlink::WaitUntil([] { return Prompts::Recorded().size() == 2; }));
    QStringList boxes = Boxes();
    // Sorted because the test does not rely on which of the two answers is shown first.
    boxes.sort();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("信息|共更新2个通话类型!"),
                                  QStringLiteral("成功|你的兑换礼品已成功登记，稍后会有专人与你联系。非常感谢你对Selvary的支持！")}));
    Prompts::ResetScript();

    // An empty list or a cancel sends nothing; 2080 tells how many were stored.
    f.Services().callTypesDialog = [](QByteArrayView) -> std::optional<QStringList> { return QStringList{}; };
    reply(CMD_EDIT_CALL_TYPES, QByteArray(140, '\0'));
    QByteArray stored(12, '\0');
    // The number of stored types is the integer at 8; its low byte comes first, so setting one
    // byte makes it 2.
    stored[8] = 2;
    reply(CMD_SAVE_CALL_TYPES, stored);
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|共更新2个通话类型!")});
    // The box above belongs to the reply pushed second, so the empty list before it has had its
    // turn. The count still stands at the two requests from before: an empty list sends none.
    EXPECT_EQ(c.server.RequestCount(), from + 2);
}

TEST(ServiceReplies, TheBannerShowsTheNoticePictureAndItsReferralClickAsksForTheProgramme)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CPictureEx* banner = c.frame->Banner();
    ASSERT_TRUE(banner);
    const QByteArray picture = testpictures::Solid(QStringLiteral("red"), 42, 6, QStringLiteral("ad.gif"));
    // The notice has its two texts empty; the link and the picture are what the banner takes from
    // it.
    c.server.Push(standin::Reply::Packet(
        CMD_NOTICE, standin::NoticeBody({}, {}, CPictureEx::ReferralPageAddress(), picture)));
    // The picture arrives over the connection, so the test waits until the banner has drawn
    // something.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !banner->Canvas().isNull(); }));
    EXPECT_EQ(banner->toolTip(), CPictureEx::ReferralPageAddress());
    EXPECT_EQ(banner->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(banner->isVisible());

    const int from = c.server.RequestCount();
    QTest::mouseClick(banner, Qt::LeftButton);
    ASSERT_TRUE(c.server.WaitForRequests(from + 1));
    // A click on the referral link asks the server for the programme; the address itself is only
    // the mark by which the banner knows it.
    EXPECT_EQ(c.Codes(from), QList<uint32_t>{CMD_GET_COMMEND_INFO});
}
