#include "platform/ui/PromptUi.h"

#include "platform/NestedLoops.h"
#include "platform/ui/ModalRun.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {
QWidget* AsWidget(QObject* o)
{
    return qobject_cast<QWidget*>(o);
}

// Callers give filters as "Text (*.txt)|*.txt|All (*.*)|*.*||"; Qt wants "Text (*.txt);;All (*)".
QString QtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        out << parts[i] + QLatin1String(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QLatin1String(";;"));
}
}  // namespace

int QtPromptBackend::MessageBox(QObject* parent, const QString& text, const QString& caption, unsigned type)
{
    QMessageBox box(AsWidget(parent));
    box.setWindowTitle(caption);
    box.setText(text);
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button { QString text; int id; QMessageBox::ButtonRole role; };
    std::vector<Button> buttons;
    const QString ok = QStringLiteral("确定"), cancel = QStringLiteral("取消");
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{ok, IDOK, QMessageBox::AcceptRole}, {cancel, IDCANCEL, QMessageBox::RejectRole}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QStringLiteral("中止"), IDABORT, QMessageBox::RejectRole}, {QStringLiteral("重试"), IDRETRY, QMessageBox::AcceptRole},
                   {QStringLiteral("忽略"), IDIGNORE, QMessageBox::AcceptRole}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QStringLiteral("是"), IDYES, QMessageBox::YesRole}, {QStringLiteral("否"), IDNO, QMessageBox::NoRole},
                   {cancel, IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MB_YESNO: buttons = {{QStringLiteral("是"), IDYES, QMessageBox::YesRole}, {QStringLiteral("否"), IDNO, QMessageBox::NoRole}}; break;
    case MB_RETRYCANCEL: buttons = {{QStringLiteral("重试"), IDRETRY, QMessageBox::AcceptRole}, {cancel, IDCANCEL, QMessageBox::RejectRole}}; break;
    default: buttons = {{ok, IDOK, QMessageBox::AcceptRole}}; break;
    }
    std::vector<QPushButton*> made;
    for (const Button& b : buttons)
        made.push_back(box.addButton(b.text, b.role));
    const size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, made.size() - 1);
    box.setDefaultButton(made[def]);
    platform::RunModal(box);
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].id;
    // Closed by Esc or the title bar: Cancel where there is one, else the only answer.
    for (const Button& b : buttons)
        if (b.id == IDCANCEL || b.id == IDNO)
            return b.id;
    return buttons.front().id;
}

QString QtPromptBackend::OpenFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter)
{
    const NestedLoop loop;
    return QFileDialog::getOpenFileName(AsWidget(parent), caption, start, QtFilter(filter));
}

QString QtPromptBackend::SaveFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter)
{
    const NestedLoop loop;
    return QFileDialog::getSaveFileName(AsWidget(parent), caption, start, QtFilter(filter));
}

QString QtPromptBackend::FolderName(QObject* parent, const QString& caption, const QString& start)
{
    const NestedLoop loop;
    return QFileDialog::getExistingDirectory(AsWidget(parent), caption, start);
}

void InstallQtPrompts()
{
    static QtPromptBackend backend;
    Prompts::SetBackend(&backend);
    Prompts::SetScripted(false);
}

}  // namespace platform
