// The service application pages against the stand-in: request 82 as the server receives it,
// the five minutes shared with the feedback command, the reply that finds its form whatever
// page is shown, and the refusals of an incomplete form.
#include "forms/ui/FormsFixture.h"

#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "shell/ShellCommands.h"
#include "standin/StandinForms.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using formstest::Boxes;
using formstest::Int;
using platform::Prompts;

namespace {

// The fields in order are name, phone, mobile, e-mail, industry and requirements. Page 12 uses the
// industry field for the website address, as the refusal in the incomplete-form test shows.
const forms::ApplicationForm kFilled{QStringLiteral("李明"),  QStringLiteral("0755-8888"), QStringLiteral("13800138000"),
                                     QStringLiteral("li@example.cn"), QStringLiteral("零售"), QStringLiteral("会员查询")};

class FormSession : public formstest::Session {
protected:
    void Serve(standin::StandIn& server) override { standin::InstallServiceApplications(server, desk); }
    void SetUp() override
    {
        // At tick 4000 less than five minutes have passed since tick 0. A limit that took 0 for
        // the time of the last submission would refuse even the first application, so each test
        // that submits also covers that case.
        Session::SetUp();
        // Four seconds after the computer started.
        platform::Clock::Freeze(sessiontest::kStart, 4000);
    }
    CServiceForm* Form(int page) const { return Page<CServiceForm>(page); }
    void Submit(int page) const
    {
        // Goes through the button itself, so the page's own checks run before anything is sent.
        platform::GetDlgItem<QPushButton>(Form(page), CServiceForm::IDC_SUBMIT)->click();
    }
    QList<QByteArray> Applications() const { return Sent(CMD_APPLY_SERVICE); }

    std::shared_ptr<standin::ApplicationDesk> desk = std::make_shared<standin::ApplicationDesk>();
};

TEST_F(FormSession, TheFirstApplicationGoesAndItsReplyEmptiesTheFormThatSentIt)
{
    Show(29);
    CServiceForm* query = Form(29);
    CServiceForm* aword = Form(30);
    ASSERT_TRUE(query && aword);
    query->SetForm(kFilled);
    // Typing runs out at 507 characters, which with the terminator fill the record's field.
    auto* requirements = platform::GetDlgItem<QPlainTextEdit>(query, CServiceForm::IDC_REQUIREMENTS);
    // SetForm has already put a text here; it has to go, or the count below would include it.
    requirements->clear();
    requirements->setFocus();
    // 510 keys are typed and the last three are dropped.
    QTest::keyClicks(requirements, QString(510, QLatin1Char('r')));
    EXPECT_EQ(requirements->toPlainText().size(), 507);

    // The second form gets another name, so the end of the test can tell which of the two forms
    // the reply emptied.
    forms::ApplicationForm other = kFilled;
    other.name = QStringLiteral("王芳");
    aword->SetForm(other);
    Submit(29);
    Show(30);   // the reply arrives while another form is shown
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|短信查询系统申请已成功提交，我们会尽快处理！")});

    const QList<QByteArray> sent = Applications();
    ASSERT_EQ(sent.size(), 1);
    const QByteArray& body = sent[0];
    // The requirements start at +712 and take 508 UTF-16 units, 1016 bytes, up to +1728; one int32
    // follows, which makes 1732.
    ASSERT_EQ(body.size(), 1732);
    EXPECT_EQ(Int(body, 0), 100000);
    // This field and the next describe the logged-in user and are not typed into the form. The
    // applicant's own entries start at +264.
    EXPECT_EQ(platform::ReadWide(body.constData() + 8, 64), QStringLiteral("演示管理员"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 136, 64), QStringLiteral("Admin"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 264, 32), QStringLiteral("李明"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 328, 32), QStringLiteral("0755-8888"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 392, 32), QStringLiteral("13800138000"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 456, 64), QStringLiteral("li@example.cn"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 584, 64), QStringLiteral("零售"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 712, 508), QString(507, QLatin1Char('r')));
    // The last field tells the server which application this is: 1 from page 29, 2 from page 31
    // and 3 from page 30.
    EXPECT_EQ(Int(body, 1728), 1);

    EXPECT_EQ(query->Form().name, QString());
    EXPECT_EQ(query->Form().requirements, QString());
    // The reply came while this form was on show, yet its texts stay: the form that sent the
    // request is emptied, not the visible one.
    EXPECT_EQ(aword->Form().name, QStringLiteral("王芳"));
}

TEST_F(FormSession, FormsAndFeedbackShareFiveMinutesAndARefusalKeepsTheForm)
{
    Show(29);
    Form(29)->SetForm(kFilled);
    // The clock is frozen, so this submission is stamped at exactly 4000 ms and the limits below
    // can be tested to the millisecond.
    Submit(29);
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }));

    // 299,999 ms later: another form and the feedback command are refused and send nothing.
    Prompts::ResetScript();
    platform::Clock::Advance(299999);
    Show(30);
    Form(30)->SetForm(kFilled);
    Submit(30);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|功能申请的提交时间过于频繁，请稍后再试！")});
    // The mask leaves just the icon bits of the box type. A submission that comes too early is
    // told as information, a refusal by the server further down as a warning.
    EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_ICONMASK, unsigned(platform::MB_ICONINFORMATION));
    Prompts::ResetScript();
    // The feedback command checks the same last submission time as the forms, though no feedback
    // has been sent in this test.
    client->frame->OnCommand(shell::cmd::ID_TB_FEEDBACK);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|意见/建议的提交时间过于频繁，请稍后再试！")});
    EXPECT_EQ(Applications().size(), 1);

    // At 300,000 ms the form goes; the server refuses it and the form keeps its texts.
    Prompts::ResetScript();
    desk->SetTaken(false);
    // The tick is now 304000, exactly 300000 after the first submission, and that is enough. It
    // also shows that the two refused attempts did not start the five minutes again.
    platform::Clock::Advance(1);
    Submit(30);
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|调研及抽奖系统开通申请失败，请与管理员联系！")});
    EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_ICONMASK, unsigned(platform::MB_ICONWARNING));
    const QList<QByteArray> sent = Applications();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(Int(sent[1], 1728), 3);
    // A refused application keeps its texts, so the user can send it again without typing them
    // anew.
    EXPECT_EQ(Form(30)->Form().name, QStringLiteral("李明"));
}

