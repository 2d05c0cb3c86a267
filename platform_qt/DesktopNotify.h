#pragma once
// A desktop notification through the session bus's notification service
// (org.freedesktop.Notifications). Nothing happens when there is no session
// bus or no service on it: a notification is never worth an error.
#include <QString>

namespace vantrel {

// Sends the notification without waiting for an answer; true when a
// service was there to take it.
bool NotifyDesktop(const QString& summary, const QString& body);

}  // namespace vantrel
