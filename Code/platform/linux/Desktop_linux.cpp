// The desktop side of the platform: opening a folder in the file manager and asking for a power-off.
#include "Platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace Platform {

namespace {

bool RealOpenFolder(const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool RealPowerOff() {
    // Asks the login manager for an ordinary power-off: programs are asked to end, nothing is forced, and
    // the desktop may ask the user for permission.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << true;
    const QDBusMessage reply = QDBusConnection::systemBus().call(call);
    return reply.type() == QDBusMessage::ReplyMessage;
}

TOpenFolderHandler& OpenFolderHandler() {
    static TOpenFolderHandler handler = RealOpenFolder;
    return handler;
}

TPowerOffHandler& PowerOffHandler() {
    static TPowerOffHandler handler = RealPowerOff;
    return handler;
}

} // namespace

TOpenFolderHandler SetOpenFolderHandler(TOpenFolderHandler handler) {
    TOpenFolderHandler previous = OpenFolderHandler();
    OpenFolderHandler() = handler ? std::move(handler) : TOpenFolderHandler(RealOpenFolder);
    return previous;
}

TPowerOffHandler SetPowerOffHandler(TPowerOffHandler handler) {
    TPowerOffHandler previous = PowerOffHandler();
    PowerOffHandler() = handler ? std::move(handler) : TPowerOffHandler(RealPowerOff);
    return previous;
}

bool OpenFolder(const std::string& folder) {
    return OpenFolderHandler()(folder);
}

bool PowerOff() {
    return PowerOffHandler()();
}

} // namespace Platform
