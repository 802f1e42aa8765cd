/*
 * Turns each scripted action into an expectation owned by this script and queued with the modal
 * watch, which hands them out in order.
 */
#include "ui/ModalScript.h"

namespace testui {

ModalScript::~ModalScript()
{
    // The queued acts capture `this`, so none may outlive the script.
    WithdrawModals(this, true);
}

void ModalScript::Add(std::function<void(QDialog*)> act, int closeWithinMs)
{
    ModalExpectation e = NextOf<QDialog>(
        [this, act = std::move(act)](QDialog* dialog) {
            ++m_handled;
            m_captions << dialog->windowTitle();
            if (act)
                act(dialog);
        },
        QStringLiteral("ModalScript"), -1);
    e.closeWithinMs = closeWithinMs;
    e.owner = this;
    ExpectModal(std::move(e));
}

}  // namespace testui
