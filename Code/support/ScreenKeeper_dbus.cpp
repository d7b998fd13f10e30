// The screen kept on through the freedesktop ScreenSaver service on the session bus.
#include "ScreenKeeper.h"

#include "Platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
constexpr int kAnswerWithinMs = 5000;

QDBusMessage Call(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    // A desktop without the service is not asked to start one.
    call.setAutoStartService(false);
    return call;
}

} // namespace

void TScreenKeeper::Ask() {
    // Asking for a bus that is not there would have one launched for us.
    if (!QCoreApplication::instance() || !Platform::HasSessionBus()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage inhibit = Call(QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Vantorel") << QStringLiteral("Playing a preview");
    Asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(inhibit, kAnswerWithinMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        Asking = false;
        const QDBusPendingReply<uint> reply = *answered;
        // No service, or one that refused: the screen blanks as the desktop decides, and it is not asked
        // again for this wish.
        if (!reply.isValid()) return;
        Cookie = reply.value();
        HasCookie = true;
        Settle();
    });
}

void TScreenKeeper::LetGo() {
    HasCookie = false;
    if (!QCoreApplication::instance()) return;
    QDBusMessage uninhibit = Call(QStringLiteral("UnInhibit"));
    uninhibit << Cookie;
    QDBusConnection::sessionBus().send(uninhibit);
}
