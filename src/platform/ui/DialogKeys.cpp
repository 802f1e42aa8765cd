#include "platform/ui/DialogKeys.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/KeyboardFocus.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QErrorMessage>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include <utility>

namespace platform {

namespace {

class DialogKeysFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A dialog's Show comes after its children's (a button box has named its accept
        // button by then) and before QDialog picks an auto-default button of its own.
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && !IsQtStandardDialog(dialog))
                ApplyDialogKeys(dialog);
        }
        return false;
    }
};

// The standard OK and Cancel of a button box take the numbers IDOK and IDCANCEL, as dialog
// templates give them, unless the dialog numbered them (or other controls so) itself.
void NumberBoxButtons(QDialog* dialog)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        const std::pair<QDialogButtonBox::StandardButton, int> pairs[] = {{QDialogButtonBox::Ok, IDOK},
                                                                          {QDialogButtonBox::Cancel, IDCANCEL}};
        for (const auto& [which, id] : pairs) {
            QPushButton* b = box->button(which);
            if (b && GetControlId(b) == 0 && !FindControl(dialog, id))
                SetControlId(b, id);
        }
    }
}

}  // namespace

bool IsQtStandardDialog(const QWidget* d)
{
    return qobject_cast<const QMessageBox*>(d) || qobject_cast<const QFileDialog*>(d) ||
           qobject_cast<const QInputDialog*>(d) || qobject_cast<const QProgressDialog*>(d) ||
           qobject_cast<const QColorDialog*>(d) || qobject_cast<const QFontDialog*>(d) ||
           qobject_cast<const QErrorMessage*>(d);
}

void ApplyDialogKeys(QDialog* dialog)
{
    NumberBoxButtons(dialog);
    QPushButton* named = nullptr;
    QPushButton* ok = nullptr;
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->window() != dialog)
            continue;
        if (!named && b->isDefault())
            named = b;
        if (!ok && GetControlId(b) == IDOK)
            ok = b;
        b->setAutoDefault(false);
    }
    if (!named && ok)
        ok->setDefault(true);
}

void InstallDialogKeys()
{
    static QPointer<DialogKeysFilter> installed;
    auto* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new DialogKeysFilter(app);
    app->installEventFilter(installed);
    InstallKeyboardFocus();
}

}  // namespace platform
