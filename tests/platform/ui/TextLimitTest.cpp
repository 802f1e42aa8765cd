// Limited text fields: what a paste, a drop-like insertion by the program, typing and undo
// leave in them, and what the user is told.
#include "platform/ui/TextLimit.h"

#include "platform/Prompt.h"
#include "ui/Paste.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using platform::Prompts;

namespace {

const QString kCut = QStringLiteral("短信内容最多990个字，超出部分已删除。");

// 2,000 characters, with line breaks or without.
QString Pasted(bool lines)
{
    return lines ? testui::TextWithLines() : QString(2000, QChar(u'甲'));
}

// What the user was told once the field's own work is over.
QStringList Told()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QStringList told;
    for (const platform::PromptRecord& r : Prompts::Recorded())
        told << r.caption + QLatin1Char('|') + r.text;
    return told;
}

class TextLimit : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        platform::LimitText(&edit, 990, QStringLiteral("短信内容"));
    }
    QPlainTextEdit edit;
};

}  // namespace

TEST_F(TextLimit, APasteIsCutAtItsEndAndTheOldTailStays)
{
    const struct {
        const char* name;
        QString before;
        int caret;
        bool lines;
    } cases[] = {
        {"into an empty field", {}, 0, false},
        {"lines into an empty field", {}, 0, true},
        {"into the middle", QStringLiteral("开头结尾"), 2, false},
        {"lines into the middle of lines", QStringLiteral("第一行\n第二行"), 4, true},
        {"at the end", QStringLiteral("你好"), 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit.setPlainText(c.before);
        Prompts::ResetScript();
        const QString pasted = Pasted(c.lines);
        testui::PasteAt(&edit, c.caret, pasted);
        const int room = 990 - int(c.before.size());
        EXPECT_EQ(edit.toPlainText(), c.before.left(c.caret) + pasted.left(room) + c.before.mid(c.caret));
        EXPECT_EQ(edit.textCursor().position(), c.caret + room);
        EXPECT_EQ(Told(), QStringList{QStringLiteral("警告|") + kCut});
    }
}

TEST_F(TextLimit, TheProgramsTextIsHeldToTheLimitAndTold)
{
    edit.setPlainText(Pasted(true));
    EXPECT_EQ(edit.toPlainText(), Pasted(true).left(990));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("警告|") + kCut});
    Prompts::ResetScript();
    edit.setPlainText(QStringLiteral("尾"));
    edit.moveCursor(QTextCursor::Start);
    edit.insertPlainText(Pasted(false));
    EXPECT_EQ(edit.toPlainText(), Pasted(false).left(989) + QStringLiteral("尾"));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("警告|") + kCut});
}

TEST_F(TextLimit, TypingStopsAtTheLimitWithoutAWordAndUndoTakesAPasteBackWhole)
{
    edit.setPlainText(QString(988, QLatin1Char('a')));
    edit.moveCursor(QTextCursor::End);
    QTest::keyClicks(&edit, QStringLiteral("bcd"));
    EXPECT_EQ(edit.toPlainText(), QString(988, QLatin1Char('a')) + QStringLiteral("bc"));
    EXPECT_TRUE(Told().isEmpty());

    edit.setPlainText(QStringLiteral("旧的"));
    testui::PasteAt(&edit, 2, Pasted(false));
    ASSERT_EQ(edit.toPlainText().size(), 990);
    edit.undo();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("旧的"));
    edit.redo();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("旧的") + Pasted(false).left(988));
}

// A field whose record takes CR LF counts a line break as two: a break that does not fit goes
// whole.
TEST(RecordTextLimit, ALineBreakCountsTwo)
{
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    QPlainTextEdit edit;
    platform::LimitText(&edit, 10, QStringLiteral("说明"), platform::LineBreak::CrLf);
    testui::PasteAt(&edit, 0, QStringLiteral("ab\ncd\nef\ngh"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("ab\ncd\nef"));
    testui::PasteAt(&edit, 2, QStringLiteral("x"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("ab\ncd\nef"));
    edit.setPlainText(QStringLiteral("1234567\n89"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("1234567\n8"));
    const QString told = QStringLiteral("警告|说明最多10个字，超出部分已删除。");
    EXPECT_EQ(Told(), (QStringList{told, told}));
}

TEST(LineTextLimit, APasteIsCutAtItsEndAndAStoredLongerTextStaysWhole)
{
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    QLineEdit line;
    line.setText(QString(25, QLatin1Char('k')));
    platform::LimitText(&line, 22, QStringLiteral("固定内容"));
    EXPECT_EQ(line.text().size(), 25);
    line.end(false);
    QTest::keyClicks(&line, QStringLiteral("x"));
    EXPECT_EQ(line.text(), QString(25, QLatin1Char('k')));
    // Typed: it stops at the limit, and every textChanged carries what the field holds.
    QStringList changes;
    QObject::connect(&line, &QLineEdit::textChanged, [&](const QString& text) { changes << text; });
    line.clear();
    QTest::keyClicks(&line, QString(30, QLatin1Char('q')));
    EXPECT_EQ(line.text(), QString(22, QLatin1Char('q')));
    EXPECT_EQ(changes.last(), line.text());
    EXPECT_TRUE(Told().isEmpty());

    line.setText(QStringLiteral("报名截止"));
    line.setCursorPosition(2);
    QGuiApplication::clipboard()->setText(QString(30, QLatin1Char('q')));
    line.paste();
    EXPECT_EQ(line.text(), QStringLiteral("报名") + QString(18, QLatin1Char('q')) + QStringLiteral("截止"));
    EXPECT_EQ(line.cursorPosition(), 20);
    EXPECT_EQ(Told(), QStringList{QStringLiteral("警告|固定内容最多22个字，超出部分已删除。")});
}
