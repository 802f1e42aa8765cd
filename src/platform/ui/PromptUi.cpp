/*
 * Answers prompts with modal Qt dialogs while callers keep the Win32 message box flags, ID results
 * and filter strings. The three path prompts go through ChooseFile and differ in accept mode, file
 * mode and filter. The message box splits its flag word into icon, buttons and default button,
 * then maps the clicked button back to an ID. Each dialog lives on the stack and is run by
 * RunModal, so a call returns only with its answer. The backend itself holds no state.
 */
#include "platform/ui/PromptUi.h"

#include "platform/ui/ModalRun.h"
#include "platform/ui/QtChinese.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace platform {
namespace {
QWidget* AsWidget(QObject* o)
{
    // A null or non-widget object gives null here, and the dialog then has no parent.
    return qobject_cast<QWidget*>(o);
}

// Callers give filters as "Text (*.txt)|*.txt|All (*.*)|*.*||"; Qt wants "Text (*.txt);;All (*)".
// The patterns shown are the ones that apply: a description's own "(…)" is replaced by them.
QString QtFilter(const QString& filter)
{
    // Without a bar the filter is taken to be in Qt's form already; an empty one passes through
    // too.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    // Matches only a closing group, with the blanks around it: "Text (*.txt)" leaves "Text".
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // Skipping empty parts drops what the closing "||" leaves. It also means that no description
    // or pattern may be empty, or the pairs after it shift by one.
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // "Images (all)|*.jpg;*.png||" becomes "Images (*.jpg *.png)", since Qt separates patterns
        // by blanks.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // To Qt "*.*" would match only names with a dot in them.
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        out << QString(parts[i]).remove(shownPatterns) + QLatin1String(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return out.join(QLatin1String(";;"));
}

// Qt's own file dialog, its list in Chinese (the desktop's dialog would follow the system
// locale); "" when cancelled.
QString ChooseFile(QObject* parent, const QString& caption, const QString& start, const QString& filter,
                   QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    QFileDialog dialog(AsWidget(parent), caption, start, filter);
    // Comes before the other settings: Qt wants the option that turns off the native dialog set
    // first.
    UseChineseFileList(dialog);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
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
    // MB_DEFBUTTON counts in the order of this list; on screen Qt places the buttons by their
    // roles.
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
    // MB_DEFBUTTON1, 2, 3 are 0, 0x100, 0x200, so the shift gives an index. It is held to the last
    // button: MB_DEFBUTTON3 with MB_YESNO gives min(2, 1) = 1, "否". Each case above makes at least
    // one button, so the subtraction cannot wrap.
    const size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, made.size() - 1);
    box.setDefaultButton(made[def]);
    platform::RunModal(box);
    // `made` runs parallel to `buttons`, so the index of the clicked button finds its ID.
    for (size_t i = 0; i < made.size(); ++i)
        if (box.clickedButton() == made[i])
            return buttons[i].id;
    // Closed by Esc or the title bar: Cancel where there is one, else No, else the only answer.
    for (int answer : {IDCANCEL, IDNO}) {
        for (const Button& b : buttons)
            if (b.id == answer)
                return b.id;
    }
    // Reached by a box with OK alone and by abort/retry/ignore, whose first entry makes the answer
    // IDABORT.
    return buttons.front().id;
}

QString QtPromptBackend::OpenFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter)
{
    return ChooseFile(parent, caption, start, QtFilter(filter), QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString QtPromptBackend::SaveFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter)
{
    // AnyFile admits a name that does not exist yet.
    return ChooseFile(parent, caption, start, QtFilter(filter), QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString QtPromptBackend::FolderName(QObject* parent, const QString& caption, const QString& start)
{
    return ChooseFile(parent, caption, start, {}, QFileDialog::AcceptOpen, QFileDialog::Directory);
}

void InstallQtPrompts()
{
    // Static, because Prompts is given only its address and uses it after this function has
    // returned.
    static QtPromptBackend backend;
    Prompts::SetBackend(&backend);
    Prompts::SetScripted(false);
}

}  // namespace platform
