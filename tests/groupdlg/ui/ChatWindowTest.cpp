// The group chat window: the history as the user reads it, the first-send question, and what
// the window sends and echoes for texts and pictures.
#include "groupdlg/ui/GroupDlgSupport.h"

#include "foundation/ui/controls/CRichEditEx.h"
#include "lib/LinkHelpers.h"
#include "platform/RecordBytes.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Chat.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

using platform::Prompts;
using namespace groupdlg;

namespace {

// Drives one chat window with a recording function in place of the page that would send. Chat
// builds the record that decides the window's kind: with a mobile number the title and headers
// name that number, without one they name the group. Sends pass through the window's checks and
// its first-send question to the recorder, whose answer decides whether the text is echoed and the
// input cleared. Message boxes and file choices come from the Prompts script, which must be filled
// before the call that uses it.
WLMessageRecord Chat(const QString& mobile = {})
{
    auto r = platform::ZeroRecord<WLMessageRecord>();
    r.Rtx_GroupID = 7;
    PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupID, QStringLiteral("0007"));
    PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupName, QStringLiteral("远航销售群"));
    PRAVLEN_SET_WIDE(r, WLMessageRecord, Sender, QStringLiteral("张三"));
    PRAVLEN_SET_WIDE(r, WLMessageRecord, Mobile, mobile);
    return r;
}

// Counts fragments with an image format. Neighbouring text of one format forms one fragment, so
// this counts pictures correctly as long as something separates them, as the header lines do here.
int Images(const QTextDocument* doc)
{
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++n;
    return n;
}

// One call of the send function, kept whether it was accepted or refused.
struct Sent {
    WLMessageRecord record;
    QString text, picture;
};

class ChatWindow : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::ResetScript();
        // Held by a QPointer, which turns null if the window is destroyed during a test; the
        // delete in TearDown then does nothing.
        window = new DLG_WLBox_Group_Chat(nullptr);
        window->SetLoginName(QStringLiteral("Admin"));
        // The call is recorded before it is answered, so a refused send still raises the size of
        // `sent`.
        window->SetSender([this](const WLMessageRecord& r, const QString& text, const QString& picture) {
            sent.push_back({r, text, picture});
            return accept ? 1 : 0;
        });
    }
    void TearDown() override
    {
        delete window.data();
        Prompts::ResetScript();
    }
    // Texts belong to the history records by index, and both run from the newest to the oldest.
    void Open(const WLMessageRecord& chat, std::vector<WLMessageRecord> history = {}, QStringList texts = {})
    {
        window->SetChat(chat, std::move(history), std::move(texts));
        window->BringForward();
    }
    QString View() const { return window->History()->toPlainText(); }

    QPointer<DLG_WLBox_Group_Chat> window;
    std::vector<Sent> sent;
    int accept = 1;
};

TEST_F(ChatWindow, HistoryShowsTheOldestAtTheTopInBlueHeadersAndScrollsToTheNewest)
{
    std::vector<WLMessageRecord> history;
    QStringList texts;
    for (int i = 0; i < 50; ++i) {   // newest first
        WLMessageRecord r = Chat();
        // The first record, i = 0, gets 10:49 and text 49; the last, i = 49, gets 10:00 and text
        // 0. The view must turn this order round.
        r.SubTime = platform::ToSystemTime(QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(60 * (49 - i)));
        history.push_back(r);
        texts << QStringLiteral("第%1条").arg(49 - i);
    }
    Open(Chat(), history, texts);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("与 远航销售群 聊天"));
    const QString view = View();
    EXPECT_TRUE(view.startsWith(QStringLiteral("张三 2026.03.01 10:00:00\n第0条\n\n")));
    EXPECT_LT(view.indexOf(QStringLiteral("第0条")), view.indexOf(QStringLiteral("第1条")));
    EXPECT_TRUE(view.endsWith(QStringLiteral("张三 2026.03.01 10:49:00\n第49条\n\n")));
    // A message takes a header block followed by its body block, so next() leads from the blue
    // line to the indented text.
    const QTextBlock header = window->History()->document()->begin();
    EXPECT_EQ(header.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(header.blockFormat().leftMargin(), 0);
    EXPECT_GT(header.next().blockFormat().leftMargin(), 0);   // the body is indented
    EXPECT_EQ(header.next().begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
    QScrollBar* bar = window->History()->verticalScrollBar();
    // Without an overflow the maximum would be 0 and the check for the end position would pass
    // without any scrolling.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(testlink::WaitUntil([&] { return bar->value() == bar->maximum(); }));
    Shot(window, QStringLiteral("chat-history.png"));
}

TEST_F(ChatWindow, TitleAndSenderNameTheNumberOfASingleNumberChat)
{
    Open(Chat(QStringLiteral("13900000001")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("与 张三(13900000001) 聊天"));
    WLMessageRecord in = Chat(QStringLiteral("13900000001"));
    in.MsgType = 4;
    // The header must show the number beside the sender here too, as the title does.
    window->AppendMessage(in, QStringLiteral("收到"), 1);
    EXPECT_TRUE(View().startsWith(QStringLiteral("张三(13900000001) ")));
}

TEST_F(ChatWindow, OnlyTheFirstSendAsksAndARefusedSendKeepsTheText)
{
    Open(Chat());
    window->OnSendText();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("请先输入内容！")});
    EXPECT_TRUE(sent.empty());

    // Drops the message about the empty input, so that the final comparison sees the questions
    // alone.
    Prompts::ResetScript();
    window->TextEdit()->setPlainText(QStringLiteral("大家好"));
    // A No does not use up the first-send question: the next send asks again. Once it is answered
    // Yes, the third send asks nothing, which makes two questions for three sends.
    Prompts::QueueAnswer(platform::IDNO);
    window->OnSendText();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(window->TextEdit()->toPlainText(), QStringLiteral("大家好"));

    Prompts::QueueAnswer(platform::IDYES);
    window->OnSendText();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, QStringLiteral("大家好"));
    // The chat record names 张三 as sender; the window replaces it with the login name before
    // sending.
    EXPECT_EQ(PRAVLEN_WIDE(sent[0].record, WLMessageRecord, Sender), QStringLiteral("Admin"));
    EXPECT_EQ(sent[0].record.MsgDataType, 0);
    EXPECT_TRUE(window->TextEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(View().contains(QStringLiteral("大家好")));

    accept = 0;   // the page refused (it told the user why)
    window->TextEdit()->setPlainText(QStringLiteral("第二条"));
    window->OnSendText();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(window->TextEdit()->toPlainText(), QStringLiteral("第二条"));
    EXPECT_FALSE(View().contains(QStringLiteral("第二条")));
    const QString question = QStringLiteral("你将向整个群组(远航销售群)发送消息，请确认是否继续!");
    EXPECT_EQ(Messages(), (QStringList{question, question}));
}

