// One rule for every cut of a text: a record's fixed field (written byte-wise or as a char16_t
// array), the program's own cut and a limited field keep whole characters as the user sees
// them, whichever character of several code points the cut falls in.
#include "platform/RecordBytes.h"
#include "platform/WholeCharacters.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Characters the user sees as one, each of several UTF-16 units.
const struct {
    const char* kind;
    QString character;
} kKinds[] = {
    {"a surrogate pair", QStringLiteral("😀")},
    {"a flag", QStringLiteral("🇨🇳")},
    {"a family joined by ZWJ", QStringLiteral("👨\u200D👩\u200D👧")},
    {"a letter with its combining mark", QStringLiteral("e\u0301")},
    {"a keycap", QStringLiteral("1\uFE0F\u20E3")},
    {"a character with VS16", QStringLiteral("\u2764\uFE0F")},
    {"an emoji with its skin tone", QStringLiteral("👍🏽")},
};

// Cut to `room` units by each way the program has.
QStringList Cuts(const QString& text, int room)
{
    QStringList cuts;
    std::vector<char> bytes(size_t(room + 1) * 2 + 1);
    // Written at an odd offset, as a packed record's member may lie.
    platform::WriteWide(bytes.data() + 1, size_t(room + 1), text);
    cuts << platform::ReadWide(bytes.data() + 1, size_t(room + 1));
    platform::WriteWide(bytes.data() + 1, size_t(room), text, false);
    cuts << platform::ReadWide(bytes.data() + 1, size_t(room));
    std::vector<char16_t> field(size_t(room + 1), u'x');
    shell::SetWide(field.data(), field.size(), text);
    cuts << shell::GetWide(field.data(), field.size());
    cuts << platform::WholeCharacters(text, room);
    // What a field limited to `room` keeps of the same text pasted into it.
    QLineEdit line;
    platform::LimitText(&line, room, QStringLiteral("内容"));
    QGuiApplication::clipboard()->setText(text);
    line.paste();
    cuts << line.text();
    return cuts;
}

}  // namespace

TEST(WholeCharacters, EveryCutEndsBeforeACharacterOfSeveralCodePointsThatDoesNotFitWhole)
{
    platform::Prompts::SetScripted(true);
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.kind);
        const QString text = QStringLiteral("中") + k.character + QStringLiteral("末");
        for (int inside = 1; inside <= k.character.size(); ++inside) {
            SCOPED_TRACE(inside);
            const QString kept = inside < k.character.size() ? QStringLiteral("中") : QStringLiteral("中") + k.character;
            EXPECT_EQ(Cuts(text, 1 + inside), QStringList(5, kept));
        }
        EXPECT_EQ(Cuts(text, int(text.size())), QStringList(5, text));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    platform::Prompts::ResetScript();
}

// A text far longer than the field is cut by what lies at the field's end, however long the
// rest: a mark after the last unit that fits still takes its letter with it.
TEST(WholeCharacters, OnlyTheCharactersAtTheCutDecideWhereItFalls)
{
    const QString letters = QString(8, QLatin1Char('a'));
    const QString tail = QString(100000, QChar(u'甲'));
    EXPECT_EQ(platform::WholeCharacters(letters + QStringLiteral("\u0301") + tail, 8), letters.left(7));
    EXPECT_EQ(platform::WholeCharacters(letters + tail, 8), letters);
    // An insertion that ends before a mark of the text after it loses the letter the mark joins.
    const QString joined = QStringLiteral("abc\u0301d");
    EXPECT_EQ(platform::WholeCharactersEnd(joined, 1, 3, 10), 2);
    EXPECT_EQ(platform::WholeCharactersEnd(joined, 1, 3, 0), 1);
}
