/*
 * Registers a factory for each reminder page under its page number. Nothing is built here; each
 * factory creates its page when called, as a child of the given parent.
 */
#include "services/reminders/ui/ReminderPages.h"

#include "services/reminders/ui/CFCalendar.h"
#include "services/reminders/ui/CFQuery.h"
#include "services/reminders/ui/CFQueryFilt.h"
#include "shell/session/ui/BaseView.h"

namespace reminders {

void RegisterReminderPages()
{
    CBaseView::RegisterPage(5, [](QWidget* parent) -> CPage* { return new CFCalendar(parent); });
    CBaseView::RegisterPage(23, [](QWidget* parent) -> CPage* { return new CFQuery(parent); });
    CBaseView::RegisterPage(26, [](QWidget* parent) -> CPage* { return new CFQueryFilt(parent); });
}

}  // namespace reminders
