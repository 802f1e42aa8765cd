#pragma once
// Enter and Esc in the client's dialogs, as dialog templates have them: Enter presses the
// dialog's default button and Esc cancels (QDialog::reject). A dialog names its default button
// with QPushButton::setDefault (or its button box's accept button); one that names none gets
// its OK button (control IDOK, 1). No button becomes the default by taking the focus (Qt's
// auto-default): "..." and the other side buttons run only when clicked or pressed with Space.
class QDialog;
class QWidget;

namespace platform {

// Applies the rule to every dialog of the application each time it is shown; Qt's own
// message, file, input and progress dialogs keep theirs. Call once the QApplication exists.
// Installs the keyboard's focus rules (KeyboardFocus.h) as well.
void InstallDialogKeys();

// Qt's own message, file, input, progress, colour, font and error dialogs.
bool IsQtStandardDialog(const QWidget* window);

// Applies the rule to one dialog now.
void ApplyDialogKeys(QDialog* dialog);

}  // namespace platform
