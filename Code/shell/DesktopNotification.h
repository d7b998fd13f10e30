// One desktop notification through the freedesktop Notifications service on the session bus.
#pragma once

#include <functional>
#include <string>

// Never waits for the service: without a session bus, or with no service answering, nothing happens.
void SendDesktopNotification(const std::string& summary, const std::string& body);

// Tests put their own handler in place; an empty one puts the real one back. Returns the one replaced.
using TNotificationHandler = std::function<void(const std::string& summary, const std::string& body)>;
TNotificationHandler SetNotificationHandler(TNotificationHandler handler);
