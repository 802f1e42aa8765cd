#include "services/forms/ui/RecordTextEdit.h"

#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace forms {

QPlainTextEdit* MakeRecordTextEdit(QWidget* parent, int maxChars)
{
    auto* edit = new QPlainTextEdit(parent);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxChars] {
        const QString text = edit->toPlainText();
        qsizetype keep = 0;
        for (int used = 0; keep < text.size(); ++keep) {
            used += text[keep] == QLatin1Char('\n') ? 2 : 1;
            if (used > maxChars)
                break;
        }
        if (keep == text.size())
            return;
        QSignalBlocker block(edit);
        edit->setPlainText(text.left(keep));
        edit->moveCursor(QTextCursor::End);
    });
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
