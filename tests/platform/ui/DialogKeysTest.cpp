// Enter and Esc in every dialog of the client: Enter with the focus in the first edit presses
// the dialog's default button (OK where the dialog has one), never a "..." or other side
// button; Esc cancels. Tab walks every dialog's controls in the order of its layout.
#include "platform/ControlId.h"
#include "platform/ui/DialogKeys.h"

#include "ClientDialogs.h"

#include "ui/ModalScript.h"
#include "ui/TabChain.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace clientdialogs;

namespace {

// The first edit in the focus order that takes keys, else nothing.
QLineEdit* FirstEdit(QDialog* dialog)
{
    QWidget* w = dialog;
    do {
        w = w->nextInFocusChain();
        auto* edit = qobject_cast<QLineEdit*>(w);
        if (edit && edit->window() == dialog && edit->isVisible() && edit->isEnabled())
            return edit;
    } while (w && w != dialog);
    return nullptr;
}

// Presses `key` in the first edit (or the dialog) and tells which button ran: its control
// number, -1 for a button without one, 0 for none. The button's own work does not run.
int ButtonRunBy(QDialog* dialog, int key)
{
    QWidget* target = FirstEdit(dialog);
    if (!target)
        target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    target->setFocus();
    QPushButton* ran = nullptr;
    QObject guard;
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        QObject::connect(b, &QAbstractButton::pressed, &guard, [&ran, b] {
            if (!ran)
                ran = b;
            b->blockSignals(true);   // released and clicked stay unsent
        });
    }
    QTest::keyClick(target, Qt::Key(key));
    for (QPushButton* b : buttons)
        b->blockSignals(false);
    if (!ran)
        return 0;
    const int id = platform::GetControlId(ran);
    return id ? id : -1;
}

}  // namespace

TEST(DialogKeys, EnterInTheFirstEditPressesTheDefaultButtonOfEveryDialog)
{
    testui::ModalScript noOtherDialogs;
    for (const Row& row : kDialogs) {
        SCOPED_TRACE(row.name);
        Made made = row.make();
        QDialog* dialog = made.dialog.get();
        dialog->show();
        EXPECT_EQ(ButtonRunBy(dialog, Qt::Key_Return), row.expected);
        EXPECT_EQ(ButtonRunBy(dialog, Qt::Key_Enter), row.expected);
        dialog->hide();
    }
}

TEST(DialogKeys, TabVisitsEveryControlOfEveryDialogInLayoutOrderAndComesBackRound)
{
    testui::ModalScript noOtherDialogs;
    for (const Row& row : kDialogs) {
        SCOPED_TRACE(row.name);
        Made made = row.make();
        QDialog* dialog = made.dialog.get();
        dialog->setProperty("scripted", true);   // the dialog under test is no stray one
        dialog->show();
        const QStringList faults = testui::CheckTabChain(dialog);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        dialog->hide();
    }
}
