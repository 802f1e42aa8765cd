// Every limited one-line field of every dialog of the client keeps whole characters: a paste
// whose emoji straddles the limit keeps what fits before it and is told once, and an input
// method's emoji with one unit left is refused without a word.
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"

#include "ClientDialogs.h"

#include "ui/ModalScript.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QValidator>

#include <gtest/gtest.h>

using namespace clientdialogs;
using platform::Prompts;

// Named: the tests of this folder are built as one unit.
namespace limitedfields {

constexpr int kNoLimit = 32767;   // QLineEdit's own maximum: no limit set
const QString kEmoji = QStringLiteral("😀");

// The messages the user was told once the field's own work is over.
QStringList Told()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QStringList told;
    for (const platform::PromptRecord& r : Prompts::Recorded())
        told << r.text;
    return told;
}

bool HoldsHalfACharacter(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// Whether the field's validator lets Chinese in; a field that takes digits only is filled with
// digits.
bool TakesChinese(const QLineEdit* edit)
{
    QString probe = QStringLiteral("中");
    int at = 1;
    return !edit->validator() || edit->validator()->validate(probe, at) != QValidator::Invalid;
}

// The field as the user reaches it: enabled and writable (some dialogs open a field only once
// another choice is made).
void MakeWritable(QLineEdit* edit)
{
    edit->setReadOnly(false);
    for (QWidget* w = edit; w && !w->isWindow(); w = w->parentWidget())
        w->setEnabled(true);
}

// What names the field in a failure: its control number, or its combo box's.
std::string FieldName(const QLineEdit* edit)
{
    int id = platform::GetControlId(edit);
    if (!id && qobject_cast<const QComboBox*>(edit->parentWidget()))
        id = platform::GetControlId(edit->parentWidget());
    return "field " + std::to_string(id) + (edit->objectName().isEmpty() ? "" : " " + edit->objectName().toStdString());
}

void CheckField(QLineEdit* edit, int limit)
{
    MakeWritable(edit);
    const bool chinese = TakesChinese(edit);
    const QChar filler = chinese ? QChar(u'中') : QChar(u'1');

    // A paste whose emoji straddles the limit: what fits before the emoji stays, told once.
    edit->clear();
    Prompts::ResetScript();
    QGuiApplication::clipboard()->setText(chinese ? QString(limit - 1, filler) + kEmoji + QStringLiteral("更多")
                                                  : QString(limit + 3, filler));
    edit->paste();
    const QStringList toldOfPaste = Told();
    EXPECT_FALSE(HoldsHalfACharacter(edit->text())) << "a pasted emoji cut in half";
    EXPECT_LE(edit->text().size(), limit);
    EXPECT_EQ(edit->text(), QString(chinese ? limit - 1 : limit, filler));
    EXPECT_EQ(toldOfPaste.size(), 1) << toldOfPaste.join(QLatin1Char('|')).toStdString();
    for (const QString& told : toldOfPaste)
        EXPECT_TRUE(told.endsWith(QStringLiteral("最多%1个字，超出部分已删除。").arg(limit))) << told.toStdString();

    // An input method's emoji with one unit left does not fit: refused without a word.
    const QString oneLeft(limit - 1, filler);
    edit->setText(oneLeft);
    edit->end(false);
    Prompts::ResetScript();
    QInputMethodEvent commit;
    commit.setCommitString(kEmoji);
    QApplication::sendEvent(edit, &commit);
    EXPECT_FALSE(HoldsHalfACharacter(edit->text())) << "a committed emoji cut in half";
    EXPECT_EQ(edit->text(), oneLeft);
    EXPECT_EQ(Told(), QStringList{});
}

}  // namespace limitedfields

TEST(LimitedFields, EveryLimitedFieldOfEveryDialogKeepsWholeCharacters)
{
    using namespace limitedfields;
    testui::ModalScript noOtherDialogs;
    Prompts::SetScripted(true);
    int walked = 0;
    for (const Row& row : kDialogs) {
        SCOPED_TRACE(row.name);
        Made made = row.make();
        QDialog* dialog = made.dialog.get();
        dialog->setProperty("scripted", true);
        dialog->show();
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            const int limit = platform::TextLimitOf(edit);
            if (edit->maxLength() == kNoLimit && limit == 0)
                continue;
            SCOPED_TRACE(FieldName(edit));
            // QLineEdit's own limit cuts by UTF-16 unit and says nothing.
            EXPECT_EQ(edit->maxLength(), kNoLimit) << "limited by setMaxLength";
            CheckField(edit, limit ? limit : edit->maxLength());
            ++walked;
        }
        dialog->hide();
    }
    // The walk reached the dialogs' fields (they hold some two hundred limited ones).
    EXPECT_GT(walked, 150);
    Prompts::ResetScript();
}
