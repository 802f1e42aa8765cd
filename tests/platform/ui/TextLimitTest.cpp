// Limited text fields: what a paste, a drop-like insertion by the program, typing, an input
// method and undo leave in them, and what the user is told.
#include "platform/ui/TextLimit.h"

#include "platform/Prompt.h"
#include "ui/Paste.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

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

    // An edit that reports its whole paragraph changed, as an input method's does: the cut still
    // falls at the insertion's end, and one character that does not fit goes without a word.
    const QString full = QStringLiteral("开头") + QString(986, QChar(u'甲')) + QStringLiteral("结尾");
    const struct {
        QString before, inserted, kept;
        bool told;
    } blocks[] = {
        {full, QStringLiteral("你"), full, false},
        {full.left(989), QStringLiteral("你好"), QStringLiteral("开头你") + full.mid(2, 987), true},
    };
    for (const auto& c : blocks) {
        SCOPED_TRACE(c.inserted.toStdString());
        edit.setPlainText(c.before);
        Prompts::ResetScript();
        QTextCursor cursor(edit.document());
        cursor.setPosition(2);
        cursor.beginEditBlock();
        cursor.mergeBlockFormat(QTextBlockFormat());
        cursor.insertText(c.inserted);
        cursor.endEditBlock();
        EXPECT_EQ(edit.toPlainText(), c.kept);
        EXPECT_EQ(Told(), c.told ? QStringList{QStringLiteral("警告|") + kCut} : QStringList{});
    }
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

    // Undo brings a part taken out of a stored longer text back whole.
    line.setText(QString(25, QLatin1Char('k')));
    line.setSelection(3, 5);
    line.del();
    ASSERT_EQ(line.text().size(), 20);
    line.undo();
    line.end(false);
    EXPECT_EQ(line.text(), QString(25, QLatin1Char('k')));
}

