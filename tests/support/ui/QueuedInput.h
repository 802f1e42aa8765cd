#pragma once
// The user's input as the platform plugin hands it over: put into the toolkit's window-system
// queue and delivered by the next pass of an event loop that takes input (a loop that excludes
// input leaves it queued for later), never sent straight to a widget. The widget's window must
// be shown.
#include <QString>

class QWidget;

namespace testui {

// A click of the left button at the middle of `w`.
void QueueClick(QWidget* w);
// `key` pressed and released on the window of `w` (its focus widget takes it).
void QueueKey(QWidget* w, int key, const QString& text = {});
// The close box of the window of `w`.
void QueueClose(QWidget* w);
// Events of the window system still queued: input not taken yet.
int QueuedWindowEvents();
// Passes of the event loop until the queue is empty (at most a few hundred).
void DeliverQueued();

}  // namespace testui
