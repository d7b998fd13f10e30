// One desktop notification, through a handler the tests may replace; the system's own way otherwise.
#include "DesktopNotification.h"

#include <utility>

namespace {

TNotificationHandler& Handler() {
    static TNotificationHandler handler = SendOnDesktop;
    return handler;
}

} // namespace

void SendDesktopNotification(const std::string& summary, const std::string& body,
                             std::function<void()> whenSent, int waitMs) {
    Handler()(summary, body, std::move(whenSent), waitMs);
}

TNotificationHandler SetNotificationHandler(TNotificationHandler handler) {
    TNotificationHandler previous = Handler();
    Handler() = handler ? std::move(handler) : TNotificationHandler(SendOnDesktop);
    return previous;
}