TEST_F(ChatWindow, ASingleNumberChatAsksAboutTheNumber)
{
    WLMessageRecord chat = Chat(QStringLiteral("13900000001"));
    // With an empty GroupID the question speaks of a single number. It names the login name there,
    // although the record's sender is 张三.
    PRAVLEN_SET_WIDE(chat, WLMessageRecord, GroupID, QString());
    Open(chat);
    window->TextEdit()->setPlainText(QStringLiteral("你好"));
    Prompts::QueueAnswer(platform::IDYES);
    window->OnSendText();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("你将向单个手机号Admin(13900000001)发送消息，请确认是否继续!")});
}

// The window is kept across the cases, so `images` is a running total. The small picture adds the
// one image; the 300000-byte one is sent but leaves just its header. The limit is probed at
// 1048577 bytes, one more than 1024 * 1024. The name photo.jpg.txt is accepted, while photo.png is
// refused for its type although its content is a JPEG.
TEST_F(ChatWindow, PicturesAreCheckedSentAndEchoedByTheirSize)
{
    Open(Chat());
    struct Case {
        QString name;
        qsizetype bytes;
        QString refusal;
        int images;   // pictures shown after this send
    };
    const Case cases[] = {
        {QStringLiteral("small.jpg"), 150000, {}, 1},
        {QStringLiteral("large.JPG"), 300000, {}, 1},
        {QStringLiteral("photo.jpg.txt"), 1000, {}, 1},   // undecodable: the header alone
        {QStringLiteral("huge.jpg"), 1048577, QStringLiteral("图片文件过大，无法发送，请重新选择"), 1},
        {QStringLiteral("photo.png"), 1000, QStringLiteral("只支持发送图片文件，请重新选择"), 1},
    };
    size_t sends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = WriteFile(c.name, c.name.endsWith(QLatin1String("txt")) ? QByteArray(c.bytes, 'x')
                                                                                    : Jpeg(c.bytes));
        Prompts::ResetScript();
        Prompts::QueuePath(path);
        // Queued for the first picture alone, since later sends of the same window do not ask.
        if (sends == 0)
            Prompts::QueueAnswer(platform::IDYES);
        window->OnSendPicture();
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(sent.size(), ++sends);
            EXPECT_EQ(sent.back().picture, path);
            EXPECT_TRUE(sent.back().text.isEmpty());
            EXPECT_EQ(sent.back().record.MsgDataType, 1);
        } else {
            EXPECT_EQ(Messages(), QStringList{c.refusal});
            EXPECT_EQ(sent.size(), sends);
        }
        EXPECT_EQ(Images(window->History()->document()), c.images);
    }
    // Each accepted picture left its header line.
    EXPECT_EQ(View().count(QStringLiteral("Admin ")), 3);
    Shot(window, QStringLiteral("chat-picture.png"));
}

}  // namespace
