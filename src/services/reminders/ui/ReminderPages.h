#pragma once
// Puts the calendar reminders page (5), the query commands page (23) and the query
// authentication page (26) in the page host's places.
namespace reminders {
void RegisterReminderPages();
}
