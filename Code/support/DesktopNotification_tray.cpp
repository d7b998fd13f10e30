// Desktop notifications on Windows: a balloon of the program's icon in the tray, shown for as long as the
// balloon stays.
#include "DesktopNotification.h"

#include "SkinPictures.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Long enough for the balloon to be read; the icon then leaves the tray again.
constexpr int kShownMs = 10000;

} // namespace

void SendOnDesktop(const std::string& summary, const std::string& body, std::function<void()> whenSent, int) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    if (whenSent) QTimer::singleShot(0, application, std::move(whenSent));
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    static QPointer<QSystemTrayIcon> tray;
    if (!tray) {
        tray = new QSystemTrayIcon(QIcon(SkinPicturePath(QStringLiteral("vantorel"))), application);
        tray->setToolTip(QStringLiteral("Vantorel"));
    }
    tray->show();
    tray->showMessage(QString::fromStdString(summary), QString::fromStdString(body),
                      QSystemTrayIcon::Information, kShownMs);
    QTimer::singleShot(kShownMs, tray, [] {
        if (tray) tray->hide();
    });
}