// What the user pastes over part or all of a stored text longer than the limit is held to the
// room the rest of the text leaves, and the user is told; one undo brings the stored text back.
TEST(LineTextLimit, APasteOverAStoredLongerTextIsHeldToTheLimit)
{
    Prompts::SetScripted(true);
    const QString stored(25, QLatin1Char('k'));
    const QString told = QStringLiteral("警告|固定内容最多22个字，超出部分已删除。");
    const struct {
        const char* name;
        int start, selected;
        QString pasted, kept;
        bool told;
    } cases[] = {
        {"over all of it", 0, 25, QString(24, QLatin1Char('q')), QString(22, QLatin1Char('q')), true},
        {"over part of it", 3, 5, QStringLiteral("甲乙丙"), QStringLiteral("kkk甲乙") + QString(17, QLatin1Char('k')), true},
        {"over too little of it for anything to fit", 0, 2, QStringLiteral("甲乙丙"), QString(23, QLatin1Char('k')), true},
        {"over all of it, fitting", 0, 25, QStringLiteral("甲乙"), QStringLiteral("甲乙"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Prompts::ResetScript();
        QLineEdit line;
        platform::LimitText(&line, 22, QStringLiteral("固定内容"));
        line.setText(stored);
        line.setSelection(c.start, c.selected);
        QGuiApplication::clipboard()->setText(c.pasted);
        line.paste();
        EXPECT_EQ(line.text(), c.kept);
        EXPECT_EQ(Told(), c.told ? QStringList{told} : QStringList{});
        line.undo();
        EXPECT_EQ(line.text(), stored);
    }
}

namespace {

// One field of ten, in either form, shown and holding the keyboard focus: an input method's
// events go to the object Qt gives them to. Counted is what the field's textChanged last carried.
class Field {
public:
    virtual ~Field() = default;
    virtual QWidget* Widget() = 0;
    // The text, with the caret at `caret` after `selected` characters chosen before it.
    virtual void Set(const QString& text, int caret, int selected) = 0;
    virtual QString Text() const = 0;
    virtual void Paste() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual bool CanRedo() const = 0;
    QString counted;
};

const QString kTenTold = QStringLiteral("警告|固定内容最多10个字，超出部分已删除。");

// What both forms do alike.
template <class Edit>
class FieldOf : public Field {
public:
    FieldOf() { platform::LimitText(&edit, 10, QStringLiteral("固定内容")); }
    QWidget* Widget() override { return &edit; }
    void Paste() override { edit.paste(); }
    void Undo() override { edit.undo(); }
    void Redo() override { edit.redo(); }
    Edit edit;
};

class PlainField : public FieldOf<QPlainTextEdit> {
public:
    PlainField() { QObject::connect(&edit, &QPlainTextEdit::textChanged, [this] { counted = edit.toPlainText(); }); }
    void Set(const QString& text, int caret, int selected) override
    {
        edit.setPlainText(text);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(caret - selected);
        cursor.setPosition(caret, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
    }
    QString Text() const override { return edit.toPlainText(); }
    bool CanRedo() const override { return edit.document()->isRedoAvailable(); }
};

class LineField : public FieldOf<QLineEdit> {
public:
    LineField() { QObject::connect(&edit, &QLineEdit::textChanged, [this](const QString& text) { counted = text; }); }
    void Set(const QString& text, int caret, int selected) override
    {
        edit.setText(text);
        edit.setCursorPosition(caret - selected);
        edit.cursorForward(true, selected);
    }
    QString Text() const override { return edit.text(); }
    bool CanRedo() const override { return edit.isRedoAvailable(); }
};

// An input method's event, sent where Qt sends it: to the focus object.
void SendInputMethod(const QString& preedit, const QString& commit)
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(QGuiApplication::focusObject(), &event);
}

}  // namespace

// The cut never falls inside a character, whether the text is pasted or an input method commits
// it; one character that does not fit is refused without a word; a preedit counts nothing; one
// undo takes an insertion back with its cut, and a redo brings back what was kept. What is chosen
// in a full field makes room for what replaces it.
TEST(TextLimitForms, EveryInsertionIsCutByWholeCharactersAndToldOnlyWhenMoreThanOneIsCut)
{
    enum How { Paste, Commit, PreeditAndCommit };
    const QString full = QStringLiteral("一二三四五六七八九十");
    const QString roomForOne = full.left(9);
    const QString roomForTwo = full.left(8);
    const struct {
        const char* name;
        QString before;
        int caret;
        int selected;
        How how;
        QString inserted;
        QString kept;
        bool told;
    } cases[] = {
        {"one character pasted into a full field", full, 5, 0, Paste, QStringLiteral("好"), full, false},
        {"one character committed into a full field", full, 10, 0, Commit, QStringLiteral("好"), full, false},
        {"one character committed after a preedit into a full field", full, 3, 0, PreeditAndCommit, QStringLiteral("好"), full,
         false},
        {"two characters pasted with room for one", roomForOne, 4, 0, Paste, QStringLiteral("你好"),
         QStringLiteral("一二三四你五六七八九"), true},
        {"two characters committed with room for one", roomForOne, 9, 0, Commit, QStringLiteral("你好"), roomForOne + u'你', true},
        {"two characters committed after a preedit with room for one", roomForOne, 0, 0, PreeditAndCommit,
         QStringLiteral("你好"), u'你' + roomForOne, true},
        {"one character after a preedit longer than the room", roomForOne, 9, 0, PreeditAndCommit, QStringLiteral("你"),
         roomForOne + u'你', false},
        {"an emoji pasted with room for one unit", roomForOne, 9, 0, Paste, QStringLiteral("😀"), roomForOne, false},
        {"an emoji committed with room for one unit", roomForOne, 2, 0, Commit, QStringLiteral("😀"), roomForOne, false},
        {"an emoji pasted with room for two", roomForTwo, 8, 0, Paste, QStringLiteral("😀"), roomForTwo + QStringLiteral("😀"),
         false},
        {"an emoji after a character with room for two", roomForTwo, 8, 0, Paste, QStringLiteral("好😀好"), roomForTwo + u'好',
         true},
        {"an emoji sequence joined at the cut", full.left(5), 5, 0, Paste, QStringLiteral("a👨‍👩‍👧"), full.left(5) + u'a', true},
        {"an emoji sequence committed at the cut", full.left(5), 5, 0, Commit, QStringLiteral("a👨‍👩‍👧"), full.left(5) + u'a',
         true},
        {"a letter with its combining mark at the cut", roomForTwo, 8, 0, Paste, QStringLiteral("xe\u0301y"), roomForTwo + u'x',
         true},
        {"a commit over a choice in a full field", full, 4, 2, Commit, QStringLiteral("好"), QStringLiteral("一二好五六七八九十"),
         false},
        {"an emoji committed over a choice in a full field", full, 4, 2, Commit, QStringLiteral("😀"),
         QStringLiteral("一二😀五六七八九十"), false},
        {"two characters committed over one chosen in a full field", full, 10, 1, Commit, QStringLiteral("你好"),
         full.left(9) + u'你', true},
        {"a paste over a choice in a full field", full, 10, 3, Paste, QStringLiteral("你好"), full.left(7) + QStringLiteral("你好"),
         false},
    };
    Prompts::SetScripted(true);
    const std::unique_ptr<Field> forms[] = {std::make_unique<PlainField>(), std::make_unique<LineField>()};
    for (const auto& field : forms) {
        SCOPED_TRACE(field->Widget()->metaObject()->className());
        field->Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field->Widget()));
        field->Widget()->setFocus();
        // The edit takes the input method's events itself (the multi-line form's viewport hands
        // its focus on to it).
        ASSERT_EQ(QGuiApplication::focusObject(), field->Widget());
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            field->Set(c.before, c.caret, c.selected);
            Prompts::ResetScript();
            switch (c.how) {
            case Paste:
                QGuiApplication::clipboard()->setText(c.inserted);
                field->Paste();
                break;
            case PreeditAndCommit:
                SendInputMethod(QStringLiteral("nihaoma"), QString());
                EXPECT_EQ(field->Text(), c.before);
                SendInputMethod(QString(), c.inserted);
                break;
            case Commit:
                SendInputMethod(QString(), c.inserted);
                break;
            }
            EXPECT_EQ(field->Text(), c.kept);
            EXPECT_EQ(field->counted, c.kept);
            EXPECT_EQ(Told(), c.told ? QStringList{kTenTold} : QStringList{});
            EXPECT_FALSE(field->CanRedo());
            field->Undo();
            EXPECT_EQ(field->Text(), c.before);
            field->Redo();
            EXPECT_EQ(field->Text(), c.kept);
            EXPECT_EQ(field->counted, c.kept);
        }
        field->Widget()->hide();
    }
}

