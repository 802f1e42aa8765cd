/*
 * Converts between the editor's single LF line breaks and the CR LF pairs of a record field; the
 * limit counts breaks as CrLf so that it matches the text RecordText returns.
 */
#include "services/forms/ui/RecordTextEdit.h"

#include "platform/ui/TextLimit.h"

#include <QPlainTextEdit>

namespace forms {

QPlainTextEdit* MakeRecordTextEdit(QWidget* parent, int maxChars, const QString& field)
{
    auto* edit = new QPlainTextEdit(parent);
    platform::LimitText(edit, maxChars, field, platform::LineBreak::CrLf);
    return edit;
}

QString RecordText(const QPlainTextEdit* edit)
{
    return edit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void SetRecordText(QPlainTextEdit* edit, const QString& text)
{
    edit->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace forms
