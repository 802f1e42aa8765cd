#pragma once
// Control numbers: a control keeps the number its dialog gives it, so that code and tests
// find it by that number (GetDlgItem).
#include <QObject>

namespace platform {

void SetControlId(QObject* control, int id);
int GetControlId(const QObject* control);   // 0 when none
QObject* FindControl(const QObject* parent, int id);

// Gives the control its number and hands it back (for building a dialog in one expression).
template <typename T>
T* Tagged(T* control, int id)
{
    SetControlId(control, id);
    return control;
}

template <typename T>
T* GetDlgItem(const QObject* parent, int id)
{
    return qobject_cast<T*>(FindControl(parent, id));
}

}  // namespace platform