// A field limited again holds the new limit alone, and the validator it had stays: an edit the
// validator refuses goes whole and untold.
TEST(LineTextLimit, ALimitGivenAgainReplacesTheFirstAndTheFieldsValidatorStays)
{
    Prompts::SetScripted(true);
    QLineEdit line;
    line.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &line));
    platform::LimitText(&line, 5, QStringLiteral("特服号"));
    platform::LimitText(&line, 8, QStringLiteral("特服号"));
    EXPECT_EQ(platform::TextLimitOf(&line), 8);
    const QString told = QStringLiteral("警告|特服号最多8个字，超出部分已删除。");
    const struct {
        const char* name;
        QString before, pasted, kept;
        bool told;
    } cases[] = {
        {"digits over the limit", {}, QStringLiteral("1234567890123"), QStringLiteral("12345678"), true},
        {"a letter among digits", QStringLiteral("12"), QStringLiteral("3a4"), QStringLiteral("12"), false},
        {"Chinese into a field of digits with room", QStringLiteral("1234567"), QStringLiteral("中文"),
         QStringLiteral("1234567"), false},
        {"Chinese into a full field of digits", QStringLiteral("12345678"), QStringLiteral("中文"),
         QStringLiteral("12345678"), false},
        {"digits into a full field", QStringLiteral("12345678"), QStringLiteral("90"), QStringLiteral("12345678"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.setText(c.before);
        line.end(false);
        Prompts::ResetScript();
        QGuiApplication::clipboard()->setText(c.pasted);
        line.paste();
        EXPECT_EQ(line.text(), c.kept);
        EXPECT_EQ(Told(), c.told ? QStringList{told} : QStringList{});
    }
}

// A field limited without a name is told by its label, wherever the dialog puts it; a field
// without one is told without a name.
TEST(LineTextLimit, AFieldGivenNoNameIsToldByItsLabel)
{
    Prompts::SetScripted(true);
    QDialog dialog;
    auto* top = new QVBoxLayout(&dialog);
    auto* buddyLabel = new QLabel(QStringLiteral("&姓名："), &dialog);
    top->addWidget(buddyLabel);
    top->addWidget(new QLabel(QStringLiteral("说明文字"), &dialog));
    auto* byBuddy = new QLineEdit(&dialog);
    buddyLabel->setBuddy(byBuddy);
    top->addWidget(byBuddy);
    auto* form = new QFormLayout;
    auto* inForm = new QLineEdit(&dialog);
    form->addRow(QStringLiteral("电子邮件:"), inForm);
    top->addLayout(form);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("说    明"), &dialog), 0, 0);
    auto* withButton = new QHBoxLayout;
    auto* inGrid = new QLineEdit(&dialog);
    withButton->addWidget(inGrid);
    withButton->addWidget(new QPushButton(QStringLiteral("..."), &dialog));
    grid->addLayout(withButton, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("类别"), &dialog), 1, 0);
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(true);
    grid->addWidget(combo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("特服号"), &dialog), 2, 0);
    auto* box = new QWidget(&dialog);
    auto* inBox = new QLineEdit(box);
    (new QHBoxLayout(box))->addWidget(inBox);
    grid->addWidget(box, 2, 1);
    top->addLayout(grid);
    auto* byHand = new QWidget(&dialog);
    top->addWidget(byHand);
    (new QLabel(QStringLiteral("备注"), byHand))->setGeometry(10, 40, 60, 20);
    (new QLabel(QStringLiteral("手机号码"), byHand))->setGeometry(10, 10, 60, 20);
    auto* placed = new QLineEdit(byHand);
    placed->setGeometry(80, 8, 100, 24);
    auto* unnamed = new QLineEdit(&dialog);
    top->addWidget(unnamed);

    const struct {
        QLineEdit* edit;
        QString name;
    } fields[] = {
        {byBuddy, QStringLiteral("姓名")},   {inForm, QStringLiteral("电子邮件")},    {inGrid, QStringLiteral("说明")},
        {combo->lineEdit(), QStringLiteral("类别")}, {inBox, QStringLiteral("特服号")}, {placed, QStringLiteral("手机号码")},
        {unnamed, QString()},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name.toStdString());
        platform::LimitText(f.edit, 3);
        Prompts::ResetScript();
        QGuiApplication::clipboard()->setText(QStringLiteral("一二三四五"));
        f.edit->paste();
        EXPECT_EQ(f.edit->text(), QStringLiteral("一二三"));
        EXPECT_EQ(Told(), QStringList{QStringLiteral("警告|") + platform::TextCutMessage(f.name, 3)});
    }
}

// What the program cuts to a limit ends before a character that does not fit whole.
TEST(LineTextLimit, AProgramsCutKeepsWholeCharacters)
{
    const struct {
        QString text;
        int limit;
        QString kept;
    } cases[] = {
        {QStringLiteral("中中😀末"), 3, QStringLiteral("中中")},
        {QStringLiteral("中中😀末"), 4, QStringLiteral("中中😀")},
        {QStringLiteral("ae\u0301b"), 2, QStringLiteral("a")},
        {QStringLiteral("短"), 3, QStringLiteral("短")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(platform::WholeCharacters(c.text, c.limit), c.kept);
    }
}
