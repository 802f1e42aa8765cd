// The subscription-column viewer: its result per button, the childcare column's date of birth
// read from the stored text and checked against the program clock; pictures of the white-list
// dialog while uploading and of the viewer.
#include "TestEnv.h"
#include "ui/NextModal.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "services/sp/ui/DLG_SP_See.h"
#include "services/whitelist/ui/DLG_White2.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstring>

#include <gtest/gtest.h>

using platform::Prompts;

namespace {

// Several expectations hang on this day: 12 March 2026 is the latest birth date accepted, 13 March
// is refused, and a stored date that can't be read shows as 12 March.
const QDateTime kNow(QDate(2026, 3, 12), QTime(9, 0, 0));

// Each test runs on a frozen clock with an empty prompt script. Both are undone afterwards,
// because they are program-wide and would otherwise carry over into the next test.
class SpViewer : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::ResetScript();
        platform::Clock::Freeze(kNow, 0);
    }
    void TearDown() override
    {
        platform::Clock::UseSystem();
        Prompts::ResetScript();
    }
    static QDateEdit* Date(QDialog* d) { return platform::GetDlgItem<QDateEdit>(d, DLG_SP_See::IDC_BIRTH); }
    static QPushButton* Button(QDialog* d, int id) { return platform::GetDlgItem<QPushButton>(d, id); }
};

TEST_F(SpViewer, TheChildcareColumnRefusesABirthAfterTodayAndAcceptsToday)
{
    DLG_SP_See dialog;
    dialog.m_columnCode = QStringLiteral("XD");
    dialog.m_columnName = QStringLiteral("育儿宝典");
    dialog.m_birthText = QStringLiteral("2025.10.01");
    bool checked = false;
    // The hook is set before DoModal because DoModal returns only when the dialog has closed; the
    // checks and clicks therefore run from inside it.
    testui::OnNextModal([&](QDialog* d) {
        EXPECT_EQ(Date(d)->date(), QDate(2025, 10, 1));
        EXPECT_TRUE(Date(d)->isVisibleTo(d) && Date(d)->isEnabled());
        EXPECT_TRUE(platform::GetDlgItem<QLabel>(d, DLG_SP_See::IDC_BIRTH_LABEL)->isVisibleTo(d));
        // The childcare column shows the date field and its label in place of the demo button.
        EXPECT_FALSE(Button(d, DLG_SP_See::IDC_DEMO)->isVisibleTo(d));
        EXPECT_EQ(Button(d, DLG_SP_See::IDC_SUBSCRIBE)->text(), QStringLiteral("我要订阅"));
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(d, DLG_SP_See::IDC_NAME)->text(), QStringLiteral("育儿宝典"));
        // One day past the frozen today. The click must record the error box and leave the dialog
        // open, so that the date can be corrected and the same button pressed again.
        Date(d)->setDate(QDate(2026, 3, 13));
        Button(d, DLG_SP_See::IDC_SUBSCRIBE)->click();
        EXPECT_TRUE(d->isVisible());
        // A failing ASSERT leaves this lambda but not the test, so `checked` is set after it and
        // tells the test body that the steps were reached.
        ASSERT_EQ(Prompts::Recorded().size(), 1);
        EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("宝宝生日不能大于当前日期！"));
        EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
        Date(d)->setDate(QDate(2026, 3, 12));
        checked = true;
        Button(d, DLG_SP_See::IDC_SUBSCRIBE)->click();
    });
    EXPECT_EQ(dialog.DoModal(), DLG_SP_See::RESULT_SUBSCRIBE);
    EXPECT_TRUE(checked);
    // The date is read after the dialog has closed; it is the corrected one, not the refused 13
    // March.
    EXPECT_EQ(dialog.BirthDate(), QDate(2026, 3, 12));
}

