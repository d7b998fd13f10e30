/*
 * Sends a desktop notification through the freedesktop Notifications service on the session bus,
 * without waiting for an answer. SendDesktopNotification calls whatever handler is held in a
 * function-local static, which starts as SendOnSessionBus. SetNotificationHandler swaps that
 * handler and returns the old one. SendOnSessionBus first asks GetCapabilities, and only when that
 * reply comes back without error does the callback, run in the application object's context, send
 * Notify.
 */
#include "DesktopNotification.h"

#include "Platform.h"
#include "SkinPictures.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Timeout for the GetCapabilities call; if no answer comes within 5 seconds, the reply is an error
// and nothing is sent.
constexpr int kAnswerWithinMs = 5000;

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

QString AppIcon() {
    const QString picture = SkinPicturePath(QStringLiteral("vantorel"));
    // A file URL when the skin picture exists, otherwise the bare icon name for the service to
    // look up.
    return QFileInfo::exists(picture) ? QUrl::fromLocalFile(picture).toString() : QStringLiteral("vantorel");
}

void Notify(QDBusConnection bus, const QString& summary, QString body, bool bodyMarkup) {
    // A service that reads markup would take a file named "<b>.avi" for bold text.
    if (bodyMarkup) body = body.toHtmlEscaped();
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vantorel"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QDBusMessage notify = Call(QStringLiteral("Notify"));
    // Arguments in the Notify order: app name, replaces-id 0 (a new notification), icon, summary,
    // body, no actions, hints, expire timeout -1 (the server's default).
    notify << QStringLiteral("Vantorel") << uint(0) << AppIcon() << summary << body << QStringList() << hints
           << int(-1);
    bus.send(notify);
}

void SendOnSessionBus(const std::string& summary, const std::string& body) {
    // Asking for a bus that is not there would have one launched for us.
    if (!QCoreApplication::instance() || !Platform::HasSessionBus()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // First ask what the service can show; no answer means no service, and then nothing is sent.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(Call(QStringLiteral("GetCapabilities")), kAnswerWithinMs));
    const QString title = QString::fromStdString(summary), text = QString::fromStdString(body);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, QCoreApplication::instance(),
                     [bus, title, text](QDBusPendingCallWatcher* call) {
                         // The watcher is the sender of this signal, so it is deleted later rather
                         // than inside its own signal.
                         call->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *call;
                         if (reply.isError()) return;
                         Notify(bus, title, text, reply.value().contains(QStringLiteral("body-markup")));
                     });
}

TNotificationHandler& Handler() {
    // Initialised on first use; the getter and the setter share this one object.
    static TNotificationHandler handler = SendOnSessionBus;
    return handler;
}

} // namespace

void SendDesktopNotification(const std::string& summary, const std::string& body) { Handler()(summary, body); }

TNotificationHandler SetNotificationHandler(TNotificationHandler handler) {
    TNotificationHandler previous = Handler();
    // An empty handler puts SendOnSessionBus back, so the stored handler is never empty when
    // SendDesktopNotification calls it.
    Handler() = handler ? std::move(handler) : TNotificationHandler(SendOnSessionBus);
    return previous;
}
