/*
 * Keeps a number on a QObject as a dynamic property and searches the object tree for it.
 */
#include "platform/ControlId.h"

#include <QVariant>

namespace platform {
namespace {
constexpr const char* kProperty = "pravlenControlId";

// Direct children are tested before any descent, so a child wins over a grandchild with the same
// number.
QObject* Search(const QObject* parent, int id)
{
    for (QObject* child : parent->children()) {
        if (child->property(kProperty).toInt() == id)
            return child;
    }
    for (QObject* child : parent->children()) {
        if (QObject* found = Search(child, id))
            return found;
    }
    return nullptr;
}
}  // namespace

void SetControlId(QObject* control, int id)
{
    if (control)
        control->setProperty(kProperty, id);
}

int GetControlId(const QObject* control)
{
    return control ? control->property(kProperty).toInt() : 0;
}

QObject* FindControl(const QObject* parent, int id)
{
    // An object without the property reads as 0, so 0 would match it.
    return parent && id != 0 ? Search(parent, id) : nullptr;
}

}  // namespace platform
