// The desktop side of the platform: opening a folder in the file manager and asking for a power-off.
#include "DesktopSystem.h"
#include "Platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace Platform {

bool SystemOpenFolder(const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool SystemPowerOff() {
    // Asks the login manager for an ordinary power-off: programs are asked to end, nothing is forced, and
    // the desktop may ask the user for permission.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << true;
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace Platform
