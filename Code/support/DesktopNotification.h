// One desktop notification: through the freedesktop Notifications service on the session bus (Linux), or a
// balloon of the tray (Windows).
#pragma once

#include <functional>
#include <string>

// Never waits for the service: without a session bus, or with no service answering, nothing happens.
// whenSent, when given, runs once from the event loop: when the service has taken the notification, when
// there is none, or after waitMs at the latest (the computer is about to be switched off).
void SendDesktopNotification(const std::string& summary, const std::string& body,
                             std::function<void()> whenSent = {}, int waitMs = 1000);

// Tests put their own handler in place; an empty one puts the real one back. Returns the one replaced.
// The system's own way, which the handler stands for until a test replaces it (DesktopNotification_dbus.cpp,
// DesktopNotification_tray.cpp).
void SendOnDesktop(const std::string& summary, const std::string& body, std::function<void()> whenSent,
                   int waitMs);
using TNotificationHandler = std::function<void(const std::string& summary, const std::string& body,
                                                std::function<void()> whenSent, int waitMs)>;
TNotificationHandler SetNotificationHandler(TNotificationHandler handler);