TEST_F(SpViewer, ResultsAndTheStoredDateByColumnAndSubscription)
{
    // The subscribe button's result depends on the present state: subscribed gives
    // RESULT_UNSUBSCRIBE, otherwise RESULT_SUBSCRIBE. "05/06/2024" is not read as a date and falls
    // back to today, while the form with Chinese year, month and day signs is read. Lower-case
    // "xd" does not count as the childcare column.
    const struct {
        const char* code;
        int subscribed;
        const char* stored;
        int button;
        int result;
        QDate shown;          // invalid: no date field
        const char* subscribeText;
    } cases[] = {
        {"XD", 1, "2024-05-06 00:00:00", DLG_SP_See::IDC_SUBSCRIBE, DLG_SP_See::RESULT_UNSUBSCRIBE, QDate(2024, 5, 6), "取消订阅"},
        {"XD", 0, "05/06/2024", DLG_SP_See::IDC_SUBSCRIBE, DLG_SP_See::RESULT_SUBSCRIBE, kNow.date(), "我要订阅"},
        {"XD", 0, "2024年5月6日", DLG_SP_See::IDC_SUBSCRIBE, DLG_SP_See::RESULT_SUBSCRIBE, QDate(2024, 5, 6), "我要订阅"},
        {"xd", 0, "2024-05-06", DLG_SP_See::IDC_DEMO, DLG_SP_See::RESULT_DEMO, QDate(), "我要订阅"},
        {"GP", 1, "", DLG_SP_See::IDC_SUBSCRIBE, DLG_SP_See::RESULT_UNSUBSCRIBE, QDate(), "取消订阅"},
        {"GP", 0, "", 1, QDialog::Accepted, QDate(), "我要订阅"},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each row, its fields filled before DoModal opens it.
        DLG_SP_See dialog;
        dialog.m_columnCode = QString::fromUtf8(c.code);
        dialog.m_subscribed = c.subscribed;
        dialog.m_birthText = QString::fromUtf8(c.stored);
        testui::OnNextModal([&](QDialog* d) {
            EXPECT_EQ(Button(d, DLG_SP_See::IDC_SUBSCRIBE)->text(), QString::fromUtf8(c.subscribeText));
            // One expectation decides two controls: the date is visible exactly when the demo
            // button is hidden.
            EXPECT_EQ(Date(d)->isVisibleTo(d), c.shown.isValid());
            EXPECT_EQ(Button(d, DLG_SP_See::IDC_DEMO)->isVisibleTo(d), !c.shown.isValid());
            if (c.shown.isValid()) {
                EXPECT_EQ(Date(d)->date(), c.shown) << c.stored;
                // An existing subscription shows its date locked; it can be changed only before
                // subscribing.
                EXPECT_EQ(Date(d)->isEnabled(), c.subscribed == 0);
            }
            Button(d, c.button)->click();
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.code << c.subscribed;
    }
    // The rows that subscribe to XD pass the birth check too, including the one that falls back to
    // today, since today itself is allowed.
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

// Pictures for a look by eye (only with PRAVLEN_SHOT_DIR set).
TEST_F(SpViewer, Shots)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    DLG_SP_See viewer;
    viewer.m_mobile = QStringLiteral("13800138000");
    viewer.m_columnName = QStringLiteral("育儿宝典");
    viewer.m_charged = QStringLiteral("30");
    viewer.m_sent = QStringLiteral("30");
    viewer.m_frequency = QStringLiteral("每天一条");
    viewer.m_description = QStringLiteral("按宝宝的月龄每天发送一条育儿知识，包括喂养、护理、早教等内容。");
    viewer.m_columnCode = QStringLiteral("XD");
    viewer.m_birthText = QStringLiteral("2025-10-01");
    // Called by hand because the viewer is opened with show() here and not through DoModal; the
    // fields must be set by then.
    viewer.OnInitDialog();
    viewer.show();
    EXPECT_TRUE(viewer.grab().save(QDir(dir).filePath(QStringLiteral("sp_viewer_xd.png"))));

    WhiteListSession session;
    // Reports success and drops the request, so an upload stays waiting until a reply is handed in
    // below.
    session.send = [](uint32_t, QByteArray) { return true; };
    DLG_White2 white(session);
    QByteArray opened(308, '\0');
    // memcpy puts each 32-bit value at its byte offset without asking for alignment. The figures
    // agree with each other: 1200 and 120 make 1320.
    for (auto [at, v] : std::initializer_list<std::pair<int, int32_t>>{{0, 1}, {80, 1320}, {84, 1200}, {88, 120}})
        std::memcpy(opened.data() + at, &v, 4);
    white.SetQueryResult(opened);
    white.SetImportRunner([](DLG_White2* d) {
        for (int i = 0; i < 300; ++i) {
            auto row = platform::ZeroRecord<_PAddress>();
            // The index is padded to four digits so that all numbers have eleven: 7 gives
            // 13900000007.
            platform::WriteWide(row.Mobile, 32, QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0')));
            d->AddNumber(row);
        }
    });
    white.OnImport();
    platform::GetDlgItem<QLineEdit>(&white, DLG_White2::IDC_NUMBER)->setText(QStringLiteral("13800138000"));
    white.OnUpload();
    QByteArray reply(152, '\0');
    // The first batch of 128 is answered as fully accepted with 128 as the next position, which
    // leaves 172 of the 300 numbers to go.
    for (auto [at, v] : std::initializer_list<std::pair<int, int32_t>>{{0, 1}, {16, 128}, {24, 128}})
        std::memcpy(reply.data() + at, &v, 4);
    // The reply makes the dialog send its second batch, which gets no answer, so the picture
    // catches the upload midway.
    white.OnServerReply(CMD_UPLOAD_WHITELIST, reply);
    white.show();
    EXPECT_TRUE(white.grab().save(QDir(dir).filePath(QStringLiteral("whitelist_uploading.png"))));
}

}  // namespace
