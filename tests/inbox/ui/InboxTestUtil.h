#pragma once
// Helpers of the inbox page tests: the new-message pop-ups on screen.
#include "sms/inbox/ui/DLG_RecvSms.h"

#include <QApplication>
#include <QList>

namespace inboxtest {

inline QList<DLG_RecvSms*> Popups()
{
    QList<DLG_RecvSms*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<DLG_RecvSms*>(w); p && p->isVisible())
            out << p;
    }
    return out;
}

inline void ClosePopups()
{
    for (DLG_RecvSms* p : Popups())
        p->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace inboxtest
