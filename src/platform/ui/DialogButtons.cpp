/*
 * Builds a dialog's OK and Cancel box, whose button roles lead through the box's accepted and
 * rejected signals to the dialog's own slots.
 */
#include "platform/ui/DialogButtons.h"

#include "platform/ControlId.h"

#include <QDialog>
#include <QPushButton>

namespace platform {

QDialogButtonBox* OkCancelButtons(QDialog* dialog, int okId, int cancelId, Qt::Orientation orientation,
                                  QPushButton** ok)
{
    auto* buttons = new QDialogButtonBox(orientation, dialog);
    QPushButton* okButton = buttons->addButton(QStringLiteral("确 定"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取 消"), QDialogButtonBox::RejectRole);
    SetControlId(okButton, okId);
    SetControlId(cancel, cancelId);
    // ApplyDialogKeys falls back on control IDOK only when no button is the default, so okId may
    // be another number.
    okButton->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    if (ok)
        *ok = okButton;
    return buttons;
}

}  // namespace platform
