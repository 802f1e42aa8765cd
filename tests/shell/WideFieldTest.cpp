// Fixed wide fields of records: a text longer than its field is cut before the character that
// does not fit, never through it.
#include "shell/WideField.h"

#include <gtest/gtest.h>

TEST(WideField, ALongerTextIsCutByWholeCharacters)
{
    const struct {
        QString text, kept;
    } cases[] = {
        {QStringLiteral("中中中末"), QStringLiteral("中中中")},
        {QStringLiteral("中中😀末"), QStringLiteral("中中")},   // the emoji would end in half
        {QStringLiteral("中中中😀"), QStringLiteral("中中中")},
        {QStringLiteral("中😀末"), QStringLiteral("中😀")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        char16_t field[4];
        std::fill_n(field, 4, u'x');
        shell::SetWide(field, c.text);
        EXPECT_EQ(shell::GetWide(field), c.kept);
        EXPECT_EQ(field[3], 0);
    }
}
