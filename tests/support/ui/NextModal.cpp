/*
 * Turns `act` into an expectation for a QDialog and hands it to ExpectModal.
 */
#include "ui/NextModal.h"
#include "ui/ModalWatch.h"

namespace testui {

void OnNextModal(std::function<void(QDialog*)> act, int timeoutMs)
{
    ExpectModal(NextOf<QDialog>(std::move(act), QStringLiteral("OnNextModal"), timeoutMs));
}

}  // namespace testui
