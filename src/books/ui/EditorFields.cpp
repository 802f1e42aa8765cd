#include "books/ui/EditorFields.h"

#include "books/PAddress.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>

namespace books {

namespace {
const QDate kNoDate(1752, 9, 14);
}

QDateEdit* MakeOptionalDateEdit(QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
    return edit;
}

void SetOptionalDate(QDateEdit* edit, const SYSTEMTIME& date)
{
    edit->setDate(IsValidDate(date) ? QDate(date.wYear, date.wMonth, date.wDay) : kNoDate);
}

SYSTEMTIME OptionalDate(const QDateEdit* edit)
{
    SYSTEMTIME st{};
    const QDate date = edit->date();
    if (date <= kNoDate || !date.isValid())
        return st;
    st.wYear = uint16_t(date.year());
    st.wMonth = uint16_t(date.month());
    st.wDay = uint16_t(date.day());
    st.wDayOfWeek = uint16_t(date.dayOfWeek() % 7);
    return st;
}

void ClearOptionalDate(QDateEdit* edit)
{
    edit->setDate(kNoDate);
}

QPlainTextEdit* MakeLimitedTextEdit(QWidget* parent, int maxChars)
{
    auto* edit = new QPlainTextEdit(parent);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxChars] {
        const QString text = edit->toPlainText();
        if (text.size() <= maxChars)
            return;
        edit->setPlainText(text.left(maxChars));
        edit->moveCursor(QTextCursor::End);
    });
    return edit;
}

QComboBox* MakeSexList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    return list;
}

int SexIndex(const QString& sex)
{
    if (sex == QStringLiteral("男"))
        return 1;
    if (sex == QStringLiteral("女"))
        return 2;
    return 0;
}

QString SexText(int index)
{
    if (index == 1)
        return QStringLiteral("男");
    if (index == 2)
        return QStringLiteral("女");
    return {};
}

}  // namespace books