TEST_F(FormSession, AnIncompleteFormSendsNothingAndLeavesTheFiveMinutesAlone)
{
    CServiceForm* bridge = Form(12);
    ASSERT_NE(bridge, nullptr);
    forms::ApplicationForm noSite = kFilled;
    // On page 12 this field holds the website address, so the box asks for 使用网址.
    noSite.industry.clear();
    bridge->SetForm(noSite);
    Submit(12);
    forms::ApplicationForm noName = kFilled;
    noName.name.clear();
    Form(31)->SetForm(noName);
    Submit(31);
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("错误|资料输入不完整：请填入使用网址!"),
                                    QStringLiteral("错误|资料输入不完整：请填入姓名!")}));
    EXPECT_TRUE(Applications().isEmpty());

    // The refusals did not count as submissions: a complete form goes at once.
    Prompts::ResetScript();
    // The clock has not moved since the refusals, so had either of them been counted, this
    // submission would be told it comes too soon.
    Form(31)->SetForm(kFilled);
    Submit(31);
    ASSERT_TRUE(testlink::WaitUntil([] { return !Prompts::Recorded().isEmpty(); }));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|会员注册系统申请已成功提交，我们会尽快处理！")});
    ASSERT_EQ(Applications().size(), 1);
    EXPECT_EQ(Int(Applications()[0], 1728), 2);
}

}  // namespace

namespace {

TEST_F(FormSession, TheLinkOpensTheSetWebAddressOrTheBuiltInOne)
{
    QStringList opened;
    // Takes the place of the real opener, so a click records the address and starts no browser. It
    // writes to a local of this test, so links may be clicked only while the test body runs.
    client->frame->SetUrlOpener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    const char* key = "ServicePageAddress_CFSmsAword_SQ";
    // An https address is used as set. A file or javascript address, like an empty setting, gives
    // way to the built-in one.
    const struct {
        const char* set;
        const char* opens;
    } cases[] = {
        {"https://www.example.cn/aword.html", "https://www.example.cn/aword.html"},
        {"file:///etc/passwd", "https://www.pravlen.example/service/aword.aspx"},
        {"javascript:alert(1)", "https://www.pravlen.example/service/aword.aspx"},
        {"", "https://www.pravlen.example/service/aword.aspx"},
    };
    auto* link = platform::GetDlgItem<QLabel>(Form(30), CServiceForm::IDC_LINK);
    for (const auto& c : cases) {
        // The same label is clicked after each change, so the address has to be looked up at the
        // click and not when the page is built.
        platform::Config::Set(QLatin1String(key), QString::fromLatin1(c.set));
        QTest::mouseClick(link, Qt::LeftButton);
    }
    // The fixture does not reset this setting. The last case already leaves it empty, and this
    // line keeps that true if the cases are reordered.
    platform::Config::Set(QLatin1String(key), QString());
    QStringList expected;
    for (const auto& c : cases)
        expected << QString::fromLatin1(c.opens);
    EXPECT_EQ(opened, expected);
}

}  // namespace
